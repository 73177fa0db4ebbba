// #line in its plain form and with macros for the number and the name, the
// '#' number form that line markers use, #pragma with its string form and
// its switch form over the fourteen switches, and #error.
#include "cpp/line_pragma_error.h"

#include <cstring>
#include <string>

#include "cpp/char_level.h"
#include "cpp/command_line.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
#include "cpp/expression.h"
#include "cpp/macro_call.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "cpp/screen.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

cpp_pragma_function pragma_functions[256];

namespace {

void skip_rest(preprocessor& pp) {
    cpp_abandon_expansion(pp);
    cpp_skip_directive_rest(pp);
}

void illegal_token(preprocessor& pp, si_position position) {
    cpp_warning("illegal token in line directive", position);
    skip_rest(pp);
}

// ---------------------------------------------------------------------------
// Line numbers and file names.

// A text read as a decimal line number: digits up to the first other
// character, a leading 0 not making it octal, the value held at 2147483647.
int32_t line_number_value(const char* text, uint32_t length) {
    int64_t value = 0;
    for (uint32_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

bool is_line_number(token_kind kind, text_handle handle) {
    if (kind == TOKEN_OCTCONST || kind == TOKEN_DECCONST) return true;
    return kind == TOKEN_PPNUM && cpp_all_digits(text_string(handle), text_length(handle));
}

// The number N given on physical line L: the next line is reported as N.
void set_line_number(preprocessor& pp, int32_t number, uint32_t line) {
    if (pp.file_incl_top == nullptr) return;
    int64_t offset = static_cast<int64_t>(number) - static_cast<int64_t>(line) - 1;
    if (offset < INT32_MIN) offset = INT32_MIN;
    pp.file_incl_top->line_offset = static_cast<int32_t>(offset);
}

void set_line_from_token(preprocessor& pp, text_handle handle, uint32_t line) {
    set_line_number(pp, line_number_value(text_string(handle), text_length(handle)), line);
}

void set_file_name(preprocessor& pp, text_handle handle) {
    if (pp.file_incl_top != nullptr) pp.file_incl_top->filename = handle;
}

bool is_wide(text_handle handle) {
    return text_string(handle)[0] == 'L';
}

// A string operand as the file name; a wide one is refused (reported at
// position, the rest of the line skipped). True when it was taken.
bool take_file_name(preprocessor& pp, text_handle handle, si_position position) {
    if (is_wide(handle)) {
        cpp_warning("filename may not be a wide string literal", position);
        skip_rest(pp);
        return false;
    }
    set_file_name(pp, handle);
    return true;
}

// A file name delivered by an expansion: the expansion must end with it.
void file_name_from_expansion(preprocessor& pp, text_handle handle, si_position macro_position) {
    if (!take_file_name(pp, handle, macro_position)) return;
    if (cpp_expand_next(pp, &pp.expansion_top)->kind == TOKEN_FINISHED) {
        cpp_check_directive_end_expanding(pp);
        return;
    }
    cpp_warning("too many tokens in macro expansion", macro_position);
    skip_rest(pp);
}

// The token an operand of #line yielded, where it stands (for a token of an
// expansion, the macro name's position) and whether an expansion gave it.
struct operand {
    token_kind kind;
    text_handle handle;
    si_position position;
    bool from_expansion;
};

// An operand of #line that is an identifier: the macro it names (name, at
// position) is expanded and its first token taken; an expansion that yields
// nothing is followed by the next token of the line, and a macro there is
// expanded in turn. False when the operand was refused (reported, the line
// skipped); a function-like macro without '(' is refused too.
bool expand_operand(preprocessor& pp, text_handle name, si_position position, operand* result) {
    macro_def* macro = macro_lookup(name);
    if (macro == nullptr) {
        illegal_token(pp, position);
        return false;
    }
    for (;;) {
        const bool function_like = macro->n_formals != OBJECT_LIKE;
        cpp_line_source source(pp);
        if (function_like && !source.lparen_follows()) {
            illegal_token(pp, position);
            return false;
        }
        cpp_start_directive_expansion(pp, macro, position);
        if (function_like) cpp_collect_call(pp, source, pp.expansion_top);
        const token_node* first = cpp_expand_next(pp, &pp.expansion_top);
        if (first->kind != TOKEN_FINISHED) {
            *result = {first->kind, first->value, position, true};
            return true;
        }
        cpp_directive_token(pp, &result->kind, &result->position, &result->handle);
        result->from_expansion = false;
        macro = result->kind == TOKEN_IDENTIFIER ? macro_lookup(result->handle) : nullptr;
        if (macro == nullptr) return true;
        position = result->position;
    }
}

// The operand after the line number, read from the line: a file name, a
// macro giving one, or the end of the line.
void file_operand_from_line(preprocessor& pp) {
    token_kind kind;
    si_position position;
    text_handle handle;
    cpp_directive_token(pp, &kind, &position, &handle);
    switch (kind) {
        case TOKEN_END_OF_FILE:
            cpp_warning("file ends in an unfinished pp directive", position);
            return;
        case TOKEN_IDENTIFIER:
            cpp_line_macro_file(pp, position, handle);
            return;
        case TOKEN_STRINGCONST:
            if (take_file_name(pp, handle, position)) cpp_check_directive_end_expanding(pp);
            return;
        case TOKEN_NEWLINE:
            return;
        default:
            illegal_token(pp, position);
            return;
    }
}

// ---------------------------------------------------------------------------
// #pragma.

constexpr char every_function[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The string form: the first character after the opening quote selects the
// action; for 'c' the selection names the functions to call.
void pragma_string(text_handle handle, si_position position) {
    const char* text = text_string(handle);
    const char* quote = strchr(text, '"');
    const char* body = quote != nullptr ? quote + 1 : text + text_length(handle);
    const char* end = text + text_length(handle);
    if (end > body && end[-1] == '"') --end;  // the closing quote
    const char action = body < end ? *body : '"';
    if (action == 's' || action == 't' || action == 'v') return;
    if (action != 'c') {
        cpp_information("unrecognized pragma directive", position);
        return;
    }
    const char* rest = body + 1;
    const char* first_eq =
        static_cast<const char*>(memchr(rest, '=', static_cast<size_t>(end - rest)));
    const char* from = every_function;
    const char* to = every_function + sizeof every_function - 1;
    if (first_eq != nullptr) {
        const char* next_eq = static_cast<const char*>(
            memchr(first_eq + 1, '=', static_cast<size_t>(end - first_eq - 1)));
        const char* stop = next_eq != nullptr ? next_eq : end;
        if (stop > first_eq + 1) {
            from = first_eq + 1;
            to = stop;
        }
    }
    for (const char* c = from; c < to; ++c) {
        cpp_pragma_function action_of = pragma_functions[static_cast<unsigned char>(*c)];
        if (action_of != nullptr) {
            action_of(c);
        } else {
            cpp_information("unknown function specified in pragma", position);
        }
    }
}

// The value of a switch pragma; false when it is not one.
bool switch_value(token_kind kind, text_handle handle, bool* value) {
    switch (kind) {
        case TOKEN_RPAREN:
        case TOKEN_NEWLINE:
            *value = true;
            return true;
        case TOKEN_IDENTIFIER:
            if (strncmp(text_string(handle), "TRUE", 4) == 0) {
                *value = true;
                return true;
            }
            if (strncmp(text_string(handle), "FALSE", 5) == 0) {
                *value = false;
                return true;
            }
            return false;
        case TOKEN_OCTCONST:
        case TOKEN_DECCONST:
            *value = line_number_value(text_string(handle), text_length(handle)) != 0;
            return true;
        default:
            return false;
    }
}

// The switch form "( name [=] value )", read from line; returns the kind of
// the last token read.
token_kind pragma_switch_form(preprocessor& pp, cpp_directive_line& line) {
    const cpp_line_token name = line.next();
    if (name.kind != TOKEN_IDENTIFIER) {
        cpp_information("unrecognized pragma form", name.position);
        return name.kind;
    }
    if (line.peek().kind == TOKEN_EQ) line.next();
    const cpp_line_token operand = line.next();
    bool value = false;
    if (!switch_value(operand.kind, operand.handle, &value)) {
        cpp_information("unrecognized pragma form", operand.position);
        return operand.kind;
    }
    bool cpp_options::*target = cpp_pragma_switch(text_string(name.handle));
    if (target == nullptr) {
        cpp_information("unrecognized switch in pragma directive", name.position);
    } else {
        pp.options.*target = value;
    }
    return operand.kind;
}

// ---------------------------------------------------------------------------
// #error.

inline constexpr uint32_t ERROR_TEXT_SIZE = 1024;

struct error_text {
    char chars[ERROR_TEXT_SIZE + 1];
    uint32_t length = 0;

    // False, appending nothing, when the text would grow past its limit.
    bool append(const char* text, uint32_t n) {
        if (n > ERROR_TEXT_SIZE - length) return false;
        memcpy(chars + length, text, n);
        length += n;
        return true;
    }
};

// The end of the file inside a comment of an #error line: an included file
// is closed there, as at its end.
void close_file_after_comment(preprocessor& pp) {
    if (si_file_depth() > 1) cpp_close_included_file(pp);
}

// The text a token of an #error line adds: constants with their trigraphs
// or splices rewritten, "??/" as '\\', blanks and names as read, and the
// spelling of the kind for every other token.
void error_token_text(preprocessor& pp, token_kind kind, const char*& chars, uint32_t& length) {
    switch (kind) {
        case TOKEN_CHARCONST:
        case TOKEN_STRINGCONST:
            if (pp.options.string_trigraphs) cpp_constant_trigraphs(pp, chars, length);
            return;
        case ERROR_TOKEN:
        case TOKEN_CHARCONST_BNL:
        case TOKEN_STRINGCONST_BNL:
            cpp_constant_splices(pp, chars, length);
            return;
        case TOKEN_TRI_BSLASH:
            chars = "\\";
            length = 1;
            return;
        case TOKEN_HORIZ_WHITESPACE:
        case TOKEN_OTHER_WHITESPACE:
            return;
        default: {
            if (lex_is_name_or_number(kind)) return;
            const text_handle fixed = kind_text[kind];
            chars = fixed != 0 ? text_string(fixed) : "";
            length = fixed != 0 ? text_length(fixed) : 0;
            return;
        }
    }
}

// Collects the rest of the #error line into text: blanks as read, each
// comment as one blank.
void collect_error_text(preprocessor& pp, error_text& text) {
    cpp_directive_line line{
        pp,
        {.keep_blanks = true, .vertical = cpp_line_vertical::AT_DIRECTIVE, .split_dollar = true}};
    for (;;) {
        const cpp_line_token t = line.next();
        if (t.kind == TOKEN_COMMENT || t.unended_comment) {
            const bool room = text.length < ERROR_TEXT_SIZE;
            if (room) text.append(" ", 1);
            if (t.unended_comment) {
                close_file_after_comment(pp);
                return;
            }
            if (room) continue;
            if (!line.skip_rest()) close_file_after_comment(pp);
            return;
        }
        switch (t.kind) {
            case TOKEN_NEWLINE:
                return;
            case TOKEN_END_OF_FILE:
                cpp_warning("file ends in an unfinished pp directive", pp.directive_position);
                return;
            default:
                break;
        }
        const char* chars = t.text();
        uint32_t length = t.length();
        error_token_text(pp, t.kind, chars, length);
        if (!text.append(chars, length)) {
            line.skip_rest();
            return;
        }
    }
}

}  // namespace

void cpp_directive_token(preprocessor& pp, token_kind* kind, si_position* position,
                         text_handle* handle) {
    cpp_directive_line line{pp, {.intern = cpp_line_intern::OPERANDS}};
    const cpp_line_token t = line.next();
    *kind = t.kind;
    *position = t.position;
    *handle = t.handle;
}

bool cpp_all_digits(const char* text, uint32_t length) {
    bool digit_seen = false;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit_seen = true;
        } else if (text[i] == '\\' && i + 1 < length && text[i + 1] == '\n') {
            ++i;  // a splice inside the number
        } else {
            return false;
        }
    }
    return digit_seen;
}

void cpp_line_directive(preprocessor& pp) {
    token_kind kind;
    si_position position;
    text_handle handle;
    cpp_directive_token(pp, &kind, &position, &handle);
    if (kind == TOKEN_END_OF_FILE) {
        cpp_warning("file ends in an unfinished pp directive", position);
        return;
    }
    if (kind == TOKEN_NEWLINE) {
        cpp_warning("missing argument for line directive", position);
        return;
    }
    if (kind == TOKEN_IDENTIFIER) {
        cpp_line_macro_number(pp, position, handle);
        return;
    }
    if (!is_line_number(kind, handle)) {
        illegal_token(pp, position);
        return;
    }
    set_line_from_token(pp, handle, position.line);
    file_operand_from_line(pp);
}

void cpp_line_macro_number(preprocessor& pp, si_position position, text_handle name) {
    operand number;
    if (!expand_operand(pp, name, position, &number)) return;
    if (number.kind == TOKEN_END_OF_FILE) {
        cpp_warning("file ends in an unfinished pp directive", number.position);
        return;
    }
    if (number.kind == TOKEN_NEWLINE) {
        cpp_warning("missing argument for line directive", number.position);
        return;
    }
    if (!is_line_number(number.kind, number.handle)) {
        illegal_token(pp, number.position);
        return;
    }
    set_line_from_token(pp, number.handle, number.position.line);
    if (pp.expansion_top == nullptr) {
        file_operand_from_line(pp);
        return;
    }
    const token_node* next = cpp_expand_next(pp, &pp.expansion_top);
    if (next->kind == TOKEN_FINISHED) {
        file_operand_from_line(pp);
    } else if (next->kind == TOKEN_STRINGCONST) {
        file_name_from_expansion(pp, next->value, number.position);
    } else {
        cpp_warning("illegal token from macro call in line directive", number.position);
        skip_rest(pp);
    }
}

void cpp_line_macro_file(preprocessor& pp, si_position position, text_handle name) {
    operand file;
    if (!expand_operand(pp, name, position, &file)) return;
    switch (file.kind) {
        case TOKEN_END_OF_FILE:
            cpp_warning("file ends in an unfinished pp directive", file.position);
            return;
        case TOKEN_STRINGCONST:
            if (file.from_expansion) {
                file_name_from_expansion(pp, file.handle, file.position);
            } else if (take_file_name(pp, file.handle, file.position)) {
                cpp_check_directive_end(pp);
            }
            return;
        case TOKEN_NEWLINE:
            return;
        default:
            illegal_token(pp, file.position);
            return;
    }
}

void cpp_number_line_directive(preprocessor& pp, token_kind kind, const char* text,
                               uint32_t length) {
    si_position number_position;
    si_get_mark_position(&number_position);
    const bool is_ppnum = kind == TOKEN_PPNUM || kind == TOKEN_PPNUM_BNL;
    if (is_ppnum && !cpp_all_digits(text, length)) {
        msg_report("unrecognized preprocessing directive name", "", number_position,
                   pp.options.reduce_directive_severity ? MSG_INFORMATION : MSG_WARNING);
        cpp_skip_directive_rest(pp);
        return;
    }
    if (pp.options.warn_unix_line) cpp_warning("non-ANSI line directive", number_position);
    set_line_number(pp, line_number_value(text, length), number_position.line);

    token_kind next;
    si_position position;
    do {
        lex_next_token(&next, &position);
    } while (next == TOKEN_HORIZ_WHITESPACE);
    const char* name = si_text();
    uint32_t name_length = si_text_length();
    switch (next) {
        case TOKEN_STRINGCONST_BNL:
            cpp_constant_splices(pp, name, name_length);
            [[fallthrough]];
        case TOKEN_STRINGCONST:
            set_file_name(pp, text_enter(name, name_length));
            cpp_skip_directive_rest(pp);
            return;
        case TOKEN_NEWLINE:
            cpp_warning("line directive is missing file name", number_position);
            return;
        case TOKEN_END_OF_FILE:
            // As in #line: the end of the file is left to be met again.
            cpp_warning("file ends in an unfinished pp directive", position);
            si_back_up(1);
            return;
        case TOKEN_COMMENT:
            // The comment is passed over whole, so that a body spread over
            // several lines is not read as text.
            cpp_warning("illegal token in line directive", number_position);
            if (cpp_skip_directive_comment()) cpp_skip_directive_rest(pp);
            return;
        default:
            cpp_warning("illegal token in line directive", number_position);
            cpp_skip_directive_rest(pp);
            return;
    }
}

void cpp_pragma_directive(preprocessor& pp) {
    cpp_directive_line line{pp, {.intern = cpp_line_intern::OPERANDS}};
    const cpp_line_token first = line.next();
    if (cpp_profile_pragma(pp, line, first)) return;
    token_kind kind = first.kind;
    if (kind == TOKEN_STRINGCONST) {
        pragma_string(first.handle, first.position);
    } else if (kind == TOKEN_LPAREN) {
        kind = pragma_switch_form(pp, line);
    } else {
        cpp_information("unrecognized pragma directive", first.position);
    }
    if (kind != TOKEN_NEWLINE) line.skip_rest();
}

void cpp_error_directive(preprocessor& pp) {
    error_text text;
    collect_error_text(pp, text);
    text.chars[text.length] = '\0';
    // A GNU line names the directive, as compilers do, so that an empty
    // #error still says something.
    const std::string gnu_text =
        cpp_message_options.gnu_lines ? "#error" + std::string(text.chars) : std::string();
    msg_report(cpp_message_options.gnu_lines ? gnu_text.c_str() : text.chars, "",
               pp.directive_position, cpp_gnu_error_severity());
}

}  // namespace qrx
