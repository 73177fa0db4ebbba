// Character-level work the lexer leaves to the preprocessor: constants
// with trigraphs and splices, '$' in identifiers, comment bodies, and the
// ends of directive lines.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

// Rewrite a constant's text in work_buffer; on return text points there
// and length is the new length. The caller interns the result before the
// next call overwrites the buffer.
void cpp_constant_trigraphs(const char*& text, uint32_t& length);
void cpp_constant_splices(const char*& text, uint32_t& length);

// TOKEN_IDENTIFIER_DOL: returns the resulting kind (TOKEN_IDENTIFIER or a
// one-character ERROR_TOKEN holding '$') and shortens length; reading is
// moved back so that the lexer reads the rest again.
token_kind cpp_split_dollar(const char* text, uint32_t& length, si_position position);

// After TOKEN_COMMENT: copy (or blank) the comment body; false at end of
// input (reported, and the end character is given back).
bool cpp_copy_comment();
// The same on a directive line, writing nothing.
bool cpp_skip_directive_comment();

// After a directive's operands: the line must end here.
void cpp_check_directive_end();
// Discards the rest of a directive line; false at end of input.
bool cpp_skip_directive_rest();
// After the operands of directives whose tail may hold macros that expand
// to nothing; leaves the line feed unread.
void cpp_check_directive_end_expanding();
