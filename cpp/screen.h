// The screener: the main token loop with directive dispatch, macro
// expansions started in the text, and the ends of included files.
#pragma once

#include <cstdint>

#include "cpp/macro_call.h"
#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;
struct macro_def;

// The main token loop.
void cpp_screen_token(preprocessor& pp, pp_token& token);

// Ends an included file the way the screener does at its end of input:
// closes the stream, restores the current include directory when
// pushd_include is on, pops the file inclusion record. Writes nothing.
void cpp_close_included_file(preprocessor& pp);

}  // namespace qrx
