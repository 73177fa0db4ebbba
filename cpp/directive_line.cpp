// The reader of a directive line: one loop over the lexer's tokens that
// passes over splices, blanks, comments and vertical white space as the
// directive's rules say, interns what they ask for, and checks or skips the
// end of the line.
#include "cpp/directive_line.h"

#include <array>

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/expand.h"
#include "cpp/expression.h"
#include "cpp/macro_call.h"
#include "cpp/plain_line.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/lex/lex_spelling.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

// ---------------------------------------------------------------------------
// The quick token reader: the tokens most directive lines are made of (blank
// runs, line feeds, names, digit strings, punctuators and sharp signs) taken
// straight from the reader's buffer, the rest left to the lexer. A token is taken
// only when the byte after it is buffered and can neither continue it nor
// turn it into something else (a splice, a trigraph, a '$', a constant's
// prefix or quote, a comment); then the lexer would read the same token.

enum quick_class : uint8_t {
    QUICK_SLOW,
    QUICK_BLANK,
    QUICK_NEWLINE,
    QUICK_NAME,
    QUICK_DIGIT,
    QUICK_PUNCT,
    QUICK_SHARP,
};

// Bytes that end a name for certain: no name character, '$', quote,
// backslash, '?' or NUL.
constexpr std::array<bool, 256> make_name_ends() {
    std::array<bool, 256> t{};
    for (const unsigned char c : std::string_view(" \t\n\v\f\r-+*/<>()|&!=~^%,:;{}[]#."))
        t[c] = true;
    return t;
}
constexpr std::array<bool, 256> name_ends = make_name_ends();

// A digit string is also continued by '.'.
constexpr std::array<bool, 256> make_number_ends() {
    std::array<bool, 256> t = make_name_ends();
    t['.'] = false;
    return t;
}
constexpr std::array<bool, 256> number_ends = make_number_ends();

constexpr std::array<uint8_t, 256> make_quick_classes() {
    std::array<uint8_t, 256> t{};
    t[' '] = t['\t'] = QUICK_BLANK;
    t['\n'] = QUICK_NEWLINE;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = QUICK_NAME;
    t['_'] = QUICK_NAME;
    for (int c = '0'; c <= '9'; ++c) t[c] = QUICK_DIGIT;
    // '.' may begin a number, '?' a trigraph.
    for (const unsigned char c : std::string_view("-+*/<>()|&!=~^%,:;{}[]")) t[c] = QUICK_PUNCT;
    t['#'] = QUICK_SHARP;
    return t;
}
constexpr std::array<uint8_t, 256> quick_classes = make_quick_classes();

// Punctuators of one and two bytes by their bytes (0: none, else the kind
// less TOKEN_AMP plus one), and the three-byte ones.
struct punctuator_table {
    std::array<uint8_t, 128> one{};
    std::array<uint8_t, 128 * 128> two{};
    std::array<lex_spelling, 8> three{};
    size_t three_count = 0;
};

constexpr punctuator_table make_punctuators() {
    punctuator_table t{};
    for (const lex_spelling& p : lex_fixed_spellings) {
        if (p.kind < TOKEN_AMP) continue;
        const std::string_view text(p.text);
        const auto code = static_cast<uint8_t>(p.kind - TOKEN_AMP + 1);
        if (text.size() == 1) t.one[static_cast<unsigned char>(text[0])] = code;
        if (text.size() == 2) {
            t.two[static_cast<unsigned char>(text[0]) * 128 + static_cast<unsigned char>(text[1])] =
                code;
        }
        if (text.size() == 3) t.three[t.three_count++] = p;
    }
    return t;
}
constexpr punctuator_table punctuators = make_punctuators();

// The longest punctuator spelt at s, whose first byte is one, and its
// length in *length.
token_kind read_punctuator(const unsigned char* s, uint32_t* length) {
    const uint8_t two = s[1] < 128 ? punctuators.two[s[0] * 128 + s[1]] : 0;
    if (two == 0) {
        *length = 1;
        return static_cast<token_kind>(TOKEN_AMP + punctuators.one[s[0]] - 1);
    }
    for (size_t i = 0; i < punctuators.three_count; ++i) {
        const lex_spelling& p = punctuators.three[i];
        if (static_cast<unsigned char>(p.text[0]) == s[0] &&
            static_cast<unsigned char>(p.text[1]) == s[1] &&
            static_cast<unsigned char>(p.text[2]) == s[2]) {
            *length = 3;
            return p.kind;
        }
    }
    *length = 2;
    return static_cast<token_kind>(TOKEN_AMP + two - 1);
}

// The lexeme mark set `offset` bytes after the read position, on the same
// line, as the lexer sets it at the start of a token.
inline void mark_ahead(si_reader& r, size_t offset) {
    r.mark_position = r.read_position + offset;
    r.mark_line = r.line;
    r.mark_column = r.column + static_cast<uint32_t>(offset);
    r.lost_count = 0;
}

// Reads the token at the read position when it is one of the quick ones,
// as lex_next_token would; false (nothing moved) otherwise.
bool quick_token(token_kind* kind, si_position* position) {
    si_reader& r = si_state;
    if (r.read_position >= r.fill_end || r.column > SI_MAX_COLUMN - SI_BUFFER_SIZE) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(r.read_position);
    uint32_t n = 0;
    token_kind k;
    switch (quick_classes[s[0]]) {
        case QUICK_BLANK:
            n = 1;
            while (s[n] == ' ' || s[n] == '\t') ++n;
            if (s[n] == '\n') {
                k = TOKEN_NEWLINE;
                break;
            }
            if (s[n] == '\0' || s[n] == '\\' || s[n] == '?') return false;
            k = TOKEN_HORIZ_WHITESPACE;
            break;
        case QUICK_NEWLINE:
            k = TOKEN_NEWLINE;
            break;
        case QUICK_NAME:
            n = 1;
            while (cpp_name_chars.has[s[n]]) ++n;
            if (!name_ends[s[n]]) return false;
            k = TOKEN_IDENTIFIER;
            break;
        case QUICK_DIGIT: {
            n = 1;
            bool octal = true;
            while (quick_classes[s[n]] == QUICK_DIGIT) {
                if (s[n] >= '8') octal = false;
                ++n;
            }
            if (!number_ends[s[n]]) return false;
            k = s[0] != '0' ? TOKEN_DECCONST : octal ? TOKEN_OCTCONST : TOKEN_PPNUM;
            break;
        }
        case QUICK_PUNCT:
            k = read_punctuator(s, &n);
            if (s[n] == '\0' || s[n] == '?' || s[n] == '\\' || (s[0] == '/' && s[1] == '*')) {
                return false;
            }
            break;
        case QUICK_SHARP:
            n = s[1] == '#' ? 2 : 1;
            k = n == 2 ? TOKEN_SHARP_SHARP : TOKEN_SHARP;
            if (s[n] == '\0' || s[n] == '?' || s[n] == '\\') return false;
            break;
        default:
            return false;
    }
    mark_ahead(r, 0);
    *position = {r.line, static_cast<uint16_t>(r.column), r.stream};
    *kind = k;
    if (k == TOKEN_NEWLINE) {
        r.read_position += n + 1;
        ++r.line;
        r.column = 1;
    } else {
        r.read_position += n;
        r.column += n;
    }
    return true;
}

// The line's end read straight from the buffer when only blanks stand
// before its line feed, as the quick reader reads it; false (nothing moved)
// otherwise.
bool quick_line_end() {
    si_reader& r = si_state;
    if (!cpp_quick_line_allowed(0) || r.read_position >= r.fill_end) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(r.read_position);
    const size_t n = cpp_leading_blanks(s);
    if (s[n] != '\n') return false;
    mark_ahead(r, 0);
    si_advance_past_line_feed(n);
    return true;
}

}  // namespace

void cpp_directive_lex(token_kind* kind, si_position* position) {
    if (lex_ruleset == LEX_MAIN_LEXER && cpp_line_shortcuts_allowed() &&
        quick_token(kind, position)) {
        return;
    }
    lex_next_token(kind, position);
}

bool cpp_quick_line_allowed(size_t n) {
    const si_reader& r = si_state;
    return lex_ruleset == LEX_MAIN_LEXER && cpp_line_shortcuts_allowed() &&
           r.column + n <= SI_MAX_COLUMN - SI_BUFFER_SIZE;
}

void cpp_quick_read_to(size_t mark, size_t to) {
    mark_ahead(si_state, mark);
    si_advance_in_line(to);
}

namespace {

bool is_identifier(token_kind kind) {
    return kind == TOKEN_IDENTIFIER || kind == TOKEN_IDENTIFIER_BNL || kind == TOKEN_IDENTIFIER_DOL;
}

// The kinds cpp_line_intern::OPERANDS interns through cpp_intern_lexeme.
bool is_operand(token_kind kind) {
    switch (kind) {
        case TOKEN_IDENTIFIER:
        case TOKEN_OCTCONST:
        case TOKEN_DECCONST:
        case TOKEN_PPNUM:
        case TOKEN_STRINGCONST:
        case TOKEN_IDENTIFIER_BNL:
        case TOKEN_OCTCONST_BNL:
        case TOKEN_DECCONST_BNL:
        case TOKEN_PPNUM_BNL:
        case TOKEN_STRINGCONST_BNL:
            return true;
        default:
            return false;
    }
}

// A name holding '$' split as cpp_split_dollar splits it, returning the
// kind. The spelling is taken from the reader here, where the split needs
// it, and kept on the token, since the split shortens it.
token_kind split_spelling(preprocessor& pp, cpp_line_token& t) {
    const char* text = si_text();
    uint32_t length = si_text_length();
    const token_kind kind = cpp_split_dollar(pp, text, length, t.position);
    t.spell(text, length);
    return kind;
}

// An identifier met after the operands of a directive: silent only when it
// names a macro that expands to nothing. Returns false for "illegal token".
bool directive_tail_macro_is_empty(preprocessor& pp, text_handle name, si_position position) {
    macro_def* macro = macro_lookup(name);
    if (macro == nullptr) return false;
    cpp_line_source source(pp);
    if (macro->n_formals != OBJECT_LIKE && !source.lparen_follows()) return false;
    cpp_start_directive_expansion(pp, macro, position);
    if (macro->n_formals != OBJECT_LIKE) cpp_collect_call(pp, source, pp.expansion_top);
    const token_node* first = cpp_expand_next(pp, &pp.expansion_top);
    const bool empty = first->kind == TOKEN_FINISHED;
    // An expansion given up part-way leaves its macros marked as being
    // expanded; unmark them so that later uses expand normally.
    cpp_abandon_expansion(pp);
    return empty;
}

// The check of the end of a line whose tail may hold macros that expand to
// nothing; leaves the line feed unread.
void expect_end_expanding(preprocessor& pp) {
    lex_top_splice_flag = 0;
    bool reported = false;
    const auto illegal = [&reported](si_position position) {
        if (!reported) cpp_warning("illegal token on pp directive line", position);
        reported = true;
    };
    for (;;) {
        auto [kind, position] = cpp_directive_next();
        switch (kind) {
            case TOKEN_NEWLINE:
                si_back_up(1);
                return;
            case TOKEN_END_OF_FILE:
                if (!reported) cpp_warning("file ends in unfinished pp directive", position);
                si_back_up(1);
                return;
            case TOKEN_HORIZ_WHITESPACE:
            case TOKEN_BSLASH_NL:
                break;
            case TOKEN_COMMENT:
                if (!cpp_skip_directive_comment()) return;
                break;
            case TOKEN_OTHER_WHITESPACE:
                if (!reported) cpp_report_vertical_whitespace(position);
                break;
            case TOKEN_IDENTIFIER:
            case TOKEN_IDENTIFIER_BNL:
            case TOKEN_IDENTIFIER_DOL: {
                const text_handle name = cpp_intern_lexeme(pp, kind, position);
                if (kind == ERROR_TOKEN || !directive_tail_macro_is_empty(pp, name, position)) {
                    illegal(position);
                }
                break;
            }
            default:
                illegal(position);
                break;
        }
    }
}

}  // namespace

void cpp_report_vertical_whitespace(si_position position) {
    msg_report("vertical whitespace within pp directive", "", position,
               VERTICAL_WHITESPACE_SEVERITY);
}

void cpp_directive_line::report_vertical(si_position position) const {
    switch (rules.vertical) {
        case cpp_line_vertical::AT_TOKEN:
            cpp_report_vertical_whitespace(position);
            break;
        case cpp_line_vertical::AT_DIRECTIVE:
            cpp_report_vertical_whitespace(pp.directive_position);
            break;
        case cpp_line_vertical::QUIET:
        case cpp_line_vertical::DELIVERED:
            break;
    }
}

void cpp_directive_line::intern(cpp_line_token& t) {
    switch (rules.intern) {
        case cpp_line_intern::NONE:
            if (rules.split_dollar && t.kind == TOKEN_IDENTIFIER_DOL)
                t.kind = split_spelling(pp, t);
            return;
        case cpp_line_intern::LEXEMES:
            t.handle = cpp_is_lexeme(t.kind) ? cpp_intern_lexeme(pp, t.kind, t.position)
                                             : kind_text[t.kind];
            return;
        case cpp_line_intern::OPERANDS:
            if (t.kind == TOKEN_IDENTIFIER_DOL) {
                t.kind = split_spelling(pp, t);
                if (t.kind == TOKEN_IDENTIFIER) t.handle = text_enter(t.text(), t.length());
            } else if (is_operand(t.kind)) {
                t.handle = cpp_intern_lexeme(pp, t.kind, t.position);
            }
            return;
        case cpp_line_intern::IDENTIFIERS:
            if (!is_identifier(t.kind)) return;
            if (t.kind == TOKEN_IDENTIFIER_DOL && split_spelling(pp, t) == ERROR_TOKEN) {
                t.kind = ERROR_TOKEN;
                return;
            }
            t.kind = TOKEN_IDENTIFIER;
            t.handle = text_enter(t.text(), t.length());
            return;
    }
}

cpp_line_token cpp_directive_line::read() {
    cpp_line_token t;
    bool resume_pending = rules.marks_resume;
    for (;;) {
        cpp_directive_lex(&t.kind, &t.position);
        if (resume_pending) {
            t.resume = si_mark_place();
            resume_pending = false;
        }
        bool deliver = false;
        switch (t.kind) {
            case TOKEN_BSLASH_NL:
                break;
            case TOKEN_HORIZ_WHITESPACE:
                t.space_before = true;
                t.comment_only_before = false;
                deliver = rules.keep_blanks;
                break;
            case TOKEN_COMMENT:
                // Only comments so far: nothing, or comments only, before it.
                t.comment_only_before = !t.space_before || t.comment_only_before;
                t.space_before = true;
                if (!cpp_skip_directive_comment()) {
                    // The end character has been given back already.
                    t.unended_comment = true;
                    if (rules.unended_comment_reads_on) break;
                    t.kind = TOKEN_END_OF_FILE;
                    si_get_position(&t.position);
                    t.spell("", 0);
                    intern(t);
                    return t;
                }
                deliver = rules.keep_blanks;
                break;
            case TOKEN_OTHER_WHITESPACE:
                report_vertical(t.position);
                t.space_before = true;
                t.comment_only_before = false;
                t.after_vertical = true;
                resume_pending = rules.marks_resume;
                deliver = rules.keep_blanks || rules.vertical == cpp_line_vertical::DELIVERED;
                break;
            case TOKEN_END_OF_FILE:
                if (rules.give_back_end) si_back_up(1);
                deliver = true;
                break;
            case TOKEN_NEWLINE:
                if (rules.give_back_newline) si_back_up(1);
                deliver = true;
                break;
            default:
                deliver = true;
                break;
        }
        if (!deliver) continue;
        // The defaults intern nothing: most #if tokens pass no further.
        if (rules.intern != cpp_line_intern::NONE || rules.split_dollar) intern(t);
        return t;
    }
}

const cpp_line_token& cpp_directive_line::peek() {
    if (!has_ahead_) {
        ahead_ = read();
        has_ahead_ = true;
    }
    return ahead_;
}

bool cpp_directive_line::skip_rest() {
    lex_top_splice_flag = 0;
    if (has_ahead_) {
        has_ahead_ = false;
        // A line feed or end already taken ends the line here.
        if (ahead_.kind == TOKEN_NEWLINE && !rules.give_back_newline) return true;
        if (ahead_.kind == TOKEN_END_OF_FILE && !rules.give_back_end) return false;
    } else if (quick_line_end()) {
        return true;
    }
    for (;;) {
        auto [kind, position] = cpp_directive_next();
        switch (kind) {
            case TOKEN_NEWLINE:
                return true;
            case TOKEN_COMMENT: {
                // The gfortran profile writes no comment of a directive line,
                // whatever -C says.
                const bool ended = cpp_profile.comments_vanish ? cpp_skip_directive_comment()
                                                               : cpp_copy_comment(pp);
                if (!ended) return false;
                break;
            }
            case TOKEN_END_OF_FILE:
                cpp_warning("file ends in an unfinished pp directive", position);
                si_back_up(1);
                return false;
            default:
                break;
        }
    }
}

void cpp_directive_line::expect_end(cpp_line_end how) {
    has_ahead_ = false;
    if (how == cpp_line_end::EXPANDING) {
        expect_end_expanding(pp);
        return;
    }
    if (quick_line_end()) return;
    for (;;) {
        auto [kind, position] = cpp_directive_next();
        switch (kind) {
            case TOKEN_HORIZ_WHITESPACE:
            case TOKEN_BSLASH_NL:
                break;
            case TOKEN_COMMENT:
                if (!cpp_skip_directive_comment()) return;
                break;
            case TOKEN_NEWLINE:
                return;
            case TOKEN_END_OF_FILE:
                cpp_warning("file ends in unfinished pp directive", position);
                si_back_up(1);
                return;
            case TOKEN_OTHER_WHITESPACE:
                cpp_report_vertical_whitespace(position);
                skip_rest();
                return;
            default:
                if (position.column < pp.options.fixed_line_length) {
                    cpp_warning("illegal token on pp directive line", position);
                }
                skip_rest();
                return;
        }
    }
}

bool cpp_directive_line_token(preprocessor&, token_kind* kind, si_position* position) {
    // The line's reader under {.give_back_end = false}, which delivers the
    // first token that is no splice, blank, comment or vertical white space.
    for (;;) {
        cpp_directive_lex(kind, position);
        switch (*kind) {
            case TOKEN_BSLASH_NL:
            case TOKEN_HORIZ_WHITESPACE:
                break;
            case TOKEN_COMMENT:
                if (!cpp_skip_directive_comment()) {
                    // The end character has been given back already.
                    *kind = TOKEN_END_OF_FILE;
                    si_get_position(position);
                    return false;
                }
                break;
            case TOKEN_OTHER_WHITESPACE:
                cpp_report_vertical_whitespace(*position);
                break;
            default:
                return true;
        }
    }
}

void cpp_check_directive_end(preprocessor& pp) {
    cpp_directive_line(pp).expect_end();
}

bool cpp_skip_directive_rest(preprocessor& pp) {
    return cpp_directive_line(pp).skip_rest();
}

void cpp_check_directive_end_expanding(preprocessor& pp) {
    cpp_directive_line(pp).expect_end(cpp_line_end::EXPANDING);
}

}  // namespace qrx
