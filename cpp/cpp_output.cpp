// The output: how tokens, blanks, newlines and white space are written, the
// line markers that keep the output in step with the source, and the
// spacing table for tokens that would run together.
#include "cpp/cpp_screen.h"

token_kind last_kind;
uint32_t output_line;

void cpp_output_init() {}
void cpp_write_token(const pp_token& /*token*/) {}
void cpp_write_spaced(const pp_token& /*token*/, bool /*space_before*/) {}
void cpp_write_newline() {}
void cpp_write_separating_blank() {}
void cpp_write_whitespace(si_position /*position*/) {}
