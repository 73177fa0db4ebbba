// Conditional inclusion directives (placeholder until the conditional
// module lands: each handler discards the rest of its line).
#include "cpp/cpp_incl.h"
#include "cpp/cpp_lxutls.h"

void cpp_if_directive() { cpp_skip_directive_rest(); }
void cpp_ifdef_directive() { cpp_skip_directive_rest(); }
void cpp_ifndef_directive() { cpp_skip_directive_rest(); }
void cpp_elif_directive() { cpp_skip_directive_rest(); }
void cpp_else_directive() { cpp_skip_directive_rest(); }
void cpp_endif_directive() { cpp_skip_directive_rest(); }
void cpp_skip_group() {}
void cpp_skip_include_line() { cpp_skip_directive_rest(); }
void cpp_directive_identifier(token_kind* kind, si_position*, text_handle* handle) {
    *kind = TOKEN_NEWLINE;
    *handle = 0;
}
