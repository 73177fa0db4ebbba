// Help: shows the help text file that lies beside the program through the
// pager `more`, started directly (no command interpreter) with the file as
// its standard input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace qrx {

namespace {

constexpr char HOST_PAGER[] = "more";

// A descriptor closed when it goes out of scope.
struct host_descriptor {
    int number;
    ~host_descriptor() {
        if (number >= 0) close(number);
    }
};

// Writes into buffer the directory of program_path (up to its last '/')
// followed by the help file name. False when that does not fit.
bool help_file_path(const char* program_path, char* buffer, size_t capacity) {
    const char* slash = strrchr(program_path, '/');
    size_t dir_length = slash == nullptr ? 0 : static_cast<size_t>(slash - program_path) + 1;
    if (dir_length + sizeof HOST_HELP_FILE > capacity) return false;
    memcpy(buffer, program_path, dir_length);
    memcpy(buffer + dir_length, HOST_HELP_FILE, sizeof HOST_HELP_FILE);
    return true;
}

// Runs the pager with the help file on its standard input and waits for it.
// True when the file opened, the pager ran and it exited with status 0.
bool run_pager(const char* help_path) {
    host_descriptor help{open(help_path, O_RDONLY | O_CLOEXEC)};
    if (help.number < 0) return false;

    fflush(stdout);
    fflush(stderr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    int failed = posix_spawn_file_actions_adddup2(&actions, help.number, STDIN_FILENO);
    char pager_name[sizeof HOST_PAGER];
    memcpy(pager_name, HOST_PAGER, sizeof HOST_PAGER);
    char* arguments[] = {pager_name, nullptr};
    pid_t pager = 0;
    if (failed == 0)
        failed = posix_spawnp(&pager, HOST_PAGER, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;

    int status = 0;
    while (waitpid(pager, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
