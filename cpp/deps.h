// Dependency files in the form Make, Ninja and CMake's DEPFILE read: the
// files opened by #include, collected as they are opened and written as one
// rule (and an empty rule per header) once the run completes; also the GNU
// variables DEPENDENCIES_OUTPUT and SUNPRO_DEPENDENCIES.
#pragma once

#include <string>
#include <string_view>

namespace qrx {

// What the command line asks for: --deps=FILE and --deps-target=NAME
// (empty when not given; the last of each counts).
struct deps_request {
    std::string file;
    std::string target;
};
extern deps_request deps_options;

// Once the command line is read: input names the primary input (null for
// standard input), output the output file (null for standard output).
// Settles which file is written: the one of --deps, else the one of
// DEPENDENCIES_OUTPUT, else the one of SUNPRO_DEPENDENCIES, else none; and
// forgets the headers of an earlier run. A command line with errors, which
// opens no output, writes no dependency file either (with a line on
// standard error when one was asked for).
void cpp_deps_start(const char* input, const char* output, bool command_line_ok);

// A file opened by #include is now the one being read (the includer is one
// level down); path is the name it was opened under, found_in_system true
// when only a -S directory or the `include` variable found it.
void cpp_deps_header_opened(const char* path, bool found_in_system);

// At the end of a completed run: writes the dependency file asked for, in
// place of the old one only once it is whole. False, after a line on
// standard error, when it could not be written; nothing and true when none
// is asked for.
bool cpp_deps_write();

// name quoted for a Make rule: a blank or tab (and the backslashes before
// it) escaped with backslashes, '$' doubled, '#' and ':' escaped.
std::string cpp_deps_quote(std::string_view name);

}  // namespace qrx
