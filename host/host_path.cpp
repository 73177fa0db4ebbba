// Existence of a path, for the include search: the one query the header
// search makes of the file system besides opening the file it chose.
#include <sys/stat.h>

#include "host/host.h"

bool host_path_exists(const char* path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0;
}
