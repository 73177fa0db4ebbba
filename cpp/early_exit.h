// Early ends of the process: the temporary-file clean-up (also from a
// signal handler), the exit with a given status, and the hooks through
// which the toolkit's abort and the host's failure reports reach the driver.
#pragma once

#include "toolkit/runtime/fe_types.h"

namespace qrx {

inline constexpr int CPP_NAME_MAX = FE_NAME_MAX;

// Name of the current temporary file (the definitions file, later the copy
// of standard input); empty when there is none.
extern char temp_name[CPP_NAME_MAX];

// Connects the lower layers to the driver: the toolkit's abort ends through
// cpp_fatal_exit(1), and the host's failures become system-error messages
// at the position of the directive being handled.
void cpp_install_hooks();
void cpp_cleanup_files();
// Removes the temporary files only (no flushing); safe in a signal handler.
void cpp_cleanup_files_signal_safe();
[[noreturn]] void cpp_fatal_exit(int status);

}  // namespace qrx
