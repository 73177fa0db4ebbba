// Start-up and end of the preprocessor: pools, stacks, the guard table and
// the predefined macros; at the end of input the open conditionals and the
// release of memory.
#pragma once

namespace qrx {

struct preprocessor;

// Makes pp the preprocessor being run and readies it for a run.
void cpp_initialize(preprocessor& pp);
// Gives __STDC__ (unless -U removed it) the one-token body stdc_value and
// makes it predefined, overriding any -D of it.
void cpp_fix_stdc_macro(preprocessor& pp);
void cpp_finish(preprocessor& pp);

}  // namespace qrx
