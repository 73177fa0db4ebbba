// Lexer engine: the two rule sets, the splice-mode flag, the table-driven
// scanner that turns the reader's characters into tokens, and its traces.
// Token kinds, kind_text and lex_initialize are in lex_kinds.h.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Rule sets; the start state of a rule set has the same number.
enum : uint8_t {
    LEX_MAIN_LEXER = 1,
    LEX_FIRST_TOKEN_LEXER = 2,
};

// Rule set used by the next lex_next_token; LEX_MAIN_LEXER at start-up.
extern uint8_t lex_ruleset;
// "[ILLEGAL RULESET]", "main_lexer", "first_token_lexer".
extern const char* const lex_ruleset_name[3];
// Name of a rule-set number; entry 0 for any number that is no rule set.
const char* lex_ruleset_text(uint8_t ruleset);

// Splice flag used while no conditional is open (0 at start).
extern uint8_t lex_top_splice_flag;
// The byte that decides splice mode: &lex_top_splice_flag while no conditional
// is open, else the flag of the innermost open conditional (kept up to date
// by the preprocessor). Splice mode is on when *lex_splice_flag == 1: then
// trigraphs and backslash-newline splices are taken inside tokens.
extern const uint8_t* lex_splice_flag;
// 1 while the preprocessor reads ordinary text, 0 (the value at start-up)
// elsewhere. While it is 1 splice mode is off whatever *lex_splice_flag
// says, so trigraphs and splices outside constants are read as their own
// characters everywhere in the text; directive lines keep the flag's rule.
extern uint8_t lex_text_reading;

// Scans one token from the read position under lex_ruleset. Sets the
// reader's mark at the token's start and returns that start in *position;
// the read position ends just after the token, whose characters are then
// available through si_text and si_text_length.
void lex_next_token(token_kind* kind, si_position* position);

// One token as lex_next_token reads it, for loops that take a token at a time.
struct lex_token {
    token_kind kind;
    si_position position;
};
inline lex_token lex_next() {
    lex_token token;
    lex_next_token(&token.kind, &token.position);
    return token;
}

// Trace lines on fe_trace_stream: one per token ("lex-trace") and one per
// automaton step ("lex-debug").
void lex_trace_token(token_kind kind, uint32_t length, const char* text, si_position position);
void lex_trace_step(uint16_t state, int c);

}  // namespace qrx
