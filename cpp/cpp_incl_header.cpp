// Character-level readers of an #include argument: the first significant
// character and the header name between its delimiters.
#include "cpp/cpp_incl.h"
#include "toolkit/source/si.h"

int cpp_include_first_char() { return '\n'; }
void cpp_read_header_name(bool) { header_name[0] = '\0'; }
