// #define and #undef: the tokens of a definition line, the parameter list,
// redefinition checks and constants cut around parameter names.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;

struct macro_def;
struct token_node;
struct expansion_frame;

// #define and #undef; both read the rest of the directive line.
void cpp_define(preprocessor& pp);
void cpp_undef(preprocessor& pp);
// After the '(' of a definition: fills the formals and n_formals of macro.
void cpp_parse_formals(preprocessor& pp, macro_def* macro);
// Reading stands just after the name of a macro being defined again. False:
// the new definition is identical and its line has been read to the end.
// True: the old definition's lists are freed and reading stands right after
// the name again, to be read as a fresh definition.
bool cpp_check_redefinition(preprocessor& pp, macro_def* macro);
// Number (from 1, declaration order) of the parameter of macro spelled
// name; 0 when it names none (an object-like macro has none).
int cpp_parameter_number(const macro_def* macro, text_handle name);
// Appends to the body (whose last node is last, none while empty) the group
// that a string or character constant naming parameters becomes.
void cpp_split_constant(preprocessor& pp, macro_def* macro, token_node*& last, token_kind kind,
                        text_handle handle, bool whitespace);

}  // namespace qrx
