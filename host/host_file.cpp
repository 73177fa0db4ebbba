// Source-file access by descriptor on a POSIX host, with the text-mode input
// translation the rest of the system expects (CR LF read as LF, Ctrl-Z ends
// the file). The layer keeps no state of its own: the descriptor's offset is
// the only memory between reads.
#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char HOST_CTRL_Z = 0x1A;

ssize_t host_raw_read(int descriptor, char* buffer, size_t count) {
    for (;;) {
        ssize_t n = ::read(descriptor, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Removes every carriage return directly followed by a line feed within
// buffer[0, length). A carriage return in the last byte stays. Returns the
// new length.
size_t host_drop_crlf(char* buffer, size_t length) {
    char* out = static_cast<char*>(std::memchr(buffer, '\r', length));
    if (out == nullptr) return length;
    const char* in = out;
    const char* end = buffer + length;
    while (in < end) {
        if (*in == '\r' && in + 1 < end && in[1] == '\n') ++in;
        *out++ = *in++;
    }
    return static_cast<size_t>(out - buffer);
}

}  // namespace

int host_file_open(const char* name) {
    int descriptor;
    do {
        descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return -1;
    // A directory opens for reading here but not on a text-mode host, and
    // reading it fails: refuse it at the open.
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        errno = EISDIR;
        return -1;
    }
    return descriptor;
}

int32_t host_file_read(int descriptor, char* buffer, uint32_t count) {
    if (count == 0) return 0;
    if (count > INT32_MAX) count = INT32_MAX;
    ssize_t got = host_raw_read(descriptor, buffer, count);
    if (got <= 0) return got == 0 ? 0 : -1;
    size_t length = static_cast<size_t>(got);

    // Ctrl-Z: deliver what precedes it and leave the descriptor on it.
    bool ended = false;
    if (const void* z = std::memchr(buffer, HOST_CTRL_Z, length)) {
        size_t kept = static_cast<size_t>(static_cast<const char*>(z) - buffer);
        if (::lseek(descriptor, -static_cast<off_t>(length - kept), SEEK_CUR) < 0) return -1;
        length = kept;
        ended = true;
    }
    length = host_drop_crlf(buffer, length);

    // A block ending in a carriage return: the next byte decides. A line feed
    // is taken in its place; anything else is left for the next read.
    if (!ended && length > 0 && buffer[length - 1] == '\r') {
        char next;
        ssize_t n = host_raw_read(descriptor, &next, 1);
        if (n < 0) return -1;
        if (n == 1) {
            if (next == '\n') {
                buffer[length - 1] = '\n';
            } else if (::lseek(descriptor, -1, SEEK_CUR) < 0) {
                return -1;
            }
        }
    }
    return static_cast<int32_t>(length);
}

int64_t host_file_seek(int descriptor, int64_t offset) {
    return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
}

int64_t host_file_tell(int descriptor) {
    return ::lseek(descriptor, 0, SEEK_CUR);
}

int host_file_close(int descriptor) {
    return ::close(descriptor) == 0 ? 0 : -1;
}
