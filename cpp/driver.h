// Program driver: the entry routine with the start-up and shut-down order
// and the exit status, and the start of a run (command line, definitions,
// primary input).
#pragma once

#include "cpp/preprocessor.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Reads the command line, screens the definitions it wrote, fixes __STDC__
// and opens the primary input. False when the run cannot go on.
bool cpp_start_run(preprocessor& pp, int argc, char** argv, si_stream* input, bool* input_is_copy);

int cpp_main(int argc, char** argv);

}  // namespace qrx
