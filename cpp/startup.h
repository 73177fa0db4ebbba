// Start-up and end of the preprocessor: pools, stacks, the guard table and
// the predefined macros; at the end of input the open conditionals and the
// release of memory.
#pragma once

namespace qrx {

void cpp_initialize();
void cpp_finish();

}  // namespace qrx
