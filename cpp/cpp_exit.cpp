// Early ends of the process: the temporary-file clean-up (also usable from a
// signal handler), the exit with a given status, and the internal-error abort
// that the toolkit runs when it cannot go on.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpp/cpp_driver.h"
#include "host/host.h"
#include "toolkit/runtime/fe.h"

char temp_name[CPP_NAME_MAX];

namespace {

// Removes the file named in temp_name when the buffer holds a terminated,
// non-empty name. Uses only async-signal-safe calls.
void remove_temp_file() {
    if (temp_name[0] == '\0') return;
    if (memchr(temp_name, '\0', sizeof temp_name) == nullptr) return;
    unlink(temp_name);
}

// Entries into cpp_internal_error_exit so far; a re-entry from an exit
// handler or the print hook takes the next, simpler branch.
int internal_exit_entries = 0;

void write_cannot_print() {
    fflush(stdout);
    fputs("[ Cannot print messages. ]\n", stderr);
}

}  // namespace

// The buffer serves the definitions file and later the copy of standard
// input, so the test and the removal are made once for each use; the second
// removal of a file already gone fails without effect. The outputs not yet
// put in place go too: a run that ends early leaves the old ones.
void cpp_cleanup_files_signal_safe() {
    remove_temp_file();
    remove_temp_file();
    host_output_remove_pending();
}

void cpp_cleanup_files() {
    cpp_cleanup_files_signal_safe();
    fflush(stderr);
    fflush(stdout);
}

void cpp_fatal_exit(int status) {
    cpp_cleanup_files();
    std::exit(status);
}

void cpp_internal_error_exit() {
    ++internal_exit_entries;
    switch (internal_exit_entries) {
        case 1:
            fe_run_exit_handlers();
            break;
        case 2:
            if (fe_flush_hook != nullptr) {
                fe_flush_hook();
            } else {
                write_cannot_print();
            }
            break;
        case 3:
            write_cannot_print();
            break;
        default:
            break;
    }
    if (internal_exit_entries < 4 && fe_highest_severity > MSG_FATAL_ERROR) {
        fflush(stdout);
        fputs("[ Aborting due to internal error. ]\n", stderr);
    }
    cpp_fatal_exit(1);
}
