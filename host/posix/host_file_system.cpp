// The POSIX file primitives under the shared source-file layer: reads that
// retry interrupts, positioning, duplicates closed on exec, and the opening
// of a regular file that never waits on a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_system.h"

namespace qrx {

int64_t host_sys_read(int descriptor, char* buffer, size_t count) {
    for (;;) {
        ssize_t n = ::read(descriptor, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int64_t host_sys_seek(int descriptor, int64_t offset, bool relative) {
    return ::lseek(descriptor, static_cast<off_t>(offset), relative ? SEEK_CUR : SEEK_SET);
}

int host_sys_close(int descriptor) {
    return ::close(descriptor);
}

int host_sys_duplicate(int descriptor) {
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

bool host_sys_byte_at(int descriptor, int64_t at, char* byte) {
    return ::pread(descriptor, byte, 1, static_cast<off_t>(at)) == 1;
}

int64_t host_sys_size(int descriptor) {
    struct stat info;
    return ::fstat(descriptor, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool host_sys_path_identity(const char* path, host_file_id* id) {
    struct stat info;
    if (::stat(path, &info) != 0) return false;
    *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

int host_sys_open_source(const char* name, host_open_failure* failure, host_source_facts* facts) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever.
    int descriptor;
    do {
        descriptor = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    struct stat info;
    if (descriptor < 0) {
        // A socket, say, cannot be opened at all: it is still named for what
        // it is.
        const int error = errno;
        if (error == EACCES) {
            *failure = host_open_failure::DENIED;
        } else if (::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
            *failure = S_ISDIR(info.st_mode) ? host_open_failure::DIRECTORY
                                             : host_open_failure::NOT_REGULAR;
        } else {
            *failure = host_open_failure::FAILED;
        }
        errno = error;
        return -1;
    }
    // Only a regular file is a source file: a directory opens for reading
    // here but not on a text-mode host, and a FIFO or a device may never
    // end or never deliver.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool directory = S_ISDIR(info.st_mode);
        ::close(descriptor);
        *failure = directory ? host_open_failure::DIRECTORY : host_open_failure::NOT_REGULAR;
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    facts->id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    facts->id_known = true;
    facts->size = static_cast<int64_t>(info.st_size);
    return descriptor;
}

void host_sys_reads_wait(int descriptor) {
    ::fcntl(descriptor, F_SETFL, 0);  // reads of a regular file block as usual
}

}  // namespace qrx
