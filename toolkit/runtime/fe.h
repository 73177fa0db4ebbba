// Toolkit runtime: start-up and shut-down of the toolkit as one unit,
// internal-error reports, the abort routine, exit handlers, debug and trace
// switches, and the small services used by traces and headers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Switch indices into fe_switch.
enum fe_switch_index : uint8_t {
    FE_TEXT_DEBUG = 0,
    FE_LEX_DEBUG = 1,
    FE_PARSE_DEBUG = 2,
    FE_MAP_DEBUG = 3,
    FE_RECOVERY_DEBUG = 4,
    FE_TEXT_TRACE = 5,
    FE_LEX_TRACE = 6,
    FE_PARSE_TRACE = 7,
    FE_MAP_TRACE = 8,
    FE_RECOVERY_TRACE = 9,
    FE_ERROR_RECOVERY = 10,
    // Internal: the preprocessor's whole-line shortcuts are off, so every
    // token goes through the lexer; the differential tests compare runs with
    // it on and off. Set from the environment, never by an option.
    FE_NO_SHORTCUTS = 11,
    FE_SWITCH_COUNT = 12,
};

extern uint8_t fe_switch[FE_SWITCH_COUNT];
extern const char* const fe_switch_name[FE_SWITCH_COUNT];
extern FILE* fe_trace_stream;

// Highest severity reported so far in the run (shared with the messages).
extern msg_severity fe_highest_severity;

using fe_report_fn = void (*)(const char* text, const char* second, const si_position* position,
                              msg_severity severity);
using fe_flush_fn = void (*)();
using fe_exit_fn = void (*)(uintptr_t argument);
using fe_abort_fn = void (*)();

extern fe_report_fn fe_report_hook;
extern fe_flush_fn fe_flush_hook;
// Run wherever the toolkit flushes standard output before it writes to
// standard error, so that bytes the driver holds for standard output come
// out first.
extern fe_flush_fn fe_stdout_flush_hook;
// Run last by fe_abort to end the process; the driver installs one that
// removes its files first. Unset, or should it return, the process ends
// with status 1.
extern fe_abort_fn fe_abort_hook;

struct fe_exit_entry;

void fe_initialize();
void fe_terminate();
void fe_internal_error(const char* text, const char* second, const si_position* position,
                       msg_severity severity);
// Ends the run after an internal error: the first entry runs the exit
// handlers, a re-entry from them prints the messages through fe_flush_hook,
// a further one only says they cannot be printed; after a severity above
// fatal error the abort is announced. Then fe_abort_hook ends the process.
[[noreturn]] void fe_abort();
fe_exit_entry* fe_add_exit_handler(fe_exit_fn function, uintptr_t argument);
bool fe_run_exit_handlers();
void fe_set_switch(int index, uint8_t value);
void fe_set_trace_stream(FILE* stream);
void* fe_safe_alloc(size_t count, size_t size);
void fe_trace_char(FILE* stream, int c);
const char* fe_time_string();

}  // namespace qrx
