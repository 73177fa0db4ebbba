// Directives: conditional inclusion and skipping, #include with the header
// search, #line and the '#' number form, #pragma and #error.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

// Conditional inclusion.
void cpp_if_directive();
void cpp_ifdef_directive();
void cpp_ifndef_directive();
void cpp_elif_directive();
void cpp_else_directive();
void cpp_endif_directive();
void cpp_skip_group();
void cpp_skip_include_line();
void cpp_directive_identifier(token_kind* kind, si_position* position, text_handle* handle);

// #include and the header search.
void cpp_include_directive();
int cpp_include_first_char();
void cpp_read_header_name(bool angle);
void cpp_include_dir_enter(const char* path);
void cpp_include_dir_restore();

// #line, '#' number, #pragma, #error.
void cpp_line_directive();
void cpp_number_line_directive(token_kind kind, const char* text, uint32_t length);
void cpp_pragma_directive();
void cpp_error_directive();
void cpp_directive_token(token_kind* kind, si_position* position, text_handle* handle);
bool cpp_all_digits(const char* text, uint32_t length);
