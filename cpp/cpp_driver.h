// Program driver: the entry routine with the start-up and shut-down order,
// the exit status, and the routines that end the process early.
#pragma once

#include "toolkit/runtime/fe_types.h"

inline constexpr int CPP_NAME_MAX = FE_NAME_MAX;

// Name of the current temporary file (the definitions file, later the copy
// of standard input); empty when there is none.
extern char temp_name[CPP_NAME_MAX];

int cpp_main(int argc, char** argv);
// Connects the lower layers to the driver: the toolkit's abort ends through
// cpp_fatal_exit(1), and the host's failures become system-error messages
// at the position of the directive being handled.
void cpp_install_hooks();
void cpp_cleanup_files();
// Removes the temporary files only (no flushing); safe in a signal handler.
void cpp_cleanup_files_signal_safe();
[[noreturn]] void cpp_fatal_exit(int status);
