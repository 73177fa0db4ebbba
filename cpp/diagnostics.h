// The preprocessor's diagnostics: the few shapes its own messages take, a
// text with no second text at a source position, one call per severity,
// all reported through the message module.
#pragma once

#include <string>

#include "cpp/message_options.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

inline void cpp_information(const char* text, si_position position) {
    msg_report(text, "", position, MSG_INFORMATION);
}

inline void cpp_warning(const char* text, si_position position) {
    msg_report(text, "", position, MSG_WARNING);
}

inline void cpp_error(const char* text, si_position position) {
    msg_report(text, "", position, MSG_ERROR);
}

// A directive problem that GNU cpp rejects (#error, an unbalanced
// conditional, a bad #if expression): a warning, or an error with GNU cpp's
// severities on.
inline msg_severity cpp_gnu_error_severity() {
    return cpp_message_options.gnu_severities ? msg_severity{MSG_ERROR} : msg_severity{MSG_WARNING};
}

inline void cpp_gnu_error(const char* text, si_position position) {
    msg_report(text, "", position, cpp_gnu_error_severity());
}

// Messages that name a file are built as strings.
inline void cpp_error(const std::string& text, si_position position) {
    cpp_error(text.c_str(), position);
}

}  // namespace qrx
