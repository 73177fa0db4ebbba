// #line, '#' number, #pragma and #error (placeholder until the module
// lands: each handler discards the rest of its line).
#include "cpp/cpp_incl.h"
#include "cpp/cpp_lxutls.h"

void cpp_line_directive() { cpp_skip_directive_rest(); }
void cpp_number_line_directive(token_kind, const char*, uint32_t) { cpp_skip_directive_rest(); }
void cpp_pragma_directive() { cpp_skip_directive_rest(); }
void cpp_error_directive() { cpp_skip_directive_rest(); }
