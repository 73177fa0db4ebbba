// Conditional inclusion: #if, #ifdef, #ifndef, #elif, #else and #endif on
// the conditional stack, the skipping of groups whose condition is false,
// and the recording of include guards for files wrapped in one #ifndef.
#include "cpp/conditionals.h"

#include <string_view>

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/directive_table.h"
#include "cpp/expression.h"
#include "cpp/header_name.h"
#include "cpp/plain_line.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "cpp/screen.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// A new level for an opening directive, at the directive's position.
cond_entry* open_level(preprocessor& pp) {
    cond_entry* level = cond_push(pp);
    level->position = pp.directive_position;
    return level;
}

// Leaves the line end unread after cpp_check_directive_end, which consumed
// the line feed or, at the end of the file, already gave the end character
// back.
void put_back_line_end() {
    const int c = si_get_char();
    si_back_up(c == SI_EOF_CHAR ? 1 : 2);
}

// The level's text is to be skipped: no group of it has been taken yet.
void exclude(cond_entry* level) {
    level->seen = HAVE_NOT_SEEN_TRUE_CONDITION;
    level->included = 0;
}

// The rest of the opening line must be empty; then the group is skipped.
void skip_after_line(preprocessor& pp, cond_entry* level) {
    exclude(level);
    cpp_check_directive_end(pp);
    put_back_line_end();
    cpp_skip_group(pp);
}

// Opened inside skipped text: nothing of the line is read.
bool opened_in_skipped_text(preprocessor& pp, cond_entry* level) {
    if (level->included) return false;
    level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
    pp.skip_rest_unread = true;
    return true;
}

// The new level of #ifdef or #ifndef and the token after the directive.
struct level_name {
    cond_entry* level;
    token_kind kind;
    si_position position;
    text_handle name;
    // The line was read straight from the buffer: the reader stands at its
    // line feed, and the rest of the line is known to be empty.
    bool quick;
};

// An #ifdef or #ifndef line that holds only blanks and a name of letters,
// digits and underscores, read straight from the buffer: n is filled as the
// line's reader fills it and the reader left at the line feed (unread), the
// lexeme mark where the lexer would leave it. The name is entered in the
// text table only with enter; otherwise it is looked up, which only the
// table's trace could tell apart. False (nothing read) where the lexer must
// read the line.
bool quick_level_name(level_name& n, bool enter) {
    if (fe_switch[FE_TEXT_TRACE]) return false;
    const si_run run = si_buffered_run();
    if (run.length == 0) return false;
    const unsigned char* s = run.bytes;
    size_t i = cpp_leading_blanks(s);
    const size_t start = i;
    if (!cpp_is_name_start(s[i])) return false;
    while (cpp_name_chars.has[s[i]]) ++i;
    const size_t name_end = i;
    i += cpp_leading_blanks(s + i);
    // The byte after the line feed is buffered too, so that giving the
    // line feed back reads as it does after the lexer; it must be no NUL
    // byte either, which giving the line feed back passes over unseen.
    if (s[i] != '\n' || i + 1 >= run.length || s[i + 1] == '\0' || !cpp_quick_line_allowed(i))
        return false;
    const char* text = reinterpret_cast<const char*>(s + start);
    const auto length = static_cast<uint32_t>(name_end - start);
    n.kind = TOKEN_IDENTIFIER;
    si_get_position(&n.position);
    n.position.column = static_cast<uint16_t>(n.position.column + start);
    if (enter) {
        n.name = text_enter(text, length);
    } else {
        n.name = macro_name_possible(text, length) ? text_find(text, length) : 0;
    }
    n.quick = true;
    cpp_quick_read_to(name_end, i);
    return true;
}

// Opens the level and reads the name; false (nothing read) when the level
// was opened inside skipped text. enter: the name must be in the text table.
bool open_named_level(preprocessor& pp, level_name& n, bool enter = false) {
    n.level = open_level(pp);
    n.quick = false;
    if (opened_in_skipped_text(pp, n.level)) return false;
    if (!quick_level_name(n, enter)) cpp_directive_identifier(pp, &n.kind, &n.position, &n.name);
    return true;
}

// After the name of #ifdef or #ifndef: the rest of the line must be empty.
void finish_named_line(preprocessor& pp, const level_name& n) {
    if (n.quick) {
        si_advance_past_line_feed(0);
        return;
    }
    cpp_check_directive_end(pp);
}

// The group of #ifdef or #ifndef is skipped after the line.
void skip_after_named_line(preprocessor& pp, const level_name& n) {
    if (!n.quick) {
        skip_after_line(pp, n.level);
        return;
    }
    exclude(n.level);
    cpp_skip_group(pp);
}

// After #endif of a level opened by a file's leading #ifndef: when only
// newlines and white space follow up to the end of the file, the file's
// guard is complete. Reading is set back to the token found.
void look_for_guard_end(preprocessor& pp) {
    token_kind kind;
    si_position position;
    do {
        lex_next_token(&kind, &position);
    } while (kind == TOKEN_NEWLINE || kind == TOKEN_HORIZ_WHITESPACE ||
             kind == TOKEN_OTHER_WHITESPACE || kind == TOKEN_BSLASH_NL);
    if (kind == TOKEN_END_OF_FILE) pp.include_guards[position.stream].complete = true;
    si_set_position(position);
}

// The rest of an #else or #endif line: ignored with endif_comments on,
// else it must be empty.
void finish_else_endif_line(preprocessor& pp) {
    if (pp.options.endif_comments) {
        cpp_skip_directive_rest(pp);
    } else {
        cpp_check_directive_end(pp);
    }
}

// End of file while skipping. An included file is closed and skipping goes
// on in the including one (false); at the end of the primary input the end
// character is left unread (true). given_back: a comment reader already
// gave it back.
bool skip_reaches_end_of_file(preprocessor& pp, bool given_back) {
    if (si_file_depth() > 1) {
        cpp_close_included_file(pp);
        return false;
    }
    if (!given_back) si_back_up(1);
    return true;
}

// Where skipping stands: in a line already known to be no directive, at
// the start of a line, or after its '#'.
enum class skip_step { REST_OF_LINE, LINE_START, AFTER_SHARP, DONE };

// The handler of a directive in skipped text, its name at position just
// read; the next step.
skip_step run_skipped_directive(preprocessor& pp, cpp_directive_handler handler,
                                si_position position) {
    pp.directive_position = position;
    pp.skip_rest_unread = false;
    handler(pp);
    if (cpp_inclusion_on(pp)) return skip_step::DONE;
    return pp.skip_rest_unread ? skip_step::REST_OF_LINE : skip_step::LINE_START;
}

// A candidate directive name in skipped text; its handler runs when it is
// one of the conditional directives or #include.
skip_step skip_directive_name(preprocessor& pp, token_kind kind, si_position position) {
    const char* text = si_text();
    uint32_t length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL &&
        cpp_split_dollar(pp, text, length, position) == ERROR_TOKEN) {
        return skip_step::REST_OF_LINE;
    }
    const cpp_directive_handler handler =
        cpp_skipped_directive_handler(std::string_view(text, length));
    if (handler == nullptr) return skip_step::REST_OF_LINE;
    return run_skipped_directive(pp, handler, position);
}

// The next step after token (kind, position) in skipping step `step`;
// comments and the end of the file have been dealt with.
skip_step skip_next(preprocessor& pp, skip_step step, token_kind kind, si_position position) {
    switch (step) {
        case skip_step::REST_OF_LINE:
            return kind == TOKEN_NEWLINE ? skip_step::LINE_START : step;
        case skip_step::LINE_START:
            switch (kind) {
                case TOKEN_NEWLINE:
                case TOKEN_HORIZ_WHITESPACE:
                case TOKEN_OTHER_WHITESPACE:
                case TOKEN_BSLASH_NL:
                    return step;
                case TOKEN_SHARP:
                    return skip_step::AFTER_SHARP;
                default:
                    return skip_step::REST_OF_LINE;
            }
        default:  // AFTER_SHARP
            switch (kind) {
                case TOKEN_HORIZ_WHITESPACE:
                case TOKEN_BSLASH_NL:
                    return step;
                case TOKEN_OTHER_WHITESPACE:
                    cpp_report_vertical_whitespace(position);
                    return step;
                case TOKEN_NEWLINE:
                    return skip_step::LINE_START;
                case TOKEN_IDENTIFIER:
                case TOKEN_IDENTIFIER_BNL:
                case TOKEN_IDENTIFIER_DOL:
                    return skip_directive_name(pp, kind, position);
                default:
                    return skip_step::REST_OF_LINE;
            }
    }
}

// The argument of a skipped #include that is no header name: the tokens
// up to and including the newline.
void skip_include_tokens() {
    for (;;) {
        auto [kind, position] = cpp_directive_next();
        switch (kind) {
            case TOKEN_NEWLINE:
                return;
            case TOKEN_END_OF_FILE:
                si_back_up(1);
                return;
            case TOKEN_COMMENT:
                if (!cpp_skip_directive_comment()) return;
                break;
            default:
                break;
        }
    }
}

// What a scan of skip_plain_lines came to.
struct skip_scan {
    bool passed = false;  // lines or a part of one were passed over
    // A directive acted on in skipped text was found: its name has been
    // read (reading stands after it), at position.
    cpp_directive_handler handler = nullptr;
    si_position position{};
};

// Skips, in one scan of the reader's buffer, the skipped lines that cannot
// matter: each holds no character that could begin a comment, a splice or a
// trigraph, no NUL, end character or vertical white space, no column past
// the longest line, and does not begin with '#' (before blanks) unless it is
// a directive that skipping passes over. The name of a directive acted on
// in skipped text is read, which ends the scan. When the buffer ends before
// a line's line feed, the part read so far is passed over if it holds no
// quote, does not end in '/' and (at the start of a line) is not all
// blanks; skipping then goes on in the rest of the line. step is then the
// next step.
skip_scan skip_plain_lines(skip_step& step) {
    skip_scan result;
    if (!cpp_line_shortcuts_allowed()) return result;
    const si_run run = si_buffered_run();
    if (run.length == 0) return result;
    const unsigned char* s = run.bytes;
    const size_t n = run.length;
    // The line being scanned begins at line_start, where the reader stands:
    // every line before it has been passed.
    size_t line_start = 0;
    bool at_line_start = step == skip_step::LINE_START;
    bool quoted = false;
    // The name of a directive to act on, s[name_start, name_end).
    size_t name_start = 0;
    size_t name_end = 0;
    const size_t end = cpp_walk_marked<false, true>(s, n, 0, [&](size_t i) {
        switch (s[i]) {
            case '\t':
                return true;
            case '\'':
            case '"':
                quoted = true;
                return true;
            case '/':
                return s[i + 1] != '*';
            case '#': {
                if (!at_line_start || !cpp_only_blanks(s, line_start, i)) return true;
                // A directive line: '#', blanks and a name ended by a blank
                // or the line feed; anything else is left to the lexer.
                size_t k = i + 1 + cpp_leading_blanks(s + i + 1);
                if (!cpp_is_name_start(s[k])) return false;
                const size_t start = k;
                while (cpp_name_chars.has[s[k]]) ++k;
                if (s[k] != ' ' && s[k] != '\t' && s[k] != '\n') return false;
                result.handler = cpp_skipped_directive_handler(
                    std::string_view(reinterpret_cast<const char*>(s + start), k - start));
                if (result.handler == nullptr) {
                    // Any other directive is passed over as text.
                    at_line_start = false;
                    return true;
                }
                name_start = start;
                name_end = k;
                return false;
            }
            case '\n': {
                // The line feed is read at the column length bytes on; past
                // the longest column the lexer reports the line as too long.
                const size_t length = i - line_start;
                if (!si_within_line_limit(length)) return false;
                si_advance_past_line_feed(length);
                line_start = i + 1;
                at_line_start = true;
                quoted = false;
                result.passed = true;
                return true;
            }
            default:
                return false;
        }
    });
    if (result.handler != nullptr) {
        if (!cpp_quick_line_allowed(name_end - line_start)) {
            result.handler = nullptr;
        } else {
            si_get_position(&result.position);
            result.position.column =
                static_cast<uint16_t>(result.position.column + (name_start - line_start));
            cpp_quick_read_to(name_start - line_start, name_end - line_start);
            return result;
        }
    } else if (end == n && n > line_start && !quoted && s[n - 1] != '/' &&
               !(at_line_start && cpp_only_blanks(s, line_start, n))) {
        si_advance_in_line(n - line_start);
        step = skip_step::REST_OF_LINE;
        result.passed = true;
        return result;
    }
    if (result.passed) step = skip_step::LINE_START;
    return result;
}

}  // namespace

bool cpp_inclusion_on(preprocessor& pp) {
    return pp.cond_top == nullptr || pp.cond_top->included != 0;
}

void cpp_directive_identifier(preprocessor& pp, token_kind* kind, si_position* position,
                              text_handle* handle) {
    cpp_directive_line line{pp,
                            {.intern = cpp_line_intern::IDENTIFIERS, .give_back_newline = true}};
    const cpp_line_token t = line.next();
    *kind = t.kind;
    *position = t.position;
    *handle = t.handle;
}

void cpp_if_directive(preprocessor& pp) {
    cond_entry* level = open_level(pp);
    if (opened_in_skipped_text(pp, level)) return;
    bool quick = false;
    if (cpp_evaluate_condition(pp, &quick)) {
        level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
        return;
    }
    // After the quick reading, reading stands at the line feed; a NUL byte
    // after it is passed over unseen when the line feed is given back, so
    // the line end is then read and given back as after the full reading.
    if (!quick || si_buffered_run().bytes[1] == '\0') {
        skip_after_line(pp, level);
        return;
    }
    // The line ends at the line feed where reading stands, which the
    // check of the line's end would read as a token and give back.
    exclude(level);
    cpp_quick_read_to(0, 0);
    cpp_skip_group(pp);
}

void cpp_ifdef_directive(preprocessor& pp) {
    level_name n;
    if (!open_named_level(pp, n)) return;
    if (n.kind != TOKEN_IDENTIFIER) {
        // The rest of the line is skipped with the group.
        cpp_warning("ifdef argument is not an identifier", n.position);
        exclude(n.level);
        cpp_skip_group(pp);
        return;
    }
    if (macro_lookup(n.name) == nullptr) {
        skip_after_named_line(pp, n);
        return;
    }
    n.level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
    finish_named_line(pp, n);
}

void cpp_ifndef_directive(preprocessor& pp) {
    level_name n;
    // At the file's start the name may become the guard's.
    if (!open_named_level(pp, n, pp.at_file_start)) return;
    if (n.kind != TOKEN_IDENTIFIER) {
        // Unlike #ifdef, the group is included.
        cpp_warning("ifndef argument is not an identifier", n.position);
        n.level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
        cpp_check_directive_end(pp);
        return;
    }
    if (pp.at_file_start) {
        n.level->first_in_file = 1;
        pp.include_guards[n.position.stream].guard_macro = n.name;
    }
    if (macro_lookup(n.name) != nullptr) {
        skip_after_named_line(pp, n);
        return;
    }
    n.level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
    finish_named_line(pp, n);
}

void cpp_elif_directive(preprocessor& pp) {
    cond_entry* level = pp.cond_top;
    if (level == nullptr || level->seen == SAW_ELSE) {
        cpp_gnu_error("out of place 'elif' directive ignored", pp.directive_position);
        cpp_skip_directive_rest(pp);
        return;
    }
    if (level->included) {
        // A group of the chain was taken: the rest is skipped unevaluated.
        level->included = 0;
        cpp_skip_group(pp);
        return;
    }
    if (level->seen == SAW_TRUE_CONDITION_BUT_NOT_ELSE) {
        pp.skip_rest_unread = true;
        return;
    }
    if (cpp_evaluate_condition(pp)) {
        level->seen = SAW_TRUE_CONDITION_BUT_NOT_ELSE;
        level->included = 1;
        return;
    }
    cpp_check_directive_end(pp);
}

void cpp_else_directive(preprocessor& pp) {
    cond_entry* level = pp.cond_top;
    if (level == nullptr || level->seen == SAW_ELSE) {
        cpp_gnu_error("out of place 'else' directive ignored", pp.directive_position);
        cpp_skip_directive_rest(pp);
        return;
    }
    const bool was_included = level->included != 0;
    const bool seen_true = level->seen == SAW_TRUE_CONDITION_BUT_NOT_ELSE;
    level->seen = SAW_ELSE;
    if (!seen_true) {
        level->included = 1;
        finish_else_endif_line(pp);
        return;
    }
    if (!was_included) {
        pp.skip_rest_unread = true;
        return;
    }
    level->included = 0;
    if (!pp.options.endif_comments) {
        cpp_check_directive_end(pp);
        put_back_line_end();
    }
    cpp_skip_group(pp);
}

void cpp_endif_directive(preprocessor& pp) {
    cond_entry* level = pp.cond_top;
    if (level == nullptr) {
        cpp_gnu_error("out of place 'endif' directive ignored", pp.directive_position);
        cpp_skip_directive_rest(pp);
        return;
    }
    finish_else_endif_line(pp);
    if (level->first_in_file) look_for_guard_end(pp);
    cond_pop(pp);
}

void cpp_skip_group(preprocessor& pp) {
    skip_step step = skip_step::REST_OF_LINE;
    for (;;) {
        if (step == skip_step::LINE_START || step == skip_step::REST_OF_LINE) {
            const skip_scan scan = skip_plain_lines(step);
            if (scan.handler != nullptr) {
                step = run_skipped_directive(pp, scan.handler, scan.position);
                if (step == skip_step::DONE) return;
                continue;
            }
            if (scan.passed) continue;
        }
        auto [kind, position] = cpp_directive_next();
        // A comment is skipped whole, even across lines, in every step.
        if (kind == TOKEN_COMMENT && cpp_skip_directive_comment()) continue;
        if (kind == TOKEN_COMMENT || kind == TOKEN_END_OF_FILE) {
            if (skip_reaches_end_of_file(pp, kind == TOKEN_COMMENT)) return;
            step = skip_step::LINE_START;
            continue;
        }
        step = skip_next(pp, step, kind, position);
        if (step == skip_step::DONE) return;
    }
}

void cpp_skip_include_line(preprocessor& pp) {
    const int c = cpp_include_first_char(pp);
    if (c == SI_EOF_CHAR) {
        si_back_up(1);
        return;
    }
    if (c == '\n') return;
    if (c == '"' || c == '<') {
        // Read as a header name, so that an apostrophe in it starts no
        // character constant.
        cpp_read_header_name(pp, c == '<');
        cpp_skip_directive_rest(pp);
        return;
    }
    si_back_up(1);
    skip_include_tokens();
}

}  // namespace qrx
