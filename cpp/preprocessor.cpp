// The preprocessor being run, and the routines that allocate its directory
// lists and clear its include-guard table.
#include "cpp/preprocessor.h"

#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

preprocessor* cpp_current_preprocessor = nullptr;

// Out of line, so that no compiler makes the object's image at build time.
preprocessor::preprocessor() = default;

void cpp_make_current(preprocessor& pp) {
    cpp_current_preprocessor = &pp;
}

namespace {

// A zeroed block of mm_iblock_pool; a request that yields nothing ends the run.
void* zeroed_block(uint32_t size) {
    void* block = mm_get_cvblock(mm_iblock_pool, size);
    if (block == nullptr) fe_abort();
    return block;
}

}  // namespace

void cpp_dir_lists_allocate(preprocessor& pp, uint32_t include_count, uint32_t system_count) {
    cpp_dir_lists_free(pp);
    pp.include_dirs = static_cast<char**>(
        zeroed_block(static_cast<uint32_t>((include_count + 2) * sizeof(char*))));
    pp.system_dirs = static_cast<char**>(
        zeroed_block(static_cast<uint32_t>((system_count + 2) * sizeof(char*))));
    pp.include_dirs[0] = static_cast<char*>(zeroed_block(CPP_DIR_BUFFER_SIZE));
}

void cpp_dir_lists_free(preprocessor& pp) {
    if (pp.include_dirs != nullptr) {
        mm_free_vblock(mm_iblock_pool, pp.include_dirs[0]);
        mm_free_vblock(mm_iblock_pool, pp.include_dirs);
        pp.include_dirs = nullptr;
    }
    if (pp.system_dirs != nullptr) {
        mm_free_vblock(mm_iblock_pool, pp.system_dirs);
        pp.system_dirs = nullptr;
    }
}

void cpp_guard_table_reset(preprocessor& pp) {
    for (include_guard_entry& entry : pp.include_guards) entry.complete = false;
}

}  // namespace qrx
