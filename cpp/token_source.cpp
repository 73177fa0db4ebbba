// The token sources of macro calls: the text, a directive line, and the
// expansion stack falling through to the text. The directive-line source
// and the text after an expansion read through the directive-line reader
// under rules of their own, the text source with a loop of its own; the
// stack source reads the expansion engine's tokens.
#include "cpp/token_source.h"

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
#include "cpp/macro_call.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// A directive line among a call's arguments: its vertical white space is
// left to the source's messages; the end character is given back.
constexpr cpp_line_rules line_rules{.vertical = cpp_line_vertical::DELIVERED,
                                    .intern = cpp_line_intern::LEXEMES,
                                    .give_back_end = true};

// The text after an expansion has ended, read as a definition line is: a
// comment that runs into the end of the file is passed over, and the end of
// the file is kept.
constexpr cpp_line_rules after_expansion_rules{
    .unended_comment_reads_on = true, .intern = cpp_line_intern::LEXEMES, .give_back_end = false};

}  // namespace

// ---------------------------------------------------------------------------
// The text

// The look-ahead passes over white space, newlines, splices and comments
// without writing anything. When no '(' follows, reading goes back to the
// first token after the name, so the screener writes what was passed over
// (comments included) once, as ordinary text. When a '(' follows and
// comments stood before it, they are read again and written, so that each
// comment reaches the output exactly once in either case.
bool cpp_text_source::lparen_follows() {
    cpp_lparen_rules rules;
    rules.comments_written = true;
    return cpp_lparen_follows(pp_, rules);
}

// The text has a loop of its own rather than the directive-line reader's:
// it reads every token of every call's arguments in the text, and the
// general loop costs it a few percent of the instructions of a run.
// Blanks, line ends and comments (written) are passed over and mark the
// token spaced; '#', '##' and a trigraph backslash are ERROR_TOKEN; at the
// end of the file the end character is given back.
void cpp_text_source::read() {
    space_ = false;
    for (;;) {
        lex_next_token(&kind_, &position_);
        if (cpp_is_lexeme(kind_)) {
            handle_ = cpp_intern_lexeme(pp_, kind_, position_);
            return;
        }
        switch (kind_) {
            case TOKEN_END_OF_FILE:
                si_back_up(1);
                handle_ = kind_text[TOKEN_END_OF_FILE];
                return;
            case TOKEN_SHARP:
            case TOKEN_SHARP_SHARP:
            case TOKEN_TRI_BSLASH:
                // Inside arguments these are never operators.
                handle_ = kind_text[kind_];
                kind_ = ERROR_TOKEN;
                return;
            case TOKEN_COMMENT:
                if (!cpp_copy_comment(pp_)) {
                    kind_ = TOKEN_END_OF_FILE;
                    handle_ = kind_text[TOKEN_END_OF_FILE];
                    si_get_position(&position_);
                    return;
                }
                space_ = true;
                break;
            case TOKEN_NEWLINE:
            case TOKEN_HORIZ_WHITESPACE:
            case TOKEN_OTHER_WHITESPACE:
                space_ = true;
                break;
            case TOKEN_BSLASH_NL:
                break;
            default:
                handle_ = kind_text[kind_];
                return;
        }
    }
}

void cpp_text_source::at_end(actuals_builder& actuals, int n, int /*depth*/) {
    cpp_warning("missing right parenthesis for actual parameter list", start_);
    si_return_to(start_place_);
    actuals.finish_empty();
    actuals.pad(n);
}

void cpp_text_source::too_many(int depth) {
    for (;;) {
        read();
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

void cpp_text_source::too_few() {
    cpp_warning("too few actual parameters in macro call", position_);
}

// ---------------------------------------------------------------------------
// A directive line

cpp_line_source::cpp_line_source(preprocessor& pp, const cpp_call_messages& messages)
    : cpp_line_reading(pp, line_rules), messages_(messages) {}

bool cpp_line_source::lparen_follows() {
    cpp_lparen_rules rules;
    rules.line_ends_pass = false;
    rules.vertical_reported = messages_.vertical_before_lparen;
    return cpp_lparen_follows(pp_, rules);
}

// The next token that is no vertical white space; TOKEN_NEWLINE is left
// consumed.
void cpp_line_source::read() {
    bool space = false;
    for (;;) {
        t_ = line_.next();
        space = space || t_.space_before;
        if (t_.kind != TOKEN_OTHER_WHITESPACE) break;
        messages_.vertical(t_.position);
    }
    t_.space_before = space;
    switch (t_.kind) {
        case TOKEN_SHARP:
        case TOKEN_SHARP_SHARP:
            t_.kind = ERROR_TOKEN;
            t_.handle = kind_text[ERROR_TOKEN];
            break;
        case TOKEN_TRI_BSLASH:
            t_.kind = ERROR_TOKEN;
            t_.handle = text_enter("\\", 1);
            break;
        default:
            break;
    }
}

bool cpp_line_source::next() {
    read();
    return t_.kind != TOKEN_NEWLINE && t_.kind != TOKEN_END_OF_FILE;
}

void cpp_line_source::at_end(actuals_builder& actuals, int n, int /*depth*/) {
    messages_.warning("missing parenthesis for macro argument list", t_.position);
    actuals.finish();
    actuals.pad(n);
    if (t_.kind == TOKEN_NEWLINE) si_back_up(1);
}

// The rest of the call is read and dropped.
void cpp_line_source::too_many(int depth) {
    for (;;) {
        read();
        switch (t_.kind) {
            case TOKEN_NEWLINE:
                si_back_up(1);
                [[fallthrough]];
            case TOKEN_END_OF_FILE:
                messages_.warning("missing right parenthesis for actual parameter list",
                                  t_.position);
                return;
            case TOKEN_LPAREN:
                ++depth;
                break;
            case TOKEN_RPAREN:
                if (--depth == 0) {
                    messages_.warning("too many actual parameters in macro call", t_.position);
                    return;
                }
                break;
            default:
                break;
        }
    }
}

void cpp_line_source::too_few() {
    messages_.warning("too few actual parameters in macro call", t_.position);
}

// ---------------------------------------------------------------------------
// The text after an expansion has ended

cpp_after_expansion_source::cpp_after_expansion_source(preprocessor& pp)
    : cpp_line_reading(pp, after_expansion_rules) {}

void cpp_after_expansion_source::resume(const actuals_builder& actuals) {
    kept_ = actuals.current;
    kept_last_ = actuals.last;
    kept_count_ = actuals.count;
    have_first_ = false;
}

bool cpp_after_expansion_source::lparen_follows() {
    cpp_lparen_rules rules;
    rules.comment_bodies_skipped = false;
    return cpp_lparen_follows(pp_, rules);
}

bool cpp_after_expansion_source::next() {
    bool line_end = false;
    for (;;) {
        t_ = line_.next();
        if (!have_first_) first_ = si_mark_place();
        have_first_ = true;
        // A line end inside the arguments separates like white space.
        if (t_.kind != TOKEN_NEWLINE) break;
        line_end = true;
    }
    t_.space_before = t_.space_before || line_end;
    return t_.kind != TOKEN_END_OF_FILE;
}

void cpp_after_expansion_source::at_end(actuals_builder& actuals, int n, int /*depth*/) {
    cpp_warning("no right parenthesis for macro argument list", pp_.invocation_position);
    si_return_to(first_);
    actuals.current = kept_;
    actuals.last = kept_last_;
    actuals.count = kept_count_;
    if (kept_last_ != nullptr) {
        kept_last_->next = nullptr;
    } else {
        kept_->tokens = nullptr;
    }
    kept_->next = nullptr;
    actuals.finish();
    actuals.pad(n);
}

void cpp_after_expansion_source::too_many(int /*depth*/) {
    cpp_warning("too many parameters in macro call", pp_.invocation_position);
}

void cpp_after_expansion_source::too_few() {
    cpp_warning("too few actual parameters in macro call", pp_.invocation_position);
}

// ---------------------------------------------------------------------------
// An expansion stack

cpp_stack_source::cpp_stack_source(preprocessor& pp, expansion_frame** top, bool space)
    : pp_(pp), top_(top), space_(space) {}

bool cpp_stack_source::is_expansion_top() const {
    return top_ == &pp_.expansion_top;
}

bool cpp_stack_source::lparen_follows() {
    bool at_bottom = false;
    token_node* next = cpp_find_lparen(pp_, top_, &at_bottom);
    // The '(' after a name whose expansion has ended at the bottom of the
    // expansion top is looked for in the text.
    if (at_bottom) return is_expansion_top() && cpp_after_expansion_source(pp_).lparen_follows();
    if (next == nullptr) return false;
    if (next->kind == TOKEN_LPAREN) return true;
    // A token taken from an argument's expansion goes back on the stack.
    if (cpp_token_names(next, (*top_)->macro)) next = token_own(next);
    cpp_push_back(top_, next);
    token_set_space((*top_)->body_cursor, space_);
    return false;
}

void cpp_stack_source::at_end(actuals_builder& actuals, int n, int depth) {
    if (is_expansion_top()) {
        // The text follows: what was shared so far becomes the actual's own.
        actuals.flush_run();
        actuals.delivered = nullptr;
        cpp_after_expansion_source text(pp_);
        text.resume(actuals);
        cpp_collect_call(text, actuals, n, depth);
        return;
    }
    cpp_warning("no right parenthesis for macro argument list", pp_.invocation_position);
    actuals.finish();
    actuals.pad(n);
}

// The rest of the call, up to its ')', is read and dropped.
void cpp_stack_source::too_many(int depth) {
    for (;;) {
        const token_node* t = cpp_next_arg_token(pp_, top_);
        if (t == nullptr) {
            cpp_warning("no right parenthesis for macro argument list", pp_.invocation_position);
            return;
        }
        if (t->kind == TOKEN_LPAREN) ++depth;
        if (t->kind == TOKEN_RPAREN && --depth == 0) break;
    }
    cpp_warning("too many actual parameters in macro call", pp_.invocation_position);
}

void cpp_stack_source::too_few() {
    cpp_warning("too few actual parameters in macro call", pp_.invocation_position);
}

}  // namespace qrx
