// The reader of a directive line: its tokens one at a time with one token of
// look-ahead, and the end of the line checked or skipped. What each directive
// reads differently (blanks and comments, vertical white space, what is
// interned) is a field of the rules value it reads under.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/lex/lex.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

struct preprocessor;

// Which spellings a directive line's reader interns into the token's handle.
enum class cpp_line_intern : uint8_t {
    // None: the handle is 0 and the caller takes text and length.
    NONE,
    // Names, numbers and constants as cpp_intern_lexeme rewrites them (a
    // lone '$' an ERROR_TOKEN holding "$"); every other kind its kind's text.
    LEXEMES,
    // The operands of #line and #pragma: names, decimal and octal numbers,
    // preprocessing numbers and strings; a lone '$' an ERROR_TOKEN without
    // text; every other kind handle 0.
    OPERANDS,
    // Names only, all as TOKEN_IDENTIFIER; a lone '$' an ERROR_TOKEN
    // without text; every other kind handle 0.
    IDENTIFIERS,
};

// Where and whether vertical white space on the line is reported.
enum class cpp_line_vertical : uint8_t {
    AT_TOKEN,      // at its own position, each time it is met
    AT_DIRECTIVE,  // at the directive's position, each time it is met
    QUIET,         // not at all (a message about the line has been given)
    // Not reported but delivered as TOKEN_OTHER_WHITESPACE, for a caller
    // that reports it as its own messages go.
    DELIVERED,
};

// How a directive reads its line.
struct cpp_line_rules {
    // Blanks, comments and vertical white space are delivered as
    // TOKEN_HORIZ_WHITESPACE, TOKEN_COMMENT (its body read past) and
    // TOKEN_OTHER_WHITESPACE instead of being passed over.
    bool keep_blanks = false;
    // A comment that runs into the end of the file is marked on the next
    // token and reading goes on; otherwise it ends the line with
    // TOKEN_END_OF_FILE at the place reached.
    bool unended_comment_reads_on = false;
    cpp_line_vertical vertical = cpp_line_vertical::AT_TOKEN;
    // Under cpp_line_intern::NONE, a name holding '$' is split as the
    // dollar_ident switch says (the other interns always split); without
    // it the caller splits where it takes a name.
    bool split_dollar = false;
    cpp_line_intern intern = cpp_line_intern::NONE;
    // The end-of-file character of a TOKEN_END_OF_FILE is given back, so
    // that whoever reads next meets it again.
    bool give_back_end = true;
    // The line feed of a TOKEN_NEWLINE is given back too.
    bool give_back_newline = false;
    // The token's resume is set, for a caller that may read the line again
    // from there.
    bool marks_resume = false;
};

// The readers and their rules:
//   #define (take in cpp/define.cpp): LEXEMES, an unended comment reads on,
//     the end of the file kept;
//   #include's macro form (cpp_header_token): LEXEMES;
//   #line and #pragma (cpp_directive_token): OPERANDS;
//   #ifdef, #ifndef, #undef (cpp_directive_identifier): IDENTIFIERS, the
//     line feed given back;
//   #if and #elif (cpp_expression_token): the defaults;
//   the operand of `defined`: the end of the file kept, QUIET once the
//     expression has a message, resume marked;
//   #error: blanks kept, vertical white space AT_DIRECTIVE, '$' split;
//   the arguments of macro calls: see cpp/token_source.cpp.

// One token of a directive line.
struct cpp_line_token {
    token_kind kind = TOKEN_END_OF_FILE;
    si_position position{};
    // As the rules' intern says; 0 where it interns nothing.
    text_handle handle = 0;
    // The spelling as read (after the '$' split of split_dollar), valid
    // until the reader moves on. It is taken from the reader only when
    // asked for: most tokens of a directive line are never spelled.
    const char* text() const { return spelled_ ? text_ : si_text(); }
    uint32_t length() const { return spelled_ ? length_ : si_text_length(); }
    // Fixes the spelling (a '$' split shortened it, or there is none).
    void spell(const char* text, uint32_t length) {
        text_ = text;
        length_ = length;
        spelled_ = true;
    }
    // A blank, comment or vertical white space came before the token.
    bool space_before = false;
    // A comment before the token ran into the end of the file.
    bool unended_comment = false;
    // Only comments (and splices) came before the token: no blank.
    bool comment_only_before = false;
    // Vertical white space came before the token; resume (with
    // marks_resume) is then the position of what followed the last of it,
    // else of what came first.
    bool after_vertical = false;
    si_place resume{};  // the reader's own line and column: exact past column 65535

  private:
    const char* text_ = "";
    uint32_t length_ = 0;
    bool spelled_ = false;
};

// How the end of a directive line is checked.
enum class cpp_line_end : uint8_t {
    // Only blanks and comments may follow; the line feed is read.
    PLAIN,
    // Macros that expand to nothing may follow too; the line feed is left
    // unread.
    EXPANDING,
};

// The reader of the rest of the current directive line. A token taken by
// peek and not by next is lost when the reader goes; skip_rest and
// expect_end read on from the lexer after it, so peek only where the token
// is then taken, or is the line's end.
class cpp_directive_line {
  public:
    explicit cpp_directive_line(preprocessor& run, const cpp_line_rules& line_rules = {})
        : rules(line_rules), pp(run) {}

    // The next token the rules let through.
    cpp_line_token next() {
        if (has_ahead_) {
            has_ahead_ = false;
            return ahead_;
        }
        return read();
    }
    // The token next will return, read now and kept.
    const cpp_line_token& peek();
    // Discards the rest of the line, copying its comments to the output;
    // false at the end of the input. Clears lex_top_splice_flag.
    bool skip_rest();
    // After a directive's operands: reports what should not be there and
    // reads up to the end of the line.
    void expect_end(cpp_line_end how = cpp_line_end::PLAIN);

    cpp_line_rules rules;

  private:
    cpp_line_token read();
    void intern(cpp_line_token& t);
    void report_vertical(si_position position) const;

    preprocessor& pp;  // the preprocessor whose line it reads
    cpp_line_token ahead_;
    bool has_ahead_ = false;
};

// The lexer's next token (as lex_next_token), the common tokens of a
// directive line read straight from the buffer where shortcuts are allowed.
void cpp_directive_lex(token_kind* kind, si_position* position);
inline lex_token cpp_directive_next() {
    lex_token token;
    cpp_directive_lex(&token.kind, &token.position);
    return token;
}

// Whether the n buffered bytes at the read position may be read straight
// from the buffer as the quick reader reads them: shortcuts allowed, the
// main lexer reading, no column near the longest.
bool cpp_quick_line_allowed(size_t n);
// After tokens of the line were read straight from the buffered bytes: the
// read position moves on `to` bytes in the line (no line feed among them),
// and the lexeme mark to the last token, which began `mark` bytes on, as if
// the lexer had read it. A line-end token's line feed is left unread, as if
// given back.
void cpp_quick_read_to(size_t mark, size_t to);

// Reports "vertical whitespace within pp directive" at position.
void cpp_report_vertical_whitespace(si_position position);

// Reads the next token of a directive line that is no blank, splice or
// comment, reporting vertical white space on the way. False when a comment
// runs into the end of the file (reported, the end character given back):
// kind is then TOKEN_END_OF_FILE and position the place reached.
bool cpp_directive_line_token(preprocessor& pp, token_kind* kind, si_position* position);

// After a directive's operands: the line must end here.
void cpp_check_directive_end(preprocessor& pp);
// Discards the rest of a directive line; false at end of input.
bool cpp_skip_directive_rest(preprocessor& pp);
// After the operands of directives whose tail may hold macros that expand
// to nothing; leaves the line feed unread.
void cpp_check_directive_end_expanding(preprocessor& pp);

}  // namespace qrx
