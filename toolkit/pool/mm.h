// Named memory pools of fixed-size (f-block) and variable-size (v-block)
// blocks, carved from system chunks, with free lists, size classes and
// consistency checks. Every failure ends the run through mm_error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrx {

struct mm_pool_desc;  // defined in mm_internal.h; clients hold handles only
using mm_pool = mm_pool_desc*;

// Block size MM_VARIABLE opens a v-block pool; chunk size MM_DEFAULT_CHUNK
// means the default of 1024 bytes. Both are the same value.
inline constexpr uint32_t MM_VARIABLE = 0x7FFFFFFF;
inline constexpr uint32_t MM_DEFAULT_CHUNK = 0x7FFFFFFF;

// Option bits; the others are accepted and ignored.
inline constexpr unsigned MM_SUPPRESS_HEADER = 8;
inline constexpr unsigned MM_INTERNAL = 32;

// Checking and freeing levels of the pool manager.
enum mm_check_level : uint8_t { MM_PRODUCTION = 1, MM_DEVELOPMENT = 2, MM_DEBUGGING = 3 };
enum mm_free_level : uint8_t { MM_FREE_NONE = 1, MM_FREE_NO_BLOCKS = 2, MM_FREE_ALL = 3 };

// The toolkit's general-purpose pool, opened by mm_initialize.
extern mm_pool mm_iblock_pool;

void mm_initialize();
mm_pool mm_open_pool(const char* name, uint32_t block_size, uint32_t chunk_size, unsigned options);
void mm_close_pool(mm_pool pool);
void mm_free_pool(mm_pool pool);
// Empties an f-block pool as mm_free_pool does but keeps its current chunk
// for the blocks to come, so a pool emptied very often (once per macro
// expansion) costs no system allocation each time.
void mm_reset_pool(mm_pool pool);
void* mm_get_fblock(mm_pool pool);
void mm_free_fblock(mm_pool pool, void* block);
void* mm_get_vblock(mm_pool pool, uint32_t size);
void* mm_get_cvblock(mm_pool pool, uint32_t size);
void* mm_adjust_vblock(mm_pool pool, void* block, uint32_t size);
void mm_free_vblock(mm_pool pool, void* block);

void mm_check_pool(mm_pool pool);
void mm_check_data(mm_pool pool);
void mm_check_vfreelist(mm_pool pool);

// Settings, fixed before the first operation; the program never changes the
// defaults (DEVELOPMENT, ALL, no patterns). Tests select other levels.
void mm_set_check_level(mm_check_level level);
void mm_set_free_level(mm_free_level level);
void mm_set_patterns(uint32_t new_memory, uint32_t old_memory);

}  // namespace qrx
