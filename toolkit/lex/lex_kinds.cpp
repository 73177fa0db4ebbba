// Token kinds: the printable names (from the kind list in lex_kinds.h), the
// table of fixed spellings kind_text, and the lexer's start-up and shut-down.
#include "toolkit/lex/lex_kinds.h"

#include <cstring>

#include "toolkit/lex/lex_spelling.h"
#include "toolkit/text/text.h"

namespace qrx {

text_handle kind_text[TOKEN_KIND_COUNT];

namespace {

constexpr const char* kind_names[TOKEN_KIND_COUNT] = {
#define QRX_KIND_NAME(id, name) name,
    QRX_TOKEN_KINDS(QRX_KIND_NAME)
#undef QRX_KIND_NAME
};

// Clear count of the text table when kind_text was last filled; 0: never.
uint32_t lex_filled_at_clear = 0;

// The first fill enters the one-character punctuators except those that a
// trigraph stands for; the preprocessor enters those with the rest.
bool lex_entered_first(const lex_spelling& s) {
    if (s.kind <= TOKEN_WHILE) return true;
    return s.text[1] == '\0' && strchr(lex_trigraph_meaning, s.text[0]) == nullptr;
}

}  // namespace

const char* token_kind_name(token_kind kind) {
    return kind < TOKEN_KIND_COUNT ? kind_names[kind] : "[ILLEGAL TOKEN KIND]";
}

void lex_initialize() {
    const uint32_t clears = text_clear_count();
    if (clears == lex_filled_at_clear) return;
    for (text_handle& h : kind_text) h = 0;
    for (const lex_spelling& s : lex_fixed_spellings) {
        if (lex_entered_first(s)) kind_text[s.kind] = text_enter_string(s.text);
    }
    kind_text[TOKEN_TRI_BSLASH] = text_enter_string("?\?/");
    kind_text[FIRST_TOKEN] = text_enter_string(" ");
    kind_text[ERROR_TOKEN] = kind_text[FIRST_TOKEN];
    lex_filled_at_clear = clears;
}

void lex_terminate() {
    for (text_handle& h : kind_text) h = 0;
    lex_filled_at_clear = 0;
}

}  // namespace qrx
