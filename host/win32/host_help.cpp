// The Windows side of the help: the pager `more` started with CreateProcess
// (no command processor) with the help file, or a pipe carrying the built-in
// text, as its standard input. The pager is looked for in the system
// directory, then along PATH, never in the current directory.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_system.h"

namespace qrx {

namespace {

// The pager's file names, tried in this order in each directory.
constexpr const char* HOST_PAGER_NAMES[] = {"more.com", "more.exe"};

// The pager's full path: the system directory first, then the directories
// of PATH in order. Empty when none holds it.
std::string find_pager() {
    std::string dirs;
    char system_dir[MAX_PATH];
    UINT length = GetSystemDirectoryA(system_dir, sizeof system_dir);
    if (length > 0 && length < sizeof system_dir) dirs.assign(system_dir, length);
    if (const char* path = getenv("PATH")) {
        dirs += ';';
        dirs += path;
    }
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(';', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        // Only a full path: a relative entry would search the current
        // directory after all.
        if (dir.empty() || !host_is_absolute_path(dir.c_str())) continue;
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        for (const char* name : HOST_PAGER_NAMES) {
            std::string candidate = dir + name;
            DWORD attributes = GetFileAttributesA(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return candidate;
        }
    }
    return std::string();
}

// A handle the pager may inherit as one of its standard handles.
HANDLE inheritable(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return handle;
}

// Starts the pager with `input` (inheritable) as its standard input and
// waits for it. True when it ran and exited with status 0. The caller's
// handle to `input` is closed once the pager has its own.
bool run_pager(HANDLE input, HANDLE writer = nullptr, const char* text = nullptr,
               size_t length = 0) {
    std::string pager = find_pager();
    if (pager.empty()) {
        CloseHandle(input);
        if (writer != nullptr) CloseHandle(writer);
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    char command_line[] = "more";
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(pager.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    CloseHandle(input);
    // The built-in text goes through a pipe; a pager that quits early ends
    // the writing, nothing else.
    while (started && writer != nullptr && length > 0) {
        DWORD chunk = length > (1u << 20) ? (1u << 20) : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(writer, text, chunk, &written, nullptr) || written == 0) break;
        text += written;
        length -= written;
    }
    if (writer != nullptr) CloseHandle(writer);
    if (!started) return false;
    CloseHandle(process.hThread);
    DWORD status = 1;
    bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return waited && status == 0;
}

}  // namespace

// Writes into buffer the directory of program_path (up to its last
// separator) followed by `relative`. False when that does not fit.
bool host_sys_help_file_path(const char* program_path, const char* relative, char* buffer,
                             size_t capacity) {
    size_t dir_length = static_cast<size_t>(host_file_name_start(program_path) - program_path);
    size_t relative_size = strlen(relative) + 1;
    if (dir_length + relative_size > capacity) return false;
    memcpy(buffer, program_path, dir_length);
    memcpy(buffer + dir_length, relative, relative_size);
    return true;
}

// Runs the pager on the help file at help_path.
bool host_sys_page_file(const char* help_path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE help = CreateFileA(help_path, GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return help != INVALID_HANDLE_VALUE && run_pager(help);
}

// Runs the pager on the built-in text, written into a pipe whose reading end
// alone is inherited.
bool host_sys_page_builtin_text() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) return false;
    SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    return run_pager(reader, writer, host_help_text, host_help_length);
}

}  // namespace qrx
