// Character classes of the lexer: every byte maps to one of 54 classes, and
// the automaton has one column per class. Shared by the engine and by the
// table generator, so the grammar is written in characters and the two agree.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

inline constexpr int LEX_CLASS_COUNT = 54;
// Class 0 has no transition anywhere: NUL and line feed.
inline constexpr uint8_t LEX_CLASS_NONE = 0;
// Line feeds are looked up in this column on the newline path only; their
// own table entry is 0 so that the fast path never takes them.
inline constexpr uint8_t LEX_CLASS_NEWLINE = 50;
// Characters the grammar does not use.
inline constexpr uint8_t LEX_CLASS_OTHER = 51;
// The end character appended after the last character of every file.
inline constexpr uint8_t LEX_CLASS_END = 52;
// Bytes of 128 and above: ordinary characters inside a character or string
// constant, so text in UTF-8 or another 8-bit code stays in its constant;
// outside constants they begin no token (the engine makes a run of them one
// error token), and the first-token rule set does not take them, so a
// byte-order mark before a file's first directive leaves it a directive.
inline constexpr uint8_t LEX_CLASS_HIGH = 53;

namespace lex_detail {

constexpr void lex_assign(std::array<uint8_t, 256>& table, const char* chars, uint8_t cls) {
    for (; *chars != '\0'; ++chars) table[static_cast<unsigned char>(*chars)] = cls;
}

constexpr std::array<uint8_t, 256> lex_make_classes() {
    std::array<uint8_t, 256> t{};
    for (int c = 1; c < 128; ++c) t[c] = LEX_CLASS_OTHER;
    for (int c = 128; c < 256; ++c) t[c] = LEX_CLASS_HIGH;
    t[0] = LEX_CLASS_NONE;
    t['\n'] = LEX_CLASS_NONE;
    t[3] = LEX_CLASS_END;
    lex_assign(t, "?", 1);
    lex_assign(t, "\\", 2);
    lex_assign(t, "1234567", 3);
    lex_assign(t, "89", 4);
    lex_assign(t, "0", 5);
    lex_assign(t, "Xx", 6);
    lex_assign(t, "l", 7);
    lex_assign(t, "Uu", 8);
    lex_assign(t, "Ee", 9);
    lex_assign(t, "F", 10);
    lex_assign(t, "GHIJKMNOPQRSTVWYZ_ghijkmopqswyz", 11);
    lex_assign(t, "n", 12);
    lex_assign(t, "b", 13);
    lex_assign(t, "f", 14);
    lex_assign(t, "r", 15);
    lex_assign(t, "t", 16);
    lex_assign(t, "v", 17);
    lex_assign(t, "a", 18);
    lex_assign(t, "L", 19);
    lex_assign(t, "ABCDcd", 20);
    const char* punct = "-+./*<()|{[}]~^&:,%;!#";
    for (uint8_t i = 0; punct[i] != '\0'; ++i) t[static_cast<unsigned char>(punct[i])] = 21 + i;
    lex_assign(t, " \t", 43);
    lex_assign(t, "\v\f\r", 44);
    lex_assign(t, ">", 45);
    lex_assign(t, "=", 46);
    lex_assign(t, "\"", 47);
    lex_assign(t, "'", 48);
    lex_assign(t, "$", 49);
    return t;
}

}  // namespace lex_detail

// Class of each byte, indexed by the byte taken as unsigned.
inline constexpr std::array<uint8_t, 256> lex_char_class = lex_detail::lex_make_classes();

static_assert(lex_char_class['#'] == 42 && lex_char_class['-'] == 21 && lex_char_class['!'] == 41);
static_assert(lex_char_class['@'] == LEX_CLASS_OTHER && lex_char_class[127] == LEX_CLASS_OTHER);
static_assert(lex_char_class[128] == LEX_CLASS_HIGH && lex_char_class[255] == LEX_CLASS_HIGH);
static_assert(lex_char_class[0] == LEX_CLASS_NONE && lex_char_class['\n'] == LEX_CLASS_NONE);

}  // namespace qrx
