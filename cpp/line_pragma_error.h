// #line and the '#' number form of line markers, #pragma with its string
// and switch forms, and #error.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;

void cpp_line_directive(preprocessor& pp);
void cpp_line_macro_number(preprocessor& pp, si_position position, text_handle name);
void cpp_line_macro_file(preprocessor& pp, si_position position, text_handle name);
void cpp_number_line_directive(preprocessor& pp, token_kind kind, const char* text,
                               uint32_t length);
void cpp_pragma_directive(preprocessor& pp);
void cpp_error_directive(preprocessor& pp);
void cpp_directive_token(preprocessor& pp, token_kind* kind, si_position* position,
                         text_handle* handle);
bool cpp_all_digits(const char* text, uint32_t length);

// Actions of the string form of #pragma, one per character code; none is
// registered in this program.
using cpp_pragma_function = void (*)(const char* selected);
extern cpp_pragma_function pragma_functions[256];

}  // namespace qrx
