// Host services: the crash report and interrupt handlers, the search of the
// `include` environment variable, the temporary directory and files, the
// start of a file name in a path, and the help text shown through a pager.
#pragma once

#ifndef _WIN32
#include <csignal>
#endif
#include <cstddef>
#include <cstdio>
#include <ctime>

#ifdef _WIN32
struct _EXCEPTION_POINTERS;  // the system's, from <windows.h>
#endif

namespace qrx {

// Clean-up run by the signal handlers before the process ends; it must be
// async-signal-safe.
using host_cleanup_fn = void (*)();

#ifdef _WIN32
// Installs host_exception_report as the unhandled-exception filter and
// host_console_event as the console control handler (Ctrl-C, Ctrl-Break,
// closing the console window, log-off and shut-down). Sets the standard
// streams and every file opened later to binary mode. cleanup (null: none)
// is kept before either is installed and run by both. Also keeps the
// program's path and command line for the crash report.
void host_install_hooks(host_cleanup_fn cleanup);

// Unhandled-exception filter: runs the clean-up, writes the crash report on
// standard error and lets the system end the process with the exception's
// code. The argument is the system's EXCEPTION_POINTERS.
long __stdcall host_exception_report(::_EXCEPTION_POINTERS* exception);

// Console control handler, run by the system on a thread of its own: runs
// the clean-up and leaves the event to the next handler, which by default
// ends the process.
int __stdcall host_console_event(unsigned long event);
#else
// Installs host_exception_report for SIGSEGV, SIGBUS, SIGILL and SIGFPE (on
// an alternate stack) and host_console_event for SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1 and SIGUSR2 (those not ignored
// when the program started). cleanup (null: none) is kept before the first
// handler is installed and run by each of them.
// Also keeps the program's path and command line for the crash report.
void host_install_hooks(host_cleanup_fn cleanup);

// Fault handler: runs the clean-up, writes the crash report on standard
// error, then ends the process by the signal's default action.
// info and context are the handler's siginfo_t and ucontext_t.
void host_exception_report(int signal_number, siginfo_t* info, void* context);

// Interrupt handler: runs the clean-up, then ends the process by the
// signal's default action.
[[noreturn]] void host_console_event(int signal_number);
#endif

// The platform's rules for names on the command line and in #include.
// The separator put after a directory name that has none.
#ifdef _WIN32
inline constexpr char HOST_DIR_SEPARATOR = '\\';
#else
inline constexpr char HOST_DIR_SEPARATOR = '/';
#endif

// True when a command-line argument is an option. A '-' always starts one.
// On Windows so does every '/'; elsewhere a '/' does unless the argument
// holds a second '/' (an absolute path) or names an existing file or
// directory.
bool host_is_option_argument(const char* argument);

// True when a name is tried as written, with no directory put in front: a
// leading '\\' or '/', or a colon as its second character (a drive).
bool host_is_absolute_path(const char* name);

// Searches the directories of `include` (or `INCLUDE` when `include` is
// unset), separated by semicolons, for file_name. On success result holds the
// directory joined to the name and the result is true. A path that needs more
// than `length` characters (terminator included) is reported and refused.
bool host_search_include_env(const char* file_name, size_t length, char* result);

// True when the file system reports attributes for path: an existing file
// or directory (the include search tries both; a directory then fails to
// open and the search goes on).
bool host_path_exists(const char* path);

// True when path names an existing directory.
bool host_is_directory(const char* path);

// True when both paths name one existing file (the same device and inode).
bool host_same_file(const char* a, const char* b);

// Writes the directory for temporary files, ending in a separator, into
// buffer (TMPDIR or /tmp/; on Windows GetTempPath's); on
// failure (it does not fit in `length` characters) reports and leaves the
// buffer empty.
void host_temp_dir(size_t length, char* buffer);

// True when the environment variable `name` is set and not empty.
bool host_env_flag(const char* name);

// The value of the environment variable `name`, or null when it is unset.
// Valid until the environment changes.
const char* host_env_value(const char* name);

// SOURCE_DATE_EPOCH, the time that a reproducible build fixes, in seconds
// since 1970-01-01 00:00:00 UTC. UNSET when the variable is not set; SET,
// with *seconds, when its value is a decimal integer from 0 to
// HOST_EPOCH_MAX (blanks and a sign may come first, nothing after);
// INVALID otherwise, an empty value included.
enum class host_epoch : unsigned char { UNSET, SET, INVALID };
inline constexpr long long HOST_EPOCH_MAX = 253402300799;  // 9999-12-31 23:59:59
host_epoch host_source_date_epoch(long long* seconds);

// Makes the name in name_template (ending in "XXXXXX", terminated within
// capacity) unique and opens it for writing, created anew with mode 0600
// and no window for another process to take the name (on Windows created
// exclusively, removed by the system when its last handle closes, whatever
// ends the process). Returns null when the
// template is malformed or the file cannot be made.
FILE* host_make_temp(char* name_template, size_t capacity);

// As host_make_temp, giving the descriptor (opened for reading and writing,
// closed on exec) instead of a stream; -1 on failure.
int host_make_temp_descriptor(char* name_template, size_t capacity);

// A stream writing through a new descriptor on the same file as
// `descriptor` (which stays open); null on failure.
FILE* host_temp_writer(int descriptor);

// Output files written whole or not at all. host_output_open makes a new
// file beside `name` (same directory, mode as a new file would get) and
// gives its stream; host_output_close flushes and closes it and renames it
// over `name` only when every byte was written and `name` is no file this
// run has read. A name that a rename cannot replace (a device, anything not
// a regular file, a name under /dev/ or /proc/), and an existing file in a
// directory where no new file may be made, is opened with mode "w" and
// written in place. Returns null, errno set, when the file cannot be made.
FILE* host_output_open(const char* name);

// As host_output_open, but the new file starts with the contents `name`
// has now (none when it does not exist), so that what is written is
// appended to them whole or not at all; a file written in place is opened
// with mode "a". Returns null, errno set, when the file cannot be made or
// the old contents cannot be read.
FILE* host_output_open_appending(const char* name);

enum host_output_result { HOST_OUTPUT_DONE, HOST_OUTPUT_WRITE_FAILED, HOST_OUTPUT_READ_BY_RUN };

// Closes a stream of host_output_open (any other stream is only closed).
// Unless the result is HOST_OUTPUT_DONE the new file is removed and the
// target left as it was.
host_output_result host_output_close(FILE* stream);

// Closes a stream of host_output_open and removes its new file.
void host_output_discard(FILE* stream);

// Removes the new files of every output not yet closed, touching no stream;
// async-signal-safe.
void host_output_remove_pending();

// Removes the new files and forgets every output, without closing streams
// (a fresh command line in the unit tests).
void host_output_reset();

// The character after the last '\\', '/' or ':' of path, or path itself.
const char* host_file_name_start(const char* path);
inline char* host_file_name_start(char* path) {
    return path + (host_file_name_start(static_cast<const char*>(path)) - path);
}

// Longest path the host services handle, terminator included.
inline constexpr size_t HOST_PATH_MAX = 4096;

// Writes the running program's absolute path into buffer. Returns false
// (buffer empty) when it cannot be obtained or does not fit. Safe in a
// signal handler.
bool host_program_path(char* buffer, size_t capacity);

// Writes to a stream without taking its lock where the C library allows it
// (the program writes from one thread).
inline void host_put_char(char c, FILE* stream) {
#ifdef _WIN32
    putc(c, stream);
#else
    putc_unlocked(c, stream);
#endif
}
inline void host_write_chars(const char* text, size_t length, FILE* stream) {
#ifdef _WIN32
    fwrite(text, 1, length, stream);
#else
    fwrite_unlocked(text, 1, length, stream);
#endif
}

// True when the stream writes to a terminal (on Windows, any character
// device), where the C library's own buffering must decide when the user
// sees the bytes.
bool host_is_terminal(FILE* stream);

// The time `when` broken down into *out, as local time or (utc set) as
// UTC; false when it cannot be had.
bool host_broken_down_time(time_t when, bool utc, struct tm* out);

// Name of the help text file that lies beside the program, and where it
// lies, relative to the program's directory, once installed.
inline constexpr const char HOST_HELP_FILE[] = "qrx_hlp.txt";
inline constexpr const char HOST_HELP_INSTALLED[] = "../share/qrx/qrx_hlp.txt";

// The help text built into the program (the help file as it was when the
// program was built): host_help_length bytes, then a NUL.
extern const char host_help_text[];
extern const size_t host_help_length;

// Where the host's failures are reported; the driver sets one at start-up.
using host_failure_fn = void (*)(const char* text);
void host_set_failure_report(host_failure_fn report);

// Reports a host failure through the function set by host_set_failure_report
// (nothing when none is set).
void host_report_failure(const char* text);

// Shows the help text through the pager `more`: the help file beside the
// running program, else the one installed (HOST_HELP_INSTALLED), else the
// built-in text. A failure is reported. The caller ends the run.
void host_show_help();

// host_show_help with the program's path given (null: it could not be
// obtained, and the built-in text is shown).
void host_show_help_for(const char* program_path);

}  // namespace qrx
