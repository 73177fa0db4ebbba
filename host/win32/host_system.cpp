// The Windows host's file-system queries, the command-line argument rule
// (every '/' starts an option), the temporary directory from GetTempPath,
// temporary files created exclusively and removed by the system when their
// last handle closes, the running program's path and whether a stream is a
// terminal.
#include "host/host_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/win32/host_win32.h"

namespace qrx {

namespace {

// Answers the portable program's questions about files, paths, time and terminals through the
// Win32 API and the C runtime. Temporary files share one path: host_create_unique makes the file
// and hands back a raw handle, which the callers wrap in a C descriptor or stream that then owns
// it. Each wrapping step that fails must release what the step before it produced. Failure comes
// back as null, -1 or false, except in host_temp_dir, which reports it itself.
constexpr char HOST_NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int HOST_UNIQUE_TRIES = 1000;

// A number that differs from run to run and from call to call.
uint64_t next_name_seed() {
    // Zero means not yet seeded; later calls only advance the generator.
    static uint64_t state = 0;
    if (state == 0) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        state = static_cast<uint64_t>(counter.QuadPart) ^
                (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
    }
    // One step of a 64-bit linear congruential generator; the high bits are
    // used.
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The low bits of such a generator repeat with short periods. The 48 bits left are ample for
    // six base-36 digits, which need fewer than 32.
    return state >> 16;
}

// A null path gives the same value as a failed query, so callers test for one value only.
DWORD attributes_of(const char* path) {
    return path == nullptr ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path);
}

}  // namespace

void* host_create_unique(char* name_template, size_t capacity, bool delete_on_close) {
    // The search is bounded by capacity, so an unterminated template is refused before strcmp
    // reads it.
    const void* end = memchr(name_template, '\0', capacity);
    if (end == nullptr) return nullptr;
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - name_template);
    if (length < 6 || strcmp(name_template + length - 6, "XXXXXX") != 0) return nullptr;
    char* x = name_template + length - 6;
    const DWORD flags =
        FILE_ATTRIBUTE_TEMPORARY | (delete_on_close ? FILE_FLAG_DELETE_ON_CLOSE : DWORD{0});
    for (int attempt = 0; attempt < HOST_UNIQUE_TRIES; ++attempt) {
        uint64_t seed = next_name_seed();
        for (int i = 0; i < 6; ++i) {
            // The array's size counts its terminating null, hence the minus one, leaving 36
            // characters. A seed of 37 gives index 1, then 1, then zeros: "bbaaaa".
            x[i] = HOST_NAME_LETTERS[seed % (sizeof HOST_NAME_LETTERS - 1)];
            seed /= sizeof HOST_NAME_LETTERS - 1;
        }
        // CREATE_NEW fails if the name exists, so testing and creating are one step and no other
        // process can take the name in between.
        HANDLE handle = CreateFileA(name_template, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = GetLastError();
        // Only a name already taken is worth another try; an error such as a missing directory
        // would recur with each name.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    // Puts the X's back, so the caller can use the template again after a failure.
    memcpy(x, "XXXXXX", 6);
    return nullptr;
}

bool host_path_exists(const char* path) {
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

bool host_is_directory(const char* path) {
    const DWORD attributes = attributes_of(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would make a missing
    // path look like a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Compares file identities, not spelling, so two different paths to one file match. A path whose
// identity cannot be obtained matches nothing, not even itself.
bool host_same_file(const char* a, const char* b) {
    host_file_id first;
    host_file_id second;
    return a != nullptr && b != nullptr && host_sys_path_identity(a, &first) &&
           host_sys_path_identity(b, &second) && first == second;
}

bool host_is_option_argument(const char* argument) {
    return argument[0] == '-' || argument[0] == '/';
}

void host_temp_dir(size_t length, char* buffer) {
    // GetTempPath gives the directory with its closing backslash, or the
    // size it needs when the buffer is too small.
    const DWORD capacity = length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(length);
    const DWORD got = capacity == 0 ? 0 : GetTempPathA(capacity, buffer);
    // On success the count excludes the terminating null and is below capacity; otherwise it is
    // the size needed.
    if (got == 0 || got >= capacity) {
        if (length > 0) buffer[0] = '\0';
        host_report_failure("cannot get temporary area for temporary files");
    }
}

int host_make_temp_descriptor(char* name_template, size_t capacity) {
    HANDLE handle = host_create_unique(name_template, capacity, true);
    if (handle == nullptr) return -1;
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    // The descriptor takes over the handle only on success; closing it here also deletes the file.
    if (descriptor < 0) CloseHandle(handle);
    return descriptor;
}

// Duplicates the handle so that closing the returned stream leaves the caller's descriptor open.
// Both refer to one file object and so share its file position.
FILE* host_temp_writer(int descriptor) {
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), self, &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    const int writer = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY | _O_BINARY);
    if (writer < 0) {
        CloseHandle(copy);
        return nullptr;
    }
    FILE* file = _fdopen(writer, "wb");
    if (file == nullptr) _close(writer);
    return file;
}

FILE* host_make_temp(char* name_template, size_t capacity) {
    HANDLE handle = host_create_unique(name_template, capacity, false);
    if (handle == nullptr) return nullptr;
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        // This file was created without delete-on-close, so failure paths must delete it by name.
        DeleteFileA(name_template);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
        DeleteFileA(name_template);
    }
    return file;
}

bool host_program_path(char* buffer, size_t capacity) {
    if (capacity == 0) return false;
    const DWORD room = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    const DWORD length = GetModuleFileNameA(nullptr, buffer, room);
    // A truncated path returns exactly room, so that counts as failure too.
    if (length == 0 || length >= room) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

// UTC is computed here rather than by gmtime_s, which stops at the year
// 3000: the calendar of days since 1970-01-01 (a Thursday), in 400-year
// eras of 146097 days beginning on a 1 March.
bool host_broken_down_time(time_t when, bool utc, struct tm* out) {
    if (!utc) return localtime_s(out, &when) == 0;
    const int64_t seconds = static_cast<int64_t>(when);
    int64_t days = seconds / 86400;
    int64_t second_of_day = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1,
    // second 86399.
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    *out = {};
    out->tm_hour = static_cast<int>(second_of_day / 3600);
    out->tm_min = static_cast<int>(second_of_day / 60 % 60);
    out->tm_sec = static_cast<int>(second_of_day % 60);
    // Day 0 is a Thursday, number 4; the second modulo keeps earlier days in 0 to 6.
    out->tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    // 719468 days separate 0000-03-01 from 1970-01-01. Starting years in March puts the leap day
    // last. Day 0 gives era 4, year 369 of the era and day 306 of that year, which is January
    // 1970.
    const int64_t shifted = days + 719468;
    // Subtracting 146096 first makes the division round down for negative values, keeping
    // day_of_era within 0 to 146096.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t day_of_era = shifted - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;  // 0 = March
    const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    // January and February belong to the March-based year that began before them, hence the added
    // 1.
    const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    out->tm_mday = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    out->tm_mon = static_cast<int>(month - 1);
    out->tm_year = static_cast<int>(year - 1900);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    out->tm_yday = before_month[out->tm_mon] + out->tm_mday - 1 + (leap && out->tm_mon > 1 ? 1 : 0);
    return true;
}

bool host_is_terminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

}  // namespace qrx
