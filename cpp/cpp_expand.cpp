// Macro expansion (placeholder until the macro module lands: every
// expansion is empty).
#include "cpp/cpp_adts.h"
#include "cpp/cpp_data.h"
#include "cpp/cpp_macro.h"

token_node* cpp_expand_next(expansion_frame** top) {
    *top = nullptr;
    return finished_node;
}
