// Conditional inclusion: #if, #ifdef, #ifndef, #elif, #else and #endif,
// the skipping of groups whose condition is false, and the first
// identifier of a directive line.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;

// Conditional inclusion. The six handlers start just after the directive
// name (pp.directive_position holds its position); each either reads its
// line to the end or leaves the line feed unread, as the screener expects.
void cpp_if_directive(preprocessor& pp);
void cpp_ifdef_directive(preprocessor& pp);
void cpp_ifndef_directive(preprocessor& pp);
void cpp_elif_directive(preprocessor& pp);
void cpp_else_directive(preprocessor& pp);
void cpp_endif_directive(preprocessor& pp);
// Skips lines until a conditional directive makes text included again (or
// the primary input ends, its end character left unread). Interns nothing
// and looks up no macro; included files that end meanwhile are closed.
void cpp_skip_group(preprocessor& pp);
// An #include met while skipping: its argument is read and dropped.
void cpp_skip_include_line(preprocessor& pp);
// Next significant token of a directive line: TOKEN_IDENTIFIER with its
// interned text in *handle, TOKEN_NEWLINE or TOKEN_END_OF_FILE (given back,
// unread), or any other kind with *handle 0.
void cpp_directive_identifier(preprocessor& pp, token_kind* kind, si_position* position,
                              text_handle* handle);
// Text is passed on: no conditional is open or the innermost one includes.
bool cpp_inclusion_on(preprocessor& pp);

}  // namespace qrx
