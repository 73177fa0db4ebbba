// Lexer engine: runs the generated automaton over the reader's buffer with
// longest match and backtracking to the last accepting point, honouring the
// splice mode, and writes the token and step traces.
#include <cstdio>

#include "toolkit/lex/lex.h"
#include "toolkit/lex/lex_classes.h"
#include "toolkit/lex/lex_tables.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

namespace qrx {

uint8_t lex_ruleset = LEX_MAIN_LEXER;
const char* const lex_ruleset_name[3] = {"[ILLEGAL RULESET]", "main_lexer", "first_token_lexer"};
uint8_t lex_top_splice_flag = 0;
const uint8_t* lex_splice_flag = &lex_top_splice_flag;
uint8_t lex_text_reading = 0;

const char* lex_ruleset_text(uint8_t ruleset) {
    return ruleset <= LEX_FIRST_TOKEN_LEXER ? lex_ruleset_name[ruleset] : lex_ruleset_name[0];
}

namespace {

constexpr uint32_t LEX_MAX_COLUMN = 65535;

// Where the scan stands: the reader's read position, line and column, kept
// in locals on the fast path and written back around every call that reads
// or moves the reader.
struct lex_cursor {
    char* at;
    uint32_t line;
    uint32_t column;
};

inline lex_cursor lex_load() {
    return {si_state.read_position, si_state.line, si_state.column};
}

inline void lex_store(const lex_cursor& c) {
    si_state.read_position = c.at;
    si_state.line = c.line;
    si_state.column = c.column;
}

// Consumes the line feed under the cursor; a line feed past the longest
// column reports the line as too long, once per line feed consumed.
inline void lex_consume_newline(lex_cursor& c) {
    if (c.column > LEX_MAX_COLUMN) {
        lex_store(c);
        si_line_too_long();
    }
    ++c.line;
    c.column = 1;
    ++c.at;
}

// After a byte of 128 or above that begins no token: the bytes of 128 and
// above that follow join it, so that a character of a multibyte code (UTF-8)
// is one error token and nothing is ever written between its bytes.
void lex_consume_high_run(lex_cursor& c) {
    for (;;) {
        const auto b = static_cast<unsigned char>(*c.at);
        if (b == 0) {
            // The end of the data or of the ring: read on after the refill.
            // A NUL byte of the file, or the end of input, ends the run.
            lex_store(c);
            const char next = si_fill_to_byte();
            c = lex_load();
            if (next == '\0') break;
            continue;
        }
        if (b < 128) break;
        ++c.at;
        ++c.column;
    }
}

inline bool lex_has_class(const lex_state& s, int k) {
    return k >= s.lowest && k <= s.highest;
}

inline bool lex_is_final(const lex_state& s) {
    return s.lowest > s.highest;
}

// Backtracks to the last accepting point: in the buffer when the token's
// start is still there, else by rereading from the token's start, which the
// mark then holds again.
void lex_back_to(lex_cursor& cur, const lex_cursor& save) {
    if (si_state.lost_count == 0) {
        cur = save;
        return;
    }
    lex_store(cur);
    si_move_to_lost_mark();  // the token's start, where the mark was
    si_mark(nullptr);
    si_set_line_column(save.line, save.column);
    cur = lex_load();
}

// The rest of a token from state, the automaton's algorithm: kind is the
// last accepting kind before the current state, save the point where it was
// reached, last the current state's kind. From a start state last is
// ERROR_TOKEN; the fast path may instead hand over later, in a state of kind
// last. It hands over in a state that accepts, or after the first step: in
// either case the kind before is never used, as a stop there gives last and
// a step on makes last the kind to fall back on.
template <bool Debug>
token_kind lex_scan(uint16_t state, token_kind last, lex_cursor cur) {
    token_kind kind = ERROR_TOKEN;
    lex_cursor save = cur;
    if (Debug) {
        fprintf(fe_trace_stream, "  enter lexer: rule set=%s, start state=%d\n",
                lex_ruleset_text(lex_ruleset), state);
    }
    unsigned char c;
    for (;;) {
        c = static_cast<unsigned char>(*cur.at);
        const int k = lex_char_class[c];
        const lex_state& s = lex_states[state];
        if (!lex_has_class(s, k)) {
            if (c == '\n') {
                if (!lex_has_class(s, LEX_CLASS_NEWLINE)) break;
                const uint16_t n = lex_transitions[s.row_base + LEX_CLASS_NEWLINE];
                if (n == state) {
                    lex_consume_newline(cur);
                    continue;
                }
                state = n;
                const lex_state& ns = lex_states[n];
                if (lex_is_final(ns)) {
                    if (ns.kind == ERROR_TOKEN) break;
                    lex_consume_newline(cur);
                    lex_store(cur);
                    return ns.kind;
                }
                if (last != ERROR_TOKEN) {
                    kind = last;
                    save = cur;
                }
                lex_consume_newline(cur);
                last = ns.kind;
                continue;
            }
            if (c == 0) {
                lex_store(cur);
                si_refill();
                cur = lex_load();
                continue;
            }
            break;
        }
        const uint16_t n = lex_transitions[s.row_base + k];
        if (Debug) lex_trace_step(n, c);
        if (n == state) {
            // A self-loop (a name's body, a run of blanks, a constant's
            // body): stay in it while the next character keeps the state.
            if (!Debug) {
                const uint16_t* row = lex_transitions + s.row_base;
                const int lowest = s.lowest;
                const int highest = s.highest;
                const char* const from = cur.at;
                const char* at = from + 1;
                for (;;) {
                    const int kk = lex_char_class[static_cast<unsigned char>(*at)];
                    if (kk < lowest || kk > highest || row[kk] != state) break;
                    ++at;
                }
                cur.column += static_cast<uint32_t>(at - from);
                cur.at = const_cast<char*>(at);
                continue;
            }
            ++cur.at;
            ++cur.column;
            continue;
        }
        state = n;
        const lex_state& ns = lex_states[n];
        // A state with one class is a splice or trigraph lookahead; with
        // splice mode off the token stops there.
        if (ns.lowest >= ns.highest &&
            !(ns.lowest == ns.highest && lex_text_reading == 0 && *lex_splice_flag == 1)) {
            if (ns.kind == ERROR_TOKEN) break;
            ++cur.at;
            ++cur.column;
            lex_store(cur);
            return ns.kind;
        }
        if (last != ERROR_TOKEN) {
            kind = last;
            save = cur;
        }
        ++cur.at;
        ++cur.column;
        last = ns.kind;
    }
    // Stop: the character under the cursor is not part of the token.
    if (Debug) lex_trace_step(0, c);
    if (last != ERROR_TOKEN) {
        lex_store(cur);
        return last;
    }
    if (kind == ERROR_TOKEN) {
        lex_store(cur);
        if (si_text_length() < 1) {
            // Text that forms no token: one character, so every call moves on.
            if (c == '\n') {
                lex_consume_newline(cur);
            } else {
                ++cur.at;
                ++cur.column;
                if (c >= 128) lex_consume_high_run(cur);
            }
            lex_store(cur);
        }
        return ERROR_TOKEN;
    }
    lex_back_to(cur, save);
    lex_store(cur);
    return kind;
}

// The token read on by the automaton from the reader's position, out of
// line so that the fast path in lex_next_token stays small; *position is
// the token's start.
[[gnu::noinline]] void lex_scan_slow(token_kind* kind, const si_position* position, uint16_t state,
                                     token_kind last) {
    const token_kind k = fe_switch[FE_LEX_DEBUG] ? lex_scan<true>(state, last, lex_load())
                                                 : lex_scan<false>(state, last, lex_load());
    *kind = k;
    if (fe_switch[FE_LEX_TRACE]) lex_trace_token(k, si_text_length(), si_text(), *position);
}

// The fast path after a move to another row (LEX_RUN_MOVE + m in step),
// with the reader just before the character that moves: the runs and moves
// that follow, then the token's end or the automaton from the state reached.
[[gnu::noinline]] void lex_fast_moves(token_kind* kind, uint8_t step) {
    si_reader& r = si_state;
    char* q = r.read_position;
    uint32_t column = r.column;
    unsigned row;
    do {
        row = step - LEX_RUN_MOVE;
        const uint8_t* run = lex_fast_run[row];
        char* const from = q++;
        while ((step = run[static_cast<unsigned char>(*q)]) == LEX_RUN_MORE) ++q;
        column += static_cast<uint32_t>(q - from);
    } while (step >= LEX_RUN_MOVE);
    r.read_position = q;
    r.column = column;
    const token_kind k = lex_fast_run_kind[row];
    *kind = step == LEX_RUN_DONE ? k : lex_scan<false>(lex_fast_run_state[row], k, lex_load());
}

}  // namespace

// The fast path takes the first character by its byte (lex_fast_first) and
// the characters after it while the state stays or moves on between
// accepting states (lex_fast_run); the tables are the automaton's own
// transitions, so the token, its end and the
// position are the automaton's. What they do not settle goes to the
// automaton, from the start or from the state reached. With a trace on or
// QRX_NO_SHORTCUTS set the automaton reads every token.
void lex_next_token(token_kind* kind, si_position* position) {
    si_reader& r = si_state;
    char* const at = r.read_position;
    const uint32_t line = r.line;
    const uint32_t column = r.column;
    r.mark_position = at;
    r.mark_line = line;
    r.mark_column = column;
    r.lost_count = 0;
    *position = {line, static_cast<uint16_t>(column < LEX_MAX_COLUMN ? column : LEX_MAX_COLUMN),
                 r.stream};
    const uint8_t ruleset = lex_ruleset;
    if ((fe_switch[FE_LEX_DEBUG] | fe_switch[FE_LEX_TRACE] | fe_switch[FE_NO_SHORTCUTS]) == 0 &&
        ruleset - 1u <= LEX_FIRST_TOKEN_LEXER - 1u) {
        const uint16_t first = lex_fast_first[ruleset - 1][static_cast<unsigned char>(*at)];
        const unsigned how = first >> 8;
        const auto k = static_cast<token_kind>(first & 0xff);
        if (how >= LEX_FAST_RUN) {
            const uint8_t* run = lex_fast_run[how - LEX_FAST_RUN];
            char* q = at + 1;
            uint8_t step;
            while ((step = run[static_cast<unsigned char>(*q)]) == LEX_RUN_MORE) ++q;
            const uint32_t end_column = column + static_cast<uint32_t>(q - at);
            r.read_position = q;
            r.column = end_column;
            if (step == LEX_RUN_DONE) {
                *kind = k;
                return;
            }
            if (step == LEX_RUN_RESUME) {
                lex_scan_slow(kind, position, lex_fast_run_state[how - LEX_FAST_RUN], k);
                return;
            }
            lex_fast_moves(kind, step);
            return;
        }
        if (how == LEX_FAST_NEWLINE && column <= LEX_MAX_COLUMN) {
            r.read_position = at + 1;
            r.line = line + 1;
            r.column = 1;
            *kind = k;
            return;
        }
    }
    lex_scan_slow(kind, position, ruleset, ERROR_TOKEN);
}

void lex_trace_step(uint16_t state, int c) {
    const lex_state& s = lex_states[state];
    fprintf(fe_trace_stream, "    lexer: state=%3d, char='", state);
    fe_trace_char(fe_trace_stream, c);
    fputc('\'', fe_trace_stream);
    if (s.kind != ERROR_TOKEN) fprintf(fe_trace_stream, " recognize %s", token_kind_name(s.kind));
    fputs(lex_is_final(s) ? " stop\n" : " continue\n", fe_trace_stream);
}

void lex_trace_token(token_kind kind, uint32_t length, const char* text, si_position position) {
    FILE* out = fe_trace_stream;
    fprintf(out, "  LEX %s,\tvalue='", token_kind_name(kind));
    for (uint32_t i = 0; i < length; ++i) fe_trace_char(out, static_cast<unsigned char>(text[i]));
    fprintf(out, "', line=%ld, col=%ld, file=%s", static_cast<long>(position.line),
            static_cast<long>(position.column), si_stream_base_name(position.stream));
    fprintf(out, ", ruleset=%s", lex_ruleset_text(lex_ruleset));
    fputs(kind >= FIRST_TOKEN ? " [discard]\n" : "\n", out);
}

}  // namespace qrx
