// Internal layouts of the pool manager: the pool descriptor, the chunk
// header, the free-block and size-class records, the manager state, and the
// helpers shared by the allocator and the consistency checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "toolkit/pool/mm.h"

namespace qrx {

// Descriptor kinds; only these three are valid, 0 marks a closed pool.
inline constexpr int16_t MM_FBLOCK_KIND = 600;
inline constexpr int16_t MM_VBLOCK_BARE_KIND = 601;
inline constexpr int16_t MM_VBLOCK_KIND = 602;

// frontier and frontier_bound hold this while the pool has no chunk.
inline constexpr uintptr_t MM_NO_ADDRESS = UINTPTR_MAX;

inline constexpr uint8_t MM_CHUNK_MAGIC = 0xA5;   // the byte at chunk_bound
inline constexpr uint32_t MM_ALIGN = 8;           // every block handed out is 8-aligned
inline constexpr uint32_t MM_CHUNK_BYTES = 1024;  // chunk size MM_DEFAULT_CHUNK stands for
inline constexpr uint32_t MM_FIRST_CHUNK = 256;   // small first chunk of a pool
inline constexpr uint32_t MM_LISTED_MAX = 65535;  // larger v-blocks never enter the free lists
inline constexpr size_t MM_MESSAGE_MAX = 200;     // bytes of an expanded error text
inline constexpr size_t MM_MESSAGE_CUT = 195;     // longer texts are cut here and "..." added

static_assert((MM_ALIGN & (MM_ALIGN - 1)) == 0, "alignment modulus must be a power of 2");

// One system allocation: this header, the usable area, the magic byte at
// chunk_bound and one spare byte. The usable area starts right after the
// header; blocks are carved downward from its top.
struct mm_chunk {
    mm_chunk* next;         // next older chunk of the pool
    uintptr_t chunk_bound;  // end of the usable area; holds MM_CHUNK_MAGIC
    uint32_t alloc;         // blocks currently handed out from this chunk; 32 bits,
                            // since a large chunk may hold over 65535 small blocks
};

// A free f-block: its first two words.
struct mm_free_fblock_rec {
    mm_free_fblock_rec* next;
    mm_chunk* owner;
};

// A free v-block. Blocks in a size class use next and owner only (the size
// lives in the class node); blocks on the unsorted list also carry size.
// With headers the record starts at the block's size word.
struct mm_free_vblock_rec {
    mm_free_vblock_rec* next;
    mm_chunk* owner;
    uint16_t size;
};

// A size class of a v-block pool: an f-block of mm_sorted_pool.
struct mm_size_class {
    mm_size_class* next;        // next larger class
    mm_free_vblock_rec* first;  // first free block of this size; never null
    uint16_t size;
};

// Layout constants on a 64-bit target.
//   H        = sizeof(mm_chunk): two 8-byte words and the 32-bit alloc count,
//              padded to 24 bytes.
//   CHUNK_PAD = H rounded up to 8, minus H: 0. It keeps the top of a chunk
//              8-aligned in f-block pools and makes room in v-block chunks.
//   The size word of a v-block is 8 bytes (the 32-bit size in its low half):
//              the data just above it stays 8-aligned, and a free block's list
//              words, which start at the size word, are aligned too.
//   VHDR_PAD = the larger of CHUNK_PAD and (size word rounded up to 8, minus
//              the size word): 0.
//   Minimum free sizes hold the list words a free block carries, less the
//   size word in front of the data (with headers), rounded up to a whole
//   8-byte word: a size class needs next and owner (16 bytes), the unsorted
//   list also the 16-bit size (18 bytes). With headers 16 - 8 = 8 for a class
//   and 18 - 8 = 10 -> 16 unsorted; without headers 16 and 18 -> 24.
//   F-blocks are at least two words (16 bytes) to hold next and owner.
inline constexpr size_t MM_CHUNK_HEADER = sizeof(mm_chunk);
inline constexpr size_t MM_CHUNK_PAD =
    (MM_CHUNK_HEADER + MM_ALIGN - 1) / MM_ALIGN * MM_ALIGN - MM_CHUNK_HEADER;
inline constexpr size_t MM_SIZE_WORD = 8;
inline constexpr size_t MM_VHDR_PAD_RAW =
    (MM_SIZE_WORD + MM_ALIGN - 1) / MM_ALIGN * MM_ALIGN - MM_SIZE_WORD;
inline constexpr size_t MM_VHDR_PAD =
    MM_CHUNK_PAD > MM_VHDR_PAD_RAW ? MM_CHUNK_PAD : MM_VHDR_PAD_RAW;
inline constexpr int64_t MM_CLASS_MIN_HEADER = 8;
inline constexpr int64_t MM_UNSORTED_MIN_HEADER = 16;
inline constexpr int64_t MM_CLASS_MIN_BARE = 16;
inline constexpr int64_t MM_UNSORTED_MIN_BARE = 24;
inline constexpr uint32_t MM_FBLOCK_MIN = 2 * sizeof(void*);

inline constexpr size_t MM_CLASS_WORDS = offsetof(mm_free_vblock_rec, size);
inline constexpr size_t MM_UNSORTED_WORDS = MM_CLASS_WORDS + sizeof(uint16_t);
static_assert(MM_CLASS_MIN_HEADER + MM_SIZE_WORD >= MM_CLASS_WORDS);
static_assert(MM_UNSORTED_MIN_HEADER + MM_SIZE_WORD >= MM_UNSORTED_WORDS);
static_assert(MM_CLASS_MIN_BARE >= MM_CLASS_WORDS);
static_assert(MM_UNSORTED_MIN_BARE >= MM_UNSORTED_WORDS);

// The pool descriptor. f-block pools use block_size and free_list; v-block
// pools use size_classes, unsorted_list and largest_request.
struct mm_pool_desc {
    int16_t kind;
    uint8_t has_header;
    uint8_t is_internal;
    uintptr_t frontier;        // lowest address handed out from the current chunk
    uintptr_t frontier_bound;  // first usable byte of the current chunk
    uint32_t block_size;
    mm_size_class* size_classes;
    mm_free_fblock_rec* free_list;
    mm_free_vblock_rec* unsorted_list;
    uint32_t largest_request;
    int32_t free_count;  // blocks on the free lists
    mm_chunk* chunks;    // current chunk first, older ones after it
    uint32_t chunk_size;
    mm_pool_desc* next_pool;
    mm_pool_desc* prev_pool;
    char* name;
};

// The manager's state: the list of open pools (newest first) and settings.
struct mm_manager_state {
    mm_pool_desc* pools = nullptr;
    int32_t open_count = 0;
    bool initialized = false;
    mm_check_level check_level = MM_DEVELOPMENT;
    mm_free_level free_level = MM_FREE_ALL;
    uint32_t new_pattern = 0;
    uint32_t old_pattern = 0;
};

extern mm_manager_state mm_state;
extern mm_pool mm_misc_pool;    // descriptors and names of ordinary pools
extern mm_pool mm_sorted_pool;  // size-class nodes of every v-block pool

// One argument of an error text: a string, a number or an address (pools
// are addresses; "%P" looks them up).
struct mm_arg {
    enum tag_kind : uint8_t { TEXT, NUMBER, ADDRESS };
    tag_kind tag;
    const char* text = nullptr;
    uint64_t value = 0;
    mm_arg(const char* s) : tag(TEXT), text(s) {}
    mm_arg(int v) : tag(NUMBER), value(static_cast<uint64_t>(static_cast<int64_t>(v))) {}
    mm_arg(long v) : tag(NUMBER), value(static_cast<uint64_t>(v)) {}
    mm_arg(unsigned v) : tag(NUMBER), value(v) {}
    mm_arg(unsigned long v) : tag(NUMBER), value(v) {}
    mm_arg(long long v) : tag(NUMBER), value(static_cast<uint64_t>(v)) {}
    mm_arg(unsigned long long v) : tag(NUMBER), value(v) {}
    mm_arg(const void* p) : tag(ADDRESS), value(reinterpret_cast<uintptr_t>(p)) {}
};

using mm_args = std::initializer_list<mm_arg>;

// Expands templ with the count arguments at args into out (MM_MESSAGE_MAX
// bytes) by the rules of the error texts; returns the length written.
size_t mm_format(char* out, const char* templ, const mm_arg* args, size_t count);

// Reports pool-manager error code with args and ends the run.
[[noreturn]] void mm_error(int code, mm_args args = {});

// Fills count bytes from start with the pattern's bytes, least significant
// first, repeating.
void mm_fill(void* start, size_t count, uint32_t pattern);

// First usable byte of a chunk.
inline uintptr_t mm_chunk_start(const mm_chunk* c) {
    return reinterpret_cast<uintptr_t>(c) + MM_CHUNK_HEADER;
}

// The chunk of pool that holds address a (error 20 for a bad magic byte on
// the way, 11 for an address in the current chunk's untouched room, 10 when
// no chunk holds it); name is the routine reported.
mm_chunk* mm_owner_check(mm_pool pool, uintptr_t a, const char* name);

// Errors 12, 21 or 23 when block b of size n overlaps a free block of pool.
void mm_not_free_check(mm_pool pool, uintptr_t b, int64_t n);

}  // namespace qrx
