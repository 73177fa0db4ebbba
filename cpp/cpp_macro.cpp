// #define and #undef (placeholder until the macro module lands: both
// discard the rest of their line).
#include "cpp/cpp_macro.h"
#include "cpp/cpp_lxutls.h"

void cpp_define() { cpp_skip_directive_rest(); }
void cpp_undef() { cpp_skip_directive_rest(); }
