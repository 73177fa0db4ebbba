// Macro calls met in the text: the look-ahead for '(', the reading of
// argument tokens and the collection of the actual arguments.
#include "cpp/cpp_screen.h"

bool cpp_next_is_lparen_text() { return false; }
void cpp_arg_token(token_kind* kind, text_handle* handle, si_position* /*position*/, bool* space) {
    *kind = TOKEN_END_OF_FILE;
    *handle = 0;
    *space = false;
}
void cpp_collect_args() {}
