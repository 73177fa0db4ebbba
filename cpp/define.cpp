// #define and #undef: the tokens of a definition line, the parameter list,
// the replacement list with '#' and '##' turned into expansion markers and,
// with string_parms, constants cut around parameter names, and the
// token-by-token comparison that decides whether a redefinition is silent.
#include "cpp/define.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "cpp/char_level.h"
#include "cpp/conditionals.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// One token of a definition line.
struct macro_token {
    token_kind kind;
    si_position position;
    text_handle value;
    bool whitespace;
    bool comment_only;  // only comments came before it
};

// The next token of the definition line that is no blank or comment, its
// spelling interned. *error is only ever set: when a comment ran into the
// end of the file.
macro_token take(preprocessor& pp, bool* error) {
    cpp_directive_line line{pp,
                            {.unended_comment_reads_on = true,
                             .intern = cpp_line_intern::LEXEMES,
                             .give_back_end = false}};
    const cpp_line_token t = line.next();
    if (t.unended_comment) *error = true;
    return {t.kind, t.position, t.handle, t.space_before, t.comment_only_before};
}

// The same for a definition being stored: an error sticks to the macro.
macro_token take(preprocessor& pp, macro_def* macro) {
    bool error = false;
    macro_token t = take(pp, &error);
    if (error) macro->error_in_defn = 1;
    return t;
}

// A definition error: reported at position, and the macro marked.
void defn_error(macro_def* macro, const char* text, si_position position) {
    cpp_warning(text, position);
    macro->error_in_defn = 1;
}

bool is_line_end(token_kind kind) {
    return kind == TOKEN_NEWLINE || kind == TOKEN_END_OF_FILE;
}

bool spelled(text_handle handle, std::string_view text) {
    return std::string_view(text_string(handle), text_length(handle)) == text;
}

bool same_position(si_position a, si_position b) {
    return a.stream == b.stream && a.line == b.line && a.column == b.column;
}

bool is_formal(const macro_def* macro, text_handle name) {
    for (const token_node* f = macro->formals; f != nullptr; f = f->next) {
        if (f->value == name) return true;
    }
    return false;
}

// Links node at the end of macro's body, whose last node is last.
token_node* append_node(macro_def* macro, token_node*& last, token_node* node) {
    if (last == nullptr) {
        macro->body = node;
    } else {
        last->next = node;
    }
    last = node;
    return node;
}

token_node* append(macro_def* macro, token_node*& last, token_kind kind, text_handle value,
                   bool space) {
    token_node* node = token_new(kind, value);
    node->space_before = space ? 1 : 0;
    node->formal_index = -1;
    return append_node(macro, last, node);
}

void free_definition(preprocessor& pp, macro_def* macro) {
    token_list_free(pp, macro->formals);
    token_list_free(pp, macro->body);
    macro->formals = nullptr;
    macro->body = nullptr;
}

// Pushes a parameter name at the head of the formals list.
void add_formal(macro_def* macro, const macro_token& t, int& count) {
    if (is_formal(macro, t.value)) {
        defn_error(macro, "non-unique formal parameter definition", t.position);
    }
    token_node* node = token_new(TOKEN_IDENTIFIER, t.value);
    node->space_before = t.whitespace ? 1 : 0;
    node->formal_index = 0;
    node->next = macro->formals;
    macro->formals = node;
    ++count;
}

// '#' in a body (hash is the '#' token): a stringized parameter, or a
// misplaced operator. Returns the token to go on with.
macro_token body_sharp(preprocessor& pp, macro_def* macro, token_node*& last,
                       const macro_token& hash) {
    macro_token p = take(pp, macro);
    const int n = p.kind == TOKEN_IDENTIFIER ? cpp_parameter_number(macro, p.value) : 0;
    if (n > 0) {
        token_node* node = append(macro, last, TOKEN_STRINGIZE, n, hash.whitespace);
        node->formal_index = p.whitespace ? 1 : 0;
        return take(pp, macro);
    }
    defn_error(macro, "stringization operator missing operand", hash.position);
    append(macro, last, ERROR_TOKEN, hash.value, hash.whitespace);
    return p;
}

// The last node becomes TOKEN_LOOKAHEAD followed by a copy of itself and a
// TOKEN_PASTE (blank before it as space says), so that the next node pastes
// onto it.
void paste_onto_last(macro_def* macro, token_node*& last, bool space) {
    token_node* left = last;
    token_node* copy = token_new(left->kind, left->value);
    copy->space_before = left->space_before;
    copy->formal_index = left->formal_index;
    left->kind = TOKEN_LOOKAHEAD;
    append_node(macro, last, copy);
    append(macro, last, TOKEN_PASTE, left->value, space);
}

// Names and numbers: the tokens that a comment between them pastes.
bool comment_pastes_kind(token_kind kind) {
    return kind == TOKEN_IDENTIFIER || lex_is_number(kind);
}

// A token of a body that only a comment parts from the one before, as in
// a/**/b. The gfortran profile pastes two names or numbers so parted, as
// traditional preprocessors do, and writes other tokens so parted without
// a blank between; otherwise, with macros expanded in the text, the comment
// is reported once per definition, as it separates where such code means
// to paste.
void comment_between(preprocessor& pp, macro_def* macro, token_node*& last, macro_token& t,
                     bool& reported) {
    if (!t.comment_only || last == nullptr || is_line_end(t.kind)) return;
    if (cpp_profile.comment_pastes) {
        if (comment_pastes_kind(last->kind) && comment_pastes_kind(t.kind)) {
            paste_onto_last(macro, last, false);
        }
        t.whitespace = false;
        return;
    }
    if (pp.options.expand_macros && !reported) {
        cpp_information("comment in macro body separates two tokens; it does not paste them",
                        t.position);
        reported = true;
    }
}

// A number of a body that ends in a macro's name (1.5D0 with D0 defined),
// in the gfortran profile: stored as its digits and the name, with no blank
// between, so that the name is expanded where the body is. False, storing
// nothing, for any other token.
bool append_number_with_macro(macro_def* macro, token_node*& last, const macro_token& t) {
    text_handle digits = 0;
    text_handle name = 0;
    if (!cpp_profile_split_number(t.kind, t.value, &digits, &name)) return false;
    append(macro, last, t.kind, digits, t.whitespace);
    append(macro, last, TOKEN_IDENTIFIER, name, false);
    return true;
}

// '##' in a body: the last node becomes TOKEN_LOOKAHEAD followed by a copy
// of itself and a TOKEN_PASTE; the right operand is the token returned.
macro_token body_paste(preprocessor& pp, macro_def* macro, token_node*& last,
                       const macro_token& op) {
    macro_token p = take(pp, macro);
    if (last == nullptr || is_line_end(p.kind)) {
        const char* text = last != nullptr       ? "token pasting operator missing right operand"
                           : is_line_end(p.kind) ? "token pasting operator missing both operands"
                                                 : "token pasting operator missing left operand";
        defn_error(macro, text, op.position);
        append(macro, last, ERROR_TOKEN, op.value, op.whitespace);
        return p;
    }
    paste_onto_last(macro, last, op.whitespace);
    if (p.kind == TOKEN_SHARP_SHARP) {
        append(macro, last, ERROR_TOKEN, p.value, p.whitespace);
        p = take(pp, macro);
    }
    return p;
}

// The replacement list, from its first token t to the end of the line.
void read_body(preprocessor& pp, macro_def* macro, macro_token t) {
    token_node* last = nullptr;
    macro->body = nullptr;
    t.whitespace = false;
    bool comment_reported = false;
    for (;;) {
        comment_between(pp, macro, last, t, comment_reported);
        switch (t.kind) {
            case TOKEN_END_OF_FILE:
                defn_error(macro, "file ends in an unfinished pp directive", t.position);
                si_back_up(1);
                if (macro->body == nullptr) macro->body = pp.null_node;
                return;
            case TOKEN_NEWLINE:
                if (macro->body == nullptr) macro->body = pp.null_node;
                return;
            case TOKEN_CHARCONST:
            case TOKEN_STRINGCONST:
                if (pp.options.string_parms && macro->n_formals != OBJECT_LIKE) {
                    cpp_split_constant(pp, macro, last, t.kind, t.value, t.whitespace);
                } else {
                    append(macro, last, t.kind, t.value, t.whitespace);
                }
                t = take(pp, macro);
                break;
            case TOKEN_SHARP:
                t = body_sharp(pp, macro, last, t);
                break;
            case TOKEN_SHARP_SHARP:
                t = body_paste(pp, macro, last, t);
                break;
            default:
                if (!append_number_with_macro(macro, last, t)) {
                    append(macro, last, t.kind, t.value, t.whitespace);
                }
                t = take(pp, macro);
                break;
        }
    }
}

// Redefinition, formals: the new list must name the old formals in order.
// t is the '(' on entry and the last token taken on return.
bool formals_match(preprocessor& pp, macro_def* macro, macro_token& t, bool* error) {
    macro->formals = token_list_reverse(macro->formals);  // declaration order
    const token_node* f = macro->formals;
    bool match = false;
    t = take(pp, error);
    if (t.kind == TOKEN_RPAREN) {
        match = f == nullptr;
    } else {
        for (;;) {
            if (*error || t.kind != TOKEN_IDENTIFIER || f == nullptr || t.value != f->value) break;
            f = f->next;
            t = take(pp, error);
            if (*error) break;
            if (t.kind == TOKEN_RPAREN) {
                match = f == nullptr;
                break;
            }
            if (t.kind != TOKEN_COMMA) break;
            t = take(pp, error);
        }
    }
    macro->formals = token_list_reverse(macro->formals);
    return match && !*error;
}

// Redefinition, body: the old replacement list against the new tokens from
// t on. t is the last token taken on return.
bool body_matches(preprocessor& pp, const macro_def* macro, macro_token& t, bool* error) {
    const token_node* node = macro->body;
    t.whitespace = false;
    for (;;) {
        if (t.kind == TOKEN_NEWLINE) return node == nullptr || node->kind == TOKEN_NULL;
        if (node == nullptr || t.kind == TOKEN_END_OF_FILE) return false;
        // As read_body stored it: no blank where only a comment parts tokens.
        if (cpp_profile.comment_pastes && t.comment_only) t.whitespace = false;
        const uint8_t space = t.whitespace ? 1 : 0;
        // A number stored as its digits and a macro's name.
        text_handle digits = 0;
        text_handle name = 0;
        if (cpp_profile_split_number(t.kind, t.value, &digits, &name)) {
            const token_node* after = node->next;
            if (node->kind != t.kind || node->space_before != space || node->value != digits ||
                after == nullptr || after->kind != TOKEN_IDENTIFIER || after->space_before != 0 ||
                after->value != name) {
                return false;
            }
            node = after->next;
            t = take(pp, error);
            if (*error) return false;
            continue;
        }
        switch (node->kind) {
            case TOKEN_LOOKAHEAD:
                node = node->next;
                continue;
            case TOKEN_STRINGIZE:
                if (t.kind != TOKEN_SHARP || space != node->space_before) return false;
                t = take(pp, error);
                if (*error || t.kind != TOKEN_IDENTIFIER ||
                    cpp_parameter_number(macro, t.value) != node->value ||
                    (t.whitespace ? 1 : 0) != node->formal_index) {
                    return false;
                }
                break;
            case TOKEN_PASTE:
                // A paste the gfortran profile made of a/**/b matches the
                // same comment.
                if (cpp_profile.comment_pastes && t.comment_only && t.kind != TOKEN_SHARP_SHARP) {
                    node = node->next;
                    continue;
                }
                if (t.kind != TOKEN_SHARP_SHARP || space != node->space_before) return false;
                break;
            case TOKEN_LSTR:
            case TOKEN_LCHR: {
                const token_kind plain =
                    node->kind == TOKEN_LSTR ? TOKEN_STRINGCONST : TOKEN_CHARCONST;
                const token_kind close = node->kind == TOKEN_LSTR ? TOKEN_RSTR : TOKEN_RCHR;
                if (t.kind != plain || t.value != node->value || space != node->space_before) {
                    return false;
                }
                while (node->next != nullptr && node->kind != close) node = node->next;
                break;
            }
            default:
                if (t.kind != node->kind || t.value != node->value || space != node->space_before) {
                    return false;
                }
                break;
        }
        node = node->next;
        t = take(pp, error);
        if (*error) return false;
    }
}

}  // namespace

void cpp_define(preprocessor& pp) {
    lex_top_splice_flag = 1;
    bool error = false;
    const macro_token name = take(pp, &error);
    if (name.kind == TOKEN_NEWLINE) {
        cpp_warning("define directive is missing macro name identifier", name.position);
        return;
    }
    if (name.kind == TOKEN_END_OF_FILE) {
        cpp_warning("file ends in an unfinished pp directive", name.position);
        si_back_up(1);
        return;
    }
    if (name.kind != TOKEN_IDENTIFIER) {
        cpp_warning("macro name is not an identifier", name.position);
        cpp_skip_directive_rest(pp);
        return;
    }
    macro_def* macro = macro_lookup(name.value);
    if (spelled(name.value, "defined") || (macro != nullptr && macro->predefined)) {
        cpp_warning("this name cannot be a user-defined macro", name.position);
        cpp_skip_directive_rest(pp);
        return;
    }
    if (macro != nullptr) {
        // Reading was set back over a line already taken: it stands as is.
        if (same_position(macro->position, name.position)) {
            cpp_skip_directive_rest(pp);
            return;
        }
        if (!cpp_check_redefinition(pp, macro)) return;
        macro->position = name.position;
    } else {
        macro = macro_define(name.value, name.position);
    }
    macro->error_in_defn = error ? 1 : 0;

    macro_token t = take(pp, macro);
    if (t.kind == TOKEN_LPAREN && !t.whitespace) {
        cpp_parse_formals(pp, macro);
        t = take(pp, macro);
    } else {
        // A blank before the parenthesis makes it part of the body.
        macro->n_formals = OBJECT_LIKE;
    }
    read_body(pp, macro, t);
}

void cpp_parse_formals(preprocessor& pp, macro_def* macro) {
    static constexpr const char* not_identifier = "formal parameter isn't an identifier";
    int count = 0;
    bool bad_list = false;
    const auto unfinished = [&](const macro_token& t) {
        defn_error(macro, "no right parenthesis for parameter list", t.position);
        si_back_up(1);
        macro->n_formals = static_cast<int16_t>(count);
    };
    for (;;) {
        macro_token t = take(pp, macro);
        switch (t.kind) {
            case TOKEN_RPAREN:
                if (count != 0 && !bad_list) defn_error(macro, not_identifier, t.position);
                macro->n_formals = static_cast<int16_t>(count);
                return;
            case TOKEN_COMMA:
                if (bad_list) {
                    bad_list = false;
                } else {
                    defn_error(macro, not_identifier, t.position);
                }
                continue;
            case TOKEN_NEWLINE:
            case TOKEN_END_OF_FILE:
                if (count != 0 && !bad_list) defn_error(macro, not_identifier, t.position);
                unfinished(t);
                return;
            case TOKEN_IDENTIFIER:
                break;
            default:
                if (!bad_list) defn_error(macro, not_identifier, t.position);
                bad_list = true;
                continue;
        }
        // A name; what may follow it.
        add_formal(macro, t, count);
        for (;;) {
            t = take(pp, macro);
            if (t.kind == TOKEN_COMMA) {
                bad_list = false;
                break;
            }
            if (t.kind == TOKEN_RPAREN) {
                macro->n_formals = static_cast<int16_t>(count);
                return;
            }
            if (is_line_end(t.kind)) {
                unfinished(t);
                return;
            }
            if (!bad_list) defn_error(macro, not_identifier, t.position);
            bad_list = true;
            if (t.kind == TOKEN_IDENTIFIER) add_formal(macro, t, count);
        }
    }
}

bool cpp_check_redefinition(preprocessor& pp, macro_def* macro) {
    si_position mark;
    si_mark(&mark);  // just after the macro name
    bool error = false;
    macro_token t = take(pp, &error);
    bool equal = false;
    if (macro->error_in_defn && !error) {
        msg_report("macro redefined since error in previous definition", "", t.position,
                   MSG_INFORMATION);
    } else {
        if (error) {
            equal = false;
        } else if (t.kind == TOKEN_LPAREN && !t.whitespace) {
            // An object-like macro cannot match a parameter list, not even ().
            equal = macro->n_formals != OBJECT_LIKE && formals_match(pp, macro, t, &error);
            if (equal) {
                t = take(pp, &error);
                equal = !error && body_matches(pp, macro, t, &error);
            }
        } else {
            equal = macro->n_formals == OBJECT_LIKE && body_matches(pp, macro, t, &error);
        }
        if (equal) return false;
        cpp_warning("pernicious macro redefinition", t.position);
    }
    free_definition(pp, macro);
    si_set_position(mark);
    return true;
}

void cpp_split_constant(preprocessor& pp, macro_def* macro, token_node*& last, token_kind kind,
                        text_handle handle, bool whitespace) {
    const bool is_string = kind == TOKEN_STRINGCONST;
    const char quote = is_string ? '"' : '\'';
    const uint32_t length = text_length(handle);
    const char* text = text_string(handle);
    const uint32_t start = length > 0 && text[0] == 'L' ? 1 : 0;
    // Only a whole quoted constant that fits the work buffer is cut.
    if (length > WORK_BUFFER_SIZE || length < start + 2 || text[start] != quote ||
        text[length - 1] != quote) {
        append(macro, last, kind, handle, whitespace);
        return;
    }
    char* b = pp.work_buffer;
    std::memcpy(b, text, length);
    append(macro, last, is_string ? TOKEN_LSTR : TOKEN_LCHR, handle, whitespace);
    if (start == 1) append(macro, last, TOKEN_ELL, handle, whitespace);

    const token_kind operand = is_string ? TOKEN_STRINGIZE : TOKEN_CHARIZE;
    const uint32_t close = length - 1;
    uint32_t piece = start;  // the current piece begins with a quote here
    uint32_t i = start + 1;
    while (i < close) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (!std::isalpha(c) && c != '_') {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < close && (std::isalnum(static_cast<unsigned char>(b[j])) || b[j] == '_')) ++j;
        const text_handle run = text_find(b + i, j - i);
        const int n = run != 0 ? cpp_parameter_number(macro, run) : 0;
        if (n > 0) {
            if (i > piece + 1) {
                b[i] = quote;
                append(macro, last, kind, text_enter(b + piece, i - piece + 1), false);
            }
            append(macro, last, operand, n, false);
            b[j - 1] = quote;
            piece = j - 1;
        }
        i = j;
    }
    if (close > piece + 1)
        append(macro, last, kind, text_enter(b + piece, close - piece + 1), false);
    append(macro, last, is_string ? TOKEN_RSTR : TOKEN_RCHR, 0, false);
}

int cpp_parameter_number(const macro_def* macro, text_handle name) {
    // The formals list holds the last parameter first.
    int distance = 0;
    for (const token_node* f = macro->formals; f != nullptr; f = f->next, ++distance) {
        if (f->value == name) return macro->n_formals - distance;
    }
    return 0;
}

void cpp_undef(preprocessor& pp) {
    token_kind kind;
    si_position position;
    text_handle name = 0;
    cpp_directive_identifier(pp, &kind, &position, &name);
    if (kind != TOKEN_IDENTIFIER) {
        cpp_warning("macro name is not an identifier", position);
        cpp_skip_directive_rest(pp);
        return;
    }
    macro_def* macro = macro_lookup(name);
    if (macro == nullptr) {
        cpp_check_directive_end(pp);
        return;
    }
    if (spelled(name, "defined") || macro->predefined) {
        cpp_warning("this name cannot be undefined", position);
        cpp_skip_directive_rest(pp);
        return;
    }
    free_definition(pp, macro);
    macro_undefine(name);
    cpp_check_directive_end(pp);
}

}  // namespace qrx
