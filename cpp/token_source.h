// The sources a macro call reads from: one interface for the look-ahead for
// the '(' after a function-like macro's name and for the tokens of the
// actual arguments, with its messages and what happens at its end, and the
// three sources: the text, a directive line, the expansion stack falling
// through to the text.
#pragma once

#include <concepts>

#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

// What a token source provides, for s a source, cs the same const and
// actuals the actuals being filled:
//   s.lparen_follows()  after the name of a function-like macro: true, the
//                       '(' read, when one follows; false with what was
//                       looked at given back
//   s.next()            reads the next token of the arguments; false at the
//                       source's end
//   cs.kind()           the kind of the token read
//   cs.append(actuals)  appends the token read to the current actual
//   s.argument_starts() a new actual begins after a comma
//   s.at_end(actuals, n, depth)  the source ended inside the call, the n-th
//                       actual being filled at parenthesis depth depth
//   s.too_many(depth)   the last actual is filled and a comma followed
//   s.too_few()         the ')' came before the n-th actual
// It is a concept rather than a base class with virtual members: the
// collector is instantiated for each source, so that the calls it makes for
// every token of the arguments are direct, and the small ones inline.
template <class S>
concept cpp_token_source = requires(S& s, const S& cs, actuals_builder& actuals, int n) {
    { s.lparen_follows() } -> std::same_as<bool>;
    { s.next() } -> std::same_as<bool>;
    { cs.kind() } -> std::same_as<token_kind>;
    cs.append(actuals);
    s.argument_starts();
    s.at_end(actuals, n, n);
    s.too_many(n);
    s.too_few();
};

// The text: comments between the name and its '(' and among the arguments
// are written once; line feeds separate like blanks; '#', '##' and a
// trigraph backslash are plain ERROR_TOKENs. The messages stand at the first
// token of the argument under way, except "too few" at the ')'; at the end
// of the file the unfinished argument is read again as ordinary text.
class cpp_text_source {
  public:
    explicit cpp_text_source(preprocessor& pp) : pp_(pp) {}

    bool lparen_follows();
    bool next() {
        read();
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
    void at_end(actuals_builder& actuals, int n, int depth);
    void too_many(int depth);
    void too_few();

  private:
    void read();

    preprocessor& pp_;
    token_kind kind_ = TOKEN_END_OF_FILE;
    text_handle handle_ = 0;
    si_position position_{};
    bool space_ = false;
    bool starting_ = true;
    si_position start_{};
    si_place start_place_{};
};

// How a call on a directive line reports: every message as it comes, or in
// the evaluator of #if under its once-per-expression rule.
struct cpp_call_messages {
    // A message about the arguments, at the token that shows it.
    void (*warning)(const char* text, si_position position) = cpp_warning;
    // Vertical white space among the arguments.
    void (*vertical)(si_position position) = cpp_report_vertical_whitespace;
    // Vertical white space between the name and its '(' is reported.
    bool vertical_before_lparen = true;
};

// What the two sources that read through the directive-line reader share:
// the reader under their rules and the token it gave last.
class cpp_line_reading {
  public:
    token_kind kind() const { return t_.kind; }
    void append(actuals_builder& actuals) const {
        actuals.append(t_.kind, t_.handle, t_.space_before);
    }
    void argument_starts() {}

  protected:
    cpp_line_reading(preprocessor& pp, const cpp_line_rules& rules) : pp_(pp), line_(pp, rules) {}

    preprocessor& pp_;
    cpp_directive_line line_;
    cpp_line_token t_;
};

// A directive line: its line feed ends the look-ahead and the arguments
// (left unread); comments are read past; '#' and '##' are ERROR_TOKENs.
class cpp_line_source : public cpp_line_reading {
  public:
    explicit cpp_line_source(preprocessor& pp, const cpp_call_messages& messages = {});

    bool lparen_follows();
    bool next();
    void at_end(actuals_builder& actuals, int n, int depth);
    void too_many(int depth);
    void too_few();

  private:
    void read();

    cpp_call_messages messages_;
};

// The text once the expansion top is used up: what the stack source falls
// through to. It reads otherwise than the text source (comments read past
// and not written, '#' kept, line feeds passed over), its messages stand at
// the invocation, and at the end of the file everything it read is given
// back, to be read again as ordinary text.
class cpp_after_expansion_source : public cpp_line_reading {
  public:
    explicit cpp_after_expansion_source(preprocessor& pp);
    // Collection goes on here with actuals as they stand.
    void resume(const actuals_builder& actuals);

    bool lparen_follows();
    bool next();
    void at_end(actuals_builder& actuals, int n, int depth);
    void too_many(int depth);
    void too_few();

  private:
    actual_arg* kept_ = nullptr;
    token_node* kept_last_ = nullptr;
    int kept_count_ = 0;
    si_place first_{};
    bool have_first_ = false;
};

// An expansion stack, at *top: the '(' and the arguments are read from its
// tokens, which the actuals share with the lists they come from. On the
// expansion top both go on in the text when the stack is used up. Messages
// stand at the invocation.
class cpp_stack_source {
  public:
    // space: the space_before of the macro's name, which a token read in
    // the look-ahead and put back takes.
    cpp_stack_source(preprocessor& pp, expansion_frame** top, bool space);

    bool lparen_follows();
    bool next() {
        t_ = cpp_next_arg_token(pp_, top_);
        return t_ != nullptr;
    }
    token_kind kind() const { return t_->kind; }
    // The node itself is never relinked: it may belong to another list.
    void append(actuals_builder& actuals) const {
        actuals.append_delivered(t_, cpp_token_names(t_, (*top_)->macro));
    }
    void argument_starts() {}
    void at_end(actuals_builder& actuals, int n, int depth);
    void too_many(int depth);
    void too_few();

  private:
    bool is_expansion_top() const;

    preprocessor& pp_;
    expansion_frame** top_;
    bool space_;
    token_node* t_ = nullptr;
};

static_assert(cpp_token_source<cpp_text_source>);
static_assert(cpp_token_source<cpp_line_source>);
static_assert(cpp_token_source<cpp_after_expansion_source>);
static_assert(cpp_token_source<cpp_stack_source>);

}  // namespace qrx
