// Macros: #define and #undef with their checks, and the expansion engine
// that delivers the fully expanded replacement token by token.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

struct macro_def;
struct token_node;
struct expansion_frame;

// Next significant token of the current directive line.
void cpp_get_macro_token(token_kind* kind, si_position* position, text_handle* value,
                         bool* whitespace, bool* error);
void cpp_define();
void cpp_undef();

// Next token of the expansion whose stack top is *top; the FINISHED node
// when the stack is exhausted (*top is then null).
token_node* cpp_expand_next(expansion_frame** top);
