// Character-level work the lexer leaves to the preprocessor: constants with
// trigraphs and splices, '$' in identifiers, comment bodies and the ends of
// directive lines.
#include "cpp/cpp_lxutls.h"

void cpp_constant_trigraphs(const char*& /*text*/, uint32_t& /*length*/) {}
void cpp_constant_splices(const char*& /*text*/, uint32_t& /*length*/) {}
token_kind cpp_split_dollar(const char* /*text*/, uint32_t& /*length*/, si_position /*position*/) {
    return TOKEN_IDENTIFIER;
}
bool cpp_copy_comment() { return true; }
bool cpp_skip_directive_comment() { return true; }
void cpp_check_directive_end() {}
bool cpp_skip_directive_rest() { return true; }
void cpp_check_directive_end_expanding() {}
