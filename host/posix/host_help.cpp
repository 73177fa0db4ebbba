// The POSIX side of the help: the pager `more` started directly (no command
// interpreter) with the help file, or a pipe carrying the built-in text, as
// its standard input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_system.h"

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

// Starts the pager with `input` as its standard input. Its process id, or
// -1 when it could not be started.
pid_t start_pager(int input) {
    fflush(stdout);
    fflush(stderr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    int failed = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    char pager_name[sizeof HOST_PAGER];
    memcpy(pager_name, HOST_PAGER, sizeof HOST_PAGER);
    char* arguments[] = {pager_name, nullptr};
    pid_t pager = -1;
    if (failed == 0)
        failed = posix_spawnp(&pager, HOST_PAGER, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pager : -1;
}

// Waits for the pager; true when it exited with status 0.
bool pager_succeeded(pid_t pager) {
    int status = 0;
    while (waitpid(pager, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Writes into buffer the directory of program_path (up to its last '/')
// followed by `relative`. False when that does not fit.
bool host_sys_help_file_path(const char* program_path, const char* relative, char* buffer,
                             size_t capacity) {
    const char* slash = strrchr(program_path, '/');
    size_t dir_length = slash == nullptr ? 0 : static_cast<size_t>(slash - program_path) + 1;
    size_t relative_size = strlen(relative) + 1;
    if (dir_length + relative_size > capacity) return false;
    memcpy(buffer, program_path, dir_length);
    memcpy(buffer + dir_length, relative, relative_size);
    return true;
}

// Runs the pager on the help file at help_path. True when the pager ran and
// exited with status 0.
bool host_sys_page_file(const char* help_path) {
    host_descriptor help{open(help_path, O_RDONLY | O_CLOEXEC)};
    if (help.number < 0) return false;
    pid_t pager = start_pager(help.number);
    return pager >= 0 && pager_succeeded(pager);
}

// Runs the pager on the built-in text, written into a pipe. A pager that
// quits before reading it all must not end this process: SIGPIPE is ignored
// while writing.
bool host_sys_page_builtin_text() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    host_descriptor reader{ends[0]};
    host_descriptor writer{ends[1]};
    pid_t pager = start_pager(reader.number);
    close(reader.number);
    reader.number = -1;
    if (pager < 0) return false;

    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    const char* text = host_help_text;
    size_t left = host_help_length;
    while (left > 0) {
        ssize_t written = write(writer.number, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        text += written;
        left -= static_cast<size_t>(written);
    }
    close(writer.number);
    writer.number = -1;
    sigaction(SIGPIPE, &previous, nullptr);
    return pager_succeeded(pager);
}

}  // namespace qrx
