// The message settings of a run, set from the command line (and from the
// gfortran profile), and the rule that turns the run's highest severity into
// its failure.
#include "cpp/message_options.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "toolkit/msg/msg.h"

namespace qrx {

message_options cpp_message_options;

void cpp_set_gnu_lines(bool on, const char* command_line_name) {
    cpp_message_options.gnu_lines = on;
    msg_set_style(on ? msg_style::GNU_LINES : msg_style::SUMMARY, command_line_name);
}

void cpp_failure_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (!cpp_message_options.gnu_lines) {
        fputs(text.c_str(), stderr);
        return;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    msg_write_gnu_line(stderr, si_position{0, 0, 0}, MSG_ERROR, text.c_str());
}

bool cpp_run_failed(msg_severity highest) {
    return highest >= cpp_message_options.fail_on;
}

}  // namespace qrx
