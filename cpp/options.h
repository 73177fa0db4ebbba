// The options of a run as one value: every switch, the value of __STDC__,
// the fixed line length and the banner flag, each with its default. The
// command line reads them in; #pragma changes the switches it may set.
#pragma once

#include <cstdint>

namespace qrx {

struct cpp_options {
    bool reduce_directive_severity = false;  // unknown directive names at severity 1, not 2
    bool output_comments = true;             // comments copied, not replaced by a blank
    bool endif_comments = true;              // text after #else / #endif ignored
    bool string_parms = false;               // parameter names inside constants of bodies
    bool string_trigraphs = false;           // trigraphs replaced inside constants too
    bool pushd_include = false;              // include directory 0 follows the file being read
    bool user_defined_sys_include = true;    // -I directories searched for <...> names
    bool esc_filename = false;               // '"' and '\' escaped in line-marker names
    bool output_unix_line = true;            // markers of the form "# "
    bool output_ansi_line = false;           // markers of the form "#line "
    bool compress_newlines = false;          // no newline after a newline
    bool warn_comment_pasting = false;       // recorded only
    bool warn_unix_line = false;             // "# number" reported as non-ANSI
    bool dollar_ident = true;                // '$' allowed in identifiers
    bool separate_tokens = false;            // blank between tokens that would join
    bool expand_macros = false;              // macros expanded in the text
    bool show_banner = true;                 // the version banner on standard error

    int32_t stdc_value = 1;          // value of __STDC__; 1 until the command line fixes it
    int32_t fixed_line_length = 72;  // directive-line tokens from this column on are ignored
};

}  // namespace qrx
