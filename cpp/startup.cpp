// Start-up and end of the preprocessor: the fixed texts of the operator
// kinds, the pools and stacks, the include-guard table and the predefined
// macros; at the end of input the open conditionals and the release of memory.
#include "cpp/startup.h"

#include <cstdio>
#include <cstring>

#include "cpp/diagnostics.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/lex/lex_spelling.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// Operator kinds whose spelling the preprocessor enters in kind_text on top
// of what the lexer's start-up entered.
constexpr token_kind operator_kinds[] = {
    TOKEN_AMPAMP,  TOKEN_AMPEQ,  TOKEN_BAR,    TOKEN_BARBAR,   TOKEN_BAREQ,  TOKEN_DASHDASH,
    TOKEN_DASHEQ,  TOKEN_DASHGT, TOKEN_EQEQ,   TOKEN_ELLIPSIS, TOKEN_EXCLEQ, TOKEN_GTEQ,
    TOKEN_GTGT,    TOKEN_GTGTEQ, TOKEN_LTEQ,   TOKEN_LTLT,     TOKEN_LTLTEQ, TOKEN_LBRACE,
    TOKEN_LBRACK,  TOKEN_RBRACE, TOKEN_RBRACK, TOKEN_PCTEQ,    TOKEN_PLUSEQ, TOKEN_PLUSPLUS,
    TOKEN_SLASHEQ, TOKEN_STAREQ, TOKEN_TILDE,  TOKEN_UP,       TOKEN_UPEQ,
};

// The remaining fixed texts; the trigraph backslash is written as a plain
// backslash, so an operator read as a trigraph is written in its usual form.
struct kind_spelling {
    token_kind kind;
    const char* text;
};
constexpr kind_spelling layout_spellings[] = {
    {TOKEN_SHARP, "#"},
    {TOKEN_SHARP_SHARP, "##"},
    {TOKEN_TRI_BSLASH, "\\"},
};

void enter_operator_texts() {
    for (token_kind kind : operator_kinds) {
        kind_text[kind] = text_enter_string(lex_fixed_spellings[kind - TOKEN_AUTO].text);
    }
    for (const kind_spelling& s : layout_spellings) kind_text[s.kind] = text_enter_string(s.text);
}

// An object-like predefined macro with the one-token body (kind, value).
void predefine(const char* name, token_kind kind, text_handle value) {
    macro_def* macro = macro_predefine(text_enter_string(name));
    macro->body = token_new(kind, value);
}

// __DATE__ and __TIME__ from one reading of the local time, whose text has
// the form "Www Mmm dd hh:mm:ss yyyy" (the day right-aligned in two columns).
void predefine_date_and_time() {
    const char* now = fe_time_string();
    char date[16] = "\"??? ?? ????\"";
    char time[16] = "\"??:??:??\"";
    if (strlen(now) >= 24) {
        snprintf(date, sizeof date, "\"%.6s %.4s\"", now + 4, now + 20);
        snprintf(time, sizeof time, "\"%.8s\"", now + 11);
    }
    predefine("__DATE__", TOKEN_STRINGCONST, text_enter_string(date));
    predefine("__TIME__", TOKEN_STRINGCONST, text_enter_string(time));
}

void define_predefined_macros(preprocessor& pp) {
    predefine_date_and_time();
    predefine("__FILE__", TOKEN_CALC_FILE, 0);
    predefine("__LINE__", TOKEN_CALC_LINE, 0);
    // __STDC__ is an ordinary macro until the command line fixes its value.
    char value[24];
    snprintf(value, sizeof value, "%ld", static_cast<long>(pp.options.stdc_value));
    macro_def* stdc = macro_define(text_enter_string("__STDC__"), zero_position);
    stdc->n_formals = OBJECT_LIKE;
    stdc->body = token_new(TOKEN_DECCONST, text_enter_string(value));
}

}  // namespace

void cpp_initialize(preprocessor& pp) {
    cpp_make_current(pp);
    lex_ruleset = LEX_FIRST_TOKEN_LEXER;
    enter_operator_texts();
    cpp_pools_open();
    cpp_stacks_reset(pp);
    kind_text[TOKEN_NULL] = 0;
    kind_text[TOKEN_FINISHED] = 0;
    cpp_shared_nodes_make(pp);
    // The guard table starts all clear in the static storage the
    // preprocessor lives in, and is written only after start-up; clearing
    // its 65 536 records is needed only when a process starts the
    // preprocessor again.
    static bool started_before = false;
    if (started_before) cpp_guard_table_reset(pp);
    started_before = true;
    cpp_profile_start_run();
    define_predefined_macros(pp);
}

void cpp_fix_stdc_macro(preprocessor& pp) {
    macro_def* macro = macro_lookup(text_enter_string("__STDC__"));
    if (macro == nullptr) return;
    char value[24];
    snprintf(value, sizeof value, "%ld", static_cast<long>(pp.options.stdc_value));
    token_list_free(pp, macro->body);
    token_list_free(pp, macro->formals);
    macro->formals = nullptr;
    macro->n_formals = OBJECT_LIKE;
    macro->error_in_defn = 0;
    macro->body = token_new(TOKEN_DECCONST, text_enter_string(value));
    macro->predefined = 1;
}

void cpp_finish(preprocessor& pp) {
    while (pp.cond_top != nullptr) {
        cpp_gnu_error("missing #endif directive", pp.cond_top->position);
        cond_pop(pp);
    }
    cpp_dir_lists_free(pp);
    cpp_pools_close(pp);
}

}  // namespace qrx
