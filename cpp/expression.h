// Constant expressions of #if and #elif, and the start of macro
// expansions on directive lines.
#pragma once

#include "cpp/macro_call.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct preprocessor;

struct macro_def;

// Evaluates the rest of the line in 32-bit arithmetic, macros expanded,
// and answers whether the value is not 0. Every problem is reported, the
// first of a kind that can cascade only once; the line feed that ends the
// line is left unread (at the end of the file, the end character). *quick,
// when asked for, tells whether the quick evaluator read the line: then
// nothing but blanks stood before its line feed.
bool cpp_evaluate_condition(preprocessor& pp, bool* quick = nullptr);
// The quick evaluator alone: a line of decimal numbers, names that are no
// macro or whose body is one decimal number, `defined`, parentheses and the
// operators, evaluated without the lexer or the expansion engine into
// *value, read up to its line feed (left unread). False where the full
// evaluator must read it (anything it could report, any other token, a line
// not buffered whole, the shortcuts or the text table's trace on): then
// nothing has been read. cpp_evaluate_condition tries it first.
bool cpp_quick_evaluate_condition(preprocessor& pp, bool* value);
// The expansion of macro, invoked at invocation, becomes the expansion top
// (the macro is marked as being expanded; the short-lived expansion pools
// are emptied). The caller collects the arguments of a function-like macro
// (cpp_collect_call over a cpp_line_source) and then reads the expansion
// with cpp_expand_next.
void cpp_start_directive_expansion(preprocessor& pp, macro_def* macro, si_position invocation);

}  // namespace qrx
