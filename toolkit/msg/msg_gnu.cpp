// Stored messages as GNU lines, FILE:LINE:COLUMN: SEVERITY: TEXT, one line
// per message in list order: the form compilers write and editors, IDEs and
// CI annotators read. Chosen instead of the summary with msg_set_style.
#include <cstdio>
#include <string>

#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

// The file of a GNU line: the stream's name as it was opened, or the
// command line's name for stream 0.
const char* place_name(si_stream stream) {
    if (stream == 0) return msg_state.command_line_name;
    const char* name = si_stream_name(stream);
    return name != nullptr && name[0] != '\0' ? name : msg_state.command_line_name;
}

// Appends a text kept on the one line: line ends and other control
// characters but the tab become blanks.
void append_on_one_line(std::string& line, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        line.push_back(c < ' ' && c != '\t' ? ' ' : static_cast<char>(c));
    }
}

// The GNU line of a text at p, newline included. An empty text gives the
// severity's name, so that every line has all five fields.
std::string gnu_line(si_position p, msg_severity severity, const char* text) {
    if (si_is_null_position(p)) p = si_position{0, 0, 0};
    std::string line;
    append_on_one_line(line, place_name(p.stream));
    char numbers[48];
    snprintf(numbers, sizeof numbers, ":%lu:%u: ", static_cast<unsigned long>(p.line),
             static_cast<unsigned>(p.column));
    line += numbers;
    line += msg_gnu_severity_word(severity);
    line += ": ";
    append_on_one_line(line, text[0] != '\0' ? text : msg_severity_name(severity));
    line.push_back('\n');
    return line;
}

// A stored message's line: at its position, or at the place it was reported
// from; a catalogue message with an empty text gives its name.
std::string gnu_line(const msg_record* m) {
    const si_position p = si_is_null_position(m->position) ? m->place : m->position;
    return gnu_line(p, m->severity, m->text[0] != '\0' ? m->text : m->second);
}

}  // namespace

void msg_set_style(msg_style style, const char* command_line_name) {
    msg_state.style = style;
    if (command_line_name != nullptr) msg_state.command_line_name = command_line_name;
}

const char* msg_gnu_severity_word(msg_severity severity) {
    if (severity <= MSG_INFORMATION) return "note";
    if (severity == MSG_WARNING) return "warning";
    return "error";
}

void msg_write_gnu_line(FILE* out, si_position position, msg_severity severity, const char* text) {
    const std::string line = gnu_line(position, severity, text != nullptr ? text : "");
    fwrite(line.data(), 1, line.size(), out);
}

void msg_write_gnu_lines(FILE* out, bool all) {
    for (msg_record* m = msg_state.head; m != nullptr; m = m->next) {
        if (!all && m->printed) continue;
        const std::string line = gnu_line(m);
        fwrite(line.data(), 1, line.size(), out);
        m->printed = 1;
        msg_state.lines_printed = static_cast<uint16_t>(msg_state.lines_printed + 1);
    }
}

}  // namespace qrx
