// The gfortran profile: its switches and the existing ones it sets, the GNU
// and host macros it predefines, the severity it gives to broken
// conditionals, #pragma push_macro/pop_macro, and macro names that end a
// number.
#include "cpp/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/message_options.h"
#include "cpp/records.h"
#include "cpp/streams.h"
#include "host/host_macros.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/text/text.h"

#ifndef QRX_GNUC_VERSION
#define QRX_GNUC_VERSION "12.2.0"
#endif
#ifndef QRX_GFC_MACROS
// A comma-separated list of names; cpp_profile_predefine gives each one the body 1 unless it is a
// macro already.
#define QRX_GFC_MACROS ""
#endif

namespace qrx {

cpp_profile_switches cpp_profile;
// Zero until cpp_profile_reset stores the built-in version or cpp_profile_set_gnuc another one. A
// later reset overwrites what --gnuc set, so the reset has to come first.
cpp_gnuc_version cpp_gnuc;

namespace {

// Reads "MAJOR.MINOR" or "MAJOR.MINOR.PATCH"; false for anything else.
bool parse_version(const char* text, cpp_gnuc_version* version) {
    // Parts are gathered here and stored in *version only once the whole text has passed, so a
    // failed parse leaves the caller's version as it was. "12.2" gives {12, 2, 0}.
    int32_t parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text;
    for (;;) {
        // Each part needs at least one digit, which rejects "", "12." and "12..1". The count test
        // rejects a fourth part before it could be written past the end of parts.
        if (*p < '0' || *p > '9' || count == 3) return false;
        int64_t value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            // Tested after every digit, so value stays far below overflow however long the digit
            // string is.
            if (value > 999999) return false;
        }
        parts[count++] = static_cast<int32_t>(value);
        if (*p == '\0') break;
        if (*p++ != '.') return false;
    }
    if (count < 2) return false;
    *version = {parts[0], parts[1], parts[2]};
    return true;
}

cpp_gnuc_version built_in_version() {
    // These numbers remain when QRX_GNUC_VERSION does not parse, which is why the result of
    // parse_version can be ignored.
    cpp_gnuc_version version{12, 2, 0};
    parse_version(QRX_GNUC_VERSION, &version);
    return version;
}

// A definition saved by push_macro: the macro's lists and fields, or the
// fact that the name was no macro.
struct saved_macro {
    text_handle name;
    bool defined;
    // Both lists are copies that belong to this entry until pop_macro hands them to a macro.
    token_node* formals;
    token_node* body;
    int16_t n_formals;
    uint8_t error_in_defn;
    si_position position;
};
// One stack for all names, newest last; pop_macro searches it by name, so pushes of different
// names may interleave.
std::vector<saved_macro> saved_macros;

// Names already warned about by cpp_warn_number_suffix, one bit per handle.
uint64_t warned_names[65536 / 64];

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// An object-like macro with the one-token body value, unless the name is
// a macro already.
void predefine(const char* name, const char* value) {
    const text_handle handle = text_enter_string(name);
    // The first definition wins: where two sources name the same macro, the order of the calls
    // decides.
    if (macro_lookup(handle) != nullptr) return;
    macro_def* macro = macro_define(handle, zero_position);
    // The first character alone chooses the kind: "1" becomes a decimal constant, "abc" an
    // identifier.
    const token_kind kind = is_name_start(value[0]) ? TOKEN_IDENTIFIER : TOKEN_DECCONST;
    macro->body = token_new(kind, text_enter_string(value));
}

void predefine_number(const char* name, int32_t value) {
    // The longest int32_t, "-2147483648", takes 11 characters and the terminator, so nothing is
    // cut.
    char text[16];
    snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    predefine(name, text);
}

// A copy of a definition's list in the token table; the shared empty-body
// node stays itself.
token_node* copy_list(preprocessor& pp, const token_node* list) {
    // The marker is recognised by its address, here and in token_list_free, which must not free
    // it; a copy would no longer be recognised.
    if (list == pp.null_node) return pp.null_node;
    token_node* first = nullptr;
    token_node** link = &first;
    for (const token_node* n = list; n != nullptr; n = n->next) {
        // token_new takes the record from "token_table", the pool token_list_free returns it to,
        // so a restored list can be freed like that of any other definition.
        token_node* copy = token_new(n->kind, n->value);
        copy->space_before = n->space_before;
        copy->formal_index = n->formal_index;
        copy->no_expand = n->no_expand;
        *link = copy;
        link = &copy->next;
    }
    return first;
}

void push_macro(preprocessor& pp, text_handle name) {
    // With defined left false the entry records that the name was no macro, and the matching pop
    // then leaves it undefined.
    saved_macro saved{name, false, nullptr, nullptr, OBJECT_LIKE, 0, zero_position};
    if (const macro_def* macro = macro_lookup(name)) {
        saved.defined = true;
        // Copies are needed because the macro's own lists can be freed while the entry waits, as
        // pop_macro does with the current definition.
        saved.formals = copy_list(pp, macro->formals);
        saved.body = copy_list(pp, macro->body);
        saved.n_formals = macro->n_formals;
        saved.error_in_defn = macro->error_in_defn;
        saved.position = macro->position;
    }
    saved_macros.push_back(saved);
}

// The last definition pushed for name replaces the current one; nothing
// when none was pushed. A predefined macro stays as it is.
void pop_macro(preprocessor& pp, text_handle name) {
    // Goes from the newest entry to the oldest; testing i before decrementing it keeps the
    // unsigned index from wrapping. After pushes of A, B, A, the first pop of A takes entry 2 and
    // the second takes entry 0.
    for (size_t i = saved_macros.size(); i-- > 0;) {
        if (saved_macros[i].name != name) continue;
        // Copied out first, since erase destroys the element.
        const saved_macro saved = saved_macros[i];
        saved_macros.erase(saved_macros.begin() + static_cast<std::ptrdiff_t>(i));
        if (macro_def* current = macro_lookup(name)) {
            // The entry has left the stack by now, so popping a predefined macro still uses up one
            // push.
            if (current->predefined) return;
            // The lists go first: macro_undefine frees only the macro's record, and with it the
            // pointers to them.
            token_list_free(pp, current->formals);
            token_list_free(pp, current->body);
            macro_undefine(name);
        }
        if (!saved.defined) return;
        macro_def* macro = macro_define(name, saved.position);
        // The lists change owner without another copy, as the entry that held them is gone.
        macro->formals = saved.formals;
        macro->body = saved.body;
        macro->n_formals = saved.n_formals;
        macro->error_in_defn = saved.error_in_defn;
        return;
    }
}

}  // namespace

void cpp_profile_reset() {
    cpp_profile = {};
    cpp_gnuc = built_in_version();
}

void cpp_profile_start_run() {
    saved_macros.clear();
    memset(warned_names, 0, sizeof warned_names);
}

void cpp_profile_enable(cpp_options& options) {
    cpp_profile.no_separating_blank = true;
    cpp_profile.comments_vanish = true;
    cpp_profile.comment_pastes = true;
    cpp_profile.push_pop_macro = true;
    cpp_profile.number_suffix_macros = true;
    cpp_profile.gnu_predefines = true;
    cpp_message_options.gnu_severities = true;
    // The existing switches, as -m -noC -p and -nologo set them, and
    // parameter names replaced inside the quoted constants of a body.
    options.expand_macros = true;
    options.output_comments = false;
    options.pushd_include = true;
    options.string_parms = true;
    options.show_banner = false;
    options.output_unix_line = true;
    options.output_ansi_line = false;
}

bool cpp_profile_set_gnuc(const char* value) {
    return parse_version(value, &cpp_gnuc);
}

void cpp_profile_predefine(preprocessor& pp, bool keep_stdc) {
    if (!cpp_profile.gnu_predefines) return;
    const text_handle stdc = text_enter_string("__STDC__");
    // keep_stdc is treated like a name that is no macro: the removal below is skipped.
    macro_def* macro = keep_stdc ? nullptr : macro_lookup(stdc);
    if (macro != nullptr) {
        token_list_free(pp, macro->formals);
        token_list_free(pp, macro->body);
        macro_undefine(stdc);
    }
    predefine("__GFORTRAN__", "1");
    predefine_number("__GNUC__", cpp_gnuc.major);
    predefine_number("__GNUC_MINOR__", cpp_gnuc.minor);
    predefine_number("__GNUC_PATCHLEVEL__", cpp_gnuc.patch);
    predefine("_LANGUAGE_FORTRAN", "1");
    const std::string kinds = QRX_GFC_MACROS;
    // Empty items are passed over, so "A,,B" defines A and B. For "AB,C" the items are [0, 2) and
    // [3, 4), and start then becomes 5, which ends the loop.
    for (size_t start = 0; start < kinds.size();) {
        size_t end = kinds.find(',', start);
        if (end == std::string::npos) end = kinds.size();
        if (end > start) predefine(kinds.substr(start, end - start).c_str(), "1");
        start = end + 1;
    }
    // The table ends with an entry whose name is null. Coming last, a host macro does not replace
    // a name defined above.
    for (const host_macro* m = host_target_macros(); m->name != nullptr; ++m) {
        predefine(m->name, m->value);
    }
}

bool cpp_profile_pragma(preprocessor& pp, cpp_directive_line& line, const cpp_line_token& first) {
    if (!cpp_profile.push_pop_macro || first.kind != TOKEN_IDENTIFIER) return false;
    const char* word = text_string(first.handle);
    const bool push = strcmp(word, "push_macro") == 0;
    if (!push && strcmp(word, "pop_macro") != 0) return false;
    // A token is read only when the one before it fits; otherwise the misfit is carried into the
    // later variables. Reading thus never goes past the end of the line, and close holds the last
    // token read.
    const cpp_line_token open = line.next();
    const cpp_line_token name = open.kind == TOKEN_LPAREN ? line.next() : open;
    const cpp_line_token close = name.kind == TOKEN_STRINGCONST ? line.next() : name;
    const uint32_t length = name.kind == TOKEN_STRINGCONST ? text_length(name.handle) : 0;
    const char* text = length > 0 ? text_string(name.handle) : "";
    // The shortest good constant is one character between double quotes, length 3, so "" is
    // refused and length - 2 below is at least 1.
    if (open.kind != TOKEN_LPAREN || close.kind != TOKEN_RPAREN || length < 3 || text[0] != '"' ||
        text[length - 1] != '"') {
        cpp_warning(push ? "push_macro takes a macro name in quotes and parentheses"
                         : "pop_macro takes a macro name in quotes and parentheses",
                    first.position);
        // When close is the newline, the line has already been read to its end.
        if (close.kind != TOKEN_NEWLINE) line.skip_rest();
        return true;
    }
    const text_handle macro_name = text_enter(text + 1, length - 2);
    if (push) {
        push_macro(pp, macro_name);
    } else {
        pop_macro(pp, macro_name);
    }
    line.expect_end();
    return true;
}

uint32_t cpp_number_suffix_macro(const char* text, uint32_t length) {
    uint32_t run = length;
    while (run > 0 && is_name_char(text[run - 1])) --run;
    // For "3.25KIND" the last run is "25KIND" and start moves on to 'K', giving 4. For "1.5e3FOO"
    // the run is "5e3FOO", so the name tried is "e3FOO", not "FOO".
    uint32_t start = run;
    while (start < length && !is_name_start(text[start])) ++start;
    if (start == length) return 0;
    const uint32_t name_length = length - start;
    // This only rules names out; macro_lookup below has to confirm the rest.
    if (!macro_name_possible(text + start, name_length)) return 0;
    const text_handle name = text_find(text + start, name_length);
    // macro_define needs a handle, so a name that has none cannot be a macro.
    return name != 0 && macro_lookup(name) != nullptr ? name_length : 0;
}

bool cpp_profile_split_number(token_kind kind, text_handle handle, text_handle* digits,
                              text_handle* name) {
    if (!cpp_profile.number_suffix_macros || !lex_is_number(kind)) return false;
    const char* text = text_string(handle);
    const uint32_t length = text_length(handle);
    const uint32_t name_length = cpp_number_suffix_macro(text, length);
    // A name that covers the whole spelling would leave no digits, so such a token is not split.
    if (name_length == 0 || name_length == length) return false;
    *name = text_enter(text + length - name_length, name_length);
    *digits = text_enter(text, length - name_length);
    return true;
}

void cpp_warn_number_suffix(const char* name, uint32_t length, si_position position) {
    const text_handle handle = text_find(name, length);
    const auto bit = static_cast<uint16_t>(handle);
    // The upper bits of the handle choose the word and the low six the bit in it: handle 130 is
    // bit 2 of word 2.
    uint64_t& word = warned_names[bit >> 6];
    const uint64_t mask = uint64_t{1} << (bit & 63);
    if ((word & mask) != 0) return;
    word |= mask;
    // Built with the length because name may point into a longer spelling and need not end there.
    const std::string text = "number ends in the name of macro '" + std::string(name, length) +
                             "', which is not expanded";
    cpp_warning(text.c_str(), position);
}

}  // namespace qrx
