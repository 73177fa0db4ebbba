// Macro expansion: the engine that delivers a macro's replacement token by
// token from a stack of expansion frames.
#pragma once

#include <cstdint>

#include "cpp/records.h"
#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;

// A stack top is referenced as expansion_frame**: the screener's
// expansion_top, or a frame's top_of_stack.

// Next token of the expansion whose stack top is *top; the FINISHED node
// when the stack is exhausted (*top is then null). A token delivered from
// the expansion top is valid until the next call on the expansion top,
// which may reclaim the memory of the tokens already delivered.
token_node* cpp_expand_next(preprocessor& pp, expansion_frame** top);
// Whether a body node of this kind is delivered as it stands: no name, no
// marker of the body's operators (the operand of a paste is announced
// before it), no empty marker.
inline bool cpp_ordinary_body_kind(token_kind kind) {
    return (kind < TOKEN_CALC_FILE && kind != TOKEN_IDENTIFIER) || kind == ERROR_TOKEN;
}
// Next token of frame's actuals_cursor, with the pastes that follow applied.
token_node* cpp_take_pending(preprocessor& pp, expansion_frame* frame);
// Next token for argument collection (identifiers never invoked); null when
// the bottom frame of the stack is exhausted (the stack is left as it is).
token_node* cpp_next_arg_token(preprocessor& pp, expansion_frame** top);
// After the name of a function-like macro: the '(' (consumed); null when no
// '(' follows (nothing consumed), with *at_bottom set when the bottom frame
// of the stack is used up (what follows is then in the text); or another
// token, taken from an argument's expansion (consumed: the caller puts it
// back with cpp_push_back).
token_node* cpp_find_lparen(preprocessor& pp, expansion_frame** top, bool* at_bottom);
// Whether token is an identifier that names macro.
inline bool cpp_token_names(const token_node* token, const macro_def* macro) {
    return token->kind == TOKEN_IDENTIFIER && macro->name != 0 && token->value == macro->name;
}
// The token that pasting left and right gives (a new aux token).
token_node* cpp_paste(preprocessor& pp, const token_node* left, const token_node* right);
// The string constant made of the raw actual named by the TOKEN_STRINGIZE
// node at frame's body cursor; the cursor advances.
token_node* cpp_stringize(preprocessor& pp, expansion_frame* frame);
// The constant rebuilt from the group TOKEN_LSTR / TOKEN_LCHR ... at frame's
// body cursor; the cursor moves past the closing marker. *paste is set when
// the group holds a TOKEN_LOOKAHEAD.
token_node* cpp_join_constant(preprocessor& pp, expansion_frame* frame, bool* paste);
// Puts token back on the stack at *top, to be delivered next.
void cpp_push_back(expansion_frame** top, token_node* token);
// frame's actuals_cursor becomes the tokens of actual n (counted from 1).
void cpp_load_actual(preprocessor& pp, expansion_frame* frame, int n);
// 0, or the number (from 1) of the parameter of macro that the body
// identifier node names; cached in the node when it fits.
int cpp_formal_number(token_node* node, const macro_def* macro);

}  // namespace qrx
