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

// The fast path's view of the same automaton, by byte rather than by class,
// for the first step from a start state and the steps that follow it while
// the automaton merely stays in one state.
//
// lex_fast_first[rule set - 1][byte]: the low byte is a token kind, the high
// byte what the first character does:
//   LEX_FAST_SLOW     the automaton reads the token from the start;
//   LEX_FAST_NEWLINE  a line feed that is a token of the kind by itself;
//   LEX_FAST_RUN + r  the token goes on as lex_fast_run[r] says, with the
//                     kind (that of the state the first step reaches).
inline constexpr uint8_t LEX_FAST_SLOW = 0;
inline constexpr uint8_t LEX_FAST_NEWLINE = 1;
inline constexpr uint8_t LEX_FAST_RUN = 2;
extern const uint16_t lex_fast_first[2][256];

// lex_fast_run[r][byte], for the byte after the characters read so far in
// the state lex_fast_run_state[r], whose kind is lex_fast_run_kind[r]:
//   LEX_RUN_DONE      the token ends before it;
//   LEX_RUN_MORE      it belongs to the token, the state stays;
//   LEX_RUN_RESUME    the automaton goes on at it from the state;
//   LEX_RUN_MOVE + m  it belongs to the token, which goes on in row m, of
//                     a state that accepts.
// Row 0 is all LEX_RUN_DONE: the first step reached a state with no
// transitions, so the token is its first character, of the first entry's
// kind.
inline constexpr uint8_t LEX_RUN_DONE = 0;
inline constexpr uint8_t LEX_RUN_MORE = 1;
inline constexpr uint8_t LEX_RUN_RESUME = 2;
inline constexpr uint8_t LEX_RUN_MOVE = 3;
extern const uint8_t lex_fast_run[][256];
extern const uint16_t lex_fast_run_state[];
extern const token_kind lex_fast_run_kind[];
extern const uint8_t lex_fast_run_count;

}  // namespace qrx
