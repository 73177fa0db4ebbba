// Help on Windows: shows the help text file that lies beside the program
// through the pager `more`, started with CreateProcess (no command
// processor) with the file as its standard input. The pager is looked for
// in the system directory, then along PATH, never in the current directory.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"

namespace qrx {

namespace {

// The pager's file names, tried in this order in each directory.
constexpr const char* HOST_PAGER_NAMES[] = {"more.com", "more.exe"};

// Writes into buffer the directory of program_path (up to its last
// separator) followed by the help file name. False when that does not fit.
bool help_file_path(const char* program_path, char* buffer, size_t capacity) {
    size_t dir_length = static_cast<size_t>(host_file_name_start(program_path) - program_path);
    if (dir_length + sizeof HOST_HELP_FILE > capacity) return false;
    memcpy(buffer, program_path, dir_length);
    memcpy(buffer + dir_length, HOST_HELP_FILE, sizeof HOST_HELP_FILE);
    return true;
}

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

// Runs the pager with the help file on its standard input and waits for it.
// True when the file opened, the pager ran and it exited with status 0.
bool run_pager(const char* help_path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE help = CreateFileA(help_path, GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (help == INVALID_HANDLE_VALUE) return false;
    std::string pager = find_pager();
    if (pager.empty()) {
        CloseHandle(help);
        return false;
    }

    fflush(stdout);
    fflush(stderr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = help;
    startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    char command_line[] = "more";
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(pager.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    CloseHandle(help);
    if (!started) return false;
    CloseHandle(process.hThread);
    DWORD status = 1;
    bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return waited && status == 0;
}

}  // namespace

void host_show_help() {
    char program[HOST_PATH_MAX];
    host_show_help_for(host_program_path(program, sizeof program) ? program : nullptr);
}

void host_show_help_for(const char* program_path) {
    char help_path[HOST_PATH_MAX];
    if (program_path == nullptr) {
        host_report_failure("cannot open qrx_hlp.txt\" to get help text");
    } else if (!help_file_path(program_path, help_path, sizeof help_path)) {
        host_report_failure("cannot open qrx_help.txt to get help text");
    } else if (!run_pager(help_path)) {
        host_report_failure("cannot open qrx_hlp.txt\" to get help text");
    }
}

}  // namespace qrx
