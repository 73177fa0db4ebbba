// Layout of the lexer automaton. The tables themselves are produced at build
// time by toolkit/lex/gen/lex_generate.cpp from the grammar written there.
// State 0 is the dead state; 1 and 2 are the start states of the two rule sets.
#pragma once

#include <cstdint>

#include "toolkit/lex/lex_kinds.h"

namespace qrx {

// One automaton state. The successor on class c is
// lex_transitions[row_base + c], valid only for lowest <= c <= highest;
// a state whose lowest exceeds its highest has no transitions and is final.
// kind is ERROR_TOKEN when the state accepts nothing.
struct lex_state {
    int8_t lowest;
    int8_t highest;
    uint16_t row_base;
    token_kind kind;
};

extern const lex_state lex_states[];
extern const uint16_t lex_state_count;
// All rows packed into one vector; entries inside a row's range that are no
// transition hold 0.
extern const uint16_t lex_transitions[];
extern const uint32_t lex_transition_count;

}  // namespace qrx
