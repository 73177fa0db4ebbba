// The POSIX file primitives of the whole-or-nothing outputs: which names a
// rename may replace, the new file made beside its target with the mode a
// new file gets, its removal and the rename over the target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_system.h"

namespace qrx {

namespace {

// The mode a file created now with 0666 would get.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool in_system_trees(const char* name) {
    return strncmp(name, "/dev/", 5) == 0 || strncmp(name, "/proc/", 6) == 0;
}

}  // namespace

// A regular file outside the system's device and process trees, or a name
// not yet taken; a symbolic link to a regular file gives the file it names.
bool host_sys_output_target(const char* name, char* target) {
    if (in_system_trees(name)) return false;
    struct stat info;
    if (lstat(name, &info) != 0) {
        if (errno != ENOENT || strlen(name) >= HOST_PATH_MAX) return false;
        strcpy(target, name);
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(name, resolved) == nullptr || strlen(resolved) >= HOST_PATH_MAX) return false;
        if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if (in_system_trees(resolved)) return false;
        strcpy(target, resolved);
        return true;
    }
    if (!S_ISREG(info.st_mode) || strlen(name) >= HOST_PATH_MAX) return false;
    strcpy(target, name);
    return true;
}

int host_sys_create_new(char* name_template, size_t) {
    return mkostemp(name_template, O_CLOEXEC);
}

FILE* host_sys_new_file_stream(int descriptor, const char*) {
    FILE* stream = fchmod(descriptor, new_file_mode()) == 0 ? fdopen(descriptor, "w") : nullptr;
    if (stream == nullptr) {
        int error = errno;
        close(descriptor);
        errno = error;
    }
    return stream;
}

void host_sys_remove(const char* name) {
    unlink(name);
}

bool host_sys_replace(const char* from, const char* to) {
    return rename(from, to) == 0;
}

}  // namespace qrx
