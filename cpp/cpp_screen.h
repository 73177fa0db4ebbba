// The screener: start-up of the preprocessor, the main token loop with
// directive dispatch, end-of-file handling, the output with its line
// markers, and macro-call arguments met in the text.
#pragma once

#include <cstdint>

#include "cpp/cpp_macro_call.h"
#include "toolkit/lex/lex_kinds.h"

struct macro_def;

// Start-up, main loop and end of input.
void cpp_initialize();
void cpp_screen_token(pp_token& token);
// On: the caller only wants the output and reads no records but the last, so
// text that is only copied (whole plain lines, names that are no macros,
// constants) is written without a return and without entering the text
// table. Off: every token written comes back in the record, interned.
extern bool screen_output_only;
void cpp_finish();

// Ends an included file the way the screener does at its end of input:
// closes the stream, restores the current include directory when
// pushd_include is on, pops the file inclusion record. Writes nothing.
void cpp_close_included_file();

// Output and line markers.
extern token_kind last_kind;
extern uint32_t output_line;
void cpp_output_init();
void cpp_write_token(const pp_token& token);
// Writes a line copied unchanged: the marker rule for its first item (white
// space when starts_with_blank), its text (no trailing blanks, no line feed)
// and the newline rule.
void cpp_write_plain_line(uint32_t line, bool starts_with_blank, const char* text, uint32_t length);
// The same for the start of such a line, ending in a character that is no
// blank; the rest of the line follows token by token.
void cpp_write_plain_start(uint32_t line, bool starts_with_blank, const char* text,
                           uint32_t length);
// As cpp_write_token for a token given by its characters (not interned).
void cpp_write_text(token_kind kind, const char* text, uint32_t length, si_position position);
void cpp_write_spaced(const pp_token& token, bool space_before);
void cpp_write_newline();
void cpp_write_separating_blank();
// The opening of a comment that starts on line: "/*" with output_comments
// on, else the blank that replaces the comment, each under the marker rule
// (a blank as white space). A comment at the start of an output line counts
// as text on it, so the newline after it is written even with
// compress_newlines on; elsewhere last_kind is left as it was.
void cpp_write_comment_opening(uint32_t line);
// White space as read: the current lexeme (si_text) at position.
void cpp_write_whitespace(si_position position);
// The spacing table: with separate_tokens on, an expanded token of kind next
// written after one of kind last is preceded by a blank.
bool cpp_tokens_need_space(token_kind last, token_kind next);
