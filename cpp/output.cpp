// The output: how tokens, blanks, newlines and white space are written to
// output_file through a buffer of its own, the line markers that keep the
// output in step with the source, and the spacing table for expanded tokens
// that would run together.
#include "cpp/output.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "cpp/streams.h"
#include "host/host.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// Pairs (kind written last, kind written next) that need a blank between
// them with separate_tokens on; every other pair needs none.
struct spacing_rule {
    token_kind last;
    std::initializer_list<token_kind> next;
};

#define QRX_NUMBER_FOLLOWERS                                                                       \
    TOKEN_DOT, TOKEN_IDENTIFIER, TOKEN_OCTCONST, TOKEN_HEXCONST, TOKEN_DECCONST, TOKEN_FLOATCONST, \
        TOKEN_PPNUM, ERROR_TOKEN

constexpr spacing_rule spacing_rules[] = {
    {TOKEN_AMP, {TOKEN_AMP, TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_BAR, {TOKEN_BAR, TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_DASH, {TOKEN_DASH, TOKEN_EQ, TOKEN_GT, ERROR_TOKEN}},
    {TOKEN_DOT,
     {TOKEN_OCTCONST, TOKEN_HEXCONST, TOKEN_DECCONST, TOKEN_FLOATCONST, TOKEN_PPNUM, ERROR_TOKEN}},
    {TOKEN_EQ, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_EXCL, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_GT, {TOKEN_EQ, TOKEN_GT, TOKEN_GTEQ, ERROR_TOKEN}},
    {TOKEN_GTGT, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_LT, {TOKEN_EQ, TOKEN_LT, TOKEN_LTEQ, ERROR_TOKEN}},
    {TOKEN_LTLT, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_PCT, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_PLUS, {TOKEN_EQ, TOKEN_PLUS, ERROR_TOKEN}},
    {TOKEN_SLASH, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_STAR, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_UP, {TOKEN_EQ, ERROR_TOKEN}},
    {TOKEN_IDENTIFIER,
     {TOKEN_IDENTIFIER, TOKEN_OCTCONST, TOKEN_HEXCONST, TOKEN_DECCONST, TOKEN_FLOATCONST,
      TOKEN_PPNUM, TOKEN_CHARCONST, TOKEN_STRINGCONST, ERROR_TOKEN}},
    {TOKEN_OCTCONST, {QRX_NUMBER_FOLLOWERS}},
    {TOKEN_HEXCONST, {QRX_NUMBER_FOLLOWERS}},
    {TOKEN_DECCONST, {QRX_NUMBER_FOLLOWERS}},
    {TOKEN_FLOATCONST, {QRX_NUMBER_FOLLOWERS}},
    {TOKEN_PPNUM, {QRX_NUMBER_FOLLOWERS}},
    {ERROR_TOKEN,
     {TOKEN_AMP,        TOKEN_AMPAMP,    TOKEN_AMPEQ,       TOKEN_BAR,      TOKEN_BARBAR,
      TOKEN_BAREQ,      TOKEN_DASH,      TOKEN_DASHDASH,    TOKEN_DASHEQ,   TOKEN_DASHGT,
      TOKEN_DOT,        TOKEN_ELLIPSIS,  TOKEN_EQ,          TOKEN_EQEQ,     TOKEN_GT,
      TOKEN_GTEQ,       TOKEN_GTGT,      TOKEN_GTGTEQ,      TOKEN_LT,       TOKEN_LTEQ,
      TOKEN_LTLT,       TOKEN_LTLTEQ,    TOKEN_PLUS,        TOKEN_PLUSEQ,   TOKEN_PLUSPLUS,
      TOKEN_IDENTIFIER, TOKEN_OCTCONST,  TOKEN_HEXCONST,    TOKEN_DECCONST, TOKEN_FLOATCONST,
      TOKEN_PPNUM,      TOKEN_CHARCONST, TOKEN_STRINGCONST, ERROR_TOKEN}},
};
#undef QRX_NUMBER_FOLLOWERS

using spacing_matrix = std::array<std::array<bool, TOKEN_KIND_COUNT>, TOKEN_KIND_COUNT>;

constexpr spacing_matrix make_spacing_table() {
    spacing_matrix table{};
    for (const spacing_rule& rule : spacing_rules) {
        for (token_kind next : rule.next) table[rule.last][next] = true;
    }
    return table;
}

// Row: kind written last; column: kind of the next token.
constexpr spacing_matrix spacing_table = make_spacing_table();

// The output's own buffer in front of output_file's stream: most writes are
// a few bytes, and a copy into memory costs far less than a call into the
// C library each. The bytes reach the stream when the buffer is full, when
// cpp_output_flush is called and at every end of the process that flushes
// the C library's streams. Standard output gives up its own buffer, which
// the driver made the same size, and this one is filled and emptied as
// that one would be, so the system sees the same writes. A terminal, and a
// stream the traces write to as well, are written directly (their bytes
// must appear as the C library writes them).
struct output_buffer {
    FILE* stream = nullptr;  // the stream adopted; none until the next write
    bool direct = false;
    bool exit_hook = false;  // the hand-over at exit registered
    char bytes[CPP_OUTPUT_BLOCK];
};

output_buffer out;

}  // namespace

// The room of the buffer: at itself at the end unless buffering.
cpp_output_room cpp_out_room = {out.bytes, out.bytes};

namespace {

// True when a trace writes to stream: those lines and the output are one
// sequence that must stay in order.
bool traced(FILE* stream) {
    if (stream != fe_trace_stream) return false;
    for (int s = FE_TEXT_DEBUG; s <= FE_RECOVERY_TRACE; ++s) {
        if (fe_switch[s] != 0) return true;
    }
    return false;
}

// Hands the bytes held to the stream.
void write_held() {
    const size_t held = static_cast<size_t>(cpp_out_room.at - out.bytes);
    cpp_out_room.at = out.bytes;
    if (held != 0) host_write_chars(out.bytes, held, out.stream);
}

// Takes output_file as the stream written, once the bytes held for the
// previous one have gone to it.
void adopt_stream() {
    cpp_output_flush();
    out.stream = output_file;
    out.direct = host_is_terminal(out.stream) || traced(out.stream);
    if (out.direct) return;
    cpp_out_room.end = out.bytes + sizeof out.bytes;
    // Nothing has been written to standard output before the text.
    if (out.stream == stdout) setvbuf(stdout, nullptr, _IONBF, 0);
    if (!out.exit_hook) {
        // exit() runs this before the C library flushes its streams.
        out.exit_hook = true;
        std::atexit(cpp_output_flush);
    }
}

// The slow path of put_chars: no stream adopted, a direct one, or no room.
[[gnu::noinline]] void put_chars_slow(const char* text, uint32_t length) {
    if (output_file != out.stream) adopt_stream();
    if (out.direct) {
        // As the C library would be called without the buffer: tokens are
        // short, so most go through the stream's inline one-character path.
        if (length <= 16) {
            for (uint32_t i = 0; i < length; ++i) host_put_char(text[i], out.stream);
        } else {
            host_write_chars(text, length, out.stream);
        }
        return;
    }
    const uint32_t room = static_cast<uint32_t>(cpp_out_room.end - cpp_out_room.at);
    if (length <= room) {
        std::memcpy(cpp_out_room.at, text, length);
        cpp_out_room.at += length;
        return;
    }
    // Fill the buffer and hand it over; what would fill it again goes to the
    // stream at once, in whole buffers; the rest is held. The C library
    // treats a long write to its own buffer the same way.
    std::memcpy(cpp_out_room.at, text, room);
    cpp_out_room.at = cpp_out_room.end;
    text += room;
    length -= room;
    write_held();
    const uint32_t whole = length - length % sizeof out.bytes;
    if (whole != 0) {
        host_write_chars(text, whole, out.stream);
        text += whole;
        length -= whole;
    }
    std::memcpy(cpp_out_room.at, text, length);
    cpp_out_room.at += length;
}

// Copies up to 16 bytes with at most two fixed-size copies that may
// overlap, instead of a call to memcpy.
inline void copy_short(char* to, const char* from, uint32_t length) {
    if (length >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + length - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + length - 8, &b, 8);
    } else if (length >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + length - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + length - 4, &b, 4);
    } else if (length != 0) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

[[gnu::noinline]] void put_char_slow(char c) {
    put_chars_slow(&c, 1);
}

// Writes characters to output_file, which is set and, while bytes are held,
// stays the stream adopted.
inline void put_chars(const char* text, uint32_t length) {
    char* const at = cpp_out_room.at;  // read once: the copy may alias it
    if (length <= static_cast<size_t>(cpp_out_room.end - at)) [[likely]] {
        if (length <= 16) {
            copy_short(at, text, length);
        } else {
            std::memcpy(at, text, length);
        }
        cpp_out_room.at = at + length;
        return;
    }
    put_chars_slow(text, length);
}

inline void put_char(char c) {
    char* const at = cpp_out_room.at;
    if (at != cpp_out_room.end) [[likely]] {
        *at = c;
        cpp_out_room.at = at + 1;
        return;
    }
    put_char_slow(c);
}

void put_text(text_handle handle) {
    if (handle <= 0 || cpp_put_short_spelling(handle, false)) return;
    put_chars(text_string(handle), text_length(handle));
}

// A line marker's form: "\n# " or "\n#line ".
struct marker_form {
    const char* text;
    uint32_t length;
};

// Writes a line marker in the given form: the line number, a blank and the
// quoted name of the file being read.
void write_marker(preprocessor& pp, marker_form form, uint32_t line) {
    // The number is formatted by hand: markers are frequent, and a general
    // formatter costs more than the rest of the marker.
    char number[16];
    char* digits = number + sizeof number;
    *--digits = ' ';
    do {
        *--digits = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line != 0);
    put_chars(form.text, form.length);
    put_chars(digits, static_cast<uint32_t>(number + sizeof number - digits));
    if (pp.file_incl_top != nullptr) {
        put_text(pp.file_incl_top->filename);
    } else {
        // The definitions file is read with the stack still empty; text in
        // it (a -D value holding a line feed) is marked with an empty name.
        put_chars("\"\"", 2);
    }
    put_char('\n');
}

// Writes the marker for line in the first form whose switch is on (tokens
// try "# " first, white space "#line "), if any. Returns whether one was
// written.
[[gnu::noinline]] bool write_marker_for(preprocessor& pp, uint32_t line, bool unix_first) {
    const bool unix_on = pp.options.output_unix_line;
    const bool ansi_on = pp.options.output_ansi_line;
    if (!unix_on && !ansi_on) return false;
    const bool unix_form = unix_first ? unix_on : !ansi_on;
    write_marker(pp, unix_form ? marker_form{"\n# ", 3} : marker_form{"\n#line ", 7}, line);
    return true;
}

// Line marker rule: when line differs from output_line it becomes the
// output line and a marker is written. Returns whether a marker was
// written.
inline bool marker_rule(preprocessor& pp, uint32_t line, bool unix_first) {
    if (line == pp.output_line) [[likely]]
        return false;
    pp.output_line = line;
    return write_marker_for(pp, line, unix_first);
}

}  // namespace

bool cpp_tokens_need_space(token_kind last, token_kind next) {
    return last < TOKEN_KIND_COUNT && next < TOKEN_KIND_COUNT && spacing_table[last][next];
}

void cpp_output_init(preprocessor& pp) {
    if (output_file != out.stream) cpp_output_flush();
    pp.output_line = 0;
    pp.last_kind = FIRST_TOKEN;
}

// Each writer below updates the state before it writes the text, so that
// nothing need be kept across the writing.

void cpp_write_token(preprocessor& pp, const pp_token& token) {
    if (output_file == nullptr) return;
    marker_rule(pp, token.position.line, true);
    pp.last_kind = token.kind;
    put_text(token.handle);
}

void cpp_write_text(preprocessor& pp, token_kind kind, const char* text, uint32_t length,
                    si_position position) {
    if (output_file == nullptr) return;
    marker_rule(pp, position.line, true);
    pp.last_kind = kind;
    put_chars(text, length);
}

void cpp_write_spaced_general(preprocessor& pp, const pp_token& token, bool space_before) {
    if (output_file == nullptr) return;
    if (!marker_rule(pp, token.position.line, true) &&
        (space_before ||
         (pp.options.separate_tokens && cpp_tokens_need_space(pp.last_kind, token.kind)))) {
        put_char(' ');
    }
    pp.last_kind = token.kind;
    put_text(token.handle);
}

void cpp_write_plain_line(preprocessor& pp, uint32_t line, bool starts_with_blank, const char* text,
                          uint32_t length) {
    if (output_file == nullptr) return;
    marker_rule(pp, line, !starts_with_blank);
    // The text leaves something other than a newline last, so its newline
    // is written whatever compress_newlines says.
    pp.last_kind = TOKEN_NEWLINE;
    ++pp.output_line;
    put_chars(text, length);
    put_char('\n');
}

void cpp_write_plain_start(preprocessor& pp, uint32_t line, bool starts_with_blank,
                           const char* text, uint32_t length) {
    if (output_file == nullptr) return;
    marker_rule(pp, line, !starts_with_blank);
    pp.last_kind = TOKEN_IDENTIFIER;  // a token, not white space
    put_chars(text, length);
}

void cpp_write_newline(preprocessor& pp) {
    if (output_file == nullptr) return;
    if (pp.options.compress_newlines && pp.last_kind == TOKEN_NEWLINE) return;
    pp.last_kind = TOKEN_NEWLINE;
    ++pp.output_line;
    put_char('\n');
}

void cpp_write_separating_blank(preprocessor& pp) {
    if (output_file == nullptr || cpp_profile.no_separating_blank) return;
    if (pp.last_kind == TOKEN_HORIZ_WHITESPACE || pp.last_kind == TOKEN_NEWLINE) return;
    pp.last_kind = TOKEN_HORIZ_WHITESPACE;
    put_char(' ');
}

void cpp_write_whitespace(preprocessor& pp, si_position position) {
    if (output_file == nullptr) return;
    marker_rule(pp, position.line, false);
    pp.last_kind = TOKEN_HORIZ_WHITESPACE;
    put_chars(si_text(), si_text_length());
}

void cpp_write_comment_opening(preprocessor& pp, uint32_t line) {
    if (output_file == nullptr) return;
    // The gfortran profile removes a comment without a trace, as traditional
    // preprocessors do.
    if (!pp.options.output_comments && cpp_profile.comments_vanish) return;
    if (pp.options.output_comments) {
        marker_rule(pp, line, true);
        put_chars("/*", 2);
    } else {
        marker_rule(pp, line, false);
        put_char(' ');
    }
    if (pp.last_kind == TOKEN_NEWLINE) pp.last_kind = TOKEN_HORIZ_WHITESPACE;
}

void cpp_write_comment_body(const char* text, uint32_t length) {
    if (output_file == nullptr) return;
    put_chars(text, length);
}

void cpp_output_flush() {
    if (out.stream == nullptr) return;
    write_held();
    out.stream = nullptr;
    cpp_out_room.end = cpp_out_room.at;
}

}  // namespace qrx
