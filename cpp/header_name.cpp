// Character-level readers of an #include argument: the first significant
// character after blanks, splices and comments, and the header name between
// its delimiters with trigraphs and splices taken out. Skipped #include
// lines use them too, so that nothing inside a header name upsets skipping.
#include "cpp/header_name.h"

#include <cstring>

#include "cpp/char_level.h"
#include "cpp/conditionals.h"
#include "cpp/directive_line.h"
#include "cpp/include.h"
#include "cpp/preprocessor.h"
#include "toolkit/lex/lex_spelling.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

// The character that "??" followed by c stands for, or 0 when none.
char trigraph_meaning(int c) {
    if (c <= 0 || c > 127) return '\0';
    const char* at = strchr(lex_trigraph_last, c);
    return at == nullptr ? '\0' : lex_trigraph_meaning[at - lex_trigraph_last];
}

// After a '/': passes over splices (backslash or "??/" before a line feed)
// and tells whether a '*' follows, which is consumed. Otherwise reading is
// set back to just after the '/'. Never reads past the end character.
bool comment_follows_slash() {
    uint32_t read = 0;
    for (;;) {
        const int c = si_get_char();
        ++read;
        if (c == '*') return true;
        if (c == '\\') {
            const int d = si_get_char();
            ++read;
            if (d == '\n') continue;
        } else if (c == '?') {
            const int d = si_get_char();
            ++read;
            if (d == '?') {
                const int e = si_get_char();
                ++read;
                if (e == '/') {
                    const int f = si_get_char();
                    ++read;
                    if (f == '\n') continue;
                }
            }
        }
        // Whatever was read ends with the first character that fits no
        // splice; none of it lies past the end character, which fits none.
        si_back_up(read);
        return false;
    }
}

// After a '?': true when "?/" and a line feed follow (a splice written with
// a trigraph, consumed); otherwise reading is set back to just after the '?'.
bool trigraph_splice_follows() {
    uint32_t read = 0;
    const int expected[] = {'?', '/', '\n'};
    for (int want : expected) {
        const int c = si_get_char();
        ++read;
        if (c != want) {
            si_back_up(read);
            return false;
        }
    }
    return true;
}

// Appends to header_name, never past its end: a character that does not fit
// is dropped and the name marked too long.
struct name_writer {
    preprocessor& pp;
    uint32_t length = 0;

    void put(char c) {
        if (length + 1 < CPP_HEADER_NAME_SIZE) {
            pp.header_name[length++] = c;
        } else {
            pp.header_name_too_long = true;
        }
    }
    void finish() { pp.header_name[length] = '\0'; }
};

// The line or the file ends inside the name: the end is left unread.
void name_ends_early(preprocessor& pp) {
    if (cpp_inclusion_on(pp)) {
        msg_report("illegally terminated header name", "", pp.directive_position, MSG_WARNING);
    }
    si_back_up(1);
}

// After a backslash, written plainly or as "??/", and the character c that
// follows it: a line feed makes a splice, both dropped; otherwise the
// backslash is stored and c is examined again, unless it ends the file.
// True when the name has ended.
bool after_backslash(preprocessor& pp, int c, name_writer& name) {
    if (c == '\n') return false;
    name.put('\\');
    if (c == SI_EOF_CHAR) {
        name_ends_early(pp);
        return true;
    }
    si_back_up(1);
    return false;
}

}  // namespace

int cpp_include_first_char(preprocessor& pp) {
    for (;;) {
        const int c = si_get_char();
        switch (c) {
            case ' ':
            case '\t':
                break;
            case '\v':
            case '\f':
            case '\r':
                if (cpp_inclusion_on(pp)) {
                    cpp_report_vertical_whitespace(pp.directive_position);
                }
                break;
            case '/':
                if (!comment_follows_slash()) return '/';
                if (!cpp_skip_directive_comment()) {
                    // The comment reader gave the end character back; take it
                    // again so that every SI_EOF_CHAR returned is consumed.
                    return si_get_char();
                }
                break;
            case '?':
                if (!trigraph_splice_follows()) return '?';
                break;
            case '\\': {
                const int d = si_get_char();
                if (d == '\n') break;
                si_back_up(1);
                return '\\';
            }
            default:
                return c;
        }
    }
}

void cpp_read_header_name(preprocessor& pp, bool angle) {
    const int close = angle ? '>' : '"';
    name_writer name{pp};
    for (;;) {
        const int c = si_get_char();
        if (c == close) break;
        if (c == '\n' || c == SI_EOF_CHAR) {
            name_ends_early(pp);
            break;
        }
        if (c == '\\') {
            if (after_backslash(pp, si_get_char(), name)) break;
            continue;
        }
        if (c != '?') {
            name.put(static_cast<char>(c));
            continue;
        }
        // Trigraphs are always replaced in a header name.
        const int d = si_get_char();
        if (d != '?') {
            name.put('?');
            si_back_up(1);
            continue;
        }
        const int e = si_get_char();
        if (e == '/') {
            if (after_backslash(pp, si_get_char(), name)) break;
            continue;
        }
        const char meaning = trigraph_meaning(e);
        if (meaning != '\0') {
            name.put(meaning);
        } else if (e == '?') {
            // "???": the first is kept, the other two may start a trigraph.
            name.put('?');
            si_back_up(2);
        } else {
            name.put('?');
            name.put('?');
            si_back_up(1);
        }
    }
    name.finish();
}

}  // namespace qrx
