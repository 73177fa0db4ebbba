// Definitions of the preprocessor-wide variables and switches with their
// defaults, and the routines that allocate the directory lists and clear the
// include-guard table.
#include "cpp/state.h"

#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

bool red_directive_severity = false;
bool output_comments = true;
bool endif_comments = true;
bool string_parms = false;
bool string_trigraphs = false;
bool pushd_include = false;
bool user_defined_sys_include = true;
bool esc_filename = false;
bool output_unix_line = true;
bool output_ansi_line = false;
bool compress_newlines = false;
bool warn_comment_pasting = false;
bool warn_unix_line = false;
bool dollar_ident = true;
bool separate_tokens = false;
bool expand_macros = false;

int32_t stdc_value = 1;
int32_t fixed_line_length = 72;

bool at_file_start = false;

expansion_frame* expansion_top = nullptr;
file_incl_entry* file_incl_top = nullptr;
cond_entry* cond_top = nullptr;

token_node* null_node = nullptr;
token_node* finished_node = nullptr;

char** include_dirs = nullptr;
char** system_dirs = nullptr;

include_guard_entry include_guard_table[INCLUDE_GUARD_ENTRIES];

si_position cpp_directive_position;
si_position cpp_invocation_position;

char work_buffer[WORK_BUFFER_SIZE];

namespace {

// A zeroed block of mm_iblock_pool; a request that yields nothing ends the run.
void* zeroed_block(uint32_t size) {
    void* block = mm_get_cvblock(mm_iblock_pool, size);
    if (block == nullptr) fe_abort();
    return block;
}

}  // namespace

void cpp_dir_lists_allocate(uint32_t include_count, uint32_t system_count) {
    cpp_dir_lists_free();
    include_dirs = static_cast<char**>(
        zeroed_block(static_cast<uint32_t>((include_count + 2) * sizeof(char*))));
    system_dirs = static_cast<char**>(
        zeroed_block(static_cast<uint32_t>((system_count + 2) * sizeof(char*))));
    include_dirs[0] = static_cast<char*>(zeroed_block(CPP_DIR_BUFFER_SIZE));
}

void cpp_dir_lists_free() {
    if (include_dirs != nullptr) {
        mm_free_vblock(mm_iblock_pool, include_dirs[0]);
        mm_free_vblock(mm_iblock_pool, include_dirs);
        include_dirs = nullptr;
    }
    if (system_dirs != nullptr) {
        mm_free_vblock(mm_iblock_pool, system_dirs);
        system_dirs = nullptr;
    }
}

void cpp_guard_table_reset() {
    for (include_guard_entry& entry : include_guard_table) entry.complete = false;
}

}  // namespace qrx
