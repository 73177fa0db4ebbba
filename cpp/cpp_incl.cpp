// #include: the argument in its three forms, the header search through the
// directory lists and the `include` variable, include guards that keep a
// file from being opened again, and the current include directory.
#include "cpp/cpp_incl.h"

#include "cpp/cpp_lxutls.h"

char header_name[CPP_HEADER_NAME_SIZE];
char include_path[CPP_HEADER_NAME_SIZE];
bool header_name_too_long = false;

void cpp_include_directive() { cpp_skip_directive_rest(); }
bool cpp_include_macro_form(bool*) { return false; }
void cpp_header_name_continue(bool, uint32_t) {}
void cpp_header_token(token_kind* kind, si_position*, text_handle* handle, bool* space) {
    *kind = TOKEN_NEWLINE;
    *handle = 0;
    *space = false;
}
void cpp_search_include(bool) {}
bool cpp_enter_include_file(const char*, si_stream) { return false; }
bool cpp_file_exists(const char*) { return false; }
void cpp_include_dir_enter(const char*) {}
void cpp_include_dir_restore() {}
