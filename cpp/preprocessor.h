// The preprocessor as one object: the options of the run, the three stack
// tops and the shared markers, the positions of the directive and of the
// expansion being handled, the work buffer, the include-guard table and the
// include state. The driver owns the one object of a run.
#pragma once

#include <cstdint>

#include "cpp/options.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct token_node;
struct expansion_frame;
struct file_incl_entry;
struct cond_entry;

// Position of command-line messages and predefined macros.
inline constexpr si_position zero_position = {0, 0, 0};

// Severity of "vertical whitespace within pp directive", wherever it is reported.
inline constexpr msg_severity VERTICAL_WHITESPACE_SEVERITY = MSG_WARNING;

// Size of include directory 0, the current include directory.
inline constexpr uint32_t CPP_DIR_BUFFER_SIZE = 1024;
// Size of the header name and path buffers, the terminator included.
inline constexpr uint32_t CPP_HEADER_NAME_SIZE = 1024;

// Include-guard bookkeeping, one record per stream handle (every si_stream
// value indexes it).
struct include_guard_entry {
    bool complete;            // the leading #ifndef group ends at the end of the file
    text_handle guard_macro;  // the macro that #ifndef names
};
inline constexpr uint32_t INCLUDE_GUARD_ENTRIES = 65536;

// The buffer in which constants are rewritten, cut and joined.
inline constexpr uint32_t WORK_BUFFER_SIZE = 65536;

struct preprocessor {
    // Sets the members below that have an initial value and leaves the
    // buffers and the guard table as they are: the object lives in static
    // storage, all zero when the process starts, so that start-up writes
    // none of their 600 KB and they are no part of the executable's data.
    preprocessor();

    cpp_options options;

    // Set when the primary input or an included file starts; cleared by the
    // first ordinary line and by every directive other than #include.
    bool at_file_start = false;

    // Stack tops, none while empty. cond_top is changed only through
    // cond_push, cond_pop and cpp_stacks_reset (they keep the lexer's splice
    // flag in step).
    expansion_frame* expansion_top = nullptr;
    file_incl_entry* file_incl_top = nullptr;
    cond_entry* cond_top = nullptr;

    // Shared markers made by the start-up: the empty-body marker (kind
    // TOKEN_NULL) and the end-of-expansion marker (kind TOKEN_FINISHED).
    // Both have value 0 and all flags 0, and are never freed or changed.
    token_node* null_node = nullptr;
    token_node* finished_node = nullptr;

    // The output: the kind of the token last written (FIRST_TOKEN before
    // any) and the line of the input the output has reached.
    token_kind last_kind = TOKEN_END_OF_FILE;
    uint32_t output_line = 0;

    // The screener. screen_output_only on: the caller only wants the output
    // and reads no records but the last, so text that is only copied (whole
    // plain lines, names that are no macros, constants) is written without
    // a return and without entering the text table; off: every token
    // written comes back in the record, interned. expansion_ended: the
    // expansion in the text has just ended.
    bool screen_output_only = false;
    bool expansion_ended = false;
    // The copy of the text stopped before the name of a macro, which it
    // found: the name's handle and length (see copy_to_macro).
    text_handle copied_macro = 0;
    uint32_t copied_macro_length = 0;

    // The group skipper: a handler returned without reading the rest of its
    // line, so skipping goes on from the middle of that line.
    bool skip_rest_unread = false;

    // Position of the name of the directive being handled.
    si_position directive_position = {};
    // Position of the identifier that started the current expansion.
    si_position invocation_position = {};

    // Directory lists from mm_iblock_pool. Entry 0 of include_dirs is a
    // buffer of CPP_DIR_BUFFER_SIZE characters (the current include
    // directory, possibly empty); then the -I directories; system_dirs holds
    // the -S directories. Each list ends with a null entry. Both are null
    // until cpp_dir_lists_allocate.
    char** include_dirs = nullptr;
    char** system_dirs = nullptr;

    // The header name being read, NUL-terminated, without its delimiters,
    // the length assembled so far while it is read token by token, and the
    // path being tried. header_name_too_long is set by whoever appends to
    // header_name when a character did not fit (it is then dropped, never
    // written past the buffer); the search refuses such a name.
    // cpp_include_directive clears it before reading each argument.
    char header_name[CPP_HEADER_NAME_SIZE];
    uint32_t header_name_length = 0;
    char include_path[CPP_HEADER_NAME_SIZE];
    bool header_name_too_long = false;
    // Set while the search has passed the user's directories: a file found
    // then is a system header.
    bool searching_system = false;

    include_guard_entry include_guards[INCLUDE_GUARD_ENTRIES];

    // Its contents last until the next user overwrites them, so results
    // are interned at once.
    char work_buffer[WORK_BUFFER_SIZE];
};

// The preprocessor being run, none before the driver (or a test) makes one
// current. Only the host's failure report reads it: the host calls back
// without knowing of any preprocessor. Everything else is given the object.
extern preprocessor* cpp_current_preprocessor;
// Makes pp the preprocessor being run.
void cpp_make_current(preprocessor& pp);

// Allocates both lists for the given option counts (two entries more each),
// every entry null except entry 0 of include_dirs, an empty buffer.
void cpp_dir_lists_allocate(preprocessor& pp, uint32_t include_count, uint32_t system_count);
// Frees the buffer of include_dirs entry 0 and both arrays (not the other
// entries' strings); the lists are null afterwards. Nothing when not allocated.
void cpp_dir_lists_free(preprocessor& pp);

// Clears the complete flag of every include-guard record.
void cpp_guard_table_reset(preprocessor& pp);

}  // namespace qrx
