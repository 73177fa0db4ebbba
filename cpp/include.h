// #include: the header name buffers, the argument in its macro form, the
// header search through the directory lists and the entry into a file.
#pragma once

#include <cstdint>

#include "cpp/preprocessor.h"
#include "toolkit/lex/lex_kinds.h"

namespace qrx {

void cpp_include_directive(preprocessor& pp);
// The argument does not begin with a quote or '<': a macro must produce the
// name. True with header_name filled and *angle set to its form.
bool cpp_include_macro_form(preprocessor& pp, bool* angle);
// Completes header_name (length characters so far) from the expansion top
// and the line, up to the closing delimiter of the form.
void cpp_header_name_continue(preprocessor& pp, bool angle, uint32_t length);
// Next token of the line for cpp_header_name_continue, as a macro argument
// token (*space: white space came before it).
void cpp_header_token(preprocessor& pp, token_kind* kind, si_position* position,
                      text_handle* handle, bool* space);
// Searches for header_name and enters the file, or reports it missing.
void cpp_search_include(preprocessor& pp, bool angle);
// True when the search is over: the file was entered, or its complete guard
// with the guard macro defined leaves it out without opening it, or it was
// refused with an error (it may not be read, is not a regular file, or
// would nest the includes too deep).
bool cpp_enter_include_file(preprocessor& pp, const char* path, si_stream stream);
// True when path names an existing file or directory.
bool cpp_file_exists(const char* path);
void cpp_include_dir_enter(preprocessor& pp, const char* path);
void cpp_include_dir_restore(preprocessor& pp);

}  // namespace qrx
