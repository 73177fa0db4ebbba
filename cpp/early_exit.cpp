// Early ends of the process: the temporary-file clean-up (also usable from a
// signal handler), the exit with a given status, and the hooks through which
// the toolkit's abort and the host's failure reports reach the driver.
#include "cpp/early_exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpp/preprocessor.h"
#include "host/host.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

char temp_name[CPP_NAME_MAX];

namespace {

// Removes the file named in temp_name when the buffer holds a terminated,
// non-empty name. Uses only async-signal-safe calls.
void remove_temp_file() {
    if (temp_name[0] == '\0') return;
    if (memchr(temp_name, '\0', sizeof temp_name) == nullptr) return;
    unlink(temp_name);
}

// The toolkit's abort ends here once its messages are out.
[[noreturn]] void abort_run() {
    cpp_fatal_exit(1);
}

// Called back by the host, which knows no preprocessor: the failure stands
// at the directive of the one being run, if any.
void report_host_failure(const char* text) {
    const preprocessor* current = cpp_current_preprocessor;
    msg_report(text, "", current != nullptr ? current->directive_position : zero_position,
               MSG_SYSTEM_ERROR);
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

void cpp_install_hooks() {
    fe_abort_hook = abort_run;
    host_set_failure_report(report_host_failure);
}

}  // namespace qrx
