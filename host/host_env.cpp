// Environment and file-name services shared by every platform: the search of
// the `include` variable for included files, the failure report, absolute
// names and the start of the file name in a path.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "host/host.h"

namespace qrx {

namespace {

// The last value read from the include variable. The buffer grows when a
// longer value is met and lives to the end of the run.
struct host_env_state {
    std::unique_ptr<char[]> include_value;
    uint32_t include_size = 0;  // bytes in include_value
};

host_env_state host_env;

// Where host failures are reported; set once by the driver.
host_failure_fn host_failure_report = nullptr;

// Copies the value of `name` into the kept buffer when it fits there.
// Returns the value's length (0 when unset); a length at or past the
// buffer's size means nothing was copied.
size_t read_variable(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr) return 0;
    size_t length = strlen(value);
    if (length < host_env.include_size) memcpy(host_env.include_value.get(), value, length + 1);
    return length;
}

// Reads the include variable into the kept buffer, growing it when needed.
// Returns false when it is unset, empty or cannot be read (reported).
bool load_include_value() {
    const char* name = getenv("include") != nullptr ? "include" : "INCLUDE";
    size_t length = read_variable(name);
    if (length == 0) return false;
    if (length < host_env.include_size) return true;

    if (length >= UINT32_MAX) {
        host_report_failure("cannot access 'include' environment variable");
        return false;
    }
    host_env.include_value.reset(new (std::nothrow) char[length + 1]);
    host_env.include_size = host_env.include_value ? static_cast<uint32_t>(length + 1) : 0;
    if (host_env.include_size == 0 || read_variable(name) != host_env.include_size - 1) {
        host_report_failure("cannot access 'include' environment variable");
        return false;
    }
    return true;
}

// True when path names something that exists and is not a directory.
bool is_file(const std::string& path) {
    return host_path_exists(path.c_str()) && !host_is_directory(path.c_str());
}

bool ends_in_separator(const std::string& dir) {
    char last = dir.back();
    return last == '/' || (HOST_DIR_SEPARATOR == '\\' && (last == '\\' || last == ':'));
}

}  // namespace

void host_set_failure_report(host_failure_fn report) {
    host_failure_report = report;
}

void host_report_failure(const char* text) {
    if (host_failure_report != nullptr) host_failure_report(text);
}

bool host_search_include_env(const char* file_name, size_t length, char* result) {
    if (file_name == nullptr || file_name[0] == '\0') return false;
    if (!load_include_value()) return false;

    std::string_view list(host_env.include_value.get());
    std::string path;
    bool found = false;
    while (!found && !list.empty()) {
        size_t end = list.find(';');
        std::string_view dir = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (dir.empty()) continue;
        path.assign(dir);
        if (!ends_in_separator(path)) path += HOST_DIR_SEPARATOR;
        path += file_name;
        found = is_file(path);
    }
    if (!found) return false;

    if (path.size() + 1 > length) {
        host_report_failure("file found in 'include' search list too long to fitin buffer");
        return false;
    }
    memcpy(result, path.c_str(), path.size() + 1);
    return true;
}

bool host_env_flag(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool host_is_absolute_path(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':');
}

const char* host_env_value(const char* name) {
    return getenv(name);
}

host_epoch host_source_date_epoch(long long* seconds) {
    const char* value = getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr) return host_epoch::UNSET;
    char* end = nullptr;
    errno = 0;
    long long number = strtoll(value, &end, 10);
    if (end == value || *end != '\0' || errno == ERANGE || number < 0 || number > HOST_EPOCH_MAX) {
        return host_epoch::INVALID;
    }
    *seconds = number;
    return host_epoch::SET;
}

const char* host_file_name_start(const char* path) {
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    }
    return start;
}

}  // namespace qrx
