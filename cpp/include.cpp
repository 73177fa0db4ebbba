// #include: the argument in its three forms (quoted, angle-bracketed, made
// by a macro), the header search through the directory lists and the
// `include` variable, include guards that keep a file from being opened
// again, and the current include directory that follows the file being read.
#include "cpp/include.h"

#include <cstring>
#include <string>

#include "cpp/char_level.h"
#include "cpp/deps.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
#include "cpp/expression.h"
#include "cpp/header_name.h"
#include "cpp/macro_call.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "host/host.h"
#include "host/host_file.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// The files being read, outermost first, as "a.F > b.h > c.h".
std::string include_chain() {
    std::string chain;
    for (uint16_t depth = 1; depth <= si_file_depth(); ++depth) {
        if (depth > 1) chain += " > ";
        chain += si_stream_name(si_level_stream(depth));
    }
    return chain;
}

bool being_read(si_stream stream) {
    for (uint16_t depth = 1; depth <= si_file_depth(); ++depth) {
        if (si_level_stream(depth) == stream) return true;
    }
    return false;
}

// One file more would pass the limit of files open at once: the file is
// not entered and the chain of inclusions is named.
void report_nesting_limit(preprocessor& pp, const char* path, si_stream stream) {
    std::string text = being_read(stream) ? "recursive inclusion: " : "";
    text += "'" + std::string(path) + "' not included, as includes may nest only " +
            std::to_string(SI_MAX_LEVELS - 1) + " deep; the files being read are " +
            include_chain();
    cpp_error(text, pp.directive_position);
}

// Appending keeps header_name terminated; a character that does not fit is
// dropped and the name marked too long, so the search refuses it.
void name_append(preprocessor& pp, const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (pp.header_name_length + 1 >= CPP_HEADER_NAME_SIZE) {
            pp.header_name_too_long = true;
            break;
        }
        pp.header_name[pp.header_name_length++] = text[i];
    }
    pp.header_name[pp.header_name_length] = '\0';
}

void name_append_char(preprocessor& pp, char c) {
    name_append(pp, &c, 1);
}

void name_append_handle(preprocessor& pp, text_handle handle) {
    if (handle != 0) name_append(pp, text_string(handle), text_length(handle));
}

void name_start(preprocessor& pp, const char* text, uint32_t length) {
    pp.header_name_length = 0;
    pp.header_name[0] = '\0';
    name_append(pp, text, length);
}

void illegal_form(preprocessor& pp) {
    cpp_warning("illegal header name form", pp.directive_position);
    cpp_abandon_expansion(pp);
    cpp_skip_directive_rest(pp);
}

void illegal_after_name(preprocessor& pp) {
    cpp_warning("illegal characters after header name", pp.directive_position);
    cpp_abandon_expansion(pp);
    cpp_skip_directive_rest(pp);
}

// Starts the expansion of macro named at position; a function-like macro
// only when '(' follows, its arguments then collected. False when no
// expansion started.
bool start_macro(preprocessor& pp, macro_def* macro, si_position position) {
    const bool function_like = macro->n_formals != OBJECT_LIKE;
    cpp_line_source source(pp);
    if (function_like && !source.lparen_follows()) return false;
    cpp_start_directive_expansion(pp, macro, position);
    if (function_like) cpp_collect_call(pp, source, pp.expansion_top);
    return true;
}

// The macro an identifier token names, or none (also for an identifier that
// the dollar rule turns into an error token).
macro_def* identifier_macro(preprocessor& pp, token_kind kind, si_position position) {
    if (kind != TOKEN_IDENTIFIER && kind != TOKEN_IDENTIFIER_BNL && kind != TOKEN_IDENTIFIER_DOL) {
        return nullptr;
    }
    const char* text = si_text();
    uint32_t length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL &&
        cpp_split_dollar(pp, text, length, position) != TOKEN_IDENTIFIER) {
        return nullptr;
    }
    return macro_lookup(text_enter(text, length));
}

// Where the closing delimiter stands in a token's text from `from` on; the
// characters before it are appended to the name.
enum class delimiter_at { NOT_FOUND, LAST, EARLIER };

delimiter_at append_up_to(preprocessor& pp, text_handle handle, uint32_t from, char close) {
    const char* text = text_string(handle);
    const uint32_t length = text_length(handle);
    for (uint32_t i = from; i < length; ++i) {
        if (text[i] == close) return i + 1 == length ? delimiter_at::LAST : delimiter_at::EARLIER;
        name_append_char(pp, text[i]);
    }
    return delimiter_at::NOT_FOUND;
}

// After a name closed inside an expansion: the expansion must end there.
void expansion_must_end(preprocessor& pp, bool expanding_end) {
    const token_node* next = cpp_expand_next(pp, &pp.expansion_top);
    if (next->kind != TOKEN_FINISHED) {
        illegal_after_name(pp);
    } else if (expanding_end) {
        cpp_check_directive_end_expanding(pp);
    } else {
        cpp_check_directive_end(pp);
    }
}

bool is_greater_compound(token_kind kind) {
    return kind == TOKEN_GTEQ || kind == TOKEN_GTGT || kind == TOKEN_GTGTEQ;
}

// Tokens whose characters are searched for the closing delimiter.
bool is_copied_by_character(token_kind kind, bool angle) {
    return kind == TOKEN_CHARCONST || kind == ERROR_TOKEN || (angle && kind == TOKEN_STRINGCONST);
}

// One token of the expansion for cpp_header_name_continue; true when the
// name has ended.
bool continue_from_expansion(preprocessor& pp, const token_node* token, bool angle) {
    if (token->kind == TOKEN_FINISHED) return false;
    if (token->space_before) name_append_char(pp, ' ');
    const char close = angle ? '>' : '"';
    if (angle && token->kind == TOKEN_GT) {
        expansion_must_end(pp, true);
        return true;
    }
    if ((angle && is_greater_compound(token->kind)) ||
        (!angle && token->kind == TOKEN_STRINGCONST)) {
        illegal_after_name(pp);
        return true;
    }
    if (is_copied_by_character(token->kind, angle)) {
        switch (append_up_to(pp, token->value, 0, close)) {
            case delimiter_at::LAST:
                expansion_must_end(pp, true);
                return true;
            case delimiter_at::EARLIER:
                illegal_after_name(pp);
                return true;
            case delimiter_at::NOT_FOUND:
                return false;
        }
    }
    name_append_handle(pp, token->value);
    return false;
}

// One token of the line for cpp_header_name_continue; true when the name
// has ended.
bool continue_from_line(preprocessor& pp, bool angle) {
    token_kind kind;
    si_position position;
    text_handle handle;
    bool space;
    cpp_header_token(pp, &kind, &position, &handle, &space);
    if (kind == TOKEN_END_OF_FILE) {
        cpp_warning("illegally terminated header name", pp.directive_position);
        return true;
    }
    if (kind == TOKEN_NEWLINE) {
        cpp_warning("illegally terminated header name", pp.directive_position);
        si_back_up(1);
        return true;
    }
    if (kind == TOKEN_IDENTIFIER) {
        macro_def* macro = macro_lookup(handle);
        cpp_line_source source(pp);
        if (macro != nullptr && (macro->n_formals == OBJECT_LIKE || source.lparen_follows())) {
            if (!angle && space) name_append_char(pp, ' ');
            cpp_start_directive_expansion(pp, macro, position);
            if (macro->n_formals != OBJECT_LIKE) cpp_collect_call(pp, source, pp.expansion_top);
            return false;
        }
    }
    if (space) name_append_char(pp, ' ');
    const char close = angle ? '>' : '"';
    if (angle && kind == TOKEN_GT) {
        cpp_check_directive_end_expanding(pp);
        return true;
    }
    if ((angle && is_greater_compound(kind)) || (!angle && kind == TOKEN_STRINGCONST)) {
        cpp_warning("illegal characters after header name", pp.directive_position);
        cpp_skip_directive_rest(pp);
        return true;
    }
    if (is_copied_by_character(kind, angle)) {
        switch (append_up_to(pp, handle, 0, close)) {
            case delimiter_at::LAST:
                cpp_check_directive_end_expanding(pp);
                return true;
            case delimiter_at::EARLIER:
                cpp_warning("illegal characters after header name", pp.directive_position);
                cpp_skip_directive_rest(pp);
                return true;
            case delimiter_at::NOT_FOUND:
                return false;
        }
    }
    name_append_handle(pp, handle);
    return false;
}

// The first token of a macro-produced name is a string constant or an error
// token opening with a quote or '<': the name is its text after the opening
// character up to the closing delimiter.
bool name_from_opening_token(preprocessor& pp, const token_node* token, bool angle) {
    name_start(pp, "", 0);
    switch (append_up_to(pp, token->value, 1, angle ? '>' : '"')) {
        case delimiter_at::LAST:
            expansion_must_end(pp, false);
            break;
        case delimiter_at::EARLIER:
            illegal_after_name(pp);
            break;
        case delimiter_at::NOT_FOUND:
            cpp_header_name_continue(pp, angle, pp.header_name_length);
            break;
    }
    return true;
}

// A name read with the character reader: the end of the line must follow.
bool name_from_characters(preprocessor& pp, int opening, bool* angle) {
    *angle = opening == '<';
    cpp_read_header_name(pp, *angle);
    cpp_check_directive_end(pp);
    return true;
}

enum class search_step { GO_ON, DONE };

// One candidate path: entered when it exists and its stream can be opened
// (or its guard leaves it out).
search_step try_candidate(preprocessor& pp, const char* path) {
    if (!cpp_file_exists(path)) return search_step::GO_ON;
    si_stream stream = 0;
    if (si_lookup_stream(path, &stream) != SI_OK) return search_step::GO_ON;
    return cpp_enter_include_file(pp, path, stream) ? search_step::DONE : search_step::GO_ON;
}

// The candidate directory + header_name, built in include_path. A candidate
// too long for include_path is passed over when nothing of that name
// exists; when something does, it is refused with a message and the search
// ends, so that a later directory never stands in for it.
search_step try_directory(preprocessor& pp, const char* directory) {
    const size_t directory_length = strlen(directory);
    const size_t name_length = strlen(pp.header_name);
    if (directory_length + name_length + 1 > CPP_HEADER_NAME_SIZE) {
        const std::string path = std::string(directory) + pp.header_name;
        if (!cpp_file_exists(path.c_str())) return search_step::GO_ON;
        cpp_error("path of include file too long", pp.directive_position);
        return search_step::DONE;
    }
    memcpy(pp.include_path, directory, directory_length);
    memcpy(pp.include_path + directory_length, pp.header_name, name_length + 1);
    return try_candidate(pp, pp.include_path);
}

// Names tried as written: a leading backslash or slash, or a drive colon.
bool is_absolute(const char* name) {
    return host_is_absolute_path(name);
}

search_step search_lists(preprocessor& pp, bool angle) {
    if (pp.include_dirs != nullptr && (!angle || pp.options.user_defined_sys_include)) {
        for (uint32_t i = angle ? 1 : 0; pp.include_dirs[i] != nullptr; ++i) {
            if (try_directory(pp, pp.include_dirs[i]) == search_step::DONE)
                return search_step::DONE;
        }
    }
    pp.searching_system = true;
    if (pp.system_dirs != nullptr) {
        for (uint32_t i = 0; pp.system_dirs[i] != nullptr; ++i) {
            if (try_directory(pp, pp.system_dirs[i]) == search_step::DONE) return search_step::DONE;
        }
    }
    if (host_search_include_env(pp.header_name, CPP_HEADER_NAME_SIZE, pp.include_path)) {
        return try_candidate(pp, pp.include_path);
    }
    return search_step::GO_ON;
}

// Directory part of path (up to and including its last backslash, slash or
// colon) into entry 0 of include_dirs. The paths given here come from
// header_name, include_path or the stream table, whose names were made from
// them or from the command line's buffers, so the part always fits; a part
// that would not is left out rather than cut.
void set_current_directory(preprocessor& pp, const char* path) {
    if (pp.include_dirs == nullptr) return;
    const size_t length = static_cast<size_t>(host_file_name_start(path) - path);
    if (length + 1 > CPP_DIR_BUFFER_SIZE) return;
    memcpy(pp.include_dirs[0], path, length);
    pp.include_dirs[0][length] = '\0';
}

}  // namespace

void cpp_include_directive(preprocessor& pp) {
    pp.header_name_too_long = false;
    const int c = cpp_include_first_char(pp);
    if (c == SI_EOF_CHAR) {
        cpp_warning("file ends in unfinished pp directive", pp.directive_position);
        si_back_up(1);
        return;
    }
    if (c == '\n') {
        cpp_warning("include directive missing argument", pp.directive_position);
        return;
    }
    bool angle = false;
    if (c == '"' || c == '<') {
        name_from_characters(pp, c, &angle);
        cpp_search_include(pp, angle);
        return;
    }
    si_back_up(1);
    if (cpp_include_macro_form(pp, &angle)) cpp_search_include(pp, angle);
}

bool cpp_include_macro_form(preprocessor& pp, bool* angle) {
    for (;;) {
        auto [kind, position] = lex_next();
        macro_def* macro = identifier_macro(pp, kind, position);
        if (macro == nullptr || !start_macro(pp, macro, position)) {
            illegal_form(pp);
            return false;
        }
        const token_node* first = cpp_expand_next(pp, &pp.expansion_top);
        switch (first->kind) {
            case TOKEN_LT:
                *angle = true;
                name_start(pp, "", 0);
                cpp_header_name_continue(pp, true, pp.header_name_length);
                return true;
            case TOKEN_LTEQ:
                *angle = true;
                name_start(pp, "=", 1);
                cpp_header_name_continue(pp, true, pp.header_name_length);
                return true;
            case TOKEN_LTLT:
                *angle = true;
                name_start(pp, "<", 1);
                cpp_header_name_continue(pp, true, pp.header_name_length);
                return true;
            case TOKEN_LTLTEQ:
                *angle = true;
                name_start(pp, "<=", 2);
                cpp_header_name_continue(pp, true, pp.header_name_length);
                return true;
            case TOKEN_STRINGCONST:
                *angle = false;
                return name_from_opening_token(pp, first, false);
            case ERROR_TOKEN: {
                const char opening = first->value != 0 ? text_string(first->value)[0] : '\0';
                if (opening != '<' && opening != '"') break;
                *angle = opening == '<';
                return name_from_opening_token(pp, first, *angle);
            }
            case TOKEN_FINISHED: {
                // The macro expanded to nothing: the argument starts after it.
                const int c = cpp_include_first_char(pp);
                if (c == SI_EOF_CHAR || c == '\n') {
                    cpp_warning("include directive missing argument", pp.directive_position);
                    if (c == SI_EOF_CHAR) si_back_up(1);
                    return false;
                }
                if (c == '"' || c == '<') return name_from_characters(pp, c, angle);
                si_back_up(1);
                continue;
            }
            default:
                break;
        }
        illegal_form(pp);
        return false;
    }
}

void cpp_header_name_continue(preprocessor& pp, bool angle, uint32_t length) {
    pp.header_name_length = length < CPP_HEADER_NAME_SIZE ? length : CPP_HEADER_NAME_SIZE - 1;
    pp.header_name[pp.header_name_length] = '\0';
    for (;;) {
        const bool ended =
            pp.expansion_top != nullptr
                ? continue_from_expansion(pp, cpp_expand_next(pp, &pp.expansion_top), angle)
                : continue_from_line(pp, angle);
        if (ended) return;
    }
}

void cpp_header_token(preprocessor& pp, token_kind* kind, si_position* position,
                      text_handle* handle, bool* space) {
    cpp_directive_line line{pp, {.intern = cpp_line_intern::LEXEMES}};
    const cpp_line_token t = line.next();
    *kind = t.kind;
    *position = t.position;
    *handle = t.handle;
    *space = t.space_before;
    // '#', "##" and "??/" cannot stand in a header name.
    if (t.kind == TOKEN_SHARP || t.kind == TOKEN_SHARP_SHARP || t.kind == TOKEN_TRI_BSLASH) {
        *kind = ERROR_TOKEN;
    }
}

void cpp_search_include(preprocessor& pp, bool angle) {
    if (pp.header_name_too_long) {
        cpp_error("header name too long in include directive", pp.directive_position);
        return;
    }
    pp.searching_system = false;
    if (is_absolute(pp.header_name)) {
        if (try_candidate(pp, pp.header_name) == search_step::DONE) return;
    } else if (search_lists(pp, angle) == search_step::DONE) {
        return;
    }
    cpp_error("cannot find file specified in include directive", pp.directive_position);
}

bool cpp_enter_include_file(preprocessor& pp, const char* path, si_stream stream) {
    const include_guard_entry& guard = pp.include_guards[stream];
    const bool guard_recorded = guard.complete;
    if (guard_recorded && guard.guard_macro != 0 && macro_lookup(guard.guard_macro) != nullptr) {
        return true;
    }
    if (si_file_depth() >= SI_MAX_LEVELS) {
        report_nesting_limit(pp, path, stream);
        return true;
    }
    // A file that exists but is refused ends the search with the reason: a
    // later directory must not stand in for it. Others (a directory, say)
    // let the search go on.
    switch (si_include_stream(stream)) {
        case SI_OK:
            break;
        case SI_PERMISSION_DENIED:
            cpp_error("include file '" + std::string(path) + "' cannot be read: permission denied",
                      pp.directive_position);
            return true;
        case SI_NOT_REGULAR:
            cpp_error("include file '" + std::string(path) + "' is not a regular file",
                      pp.directive_position);
            return true;
        default:
            return false;
    }
    file_incl_push(pp, path);
    cpp_deps_header_opened(path, pp.searching_system);
    if (pp.options.pushd_include) cpp_include_dir_enter(pp, path);
    pp.at_file_start = !guard_recorded;
    return true;
}

bool cpp_file_exists(const char* path) {
    return host_file_known(path) || host_path_exists(path);
}

void cpp_include_dir_enter(preprocessor& pp, const char* path) {
    set_current_directory(pp, path);
}

void cpp_include_dir_restore(preprocessor& pp) {
    set_current_directory(pp, si_stream_name(si_state.stream));
}

}  // namespace qrx
