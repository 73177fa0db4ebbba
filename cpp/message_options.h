// How the preprocessor's messages are written and weighed: the form they take
// on standard error, the lowest severity that makes a completed run end with
// status 2, and whether directive problems that GNU cpp rejects are errors.
#pragma once

#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct message_options {
    bool gnu_lines = false;            // one FILE:LINE:COLUMN line per message, no banner
    msg_severity fail_on = MSG_ERROR;  // a completed run with this or worse ends with 2
    bool gnu_severities = false;       // #error, unbalanced conditionals, bad #if: errors
};

extern message_options cpp_message_options;

// Sets the form of the messages on standard error, now and for every later
// print (an abort included); command_line_name names the file of the
// command line's messages in GNU lines.
void cpp_set_gnu_lines(bool on, const char* command_line_name);

// Writes a failure that is said at once on standard error instead of being
// reported as a message (a file that cannot be opened or written, a refused
// option): the printf-style text as formatted, or with GNU lines on, as the
// command line's error line (the text's closing period and line end go).
void cpp_failure_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether a completed run whose highest severity is `highest` has failed.
bool cpp_run_failed(msg_severity highest);

}  // namespace qrx
