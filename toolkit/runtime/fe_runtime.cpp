// Toolkit runtime: start-up and shut-down of the toolkit as one unit, the
// internal-error report with its fallback to standard error, the abort
// routine and the exit-handler list it runs, the debug and trace switches,
// and small services.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/host.h"
#include "toolkit/msg/msg.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

struct fe_exit_entry {
    fe_exit_entry* next;
    fe_exit_fn function;
    uintptr_t argument;
};

uint8_t fe_switch[FE_SWITCH_COUNT];
const char* const fe_switch_name[FE_SWITCH_COUNT] = {
    "text-debug",
    "lex-debug",
    "parse-debug",
    "map-debug",
    "recovery-debug",
    "text-trace",
    "lex-trace",
    "parse-trace",
    "map-trace",
    "recovery-trace",
    "Fisher/Burke error recovery",
    "no-shortcuts",
};
FILE* fe_trace_stream = stdout;
msg_severity fe_highest_severity = MSG_NO_ERROR;
fe_report_fn fe_report_hook = nullptr;
fe_flush_fn fe_flush_hook = nullptr;
fe_flush_fn fe_stdout_flush_hook = nullptr;
fe_abort_fn fe_abort_hook = nullptr;

namespace {

struct fe_state {
    bool started = false;
    fe_exit_entry* exit_first = nullptr;
    fe_exit_entry* exit_last = nullptr;
    int exit_runs = 0;
    int error_depth = 0;
    // Entries into fe_abort so far; a re-entry from an exit handler or the
    // flush hook takes the next, simpler branch.
    int abort_entries = 0;
    char time_text[32] = {};
};

fe_state fe;

void flush_stdout() {
    if (fe_stdout_flush_hook != nullptr) fe_stdout_flush_hook();
    fflush(stdout);
}

void write_cannot_print() {
    flush_stdout();
    fputs("[ Cannot print messages. ]\n", stderr);
}

// Reports catalogue message BADINIT naming the routine and the failing
// source-input call, then aborts.
[[noreturn]] void fe_source_input_failed(const char* routine, const char* call) {
    msg_param_string(routine, 'f');
    msg_param_string(call, 's');
    msg_report_code(MSG_BADINIT, si_null_position);
    fe_abort();
}

}  // namespace

void fe_initialize() {
    if (fe.started) return;
    mm_initialize();
    if (si_initialize() != SI_OK) fe_source_input_failed("fe_initialize", "si_initialize");
    msg_start();
    msg_clear_params();
    for (uint8_t& s : fe_switch) s = 0;
    fe_trace_stream = stdout;
    fe_switch[FE_ERROR_RECOVERY] = 1;
    text_initialize();
    fe.started = true;
}

void fe_terminate() {
    if (!fe.started) return;
    if (fe_switch[FE_TEXT_TRACE]) {
        text_dump(stdout);
        text_report(stdout);
    }
    text_terminate();
    msg_clear_messages();
    if (si_terminate() != SI_OK) fe_source_input_failed("fe_terminate", "si_terminate");
    fe.started = false;
}

void fe_internal_error(const char* text, const char* second, const si_position* position,
                       msg_severity severity) {
    if (severity > fe_highest_severity) fe_highest_severity = severity;
    // A report that fails while in progress falls back to standard error for
    // good; a failure inside that fallback is dropped.
    if (fe.error_depth == 1) fe_report_hook = nullptr;
    if (fe.error_depth > 1) return;
    ++fe.error_depth;
    if (text == nullptr) text = "";
    if (fe_report_hook == nullptr) {
        flush_stdout();
        if (second == nullptr || second[0] == '\0') {
            fprintf(stderr, "** TKW %s: %s\n", msg_severity_name(severity), text);
        } else {
            fprintf(stderr, "** TKW %s [%s]:\n   %s\n", msg_severity_name(severity), second, text);
        }
        fflush(stderr);
    } else {
        fe_report_hook(text, second, position, severity);
    }
    --fe.error_depth;
}

void fe_abort() {
    ++fe.abort_entries;
    switch (fe.abort_entries) {
        case 1:
            fe_run_exit_handlers();
            break;
        case 2:
            if (fe_flush_hook != nullptr) {
                fe_flush_hook();
            } else {
                write_cannot_print();
            }
            break;
        case 3:
            write_cannot_print();
            break;
        default:
            break;
    }
    if (fe.abort_entries < 4 && fe_highest_severity > MSG_FATAL_ERROR) {
        flush_stdout();
        fputs("[ Aborting due to internal error. ]\n", stderr);
    }
    if (fe_abort_hook != nullptr) fe_abort_hook();
    std::exit(1);
}

fe_exit_entry* fe_add_exit_handler(fe_exit_fn function, uintptr_t argument) {
    auto* entry = static_cast<fe_exit_entry*>(mm_get_vblock(mm_iblock_pool, sizeof(fe_exit_entry)));
    entry->next = nullptr;
    entry->function = function;
    entry->argument = argument;
    if (fe.exit_last == nullptr) {
        fe.exit_first = entry;
    } else {
        fe.exit_last->next = entry;
    }
    fe.exit_last = entry;
    return entry;
}

// Handlers run at most once per process. The list is detached first, so a
// handler registered while (or after) the handlers run is never called.
bool fe_run_exit_handlers() {
    if (fe.exit_runs++ != 0) return false;
    fe_exit_entry* entry = fe.exit_first;
    fe.exit_first = nullptr;
    fe.exit_last = nullptr;
    while (entry != nullptr) {
        fe_exit_entry* next = entry->next;
        entry->function(entry->argument);
        mm_free_vblock(mm_iblock_pool, entry);
        entry = next;
    }
    return fe.exit_runs == 1;
}

void fe_set_switch(int index, uint8_t value) {
    if (index >= 0 && index < FE_SWITCH_COUNT) fe_switch[index] = value;
}

void fe_set_trace_stream(FILE* stream) {
    fe_trace_stream = stream;
}

void* fe_safe_alloc(size_t count, size_t size) {
    void* memory = nullptr;
    if (size == 0 || count <= SIZE_MAX / size) {
        size_t bytes = count * size;
        memory = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (memory == nullptr) {
        fputs(msg_catalogue_template(MSG_NOMEMORY), stderr);
        fputc('\n', stderr);
        fe_highest_severity = MSG_SYSTEM_ERROR;
        fe_abort();
    }
    return memory;
}

void fe_trace_char(FILE* stream, int c) {
    switch (c) {
        case 0:
            fputs("<0>", stream);
            return;
        case 3:
            fputs("<EOF>", stream);
            return;
        case '\t':
            fputc('\t', stream);
            return;
        case '\n':
            fputs("<NL>", stream);
            return;
        case '\f':
            fputs("<FF>", stream);
            return;
        default:
            break;
    }
    if (c >= ' ' && c <= '~') {
        fputc(c, stream);
    } else {
        fprintf(stream, "<%d>", c);
    }
}

// The 24-character calendar form "Www Mmm dd hh:mm:ss yyyy", built from
// fixed English names so that no locale changes it: the local time, or the
// time SOURCE_DATE_EPOCH fixes (in UTC) when it holds a valid value.
const char* fe_time_string() {
    static constexpr const char* day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    long long epoch = 0;
    const bool fixed = host_source_date_epoch(&epoch) == host_epoch::SET;
    time_t now = fixed ? static_cast<time_t>(epoch) : time(nullptr);
    struct tm local = {};
    if (!host_broken_down_time(now, fixed, &local) || local.tm_wday < 0 || local.tm_wday > 6 ||
        local.tm_mon < 0 || local.tm_mon > 11) {
        snprintf(fe.time_text, sizeof fe.time_text, "%s", "??? ??? ?? ??:??:?? ????");
        return fe.time_text;
    }
    snprintf(fe.time_text, sizeof fe.time_text, "%s %s %2d %02d:%02d:%02d %d",
             day_names[local.tm_wday], month_names[local.tm_mon], local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec, local.tm_year + 1900);
    return fe.time_text;
}

}  // namespace qrx
