// Lexer table generator, run at build time: builds the automaton of the rule
// sets "main_lexer" and "first_token_lexer" from the grammar below and writes
// the tables declared in toolkit/lex/lex_tables.h as a C++ source file.
// Usage: lex_generate OUTPUT.cpp [--list]   (--list prints every state)
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "toolkit/lex/lex_classes.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/lex/lex_spelling.h"
#include "toolkit/lex/lex_tables.h"

using namespace qrx;

namespace {

const char* const kind_identifier[TOKEN_KIND_COUNT] = {
#define QRX_KIND_IDENT(id, name) #id,
    QRX_TOKEN_KINDS(QRX_KIND_IDENT)
#undef QRX_KIND_IDENT
};

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "lex_generate: %s\n", what);
    exit(1);
}

// ---------------------------------------------------------------------------
// Class sets.

using class_set = uint64_t;

constexpr class_set class_bit(int c) {
    return class_set{1} << c;
}

constexpr class_set class_range(int lo, int hi) {
    class_set m = 0;
    for (int c = lo; c <= hi; ++c) m |= class_bit(c);
    return m;
}

int class_of(char c) {
    return lex_char_class[static_cast<unsigned char>(c)];
}

class_set chars(const char* s) {
    class_set m = 0;
    for (; *s != '\0'; ++s) m |= class_bit(class_of(*s));
    return m;
}

const int QUESTION_CLASS = class_of('?');
const int BACKSLASH_CLASS = class_of('\\');

// ---------------------------------------------------------------------------
// The grammar as a Thompson automaton over logical characters: characters
// after trigraph replacement and without line splices. Both are added when
// the physical automaton is built (build_physical below).

struct nfa_state {
    std::vector<std::pair<class_set, int>> edges;
    std::vector<int> eps;
    token_kind accept = ERROR_TOKEN;
    int priority = -1;
};

std::vector<nfa_state> nfa;

int nfa_new() {
    nfa.emplace_back();
    return static_cast<int>(nfa.size()) - 1;
}

struct frag {
    int in, out;
};

frag sym(class_set set) {
    int a = nfa_new(), b = nfa_new();
    nfa[a].edges.push_back({set, b});
    return {a, b};
}

frag seq(std::initializer_list<frag> parts) {
    const frag* p = parts.begin();
    frag whole = *p;
    for (++p; p != parts.end(); ++p) {
        nfa[whole.out].eps.push_back(p->in);
        whole.out = p->out;
    }
    return whole;
}

frag alt(std::initializer_list<frag> parts) {
    int a = nfa_new(), b = nfa_new();
    for (const frag& f : parts) {
        nfa[a].eps.push_back(f.in);
        nfa[f.out].eps.push_back(b);
    }
    return {a, b};
}

frag star(frag f) {
    int a = nfa_new(), b = nfa_new();
    nfa[a].eps.push_back(f.in);
    nfa[a].eps.push_back(b);
    nfa[f.out].eps.push_back(f.in);
    nfa[f.out].eps.push_back(b);
    return {a, b};
}

frag plus(frag f) {
    int a = nfa_new(), b = nfa_new();
    nfa[a].eps.push_back(f.in);
    nfa[f.out].eps.push_back(f.in);
    nfa[f.out].eps.push_back(b);
    return {a, b};
}

frag opt(frag f) {
    int a = nfa_new(), b = nfa_new();
    nfa[a].eps.push_back(f.in);
    nfa[a].eps.push_back(b);
    nfa[f.out].eps.push_back(b);
    return {a, b};
}

frag text(const char* s) {
    frag whole = sym(class_bit(class_of(*s)));
    for (++s; *s != '\0'; ++s) whole = seq({whole, sym(class_bit(class_of(*s)))});
    return whole;
}

// Several rules may accept the same text; the highest priority wins. Only
// the pp-number family overlaps: its classified kinds beat TOKEN_PPNUM.
constexpr int PRIORITY_PPNUM = 0;
constexpr int PRIORITY_PLAIN = 1;
constexpr int PRIORITY_NUMBER = 2;

void rule(int root, frag f, token_kind kind, int priority = PRIORITY_PLAIN) {
    nfa[root].eps.push_back(f.in);
    nfa[f.out].accept = kind;
    nfa[f.out].priority = priority;
}

const class_set NEWLINE = class_bit(LEX_CLASS_NEWLINE);
const class_set END = class_bit(LEX_CLASS_END);
// Every character that may stand inside a constant: any but NUL (class 0),
// the line feed and the end character; bytes of 128 and above included.
const class_set ANY = (class_range(1, LEX_CLASS_OTHER) & ~NEWLINE) | class_bit(LEX_CLASS_HIGH);

// A character or string constant: the quote, characters other than the
// quote, backslash and line feed or a backslash and any character but a line
// feed, the quote.
frag quoted(char quote) {
    const class_set q = class_bit(class_of(quote));
    const class_set body = ANY & ~q & ~class_bit(BACKSLASH_CLASS);
    frag escape = seq({sym(class_bit(BACKSLASH_CLASS)), sym(ANY)});
    return seq({sym(q), star(alt({sym(body), escape})), sym(q)});
}

struct grammar_roots {
    int main_root;
    int first_root;
};

// The grammar of both rule sets (longest match; see the rule comments).
grammar_roots build_grammar() {
    const int main_root = nfa_new();
    const int first_root = nfa_new();
    const class_set letter = class_range(class_of('X'), class_of('A'));  // letters and '_'
    const class_set digit = chars("0123456789");
    const class_set idchar = letter | digit;
    const class_set dollar = chars("$");
    const class_set blank = chars(" \t");
    const class_set other_blank = chars("\v\f\r");

    // First-token rule set: one character of any class but 0 and the bytes
    // of 128 and above, or the end.
    rule(first_root, sym(class_range(1, LEX_CLASS_OTHER)), FIRST_TOKEN);
    rule(first_root, sym(END), TOKEN_END_OF_FILE);

    rule(main_root, sym(END), TOKEN_END_OF_FILE);
    // Layout: a blank run ending in a line feed is one newline token.
    rule(main_root, seq({star(sym(blank)), sym(NEWLINE)}), TOKEN_NEWLINE);
    rule(main_root, plus(sym(blank)), TOKEN_HORIZ_WHITESPACE);
    rule(main_root, seq({sym(other_blank), star(sym(other_blank | blank))}),
         TOKEN_OTHER_WHITESPACE);

    // Names; one with a dollar sign anywhere is told apart.
    rule(main_root, seq({sym(letter), star(sym(idchar))}), TOKEN_IDENTIFIER);
    rule(main_root,
         alt({seq({sym(letter), star(sym(idchar)), sym(dollar), star(sym(idchar | dollar))}),
              seq({sym(dollar), star(sym(idchar | dollar))})}),
         TOKEN_IDENTIFIER_DOL);

    // Constants, with the wide prefix L.
    rule(main_root, quoted('\''), TOKEN_CHARCONST);
    rule(main_root, seq({text("L"), quoted('\'')}), TOKEN_CHARCONST);
    rule(main_root, quoted('"'), TOKEN_STRINGCONST);
    rule(main_root, seq({text("L"), quoted('"')}), TOKEN_STRINGCONST);

    // The pp-number family: every pp-number is TOKEN_PPNUM unless it has
    // one of the classified forms.
    const class_set exponent_letter = chars("eE");
    const class_set sign = chars("+-");
    auto digits = [&] { return plus(sym(digit)); };
    auto int_suffix = [&] {
        return opt(alt({seq({sym(chars("uU")), opt(sym(chars("lL")))}),
                        seq({sym(chars("lL")), opt(sym(chars("uU")))})}));
    };
    auto exponent = [&] { return seq({sym(exponent_letter), opt(sym(sign)), digits()}); };
    auto float_suffix = [&] { return opt(sym(chars("fFlL"))); };
    rule(main_root,
         seq({alt({sym(digit), seq({text("."), sym(digit)})}),
              star(alt({sym(idchar | chars(".")), seq({sym(exponent_letter), sym(sign)})}))}),
         TOKEN_PPNUM, PRIORITY_PPNUM);
    rule(main_root, seq({sym(chars("123456789")), star(sym(digit)), int_suffix()}), TOKEN_DECCONST,
         PRIORITY_NUMBER);
    rule(main_root, seq({text("0"), star(sym(chars("01234567"))), int_suffix()}), TOKEN_OCTCONST,
         PRIORITY_NUMBER);
    rule(main_root,
         seq({text("0"), sym(chars("xX")), plus(sym(digit | chars("abcdefABCDEF"))), int_suffix()}),
         TOKEN_HEXCONST, PRIORITY_NUMBER);
    rule(main_root,
         alt({seq({digits(), text("."), star(sym(digit)), opt(exponent()), float_suffix()}),
              seq({text("."), digits(), opt(exponent()), float_suffix()}),
              seq({digits(), exponent(), float_suffix()})}),
         TOKEN_FLOATCONST, PRIORITY_NUMBER);

    // Punctuators, the sharp signs, the comment opener and the splice.
    for (const lex_spelling& s : lex_fixed_spellings) {
        if (s.kind >= TOKEN_AMP) rule(main_root, text(s.text), s.kind);
    }
    rule(main_root, text("#"), TOKEN_SHARP);
    rule(main_root, text("##"), TOKEN_SHARP_SHARP);
    rule(main_root, text("/*"), TOKEN_COMMENT);
    rule(main_root, seq({text("\\"), sym(NEWLINE)}), TOKEN_BSLASH_NL);
    return {main_root, first_root};
}

// ---------------------------------------------------------------------------
// Deterministic automaton over logical characters (subset construction).

struct logical_state {
    std::array<int, LEX_CLASS_COUNT> next;  // -1: no transition
    token_kind kind;
};

std::vector<logical_state> logical;

std::vector<int> eps_closure(std::vector<int> set) {
    std::vector<bool> seen(nfa.size());
    std::vector<int> work = set;
    for (int s : set) seen[s] = true;
    while (!work.empty()) {
        int s = work.back();
        work.pop_back();
        for (int t : nfa[s].eps) {
            if (!seen[t]) {
                seen[t] = true;
                set.push_back(t);
                work.push_back(t);
            }
        }
    }
    std::sort(set.begin(), set.end());
    return set;
}

token_kind accepted_kind(const std::vector<int>& set) {
    token_kind kind = ERROR_TOKEN;
    int priority = -1;
    for (int s : set) {
        if (nfa[s].accept == ERROR_TOKEN) continue;
        if (nfa[s].priority > priority) {
            kind = nfa[s].accept;
            priority = nfa[s].priority;
        } else if (nfa[s].priority == priority && nfa[s].accept != kind) {
            fail("two rules of equal priority accept the same text");
        }
    }
    return kind;
}

// Returns the logical start states of the main and first-token rule sets.
std::pair<int, int> build_logical(grammar_roots roots) {
    std::map<std::vector<int>, int> index;
    std::vector<std::vector<int>> sets;
    auto add = [&](std::vector<int> set) {
        if (set.empty()) return -1;
        auto [it, fresh] = index.emplace(set, static_cast<int>(sets.size()));
        if (fresh) {
            sets.push_back(set);
            logical.push_back({{}, accepted_kind(set)});
        }
        return it->second;
    };
    const int main_start = add(eps_closure({roots.main_root}));
    const int first_start = add(eps_closure({roots.first_root}));
    for (size_t i = 0; i < sets.size(); ++i) {
        for (int c = 0; c < LEX_CLASS_COUNT; ++c) {
            std::vector<int> moved;
            for (int s : sets[i]) {
                for (auto [set, target] : nfa[s].edges) {
                    if ((set & class_bit(c)) != 0) moved.push_back(target);
                }
            }
            std::sort(moved.begin(), moved.end());
            moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
            const int n = add(eps_closure(moved));
            logical[i].next[c] = n;
        }
    }
    return {main_start, first_start};
}

// ---------------------------------------------------------------------------
// The physical automaton: the logical one read through trigraph replacement
// and line splicing. A state is a logical state plus what has been read but
// not yet given to the grammar, so a trigraph or a splice is recognised only
// when it is complete and otherwise its characters count as themselves.

struct reading {
    int s;      // logical state; -1 once the text can no longer form a token
    uint8_t q;  // question marks read, not yet given to the grammar (0 to 2)
    bool b;     // a backslash inside a token, waiting to see a line feed
    bool sp;    // the token contains a splice
    bool tr;    // the text read so far ends in a splice
    bool tri;   // the text is the trigraph ??/ alone, at the start of a token
    bool raw;   // first-token rule set: characters go to the grammar unchanged
};

uint64_t reading_key(const reading& r) {
    if (r.s < 0) return UINT64_MAX;
    return static_cast<uint64_t>(r.s) | uint64_t{r.q} << 32 | uint64_t{r.b} << 40 |
           uint64_t{r.sp} << 41 | uint64_t{r.tr} << 42 | uint64_t{r.tri} << 43 |
           uint64_t{r.raw} << 44;
}

int logical_main_start = -1;
int logical_after_backslash = -1;  // the backslash of TOKEN_BSLASH_NL

// A splice may stand anywhere inside a token, not before its first
// character and not inside the splice token itself.
bool splice_allowed(int s) {
    return s != logical_main_start && s != logical_after_backslash;
}

token_kind spliced_kind(token_kind k) {
    switch (k) {
        case TOKEN_IDENTIFIER:
            return TOKEN_IDENTIFIER_BNL;
        case TOKEN_OCTCONST:
            return TOKEN_OCTCONST_BNL;
        case TOKEN_HEXCONST:
            return TOKEN_HEXCONST_BNL;
        case TOKEN_DECCONST:
            return TOKEN_DECCONST_BNL;
        case TOKEN_FLOATCONST:
            return TOKEN_FLOATCONST_BNL;
        case TOKEN_PPNUM:
            return TOKEN_PPNUM_BNL;
        case TOKEN_CHARCONST:
            return TOKEN_CHARCONST_BNL;
        case TOKEN_STRINGCONST:
            return TOKEN_STRINGCONST_BNL;
        default:
            return k;
    }
}

// Gives one logical character to the grammar, recognising splices.
reading feed(reading r, int x) {
    if (r.s < 0) return r;
    r.tri = false;
    if (splice_allowed(r.s)) {
        if (r.b) {
            r.b = false;
            if (x == LEX_CLASS_NEWLINE) {
                r.sp = true;
                r.tr = true;
                return r;
            }
            r.s = logical[r.s].next[BACKSLASH_CLASS];
            r.tr = false;
            if (r.s < 0) return r;
        }
        if (x == BACKSLASH_CLASS) {
            r.b = true;
            return r;
        }
    }
    r.s = logical[r.s].next[x];
    r.tr = false;
    return r;
}

int trigraph_meaning(int c) {
    for (int i = 0; lex_trigraph_last[i] != '\0'; ++i) {
        if (class_of(lex_trigraph_last[i]) == c) return class_of(lex_trigraph_meaning[i]);
    }
    return -1;
}

// Reads one physical character of class c.
reading step(reading r, int c) {
    if (r.s < 0) return r;
    if (r.raw) {
        r.s = logical[r.s].next[c];
        return r;
    }
    const int Q = QUESTION_CLASS;
    if (r.q == 0) {
        if (c == Q) {
            r.q = 1;
            return r;
        }
        return feed(r, c);
    }
    if (r.q == 1) {
        if (c == Q) {
            r.q = 2;
            return r;
        }
        r.q = 0;
        return feed(feed(r, Q), c);
    }
    const int meaning = trigraph_meaning(c);
    if (meaning >= 0) {
        const bool at_start = r.s == logical_main_start;
        r.q = 0;
        r = feed(r, meaning);
        if (at_start && meaning == BACKSLASH_CLASS) r.tri = true;
        return r;
    }
    if (c == Q) {  // ??? : the first question mark is itself, two stay pending
        r = feed(r, Q);
        r.q = 2;
        return r;
    }
    r.q = 0;
    return feed(feed(feed(r, Q), Q), c);
}

// The kind of the token if it ended here: what is pending counts as itself.
token_kind reading_kind(const reading& r) {
    if (r.s < 0) return ERROR_TOKEN;
    if (r.raw) return logical[r.s].kind;
    if (r.tri && r.q == 0) return TOKEN_TRI_BSLASH;
    int s = r.s;
    bool trailing_splice = r.tr;
    if (r.b) {
        s = logical[s].next[BACKSLASH_CLASS];
        trailing_splice = false;
    }
    for (int i = 0; i < r.q && s >= 0; ++i) {
        s = logical[s].next[QUESTION_CLASS];
        trailing_splice = false;
    }
    if (s < 0 || trailing_splice) return ERROR_TOKEN;
    const token_kind k = logical[s].kind;
    if (k == ERROR_TOKEN) return k;
    return r.sp ? spliced_kind(k) : k;
}

struct dfa_state {
    std::array<int, LEX_CLASS_COUNT> next;  // 0: no transition (the dead state)
    token_kind kind;
};

// Explores every reading from the two start readings; index 0 is the dead
// state, 1 and 2 the starts. Readings that cannot reach an accepting one
// are folded into the dead state.
std::vector<dfa_state> build_physical(int main_start, int first_start) {
    std::map<uint64_t, int> index;
    std::vector<reading> readings;
    std::vector<dfa_state> dfa;
    auto add = [&](const reading& r) {
        const uint64_t key = reading_key(r);
        if (key == UINT64_MAX) return 0;
        auto [it, fresh] = index.emplace(key, static_cast<int>(dfa.size()));
        if (fresh) {
            readings.push_back(r);
            dfa.push_back({{}, reading_kind(r)});
        }
        return it->second;
    };
    readings.push_back({-1, 0, false, false, false, false, false});
    dfa.push_back({{}, ERROR_TOKEN});
    add({main_start, 0, false, false, false, false, false});
    add({first_start, 0, false, false, false, false, true});
    for (size_t i = 1; i < dfa.size(); ++i) {
        for (int c = 1; c < LEX_CLASS_COUNT; ++c) {
            const int n = add(step(readings[i], c));
            dfa[i].next[c] = n;
        }
    }
    // Liveness: a state is live when an accepting state can be reached.
    std::vector<bool> live(dfa.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 1; i < dfa.size(); ++i) {
            if (live[i]) continue;
            bool l = dfa[i].kind != ERROR_TOKEN;
            for (int c = 1; c < LEX_CLASS_COUNT && !l; ++c) l = live[dfa[i].next[c]];
            if (l) {
                live[i] = true;
                changed = true;
            }
        }
    }
    if (!live[1] || !live[2]) fail("a start state accepts nothing");
    for (dfa_state& d : dfa) {
        for (int& n : d.next) {
            if (!live[n]) n = 0;
        }
    }
    return dfa;
}

// Merges equivalent states (partition refinement) and renumbers: 0 dead,
// 1 and 2 the starts, the rest in breadth-first order.
std::vector<dfa_state> minimize(const std::vector<dfa_state>& dfa) {
    const size_t n = dfa.size();
    std::vector<int> block(n);
    size_t blocks = 0;
    for (;;) {
        std::map<std::vector<int>, int> signature_block;
        std::vector<int> refined(n);
        for (size_t i = 0; i < n; ++i) {
            std::vector<int> sig;
            sig.push_back(i == 0 ? -1 : dfa[i].kind);
            if (blocks != 0) {
                sig.push_back(block[i]);
                for (int c = 1; c < LEX_CLASS_COUNT; ++c) sig.push_back(block[dfa[i].next[c]]);
            }
            auto [it, fresh] =
                signature_block.emplace(sig, static_cast<int>(signature_block.size()));
            refined[i] = it->second;
        }
        const bool stable = signature_block.size() == blocks;
        block = refined;
        blocks = signature_block.size();
        if (stable) break;
    }
    std::vector<int> number(blocks, -1);
    std::vector<int> order;
    auto visit = [&](int s) {
        if (number[block[s]] < 0) {
            number[block[s]] = static_cast<int>(order.size());
            order.push_back(s);
        }
    };
    visit(0);
    visit(1);
    visit(2);
    for (size_t k = 1; k < order.size(); ++k) {
        for (int c = 1; c < LEX_CLASS_COUNT; ++c) visit(dfa[order[k]].next[c]);
    }
    if (number[block[0]] != 0 || number[block[1]] != 1 || number[block[2]] != 2) {
        fail("the start states are not distinct");
    }
    std::vector<dfa_state> out(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        out[k].kind = dfa[order[k]].kind;
        for (int c = 0; c < LEX_CLASS_COUNT; ++c) {
            out[k].next[c] = c == 0 ? 0 : number[block[dfa[order[k]].next[c]]];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Table layout: each row covers its lowest to highest class and is placed at
// the first base where it agrees with the rows already placed.

struct row {
    int lowest, highest, base;
};

std::vector<row> pack(const std::vector<dfa_state>& dfa, std::vector<int>& packed) {
    std::vector<row> rows(dfa.size());
    std::vector<int> slot;  // -1: free
    for (size_t s = 0; s < dfa.size(); ++s) {
        int lo = LEX_CLASS_COUNT, hi = -1;
        for (int c = 0; c < LEX_CLASS_COUNT; ++c) {
            if (dfa[s].next[c] != 0) {
                lo = std::min(lo, c);
                hi = std::max(hi, c);
            }
        }
        if (hi < 0) {
            rows[s] = {1, 0, 0};
            continue;
        }
        for (int base = 0;; ++base) {
            if (slot.size() < static_cast<size_t>(base + hi + 1)) slot.resize(base + hi + 1, -1);
            bool fits = true;
            for (int c = lo; c <= hi && fits; ++c) {
                const int v = slot[base + c];
                fits = v < 0 || v == dfa[s].next[c];
            }
            if (!fits) continue;
            for (int c = lo; c <= hi; ++c) slot[base + c] = dfa[s].next[c];
            rows[s] = {lo, hi, base};
            break;
        }
    }
    packed.clear();
    for (int v : slot) packed.push_back(v < 0 ? 0 : v);
    return rows;
}

// ---------------------------------------------------------------------------
// Properties the engine relies on; a violation is a fault in the grammar.

void check(const std::vector<dfa_state>& dfa, const std::vector<row>& rows) {
    if (dfa.size() > 65535) fail("too many states for 16-bit state numbers");
    if (rows[0].lowest <= rows[0].highest || dfa[0].kind != ERROR_TOKEN) {
        fail("state 0 is not dead");
    }
    for (size_t s = 1; s < dfa.size(); ++s) {
        // The end character must never be read past: only a start state may
        // take it, and what it leads to has no transitions.
        if (s > 2 && dfa[s].next[LEX_CLASS_END] != 0) fail("a token continues past the end");
        const row& r = rows[s];
        if (r.lowest == r.highest) {
            // A state with one class is where a splice or trigraph may
            // follow; with splice mode off the engine stops there.
            const int c = r.lowest;
            if (c != QUESTION_CLASS && c != class_of('/') && c != LEX_CLASS_NEWLINE) {
                fail("a one-class state that is no splice or trigraph lookahead");
            }
        }
    }
    if (rows[1].lowest > rows[1].highest || rows[2].lowest > rows[2].highest) {
        fail("a start state has no transitions");
    }
    if (dfa[dfa[1].next[LEX_CLASS_END]].kind != TOKEN_END_OF_FILE ||
        rows[dfa[1].next[LEX_CLASS_END]].lowest <= rows[dfa[1].next[LEX_CLASS_END]].highest) {
        fail("the end character is not a final END-OF-FILE");
    }
}

// ---------------------------------------------------------------------------
// Fast path tables (see lex_tables.h): the automaton's own decisions, by
// byte, for the first step from a start state, for the steps that follow it
// while the state stays and for moves between accepting states; whatever
// else may happen there (a refill at NUL, a line feed to count, the stop of
// a state that accepts nothing, a lookahead state) is left to the automaton.

struct fast_tables {
    std::array<std::array<int, 256>, 2> first;
    std::vector<std::array<int, 256>> run;
    std::vector<int> run_state;
    std::vector<int> run_kind;
};

bool is_final(const std::vector<row>& rows, int s) {
    return rows[s].lowest > rows[s].highest;
}

// The class the engine looks a byte up in: a line feed in its own column.
int engine_class(int b) {
    return b == '\n' ? LEX_CLASS_NEWLINE : lex_char_class[b];
}

// Rows are numbered as they are first needed; state_row gives a state its
// row, filled when the worklist reaches it.
class fast_builder {
  public:
    fast_builder(const std::vector<dfa_state>& dfa, const std::vector<row>& rows)
        : dfa_(dfa), rows_(rows) {
        t_.run.push_back({});  // all LEX_RUN_DONE
        t_.run_state.push_back(0);
        t_.run_kind.push_back(ERROR_TOKEN);
    }

    fast_tables build() {
        for (int st = 1; st <= 2; ++st) {
            if (dfa_[st].kind != ERROR_TOKEN) fail("a start state accepts the empty text");
            for (int b = 0; b < 256; ++b) t_.first[st - 1][b] = first_step(st, b);
        }
        for (size_t r = 1; r < t_.run.size(); ++r) {
            const int s = t_.run_state[r];
            std::array<int, 256> steps{};
            for (int b = 0; b < 256; ++b) steps[b] = run_step(s, b);
            t_.run[r] = steps;
        }
        if (LEX_FAST_RUN + t_.run.size() > 256) fail("too many fast-path rows");
        return t_;
    }

  private:
    // A state the fast loop may stand in: more than one class, so no
    // lookahead, and transitions, so not final.
    bool runnable(int s) const { return s != 0 && rows_[s].lowest < rows_[s].highest; }

    int state_row(int s) {
        auto [it, fresh] = row_of_.emplace(s, static_cast<int>(t_.run.size()));
        if (fresh) {
            t_.run.push_back({});
            t_.run_state.push_back(s);
            t_.run_kind.push_back(dfa_[s].kind);
        }
        return it->second;
    }

    int first_step(int st, int b) {
        const int n = dfa_[st].next[engine_class(b)];
        if (b == 0 || n == 0 || n == st) return LEX_FAST_SLOW << 8;
        const int kind = dfa_[n].kind;
        if (b == '\n') {
            const bool token = is_final(rows_, n) && kind != ERROR_TOKEN;
            return token ? LEX_FAST_NEWLINE << 8 | kind : LEX_FAST_SLOW << 8;
        }
        if (is_final(rows_, n)) return kind != ERROR_TOKEN ? LEX_FAST_RUN << 8 | kind : 0;
        if (!runnable(n)) return LEX_FAST_SLOW << 8;
        return (LEX_FAST_RUN + state_row(n)) << 8 | kind;
    }

    // A move goes to a state that accepts: a stop there gives its kind, and
    // should the automaton go on from it, the kind before is never used.
    int run_step(int s, int b) {
        if (b == 0) return LEX_RUN_RESUME;
        const int n = dfa_[s].next[engine_class(b)];
        if (n == s) return b == '\n' ? LEX_RUN_RESUME : LEX_RUN_MORE;
        if (n == 0) return dfa_[s].kind != ERROR_TOKEN ? LEX_RUN_DONE : LEX_RUN_RESUME;
        if (b != '\n' && runnable(n) && dfa_[n].kind != ERROR_TOKEN &&
            LEX_RUN_MOVE + t_.run.size() < 256) {
            return LEX_RUN_MOVE + state_row(n);
        }
        return LEX_RUN_RESUME;
    }

    const std::vector<dfa_state>& dfa_;
    const std::vector<row>& rows_;
    fast_tables t_;
    std::map<int, int> row_of_;
};

void write_fast(FILE* out, const fast_tables& t) {
    fprintf(out, "const uint16_t lex_fast_first[2][256] = {\n");
    for (const auto& first : t.first) {
        fprintf(out, "    {");
        for (int b = 0; b < 256; ++b) {
            fprintf(out, "%s0x%04x,", b % 12 == 0 ? "\n        " : " ", first[b]);
        }
        fprintf(out, "\n    },\n");
    }
    fprintf(out, "};\n\nconst uint8_t lex_fast_run_count = %zu;\n\n", t.run.size());
    fprintf(out, "const uint16_t lex_fast_run_state[] = {");
    for (int s : t.run_state) fprintf(out, " %d,", s);
    fprintf(out, "};\n\nconst token_kind lex_fast_run_kind[] = {");
    for (int k : t.run_kind) fprintf(out, " %s,", kind_identifier[k]);
    fprintf(out, "};\n\nconst uint8_t lex_fast_run[][256] = {\n");
    for (size_t r = 0; r < t.run.size(); ++r) {
        if (r == 0) {
            fprintf(out, "    {  // after a first step to a state without transitions");
        } else {
            fprintf(out, "    {  // state %d", t.run_state[r]);
        }
        for (int b = 0; b < 256; ++b)
            fprintf(out, "%s%d,", b % 32 == 0 ? "\n        " : " ", t.run[r][b]);
        fprintf(out, "\n    },\n");
    }
    fprintf(out, "};\n\n");
}

void write_tables(FILE* out, const std::vector<dfa_state>& dfa, const std::vector<row>& rows,
                  const std::vector<int>& packed) {
    fprintf(out,
            "// Lexer automaton generated by lex_generate from the grammar in\n"
            "// toolkit/lex/gen/lex_generate.cpp: %zu states. Do not edit.\n"
            "#include \"toolkit/lex/lex_tables.h\"\n\nnamespace qrx {\n\n",
            dfa.size());
    fprintf(out, "const uint16_t lex_state_count = %zu;\n\n", dfa.size());
    fprintf(out, "const lex_state lex_states[] = {\n");
    for (size_t s = 0; s < dfa.size(); ++s) {
        fprintf(out, "    {%d, %d, %d, %s},  // %zu\n", rows[s].lowest, rows[s].highest,
                rows[s].base, kind_identifier[dfa[s].kind], s);
    }
    fprintf(out, "};\n\nconst uint32_t lex_transition_count = %zu;\n\n", packed.size());
    fprintf(out, "const uint16_t lex_transitions[] = {");
    for (size_t i = 0; i < packed.size(); ++i) {
        fprintf(out, "%s%d,", i % 16 == 0 ? "\n    " : " ", packed[i]);
    }
    fprintf(out, "\n};\n\n");
    write_fast(out, fast_builder(dfa, rows).build());
    fprintf(out, "}  // namespace qrx\n");
}

void list_states(const std::vector<dfa_state>& dfa, const std::vector<row>& rows) {
    for (size_t s = 0; s < dfa.size(); ++s) {
        printf("%4zu %-24s [%2d..%2d]", s, kind_identifier[dfa[s].kind], rows[s].lowest,
               rows[s].highest);
        for (int c = 1; c < LEX_CLASS_COUNT; ++c) {
            if (dfa[s].next[c] != 0) printf(" %d>%d", c, dfa[s].next[c]);
        }
        printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: lex_generate OUTPUT.cpp [--list]");
    const grammar_roots roots = build_grammar();
    const auto [main_start, first_start] = build_logical(roots);
    logical_main_start = main_start;
    logical_after_backslash = logical[main_start].next[BACKSLASH_CLASS];
    const std::vector<dfa_state> dfa = minimize(build_physical(main_start, first_start));
    std::vector<int> packed;
    const std::vector<row> rows = pack(dfa, packed);
    check(dfa, rows);
    if (argc > 2 && strcmp(argv[2], "--list") == 0) list_states(dfa, rows);
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) fail("cannot open the output file");
    write_tables(out, dfa, rows, packed);
    if (fclose(out) != 0) fail("cannot write the output file");
    printf("lex_generate: %zu states, %zu transition entries\n", dfa.size(), packed.size());
    return 0;
}
