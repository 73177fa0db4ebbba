// Constant expressions of #if and #elif, and the start of macro
// expansions on directive lines with their argument collection.
#pragma once

#include "toolkit/runtime/fe_types.h"

struct macro_def;

// Evaluates the rest of the line; the terminating newline is left unread.
bool cpp_evaluate_condition();
// True when the next token of the line is '(' (consumed); otherwise
// reading is set back so that what was read is read again.
bool cpp_next_is_lparen();
void cpp_start_directive_expansion(macro_def* macro, si_position invocation);
void cpp_collect_directive_args(bool quiet);
