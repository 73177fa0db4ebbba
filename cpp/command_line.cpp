// Command line: the two passes over the arguments and the options they set,
// the option table it shares with #pragma, the output, listing and trace
// files, the definitions file made from -D and -U (the driver screens it
// before the input), the value of __STDC__, and the primary input (a file,
// or a copy of standard input).
#include "cpp/command_line.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpp/deps.h"
#include "cpp/early_exit.h"
#include "cpp/message_options.h"
#include "cpp/preprocessor.h"
#include "cpp/profile.h"
#include "cpp/records.h"
#include "cpp/streams.h"
#include "host/host.h"
#include "host/host_file.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

constexpr char TEMP_TEMPLATE[] = "cpXXXXXX";
constexpr size_t TEMPLATE_LENGTH = sizeof TEMP_TEMPLATE - 1;
constexpr char LIST_SUFFIX[] = ".lis";
// The name under which the definitions are read: messages about a -D or -U
// line name the command line, not a temporary file.
constexpr char DEFINITIONS_NAME[] = "<command line>";
// The name under which the copy of standard input is read: markers and
// messages name something that exists, and quoted includes are searched
// from the current directory, not from the temporary one.
constexpr char STANDARD_INPUT_NAME[] = "<stdin>";
constexpr char OUTPUT_LONG[] = "--output=";

// The files the command line opens for writing, in the order they are
// opened: their kind as messages name it and the text of a write failure.
enum command_file : uint8_t { TRACE_FILE, LIST_FILE, OUTPUT_FILE, COMMAND_FILE_COUNT };
struct command_file_kind {
    const char* label;
    const char* write_error;
};
constexpr command_file_kind command_file_kinds[COMMAND_FILE_COUNT] = {
    {"trace output file", "Error writing the trace file.\n"},
    {"list output file", "Error writing the listing file.\n"},
    {"preprocessor output file", "Error writing the preprocessed output.\n"},
};

// What the passes collect besides the switches. Every name buffer holds a
// terminated name that fits; longer names are refused, never cut.
struct cmdln_state {
    int argc;
    char** argv;
    char input_name[CPP_NAME_MAX];
    char list_name[CPP_NAME_MAX];
    char temp_dir[CPP_NAME_MAX];            // ends in a separator when set
    char attempted[CPP_NAME_MAX];           // the last temporary name tried
    FILE* definitions;                      // being written; none before the first -D or -U
    int definitions_descriptor;             // the definitions file, already unlinked
    bool definitions_made;                  // written whole and handed to the host
    bool input_given;                       // a first file argument, maybe empty
    bool command_error;                     // an option or file argument was reported
    bool list_named;                        // some -l form was met
    const char* named[COMMAND_FILE_COUNT];  // the names given for the files
    FILE* opened[COMMAND_FILE_COUNT];       // the streams made for them
    bool explicit_s;                        // some -s form appeared
    uint32_t include_count;
    uint32_t system_count;
    bool undef_seen;
    int file_count;  // file arguments met so far
};

cmdln_state cmdln;

// One option being handled: the options it sets, its index in argv, the
// whole argument and the text after the prefix character and the spelling
// of the row it matched.
struct option_context {
    cpp_options& options;
    int index;
    const char* argument;
    const char* rest;
    bool* takes_next;  // set when the option consumes the next argument
};

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr bool starts_with(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) return false;
    }
    return true;
}

// A '-' or '/' starts an option, as the platform's rule has it.
bool is_option(const char* argument) {
    return host_is_option_argument(argument);
}

// True when the argument at index is -o and the next one is its file name:
// a next argument that begins with '-' is an option, never -o's file.
bool output_takes_next(int index) {
    const char* argument = cmdln.argv[index];
    if (!is_option(argument) || strcmp(argument + 1, "o") != 0) return false;
    return index + 1 < cmdln.argc && cmdln.argv[index + 1][0] != '-';
}

// The refusal of a name that does not fit its buffer: the command line fails.
bool refuse_long_name(const char* argument) {
    cpp_failure_line("Name too long (more than %d characters) in argument '%s'.\n",
                     CPP_NAME_MAX - 1, argument);
    return false;
}

// A reported argument makes the command line one with errors.
void report_argument(msg_number number, const char* argument) {
    cmdln.command_error = true;
    msg_param_string(argument, 's');
    msg_report_code(number, zero_position);
}

// strtol clamped to the 32 bits that the values it feeds hold.
int32_t to_int32(const char* text, int base) {
    long value = strtol(text, nullptr, base);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// ----- Temporary files -----

// Makes temp_name prefix + "cpXXXXXX", unique, and creates the file. Its
// name is removed at once, so that no ending of the run, not even a kill,
// leaves it behind and nobody can put another file in its place: it lives on
// through the descriptor returned, and *writer writes through a second one.
// The interrupt handler may read temp_name at any moment, so the name goes
// in behind an empty first byte that is set last. Returns -1 when the name
// does not fit or the file cannot be made. Either way temp_name is left
// empty and the name tried stays in cmdln.attempted.
int open_temp_in(const char* prefix, FILE** writer) {
    size_t prefix_length = strlen(prefix);
    temp_name[0] = '\0';
    if (prefix_length + sizeof TEMP_TEMPLATE > sizeof temp_name) return -1;
    char* name = cmdln.attempted;
    memcpy(name, prefix, prefix_length);
    memcpy(name + prefix_length, TEMP_TEMPLATE, sizeof TEMP_TEMPLATE);
    memcpy(temp_name + 1, name + 1, prefix_length + sizeof TEMP_TEMPLATE - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temp_name[0] = name[0];
    std::atomic_signal_fence(std::memory_order_seq_cst);
    int descriptor = host_make_temp_descriptor(temp_name, sizeof temp_name);
    if (descriptor < 0) {
        temp_name[0] = '\0';
        return -1;
    }
    memcpy(name, temp_name, prefix_length + sizeof TEMP_TEMPLATE);
    remove(temp_name);
    temp_name[0] = '\0';
    *writer = host_temp_writer(descriptor);
    if (*writer == nullptr) {
        host_file_close(descriptor);
        return -1;
    }
    return descriptor;
}

int open_temp_in_system_dir(FILE** writer) {
    char dir[CPP_NAME_MAX];
    host_temp_dir(sizeof dir - TEMPLATE_LENGTH, dir);
    return open_temp_in(dir, writer);
}

// The directory of the first -m= argument after index, or none.
const char* later_macro_dir(int index) {
    for (int i = index + 1; i < cmdln.argc; ++i) {
        const char* argument = cmdln.argv[i];
        if (output_takes_next(i))
            ++i;
        else if (is_option(argument) && starts_with(argument + 1, "m="))
            return argument + 3;
    }
    return nullptr;
}

// Creates the definitions file at the option at index: in the temporary
// directory if one was given by now, else in the directory of a later -m=
// (without adding a separator), else in the system's temporary directory.
bool open_definitions(int index) {
    const char* prefix = cmdln.temp_dir[0] != '\0' ? cmdln.temp_dir : later_macro_dir(index);
    FILE* file = nullptr;
    int descriptor = prefix != nullptr && prefix[0] != '\0' ? open_temp_in(prefix, &file) : -1;
    if (descriptor < 0) descriptor = open_temp_in_system_dir(&file);
    if (descriptor < 0) {
        cpp_failure_line("Can't open temp file: %s \n", cmdln.attempted);
        return false;
    }
    cmdln.definitions = file;
    cmdln.definitions_descriptor = descriptor;
    return true;
}

// ----- Definitions file lines -----

// True when the text of a -D would not stay one line of the definitions
// file: it holds a line end, its value ends in a backslash (also as the
// trigraph ??/) and so joins the next line, or it opens a comment that would
// run into the next lines.
bool runs_past_its_line(const char* text) {
    if (strpbrk(text, "\n\r") != nullptr || strstr(text, "/*") != nullptr) return true;
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '\\') return true;
    return length >= 3 && strcmp(text + length - 3, "?\?/") == 0;
}

// -D: "#define name 1", "#define name value", or with a '(' form every
// character from the '(' up to the '=' preceded by a blank. A text that
// would not stay one definition is refused as a command-line error.
bool write_define(const option_context& option) {
    const char* text = option.rest;
    if (!is_name_char(text[0])) return true;
    if (runs_past_its_line(text)) {
        cpp_failure_line(
            "Option '%s' not accepted: a -D value may not hold a line end, open a comment "
            "or end in a backslash.\n",
            option.argument);
        cmdln.command_error = true;
        if (fe_highest_severity < MSG_ERROR) fe_highest_severity = MSG_ERROR;
        return true;
    }
    if (cmdln.definitions == nullptr && !open_definitions(option.index)) return false;
    FILE* f = cmdln.definitions;
    size_t name_length = strcspn(text, "=(");
    fputs("#define ", f);
    fwrite(text, 1, name_length, f);
    const char* p = text + name_length;
    if (*p == '(') {
        for (; *p != '\0' && *p != '='; ++p) {
            fputc(' ', f);
            fputc(*p, f);
        }
    }
    if (*p == '=') {
        fputc(' ', f);
        fputs(p + 1, f);
        fputc('\n', f);
    } else {
        fputs(" 1\n", f);
    }
    return true;
}

// -U: "#undef" with the leading run of name characters; the rest is ignored.
bool write_undef(const option_context& option) {
    const char* text = option.rest;
    if (!is_name_char(text[0])) return true;
    if (cmdln.definitions == nullptr && !open_definitions(option.index)) return false;
    size_t length = 0;
    while (is_name_char(text[length])) ++length;
    fputs("#undef ", cmdln.definitions);
    fwrite(text, 1, length, cmdln.definitions);
    fputc('\n', cmdln.definitions);
    return true;
}

// ----- Listing, trace and output files -----

// -l: a listing in the current directory named after the input (or the next
// file argument): its file name without the last extension, plus ".lis".
// With no name at all the listing goes to standard error. The file itself is
// made once the whole command line has been read.
bool list_after_input(const option_context& option) {
    const char* source = cmdln.input_given ? cmdln.input_name : nullptr;
    const char* holder = source;
    for (int i = option.index + 1; source == nullptr && i < cmdln.argc; ++i) {
        if (output_takes_next(i))
            ++i;
        else if (!is_option(cmdln.argv[i]))
            source = holder = cmdln.argv[i];
    }
    if (source == nullptr) {
        list_file = stderr;
        return true;
    }
    const char* base = host_file_name_start(source);
    const char* dot = strrchr(base, '.');
    size_t length = dot != nullptr ? static_cast<size_t>(dot - base) : strlen(base);
    if (length + sizeof LIST_SUFFIX > sizeof cmdln.list_name) return refuse_long_name(holder);
    memcpy(cmdln.list_name, base, length);
    memcpy(cmdln.list_name + length, LIST_SUFFIX, sizeof LIST_SUFFIX);
    cmdln.named[LIST_FILE] = cmdln.list_name;
    return true;
}

// Every -l form: ignored once a listing is named.
bool list_option(const option_context& option) {
    if (cmdln.list_named) return true;
    if (option.rest[0] == '\0') {
        cmdln.list_named = true;
        return list_after_input(option);
    }
    if (option.rest[0] == '=') {
        cmdln.list_named = true;
        cmdln.named[LIST_FILE] = option.rest + 1;
    } else {
        report_argument(MSG_UNREC, option.argument);
    }
    return true;
}

// Every option beginning with t: ignored once a trace file is named.
bool trace_option(const option_context& option) {
    if (cmdln.named[TRACE_FILE] != nullptr) return true;
    const char* rest = option.rest;
    if (strcmp(rest, "") == 0 || strcmp(rest, "l") == 0) {
        fe_set_switch(FE_LEX_TRACE, 1);
    } else if (rest[0] == '=' || starts_with(rest, "l=")) {
        fe_set_switch(FE_LEX_TRACE, 1);
        cmdln.named[TRACE_FILE] = strchr(rest, '=') + 1;
    } else if (starts_with(rest, "emp=") && rest[4] != '\0') {
        const char* dir = rest + 4;
        size_t length = strlen(dir);
        if (length + 1 + TEMPLATE_LENGTH + 1 > sizeof cmdln.temp_dir) {
            return refuse_long_name(option.argument);
        }
        memcpy(cmdln.temp_dir, dir, length);
        cmdln.temp_dir[length] = HOST_DIR_SEPARATOR;
        cmdln.temp_dir[length + 1] = '\0';
    } else {
        report_argument(MSG_BADDEBUG, option.argument);
    }
    return true;
}

// A file argument: the input name, then the output file, then too many.
bool file_argument(const char* argument) {
    ++cmdln.file_count;
    if (cmdln.file_count == 1) {
        size_t length = strlen(argument);
        if (length + 1 > sizeof cmdln.input_name) return refuse_long_name(argument);
        memcpy(cmdln.input_name, argument, length + 1);
        cmdln.input_given = true;
    } else if (cmdln.file_count == 2 && cmdln.named[OUTPUT_FILE] == nullptr) {
        cmdln.named[OUTPUT_FILE] = argument;
    } else {
        report_argument(MSG_MANYFILES, argument);
    }
    return true;
}

// ----- Options beginning with "--" -----

// --deps=FILE and --deps-target=NAME; true when the argument is one of them
// (an empty value is reported), false to leave it to the option table.
bool deps_option(const char* argument) {
    struct deps_row {
        const char* prefix;
        std::string* value;
        const char* needs;
    };
    const deps_row rows[] = {{"--deps=", &deps_options.file, "a file name"},
                             {"--deps-target=", &deps_options.target, "a target name"}};
    for (const deps_row& row : rows) {
        if (!starts_with(argument, row.prefix)) continue;
        const char* value = argument + strlen(row.prefix);
        if (value[0] == '\0') {
            cpp_failure_line("Option '%s' not accepted: it needs %s.\n", argument, row.needs);
            cmdln.command_error = true;
            if (fe_highest_severity < MSG_ERROR) fe_highest_severity = MSG_ERROR;
        } else {
            *row.value = value;
        }
        return true;
    }
    return false;
}

// ----- The option table -----

// The help ends the run with status 0 once the stored messages (a failure
// to show it, say) are printed.
bool show_help(const option_context&) {
    host_show_help();
    msg_print_messages(stderr, true);
    cpp_fatal_exit(0);
}

bool ignore_option(const option_context&) {
    return true;
}

bool unrecognized(const option_context& option) {
    report_argument(MSG_UNREC, option.argument);
    return true;
}

bool bad_debug(const option_context& option) {
    report_argument(MSG_BADDEBUG, option.argument);
    return true;
}

// -ansi: the switches of a strict ANSI C preprocessor.
bool ansi_option(const option_context& option) {
    bool cpp_options::*const off[] = {&cpp_options::reduce_directive_severity,
                                      &cpp_options::output_comments,
                                      &cpp_options::endif_comments,
                                      &cpp_options::string_parms,
                                      &cpp_options::pushd_include,
                                      &cpp_options::user_defined_sys_include,
                                      &cpp_options::esc_filename,
                                      &cpp_options::output_unix_line,
                                      &cpp_options::output_ansi_line,
                                      &cpp_options::compress_newlines,
                                      &cpp_options::dollar_ident};
    for (bool cpp_options::*s : off) option.options.*s = false;
    option.options.string_trigraphs = true;
    option.options.warn_unix_line = true;
    option.options.stdc_value = 1;
    return true;
}

bool ansi_lines(const option_context& option) {
    option.options.output_unix_line = false;
    option.options.output_ansi_line = true;
    return true;
}

bool no_lines(const option_context& option) {
    option.options.output_unix_line = false;
    option.options.output_ansi_line = false;
    return true;
}

bool lex_debug(const option_context&) {
    fe_set_switch(FE_LEX_DEBUG, 1);
    return true;
}

// -db: accepted when nothing, '=', 's', 't' or 'v' follows the b.
bool debug_b(const option_context& option) {
    char c = option.rest[0];
    if (c != '\0' && c != '=' && c != 's' && c != 't' && c != 'v') return bad_debug(option);
    return true;
}

// -extend_source: the next argument, in decimal, is the column from which
// directive-line tokens are ignored. As the last argument it is unrecognised.
bool extend_source(const option_context& option) {
    if (option.index + 1 >= cmdln.argc) return unrecognized(option);
    option.options.fixed_line_length = to_int32(cmdln.argv[option.index + 1], 10);
    *option.takes_next = true;
    return true;
}

bool count_include(const option_context&) {
    ++cmdln.include_count;
    return true;
}

bool count_system(const option_context&) {
    ++cmdln.system_count;
    return true;
}

bool mark_undef(const option_context&) {
    cmdln.undef_seen = true;
    return true;
}

// Every -s form sets the explicit-s flag, the malformed ones included.
bool stdc_option(const option_context& option) {
    cmdln.explicit_s = true;
    const char* rest = option.rest;
    if (rest[0] == '\0') {
        option.options.stdc_value = 1;
    } else if (rest[0] == '=') {
        option.options.stdc_value = to_int32(rest + 1, 0);
    } else {
        return unrecognized(option);
    }
    return true;
}

using option_action = bool (*)(const option_context&);

enum option_match : uint8_t { EXACT, PREFIX };

// Where a row may be used: as an argument, by a switch #pragma, or both.
enum option_scope : uint8_t {
    COMMAND_LINE = 1,
    PRAGMA = 2,
    BOTH = COMMAND_LINE | PRAGMA,
};

// One row of the option table. On the command line, spelling is the text
// after the prefix character ('-' or '/'), matched exactly or as a prefix;
// the first row that matches wins, and an option that no row matches is
// unrecognised. A matching row sets its switch to value, or runs its action
// on the text after the spelling. A #pragma sets the switch of the first row
// whose name the pragma's name begins with, to the value it gives.
// A long option is a row spelled from its second dash: "-name" exact, or
// "-name=" as a prefix whose action reads the value; an option that takes
// the next argument (as -extend_source does) sets takes_next.
struct option_row {
    const char* spelling;       // command line; none for a row #pragma alone uses
    option_match match;         // of spelling
    option_scope scope;         // where the row may be used
    const char* name;           // #pragma's name of the switch; none outside #pragma
    bool cpp_options::*member;  // the switch, or none for an action
    bool value;                 // the value the command line gives the switch
    option_action action;       // what the command line does instead; none for a switch
};

// A switch set by an exact option: on the command line alone, or also by
// #pragma under name.
constexpr option_row set(const char* spelling, bool cpp_options::*member, bool value) {
    return {spelling, EXACT, COMMAND_LINE, nullptr, member, value, nullptr};
}
constexpr option_row set_or_pragma(const char* spelling, bool cpp_options::*member, bool value,
                                   const char* name) {
    return {spelling, EXACT, BOTH, name, member, value, nullptr};
}
// A switch only #pragma sets directly (the command line sets it through actions).
constexpr option_row pragma(const char* name, bool cpp_options::*member) {
    return {nullptr, EXACT, PRAGMA, name, member, false, nullptr};
}
constexpr option_row act(const char* spelling, option_match match, option_action action) {
    return {spelling, match, COMMAND_LINE, nullptr, nullptr, false, action};
}

constexpr option_row option_table[] = {
    act("?", PREFIX, show_help),
    act("H", PREFIX, show_help),
    act("h", PREFIX, show_help),
    act("ansi", EXACT, ansi_option),
    act("a", EXACT, ansi_lines),
    act("a", PREFIX, ignore_option),
    set_or_pragma("C", &cpp_options::output_comments, true, "output_comments"),
    set_or_pragma("c", &cpp_options::endif_comments, false, "endif_comments"),
    act("D", PREFIX, write_define),
    act("d", EXACT, lex_debug),
    act("dl", EXACT, lex_debug),
    act("db", PREFIX, debug_b),
    act("d", PREFIX, bad_debug),
    act("extend_source", EXACT, extend_source),
    set_or_pragma("e", &cpp_options::reduce_directive_severity, true, "red_directive_severity"),
    set_or_pragma("f", &cpp_options::string_parms, false, "string_parms"),
    set("g", &cpp_options::separate_tokens, true),
    act("I", PREFIX, count_include),
    set_or_pragma("i", &cpp_options::string_trigraphs, false, "string_trigraphs"),
    act("l", PREFIX, list_option),
    {"m", PREFIX, COMMAND_LINE, nullptr, &cpp_options::expand_macros, true, nullptr},
    set_or_pragma("n", &cpp_options::compress_newlines, true, "compress_newlines"),
    set("nologo", &cpp_options::show_banner, false),
    set("noC", &cpp_options::output_comments, false),
    set("nom", &cpp_options::expand_macros, false),
    act("n", PREFIX, ignore_option),
    act("P", EXACT, no_lines),
    set_or_pragma("p", &cpp_options::pushd_include, true, "pushd_include"),
    set_or_pragma("Q", &cpp_options::esc_filename, true, "esc_filename"),
    act("q", EXACT, ignore_option),
    act("undef", EXACT, ignore_option),
    set_or_pragma("w", &cpp_options::warn_comment_pasting, true, "warn_comment_pasting"),
    act("x", EXACT, ignore_option),
    act("xs", EXACT, ignore_option),
    act("xd", EXACT, ignore_option),
    act("S", PREFIX, count_system),
    act("s", PREFIX, stdc_option),
    act("t", PREFIX, trace_option),
    act("U", PREFIX, mark_undef),
    set_or_pragma("u", &cpp_options::user_defined_sys_include, false, "user_defined_sys_include"),
    act("u", PREFIX, ignore_option),
    set_or_pragma("W", &cpp_options::warn_unix_line, true, "warn_unix_line"),
    set_or_pragma("z", &cpp_options::dollar_ident, false, "dollar_ident"),
    pragma("output_unix_line", &cpp_options::output_unix_line),
    pragma("output_ansi_line", &cpp_options::output_ansi_line),
};

// No #pragma name begins with another, so the order of the rows does not
// decide which switch a #pragma sets.
constexpr bool pragma_names_apart() {
    for (const option_row& row : option_table) {
        for (const option_row& other : option_table) {
            if (&row == &other || row.name == nullptr || other.name == nullptr) continue;
            if (starts_with(row.name, other.name)) return false;
        }
    }
    return true;
}
static_assert(pragma_names_apart());

// The message options: --diagnostics=gnu|summary (the form of the messages
// on standard error) and --fail-on=error|warning (the least severity that
// fails a completed run). False for an argument that is not one of them; a
// value they do not take is reported as an unrecognised option.
bool message_option(const char* argument) {
    struct value_row {
        const char* spelling;
        void (*apply)();
    };
    static constexpr value_row rows[] = {
        {"--diagnostics=gnu", [] { cpp_set_gnu_lines(true, DEFINITIONS_NAME); }},
        {"--diagnostics=summary", [] { cpp_set_gnu_lines(false, DEFINITIONS_NAME); }},
        {"--fail-on=error", [] { cpp_message_options.fail_on = MSG_ERROR; }},
        {"--fail-on=warning", [] { cpp_message_options.fail_on = MSG_WARNING; }},
    };
    if (!starts_with(argument, "--diagnostics=") && !starts_with(argument, "--fail-on=")) {
        return false;
    }
    for (const value_row& row : rows) {
        if (strcmp(argument, row.spelling) == 0) {
            row.apply();
            return true;
        }
    }
    report_argument(MSG_UNREC, argument);
    return true;
}

bool row_matches(const option_row& row, const char* body) {
    if ((row.scope & COMMAND_LINE) == 0) return false;
    return row.match == EXACT ? strcmp(body, row.spelling) == 0 : starts_with(body, row.spelling);
}

// The gfortran profile and its GNU version. False when the argument is
// neither (it is then handled as before).
bool profile_option(cpp_options& options, const char* argument) {
    if (strcmp(argument, "--gfortran") == 0) {
        cpp_profile_enable(options);
        cpp_set_gnu_lines(true, DEFINITIONS_NAME);
        return true;
    }
    if (starts_with(argument, "--gnuc=")) {
        if (!cpp_profile_set_gnuc(argument + 7)) report_argument(MSG_UNREC, argument);
        return true;
    }
    return false;
}

// Pass 1 for one option (the argument at index, prefix included).
bool handle_option(cpp_options& options, int index, bool* takes_next) {
    const char* argument = cmdln.argv[index];
    if (message_option(argument)) return true;
    if (starts_with(argument, "--") &&
        (deps_option(argument) || profile_option(options, argument))) {
        return true;
    }
    const char* body = argument + 1;
    for (const option_row& row : option_table) {
        if (!row_matches(row, body)) continue;
        if (row.action == nullptr) {
            options.*row.member = row.value;
            return true;
        }
        return row.action({options, index, argument, body + strlen(row.spelling), takes_next});
    }
    return unrecognized({options, index, argument, body, takes_next});
}

// ----- -o and the options that begin with "--" -----

// The output file of -o or --output=: the same as a second file argument.
// A name already given (by a file argument or an earlier -o) makes this one
// too many; an empty or missing name is an error.
void name_output(const char* argument, const char* name) {
    if (name == nullptr || name[0] == '\0') {
        cpp_failure_line("Option '%s' not accepted: it names no output file.\n", argument);
        cmdln.command_error = true;
        if (fe_highest_severity < MSG_ERROR) fe_highest_severity = MSG_ERROR;
    } else if (cmdln.named[OUTPUT_FILE] != nullptr) {
        report_argument(MSG_MANYFILES, name);
    } else {
        cmdln.named[OUTPUT_FILE] = name;
    }
}

// Ends the run once the stored messages are printed: with status 0, or 2
// when the answer on standard output could not be written whole.
[[noreturn]] void end_with_answer() {
    bool written = fflush(stdout) == 0 && !ferror(stdout);
    if (!written) cpp_failure_line("Error writing standard output.\n");
    msg_print_messages(stderr, true);
    cpp_fatal_exit(written ? 0 : 2);
}

// Handles -o FILE, --output=FILE, --version and --help, the options outside
// the letter table. False when the argument at index is none of them; it is
// then an option of the table (where any other "--" option is unrecognised).
bool parse_long_option(int index, bool* takes_next) {
    const char* argument = cmdln.argv[index];
    if (strcmp(argument + 1, "o") == 0) {
        *takes_next = output_takes_next(index);
        name_output(argument, *takes_next ? cmdln.argv[index + 1] : nullptr);
    } else if (starts_with(argument, OUTPUT_LONG)) {
        name_output(argument, argument + strlen(OUTPUT_LONG));
    } else if (strcmp(argument, "--version") == 0) {
        printf("qrx %s\n", QRX_VERSION);
        end_with_answer();
    } else if (strcmp(argument, "--help") == 0) {
        fwrite(host_help_text, 1, host_help_length, stdout);
        end_with_answer();
    } else {
        return false;
    }
    return true;
}

bool first_pass(cpp_options& options) {
    for (int i = 1; i < cmdln.argc; ++i) {
        const char* argument = cmdln.argv[i];
        bool takes_next = false;
        bool ok = true;
        if (!is_option(argument)) {
            ok = file_argument(argument);
        } else if (!parse_long_option(i, &takes_next)) {
            ok = handle_option(options, i, &takes_next);
        }
        if (!ok) return false;
        if (takes_next) ++i;
    }
    return true;
}

// Appends a directory, made to end in a separator; an empty one adds nothing.
void add_dir(char** list, uint32_t* count, const char* dir) {
    if (dir[0] == '\0') return;
    list[(*count)++] = const_cast<char*>(si_dir_name(dir));
}

// Pass 2: the -I and -S directories and the #undef lines, in order.
bool second_pass(preprocessor& pp) {
    uint32_t includes = 1;
    uint32_t systems = 0;
    for (int i = 1; i < cmdln.argc; ++i) {
        const char* argument = cmdln.argv[i];
        if (!is_option(argument)) continue;
        if (strcmp(argument + 1, "extend_source") == 0 || output_takes_next(i)) {
            ++i;  // its value
        } else if (argument[1] == 'I') {
            add_dir(pp.include_dirs, &includes, argument + 2);
        } else if (argument[1] == 'S') {
            add_dir(pp.system_dirs, &systems, argument + 2);
        } else if (argument[1] == 'U' &&
                   !write_undef({pp.options, i, argument, argument + 2, nullptr})) {
            return false;
        }
    }
    return true;
}

// ----- After the passes -----

// Closes the stream writing a temporary file; true when every byte reached
// the file. Otherwise says that writing failed, naming the file.
bool finish_temp_writer(FILE* writer) {
    bool written = fflush(writer) == 0 && !ferror(writer);
    written = fclose(writer) == 0 && written;
    if (!written) cpp_failure_line("Error writing temp file: '%s'.\n", cmdln.attempted);
    return written;
}

// Closes the definitions file and hands its descriptor to the host under
// DEFINITIONS_NAME, where cpp_open_definitions finds it.
bool finish_definitions() {
    bool written = finish_temp_writer(cmdln.definitions);
    cmdln.definitions = nullptr;
    host_file_adopt(DEFINITIONS_NAME, cmdln.definitions_descriptor);
    cmdln.definitions_descriptor = -1;
    cmdln.definitions_made = written;
    return written;
}

// 1 for the switch settings of a strict ANSI C preprocessor, else 0.
int32_t implied_stdc_value(const cpp_options& options) {
    bool ansi = !options.endif_comments && !options.string_parms && options.string_trigraphs &&
                !options.user_defined_sys_include && options.warn_unix_line &&
                !options.dollar_ident;
    return ansi ? 1 : 0;
}

// Why the input named could not be opened (SI_OK when it was).
si_result input_status = SI_OK;

bool open_input(const char* name, si_stream* input) {
    input_status = si_lookup_stream(name, input);
    if (input_status == SI_OK) input_status = si_open_stream(*input);
    return input_status == SI_OK;
}

// The reason added to "Can't open source file" where one is known.
const char* input_failure_reason() {
    switch (input_status) {
        case SI_NOT_REGULAR:
            return ": not a regular file";
        case SI_PERMISSION_DENIED:
            return ": permission denied";
        default:
            return "";
    }
}

// Copies standard input into a new temporary file and opens it through its
// descriptor under STANDARD_INPUT_NAME, which the input name becomes.
bool open_standard_input_copy(si_stream* input) {
    FILE* copy = nullptr;
    int descriptor = cmdln.temp_dir[0] != '\0' ? open_temp_in(cmdln.temp_dir, &copy)
                                               : open_temp_in_system_dir(&copy);
    if (descriptor < 0) {
        cpp_failure_line("QUILL can't open temp file: '%s'.\n", cmdln.attempted);
        return false;
    }
    char buffer[4096];
    size_t got;
    bool written = true;
    while (written && (got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        written = fwrite(buffer, 1, got, copy) == got;
    }
    bool read = !ferror(stdin);
    written = finish_temp_writer(copy) && written;
    host_file_adopt(STANDARD_INPUT_NAME, descriptor);
    if (!read) cpp_failure_line("Error reading standard input.\n");
    if (!read || !written) return false;
    memcpy(cmdln.input_name, STANDARD_INPUT_NAME, sizeof STANDARD_INPUT_NAME);
    if (!open_input(cmdln.input_name, input)) {
        cpp_failure_line("QUILL can't open temp file: '%s'.\n", cmdln.attempted);
        return false;
    }
    return true;
}

void reset_state(int argc, char** argv) {
    cmdln = {};
    cmdln.argc = argc;
    cmdln.argv = argv;
    cmdln.definitions_descriptor = -1;
    deps_options = {};
    host_output_reset();
    cpp_profile_reset();
    // Internal, for the differential tests: the same run with every
    // whole-line shortcut off. No option sets it, so no command line changes.
    if (host_env_flag("QRX_NO_SHORTCUTS")) fe_set_switch(FE_NO_SHORTCUTS, 1);
}

void raise_to_error() {
    if (fe_highest_severity < MSG_ERROR) fe_highest_severity = MSG_ERROR;
}

// Makes the file of one kind under its name (see host_output_open); on
// failure says so and leaves the stream unset. An empty name is refused.
FILE* make_command_file(command_file kind, const char* name) {
    FILE* file = name[0] != '\0' ? host_output_open(name) : nullptr;
    if (file == nullptr) {
        const char* label = command_file_kinds[kind].label;
        cpp_failure_line("Can't open %s '%s'.\n", label, name);
        raise_to_error();
    }
    cmdln.opened[kind] = file;
    return file;
}

void open_trace(const char* name) {
    if (FILE* file = make_command_file(TRACE_FILE, name)) {
        trace_file = file;
        fprintf(file, "Trace output file: '%s'\n\n", name);
        fputs("----- C Front End Trace -----\n\n", file);
    }
    fe_set_trace_stream(trace_file);
}

void open_listing(const char* name) {
    if (FILE* file = make_command_file(LIST_FILE, name)) {
        list_file = file;
        fprintf(file, "List output file: '%s'\n\n", name);
        fputs("----- C Front End List -----\n\n", file);
        fputs(fe_time_string(), file);
        fputs("\n\n", file);
    }
}

// The output is made only when the input names a file that exists and is
// not the output itself, so that a slip on the command line (a directory
// taken as the input, the input named twice) sends the text to standard
// output and the run does not end as a success.
void open_output(const char* name) {
    const bool input_ok = !cmdln.input_given || (host_path_exists(cmdln.input_name) &&
                                                 !host_is_directory(cmdln.input_name));
    if (!input_ok) return;
    if (cmdln.input_given && host_same_file(cmdln.input_name, name)) {
        cpp_failure_line("Can't open preprocessor output file '%s'.\n", name);
        raise_to_error();
        return;
    }
    if (FILE* file = make_command_file(OUTPUT_FILE, name)) output_file = file;
}

// Two of the files named for writing that are one file would replace each
// other: the trace gives way to the listing and the output, the listing to
// the output, with a report.
void refuse_shared_names() {
    for (int kind = 0; kind < COMMAND_FILE_COUNT; ++kind) {
        const char* name = cmdln.named[kind];
        for (int other = kind + 1; name != nullptr && other < COMMAND_FILE_COUNT; ++other) {
            const char* taken = cmdln.named[other];
            if (taken == nullptr || (strcmp(name, taken) != 0 && !host_same_file(name, taken))) {
                continue;
            }
            cpp_failure_line("The %s '%s' is also the %s; it is not written.\n",
                             command_file_kinds[kind].label, name, command_file_kinds[other].label);
            raise_to_error();
            cmdln.named[kind] = nullptr;
            if (kind == TRACE_FILE) fe_set_trace_stream(trace_file);
            name = nullptr;
        }
    }
}

// Makes the trace, listing and output files named on the command line, in
// that order. A command line with errors makes no output: its text goes to
// standard output. Its listing, which shows those errors first, is made.
void open_command_files() {
    refuse_shared_names();
    if (cmdln.named[TRACE_FILE] != nullptr) open_trace(cmdln.named[TRACE_FILE]);
    if (cmdln.named[LIST_FILE] != nullptr) open_listing(cmdln.named[LIST_FILE]);
    const char* output = cmdln.named[OUTPUT_FILE];
    if (output == nullptr) return;
    if (cmdln.command_error) {
        cpp_failure_line(
            "Preprocessor output file '%s' not written: the command line has errors.\n", output);
    } else {
        open_output(output);
    }
}

// A SOURCE_DATE_EPOCH that holds no valid time is an error of the run;
// __DATE__ and __TIME__ then give the current time.
void check_source_date_epoch() {
    long long seconds = 0;
    if (host_source_date_epoch(&seconds) != host_epoch::INVALID) return;
    cpp_failure_line(
        "Environment variable SOURCE_DATE_EPOCH not accepted: it must hold a whole number "
        "from 0 to %lld; the current time is used.\n",
        HOST_EPOCH_MAX);
    raise_to_error();
}

// Leaves no definitions file open when the command line fails.
bool fail() {
    if (cmdln.definitions != nullptr) fclose(cmdln.definitions);
    if (cmdln.definitions_descriptor >= 0) host_file_close(cmdln.definitions_descriptor);
    cmdln.definitions = nullptr;
    cmdln.definitions_descriptor = -1;
    return false;
}

}  // namespace

bool cpp_options::*cpp_pragma_switch(const char* name) {
    for (const option_row& row : option_table) {
        if (row.name != nullptr && starts_with(name, row.name)) return row.member;
    }
    return nullptr;
}

bool cpp_stdc_given() {
    return cmdln.explicit_s;
}

int cpp_command_line_failure_status() {
    return input_status == SI_NOT_REGULAR ? 2 : 1;
}

bool cpp_command_line(preprocessor& pp, int argc, char** argv) {
    reset_state(argc, argv);
    input_status = SI_OK;
    if (!first_pass(pp.options)) return fail();
    check_source_date_epoch();
    cpp_dir_lists_allocate(pp, cmdln.include_count, cmdln.system_count);
    bool second = cmdln.include_count > 0 || cmdln.system_count > 0 || cmdln.undef_seen;
    if (second && !second_pass(pp)) return fail();
    open_command_files();
    if (cmdln.definitions != nullptr && !finish_definitions()) return false;
    if (!cmdln.explicit_s) pp.options.stdc_value = implied_stdc_value(pp.options);
    return true;
}

bool cpp_open_definitions(bool* opened) {
    *opened = false;
    if (!cmdln.definitions_made) return true;
    cmdln.definitions_made = false;
    si_stream stream = 0;
    if (si_lookup_stream(DEFINITIONS_NAME, &stream) != SI_OK || si_open_stream(stream) != SI_OK) {
        cpp_failure_line("Can't open temp file: '%s'.\n", cmdln.attempted);
        return false;
    }
    *opened = true;
    return true;
}

bool cpp_open_input(preprocessor& pp, si_stream* input, bool* input_is_copy) {
    *input_is_copy = false;
    if (cmdln.input_given) {
        if (cmdln.input_name[0] == '\0' || !open_input(cmdln.input_name, input)) {
            cpp_failure_line("Can't open source file: '%s'%s.\n", cmdln.input_name,
                             input_failure_reason());
            return false;
        }
    } else {
        if (!open_standard_input_copy(input)) return false;
        *input_is_copy = true;
    }
    file_incl_push(pp, cmdln.input_name);
    cpp_deps_start(cmdln.input_given ? cmdln.input_name : nullptr, cmdln.named[OUTPUT_FILE],
                   !cmdln.command_error);
    size_t dir_length =
        static_cast<size_t>(host_file_name_start(cmdln.input_name) - cmdln.input_name);
    memcpy(pp.include_dirs[0], cmdln.input_name, dir_length);
    pp.include_dirs[0][dir_length] = '\0';
    return true;
}

bool cpp_close_command_files(bool trace) {
    bool ok = true;
    for (int kind = 0; kind < COMMAND_FILE_COUNT; ++kind) {
        if ((kind == TRACE_FILE) != trace) continue;
        FILE* file = cmdln.opened[kind];
        cmdln.opened[kind] = nullptr;
        if (file == nullptr) continue;
        switch (host_output_close(file)) {
            case HOST_OUTPUT_DONE:
                break;
            case HOST_OUTPUT_WRITE_FAILED:
                cpp_failure_line("%s", command_file_kinds[kind].write_error);
                ok = false;
                break;
            case HOST_OUTPUT_READ_BY_RUN:
                cpp_failure_line("The %s '%s' is a file this run reads; it is left as it was.\n",
                                 command_file_kinds[kind].label, cmdln.named[kind]);
                ok = false;
                break;
        }
    }
    return ok;
}

}  // namespace qrx
