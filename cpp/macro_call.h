// Macro calls: the look-ahead for the '(' after the name of a function-like
// macro, one finder for the three places a name is met in (the text, a
// directive line, the end of an expansion falling through to the text), and
// one collector of the actual arguments over a source of argument tokens.
#pragma once

#include "cpp/records.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

struct preprocessor;

// How the look-ahead reads what stands between a name and its '('. Every
// source gives back what it passed over when no '(' follows.
struct cpp_lparen_rules {
    // Line feeds pass (the text); else a line feed ends the look-ahead.
    bool line_ends_pass = true;
    // A comment's body is read past quietly (one that runs into the end of
    // the file ends the look-ahead); else only its opener is passed and its
    // body is read as tokens.
    bool comment_bodies_skipped = true;
    // Vertical white space is reported as met (directive lines).
    bool vertical_reported = false;
    // Comments passed before a '(' that follows are read again and written,
    // so each reaches the output exactly once (the text).
    bool comments_written = false;
};

// Reads on from the reader past what the rules let pass: true, the '(' read,
// when one follows; false with reading set back to the first token after the
// name.
bool cpp_lparen_follows(preprocessor& pp, const cpp_lparen_rules& rules);

// The look-ahead in the text after the name, comments written once.
bool cpp_next_is_lparen_text(preprocessor& pp);
// The look-ahead on a directive line (its line feed ends it).
bool cpp_next_is_lparen(preprocessor& pp);
// The look-ahead in the text when a name's expansion has ended at the bottom
// of the expansion top.
bool cpp_next_is_lparen_after_expansion(preprocessor& pp);

// The next token of a call's arguments in the text: blanks, line ends and
// comments (written) are passed over and leave space set; '#', '##' and a
// trigraph backslash are ERROR_TOKEN; at the end of the file the end
// character is given back.
void cpp_arg_token(preprocessor& pp, token_kind* kind, text_handle* handle, si_position* position,
                   bool* space);
// The arguments of the call of the expansion top's macro in the text, its
// '(' read; the unfinished argument is read again as text at the end of the
// file.
void cpp_collect_args(preprocessor& pp);

// A new expansion of macro: its frame becomes the expansion top, the macro
// is marked as being expanded and the short-lived pools of the previous
// expansion are emptied.
void cpp_start_expansion(preprocessor& pp, macro_def* macro);
// Gives up the expansion top: the macros it was reading are unmarked so that
// later lines expand them again.
void cpp_abandon_expansion(preprocessor& pp);

// The actual arguments of a call whose '(' has been read, collected from
// source into actuals up to the ')' that closes depth, the last n-th filled.
// The source reads the tokens and holds the messages and what is done at
// its end:
//   bool next()            reads the next token; false at the source's end
//   token_kind kind()      the kind of the token read
//   void append(actuals)   appends the token read to the current actual
//   void argument_starts() a new actual begins after a comma
//   void at_end(actuals, n, depth)  the source ended inside the call
//   void too_many(depth)   the last actual is filled and a comma followed
//   void too_few()         the ')' came before the n-th actual
template <class Source>
void cpp_collect_call(Source& source, actuals_builder& actuals, int n, int depth) {
    for (;;) {
        if (!source.next()) {
            source.at_end(actuals, n, depth);
            return;
        }
        const token_kind kind = source.kind();
        if (depth == 1 && kind == TOKEN_COMMA) {
            actuals.finish();
            if (actuals.count == n) {
                source.too_many(depth);
                return;
            }
            actuals.start_next();
            source.argument_starts();
            continue;
        }
        if (depth == 1 && kind == TOKEN_RPAREN) {
            actuals.finish();
            if (actuals.count < n) source.too_few();
            actuals.pad(n);
            return;
        }
        if (kind == TOKEN_LPAREN) ++depth;
        if (kind == TOKEN_RPAREN) --depth;
        source.append(actuals);
    }
}

}  // namespace qrx
