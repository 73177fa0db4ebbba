// Help: shows the help text through the pager `more`, started directly (no
// command interpreter): the help file beside the program, else the one
// installed under share/qrx/, else the text built into the program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
// followed by `relative`. False when that does not fit.
bool help_file_path(const char* program_path, const char* relative, char* buffer, size_t capacity) {
    const char* slash = strrchr(program_path, '/');
    size_t dir_length = slash == nullptr ? 0 : static_cast<size_t>(slash - program_path) + 1;
    size_t relative_size = strlen(relative) + 1;
    if (dir_length + relative_size > capacity) return false;
    memcpy(buffer, program_path, dir_length);
    memcpy(buffer + dir_length, relative, relative_size);
    return true;
}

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

// Runs the pager on the help file at help_path. True when the pager ran and
// exited with status 0.
bool page_file(const char* help_path) {
    host_descriptor help{open(help_path, O_RDONLY | O_CLOEXEC)};
    if (help.number < 0) return false;
    pid_t pager = start_pager(help.number);
    return pager >= 0 && pager_succeeded(pager);
}

// Runs the pager on the built-in text, written into a pipe. A pager that
// quits before reading it all must not end this process: SIGPIPE is ignored
// while writing.
bool page_builtin_text() {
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

// The help file for program_path found on disk, written into buffer: beside
// the program, else in the installed help directory. False when neither
// exists.
bool find_help_file(const char* program_path, char* buffer, size_t capacity) {
    const char* const candidates[] = {HOST_HELP_FILE, HOST_HELP_INSTALLED};
    for (const char* relative : candidates) {
        if (help_file_path(program_path, relative, buffer, capacity) && access(buffer, F_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void host_show_help() {
    char program[HOST_PATH_MAX];
    host_show_help_for(host_program_path(program, sizeof program) ? program : nullptr);
}

void host_show_help_for(const char* program_path) {
    char help_path[HOST_PATH_MAX];
    bool on_disk =
        program_path != nullptr && find_help_file(program_path, help_path, sizeof help_path);
    bool shown = on_disk ? page_file(help_path) : page_builtin_text();
    if (!shown) host_report_failure("cannot open qrx_hlp.txt\" to get help text");
}

}  // namespace qrx
