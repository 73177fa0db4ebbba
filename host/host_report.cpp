// The crash report's text, shared by both platforms' fault handlers: its
// heading, plain text and numbers put into the report buffer, flushed when it
// fills.
#include "host/host_report.h"

namespace qrx {

// Flushes only when another character needs room, so the tail of the text stays buffered until a
// later flush. With 510 bytes used, a text of 5 puts 2 in, flushes, then stores 3 from the start.
void host_report_put(host_report_writer& out, const char* text) {
    for (; *text != '\0'; ++text) {
        if (out.used == sizeof out.buffer) host_report_flush(out);
        out.buffer[out.used++] = *text;
    }
}

void host_report_heading(host_report_writer& out, const char* program, const char* command_line) {
    host_report_put(out, "Program Exception:\n");
    if (program[0] != '\0') {
        host_report_put(out, "  Program: ");
        host_report_put(out, program);
        host_report_put(out, "\n");
    } else {
        host_report_put(out, "?Error getting program name\n");
    }
    host_report_put(out, "  Command Line: ");
    host_report_put(out, command_line);
    host_report_put(out, "\n  At Address: ");
}

// Digits are filled in from the right; 16 hold any 64-bit value, so `digits` must not exceed 16.
// The value 0x2a with 4 digits gives "002a".
void host_report_hex(host_report_writer& out, uint64_t value, int digits) {
    char text[17];
    int start = 16;
    text[16] = '\0';
    do {
        text[--start] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0 || 16 - start < digits);
    host_report_put(out, text + start);
}

// The largest 64-bit value has 20 digits, which is also the limit for `width`. The loop runs once
// even for zero, giving "0".
void host_report_decimal(host_report_writer& out, uint64_t value, int width) {
    char text[21];
    int start = 20;
    text[20] = '\0';
    do {
        text[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (20 - start < width) text[--start] = ' ';
    host_report_put(out, text + start);
}

}  // namespace qrx
