// Character-level work the lexer leaves to the preprocessor: constants
// with trigraphs and splices, '$' in identifiers, and comment bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct preprocessor;

// The kind of a token whose text holds a splice once the splice is taken
// as part of the text: the plain kind of each _BNL kind, others unchanged.
constexpr token_kind cpp_plain_kind(token_kind kind) {
    switch (kind) {
        case TOKEN_IDENTIFIER_BNL:
            return TOKEN_IDENTIFIER;
        case TOKEN_OCTCONST_BNL:
            return TOKEN_OCTCONST;
        case TOKEN_HEXCONST_BNL:
            return TOKEN_HEXCONST;
        case TOKEN_DECCONST_BNL:
            return TOKEN_DECCONST;
        case TOKEN_FLOATCONST_BNL:
            return TOKEN_FLOATCONST;
        case TOKEN_PPNUM_BNL:
            return TOKEN_PPNUM;
        case TOKEN_CHARCONST_BNL:
            return TOKEN_CHARCONST;
        case TOKEN_STRINGCONST_BNL:
            return TOKEN_STRINGCONST;
        default:
            return kind;
    }
}

// The kinds whose spelling cpp_intern_lexeme interns: names and numbers,
// character and string constants, each with or without a splice, names
// holding '$', and ERROR_TOKEN. The directive-line readers hand these to it
// and decide for themselves what becomes of every other kind.
constexpr bool cpp_is_lexeme(token_kind kind) {
    switch (kind) {
        case TOKEN_CHARCONST:
        case TOKEN_STRINGCONST:
        case ERROR_TOKEN:
        case TOKEN_CHARCONST_BNL:
        case TOKEN_STRINGCONST_BNL:
        case TOKEN_IDENTIFIER_DOL:
            return true;
        default:
            return lex_is_name_or_number(kind);
    }
}

// Rewrite a constant's text in work_buffer; on return text points there
// and length is the new length. The caller interns the result before the
// next call overwrites the buffer. A constant longer than work_buffer is
// left as read (text and length unchanged): it is neither cut nor overrun.
void cpp_constant_trigraphs(preprocessor& pp, const char*& text, uint32_t& length);
void cpp_constant_splices(preprocessor& pp, const char*& text, uint32_t& length);

// TOKEN_IDENTIFIER_DOL: returns the resulting kind (TOKEN_IDENTIFIER or a
// one-character ERROR_TOKEN holding '$') and shortens length; reading is
// moved back so that the lexer reads the rest again.
token_kind cpp_split_dollar(preprocessor& pp, const char* text, uint32_t& length,
                            si_position position);

// Interns the spelling of the token just read (si_text) as its kind needs:
// an identifier or number with a splice keeps its text and takes the plain
// kind; a character or string constant has its trigraphs replaced (with
// string_trigraphs on) or, holding a splice, its splices removed and takes
// the plain kind; an identifier with '$' goes through cpp_split_dollar and
// may become a one-character ERROR_TOKEN. Any other kind is interned as
// read. kind is updated; the handle is returned.
text_handle cpp_intern_lexeme(preprocessor& pp, token_kind& kind, si_position position);
// The same rewriting without interning: text and length are set to the
// lexeme as it is written (valid until the reader or work_buffer moves on).
void cpp_prepare_lexeme(preprocessor& pp, token_kind& kind, si_position position, const char*& text,
                        uint32_t& length);

// A set of bytes, as a table indexed by the byte.
struct cpp_byte_set {
    bool has[256];
};
constexpr cpp_byte_set cpp_make_plain_chars() {
    cpp_byte_set t{};
    for (int c = 0; c < 256; ++c) t.has[c] = c >= ' ' && c < 127;
    t.has[static_cast<int>('\t')] = true;
    for (char c : {'\'', '"', '/', '\\', '?'}) t.has[static_cast<unsigned char>(c)] = false;
    return t;
}
// Bytes that need no second look when a line is copied or skipped whole:
// anything but a control character other than the tab, a byte of 127 and
// above, a quote, '/', '\\' or '?'.
inline constexpr cpp_byte_set cpp_plain_chars = cpp_make_plain_chars();

// Letters, digits and '_': the characters of a name.
constexpr cpp_byte_set cpp_make_name_chars() {
    cpp_byte_set t{};
    for (int c = 0; c < 256; ++c) {
        t.has[c] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return t;
}
inline constexpr cpp_byte_set cpp_name_chars = cpp_make_name_chars();
// The first character of a name: a letter or '_'.
constexpr bool cpp_is_name_start(unsigned char c) {
    return cpp_name_chars.has[c] && (c < '0' || c > '9');
}

// Length of the run at the start of s[0, n) of bytes in cpp_plain_chars, or,
// unless high_stops, of 127 and above. Returns n when the whole range is
// such a run. Sixty-four bytes are tested at a time.
size_t cpp_plain_run(const unsigned char* s, size_t n, bool high_stops);

// After TOKEN_COMMENT: copy (or blank) the comment body; false at end of
// input (reported, and the end character is given back).
bool cpp_copy_comment(preprocessor& pp);
// The same on a directive line, writing nothing.
bool cpp_skip_directive_comment();
// The same again without the report at end of input, for look-aheads that
// give the comment back to be read once more.
bool cpp_skip_comment_quietly();

}  // namespace qrx
