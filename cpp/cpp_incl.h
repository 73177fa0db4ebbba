// Directives: conditional inclusion and skipping, #include with the header
// search, #line and the '#' number form, #pragma and #error.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

// Conditional inclusion. The six handlers start just after the directive
// name (cpp_directive_position holds its position); each either reads its
// line to the end or leaves the line feed unread, as the screener expects.
void cpp_if_directive();
void cpp_ifdef_directive();
void cpp_ifndef_directive();
void cpp_elif_directive();
void cpp_else_directive();
void cpp_endif_directive();
// Skips lines until a conditional directive makes text included again (or
// the primary input ends, its end character left unread). Interns nothing
// and looks up no macro; included files that end meanwhile are closed.
void cpp_skip_group();
// An #include met while skipping: its argument is read and dropped.
void cpp_skip_include_line();
// Next significant token of a directive line: TOKEN_IDENTIFIER with its
// interned text in *handle, TOKEN_NEWLINE or TOKEN_END_OF_FILE (given back,
// unread), or any other kind with *handle 0.
void cpp_directive_identifier(token_kind* kind, si_position* position, text_handle* handle);
// Text is passed on: no conditional is open or the innermost one includes.
bool cpp_inclusion_on();

// #include and the header search.

// The header name being read, NUL-terminated, without its delimiters, and
// the path being tried; both hold CPP_HEADER_NAME_SIZE characters with the
// terminator. Defined in cpp_incl.cpp.
inline constexpr uint32_t CPP_HEADER_NAME_SIZE = 1024;
extern char header_name[CPP_HEADER_NAME_SIZE];
extern char include_path[CPP_HEADER_NAME_SIZE];
// Set by whoever appends to header_name when a character did not fit (it is
// then dropped, never written past the buffer); the search refuses such a
// name. cpp_include_directive clears it before reading each argument.
extern bool header_name_too_long;

void cpp_include_directive();
// First character of an #include argument after blanks, splices and
// comments (cpp_incl_header.cpp). SI_EOF_CHAR at the end of the file, the
// end character then consumed like any other, so the caller gives it back.
int cpp_include_first_char();
// After the opening delimiter: reads the name into header_name up to the
// closing one (consumed), or up to a line end that it leaves unread.
void cpp_read_header_name(bool angle);
// The argument does not begin with a quote or '<': a macro must produce the
// name. True with header_name filled and *angle set to its form.
bool cpp_include_macro_form(bool* angle);
// Completes header_name (length characters so far) from the expansion top
// and the line, up to the closing delimiter of the form.
void cpp_header_name_continue(bool angle, uint32_t length);
// Next token of the line for cpp_header_name_continue, as a macro argument
// token (*space: white space came before it).
void cpp_header_token(token_kind* kind, si_position* position, text_handle* handle, bool* space);
// Searches for header_name and enters the file, or reports it missing.
void cpp_search_include(bool angle);
// True when the search is over: the file was entered, or its complete guard
// with the guard macro defined leaves it out without opening it, or it was
// refused with an error (it may not be read, is not a regular file, or
// would nest the includes too deep).
bool cpp_enter_include_file(const char* path, si_stream stream);
// True when path names an existing file or directory.
bool cpp_file_exists(const char* path);
void cpp_include_dir_enter(const char* path);
void cpp_include_dir_restore();

// #line, '#' number, #pragma, #error.
void cpp_line_directive();
void cpp_line_macro_number(si_position position, text_handle name);
void cpp_line_macro_file(si_position position, text_handle name);
void cpp_number_line_directive(token_kind kind, const char* text, uint32_t length);
void cpp_pragma_directive();
void cpp_error_directive();
void cpp_directive_token(token_kind* kind, si_position* position, text_handle* handle);
bool cpp_all_digits(const char* text, uint32_t length);

// Actions of the string form of #pragma, one per character code; none is
// registered in this program.
using cpp_pragma_function = void (*)(const char* selected);
extern cpp_pragma_function pragma_functions[256];
