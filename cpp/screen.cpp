// The screener: the main token loop with its beginning-of-line and mid-line
// tables, identifiers that start macro expansions in the text, directive
// lines dispatched through the directive table, and the ends of files.
#include "cpp/screen.h"

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/directive_table.h"
#include "cpp/expand.h"
#include "cpp/include.h"
#include "cpp/line_pragma_error.h"
#include "cpp/macro_call.h"
#include "cpp/output.h"
#include "cpp/plain_line.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// What the screener does after handling one token. AFTER_BLANK is the
// beginning of a line right after white space or a comment: the end of
// input there means a last line without its line feed. A splice passed over
// at the beginning of a line leads back to plain LINE_START.
// COPIED_MACRO: the name of a macro found by the copy of the text is next.
enum class next_step { MID_LINE, LINE_START, AFTER_BLANK, RETURN, COPIED_MACRO };

si_position current_position() {
    si_position position;
    si_get_position(&position);
    return position;
}

// Fills the caller's record and writes the token.
void write(preprocessor& pp, pp_token& token, token_kind kind, text_handle handle,
           si_position position) {
    token.kind = kind;
    token.handle = handle;
    token.position = position;
    cpp_write_token(pp, token);
}

// Whether a spelling that is only copied may stay out of the text table and
// out of the caller's record: the caller reads no records, and no dump of the
// table at the end will show what was left out.
bool copy_only(preprocessor& pp) {
    return pp.screen_output_only && !fe_switch[FE_TEXT_TRACE];
}

// Writes a token that is only copied. Its spelling is interned and returned
// in the record unless the caller reads no records.
void write_text(preprocessor& pp, pp_token& token, token_kind kind, const char* text,
                uint32_t length, si_position position) {
    if (!copy_only(pp)) {
        write(pp, token, kind, text_enter(text, length), position);
        return;
    }
    token.kind = kind;
    token.handle = 0;
    token.position = position;
    cpp_write_text(pp, kind, text, length, position);
}

// End of the current file. An included file is closed and the including one
// resumes on a fresh line; the primary input ends the screening.
next_step end_of_file(preprocessor& pp, pp_token& token, si_position position) {
    if (si_file_depth() > 1) {
        cpp_close_included_file(pp);
        cpp_write_newline(pp);
        pp.output_line = 0;
        return next_step::LINE_START;
    }
    token.kind = TOKEN_END_OF_FILE;
    token.handle = kind_text[TOKEN_END_OF_FILE];
    token.position = position;
    return next_step::RETURN;
}

// Whether the last call of from_expansion ended the expansion: the source
// then resumes at the start of a token, and the text up to the next macro
// may be copied.

// One token from the active expansion. FINISHED (the expansion is used up)
// leaves a separating blank; pp-numbers and error tokens are written without
// ending the call.
[[gnu::always_inline]] inline next_step from_expansion(preprocessor& pp, pp_token& token) {
    pp.expansion_ended = false;
    const token_node* node = cpp_expand_next(pp, &pp.expansion_top);
    if (node->kind == TOKEN_FINISHED) {
        cpp_write_separating_blank(pp);
        pp.expansion_ended = true;
        return next_step::MID_LINE;
    }
    token.kind = node->kind;
    token.handle = node->value;
    token.position = pp.invocation_position;
    cpp_write_spaced(pp, token, node->space_before != 0);
    if (node->kind == TOKEN_PPNUM || node->kind == ERROR_TOKEN) return next_step::MID_LINE;
    return next_step::RETURN;
}

bool is_plain_replacement(const token_node* body) {
    return body->next == nullptr && body->kind != TOKEN_IDENTIFIER &&
           body->kind != TOKEN_CALC_LINE && body->kind != TOKEN_CALC_FILE;
}

// A name in the text at position, spelled text: copied, or the start of
// its macro's expansion.
[[gnu::always_inline]] inline next_step name_in_text(preprocessor& pp, pp_token& token,
                                                     const char* text, uint32_t length,
                                                     si_position position, text_handle known = 0) {
    // A macro's name is in the text table, so a name that is not there is
    // only copied. `known`: the name's handle, found already by the copy of
    // the text (which only copies).
    text_handle name = known;
    if (name == 0 && !copy_only(pp)) {
        name = text_enter(text, length);
    } else if (name == 0 && pp.options.expand_macros && macro_name_possible(text, length)) {
        name = text_find(text, length);
    }
    macro_def* macro = name != 0 && pp.options.expand_macros ? macro_lookup(name) : nullptr;
    if (macro == nullptr) {
        write_text(pp, token, TOKEN_IDENTIFIER, text, length, position);
        return next_step::RETURN;
    }
    pp.invocation_position = position;
    if (macro->n_formals == OBJECT_LIKE) {
        const token_node* body = macro->body;
        if (body->kind == TOKEN_NULL) {
            cpp_write_separating_blank(pp);
            return next_step::MID_LINE;
        }
        if (is_plain_replacement(body)) {
            write(pp, token, body->kind, body->value, position);
            cpp_write_separating_blank(pp);
            return next_step::RETURN;
        }
        cpp_start_expansion(pp, macro);
        return from_expansion(pp, token);
    }
    cpp_text_source source(pp);
    if (!source.lparen_follows()) {
        write(pp, token, TOKEN_IDENTIFIER, name, position);
        return next_step::RETURN;
    }
    cpp_start_expansion(pp, macro);
    cpp_collect_call(pp, source, pp.expansion_top);
    return from_expansion(pp, token);
}

next_step identifier(preprocessor& pp, pp_token& token, token_kind kind, si_position position) {
    const char* text;
    uint32_t length;
    cpp_prepare_lexeme(pp, kind, position, text, length);
    if (kind == ERROR_TOKEN) {  // the '$' of an identifier split at it
        write_text(pp, token, ERROR_TOKEN, text, length, position);
        return next_step::MID_LINE;
    }
    return name_in_text(pp, token, text, length, position);
}

// A number (spelled text, of the kind written) that ends in the name of a
// macro, as 1.5D0 with D0 defined: the gfortran profile writes the digits
// and expands the name, as traditional preprocessors read it; otherwise the
// number is written as it is, with a warning once per macro. Returns false,
// writing nothing, for any other number.
bool number_ending_in_macro(preprocessor& pp, pp_token& token, token_kind written, const char* text,
                            uint32_t length, si_position position, next_step* step) {
    if (!pp.options.expand_macros || !lex_is_number(cpp_plain_kind(written))) return false;
    const uint32_t name_length = cpp_number_suffix_macro(text, length);
    if (name_length == 0) return false;
    const uint32_t digits = length - name_length;
    si_position name_position = position;
    name_position.column = static_cast<uint16_t>(position.column + digits);
    if (!cpp_profile.number_suffix_macros) {
        cpp_warn_number_suffix(text + digits, name_length, name_position);
        return false;
    }
    const text_handle name = text_enter(text + digits, name_length);
    write_text(pp, token, written, text, digits, position);
    *step = name_in_text(pp, token, text_string(name), name_length, name_position);
    return true;
}

next_step mid_line(preprocessor& pp, pp_token& token, token_kind kind, si_position position) {
    switch (kind) {
        case TOKEN_IDENTIFIER:
        case TOKEN_IDENTIFIER_BNL:
        case TOKEN_IDENTIFIER_DOL:
            return identifier(pp, token, kind, position);
        case TOKEN_OCTCONST:
        case TOKEN_HEXCONST:
        case TOKEN_DECCONST:
        case TOKEN_FLOATCONST:
        case TOKEN_OCTCONST_BNL:
        case TOKEN_HEXCONST_BNL:
        case TOKEN_DECCONST_BNL:
        case TOKEN_FLOATCONST_BNL:
        case TOKEN_PPNUM:
        case TOKEN_PPNUM_BNL:
        case ERROR_TOKEN:
        case TOKEN_CHARCONST:
        case TOKEN_STRINGCONST:
        case TOKEN_CHARCONST_BNL:
        case TOKEN_STRINGCONST_BNL: {
            // A pp-number with a splice keeps its kind here; pp-numbers and
            // error tokens are written without ending the call.
            token_kind written = kind;
            const char* text;
            uint32_t length;
            cpp_prepare_lexeme(pp, written, position, text, length);
            next_step step;
            if (pp.options.expand_macros &&
                number_ending_in_macro(pp, token, written, text, length, position, &step)) {
                return step;
            }
            write_text(pp, token, kind == TOKEN_PPNUM_BNL ? kind : written, text, length, position);
            return kind == TOKEN_PPNUM || kind == ERROR_TOKEN ? next_step::MID_LINE
                                                              : next_step::RETURN;
        }
        case TOKEN_COMMENT:
            if (!cpp_copy_comment(pp)) return end_of_file(pp, token, current_position());
            cpp_write_separating_blank(pp);
            return next_step::MID_LINE;
        case TOKEN_NEWLINE:
            cpp_write_newline(pp);
            return next_step::LINE_START;
        case TOKEN_HORIZ_WHITESPACE:
        case TOKEN_OTHER_WHITESPACE:
            cpp_write_whitespace(pp, position);
            return next_step::MID_LINE;
        case TOKEN_SHARP:
        case TOKEN_SHARP_SHARP:
        case TOKEN_TRI_BSLASH:
            write(pp, token, kind, kind_text[kind], position);
            return next_step::MID_LINE;
        case TOKEN_BSLASH_NL:
            return next_step::MID_LINE;
        case FIRST_TOKEN:
            lex_ruleset = LEX_MAIN_LEXER;
            si_back_up(1);
            pp.at_file_start = true;
            return next_step::LINE_START;
        case TOKEN_END_OF_FILE:
            if (position.line == 1 && position.column == 1) {
                token.kind = TOKEN_END_OF_FILE;
                token.handle = kind_text[TOKEN_END_OF_FILE];
                token.position = position;
                return next_step::RETURN;
            }
            cpp_warning("file does not end in unescaped newline", position);
            return end_of_file(pp, token, position);
        default:
            write(pp, token, kind, kind_text[kind], position);
            return next_step::RETURN;
    }
}

void unrecognized_directive(preprocessor& pp, si_position position) {
    msg_report("unrecognized preprocessing directive name", "", position,
               pp.options.reduce_directive_severity ? MSG_INFORMATION : MSG_WARNING);
    cpp_skip_directive_rest(pp);
}

// Acts on the first significant token after '#'; returns whether the
// directive leaves at_file_start as it is.
bool dispatch_directive(preprocessor& pp, token_kind kind, si_position position) {
    switch (kind) {
        case TOKEN_IDENTIFIER:
        case TOKEN_IDENTIFIER_BNL:
        case TOKEN_IDENTIFIER_DOL: {
            const char* text = si_text();
            uint32_t length = si_text_length();
            if (kind == TOKEN_IDENTIFIER_DOL &&
                cpp_split_dollar(pp, text, length, position) == ERROR_TOKEN) {
                unrecognized_directive(pp, position);
                return false;
            }
            pp.directive_position = position;
            const cpp_directive* entry = cpp_find_directive(std::string_view(text, length));
            if (entry == nullptr) {
                unrecognized_directive(pp, position);
                return false;
            }
            entry->handler(pp);
            return (entry->flags & CPP_DIRECTIVE_INCL) != 0;
        }
        case TOKEN_DECCONST:
        case TOKEN_DECCONST_BNL:
        case TOKEN_OCTCONST:
        case TOKEN_OCTCONST_BNL:
        case TOKEN_PPNUM:
        case TOKEN_PPNUM_BNL:
            cpp_number_line_directive(pp, kind, si_text(), si_text_length());
            return false;
        default:
            unrecognized_directive(pp, position);
            return false;
    }
}

// Sets lex_text_reading for the span of a scope and restores it after.
class text_reading_scope {
  public:
    explicit text_reading_scope(uint8_t value) : saved_(lex_text_reading) {
        lex_text_reading = value;
    }
    ~text_reading_scope() { lex_text_reading = saved_; }
    text_reading_scope(const text_reading_scope&) = delete;
    text_reading_scope& operator=(const text_reading_scope&) = delete;

  private:
    uint8_t saved_;
};

// A directive line, after its '#'. Each directive leaves one newline in the
// output and forces a line marker before what follows; a null directive
// leaves just its newline. The line (and the groups a conditional skips) is
// read under the splice flag's rule rather than as ordinary text.
next_step directive_line(preprocessor& pp, pp_token& token) {
    const text_reading_scope directive(0);
    token_kind kind;
    si_position position;
    if (!cpp_directive_line_token(pp, &kind, &position)) return end_of_file(pp, token, position);
    switch (kind) {
        case TOKEN_END_OF_FILE:
            cpp_warning("file ends in unfinished pp directive", position);
            return end_of_file(pp, token, position);
        case TOKEN_NEWLINE:
            cpp_write_newline(pp);
            return next_step::LINE_START;
        default:
            if (!dispatch_directive(pp, kind, position)) pp.at_file_start = false;
            cpp_write_newline(pp);
            pp.output_line = 0;
            return next_step::LINE_START;
    }
}

// Beginning-of-line mode: blanks, comments and splices before a '#' still
// make a directive line.
next_step line_start(preprocessor& pp, pp_token& token, token_kind kind, si_position position,
                     bool after_blank) {
    switch (kind) {
        case TOKEN_NEWLINE:
            cpp_write_newline(pp);
            return next_step::LINE_START;
        case TOKEN_HORIZ_WHITESPACE:
        case TOKEN_OTHER_WHITESPACE:
            cpp_write_whitespace(pp, position);
            return next_step::AFTER_BLANK;
        case TOKEN_COMMENT:
            if (!cpp_copy_comment(pp)) return end_of_file(pp, token, current_position());
            cpp_write_separating_blank(pp);
            return next_step::AFTER_BLANK;
        case TOKEN_BSLASH_NL:
            return next_step::LINE_START;
        case TOKEN_END_OF_FILE:
            if (after_blank) cpp_warning("file does not end in unescaped newline", position);
            return end_of_file(pp, token, position);
        case TOKEN_SHARP:
            return directive_line(pp, token);
        default:
            pp.at_file_start = false;
            return mid_line(pp, token, kind, position);
    }
}

// Characters that end an operator of two or three characters with '='.
constexpr cpp_byte_set make_operator_chars() {
    cpp_byte_set t{};
    for (const unsigned char c : std::string_view("=<>!+-*/%&|^")) t.has[c] = true;
    return t;
}
constexpr cpp_byte_set operator_chars = make_operator_chars();

// What copy_plain_line and copy_to_macro did: nothing, a whole line, or the
// start of a line (the rest is read token by token).
// NAME: the start of a line, up to the name of a macro that the copy found
// and left in copied_macro.
enum class plain_copy { NONE, LINE, START, NAME };

// Copies the first n bytes of the buffered run, which a line feed follows:
// the text without its trailing blanks, which go with the newline, under the
// marker rule for its first item; then the newline. The reader moves past
// the line feed. at_file_start is cleared when text is written and
// `clears_file_start`.
plain_copy copy_line(preprocessor& pp, const si_run& run, size_t n, bool clears_file_start) {
    const char* s = reinterpret_cast<const char*>(run.bytes);
    size_t m = n;
    while (m > 0 && (s[m - 1] == ' ' || s[m - 1] == '\t')) --m;
    if (m > 0) {
        if (clears_file_start) pp.at_file_start = false;
        cpp_write_plain_line(pp, si_line(), s[0] == ' ' || s[0] == '\t', s,
                             static_cast<uint32_t>(m));
    } else {
        cpp_write_newline(pp);
    }
    si_advance_past_line_feed(n);
    return plain_copy::LINE;
}

// Copies the first n bytes of the buffered run, the start of a line that
// goes on, under the marker rule for its first item; the reader moves past
// them. at_file_start is cleared when `clears_file_start`.
plain_copy copy_line_start(preprocessor& pp, const si_run& run, size_t n, bool clears_file_start) {
    const char* s = reinterpret_cast<const char*>(run.bytes);
    if (clears_file_start) pp.at_file_start = false;
    cpp_write_plain_start(pp, si_line(), s[0] == ' ' || s[0] == '\t', s, static_cast<uint32_t>(n));
    si_advance_in_line(n);
    return plain_copy::START;
}

// Whether text may be copied without reading it token by token: the caller
// only wants the output, the shortcuts are allowed (no lexer trace reports
// each token), and the file's first token has been read.
bool shortcuts_on(preprocessor& pp) {
    return copy_only(pp) && lex_ruleset == LEX_MAIN_LEXER && cpp_line_shortcuts_allowed();
}

// The start of a line that the buffer's end cuts, scanned up to `cut`
// (the buffer's end, or the start of a constant left open there): the part
// up to its last non-blank character before a blank outside constants is
// copied, and the rest is left to the lexer. `lead`: the line's leading
// blanks in the run.
plain_copy copy_cut_line(preprocessor& pp, const si_run& run, size_t lead, size_t cut,
                         bool clears_file_start) {
    const unsigned char* s = run.bytes;
    size_t safe = cut;
    // The cut falls on a blank outside constants, where the lexer would
    // begin a token too: a token cut in two would take a NUL byte at the
    // start of the next block into its second part.
    while (safe > lead && s[safe] != ' ' && s[safe] != '\t') {
        if (s[safe - 1] == '\'' || s[safe - 1] == '"') return plain_copy::NONE;
        --safe;
    }
    while (safe > lead && (s[safe - 1] == ' ' || s[safe - 1] == '\t')) --safe;
    if (safe == lead || s[safe - 1] == '/' || !si_within_line_limit(safe)) return plain_copy::NONE;
    return copy_line_start(pp, run, safe, clears_file_start);
}

// What a run of name characters in copy_to_macro leads to: the copy goes
// on, the line is left to the lexer, or the text before a macro's name was
// copied.
enum class name_run_result { COPY_ON, NONE, START, NAME };

// The run of name characters s[start, end) of the buffered run, whose
// first character that is no digit is at tail (end when there is none): a
// number's digits with any name that ends it (one that may be a macro's,
// as in 1.5D0, is read token by token), or a name, which may start a macro.
// The filter on the name or the number's tail is taken first, without
// asking which of the two it is, as most runs pass it by.
[[gnu::always_inline]] inline name_run_result name_run(preprocessor& pp, const si_run& run,
                                                       size_t start, size_t tail, size_t end,
                                                       bool line_start) {
    const unsigned char* s = run.bytes;
    const auto tail_length = static_cast<uint32_t>(end - tail);
    // A run of digits alone has no tail to filter.
    const char* tail_text = reinterpret_cast<const char*>(s + tail);
    const bool possible = tail_length != 0 && macro_name_possible(tail_text, tail_length);
    if (!possible) return name_run_result::COPY_ON;
    if (tail != start) {
        return cpp_number_suffix_macro(tail_text, tail_length) != 0 ? name_run_result::NONE
                                                                    : name_run_result::COPY_ON;
    }
    const text_handle name = text_find(tail_text, tail_length);
    if (name == 0 || macro_lookup(name) == nullptr) return name_run_result::COPY_ON;
    // The name begins a token after a blank or an operator that no longer
    // token ends in: '(', ')', ',', '*' ("/*" stopped the scan), '/', and
    // '=' after anything but an operator character.
    if (start == 0 || !si_within_line_limit(start)) return name_run_result::NONE;
    token_kind before;
    switch (s[start - 1]) {
        case ' ':
        case '\t':
            before = TOKEN_HORIZ_WHITESPACE;
            break;
        case '(':
            before = TOKEN_LPAREN;
            break;
        case ')':
            before = TOKEN_RPAREN;
            break;
        case ',':
            before = TOKEN_COMMA;
            break;
        case '*':
            before = TOKEN_STAR;
            break;
        case '/':
            before = TOKEN_SLASH;
            break;
        case '=':
            if (start >= 2 && operator_chars.has[s[start - 2]]) return name_run_result::NONE;
            before = TOKEN_EQ;
            break;
        default:
            return name_run_result::NONE;
    }
    copy_line_start(pp, run, start, line_start);
    pp.last_kind = before;
    // A name the byte after which neither continues nor changes (no '$',
    // quote, splice, trigraph or the buffer's end) is the token the lexer
    // would read: it is handed on as found.
    const unsigned char after = s[end];
    if ((cpp_plain_chars.has[after] && after != '$') || after == '\n' || after == '/') {
        pp.copied_macro = name;
        pp.copied_macro_length = tail_length;
        return name_run_result::NAME;
    }
    return name_run_result::START;
}

// The first character of s[start, end) that is no digit, or end.
inline size_t first_non_digit(const unsigned char* s, size_t start, size_t end) {
    while (start < end && s[start] <= '9') ++start;  // name characters up to '9' are digits
    return start;
}

// What copy_to_macro returns for a run that ends the copy.
inline plain_copy copy_result(name_run_result r) {
    switch (r) {
        case name_run_result::START:
            return plain_copy::START;
        case name_run_result::NAME:
            return plain_copy::NAME;
        default:
            return plain_copy::NONE;
    }
}

// A byte of copy_to_macro that is no name character nor copied as it is,
// at s[i]: a '/' not opening a comment and a closed constant are passed
// over (i moves past them); anything else ends the copy, with its result.
// Returns false when the copy goes on.
[[gnu::always_inline]] inline bool special_byte(preprocessor& pp, const si_run& run, size_t& i,
                                                bool line_start, plain_copy* result) {
    const unsigned char* s = run.bytes;
    const unsigned char c = s[i];
    if (c == '/') {
        if (s[i + 1] == '*' || s[i + 1] == '\0') {
            *result = plain_copy::NONE;
            return true;
        }
        ++i;
        return false;
    }
    if (c == '\'' || c == '"') {
        // A constant closed on the line, holding only characters written as
        // read and '/'.
        size_t j = i + 1;
        while (s[j] != c && (cpp_plain_chars.has[s[j]] || s[j] == '/' || s[j] == ('\'' + '"' - c)))
            ++j;
        if (s[j] != c) {
            *result = plain_copy::NONE;
            return true;
        }
        i = j + 1;
        return false;
    }
    if (c == '\n') {
        *result = si_within_line_limit(i) ? copy_line(pp, run, i, line_start) : plain_copy::NONE;
        return true;
    }
    *result = c == '\0' && i == run.length
                  ? copy_cut_line(pp, run, cpp_leading_blanks(s), run.length, line_start)
                  : plain_copy::NONE;
    return true;
}

#if defined(__SSE2__)
// All ones in the bytes of v that lie in [lo, hi].
inline __m128i bytes_in_range(__m128i v, char lo, char hi) {
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(lo));
    const __m128i over = _mm_subs_epu8(shifted, _mm_set1_epi8(static_cast<char>(hi - lo)));
    return _mm_cmpeq_epi8(over, _mm_setzero_si128());
}

inline __m128i bytes_equal(__m128i v, char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

inline uint32_t byte_mask(__m128i v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
}
#endif

// With macros expanded in the text, from the read position, where a token
// begins: the text up to the next name of a macro is copied in one piece
// when the name surely begins a token and the kind of the token before it is
// known (see name_run); or, with no such name, the text up to the line
// feed, whose trailing blanks go with the newline. The text copied holds
// only characters that are written as read: no constant left open, no
// comment, splice, trigraph, '$', NUL, control character other than the
// tab, byte of 127 and above, and no column past the longest line; a line
// that the buffer's end cuts is copied up to its last blank. `line_start`
// (after a line's leading blanks only): the name is no longer at the start
// of the file. `run` is the buffered run, not empty. Nothing is read when
// the result is NONE. Sixteen bytes are classified at a time where the
// target allows: the runs of name characters are taken from a bit mask, so
// that the branches follow the names rather than every byte.
plain_copy copy_to_macro(preprocessor& pp, const si_run& run, bool line_start) {
    const unsigned char* s = run.bytes;
    size_t i = 0;
    plain_copy result;
#if defined(__SSE2__)
    while (i + 16 <= run.length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i digit_bytes = bytes_in_range(v, '0', '9');
        const uint32_t digits = byte_mask(digit_bytes);
        const uint32_t names =
            byte_mask(_mm_or_si128(_mm_or_si128(digit_bytes, bytes_equal(v, '_')),
                                   bytes_in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z')));
        // Bytes that are neither name characters nor copied as they are:
        // controls but the tab, 127 and above, and the characters below.
        const __m128i outside =
            _mm_or_si128(_mm_andnot_si128(bytes_equal(v, '\t'), bytes_in_range(v, 0, 31)),
                         _mm_cmpeq_epi8(bytes_in_range(v, 0, 126), _mm_setzero_si128()));
        const __m128i marks =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(bytes_equal(v, '\''), bytes_equal(v, '"')),
                                      _mm_or_si128(bytes_equal(v, '/'), bytes_equal(v, '\\'))),
                         _mm_or_si128(bytes_equal(v, '?'), bytes_equal(v, '$')));
        const uint32_t special = byte_mask(_mm_or_si128(outside, marks));
        const auto limit = static_cast<uint32_t>(__builtin_ctz(special | 0x10000u));
        uint32_t bits = names & ((1u << limit) - 1);
        const uint32_t ends = ~names | 0x10000u;  // a run ends at its first byte not set
        size_t next = i + limit;
        while (bits != 0) {
            const auto start = static_cast<uint32_t>(__builtin_ctz(bits));
            const auto end = static_cast<uint32_t>(__builtin_ctz(ends & ~((1u << start) - 1)));
            if (end == 16) {  // only when no special byte came (limit 16)
                // The run may go on past the sixteen bytes: the next step
                // begins with it, or, when it fills them, it is read here.
                if (start != 0) {
                    next = i + start;
                    break;
                }
                size_t e = i + 16;
                while (cpp_name_chars.has[s[e]]) ++e;
                const name_run_result r =
                    name_run(pp, run, i, first_non_digit(s, i, e), e, line_start);
                if (r != name_run_result::COPY_ON) {
                    return copy_result(r);
                }
                next = e;
                break;
            }
            // The run's first character that is no digit, or its end.
            const uint32_t run_bits = ((1u << end) - 1) & ~((1u << start) - 1);
            const auto tail =
                static_cast<uint32_t>(__builtin_ctz((run_bits & ~digits) | (1u << end)));
            const name_run_result r = name_run(pp, run, i + start, i + tail, i + end, line_start);
            if (r != name_run_result::COPY_ON) {
                return copy_result(r);
            }
            bits &= ~((1u << end) - 1);
        }
        i = next;
        // A run is left for the next step only when no special byte came.
        if (limit == 16) continue;
        if (special_byte(pp, run, i, line_start, &result)) return result;
    }
#endif
    for (;;) {
        const unsigned char c = s[i];
        if (cpp_name_chars.has[c]) {
            const size_t start = i;
            do ++i;
            while (cpp_name_chars.has[s[i]]);
            const name_run_result r =
                name_run(pp, run, start, first_non_digit(s, start, i), i, line_start);
            if (r != name_run_result::COPY_ON) {
                return copy_result(r);
            }
            continue;
        }
        if (cpp_plain_chars.has[c] && c != '$') {
            ++i;
            continue;
        }
        if (special_byte(pp, run, i, line_start, &result)) return result;
    }
}

// The lines of the buffered run from the read position, a line start, as
// copy_plain_line copies them, one after the other while they can be
// copied; the marked bytes of the run (cpp_walk_marked) are visited once.
// LINE: the run is used up at a line start; START: the start of a line that
// the buffer's end cuts was copied; NONE: the lexer reads on from the line
// start reached.
plain_copy copy_plain_lines(preprocessor& pp, const si_run& run) {
    const unsigned char* s = run.bytes;
    const size_t n = run.length;
    size_t start = 0;         // where the line begins
    unsigned char quote = 0;  // the quote of the constant open
    size_t constant_start = 0;
    const size_t end = cpp_walk_marked<true, true>(s, n, 0, [&](size_t i) {
        switch (s[i]) {
            case '\n': {
                // The line feed is read at the column length bytes on; past
                // the longest column the lexer reports the line as too long.
                const size_t length = i - start;
                if (quote != 0 || !si_within_line_limit(length)) return false;
                copy_line(pp, si_run{s + start, n - start}, length, true);
                start = i + 1;
                return true;
            }
            case '\'':
            case '"':
                if (quote == 0) {
                    quote = s[i];
                    constant_start = i;
                } else if (quote == s[i]) {
                    quote = 0;
                }
                return true;
            case '/':
                return quote != 0 || s[i + 1] != '*';
            case '#':
                // Only blanks before it: a directive line.
                return !cpp_only_blanks(s, start, i);
            case '\t':
                return true;
            default:
                return false;
        }
    });
    if (end < n) return plain_copy::NONE;
    if (start == n) return plain_copy::LINE;
    const si_run rest{s + start, n - start};
    const size_t cut = quote != 0 ? constant_start - start : n - start;
    return copy_cut_line(pp, rest, cpp_leading_blanks(rest.bytes), cut, true);
}

// At the start of a line, in the text, without lexer traces: a line whose
// tokens would all be written as read is copied in one piece, with the
// marker rule for its first item and its trailing blanks dropped, exactly as
// token by token; so are the lines after it that can be. The line must not
// begin a directive and must hold no comment, splice, trigraph, constant
// left open, NUL or end character, no byte that the lexer's classes treat
// apart and no column past the longest line. When the buffer ends before the
// line feed, the part up to its last non-blank character outside constants
// (not a '/', which could begin a comment) is copied and the rest is left to
// the lexer. With macros expanded in the text the line is left to
// copy_to_macro. NONE: the lexer reads on from the line start where the
// copying stopped, if it copied anything.
plain_copy copy_plain_line(preprocessor& pp) {
    if (!shortcuts_on(pp) || (pp.options.expand_macros && pp.expansion_top != nullptr))
        return plain_copy::NONE;
    si_run run = si_buffered_run();
    if (run.length == 0) {
        // Nothing buffered at the line start: the next block is read as the
        // lexer would read it for the line's first token, with the mark set
        // there first.
        si_mark(nullptr);
        si_fill_to_byte();
        run = si_buffered_run();
        if (run.length == 0) return plain_copy::NONE;
    }
    if (!pp.options.expand_macros) return copy_plain_lines(pp, run);
    const size_t lead = cpp_leading_blanks(run.bytes);
    if (run.bytes[lead] == '#') return plain_copy::NONE;
    return copy_to_macro(pp, run, true);
}

// After an expansion in the text: the source text up to the next macro, or
// the rest of the line, copied when it can be (see copy_to_macro).
next_step copy_after_expansion(preprocessor& pp) {
    if (!shortcuts_on(pp) || !pp.options.expand_macros) return next_step::MID_LINE;
    const si_run run = si_buffered_run();
    if (run.length == 0) return next_step::MID_LINE;
    switch (copy_to_macro(pp, run, false)) {
        case plain_copy::LINE:
            return next_step::LINE_START;
        case plain_copy::NAME:
            return next_step::COPIED_MACRO;
        default:
            return next_step::MID_LINE;
    }
}

// The name of a macro before which the copy of the text stopped, read as
// the lexer reads an identifier (the mark at its start, the reader after
// it) and taken as any name in the text.
next_step copied_macro_name(preprocessor& pp, pp_token& token) {
    si_position position;
    si_mark(&position);
    si_advance_in_line(pp.copied_macro_length);
    return name_in_text(pp, token, text_string(pp.copied_macro), pp.copied_macro_length, position,
                        pp.copied_macro);
}

}  // namespace

void cpp_screen_token(preprocessor& pp, pp_token& token) {
    // Ordinary text is read the same way wherever it stands: trigraphs and
    // splices outside constants are copied as they are.
    const text_reading_scope text(1);
    next_step step = next_step::MID_LINE;
    for (;;) {
        if (step == next_step::RETURN) {
            // A caller that wants only the output asks again at once for
            // every token but the end of the file: the loop goes on here.
            if (!pp.screen_output_only || token.kind == TOKEN_END_OF_FILE) return;
            step = next_step::MID_LINE;
        }
        if (step == next_step::MID_LINE && pp.expansion_top != nullptr) {
            step = from_expansion(pp, token);
            if (pp.expansion_ended) step = copy_after_expansion(pp);
            continue;
        }
        if (step == next_step::LINE_START) {
            const plain_copy copied = copy_plain_line(pp);
            if (copied == plain_copy::LINE) continue;
            if (copied == plain_copy::START) step = next_step::MID_LINE;
            if (copied == plain_copy::NAME) step = next_step::COPIED_MACRO;
        }
        if (step == next_step::COPIED_MACRO) {
            step = copied_macro_name(pp, token);
            continue;
        }
        auto [kind, position] = lex_next();
        switch (step) {
            case next_step::MID_LINE:
            case next_step::COPIED_MACRO:  // taken above
                step = mid_line(pp, token, kind, position);
                break;
            case next_step::LINE_START:
                step = line_start(pp, token, kind, position, false);
                break;
            case next_step::AFTER_BLANK:
                step = line_start(pp, token, kind, position, true);
                break;
            case next_step::RETURN:
                return;
        }
    }
}

void cpp_close_included_file(preprocessor& pp) {
    si_close_stream();
    if (pp.options.pushd_include) cpp_include_dir_restore(pp);
    file_incl_pop(pp);
}

}  // namespace qrx
