// #include (placeholder until the include module lands: the directive
// discards the rest of its line).
#include "cpp/cpp_incl.h"
#include "cpp/cpp_lxutls.h"

void cpp_include_directive() { cpp_skip_directive_rest(); }
void cpp_include_dir_restore() {}
