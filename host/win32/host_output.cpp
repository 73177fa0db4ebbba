// The Windows file primitives of the whole-or-nothing outputs: which names a
// move may replace, the new file made beside its target (created
// exclusively, binary mode) with the attributes of any other file, its
// removal and the move over the target.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_system.h"
#include "host/win32/host_win32.h"

namespace qrx {

// A name not yet taken, or a file on a disk (no directory, no device: NUL,
// CON and pipes are written in place).
bool host_sys_output_target(const char* name, char* target) {
    if (strlen(name) >= HOST_PATH_MAX) return false;
    const DWORD attributes = GetFileAttributesA(name);
    bool replaceable;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        replaceable = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        replaceable = false;
    } else {
        HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        replaceable = true;  // a file that cannot be opened: the move will tell
        if (handle != INVALID_HANDLE_VALUE) {
            replaceable = GetFileType(handle) == FILE_TYPE_DISK;
            CloseHandle(handle);
        }
    }
    if (replaceable) strcpy(target, name);
    return replaceable;
}

int host_sys_create_new(char* name_template, size_t capacity) {
    HANDLE handle = host_create_unique(name_template, capacity, false);
    if (handle == nullptr) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return -1;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        DeleteFileA(name_template);
        errno = EMFILE;
    }
    return descriptor;
}

FILE* host_sys_new_file_stream(int descriptor, const char* name) {
    // A new file gets the attributes of any other, not those of a temporary.
    SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
    FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
        errno = EMFILE;
    }
    return stream;
}

void host_sys_remove(const char* name) {
    DeleteFileA(name);
}

bool host_sys_replace(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace qrx
