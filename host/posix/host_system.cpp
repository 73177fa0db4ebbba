// The POSIX host's file-system queries (existence, directories, one file
// under two names), the command-line argument rule, the temporary directory
// and temporary files, the running program's path and whether a stream is
// a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace qrx {

bool host_path_exists(const char* path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0;
}

bool host_same_file(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    return a != nullptr && b != nullptr && stat(a, &first) == 0 && stat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool host_is_directory(const char* path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A '-' always starts an option. A '/' starts one unless the argument names
// an existing file or directory or holds a second '/' (an absolute path).
bool host_is_option_argument(const char* argument) {
    if (argument[0] == '-') return true;
    if (argument[0] != '/') return false;
    return strchr(argument + 1, '/') == nullptr && !host_path_exists(argument);
}

void host_temp_dir(size_t length, char* buffer) {
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == '\0') dir = "/tmp/";
    size_t dir_length = strlen(dir);
    bool add_slash = dir[dir_length - 1] != '/';

    if (dir_length + add_slash + 1 > length) {
        if (length > 0) buffer[0] = '\0';
        host_report_failure("cannot get temporary area for temporary files");
        return;
    }
    memcpy(buffer, dir, dir_length);
    if (add_slash) buffer[dir_length++] = '/';
    buffer[dir_length] = '\0';
}

int host_make_temp_descriptor(char* name_template, size_t capacity) {
    // mkstemp needs a terminated template; it refuses one without the X's.
    if (memchr(name_template, '\0', capacity) == nullptr) return -1;
    return mkostemp(name_template, O_CLOEXEC);
}

FILE* host_temp_writer(int descriptor) {
    int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    FILE* file = fdopen(copy, "w");
    if (file == nullptr) close(copy);
    return file;
}

FILE* host_make_temp(char* name_template, size_t capacity) {
    int descriptor = host_make_temp_descriptor(name_template, capacity);
    if (descriptor < 0) return nullptr;
    FILE* file = fdopen(descriptor, "w");
    if (file == nullptr) {
        close(descriptor);
        unlink(name_template);
    }
    return file;
}

bool host_program_path(char* buffer, size_t capacity) {
    if (capacity == 0) return false;
    ssize_t length = readlink("/proc/self/exe", buffer, capacity);
    if (length <= 0 || static_cast<size_t>(length) >= capacity) {
        buffer[0] = '\0';
        return false;
    }
    buffer[length] = '\0';
    return true;
}

bool host_broken_down_time(time_t when, bool utc, struct tm* out) {
    return (utc ? gmtime_r(&when, out) : localtime_r(&when, out)) != nullptr;
}

bool host_is_terminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

}  // namespace qrx
