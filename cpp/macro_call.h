// Macro calls: the look-ahead for the '(' after the name of a function-like
// macro over the reader, under the rules of the source it is met in; one
// collector of the actual arguments over a token source; the start and the
// abandon of expansions.
#pragma once

#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "cpp/token_source.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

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

// A new expansion of macro: its frame becomes the expansion top, the macro
// is marked as being expanded and the short-lived pools of the previous
// expansion are emptied.
void cpp_start_expansion(preprocessor& pp, macro_def* macro);
// Gives up the expansion top: the macros it was reading are unmarked so that
// later lines expand them again.
void cpp_abandon_expansion(preprocessor& pp);

// The actual arguments of a call whose '(' source has read, collected into
// actuals up to the ')' that closes depth, the n-th the last filled. The
// source gives the tokens, the messages and what is done at its end.
template <cpp_token_source Source>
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

// The same for the call of frame's macro: its actuals, always as many as
// the macro has parameters.
template <cpp_token_source Source>
void cpp_collect_call(preprocessor& pp, Source& source, expansion_frame* frame) {
    actuals_builder actuals{actual_new(), pp.null_node};
    frame->actuals = actuals.current;
    cpp_collect_call(source, actuals, frame->macro->n_formals, 1);
}

}  // namespace qrx
