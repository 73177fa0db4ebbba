// Macro calls: one look-ahead for the '(' after a function-like macro's name
// over the reader, with what each source lets pass between the two as rules
// (the text, a directive line, the text after an expansion has ended); the
// start and abandon of expansions.
#include "cpp/macro_call.h"

#include "cpp/char_level.h"
#include "cpp/directive_line.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

// Reads from the return point again up to and including the '(' that the
// look-ahead found, writing the comments on the way exactly once.
void write_comments_before_lparen(preprocessor& pp, const si_place& return_point) {
    si_return_to(return_point);
    for (;;) {
        auto [kind, position] = lex_next();
        if (kind == TOKEN_LPAREN) return;
        if (kind == TOKEN_COMMENT) cpp_copy_comment(pp);
    }
}

}  // namespace

bool cpp_lparen_follows(preprocessor& pp, const cpp_lparen_rules& rules) {
    auto [kind, position] = lex_next();
    const si_place return_point = si_mark_place();
    bool saw_comment = false;
    for (;;) {
        bool passes = false;
        switch (kind) {
            case TOKEN_LPAREN:
                if (saw_comment && rules.comments_written)
                    write_comments_before_lparen(pp, return_point);
                return true;
            case TOKEN_HORIZ_WHITESPACE:
            case TOKEN_BSLASH_NL:
                passes = true;
                break;
            case TOKEN_NEWLINE:
                passes = rules.line_ends_pass;
                break;
            case TOKEN_OTHER_WHITESPACE:
                if (rules.vertical_reported) cpp_report_vertical_whitespace(position);
                passes = true;
                break;
            case TOKEN_COMMENT:
                saw_comment = true;
                // Given back with the rest when no '(' follows, so it is read
                // (and reported, if it runs into the end of the file) once, by
                // the next reader.
                passes = !rules.comment_bodies_skipped || cpp_skip_comment_quietly();
                break;
            default:
                break;
        }
        if (!passes) break;
        lex_next_token(&kind, &position);
    }
    si_return_to(return_point);
    return false;
}

void cpp_start_expansion(preprocessor& pp, macro_def* macro) {
    expansion_frame* frame = frame_push(macro);
    frame->body_cursor = macro->body;
    pp.expansion_top = frame;
    cpp_pools_free_expansion();
    macro->state = PROCESSING_BODY;
}

void cpp_abandon_expansion(preprocessor& pp) {
    if (pp.expansion_top != nullptr) frames_idle(pp.expansion_top);
    pp.expansion_top = nullptr;
}

}  // namespace qrx
