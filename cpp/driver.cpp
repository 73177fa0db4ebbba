// Program driver: start-up and shut-down order of the toolkit and the
// preprocessor, the version banner, the screening of the definitions and
// then of the input, the closing line of the listing and the exit status.
#include "cpp/driver.h"

#include <cstdio>

#include "cpp/command_line.h"
#include "cpp/deps.h"
#include "cpp/early_exit.h"
#include "cpp/message_options.h"
#include "cpp/output.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/screen.h"
#include "cpp/startup.h"
#include "cpp/streams.h"
#include "host/host.h"
#include "host/host_file.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

void write_banner() {
    fprintf(stderr, "Quellux (R) Fortran Preprocessor Version %s\n", QRX_VERSION);
    fputs("C-style preprocessing for Fortran source, columns kept as read.\n", stderr);
    fputs("\n", stderr);
}

// A completed run ends with 2 when a message of the failing severity or
// worse was reported (an error, unless --fail-on says otherwise), else 0.
int completed_run_status() {
    return cpp_run_failed(fe_highest_severity) ? 2 : 0;
}

// Flushes a standard stream the preprocessed text or the listing went to.
// True when every byte written reached it: a full disk must not pass for a
// complete run.
bool flush_standard(FILE* stream, const char* error) {
    if (stream != stdout && stream != stderr) return true;
    if (fflush(stream) == 0 && !ferror(stream)) return true;
    cpp_failure_line("%s", error);
    return false;
}

// The current stream screened to its end.
void screen_to_end(preprocessor& pp) {
    pp_token token;
    do {
        cpp_screen_token(pp, token);
    } while (token.kind != TOKEN_END_OF_FILE);
}

// The definitions file, when there is one, read under its own name: each
// line leaves one newline in the output. The next file read starts with
// FIRST_TOKEN.
bool run_definitions(preprocessor& pp) {
    bool opened = false;
    if (!cpp_open_definitions(&opened)) return false;
    if (!opened) return true;
    screen_to_end(pp);
    si_close_stream();
    lex_ruleset = LEX_FIRST_TOKEN_LEXER;
    return true;
}

}  // namespace

bool cpp_start_run(preprocessor& pp, int argc, char** argv, si_stream* input, bool* input_is_copy) {
    *input_is_copy = false;
    if (!cpp_command_line(pp, argc, argv)) return false;
    // The profile's predefined macros come before the definitions, which
    // may undefine or redefine them.
    cpp_profile_predefine(pp, cpp_stdc_given());
    if (!run_definitions(pp)) return false;
    cpp_fix_stdc_macro(pp);
    return cpp_open_input(pp, input, input_is_copy);
}

int cpp_main(int argc, char** argv) {
    // The one preprocessor of the run. Its buffers and guard table are
    // large, so it lives in static storage rather than on the stack.
    static preprocessor pp;
    cpp_make_current(pp);
    // The preprocessed text is the bulk of the program's writing; a larger
    // buffer on standard output, set before anything is written to it,
    // means fewer system calls and changes nothing else. Where the output
    // buffers the text itself, its buffer of the same size takes this one's
    // place and sends the bytes on at the same points; the toolkit's flushes
    // of standard output empty it first.
    static char output_buffer[CPP_OUTPUT_BLOCK];
    setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    cpp_install_hooks();
    host_install_hooks(cpp_cleanup_files_signal_safe);
    fe_initialize();
    lex_initialize();
    mm_initialize();
    cpp_initialize(pp);
    fe_stdout_flush_hook = cpp_output_flush;

    si_stream input = 0;
    bool input_is_copy = false;
    if (!cpp_start_run(pp, argc, argv, &input, &input_is_copy)) {
        cpp_finish(pp);
        // The messages that explain the failure (an unknown option, say)
        // are printed before the toolkit stops; it requires them printed.
        msg_print_messages(stderr, true);
        lex_terminate();
        fe_terminate();
        cpp_fatal_exit(cpp_command_line_failure_status());
    }
    // Files read again (headers included many times) come from memory; the
    // switch that turns the shortcuts off reads every opening from the file.
    host_file_keep_contents(!fe_switch[FE_NO_SHORTCUTS]);
    if (pp.options.show_banner && !cpp_message_options.gnu_lines) write_banner();
    if (output_file != nullptr) cpp_output_init(pp);

    pp.screen_output_only = true;
    screen_to_end(pp);

    cpp_finish(pp);
    msg_print_messages(stderr, true);
    if (list_file != nullptr) {
        msg_write_listing(input, list_file);
        fprintf(list_file, "\nMaximum error severity  %d\n", static_cast<int>(fe_highest_severity));
    }
    int status = completed_run_status();
    cpp_output_flush();
    bool written = flush_standard(output_file, "Error writing the preprocessed output.\n");
    if (list_file != nullptr)
        written = flush_standard(list_file, "Error writing the listing file.\n") && written;
    written = cpp_close_command_files(false) && written;
    output_file = nullptr;
    list_file = nullptr;
    lex_terminate();
    fe_terminate();
    if (trace_file != stderr) {
        trace_file = stderr;
        fe_set_trace_stream(stderr);
    }
    written = cpp_close_command_files(true) && written;
    written = cpp_deps_write() && written;
    host_file_release_adopted();
    host_file_keep_contents(false);
    if (!written) status = 2;
    fflush(stderr);
    fflush(stdout);
    return status;
}

}  // namespace qrx
