// The crash report's output: a small buffer written to standard error
// whenever it fills and at the end, with numbers formatted here rather than
// by the C library, so that a fault handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrx {

struct host_report_writer {
    char buffer[512];
    size_t used = 0;
};

// Writes the buffered text to standard error and empties the buffer; each
// platform's own (host/<platform>/host_signals.cpp).
void host_report_flush(host_report_writer& out);

void host_report_put(host_report_writer& out, const char* text);
// The report's opening lines, up to "At Address: ": the program (empty when
// it could not be obtained) and the command line.
void host_report_heading(host_report_writer& out, const char* program, const char* command_line);
// Lower-case hexadecimal with at least `digits` digits, zero-padded.
void host_report_hex(host_report_writer& out, uint64_t value, int digits);
// Decimal right-aligned in at least `width` characters.
void host_report_decimal(host_report_writer& out, uint64_t value, int width);

}  // namespace qrx
