// Preprocessor-wide variables: the one-byte switches with their defaults,
// the stack tops, the shared NULL and FINISHED nodes, the directory lists,
// the include-guard table, the shared positions and the work buffer.
#pragma once

#include <cstdint>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct token_node;
struct expansion_frame;
struct file_incl_entry;
struct cond_entry;

// Switches. The first fourteen can also be set by #pragma under these names;
// the others only from the command line. show_banner lives with the command
// line's streams (cpp/streams.h).
extern bool red_directive_severity;    // off: unknown directive names at severity 2, not 1
extern bool output_comments;           // on: comments copied, not replaced by a blank
extern bool endif_comments;            // on: text after #else / #endif ignored
extern bool string_parms;              // off: parameter names inside constants of bodies
extern bool string_trigraphs;          // off: trigraphs replaced inside constants too
extern bool pushd_include;             // off: include_dirs[0] follows the file being read
extern bool user_defined_sys_include;  // on: -I directories searched for <...> names
extern bool esc_filename;              // off: '"' and '\' escaped in line-marker names
extern bool output_unix_line;          // on: markers of the form "# "
extern bool output_ansi_line;          // off: markers of the form "#line "
extern bool compress_newlines;         // off: no newline after a newline
extern bool warn_comment_pasting;      // off: recorded only
extern bool warn_unix_line;            // off: "# number" reported as non-ANSI
extern bool dollar_ident;              // on: '$' allowed in identifiers
extern bool separate_tokens;           // off: blank between tokens that would join
extern bool expand_macros;             // off: macros expanded in the text

// Position of command-line messages and predefined macros.
inline constexpr si_position zero_position = {0, 0, 0};

extern int32_t stdc_value;         // value of __STDC__; 1 until the command line fixes it
extern int32_t fixed_line_length;  // directive-line tokens from this column on are ignored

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
