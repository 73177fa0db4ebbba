// #line in all its forms, the '#' number form of line markers, #pragma
// with its string form and its switch form, and #error.
#include "cpp/cpp_incl.h"
#include "cpp/cpp_lxutls.h"

cpp_pragma_function pragma_functions[256];

void cpp_line_directive() { cpp_skip_directive_rest(); }
void cpp_line_macro_number(si_position, text_handle) {}
void cpp_line_macro_file(si_position, text_handle) {}
void cpp_number_line_directive(token_kind, const char*, uint32_t) { cpp_skip_directive_rest(); }
void cpp_pragma_directive() { cpp_skip_directive_rest(); }
void cpp_error_directive() { cpp_skip_directive_rest(); }
void cpp_directive_token(token_kind* kind, si_position*, text_handle* handle) {
    *kind = TOKEN_NEWLINE;
    *handle = 0;
}
bool cpp_all_digits(const char*, uint32_t) { return false; }
