// The two printed forms of one stored message: the plain form (the message
// line format walked directly, hard wrap with a continuation indent) and the
// listing form (the format expanded through the parameter slots, word wrap).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

inline constexpr size_t CUT_LENGTH = 996;  // kept before "..." when a wrapped text overflows

uint32_t count_newlines(const char* text) {
    uint32_t n = 0;
    for (; *text != '\0'; ++text) n += *text == '\n';
    return n;
}

// Output of the plain form: the column of the next character, starting at 1.
// Once a line holds LINE_WIDTH - 1 characters, the next character (and every
// newline) starts a continuation line indented to the continuation column.
struct plain_writer {
    FILE* out;
    int column;
    uint32_t newlines;
};

void plain_break(plain_writer& w) {
    fputc('\n', w.out);
    for (int i = 1; i < MSG_CONTINUATION_INDENT; ++i) fputc(' ', w.out);
    w.column = MSG_CONTINUATION_INDENT;
    ++w.newlines;
}

void plain_put(plain_writer& w, char c) {
    if (c == '\n') {
        plain_break(w);
        return;
    }
    if (w.column >= MSG_LINE_WIDTH) plain_break(w);
    fputc(c, w.out);
    ++w.column;
}

void plain_puts(plain_writer& w, const char* text) {
    for (; *text != '\0'; ++text) plain_put(w, *text);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Word-wraps an expanded message: a line ends after column LINE_WIDTH or at a
// newline and breaks at the last blank copied; the blanks after the break are
// skipped and the next line starts indented.
std::string word_wrap(const char* source) {
    std::string out;
    size_t n = strlen(source);
    size_t i = 0;
    int column = 1;
    while (i < n) {
        size_t blank_out = std::string::npos;
        size_t blank_source = 0;
        bool newline = false;
        while (i < n && column <= MSG_LINE_WIDTH) {
            char c = source[i++];
            out.push_back(c);
            ++column;
            if (is_blank(c)) {
                blank_out = out.size() - 1;
                blank_source = i;
            }
            if (c == '\n') {
                newline = true;
                break;
            }
        }
        if (!newline && i >= n) break;
        if (blank_out != std::string::npos) {
            out.resize(blank_out);
            i = blank_source;
        }
        int skipped = 0;
        while (i < n && (source[i] == ' ' || source[i] == '\t')) {
            ++i;
            ++skipped;
        }
        int indent = std::max(skipped, MSG_CONTINUATION_INDENT);
        out.push_back('\n');
        if (i < n) out.append(static_cast<size_t>(indent - 1), ' ');
        column = MSG_CONTINUATION_INDENT;
    }
    if (out.size() > MSG_EXPAND_SIZE - 1) {
        out.resize(CUT_LENGTH);
        out += "...";
    }
    return out;
}

}  // namespace

void msg_location_text(const msg_record* m, char* buffer, size_t size) {
    if (size == 0) return;
    buffer[0] = '\0';
    if (!msg_has_stream(m->position)) return;
    snprintf(buffer, size, msg_location_format(), static_cast<long>(m->position.line),
             si_stream_base_name(m->position.stream));
}

void msg_write_plain(FILE* out, msg_record* m) {
    plain_writer w{out, 1, 0};
    if (m->severity == MSG_NO_ERROR) {
        fputs(m->text, out);
        w.newlines += count_newlines(m->text);
    } else {
        for (const char* p = msg_state.line_format; *p != '\0'; ++p) {
            if (*p == '%') {
                if (*++p == '\0') break;
                switch (*p) {
                    case 'S':
                        plain_puts(w, msg_severity_upper_name(m->severity));
                        break;
                    case 's':
                        plain_puts(w, msg_severity_name(m->severity));
                        break;
                    case 'c':
                        plain_put(w, msg_severity_letter(m->severity));
                        break;
                    case 'i':
                        plain_puts(w, m->second);
                        break;
                    case 't':
                        plain_puts(w, m->text);
                        break;
                    case 'l': {
                        char location[MSG_EXPAND_SIZE];
                        msg_location_text(m, location, sizeof location);
                        plain_puts(w, location);
                        break;
                    }
                    default:
                        plain_put(w, *p);
                        break;
                }
            } else if (*p == '\\') {
                if (*++p == '\0') break;
                if (*p == 'n') {
                    plain_break(w);
                } else {
                    plain_put(w, *p == 't' ? '\t' : *p);
                }
            } else {
                plain_put(w, *p);
            }
        }
    }
    fputc('\n', out);
    ++w.newlines;
    m->printed = 1;
    msg_state.lines_printed = static_cast<uint16_t>(msg_state.lines_printed + w.newlines);
}

void msg_write_listing_form(FILE* out, msg_record* m) {
    uint32_t newlines = 1;
    if (m->severity == MSG_NO_ERROR) {
        fputs(m->text, out);
        newlines += count_newlines(m->text);
    } else {
        char letter[2] = {msg_severity_letter(m->severity), '\0'};
        char location[MSG_EXPAND_SIZE];
        msg_location_text(m, location, sizeof location);
        msg_param_string(letter, 'c');
        msg_param_string(msg_severity_name(m->severity), 's');
        msg_param_string(msg_severity_upper_name(m->severity), 'S');
        msg_param_string(m->second, 'i');
        msg_param_string(m->text, 't');
        msg_param_string(location, 'l');
        std::string wrapped = word_wrap(msg_expand_params(msg_state.line_format));
        fputs(wrapped.c_str(), out);
        newlines += count_newlines(wrapped.c_str());
    }
    fputc('\n', out);
    m->printed = 1;
    msg_state.lines_printed = static_cast<uint16_t>(msg_state.lines_printed + newlines);
}

}  // namespace qrx
