// Existence of a path, for the include search: the one query the header
// search makes of the file system besides opening the file it chose.
#include <sys/stat.h>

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

}  // namespace qrx
