// Character-level work the lexer leaves to the preprocessor: constants with
// trigraphs and splices rewritten in work_buffer, '$' in identifiers, and
// the bodies of comments.
#include "cpp/char_level.h"

#include <cstring>

#include "cpp/diagnostics.h"
#include "cpp/output.h"
#include "cpp/plain_line.h"
#include "cpp/preprocessor.h"
#include "toolkit/lex/lex.h"
#include "toolkit/lex/lex_spelling.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// The character that "??" followed by c stands for, or 0 when c ends no
// trigraph.
char trigraph_meaning(char c) {
    const char* at = c == '\0' ? nullptr : strchr(lex_trigraph_last, c);
    return at == nullptr ? '\0' : lex_trigraph_meaning[at - lex_trigraph_last];
}

// Replaces the trigraphs of text[0, length) into work_buffer; the output is
// never longer than the input and never ahead of it, so text may lie in
// work_buffer itself. Returns the new length.
uint32_t replace_trigraphs(preprocessor& pp, const char* text, uint32_t length) {
    uint32_t o = 0;
    uint32_t i = 0;
    while (i < length) {
        if (text[i] == '?' && length - i > 2 && text[i + 1] == '?') {
            const char third = text[i + 2];
            const char meaning = trigraph_meaning(third);
            if (meaning != '\0') {
                pp.work_buffer[o++] = meaning;
                i += 3;
            } else if (third == '?') {
                // "???=" is '?' then "??=": the last two are examined again.
                pp.work_buffer[o++] = '?';
                i += 1;
            } else {
                pp.work_buffer[o++] = '?';
                pp.work_buffer[o++] = '?';
                pp.work_buffer[o++] = third;
                i += 3;
            }
        } else {
            pp.work_buffer[o++] = text[i++];
        }
    }
    return o;
}

// Copies text[0, length) into work_buffer without its backslash-newline
// pairs; in place when text is work_buffer. Returns the new length.
uint32_t remove_splices(preprocessor& pp, const char* text, uint32_t length) {
    uint32_t o = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        pp.work_buffer[o++] = text[i];
    }
    return o;
}

// A constant longer than work_buffer is left as read: both rewrites only
// shorten, so anything that fits is rewritten in full and nothing is cut.
bool fits_work_buffer(uint32_t length) {
    return length <= WORK_BUFFER_SIZE;
}

// States of the comment reader. BODY reads up to the next '*'; the others
// recognise a closing "*/" that a splice (backslash or "??/" and a line
// feed) may divide.
enum comment_state : uint8_t {
    COMMENT_BODY,
    AFTER_STAR,
    AFTER_STAR_BSLASH,
    AFTER_STAR_Q,
    AFTER_STAR_QQ,
    COMMENT_END,
};
enum comment_class : uint8_t { CC_SLASH, CC_STAR, CC_BSLASH, CC_NEWLINE, CC_QUESTION, CC_OTHER };

constexpr comment_class comment_class_of(int c) {
    switch (c) {
        case '/':
            return CC_SLASH;
        case '*':
            return CC_STAR;
        case '\\':
            return CC_BSLASH;
        case '\n':
            return CC_NEWLINE;
        case '?':
            return CC_QUESTION;
        default:
            return CC_OTHER;
    }
}

// Next state by state and character class.
constexpr comment_state comment_next[5][6] = {
    //             /                  *           \                  LF          ? other
    /* BODY */ {COMMENT_BODY, AFTER_STAR, COMMENT_BODY, COMMENT_BODY, COMMENT_BODY, COMMENT_BODY},
    /* *    */
    {COMMENT_END, AFTER_STAR, AFTER_STAR_BSLASH, COMMENT_BODY, AFTER_STAR_Q, COMMENT_BODY},
    /* *\   */ {COMMENT_BODY, AFTER_STAR, COMMENT_BODY, AFTER_STAR, COMMENT_BODY, COMMENT_BODY},
    /* *?   */ {COMMENT_BODY, AFTER_STAR, COMMENT_BODY, COMMENT_BODY, AFTER_STAR_QQ, COMMENT_BODY},
    /* *??  */
    {AFTER_STAR_BSLASH, AFTER_STAR, COMMENT_BODY, COMMENT_BODY, COMMENT_BODY, COMMENT_BODY},
};

// Collects written comment characters so that they reach the output in
// blocks rather than one call per character.
struct comment_writer {
    explicit comment_writer(bool on) : writing(on) {}

    bool writing;
    uint32_t used = 0;
    char block[512];

    void put(char c) {
        if (!writing) return;
        block[used++] = c;
        if (used == sizeof block) flush();
    }
    void flush() {
        if (writing && used > 0) cpp_write_comment_body(block, used);
        used = 0;
    }
};

// Reads a comment body after "/*". With write set, the characters read are
// written to the output (the end character never). At the end of input the failure
// is reported when report_eof is set, reading is moved back onto the end
// character, and the result is false.
bool read_comment_body(bool write, bool report_eof) {
    comment_writer writer{write};
    comment_state state = COMMENT_BODY;
    for (;;) {
        const int c = si_get_char();
        if (c == SI_EOF_CHAR) {
            writer.flush();
            si_back_up(1);
            if (report_eof) {
                si_position end;
                si_get_position(&end);
                msg_report("end of file reached inside a comment", "", end, MSG_WARNING);
            }
            return false;
        }
        writer.put(static_cast<char>(c));
        state = comment_next[state][comment_class_of(c)];
        if (state == COMMENT_END) {
            writer.flush();
            return true;
        }
    }
}

}  // namespace

void cpp_constant_trigraphs(preprocessor& pp, const char*& text, uint32_t& length) {
    if (!fits_work_buffer(length)) return;
    length = replace_trigraphs(pp, text, length);
    text = pp.work_buffer;
}

void cpp_constant_splices(preprocessor& pp, const char*& text, uint32_t& length) {
    if (!fits_work_buffer(length)) return;
    uint32_t n = length;
    const char* from = text;
    if (pp.options.string_trigraphs) {
        n = replace_trigraphs(pp, from, n);
        from = pp.work_buffer;
    }
    length = remove_splices(pp, from, n);
    text = pp.work_buffer;
}

token_kind cpp_split_dollar(preprocessor& pp, const char* text, uint32_t& length,
                            si_position position) {
    if (pp.options.dollar_ident) return TOKEN_IDENTIFIER;
    const void* dollar = memchr(text, '$', length);
    if (dollar == nullptr) return TOKEN_IDENTIFIER;
    const uint32_t kept = static_cast<uint32_t>(static_cast<const char*>(dollar) - text);
    // Give the whole token back and read the kept characters again (a
    // leading '$' alone, as an error token), so that the lexer resumes after
    // them. When the ring no longer holds the token, reading restarts at the
    // mark, the token's start, which keeps the full column (a position holds
    // 16 bits: on a line past column 65535 it would lead back for ever).
    if (si_back_up(length) != SI_OK && si_back_to_mark() != SI_OK) si_set_position(position);
    if (kept == 0) {
        si_get_char();
        length = 1;
        return ERROR_TOKEN;
    }
    for (uint32_t i = 0; i < kept; ++i) si_get_char();
    length = kept;
    return TOKEN_IDENTIFIER;
}

void cpp_prepare_lexeme(preprocessor& pp, token_kind& kind, si_position position, const char*& text,
                        uint32_t& length) {
    text = si_text();
    length = si_text_length();
    switch (kind) {
        case TOKEN_CHARCONST:
        case TOKEN_STRINGCONST:
            if (pp.options.string_trigraphs) cpp_constant_trigraphs(pp, text, length);
            break;
        case TOKEN_CHARCONST_BNL:
        case TOKEN_STRINGCONST_BNL:
            cpp_constant_splices(pp, text, length);
            break;
        case TOKEN_IDENTIFIER_DOL:
            kind = cpp_split_dollar(pp, text, length, position);
            break;
        default:
            break;
    }
    kind = cpp_plain_kind(kind);
}

text_handle cpp_intern_lexeme(preprocessor& pp, token_kind& kind, si_position position) {
    const char* text;
    uint32_t length;
    cpp_prepare_lexeme(pp, kind, position, text, length);
    return text_enter(text, length);
}

size_t cpp_plain_run(const unsigned char* s, size_t n, bool high_stops) {
    const auto past_tabs = [s](size_t i) { return s[i] == '\t'; };
    return high_stops ? cpp_walk_marked<true, false>(s, n, 0, past_tabs)
                      : cpp_walk_marked<false, false>(s, n, 0, past_tabs);
}

bool cpp_copy_comment(preprocessor& pp) {
    si_position opening;
    si_get_mark_position(&opening);  // the "/*" the lexer just returned
    cpp_write_comment_opening(pp, opening.line);
    return read_comment_body(pp.options.output_comments, true);
}

bool cpp_skip_directive_comment() {
    return read_comment_body(false, true);
}

bool cpp_skip_comment_quietly() {
    return read_comment_body(false, false);
}

}  // namespace qrx
