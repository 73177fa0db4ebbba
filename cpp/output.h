// The output: tokens, blanks, newlines and white space written to
// output_file, the line markers that keep it in step with the source, and
// the spacing table for expanded tokens that would run together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpp/macro_call.h"
#include "cpp/preprocessor.h"
#include "cpp/streams.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/text/text.h"

namespace qrx {

struct preprocessor;

// The size of the output's buffer, and of standard output's own.
inline constexpr size_t CPP_OUTPUT_BLOCK = size_t{1} << 16;

// Where the output's buffer is written next, and the end of its room (at
// itself when the buffer is not in use). Read and advanced inline by the
// commonest writers.
struct cpp_output_room {
    char* at;
    char* end;
};
extern cpp_output_room cpp_out_room;

// A blank when `blank`, then the spelling of handle (> 0), put in the
// buffer as one piece of TEXT_READ_AHEAD bytes (which the spelling's block
// holds; only its length counts) when the spelling is shorter than that and
// the room holds it; false, nothing written, otherwise.
inline bool cpp_put_short_spelling(text_handle handle, bool blank) {
    const uint32_t length = text_length(handle);
    char* at = cpp_out_room.at;
    if (length >= TEXT_READ_AHEAD ||
        cpp_out_room.end - at <= static_cast<ptrdiff_t>(TEXT_READ_AHEAD))
        return false;
    *at = ' ';
    at += blank ? 1 : 0;
    std::memcpy(at, text_string(handle), TEXT_READ_AHEAD);
    cpp_out_room.at = at + length;
    return true;
}

void cpp_output_init(preprocessor& pp);
// Hands the bytes the output holds to the stream they are for (standard
// output: to the system, as a flush of its own buffer would). Needed before
// output_file changes, and before anything else writes to, flushes or
// closes that stream; exit() does it by itself.
void cpp_output_flush();
void cpp_write_token(preprocessor& pp, const pp_token& token);
// Writes a line copied unchanged: the marker rule for its first item (white
// space when starts_with_blank), its text (no trailing blanks, no line feed)
// and the newline rule.
void cpp_write_plain_line(preprocessor& pp, uint32_t line, bool starts_with_blank, const char* text,
                          uint32_t length);
// The same for the start of such a line, ending in a character that is no
// blank; the rest of the line follows token by token.
void cpp_write_plain_start(preprocessor& pp, uint32_t line, bool starts_with_blank,
                           const char* text, uint32_t length);
// As cpp_write_token for a token given by its characters (not interned).
void cpp_write_text(preprocessor& pp, token_kind kind, const char* text, uint32_t length,
                    si_position position);
// An expanded token, after a blank when space_before (or, with
// separate_tokens on, when the spacing table asks for one), under the
// marker rule. The commonest case (no marker, no spacing table, a short
// spelling and room in the buffer) is written inline.
void cpp_write_spaced_general(preprocessor& pp, const pp_token& token, bool space_before);
inline void cpp_write_spaced(preprocessor& pp, const pp_token& token, bool space_before) {
    if (output_file != nullptr && token.position.line == pp.output_line &&
        !pp.options.separate_tokens && token.handle > 0 && !fe_switch[FE_NO_SHORTCUTS] &&
        cpp_put_short_spelling(token.handle, space_before)) {
        pp.last_kind = token.kind;
        return;
    }
    cpp_write_spaced_general(pp, token, space_before);
}
void cpp_write_newline(preprocessor& pp);
void cpp_write_separating_blank(preprocessor& pp);
// The opening of a comment that starts on line: "/*" with output_comments
// on, else the blank that replaces the comment, each under the marker rule
// (a blank as white space). A comment at the start of an output line counts
// as text on it, so the newline after it is written even with
// compress_newlines on; elsewhere last_kind is left as it was.
void cpp_write_comment_opening(preprocessor& pp, uint32_t line);
// Characters of a comment copied to the output, with no other effect.
void cpp_write_comment_body(const char* text, uint32_t length);
// White space as read: the current lexeme (si_text) at position.
void cpp_write_whitespace(preprocessor& pp, si_position position);
// The spacing table: with separate_tokens on, an expanded token of kind next
// written after one of kind last is preceded by a blank.
bool cpp_tokens_need_space(token_kind last, token_kind next);

}  // namespace qrx
