// Directive expressions and expansions (placeholder until the expression
// module lands).
#include "cpp/cpp_expr.h"
#include "cpp/cpp_adts.h"
#include "cpp/cpp_data.h"

bool cpp_evaluate_condition() { return false; }
bool cpp_next_is_lparen() { return false; }
void cpp_start_directive_expansion(macro_def* macro, si_position) {
    expansion_top = frame_push(macro);
}
void cpp_collect_directive_args(bool) {}
