// Macro calls: one look-ahead for the '(' after a function-like macro's name
// over the reader, with what each source lets pass between the two as rules
// (the text, a directive line, the text after an expansion has ended); the
// start and abandon of expansions; the arguments of a call in the text.
#include "cpp/macro_call.h"

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "cpp/state.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// Reads from the return point again up to and including the '(' that the
// look-ahead found, writing the comments on the way exactly once.
void write_comments_before_lparen(const si_place& return_point) {
    si_return_to(return_point);
    for (;;) {
        token_kind kind;
        si_position position;
        lex_next_token(&kind, &position);
        if (kind == TOKEN_LPAREN) return;
        if (kind == TOKEN_COMMENT) cpp_copy_comment();
    }
}

}  // namespace

bool cpp_lparen_follows(const cpp_lparen_rules& rules) {
    token_kind kind;
    si_position position;
    lex_next_token(&kind, &position);
    const si_place return_point = si_mark_place();
    bool saw_comment = false;
    for (;;) {
        bool passes = false;
        switch (kind) {
            case TOKEN_LPAREN:
                if (saw_comment && rules.comments_written)
                    write_comments_before_lparen(return_point);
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

// The look-ahead passes over white space, newlines, splices and comments
// without writing anything. When no '(' follows, reading goes back to the
// first token after the name, so the screener writes what was passed over
// (comments included) once, as ordinary text. When a '(' follows and
// comments stood before it, they are read again and written, so that each
// comment reaches the output exactly once in either case.
bool cpp_next_is_lparen_text() {
    cpp_lparen_rules rules;
    rules.comments_written = true;
    return cpp_lparen_follows(rules);
}

bool cpp_next_is_lparen_after_expansion() {
    cpp_lparen_rules rules;
    rules.comment_bodies_skipped = false;
    return cpp_lparen_follows(rules);
}

void cpp_start_expansion(macro_def* macro) {
    expansion_frame* frame = frame_push(macro);
    frame->body_cursor = macro->body;
    expansion_top = frame;
    cpp_pools_free_expansion();
    macro->state = PROCESSING_BODY;
}

void cpp_abandon_expansion() {
    if (expansion_top != nullptr) frames_idle(expansion_top);
    expansion_top = nullptr;
}

void cpp_arg_token(token_kind* kind, text_handle* handle, si_position* position, bool* space) {
    *space = false;
    for (;;) {
        lex_next_token(kind, position);
        if (cpp_is_lexeme(*kind)) {
            *handle = cpp_intern_lexeme(*kind, *position);
            return;
        }
        switch (*kind) {
            case TOKEN_END_OF_FILE:
                si_back_up(1);
                *handle = kind_text[TOKEN_END_OF_FILE];
                return;
            case TOKEN_SHARP:
            case TOKEN_SHARP_SHARP:
            case TOKEN_TRI_BSLASH:
                // Inside arguments these are never operators.
                *handle = kind_text[*kind];
                *kind = ERROR_TOKEN;
                return;
            case TOKEN_COMMENT:
                if (!cpp_copy_comment()) {
                    *kind = TOKEN_END_OF_FILE;
                    *handle = kind_text[TOKEN_END_OF_FILE];
                    si_get_position(position);
                    return;
                }
                *space = true;
                break;
            case TOKEN_NEWLINE:
            case TOKEN_HORIZ_WHITESPACE:
            case TOKEN_OTHER_WHITESPACE:
                *space = true;
                break;
            case TOKEN_BSLASH_NL:
                break;
            default:
                *handle = kind_text[*kind];
                return;
        }
    }
}

namespace {

// The arguments of a call in the text. The messages stand at the first token
// of the argument under way, except "too few" at the ')'; at the end of the
// file the unfinished argument is read again as ordinary text.
class text_call_source {
  public:
    bool next() {
        cpp_arg_token(&kind_, &handle_, &position_, &space_);
        if (starting_) {
            start_ = position_;
            start_place_ = si_mark_place();
            starting_ = false;
        }
        return kind_ != TOKEN_END_OF_FILE;
    }
    token_kind kind() const { return kind_; }
    void append(actuals_builder& actuals) const {
        // gfortran profile: 1.5D0 with D0 defined is its digits and D0.
        text_handle digits = 0;
        text_handle name = 0;
        if (cpp_profile_split_number(kind_, handle_, &digits, &name)) {
            actuals.append(kind_, digits, space_);
            actuals.append(TOKEN_IDENTIFIER, name, false);
            return;
        }
        actuals.append(kind_, handle_, space_);
    }
    void argument_starts() { starting_ = true; }
    void at_end(actuals_builder& actuals, int n, int /*depth*/) const {
        cpp_warning("missing right parenthesis for actual parameter list", start_);
        si_return_to(start_place_);
        actuals.finish_empty();
        actuals.pad(n);
    }
    void too_many(int depth) {
        for (;;) {
            cpp_arg_token(&kind_, &handle_, &position_, &space_);
            if (kind_ == TOKEN_END_OF_FILE) {
                cpp_warning("missing right parenthesis for actual parameter list", start_);
                si_return_to(start_place_);
                return;
            }
            if (kind_ == TOKEN_LPAREN) ++depth;
            if (kind_ == TOKEN_RPAREN && --depth == 0) break;
        }
        cpp_warning("too many actual parameters in macro call", start_);
    }
    void too_few() const { cpp_warning("too few actual parameters in macro call", position_); }

  private:
    token_kind kind_ = TOKEN_END_OF_FILE;
    text_handle handle_ = 0;
    si_position position_{};
    bool space_ = false;
    bool starting_ = true;
    si_position start_{};
    si_place start_place_{};
};

}  // namespace

void cpp_collect_args() {
    expansion_frame* frame = expansion_top;
    actuals_builder actuals{actual_new()};
    frame->actuals = actuals.current;
    text_call_source source;
    cpp_collect_call(source, actuals, frame->macro->n_formals, 1);
}

}  // namespace qrx
