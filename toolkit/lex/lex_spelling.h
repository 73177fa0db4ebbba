// Fixed spellings of the keywords and punctuators, in kind order. The table
// generator builds the punctuator rules from this list and lex_initialize
// interns from it, so a spelling is written down once.
#pragma once

#include <cstddef>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

struct lex_spelling {
    token_kind kind;
    const char* text;
};

inline constexpr lex_spelling lex_fixed_spellings[] = {
    {TOKEN_AUTO, "auto"},
    {TOKEN_BREAK, "break"},
    {TOKEN_CASE, "case"},
    {TOKEN_CHAR, "char"},
    {TOKEN_CONTINUE, "continue"},
    {TOKEN_CONST, "const"},
    {TOKEN_DEFAULT, "default"},
    {TOKEN_DO, "do"},
    {TOKEN_DOUBLE, "double"},
    {TOKEN_ELSE, "else"},
    {TOKEN_ENUM, "enum"},
    {TOKEN_EXTERN, "extern"},
    {TOKEN_FLOAT, "float"},
    {TOKEN_FOR, "for"},
    {TOKEN_GOTO, "goto"},
    {TOKEN_IF, "if"},
    {TOKEN_INT, "int"},
    {TOKEN_LONG, "long"},
    {TOKEN_REGISTER, "register"},
    {TOKEN_RETURN, "return"},
    {TOKEN_SHORT, "short"},
    {TOKEN_SIGNED, "signed"},
    {TOKEN_SIZEOF, "sizeof"},
    {TOKEN_STATIC, "static"},
    {TOKEN_STRUCT, "struct"},
    {TOKEN_SWITCH, "switch"},
    {TOKEN_TYPEDEF, "typedef"},
    {TOKEN_UNION, "union"},
    {TOKEN_UNSIGNED, "unsigned"},
    {TOKEN_VOID, "void"},
    {TOKEN_VOLATILE, "volatile"},
    {TOKEN_WHILE, "while"},

    {TOKEN_AMP, "&"},
    {TOKEN_AMPAMP, "&&"},
    {TOKEN_AMPEQ, "&="},
    {TOKEN_BAR, "|"},
    {TOKEN_BARBAR, "||"},
    {TOKEN_BAREQ, "|="},
    {TOKEN_COLON, ":"},
    {TOKEN_COMMA, ","},
    {TOKEN_DASH, "-"},
    {TOKEN_DASHDASH, "--"},
    {TOKEN_DASHEQ, "-="},
    {TOKEN_DASHGT, "->"},
    {TOKEN_DOT, "."},
    {TOKEN_ELLIPSIS, "..."},
    {TOKEN_EQ, "="},
    {TOKEN_EQEQ, "=="},
    {TOKEN_EXCL, "!"},
    {TOKEN_EXCLEQ, "!="},
    {TOKEN_GT, ">"},
    {TOKEN_GTEQ, ">="},
    {TOKEN_GTGT, ">>"},
    {TOKEN_GTGTEQ, ">>="},
    {TOKEN_LBRACE, "{"},
    {TOKEN_LBRACK, "["},
    {TOKEN_LPAREN, "("},
    {TOKEN_LT, "<"},
    {TOKEN_LTEQ, "<="},
    {TOKEN_LTLT, "<<"},
    {TOKEN_LTLTEQ, "<<="},
    {TOKEN_PCT, "%"},
    {TOKEN_PCTEQ, "%="},
    {TOKEN_PLUS, "+"},
    {TOKEN_PLUSEQ, "+="},
    {TOKEN_PLUSPLUS, "++"},
    {TOKEN_QUESTION, "?"},
    {TOKEN_RBRACE, "}"},
    {TOKEN_RBRACK, "]"},
    {TOKEN_RPAREN, ")"},
    {TOKEN_SEMICOLON, ";"},
    {TOKEN_SLASH, "/"},
    {TOKEN_SLASHEQ, "/="},
    {TOKEN_STAR, "*"},
    {TOKEN_STAREQ, "*="},
    {TOKEN_TILDE, "~"},
    {TOKEN_UP, "^"},
    {TOKEN_UPEQ, "^="},
};

// Entry i holds kind TOKEN_AUTO + i: the keywords and punctuators are
// numbered consecutively from TOKEN_AUTO to TOKEN_UPEQ.
constexpr bool lex_spellings_in_kind_order() {
    size_t i = 0;
    for (const lex_spelling& s : lex_fixed_spellings) {
        if (s.kind != TOKEN_AUTO + i) return false;
        ++i;
    }
    return i == TOKEN_UPEQ - TOKEN_AUTO + 1;
}
static_assert(lex_spellings_in_kind_order());

// The characters that the trigraphs ??= ??( ??/ ??) ??' ??< ??! ??> ??-
// stand for, in that order.
inline constexpr char lex_trigraph_last[] = "=(/)'<!>-";
inline constexpr char lex_trigraph_meaning[] = "#[\\]^{|}~";

}  // namespace qrx
