// The Windows file primitives under the shared source-file layer: files read
// through CRT descriptors in binary mode (the shared layer does the text-mode
// translation), identified by volume serial number and file index.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "host/host_system.h"

namespace qrx {

namespace {

// The file's identity and, when asked, its size.
bool identity_of(HANDLE handle, host_file_id* id, int64_t* size = nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    *id = {info.dwVolumeSerialNumber,
           (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (size != nullptr)
        *size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                     info.nFileSizeLow);
    return true;
}

}  // namespace

int64_t host_sys_read(int descriptor, char* buffer, size_t count) {
    if (count > INT_MAX) count = INT_MAX;
    return _read(descriptor, buffer, static_cast<unsigned>(count));
}

int64_t host_sys_seek(int descriptor, int64_t offset, bool relative) {
    return _lseeki64(descriptor, offset, relative ? SEEK_CUR : SEEK_SET);
}

int host_sys_close(int descriptor) {
    return _close(descriptor);
}

int host_sys_duplicate(int descriptor) {
    return _dup(descriptor);
}

bool host_sys_byte_at(int descriptor, int64_t at, char* byte) {
    const int64_t here = _lseeki64(descriptor, 0, SEEK_CUR);
    if (here < 0 || _lseeki64(descriptor, at, SEEK_SET) != at) return false;
    const bool got = _read(descriptor, byte, 1) == 1;
    return _lseeki64(descriptor, here, SEEK_SET) == here && got;
}

int64_t host_sys_size(int descriptor) {
    return _filelengthi64(descriptor);
}

bool host_sys_path_identity(const char* path, host_file_id* id) {
    // No access asked: attributes only, whoever holds the file open.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = identity_of(handle, id);
    CloseHandle(handle);
    return known;
}

int host_sys_open_source(const char* name, host_open_failure* failure, host_source_facts* facts) {
    HANDLE handle =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A directory cannot be opened this way: it is named for what it is.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *failure = host_open_failure::DIRECTORY;
            errno = EISDIR;
        } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
            *failure = host_open_failure::DENIED;
            errno = EACCES;
        } else {
            *failure = host_open_failure::FAILED;
            errno = ENOENT;
        }
        return -1;
    }
    // Only a file on a disk is a source file: a console, NUL or a pipe may
    // never end or never deliver.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *failure = host_open_failure::NOT_REGULAR;
        errno = EINVAL;
        return -1;
    }
    facts->size = -1;
    facts->id_known = identity_of(handle, &facts->id, &facts->size);
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        *failure = host_open_failure::FAILED;
    }
    return descriptor;
}

void host_sys_reads_wait(int) {}  // a disk file's reads always wait

}  // namespace qrx
