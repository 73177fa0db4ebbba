// Preprocessor-wide variables: the options of the run,
// the stack tops, the shared NULL and FINISHED nodes, the directory lists,
// the include-guard table, the shared positions and the work buffer.
#pragma once

#include <cstdint>

#include "cpp/options.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct token_node;
struct expansion_frame;
struct file_incl_entry;
struct cond_entry;

// The options of the run: read in by the command line, switches changed
// by #pragma.
extern cpp_options options;

// Position of command-line messages and predefined macros.
inline constexpr si_position zero_position = {0, 0, 0};

// Severity of "vertical whitespace within pp directive", wherever it is reported.
inline constexpr msg_severity VERTICAL_WHITESPACE_SEVERITY = MSG_WARNING;

// Set when the primary input or an included file starts; cleared by the first
// ordinary line and by every directive other than #include.
extern bool at_file_start;

// Stack tops, none while empty. cond_top is changed only through cond_push,
// cond_pop and cpp_stacks_reset (they keep the lexer's splice flag in step).
extern expansion_frame* expansion_top;
extern file_incl_entry* file_incl_top;
extern cond_entry* cond_top;

// Shared markers made by the preprocessor's start-up: the empty-body marker
// (kind TOKEN_NULL) and the end-of-expansion marker (kind TOKEN_FINISHED).
// Both have value 0 and all flags 0, and are never freed or changed.
extern token_node* null_node;
extern token_node* finished_node;

// Directory lists from mm_iblock_pool. Entry 0 of include_dirs is a buffer of
// CPP_DIR_BUFFER_SIZE characters (the current include directory, possibly
// empty); then the -I directories; system_dirs holds the -S directories. Each
// list ends with a null entry. Both are null until cpp_dir_lists_allocate.
inline constexpr uint32_t CPP_DIR_BUFFER_SIZE = 1024;
extern char** include_dirs;
extern char** system_dirs;

// Allocates both lists for the given option counts (two entries more each),
// every entry null except entry 0 of include_dirs, an empty buffer.
void cpp_dir_lists_allocate(uint32_t include_count, uint32_t system_count);
// Frees the buffer of include_dirs entry 0 and both arrays (not the other
// entries' strings); the lists are null afterwards. Nothing when not allocated.
void cpp_dir_lists_free();

// Include-guard bookkeeping, one record per stream handle (every si_stream
// value indexes it).
struct include_guard_entry {
    bool complete;            // the leading #ifndef group ends at the end of the file
    text_handle guard_macro;  // the macro that #ifndef names
};
inline constexpr uint32_t INCLUDE_GUARD_ENTRIES = 65536;
extern include_guard_entry include_guard_table[INCLUDE_GUARD_ENTRIES];
// Clears the complete flag of every record.
void cpp_guard_table_reset();

// Position of the name of the directive being handled.
extern si_position cpp_directive_position;
// Position of the identifier that started the current expansion.
extern si_position cpp_invocation_position;

// The buffer in which constants are rewritten, cut and joined; its contents
// last until the next user overwrites them, so results are interned at once.
inline constexpr uint32_t WORK_BUFFER_SIZE = 65536;
extern char work_buffer[WORK_BUFFER_SIZE];

}  // namespace qrx
