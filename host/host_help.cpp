// Help: the help text shown through the pager, from the help file beside the
// program, else the one installed under share/qrx/, else the text built into
// the program. Starting the pager is the platform's (host/<platform>/).
#include "host/host.h"
#include "host/host_system.h"

namespace qrx {

namespace {

// The help file for program_path found on disk, written into buffer: beside
// the program, else in the installed help directory. False when neither
// exists.
bool find_help_file(const char* program_path, char* buffer, size_t capacity) {
    const char* const candidates[] = {HOST_HELP_FILE, HOST_HELP_INSTALLED};
    for (const char* relative : candidates) {
        if (host_sys_help_file_path(program_path, relative, buffer, capacity) &&
            host_path_exists(buffer)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void host_show_help() {
    char program[HOST_PATH_MAX];
    host_show_help_for(host_program_path(program, sizeof program) ? program : nullptr);
}

void host_show_help_for(const char* program_path) {
    char help_path[HOST_PATH_MAX];
    bool on_disk =
        program_path != nullptr && find_help_file(program_path, help_path, sizeof help_path);
    bool shown = on_disk ? host_sys_page_file(help_path) : host_sys_page_builtin_text();
    if (!shown) host_report_failure("cannot open qrx_hlp.txt\" to get help text");
}

}  // namespace qrx
