// Program driver: the entry routine with the start-up and shut-down order,
// the exit status, and the routines that end the process early.
#pragma once

inline constexpr int CPP_NAME_MAX = 1024;

// Name of the current temporary file (the definitions file, later the copy
// of standard input); empty when there is none.
extern char temp_name[CPP_NAME_MAX];

int cpp_main(int argc, char** argv);
void cpp_cleanup_files();
// Removes the temporary files only (no flushing); safe in a signal handler.
void cpp_cleanup_files_signal_safe();
[[noreturn]] void cpp_fatal_exit(int status);
[[noreturn]] void cpp_internal_error_exit();
