// Macro calls met in the text: the reading of argument tokens and the
// collection of the actual arguments with its three diagnostics.
#include "cpp/cpp_adts.h"
#include "cpp/cpp_data.h"
#include "cpp/cpp_diagnostics.h"
#include "cpp/cpp_lxutls.h"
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

void cpp_collect_args() {
    expansion_frame* frame = expansion_top;
    const int n = frame->macro->n_formals;
    int depth = 1;
    actuals_builder builder{actual_new()};
    frame->actuals = builder.current;

    token_kind kind;
    text_handle handle;
    si_position position;
    bool space;
    cpp_arg_token(&kind, &handle, &position, &space);
    si_position save = position;
    si_place save_place = si_mark_place();
    bool stopped_at_comma = false;
    while (kind != TOKEN_END_OF_FILE) {
        if (kind == TOKEN_COMMA && depth == 1) {
            builder.finish();
            if (builder.count == n) {
                stopped_at_comma = true;
                break;
            }
            builder.start_next();
            cpp_arg_token(&kind, &handle, &position, &space);
            save = position;
            save_place = si_mark_place();
            continue;
        }
        if (kind == TOKEN_RPAREN && depth == 1) {
            builder.finish();
            break;
        }
        if (kind == TOKEN_RPAREN) --depth;
        if (kind == TOKEN_LPAREN) ++depth;
        builder.append(kind, handle, space);
        cpp_arg_token(&kind, &handle, &position, &space);
    }

    if (kind == TOKEN_END_OF_FILE) {
        // The unfinished argument is read again as ordinary text.
        cpp_warning("missing right parenthesis for actual parameter list", save);
        si_return_to(save_place);
        builder.finish_empty();
    } else if (stopped_at_comma) {
        while (true) {
            cpp_arg_token(&kind, &handle, &position, &space);
            if (kind == TOKEN_END_OF_FILE) {
                cpp_warning("missing right parenthesis for actual parameter list", save);
                si_return_to(save_place);
                return;
            }
            if (kind == TOKEN_LPAREN) ++depth;
            if (kind == TOKEN_RPAREN && --depth == 0) break;
        }
        cpp_warning("too many actual parameters in macro call", save);
        return;
    } else if (builder.count < n) {
        cpp_warning("too few actual parameters in macro call", position);
    }
    builder.pad(n);
}
