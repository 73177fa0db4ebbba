// Crash report and console events on Windows: the unhandled-exception filter
// runs the clean-up and writes the exception record and the registers on
// standard error; the console control handler runs the clean-up and leaves
// the event to the system's handler, which ends the process.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_report.h"

namespace qrx {

namespace {

constexpr size_t HOST_COMMAND_LINE_MAX = 8192;
constexpr char HOST_CUT_MARK[] = " ...";

// What the filter needs, gathered at install time so that it only formats
// and writes.
struct host_hook_state {
    char program[HOST_PATH_MAX];               // empty when it could not be obtained
    char command_line[HOST_COMMAND_LINE_MAX];  // as the system keeps it
    volatile LONG reporting;                   // set while a report is written
    host_cleanup_fn cleanup;                   // set before the hooks are installed
};

host_hook_state host_hooks;

// The command line, cut with HOST_CUT_MARK when it does not fit.
void keep_command_line() {
    const char* line = GetCommandLineA();
    const size_t room = HOST_COMMAND_LINE_MAX - sizeof HOST_CUT_MARK;
    size_t length = line == nullptr ? 0 : strlen(line);
    if (length > room) {
        memcpy(host_hooks.command_line, line, room);
        memcpy(host_hooks.command_line + room, HOST_CUT_MARK, sizeof HOST_CUT_MARK);
    } else {
        if (length > 0) memcpy(host_hooks.command_line, line, length);
        host_hooks.command_line[length] = '\0';
    }
}

struct host_exception_name {
    DWORD code;
    const char* name;
};

constexpr host_exception_name host_exception_names[] = {
    {0xC0000005, "Access Violation"},
    {0x80000002, "Data Misalignment"},
    {0x80000004, "Single Step"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float DeNorm Operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Priv'd Instruction"},
    {0xC0000025, "Continue from Non-continueable exception"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000001D, "Illegal Instruction"},
};

const char* exception_name(DWORD code) {
    for (const host_exception_name& row : host_exception_names) {
        if (row.code == code) return row.name;
    }
    return "Unknown Exception";
}

// The register groups the context holds, each on its lines. The width is
// that of the machine's registers.
#if defined(_M_X64) || defined(__x86_64__)
constexpr int HOST_REGISTER_DIGITS = 16;
struct host_register_field {
    const char* label;
    DWORD64 CONTEXT::*reg;
    bool last;  // ends its line
};
constexpr host_register_field host_control_fields[] = {
    {"   RIP: ", &CONTEXT::Rip, false},
    {"  RSP: ", &CONTEXT::Rsp, false},
    {"  RBP: ", &CONTEXT::Rbp, true},
};
constexpr host_register_field host_integer_fields[] = {
    {"   RAX: ", &CONTEXT::Rax, false}, {"  RBX: ", &CONTEXT::Rbx, false},
    {"  RCX: ", &CONTEXT::Rcx, false},  {"  RDX: ", &CONTEXT::Rdx, true},
    {"   RSI: ", &CONTEXT::Rsi, false}, {"  RDI: ", &CONTEXT::Rdi, true},
    {"   R8:  ", &CONTEXT::R8, false},  {"  R9:  ", &CONTEXT::R9, false},
    {"  R10: ", &CONTEXT::R10, false},  {"  R11: ", &CONTEXT::R11, true},
    {"   R12: ", &CONTEXT::R12, false}, {"  R13: ", &CONTEXT::R13, false},
    {"  R14: ", &CONTEXT::R14, false},  {"  R15: ", &CONTEXT::R15, true},
};
constexpr host_register_field host_debug_fields[] = {
    {"   DR0: ", &CONTEXT::Dr0, false}, {"  DR1: ", &CONTEXT::Dr1, false},
    {"  DR2: ", &CONTEXT::Dr2, false},  {"  DR3: ", &CONTEXT::Dr3, true},
    {"   DR6: ", &CONTEXT::Dr6, false}, {"  DR7: ", &CONTEXT::Dr7, true},
};
constexpr const char* HOST_FLAGS_LABEL = "   RFlags: ";
#else
constexpr int HOST_REGISTER_DIGITS = 8;
struct host_register_field {
    const char* label;
    DWORD CONTEXT::*reg;
    bool last;
};
constexpr host_register_field host_control_fields[] = {
    {"   EIP: ", &CONTEXT::Eip, false},
    {"  ESP: ", &CONTEXT::Esp, false},
    {"  EBP: ", &CONTEXT::Ebp, true},
};
constexpr host_register_field host_integer_fields[] = {
    {"   EAX: ", &CONTEXT::Eax, false}, {"  EBX: ", &CONTEXT::Ebx, false},
    {"  ECX: ", &CONTEXT::Ecx, false},  {"  EDX: ", &CONTEXT::Edx, true},
    {"   ESI: ", &CONTEXT::Esi, false}, {"  EDI: ", &CONTEXT::Edi, true},
};
constexpr host_register_field host_debug_fields[] = {
    {"   DR0: ", &CONTEXT::Dr0, false}, {"  DR1: ", &CONTEXT::Dr1, false},
    {"  DR2: ", &CONTEXT::Dr2, false},  {"  DR3: ", &CONTEXT::Dr3, true},
    {"   DR6: ", &CONTEXT::Dr6, false}, {"  DR7: ", &CONTEXT::Dr7, true},
};
constexpr const char* HOST_FLAGS_LABEL = "   EFlags: ";
#endif

template <size_t N>
void put_fields(host_report_writer& out, const CONTEXT& context,
                const host_register_field (&fields)[N]) {
    for (const host_register_field& field : fields) {
        host_report_put(out, field.label);
        host_report_hex(out, static_cast<uint64_t>(context.*field.reg), HOST_REGISTER_DIGITS);
        if (field.last) host_report_put(out, "\n");
    }
}

bool has_group(const CONTEXT& context, DWORD group) {
    return (context.ContextFlags & group) == group;
}

void put_registers(host_report_writer& out, const CONTEXT& context) {
    if (has_group(context, CONTEXT_CONTROL)) {
        host_report_put(out, HOST_FLAGS_LABEL);
        host_report_hex(out, context.EFlags, 8);
        host_report_put(out, "\n   CS:  ");
        host_report_hex(out, context.SegCs, 8);
        host_report_put(out, "  SS:  ");
        host_report_hex(out, context.SegSs, 8);
        host_report_put(out, "\n");
        put_fields(out, context, host_control_fields);
    }
    if (has_group(context, CONTEXT_INTEGER)) put_fields(out, context, host_integer_fields);
    if (has_group(context, CONTEXT_SEGMENTS)) {
        host_report_put(out, "   DS:  ");
        host_report_hex(out, context.SegDs, 8);
        host_report_put(out, "  ES:  ");
        host_report_hex(out, context.SegEs, 8);
        host_report_put(out, "  FS:  ");
        host_report_hex(out, context.SegFs, 8);
        host_report_put(out, "  GS:  ");
        host_report_hex(out, context.SegGs, 8);
        host_report_put(out, "\n");
    }
    if (has_group(context, CONTEXT_DEBUG_REGISTERS)) put_fields(out, context, host_debug_fields);
}

void write_report(const EXCEPTION_RECORD& record, const CONTEXT* context) {
    host_report_writer out;
    host_report_heading(out, host_hooks.program, host_hooks.command_line);
    host_report_hex(out, reinterpret_cast<uintptr_t>(record.ExceptionAddress),
                    HOST_REGISTER_DIGITS);
    host_report_put(out, "\n  Exception was: ");
    host_report_put(out, exception_name(record.ExceptionCode));
    host_report_put(out, "  (0x");
    host_report_hex(out, record.ExceptionCode, 1);
    host_report_put(out, ")\n  Exception is");
    if ((record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0) host_report_put(out, " non");
    host_report_put(out, " continueable\n  Addition record pointer: ");
    host_report_hex(out, reinterpret_cast<uintptr_t>(record.ExceptionRecord), HOST_REGISTER_DIGITS);
    DWORD count = record.NumberParameters;
    if (count > EXCEPTION_MAXIMUM_PARAMETERS) count = EXCEPTION_MAXIMUM_PARAMETERS;
    host_report_put(out, "\n  Exception param count: ");
    host_report_decimal(out, count, 1);
    host_report_put(out, "\n");
    for (DWORD i = 0; i < count; ++i) {
        host_report_put(out, "    ");
        host_report_decimal(out, i, 3);
        host_report_put(out, ": ");
        host_report_hex(out, record.ExceptionInformation[i], HOST_REGISTER_DIGITS);
        host_report_put(out, "\n");
    }
    host_report_put(out, "  Register context:\n");
    if (context != nullptr) put_registers(out, *context);
    host_report_flush(out);
}

}  // namespace

long __stdcall host_exception_report(::_EXCEPTION_POINTERS* exception) {
    // A fault inside the report itself ends the process at once.
    if (InterlockedExchange(&host_hooks.reporting, 1) != 0) return EXCEPTION_EXECUTE_HANDLER;
    if (host_hooks.cleanup != nullptr) host_hooks.cleanup();
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        write_report(*exception->ExceptionRecord, exception->ContextRecord);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

int __stdcall host_console_event(unsigned long) {
    if (host_hooks.cleanup != nullptr) host_hooks.cleanup();
    return FALSE;
}

void host_install_hooks(host_cleanup_fn cleanup) {
    host_hooks.cleanup = cleanup;
    host_program_path(host_hooks.program, sizeof host_hooks.program);
    keep_command_line();

    // Bytes in and out as they are: the source layer does its own text-mode
    // reading, and the output must match the other builds byte for byte.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _fmode = _O_BINARY;
    // No dialog box for a drive without a disk or for a crash: a console
    // program reports and ends.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    SetUnhandledExceptionFilter(host_exception_report);
    SetConsoleCtrlHandler(host_console_event, TRUE);
}

void host_report_flush(host_report_writer& out) {
    DWORD written = 0;
    if (out.used > 0) {
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), out.buffer, static_cast<DWORD>(out.used),
                  &written, nullptr);
    }
    out.used = 0;
}

}  // namespace qrx
