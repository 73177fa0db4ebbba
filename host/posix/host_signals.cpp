// Crash report and interrupts: the fault handler runs the clean-up given at
// install time and writes the signal, its place and the registers on
// standard error; the interrupt handler runs the clean-up, then ends the
// process by the signal. Both handlers use only async-signal-safe calls,
// formatting numbers themselves.
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "host/host.h"
#include "host/host_report.h"

namespace qrx {

namespace {

constexpr size_t HOST_COMMAND_LINE_MAX = 8192;
constexpr size_t HOST_ALT_STACK_SIZE = 64 * 1024;
constexpr char HOST_CUT_MARK[] = " ...";

// What the fault handler needs, gathered at install time so that the handler
// only formats and writes.
struct host_signal_state {
    char program[HOST_PATH_MAX];               // empty when it could not be obtained
    char command_line[HOST_COMMAND_LINE_MAX];  // arguments joined by blanks
    alignas(16) char alt_stack[HOST_ALT_STACK_SIZE];
    volatile sig_atomic_t reporting;  // set while a report is written
    host_cleanup_fn cleanup;          // set before the handlers are installed
};

host_signal_state host_signals;

// Reads /proc/self/cmdline into the state, arguments separated by blanks; a
// command line longer than the buffer ends with HOST_CUT_MARK.
void read_command_line() {
    char* line = host_signals.command_line;
    line[0] = '\0';
    int descriptor = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    const size_t room = HOST_COMMAND_LINE_MAX - sizeof HOST_CUT_MARK;
    size_t used = 0;
    ssize_t got = 0;
    while (used < room && (got = read(descriptor, line + used, room - used)) > 0) used += got;
    char extra;
    bool cut = used == room && read(descriptor, &extra, 1) > 0;
    close(descriptor);

    if (used > 0 && line[used - 1] == '\0') --used;
    for (size_t i = 0; i < used; ++i) {
        if (line[i] == '\0') line[i] = ' ';
    }
    if (cut) {
        memcpy(line + used, HOST_CUT_MARK, sizeof HOST_CUT_MARK);
    } else {
        line[used] = '\0';
    }
}

// Names of the faults. A row with code HOST_ANY_CODE names every other code
// of its signal; the first matching row wins.
constexpr int HOST_ANY_CODE = -1000;

struct host_fault_name {
    int signal_number;
    int code;
    const char* name;
};

constexpr host_fault_name host_fault_names[] = {
    {SIGSEGV, HOST_ANY_CODE, "Access Violation"},  {SIGBUS, BUS_ADRALN, "Data Misalignment"},
    {SIGBUS, HOST_ANY_CODE, "Bus Error"},          {SIGFPE, FPE_INTDIV, "Integer divide by zero"},
    {SIGFPE, FPE_INTOVF, "Integer Overflow"},      {SIGFPE, FPE_FLTDIV, "Float divide by zero"},
    {SIGFPE, FPE_FLTOVF, "Float Overflow"},        {SIGFPE, FPE_FLTUND, "Float Underflow"},
    {SIGFPE, FPE_FLTRES, "Float inexact result"},  {SIGFPE, FPE_FLTINV, "Float invalid operation"},
    {SIGFPE, FPE_FLTSUB, "Array Bounds Exceeded"}, {SIGFPE, HOST_ANY_CODE, "Arithmetic Exception"},
    {SIGILL, ILL_PRVOPC, "Priv'd Instruction"},    {SIGILL, HOST_ANY_CODE, "Illegal Instruction"},
};

const char* fault_name(int signal_number, int code) {
    for (const host_fault_name& row : host_fault_names) {
        if (row.signal_number == signal_number && (row.code == code || row.code == HOST_ANY_CODE))
            return row.name;
    }
    return "Unknown Exception";
}

#if defined(__x86_64__) && defined(REG_RIP)
// The registers of the interrupted context, in the report's lines. CS and SS
// are 16-bit fields of one saved word; SS is valid only when the kernel says
// so in the context's flags.
constexpr unsigned long HOST_CONTEXT_HAS_SS = 0x2;
constexpr int HOST_NOT_PACKED = -1;
constexpr int HOST_SS_SHIFT = 48;

struct host_register_field {
    const char* label;
    int index;  // into the saved general registers
    int shift;  // bit offset of a packed 16-bit selector, or HOST_NOT_PACKED
    bool last;  // ends its line
};

constexpr host_register_field host_register_fields[] = {
    {"   RFlags: ", REG_EFL, HOST_NOT_PACKED, true}, {"   CS:  ", REG_CSGSFS, 0, false},
    {"  RIP: ", REG_RIP, HOST_NOT_PACKED, false},    {"  SS:  ", REG_CSGSFS, HOST_SS_SHIFT, false},
    {"  RSP: ", REG_RSP, HOST_NOT_PACKED, false},    {"  RBP: ", REG_RBP, HOST_NOT_PACKED, true},
    {"   RAX: ", REG_RAX, HOST_NOT_PACKED, false},   {"  RBX: ", REG_RBX, HOST_NOT_PACKED, false},
    {"  RCX: ", REG_RCX, HOST_NOT_PACKED, false},    {"  RDX: ", REG_RDX, HOST_NOT_PACKED, true},
    {"   RSI: ", REG_RSI, HOST_NOT_PACKED, false},   {"  RDI: ", REG_RDI, HOST_NOT_PACKED, true},
    {"   R8:  ", REG_R8, HOST_NOT_PACKED, false},    {"  R9:  ", REG_R9, HOST_NOT_PACKED, false},
    {"  R10: ", REG_R10, HOST_NOT_PACKED, false},    {"  R11: ", REG_R11, HOST_NOT_PACKED, true},
    {"   R12: ", REG_R12, HOST_NOT_PACKED, false},   {"  R13: ", REG_R13, HOST_NOT_PACKED, false},
    {"  R14: ", REG_R14, HOST_NOT_PACKED, false},    {"  R15: ", REG_R15, HOST_NOT_PACKED, true},
};

void put_registers(host_report_writer& out, const ucontext_t& context) {
    const greg_t* saved = context.uc_mcontext.gregs;
    bool has_ss = (context.uc_flags & HOST_CONTEXT_HAS_SS) != 0;
    for (const host_register_field& field : host_register_fields) {
        uint64_t value = static_cast<uint64_t>(saved[field.index]);
        if (field.shift != HOST_NOT_PACKED) {
            if (field.shift == HOST_SS_SHIFT && !has_ss) continue;
            value = (value >> field.shift) & 0xFFFF;
        }
        host_report_put(out, field.label);
        host_report_hex(out, value, 16);
        if (field.last) host_report_put(out, "\n");
    }
}

uint64_t fault_address(const siginfo_t& info, const ucontext_t* context) {
    if (context != nullptr) return static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
    return reinterpret_cast<uintptr_t>(info.si_addr);
}
#else
void put_registers(host_report_writer&, const ucontext_t&) {}

uint64_t fault_address(const siginfo_t& info, const ucontext_t*) {
    return reinterpret_cast<uintptr_t>(info.si_addr);
}
#endif

void write_report(int signal_number, const siginfo_t& info, const ucontext_t* context) {
    host_report_writer out;
    host_report_heading(out, host_signals.program, host_signals.command_line);
    host_report_hex(out, fault_address(info, context), 16);

    // The code is the signal number over the 16 bits of si_code.
    host_report_put(out, "\n  Exception was: ");
    host_report_put(out, fault_name(signal_number, info.si_code));
    host_report_put(out, "  (0x");
    host_report_hex(out, (static_cast<uint64_t>(signal_number) << 16) | (info.si_code & 0xFFFF), 1);
    host_report_put(out, ")\n");

    // A fault raised by the processor cannot be resumed: the instruction
    // would fault again. A signal sent by a process can.
    bool from_kernel = info.si_code > 0;
    host_report_put(out, "  Exception is");
    if (from_kernel) host_report_put(out, " non");
    host_report_put(out, " continueable\n");
    host_report_put(out, "  Addition record pointer: ");
    host_report_hex(out, 0, 16);

    // The one parameter of a memory fault is the address it touched.
    bool memory_fault = from_kernel && (signal_number == SIGSEGV || signal_number == SIGBUS);
    host_report_put(out, "\n  Exception param count: ");
    host_report_decimal(out, memory_fault ? 1 : 0, 1);
    host_report_put(out, "\n");
    if (memory_fault) {
        host_report_put(out, "    ");
        host_report_decimal(out, 0, 3);
        host_report_put(out, ": ");
        host_report_hex(out, reinterpret_cast<uintptr_t>(info.si_addr), 16);
        host_report_put(out, "\n");
    }

    host_report_put(out, "  Register context:\n");
    if (context != nullptr) put_registers(out, *context);
    host_report_flush(out);
}

// Restores the default action of the signal and delivers it again; for the
// signals handled here that ends the process.
[[noreturn]] void end_by_default_action(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);  // pending while the handler blocks it
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    _exit(128 + signal_number);
}

constexpr int host_fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// Signals whose default action ends the process: each first removes the
// temporary files and the unfinished outputs.
constexpr int host_interrupt_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                          SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};

void fault_handler(int signal_number, siginfo_t* info, void* context) {
    host_exception_report(signal_number, info, context);
}

}  // namespace

void host_exception_report(int signal_number, siginfo_t* info, void* context) {
    // A fault inside the report itself ends the process at once.
    if (host_signals.reporting) end_by_default_action(signal_number);
    host_signals.reporting = 1;
    if (host_signals.cleanup != nullptr) host_signals.cleanup();
    write_report(signal_number, *info, static_cast<const ucontext_t*>(context));
    end_by_default_action(signal_number);
}

void host_console_event(int signal_number) {
    if (host_signals.cleanup != nullptr) host_signals.cleanup();
    end_by_default_action(signal_number);
}

void host_install_hooks(host_cleanup_fn cleanup) {
    host_signals.cleanup = cleanup;
    host_program_path(host_signals.program, sizeof host_signals.program);
    read_command_line();

    stack_t stack{};
    stack.ss_sp = host_signals.alt_stack;
    stack.ss_size = sizeof host_signals.alt_stack;
    sigaltstack(&stack, nullptr);

    struct sigaction fault {};
    fault.sa_sigaction = fault_handler;
    fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    for (int signal_number : host_fault_signals) sigaction(signal_number, &fault, nullptr);

    // The interrupt handlers block one another; an interrupt ignored when the
    // program started (a background job, nohup) stays ignored.
    struct sigaction interrupt {};
    interrupt.sa_handler = host_console_event;
    interrupt.sa_flags = SA_RESTART;
    sigemptyset(&interrupt.sa_mask);
    for (int signal_number : host_interrupt_signals) sigaddset(&interrupt.sa_mask, signal_number);
    for (int signal_number : host_interrupt_signals) {
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &interrupt, nullptr);
    }
}

void host_report_flush(host_report_writer& out) {
    size_t done = 0;
    while (done < out.used) {
        ssize_t n = write(STDERR_FILENO, out.buffer + done, out.used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    out.used = 0;
}

}  // namespace qrx
