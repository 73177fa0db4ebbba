// The output: how tokens, blanks, newlines and white space are written to
// output_file, the line markers that keep the output in step with the
// source, and the spacing table for expanded tokens that would run together.
#include "cpp/output.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "cpp/streams.h"
#include "host/host.h"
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

// Writes characters to output_file. Tokens are short, so most go through
// the stream's inline one-character path rather than a call per token; the
// stream's own buffer and flushing are unchanged.
void put_chars(const char* text, uint32_t length) {
    if (length <= 16) {
        for (uint32_t i = 0; i < length; ++i) host_put_char(text[i], output_file);
    } else {
        host_write_chars(text, length, output_file);
    }
}

void put_text(text_handle handle) {
    if (handle <= 0) return;
    put_chars(text_string(handle), text_length(handle));
}

// Writes a line marker in the given form ("\n# " or "\n#line "): the line
// number, a blank and the quoted name of the file being read.
void write_marker(preprocessor& pp, const char* form, uint32_t line) {
    // The number is formatted by hand: markers are frequent, and a general
    // formatter costs more than the rest of the marker.
    char number[16];
    char* digits = number + sizeof number;
    *--digits = ' ';
    do {
        *--digits = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line != 0);
    fputs(form, output_file);
    put_chars(digits, static_cast<uint32_t>(number + sizeof number - digits));
    if (pp.file_incl_top != nullptr) {
        put_text(pp.file_incl_top->filename);
    } else {
        // The definitions file is read with the stack still empty; text in
        // it (a -D value holding a line feed) is marked with an empty name.
        fputs("\"\"", output_file);
    }
    host_put_char('\n', output_file);
}

// Line marker rule: when line differs from output_line it becomes the
// output line and a marker is written, in the first form whose switch is
// on; tokens try "# " first, white space "#line ". Returns whether a marker
// was written.
bool marker_rule(preprocessor& pp, uint32_t line, bool unix_first) {
    if (line == pp.output_line) return false;
    pp.output_line = line;
    const char* const unix_form = pp.options.output_unix_line ? "\n# " : nullptr;
    const char* const ansi_form = pp.options.output_ansi_line ? "\n#line " : nullptr;
    const char* form =
        unix_first ? (unix_form ? unix_form : ansi_form) : (ansi_form ? ansi_form : unix_form);
    if (form == nullptr) return false;
    write_marker(pp, form, line);
    return true;
}

}  // namespace

bool cpp_tokens_need_space(token_kind last, token_kind next) {
    return last < TOKEN_KIND_COUNT && next < TOKEN_KIND_COUNT && spacing_table[last][next];
}

void cpp_output_init(preprocessor& pp) {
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

void cpp_write_spaced(preprocessor& pp, const pp_token& token, bool space_before) {
    if (output_file == nullptr) return;
    if (!marker_rule(pp, token.position.line, true) &&
        (space_before ||
         (pp.options.separate_tokens && cpp_tokens_need_space(pp.last_kind, token.kind)))) {
        fputc(' ', output_file);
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
    host_put_char('\n', output_file);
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
    host_put_char('\n', output_file);
}

void cpp_write_separating_blank(preprocessor& pp) {
    if (output_file == nullptr || cpp_profile.no_separating_blank) return;
    if (pp.last_kind == TOKEN_HORIZ_WHITESPACE || pp.last_kind == TOKEN_NEWLINE) return;
    pp.last_kind = TOKEN_HORIZ_WHITESPACE;
    host_put_char(' ', output_file);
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
        fputs("/*", output_file);
    } else {
        marker_rule(pp, line, false);
        host_put_char(' ', output_file);
    }
    if (pp.last_kind == TOKEN_NEWLINE) pp.last_kind = TOKEN_HORIZ_WHITESPACE;
}

}  // namespace qrx
