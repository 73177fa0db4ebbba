// Token kinds: the 122 kinds with their printable names, kept in one list
// (QRX_TOKEN_KINDS) from which both the enumeration and the name table are
// made, so the two cannot fall out of step; the token record; the fixed
// spelling of each kind (kind_text) and the lexer's start-up and shut-down.
#pragma once

#include <cstdint>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

// clang-format off
#define QRX_TOKEN_KINDS(X) \
    X(TOKEN_END_OF_FILE, "END-OF-FILE") /* 0 */ \
    X(SYNTAX_ERROR, "SYNTAX_ERROR") /* 1 */ \
    X(TOKEN_AUTO, "TOKEN_AUTO") /* 2 */ \
    X(TOKEN_BREAK, "TOKEN_BREAK") /* 3 */ \
    X(TOKEN_CASE, "TOKEN_CASE") /* 4 */ \
    X(TOKEN_CHAR, "TOKEN_CHAR") /* 5 */ \
    X(TOKEN_CONTINUE, "TOKEN_CONTINUE") /* 6 */ \
    X(TOKEN_CONST, "TOKEN_CONST") /* 7 */ \
    X(TOKEN_DEFAULT, "TOKEN_DEFAULT") /* 8 */ \
    X(TOKEN_DO, "TOKEN_DO") /* 9 */ \
    X(TOKEN_DOUBLE, "TOKEN_DOUBLE") /* 10 */ \
    X(TOKEN_ELSE, "TOKEN_ELSE") /* 11 */ \
    X(TOKEN_ENUM, "TOKEN_ENUM") /* 12 */ \
    X(TOKEN_EXTERN, "TOKEN_EXTERN") /* 13 */ \
    X(TOKEN_FLOAT, "TOKEN_FLOAT") /* 14 */ \
    X(TOKEN_FOR, "TOKEN_FOR") /* 15 */ \
    X(TOKEN_GOTO, "TOKEN_GOTO") /* 16 */ \
    X(TOKEN_IF, "TOKEN_IF") /* 17 */ \
    X(TOKEN_INT, "TOKEN_INT") /* 18 */ \
    X(TOKEN_LONG, "TOKEN_LONG") /* 19 */ \
    X(TOKEN_REGISTER, "TOKEN_REGISTER") /* 20 */ \
    X(TOKEN_RETURN, "TOKEN_RETURN") /* 21 */ \
    X(TOKEN_SHORT, "TOKEN_SHORT") /* 22 */ \
    X(TOKEN_SIGNED, "TOKEN_SIGNED") /* 23 */ \
    X(TOKEN_SIZEOF, "TOKEN_SIZEOF") /* 24 */ \
    X(TOKEN_STATIC, "TOKEN_STATIC") /* 25 */ \
    X(TOKEN_STRUCT, "TOKEN_STRUCT") /* 26 */ \
    X(TOKEN_SWITCH, "TOKEN_SWITCH") /* 27 */ \
    X(TOKEN_TYPEDEF, "TOKEN_TYPEDEF") /* 28 */ \
    X(TOKEN_UNION, "TOKEN_UNION") /* 29 */ \
    X(TOKEN_UNSIGNED, "TOKEN_UNSIGNED") /* 30 */ \
    X(TOKEN_VOID, "TOKEN_VOID") /* 31 */ \
    X(TOKEN_VOLATILE, "TOKEN_VOLATILE") /* 32 */ \
    X(TOKEN_WHILE, "TOKEN_WHILE") /* 33 */ \
    X(TOKEN_AMP, "TOKEN_AMP") /* 34 */ \
    X(TOKEN_AMPAMP, "TOKEN_AMPAMP") /* 35 */ \
    X(TOKEN_AMPEQ, "TOKEN_AMPEQ") /* 36 */ \
    X(TOKEN_BAR, "TOKEN_BAR") /* 37 */ \
    X(TOKEN_BARBAR, "TOKEN_BARBAR") /* 38 */ \
    X(TOKEN_BAREQ, "TOKEN_BAREQ") /* 39 */ \
    X(TOKEN_COLON, "TOKEN_COLON") /* 40 */ \
    X(TOKEN_COMMA, "TOKEN_COMMA") /* 41 */ \
    X(TOKEN_DASH, "TOKEN_DASH") /* 42 */ \
    X(TOKEN_DASHDASH, "TOKEN_DASHDASH") /* 43 */ \
    X(TOKEN_DASHEQ, "TOKEN_DASHEQ") /* 44 */ \
    X(TOKEN_DASHGT, "TOKEN_DASHGT") /* 45 */ \
    X(TOKEN_DOT, "TOKEN_DOT") /* 46 */ \
    X(TOKEN_ELLIPSIS, "TOKEN_ELLIPSIS") /* 47 */ \
    X(TOKEN_EQ, "TOKEN_EQ") /* 48 */ \
    X(TOKEN_EQEQ, "TOKEN_EQEQ") /* 49 */ \
    X(TOKEN_EXCL, "TOKEN_EXCL") /* 50 */ \
    X(TOKEN_EXCLEQ, "TOKEN_EXCLEQ") /* 51 */ \
    X(TOKEN_GT, "TOKEN_GT") /* 52 */ \
    X(TOKEN_GTEQ, "TOKEN_GTEQ") /* 53 */ \
    X(TOKEN_GTGT, "TOKEN_GTGT") /* 54 */ \
    X(TOKEN_GTGTEQ, "TOKEN_GTGTEQ") /* 55 */ \
    X(TOKEN_LBRACE, "TOKEN_LBRACE") /* 56 */ \
    X(TOKEN_LBRACK, "TOKEN_LBRACK") /* 57 */ \
    X(TOKEN_LPAREN, "TOKEN_LPAREN") /* 58 */ \
    X(TOKEN_LT, "TOKEN_LT") /* 59 */ \
    X(TOKEN_LTEQ, "TOKEN_LTEQ") /* 60 */ \
    X(TOKEN_LTLT, "TOKEN_LTLT") /* 61 */ \
    X(TOKEN_LTLTEQ, "TOKEN_LTLTEQ") /* 62 */ \
    X(TOKEN_PCT, "TOKEN_PCT") /* 63 */ \
    X(TOKEN_PCTEQ, "TOKEN_PCTEQ") /* 64 */ \
    X(TOKEN_PLUS, "TOKEN_PLUS") /* 65 */ \
    X(TOKEN_PLUSEQ, "TOKEN_PLUSEQ") /* 66 */ \
    X(TOKEN_PLUSPLUS, "TOKEN_PLUSPLUS") /* 67 */ \
    X(TOKEN_QUESTION, "TOKEN_QUESTION") /* 68 */ \
    X(TOKEN_RBRACE, "TOKEN_RBRACE") /* 69 */ \
    X(TOKEN_RBRACK, "TOKEN_RBRACK") /* 70 */ \
    X(TOKEN_RPAREN, "TOKEN_RPAREN") /* 71 */ \
    X(TOKEN_SEMICOLON, "TOKEN_SEMICOLON") /* 72 */ \
    X(TOKEN_SLASH, "TOKEN_SLASH") /* 73 */ \
    X(TOKEN_SLASHEQ, "TOKEN_SLASHEQ") /* 74 */ \
    X(TOKEN_STAR, "TOKEN_STAR") /* 75 */ \
    X(TOKEN_STAREQ, "TOKEN_STAREQ") /* 76 */ \
    X(TOKEN_TILDE, "TOKEN_TILDE") /* 77 */ \
    X(TOKEN_UP, "TOKEN_UP") /* 78 */ \
    X(TOKEN_UPEQ, "TOKEN_UPEQ") /* 79 */ \
    X(TOKEN_IDENTIFIER, "TOKEN_IDENTIFIER") /* 80 */ \
    X(TOKEN_OCTCONST, "TOKEN_OCTCONST") /* 81 */ \
    X(TOKEN_OCTCONST_BNL, "TOKEN_OCTCONST_BNL") /* 82 */ \
    X(TOKEN_HEXCONST, "TOKEN_HEXCONST") /* 83 */ \
    X(TOKEN_HEXCONST_BNL, "TOKEN_HEXCONST_BNL") /* 84 */ \
    X(TOKEN_DECCONST, "TOKEN_DECCONST") /* 85 */ \
    X(TOKEN_DECCONST_BNL, "TOKEN_DECCONST_BNL") /* 86 */ \
    X(TOKEN_FLOATCONST, "TOKEN_FLOATCONST") /* 87 */ \
    X(TOKEN_FLOATCONST_BNL, "TOKEN_FLOATCONST_BNL") /* 88 */ \
    X(TOKEN_PPNUM, "TOKEN_PPNUM") /* 89 */ \
    X(TOKEN_PPNUM_BNL, "TOKEN_PPNUM_BNL") /* 90 */ \
    X(TOKEN_CHARCONST, "TOKEN_CHARCONST") /* 91 */ \
    X(TOKEN_STRINGCONST, "TOKEN_STRINGCONST") /* 92 */ \
    X(TOKEN_C_TYPE, "TOKEN_C_TYPE") /* 93 */ \
    X(TOKEN_COMMENT, "TOKEN_COMMENT") /* 94 */ \
    X(TOKEN_NEWLINE, "TOKEN_NEWLINE") /* 95 */ \
    X(TOKEN_HORIZ_WHITESPACE, "TOKEN_HORIZ_WHITESPACE") /* 96 */ \
    X(TOKEN_OTHER_WHITESPACE, "TOKEN_OTHER_WHITESPACE") /* 97 */ \
    X(TOKEN_SHARP, "TOKEN_SHARP") /* 98 */ \
    X(TOKEN_SHARP_SHARP, "TOKEN_SHARP_SHARP") /* 99 */ \
    X(TOKEN_BSLASH_NL, "TOKEN_BSLASH_NL") /* 100 */ \
    X(TOKEN_TRI_BSLASH, "TOKEN_TRI_BSLASH") /* 101 */ \
    X(TOKEN_CHARCONST_BNL, "TOKEN_CHARCONST_BNL") /* 102 */ \
    X(TOKEN_IDENTIFIER_BNL, "TOKEN_IDENTIFIER_BNL") /* 103 */ \
    X(TOKEN_IDENTIFIER_DOL, "TOKEN_IDENTIFIER_DOL") /* 104 */ \
    X(TOKEN_STRINGCONST_BNL, "TOKEN_STRINGCONST_BNL") /* 105 */ \
    X(TOKEN_CALC_FILE, "TOKEN_CALC_FILE") /* 106 */ \
    X(TOKEN_CALC_LINE, "TOKEN_CALC_LINE") /* 107 */ \
    X(TOKEN_CHARIZE, "TOKEN_CHARIZE") /* 108 */ \
    X(TOKEN_ELL, "TOKEN_ELL") /* 109 */ \
    X(TOKEN_FINISHED, "TOKEN_FINISHED") /* 110 */ \
    X(TOKEN_LCHR, "TOKEN_LCHR") /* 111 */ \
    X(TOKEN_LONGCONST, "TOKEN_LONGCONST") /* 112 */ \
    X(TOKEN_LOOKAHEAD, "TOKEN_LOOKAHEAD") /* 113 */ \
    X(TOKEN_LSTR, "TOKEN_LSTR") /* 114 */ \
    X(TOKEN_NULL, "TOKEN_NULL") /* 115 */ \
    X(TOKEN_PASTE, "TOKEN_PASTE") /* 116 */ \
    X(TOKEN_RCHR, "TOKEN_RCHR") /* 117 */ \
    X(TOKEN_RSTR, "TOKEN_RSTR") /* 118 */ \
    X(TOKEN_STRINGIZE, "TOKEN_STRINGIZE") /* 119 */ \
    X(FIRST_TOKEN, "FIRST_TOKEN") /* 120 */ \
    X(ERROR_TOKEN, "ERROR_TOKEN") /* 121 */ \
    /* end */

enum token_kind : uint8_t {
#define QRX_KIND_ENUM(id, name) id,
    QRX_TOKEN_KINDS(QRX_KIND_ENUM)
#undef QRX_KIND_ENUM
    TOKEN_KIND_COUNT
};
// clang-format on
static_assert(TOKEN_KIND_COUNT == 122);
static_assert(TOKEN_IDENTIFIER == 80 && TOKEN_CHARCONST == 91 && TOKEN_CALC_FILE == 106);

// Numbers: the five kinds of numeric constant read without a splice.
constexpr bool lex_is_number(token_kind kind) {
    return kind == TOKEN_OCTCONST || kind == TOKEN_HEXCONST || kind == TOKEN_DECCONST ||
           kind == TOKEN_FLOATCONST || kind == TOKEN_PPNUM;
}
// Names and numbers, with or without a splice: the kinds from
// TOKEN_IDENTIFIER to TOKEN_PPNUM_BNL, and TOKEN_IDENTIFIER_BNL.
constexpr bool lex_is_name_or_number(token_kind kind) {
    return (kind >= TOKEN_IDENTIFIER && kind <= TOKEN_PPNUM_BNL) || kind == TOKEN_IDENTIFIER_BNL;
}

// One token with its place, as it travels between the screener and its
// callers. handle is the token's spelling (kind_text of the kind for
// END-OF-FILE).
struct pp_token {
    token_kind kind;
    text_handle handle;
    si_position position;
};

// Printable name of a kind, as every trace and dump shows it.
const char* token_kind_name(token_kind kind);

// Handle of each kind's fixed spelling, 0 where it has none. lex_initialize
// enters the keywords, the one-character punctuators that have no trigraph
// form, "??/" for TOKEN_TRI_BSLASH and a blank for FIRST_TOKEN and
// ERROR_TOKEN; the preprocessor start-up enters the remaining operators.
extern text_handle kind_text[TOKEN_KIND_COUNT];

// Fills kind_text if the text table has been cleared since the last fill
// (once per run in this program). Needs the text table started.
void lex_initialize();
// Forgets kind_text, so that a later lex_initialize fills it again.
void lex_terminate();

}  // namespace qrx
