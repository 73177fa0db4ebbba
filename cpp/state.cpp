// Definitions of the preprocessor-wide variables (the options among them),
// and the routines that allocate the directory lists and clear the
// include-guard table.
#include "cpp/state.h"

#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

cpp_options options;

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
