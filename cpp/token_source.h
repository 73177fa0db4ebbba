// The sources a macro call reads from: one interface for the look-ahead for
// the '(' after a function-like macro's name and for the tokens of the
// actual arguments, with its messages and what happens at its end, and the
// three sources: the text, a directive line, the expansion stack.
#pragma once

#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/records.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

class cpp_token_source {
  public:
    // After the name of a function-like macro: true, the '(' read, when one
    // follows; false with what was looked at given back.
    virtual bool lparen_follows() = 0;

    // Reads the next token of the arguments; false at the source's end.
    virtual bool next() = 0;
    // The kind of the token read.
    virtual token_kind kind() const = 0;
    // Appends the token read to the current actual.
    virtual void append(actuals_builder& actuals) const = 0;
    // A new actual begins after a comma.
    virtual void argument_starts() {}
    // The source ended inside the call, the n-th actual being filled at
    // parenthesis depth depth.
    virtual void at_end(actuals_builder& actuals, int n, int depth) = 0;
    // The last actual is filled and a comma followed, at depth.
    virtual void too_many(int depth) = 0;
    // The ')' came before the n-th actual.
    virtual void too_few() = 0;

  protected:
    cpp_token_source() = default;
    ~cpp_token_source() = default;
    cpp_token_source(const cpp_token_source&) = default;
    cpp_token_source& operator=(const cpp_token_source&) = default;
};

// The text: comments between the name and its '(' and among the arguments
// are written once; line feeds separate like blanks; '#', '##' and a
// trigraph backslash are plain ERROR_TOKENs. The messages stand at the first
// token of the argument under way, except "too few" at the ')'; at the end
// of the file the unfinished argument is read again as ordinary text.
class cpp_text_source final : public cpp_token_source {
  public:
    cpp_text_source();

    bool lparen_follows() override;
    bool next() override;
    token_kind kind() const override { return t_.kind; }
    void append(actuals_builder& actuals) const override;
    void argument_starts() override { starting_ = true; }
    void at_end(actuals_builder& actuals, int n, int depth) override;
    void too_many(int depth) override;
    void too_few() override;

  private:
    void read();

    cpp_directive_line line_;
    cpp_line_token t_;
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

// A directive line: its line feed ends the look-ahead and the arguments
// (left unread); comments are read past; '#' and '##' are ERROR_TOKENs.
class cpp_line_source final : public cpp_token_source {
  public:
    explicit cpp_line_source(const cpp_call_messages& messages = {});

    bool lparen_follows() override;
    bool next() override;
    token_kind kind() const override { return t_.kind; }
    void append(actuals_builder& actuals) const override;
    void at_end(actuals_builder& actuals, int n, int depth) override;
    void too_many(int depth) override;
    void too_few() override;

  private:
    void read();

    cpp_call_messages messages_;
    cpp_directive_line line_;
    cpp_line_token t_;
};

// The text once the expansion top is used up: what the stack source falls
// through to. It reads otherwise than the text source (comments read past
// and not written, '#' kept, line feeds passed over), its messages stand at
// the invocation, and at the end of the file everything it read is given
// back, to be read again as ordinary text.
class cpp_after_expansion_source final : public cpp_token_source {
  public:
    cpp_after_expansion_source();
    // Collection goes on here with actuals as they stand.
    void resume(const actuals_builder& actuals);

    bool lparen_follows() override;
    bool next() override;
    token_kind kind() const override { return t_.kind; }
    void append(actuals_builder& actuals) const override;
    void at_end(actuals_builder& actuals, int n, int depth) override;
    void too_many(int depth) override;
    void too_few() override;

  private:
    cpp_directive_line line_;
    cpp_line_token t_;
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
class cpp_stack_source final : public cpp_token_source {
  public:
    // space: the space_before of the macro's name, which a token read in
    // the look-ahead and put back takes.
    cpp_stack_source(expansion_frame** top, bool space);

    bool lparen_follows() override;
    bool next() override;
    token_kind kind() const override { return t_->kind; }
    void append(actuals_builder& actuals) const override;
    void at_end(actuals_builder& actuals, int n, int depth) override;
    void too_many(int depth) override;
    void too_few() override;

  private:
    bool is_expansion_top() const;

    expansion_frame** top_;
    bool space_;
    token_node* t_ = nullptr;
    cpp_after_expansion_source text_;
};

}  // namespace qrx
