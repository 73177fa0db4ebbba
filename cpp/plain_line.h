// The plain-line scan shared by the screener, which copies whole lines, and
// the group skipper, which passes over them: it classifies the buffered
// bytes of a line up to its line feed, the end of the buffered data or the
// first byte that needs the lexer. The callers move the reader.
#pragma once

#include <cstddef>

#include "cpp/char_level.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

// Whether text may be copied or passed over a line at a time: not with the
// internal switch that turns the shortcuts off, nor while a lexer trace or
// debug trace must see every token.
inline bool cpp_line_shortcuts_allowed() {
    return !fe_switch[FE_NO_SHORTCUTS] && !fe_switch[FE_LEX_TRACE] && !fe_switch[FE_LEX_DEBUG];
}

// What a scan of cpp_scan_plain_line rules out and keeps apart.
struct cpp_plain_rules {
    // Quotes open and close constants, inside which '/' needs no look;
    // otherwise a quote is only noted and "/*" stops the scan anywhere.
    bool constants;
    // Bytes of 127 and above stop the scan.
    bool high_stops;
};
// The screener's line copy: text written as read.
inline constexpr cpp_plain_rules CPP_COPY_RULES{true, true};
// The skipper: text that cannot hold a directive, a comment, a splice or a
// trigraph.
inline constexpr cpp_plain_rules CPP_SKIP_RULES{false, false};

// Where a scan ended: at the line feed, at the NUL after the buffered data
// (the line goes on in the next block), or on a byte the lexer must read (a
// control character other than the tab and the line feed, '\\', '?', "/*",
// a NUL byte of the file and, by the rules, bytes of 127 and above).
enum class cpp_plain_end { LINE_FEED, BUFFER_END, STOP };

struct cpp_plain_line {
    cpp_plain_end end;
    size_t length;          // bytes before the line feed, the buffer's end or the stop
    bool quoted;            // a quote was met
    bool in_constant;       // with constants: one is still open where the scan ended
    size_t constant_start;  // where that constant began
};

// Blanks and tabs at the start of s (which a NUL or a line feed ends).
inline size_t cpp_leading_blanks(const unsigned char* s) {
    size_t i = 0;
    while (s[i] == ' ' || s[i] == '\t') ++i;
    return i;
}

// Scans s[from, n), where s[n] is the NUL after the buffered data, under
// `Rules`, sixteen bytes at a time where it can.
template <cpp_plain_rules Rules>
cpp_plain_line cpp_scan_plain_line(const unsigned char* s, size_t n, size_t from) {
    cpp_plain_line line{cpp_plain_end::STOP, 0, false, false, 0};
    unsigned char quote = 0;  // the quote of the constant open, with constants
    size_t i = from;
    for (;; ++i) {
        i += cpp_plain_run(s + i, n - i, Rules.high_stops);
        const unsigned char c = s[i];
        if (c == '\n') {
            line.end = cpp_plain_end::LINE_FEED;
            break;
        }
        if (c == '\'' || c == '"') {
            line.quoted = true;
            if (Rules.constants) {
                if (quote == 0) {
                    quote = c;
                    line.constant_start = i;
                } else if (quote == c) {
                    quote = 0;
                }
            }
            continue;
        }
        if (c == '/' && ((Rules.constants && quote != 0) || s[i + 1] != '*')) continue;
        if (c == '\0' && i == n) line.end = cpp_plain_end::BUFFER_END;
        break;
    }
    line.length = i;
    line.in_constant = quote != 0;
    return line;
}

}  // namespace qrx
