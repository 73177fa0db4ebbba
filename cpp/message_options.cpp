// The message settings of a run, set from the command line (and from the
// gfortran profile), and the rule that turns the run's highest severity into
// its failure.
#include "cpp/message_options.h"

#include "toolkit/msg/msg.h"

namespace qrx {

message_options cpp_message_options;

void cpp_set_gnu_lines(bool on, const char* command_line_name) {
    cpp_message_options.gnu_lines = on;
    msg_set_style(on ? msg_style::GNU_LINES : msg_style::SUMMARY, command_line_name);
}

bool cpp_run_failed(msg_severity highest) {
    return highest >= cpp_message_options.fail_on;
}

}  // namespace qrx
