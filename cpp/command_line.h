// Command line: options, switches, the table shared with #pragma, the
// definitions file made from -D and -U, the value of __STDC__, and the
// primary input (a file or a copy of standard input).
#pragma once

#include "cpp/preprocessor.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Reads the arguments into the options, the directory lists and the files
// to make; makes the output, listing and trace files and writes the
// definitions file from -D and -U. Returns false when the run cannot go on
// (the driver then ends with cpp_command_line_failure_status).
bool cpp_command_line(preprocessor& pp, int argc, char** argv);

// Opens the definitions file as the stream to read (*opened true) when the
// command line wrote one. False, after a line on standard error, when it
// cannot be opened.
bool cpp_open_definitions(bool* opened);

// Opens the primary input (the file named, or a copy of standard input),
// pushes its file inclusion record and makes its directory include
// directory 0. False, after a line on standard error, when it cannot be
// opened.
bool cpp_open_input(preprocessor& pp, si_stream* input, bool* input_is_copy);

// Closes the output and the listing (trace false) or the trace file (trace
// true) that the command line made, and puts each in place of the file it
// names. False, after a line on standard error, when one could not be
// written whole or names a file the run has read; that one is left as it was.
// Standard streams are not touched.
bool cpp_close_command_files(bool trace);

// The switch a #pragma of this name sets (the first whose name the name
// begins with), or none.
bool cpp_options::*cpp_pragma_switch(const char* name);

// True when the command line gave __STDC__ a value (some -s form).
bool cpp_stdc_given();

// 1, or 2 when the input named was refused as not a regular file (a FIFO,
// a device): a user's error rather than a failure of the command line.
int cpp_command_line_failure_status();

}  // namespace qrx
