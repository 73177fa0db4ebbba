// Command line (minimal until the command-line module lands): the first
// file argument is the input, the second the output; -nologo.
#include "cpp/cpp_cmdln.h"

#include <cstring>

#include "cpp/cpp_adts.h"
#include "toolkit/source/si.h"

bool cpp_command_line(int argc, char** argv, si_stream* input, bool* input_is_copy) {
    const char* in = nullptr;
    const char* out = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-nologo") == 0) {
            show_banner = false;
        } else if (argv[i][0] != '-') {
            if (!in) in = argv[i];
            else if (!out) out = argv[i];
        }
    }
    *input_is_copy = false;
    if (!in) return false;
    if (out) {
        FILE* f = fopen(out, "w");
        if (f) output_file = f;
    }
    if (si_lookup_stream(in, input) != SI_OK || si_open_stream(*input) != SI_OK) {
        fprintf(stderr, "Can't open source file: '%s'.\n", in);
        return false;
    }
    file_incl_push(in);
    return true;
}
