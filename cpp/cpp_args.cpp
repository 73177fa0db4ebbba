// Macro calls met in the text: the reading of argument tokens and the
// collection of the actual arguments with its three diagnostics.
#include "cpp/cpp_adts.h"
#include "cpp/cpp_data.h"
#include "cpp/cpp_diagnostics.h"
#include "cpp/cpp_lxutls.h"
#include "cpp/cpp_macro_call.h"
#include "cpp/cpp_screen.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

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
    void append(actuals_builder& actuals) const { actuals.append(kind_, handle_, space_); }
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
