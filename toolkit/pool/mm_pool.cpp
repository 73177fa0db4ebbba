// Pool allocator: named pools of f-blocks and v-blocks carved downward from
// system chunks, free lists with size classes, chunk release, fill patterns,
// and the pool-manager error report.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/pool/mm_internal.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

// Hands out fixed-size and variable-size blocks carved from malloc'ed chunks. A request is cut
// below the pool's frontier if it fits, then looked for on the free lists, and otherwise served
// from a new chunk. Freeing finds the owning chunk and lowers its alloc count; at the default free
// level a chunk that reaches zero goes back to the system, and otherwise the block's own memory
// carries the list links. Size-class nodes are f-blocks of mm_sorted_pool and ordinary descriptors
// are v-blocks of mm_misc_pool, so mm_initialize must run before an ordinary pool is opened.
mm_manager_state mm_state;
mm_pool mm_misc_pool = nullptr;
mm_pool mm_sorted_pool = nullptr;
mm_pool mm_iblock_pool = nullptr;

namespace {

// Error texts by code; index 0 serves every code outside 1..25.
constexpr const char* mm_error_text[] = {
    "Unknown error",
    "out of memory (request size is %S)",
    "mm_open_pool: bad option when opening pool '%P'",
    "%s: Unknown pool ID '%P'",
    "%s: pool '%P' is not an f-block pool",
    "%s: pool '%P' is not a v-block pool",
    "%s: pool '%P' was opened with the 'suppress header' option",
    "%s: pool '%P' was not opened with the 'suppress header' option",
    "%s: Unknown parameter '%d'",
    "%s: Zero block size for pool '%s'",
    "%s: Block %A is not in pool '%P'",
    "%s: Block %A is in the free section of pool '%P'",
    "%s: Block %A is already free in pool '%P'",
    "mm_set_param: Unknown debug level %d",
    "mm_set_param: Unknown freeing level %d",
    "The memory manager has not been initialized",
    "mm_initialize: Alignment modulus must be a power of 2 (%d)",
    "mm_initialize: unable to detect underflow.  See code labelled **UNDERFLOW**",
    "%s: frontier < frontier_bound (%A < %A)",
    "A pool descriptor has been corrupted in pool '%P' at address %A",
    "A chunk descriptor has been corrupted in pool '%P' at address %A",
    "A v-block free list has been corrupted in pool '%P' at address %A",
    "A f-block free list has been corrupted in pool '%P' at address %A",
    "A v-block free list is circular in pool '%P' at address %A",
    "An f-block free list is circular in pool '%P' at address %A",
    "A v-block header has been corrupted in pool '%P' at address %A",
};
// The table has 26 entries, so this is 25, the highest valid code. A new text must go at the index
// of its code, because mm_error uses the code directly as the subscript.
constexpr int MM_ERROR_COUNT = sizeof mm_error_text / sizeof mm_error_text[0] - 1;

// Clears the low three bits, which works because MM_ALIGN is a power of 2: 1028 becomes 1024, and
// 1024 stays.
uintptr_t round_down(uintptr_t a) {
    return a & ~uintptr_t{MM_ALIGN - 1};
}
// Moves up to the next multiple of 8 unless already on one: 20 becomes 24, 24 stays 24.
uintptr_t round_up(uintptr_t a) {
    return round_down(a + MM_ALIGN - 1);
}

// True at the default level; enables the check for blocks freed twice.
bool developing() {
    return mm_state.check_level >= MM_DEVELOPMENT;
}
// At this level the public operations run mm_check_pool over the whole pool on entry, so their
// cost grows with the pool.
bool debugging() {
    return mm_state.check_level >= MM_DEBUGGING;
}
// When false, freeing a block still lowers its chunk's alloc count but leaves the memory unused
// until the pool is emptied or closed.
bool freeing_all() {
    return mm_state.free_level >= MM_FREE_ALL;
}

bool is_vblock_kind(mm_pool pool) {
    return pool->kind == MM_VBLOCK_KIND || pool->kind == MM_VBLOCK_BARE_KIND;
}
// Relies on the three kinds being consecutive numbers, 600 to 602. A closed pool's kind 0 falls
// outside the range.
bool is_valid_kind(mm_pool pool) {
    return pool->kind >= MM_FBLOCK_KIND && pool->kind <= MM_VBLOCK_KIND;
}
// Distance from a block's free-list address to its data: 8 with headers, where the list address is
// the size word, and 0 without, where both are the same address.
size_t header_bytes(mm_pool pool) {
    return pool->has_header ? MM_SIZE_WORD : 0;
}

// Does not return null: a failed allocation ends the run in mm_error, so callers use the result
// unchecked.
void* system_alloc(size_t bytes) {
    void* p = std::malloc(bytes);
    if (p == nullptr) mm_error(1, {bytes});
    return p;
}

// ---- error texts -----------------------------------------------------------

// Builds the text into a fixed buffer: past MM_MESSAGE_CUT characters the
// rest is dropped and "..." appended.
struct text_writer {
    // Must have room for MM_MESSAGE_MAX bytes. The longest result is 195 characters, "..." and the
    // terminating zero, 199 bytes in all.
    char* out;
    size_t length = 0;
    bool cut = false;

    void put(char c) {
        if (cut) return;
        // Reached by the 196th character, so a text of exactly 195 characters is kept whole and
        // gets no dots.
        if (length == MM_MESSAGE_CUT) {
            std::memcpy(out + length, "...", 3);
            length += 3;
            cut = true;
            return;
        }
        out[length++] = c;
    }
    void put(const char* s) {
        while (*s != '\0' && !cut) put(*s++);
    }
};

bool is_printable_name(const char* s) {
    for (; *s != '\0'; ++s) {
        // Bytes above 127 are refused whether char is signed or not: they compare either below ' '
        // or above '~'.
        if (*s < ' ' || *s > '~') return false;
    }
    return true;
}

// "%P": a pool is shown by name only when it is on the list of open pools;
// nothing is read through the handle before that.
const char* pool_label(uint64_t handle) {
    if (handle == 0) return "NULL POOL";
    const mm_pool_desc* p = mm_state.pools;
    // Visits at most open_count + 1 entries, so a damaged, circular list cannot hang the error
    // report. The one extra entry matters in mm_close_pool, which lowers open_count before it
    // unlinks the pool and may report error 19 in between.
    for (int32_t seen = 0; p != nullptr && seen <= mm_state.open_count; ++seen) {
        if (reinterpret_cast<uintptr_t>(p) == handle) {
            if (p->name == nullptr || p->name[0] == '\0') return "UNNAMED POOL";
            return is_printable_name(p->name) ? p->name : "BAD POOL NAME";
        }
        p = p->next_pool;
    }
    return "INVALID POOL ID";
}

}  // namespace

size_t mm_format(char* out, const char* templ, const mm_arg* args, size_t count) {
    text_writer w{out};
    const mm_arg* next = args;
    const mm_arg* end = args + count;
    // Arguments are consumed strictly in order. Once they run out, take gives null and the
    // conversion falls back: "NULL STRING" for %s, 0 for the numbers, "NULL POOL" for %P.
    auto take = [&]() -> const mm_arg* { return next == end ? nullptr : next++; };
    char number[32];
    for (const char* s = templ; *s != '\0' && !w.cut; ++s) {
        if (*s == '\\') {
            // A backslash at the very end has nothing to escape. Leaving here also keeps the
            // loop's ++s from stepping past the terminating zero.
            if (*++s == '\0') break;
            w.put(*s == 'n' ? '\n' : *s);
            continue;
        }
        if (*s != '%') {
            w.put(*s);
            continue;
        }
        const char conv = *++s;
        // The same guard for a lone '%' at the end, which shows as '*'.
        if (conv == '\0') {
            w.put('*');
            break;
        }
        const mm_arg* a = nullptr;
        // Only these five conversions use up an argument. "%%" and unknown letters leave the next
        // one for the conversion that follows.
        if (conv == 's' || conv == 'd' || conv == 'S' || conv == 'A' || conv == 'P') a = take();
        const uint64_t value = a != nullptr ? a->value : 0;
        switch (conv) {
            case 's':
                w.put(a != nullptr && a->tag == mm_arg::TEXT && a->text != nullptr ? a->text
                                                                                   : "NULL STRING");
                break;
            case 'd':
                // Signed values were widened to 64 bits by mm_arg, so the cast back restores the
                // sign: an int -1 prints as -1, not as a huge number.
                std::snprintf(number, sizeof number, "%" PRId64, static_cast<int64_t>(value));
                w.put(number);
                break;
            case 'S':
                std::snprintf(number, sizeof number, "%" PRIu64, value);
                w.put(number);
                break;
            case 'A':
                std::snprintf(number, sizeof number, "0x%" PRIx64, value);
                w.put(number);
                break;
            case 'P':
                w.put(pool_label(value));
                break;
            case '%':
                w.put('%');
                break;
            default:
                w.put('*');
                break;
        }
    }
    out[w.length] = '\0';
    return w.length;
}

// The text is built in a stack buffer, so formatting an out-of-memory report needs no allocation.
// Code 1 is reported as a system error, all other codes as assertions. The fe_abort at the end
// keeps the promise not to return, whatever the report does.
void mm_error(int code, mm_args args) {
    const char* templ =
        code >= 1 && code <= MM_ERROR_COUNT ? mm_error_text[code] : mm_error_text[0];
    char text[MM_MESSAGE_MAX];
    mm_format(text, templ, args.begin(), args.size());
    fe_internal_error(text, "MM", nullptr, code == 1 ? MSG_SYSTEM_ERROR : MSG_ASSERTION);
    fe_abort();
}

void mm_fill(void* start, size_t count, uint32_t pattern) {
    auto* bytes = static_cast<unsigned char*>(start);
    for (size_t i = 0; i < count; ++i) {
        // The byte index modulo 4 picks the shift: pattern 0x11223344 over six bytes gives 44 33
        // 22 11 44 33.
        bytes[i] = static_cast<unsigned char>(pattern >> (8 * (i % 4)));
    }
}

void mm_set_check_level(mm_check_level level) {
    mm_state.check_level = level;
}
void mm_set_free_level(mm_free_level level) {
    mm_state.free_level = level;
}
// Zero switches a pattern off, since the fills are skipped for it; filling memory with zero bytes
// therefore cannot be asked for here.
void mm_set_patterns(uint32_t new_memory, uint32_t old_memory) {
    mm_state.new_pattern = new_memory;
    mm_state.old_pattern = old_memory;
}

namespace {

// ---- chunks ----------------------------------------------------------------

// Pushes a new current chunk able to serve a request of r bytes and leaves
// frontier at its top, frontier_bound at its first usable byte.
mm_chunk* new_chunk(mm_pool pool, uint64_t r) {
    uint64_t usable;
    // A pool without chunks starts small, and so does one that has been emptied completely. In an
    // f-block pool the area is cut to whole blocks: for 24-byte blocks 256 / 24 = 10, so 240 bytes
    // are usable.
    if (pool->chunks == nullptr && r <= MM_FIRST_CHUNK) {
        usable = pool->kind == MM_FBLOCK_KIND
                     ? MM_FIRST_CHUNK / pool->block_size * pool->block_size + MM_CHUNK_PAD
                     : MM_FIRST_CHUNK;
    } else {
        // A request larger than the pool's chunk size gets a chunk of its own size, so the
        // caller's block fits in either case.
        usable = r <= pool->chunk_size ? pool->chunk_size : r;
    }
    // The two extra bytes are the magic byte at chunk_bound and the spare byte after it.
    const size_t bytes = MM_CHUNK_HEADER + usable + 2;
    void* memory = system_alloc(bytes);
    if (pool->kind == MM_FBLOCK_KIND && reinterpret_cast<uintptr_t>(memory) <= pool->block_size) {
        // Subtracting a block size from an address in the chunk must not wrap.
        void* again = system_alloc(bytes);
        // Freed only after the second allocation succeeded; freeing first would let malloc return
        // the same low address again.
        std::free(memory);
        memory = again;
    }
    auto* chunk = static_cast<mm_chunk*>(memory);
    // Pushed at the front because the first chunk on the list is the current one, to which
    // frontier and frontier_bound refer.
    chunk->next = pool->chunks;
    pool->chunks = chunk;
    pool->frontier_bound = mm_chunk_start(chunk);
    if (mm_state.new_pattern != 0) {
        mm_fill(reinterpret_cast<void*>(pool->frontier_bound), usable, mm_state.new_pattern);
    }
    // In a v-block pool the top may be unaligned, as usable can be any byte count; carving rounds
    // each data address down instead. In an f-block pool blocks are cut by plain subtraction, so
    // the top itself must be aligned.
    uintptr_t top = pool->frontier_bound + usable;
    if (pool->kind == MM_FBLOCK_KIND) top = round_down(top);
    pool->frontier = top;
    chunk->chunk_bound = top;
    chunk->alloc = 0;
    *reinterpret_cast<uint8_t*>(top) = MM_CHUNK_MAGIC;
    return chunk;
}

// Unlinks chunk and gives it back to the system. When it was the current
// chunk, the next older one becomes current with no room left in it.
void release_chunk(mm_pool pool, mm_chunk* chunk) {
    // Giving the older chunk no room loses nothing: an f-block pool adds a chunk only when the
    // current one is used up, and a v-block pool has already passed the old remainder to
    // release_vblock. Equal frontier and bound make the next carve fail.
    if (pool->chunks == chunk) {
        pool->chunks = chunk->next;
        if (pool->chunks == nullptr) {
            pool->frontier = pool->frontier_bound = MM_NO_ADDRESS;
        } else {
            pool->frontier = pool->frontier_bound = mm_chunk_start(pool->chunks);
        }
    } else {
        // The chunk must be on the pool's list; the walk has no end test.
        mm_chunk* prev = pool->chunks;
        while (prev->next != chunk) prev = prev->next;
        prev->next = chunk->next;
    }
    std::free(chunk);
}

// The range is half-open: chunk_bound itself holds the magic byte and belongs to no block.
bool in_chunk(const mm_chunk* c, uintptr_t a) {
    return mm_chunk_start(c) <= a && a < c->chunk_bound;
}

// Releases every chunk and size-class node; the pool is left empty.
void release_all(mm_pool pool) {
    // The list head moves on before each chunk is freed, because the link lies inside the chunk.
    while (mm_chunk* c = pool->chunks) {
        if (*reinterpret_cast<const uint8_t*>(c->chunk_bound) != MM_CHUNK_MAGIC) {
            mm_error(20, {pool, c->chunk_bound});
        }
        if (c->chunk_bound < reinterpret_cast<uintptr_t>(c)) mm_error(20, {pool, &c->chunk_bound});
        pool->chunks = c->next;
        if (mm_state.old_pattern != 0) {
            mm_fill(reinterpret_cast<void*>(mm_chunk_start(c)), c->chunk_bound - mm_chunk_start(c),
                    mm_state.old_pattern);
        }
        std::free(c);
    }
    if (is_vblock_kind(pool)) {
        // These checks keep a damaged class list from looping. Each class holds at least one free
        // block, so there cannot be more nodes than free_count, and sizes must strictly rise.
        // Starting prev_size at -1 lets any first size pass.
        int32_t nodes = 0;
        int32_t prev_size = -1;
        while (mm_size_class* node = pool->size_classes) {
            if (++nodes > pool->free_count) mm_error(23, {pool, node});
            if (node->size <= prev_size) mm_error(21, {pool, &node->size});
            prev_size = node->size;
            // Read before the fill and the free, both of which may overwrite the node's next.
            pool->size_classes = node->next;
            if (mm_state.old_pattern != 0) mm_fill(node, sizeof *node, mm_state.old_pattern);
            mm_free_fblock(mm_sorted_pool, node);
        }
    }
    pool->free_count = 0;
    // The entries of both lists lay inside the chunks just freed, so the heads are simply dropped
    // and the entries must not be followed.
    pool->free_list = nullptr;
    pool->unsorted_list = nullptr;
    pool->frontier = pool->frontier_bound = MM_NO_ADDRESS;
}

// ---- v-block free lists ----------------------------------------------------

// Puts free block b into the class of its size, creating the class in order.
void class_insert(mm_pool pool, mm_free_vblock_rec* b, uint16_t size) {
    mm_size_class** link = &pool->size_classes;
    while (*link != nullptr && (*link)->size < size) link = &(*link)->next;
    if (*link != nullptr && (*link)->size == size) {
        b->next = (*link)->first;
        (*link)->first = b;
        return;
    }
    auto* node = static_cast<mm_size_class*>(mm_get_fblock(mm_sorted_pool));
    node->size = size;
    node->first = b;
    b->next = nullptr;
    node->next = *link;
    *link = node;
}

// Takes the first block of the class at *link, dropping the class when it
// empties.
mm_free_vblock_rec* class_take(mm_pool pool, mm_size_class** link) {
    // The node must have a first block, as every listed class does. It goes back to mm_sorted_pool
    // as soon as it is empty, so the caller must not use the node after this call.
    mm_size_class* node = *link;
    mm_free_vblock_rec* b = node->first;
    node->first = b->next;
    if (node->first == nullptr) {
        *link = node->next;
        mm_free_fblock(mm_sorted_pool, node);
    }
    --pool->free_count;
    return b;
}

// Removes from the v-block free lists every entry inside chunk's area.
void drop_chunk_entries(mm_pool pool, const mm_chunk* chunk) {
    // Follows the address of the link rather than the entry, so removing the head of a list needs
    // no special case. The entries lie inside the chunk, so this has to run before the chunk is
    // released.
    auto unlink_from = [&](mm_free_vblock_rec** link) {
        while (mm_free_vblock_rec* e = *link) {
            if (!in_chunk(chunk, reinterpret_cast<uintptr_t>(e))) {
                link = &e->next;
                continue;
            }
            if (e->owner != chunk) mm_error(21, {pool, e});
            *link = e->next;
            --pool->free_count;
        }
    };
    unlink_from(&pool->unsorted_list);
    mm_size_class** link = &pool->size_classes;
    while (mm_size_class* node = *link) {
        unlink_from(&node->first);
        // A class left without blocks is removed here, since class_take reads the first block
        // without testing it.
        if (node->first != nullptr) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        mm_free_fblock(mm_sorted_pool, node);
    }
}

// Checks a user v-block at free-list address b with size word n before it
// goes back: not already free (run whatever n says, since on a block freed
// twice the size word holds a free-list link), and a size the pool can have
// handed out.
void check_user_vblock(mm_pool pool, uintptr_t b, int64_t n) {
    // A size word that is zero or negative is checked as one byte, so that the overlap test still
    // covers the start of the block.
    if (pool->has_header ? developing() : debugging()) mm_not_free_check(pool, b, n > 0 ? n : 1);
    // The size word holds the size requested, and mm_get_vblock raises largest_request to each
    // request, so a genuine block cannot exceed it.
    if (n <= 0 || n > pool->largest_request) mm_error(25, {pool, b});
}

// Gives back the v-block whose free-list address is b (its size word with
// headers) and whose size is n, owned by chunk owner. A fragment is room
// that was never handed out: it does not count in owner's alloc.
void release_vblock(mm_pool pool, uintptr_t b, int64_t n, mm_chunk* owner, bool fragment) {
    const bool header = pool->has_header != 0;
    // n may be too small to keep, or even negative, for a fragment: when a split leaves nothing
    // below the new block, n is -8 with headers. Such a fragment passes through and is not listed.
    if (fragment) {
        if (debugging()) mm_not_free_check(pool, b, n);
    } else {
        check_user_vblock(pool, b, n);
        // The fill comes before any list words are written, because those words share the same
        // memory.
        if (mm_state.old_pattern != 0) {
            mm_fill(reinterpret_cast<void*>(b + header_bytes(pool)), static_cast<size_t>(n),
                    mm_state.old_pattern);
        }
        --owner->alloc;
    }
    if (!freeing_all()) return;
    // The last block of a chunk is gone. Its other free blocks must leave the lists first, or the
    // lists would point into memory given back to the system.
    if (!fragment && owner->alloc == 0) {
        drop_chunk_entries(pool, owner);
        release_chunk(pool, owner);
        if (debugging()) mm_check_pool(pool);
        return;
    }
    // The lowest block of the current chunk rejoins the uncarved room. Alignment bytes above it
    // are not regained: with headers and frontier 1000, a 20-byte block has its data at 976 and
    // its size word at 968, and freeing it sets frontier to 968 + 20 + 8 = 996. The same request
    // then gets the same block.
    if (b == pool->frontier) {
        pool->frontier += static_cast<uintptr_t>(n) + header_bytes(pool);
        return;
    }
    const int64_t unsorted_min = header ? MM_UNSORTED_MIN_HEADER : MM_UNSORTED_MIN_BARE;
    const int64_t class_min = header ? MM_CLASS_MIN_HEADER : MM_CLASS_MIN_BARE;
    auto* rec = reinterpret_cast<mm_free_vblock_rec*>(b);
    // Too small to carry the 16-bit size of an unsorted entry, so the block goes straight into its
    // class, whose node holds the size. With headers that means 8 to 15 bytes; anything smaller
    // stays unused until its chunk is released.
    if (n < unsorted_min) {
        if (n >= class_min) {
            rec->owner = owner;
            class_insert(pool, rec, static_cast<uint16_t>(n));
            ++pool->free_count;
        }
        return;
    }
    // The size fields of the free records and classes have 16 bits, so a larger size would be
    // truncated there.
    if (n > MM_LISTED_MAX) return;  // its memory returns with its chunk
    rec->next = pool->unsorted_list;
    rec->owner = owner;
    rec->size = static_cast<uint16_t>(n);
    pool->unsorted_list = rec;
    ++pool->free_count;
}

// Hands out the free-list block at a for a request of n bytes.
void* vblock_hit(mm_pool pool, uintptr_t a, mm_chunk* owner, uint32_t n) {
    ++owner->alloc;
    if (pool->has_header) {
        *reinterpret_cast<uint64_t*>(a) = n;
        a += MM_SIZE_WORD;
    }
    if (mm_state.new_pattern != 0) mm_fill(reinterpret_cast<void*>(a), n, mm_state.new_pattern);
    return reinterpret_cast<void*>(a);
}

// Serves n (at most MM_LISTED_MAX) from the free lists: an exact class, then
// an exact block met while sorting the unsorted list into classes, then the
// top of the smallest larger class. Null on a miss.
void* search_free_lists(mm_pool pool, uint32_t n) {
    for (mm_size_class** link = &pool->size_classes; *link != nullptr && (*link)->size <= n;
         link = &(*link)->next) {
        if ((*link)->size == n) {
            mm_free_vblock_rec* b = class_take(pool, link);
            return vblock_hit(pool, reinterpret_cast<uintptr_t>(b), b->owner, n);
        }
    }
    // Each block that does not match moves to its class, so the sorting is done once per block and
    // later searches find it there. free_count changes only for the block handed out.
    while (mm_free_vblock_rec* b = pool->unsorted_list) {
        pool->unsorted_list = b->next;
        if (b->size == n) {
            --pool->free_count;
            return vblock_hit(pool, reinterpret_cast<uintptr_t>(b), b->owner, n);
        }
        class_insert(pool, b, b->size);
    }
    // No block of exactly n bytes is left at this point, so the first class found here is strictly
    // larger.
    mm_size_class** link = &pool->size_classes;
    while (*link != nullptr && (*link)->size < n) link = &(*link)->next;
    if (*link == nullptr) return nullptr;
    const uintptr_t b = reinterpret_cast<uintptr_t>((*link)->first);
    const size_t header = header_bytes(pool);
    const uintptr_t end = b + (*link)->size + header;
    // The new block is cut from the top and what lies below remains free. With headers, b = 1000,
    // size 40 and n = 20: end is 1048, the data starts at 1024, h is 1016, and the fragment has
    // 1016 - 1008 = 8 bytes, just enough for a class.
    const uintptr_t h = round_down(end - n) - header;
    if (h < b) return nullptr;
    // The block is unlinked before the fragment is released, because the fragment starts at the
    // same address and its list words replace the old ones.
    mm_chunk* owner = class_take(pool, link)->owner;
    release_vblock(pool, b, static_cast<int64_t>(h) - static_cast<int64_t>(b + header), owner,
                   true);
    return vblock_hit(pool, h, owner, n);
}

// Carves n bytes (and the size word) below frontier when they fit above
// frontier_bound; leaves the data address in *data.
bool carve_vblock(mm_pool pool, uint32_t n, uintptr_t* data) {
    const uintptr_t f = pool->frontier;
    const uintptr_t bound = pool->frontier_bound;
    // Testing the distance first keeps f - n from dropping below the bound or wrapping. The later
    // test of low covers the bytes that rounding and the size word add.
    if (f == MM_NO_ADDRESS || f - bound < n) return false;
    const uintptr_t p = round_down(f - n);
    const uintptr_t low = p - header_bytes(pool);
    if (low < bound) return false;
    // The caller adds the block to the chunk's alloc; nothing is counted here.
    pool->frontier = low;
    if (pool->has_header) *reinterpret_cast<uint64_t*>(low) = n;
    *data = p;
    return true;
}

// Starts a new chunk for n bytes; what the old current chunk had left becomes
// a fragment on its free lists.
void* vblock_from_new_chunk(mm_pool pool, uint32_t n) {
    // Saved first because new_chunk overwrites all three with those of the new chunk.
    const uintptr_t old_frontier = pool->frontier;
    const uintptr_t old_bound = pool->frontier_bound;
    mm_chunk* old_chunk = pool->chunks;
    const size_t header = header_bytes(pool);
    // Computed in 64 bits, so that adding the size word to a size near the 32-bit limit does not
    // wrap.
    const uint64_t request =
        uint64_t{n} + (pool->has_header ? MM_VHDR_PAD + MM_SIZE_WORD : MM_CHUNK_PAD);
    mm_chunk* chunk = new_chunk(pool, request);
    if (old_chunk != nullptr) {
        // The first aligned data address in the old remainder. If the old chunk had no room left,
        // the length comes out below the minimum, and release_vblock lists nothing.
        const uintptr_t t = round_up(old_bound + header);
        release_vblock(pool, t - header,
                       static_cast<int64_t>(old_frontier) - static_cast<int64_t>(t), old_chunk,
                       true);
    }
    const uintptr_t p = round_down(pool->frontier - n);
    pool->frontier = p - header;
    if (pool->frontier < pool->frontier_bound) {
        mm_error(18, {"mm_get_vblock", pool->frontier, pool->frontier_bound});
    }
    if (pool->has_header) *reinterpret_cast<uint64_t*>(pool->frontier) = n;
    ++chunk->alloc;
    return reinterpret_cast<void*>(p);
}

// Kind checks shared by mm_free_vblock and mm_adjust_vblock.
void check_headed_vblock_pool(mm_pool pool, const char* routine) {
    // Without a size word the length of a block is unknown, so it cannot be freed or resized
    // singly. This kind is tested first to get its own message; the next test refuses f-block and
    // closed pools.
    if (pool->kind == MM_VBLOCK_BARE_KIND) mm_error(6, {routine, pool});
    if (pool->kind != MM_VBLOCK_KIND) mm_error(5, {routine, pool});
}

// Works only for pools with headers, where the size word lies directly below the data.
uint64_t stored_size(uintptr_t data) {
    return *reinterpret_cast<const uint64_t*>(data - MM_SIZE_WORD);
}

}  // namespace

// ---- pools -----------------------------------------------------------------

void mm_initialize() {
    // A second call opens nothing again; at the debugging level it still checks all the pools.
    if (!mm_state.initialized) {
        mm_state.pools = nullptr;
        mm_state.open_count = 0;
        void* trial = std::malloc(10);
        if (trial == nullptr) mm_error(1, {10});
        const uintptr_t a = reinterpret_cast<uintptr_t>(trial);
        if (!(a + 1 > a)) mm_error(17);
        std::free(trial);
        // Both internal pools take their descriptors from the system, because mm_misc_pool cannot
        // hold its own. They must be open before the flag is set: mm_open_pool refuses internal
        // pools after that and ordinary ones before it.
        mm_misc_pool = mm_open_pool("MM INTERNAL MISC", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_INTERNAL);
        mm_sorted_pool = mm_open_pool("MM SORTED VBLOCK FREELIST", sizeof(mm_size_class),
                                      MM_DEFAULT_CHUNK, MM_INTERNAL);
        mm_state.initialized = true;
        mm_iblock_pool = mm_open_pool("MM I-BLOCKS", MM_VARIABLE, MM_DEFAULT_CHUNK, 0);
    }
    if (debugging()) {
        for (mm_pool p = mm_state.pools; p != nullptr; p = p->next_pool) mm_check_pool(p);
    }
}

mm_pool mm_open_pool(const char* name, uint32_t block_size, uint32_t chunk_size, unsigned options) {
    if (block_size == 0) mm_error(9, {"mm_open_pool", name});
    if (name == nullptr) name = "UNNAMED";
    options &= 0xFF;
    const size_t name_bytes = std::strlen(name) + 1;
    mm_pool pool;
    char* copy;
    if (options & MM_INTERNAL) {
        if (mm_state.initialized) mm_error(2, {static_cast<const void*>(nullptr)});
        pool = static_cast<mm_pool>(system_alloc(sizeof(mm_pool_desc)));
        copy = static_cast<char*>(system_alloc(name_bytes));
    } else {
        if (!mm_state.initialized) mm_error(15);
        pool = static_cast<mm_pool>(mm_get_vblock(mm_misc_pool, sizeof(mm_pool_desc)));
        copy = static_cast<char*>(mm_get_vblock(mm_misc_pool, static_cast<uint32_t>(name_bytes)));
    }
    std::memcpy(copy, name, name_bytes);
    *pool = mm_pool_desc{};
    pool->is_internal = (options & MM_INTERNAL) ? 1 : 0;
    pool->name = copy;
    pool->next_pool = mm_state.pools;
    if (mm_state.pools != nullptr) mm_state.pools->prev_pool = pool;
    mm_state.pools = pool;

    const uint32_t chunk = chunk_size == MM_DEFAULT_CHUNK ? MM_CHUNK_BYTES : chunk_size;
    if (block_size == MM_VARIABLE) {
        pool->has_header = (options & MM_SUPPRESS_HEADER) ? 0 : 1;
        pool->kind = pool->has_header ? MM_VBLOCK_KIND : MM_VBLOCK_BARE_KIND;
        pool->chunk_size = chunk;
    } else {
        pool->kind = MM_FBLOCK_KIND;
        // Sizes are rounded to 8 and raised to at least 16 bytes, room for the two list words: 20
        // becomes 24, and a 1024-byte chunk then holds 42 blocks in 1008 bytes. A block larger
        // than the chunk size gets chunks of one block each.
        uint32_t size = static_cast<uint32_t>(round_up(block_size));
        if (size < MM_FBLOCK_MIN) size = MM_FBLOCK_MIN;
        pool->block_size = size;
        uint64_t usable = uint64_t{chunk} / size * size + MM_CHUNK_PAD;
        if (usable < size + MM_CHUNK_PAD) usable = size + MM_CHUNK_PAD;
        pool->chunk_size = static_cast<uint32_t>(usable);
    }
    pool->free_count = 0;
    pool->chunks = nullptr;
    pool->frontier = pool->frontier_bound = MM_NO_ADDRESS;
    ++mm_state.open_count;
    return pool;
}

void mm_close_pool(mm_pool pool) {
    if (debugging()) mm_check_pool(pool);
    if (!is_valid_kind(pool)) mm_error(3, {"mm_close_pool", pool});
    --mm_state.open_count;
    // A pool without a predecessor must be the list head; anything else means that the descriptor
    // is damaged.
    if (pool->prev_pool != nullptr) {
        pool->prev_pool->next_pool = pool->next_pool;
    } else if (mm_state.pools != pool) {
        mm_error(19, {pool, &pool->prev_pool});
    } else {
        mm_state.pools = pool->next_pool;
    }
    if (pool->next_pool != nullptr) pool->next_pool->prev_pool = pool->prev_pool;
    release_all(pool);
    // The flag and the name are read before the fill wipes the descriptor, and kind is cleared
    // after it.
    const bool internal = pool->is_internal != 0;
    char* name = pool->name;
    if (mm_state.old_pattern != 0) mm_fill(pool, sizeof *pool, mm_state.old_pattern);
    pool->kind = 0;
    if (internal) {
        std::free(name);
        std::free(pool);
    } else {
        mm_free_vblock(mm_misc_pool, name);
        mm_free_vblock(mm_misc_pool, pool);
    }
}

void mm_free_pool(mm_pool pool) {
    if (debugging()) mm_check_pool(pool);
    if (!is_valid_kind(pool)) mm_error(3, {"mm_free_pool", pool});
    // The pool stays open with its settings; the next request starts again with a new chunk.
    release_all(pool);
}

void mm_reset_pool(mm_pool pool) {
    if (debugging()) mm_check_pool(pool);
    if (pool->kind != MM_FBLOCK_KIND) mm_error(4, {"mm_reset_pool", pool});
    mm_chunk* kept = pool->chunks;
    if (kept == nullptr) return;
    // Already empty: one chunk, nothing handed out, nothing to fill.
    if (kept->next == nullptr && kept->alloc == 0 && pool->frontier == kept->chunk_bound &&
        pool->free_count == 0 && mm_state.old_pattern == 0 && mm_state.new_pattern == 0) {
        return;
    }
    // The older chunks go back to the system as mm_free_pool would give
    // them; the current one is emptied in place.
    pool->chunks = kept->next;
    // The current chunk is already off the pool's list, so release_all frees only the older ones.
    // It also clears the free list and the frontier, which is why the kept chunk is put back
    // afterwards.
    kept->next = nullptr;
    release_all(pool);
    if (*reinterpret_cast<const uint8_t*>(kept->chunk_bound) != MM_CHUNK_MAGIC) {
        mm_error(20, {pool, kept->chunk_bound});
    }
    const uintptr_t start = mm_chunk_start(kept);
    if (mm_state.old_pattern != 0) {
        mm_fill(reinterpret_cast<void*>(start), kept->chunk_bound - start, mm_state.old_pattern);
    }
    if (mm_state.new_pattern != 0) {
        mm_fill(reinterpret_cast<void*>(start), kept->chunk_bound - start, mm_state.new_pattern);
    }
    kept->alloc = 0;
    pool->chunks = kept;
    pool->frontier_bound = start;
    pool->frontier = kept->chunk_bound;
}

// ---- f-blocks --------------------------------------------------------------

void* mm_get_fblock(mm_pool pool) {
    if (debugging()) mm_check_pool(pool);
    if (pool->kind != MM_FBLOCK_KIND) mm_error(4, {"mm_get_fblock", pool});
    const uint32_t size = pool->block_size;
    // Without a chunk both fields hold the highest address, so the test fails and no chunk is
    // touched. Otherwise new_chunk has made sure that the subtraction cannot wrap.
    if (pool->frontier - size >= pool->frontier_bound) {
        pool->frontier -= size;
        ++pool->chunks->alloc;
        return reinterpret_cast<void*>(pool->frontier);
    }
    if (mm_free_fblock_rec* b = pool->free_list) {
        pool->free_list = b->next;
        --pool->free_count;
        ++b->owner->alloc;
        if (mm_state.new_pattern != 0) mm_fill(b, size, mm_state.new_pattern);
        return b;
    }
    mm_chunk* chunk = new_chunk(pool, size);
    pool->frontier -= size;
    ++chunk->alloc;
    return reinterpret_cast<void*>(pool->frontier);
}

void mm_free_fblock(mm_pool pool, void* block) {
    if (debugging()) mm_check_pool(pool);
    if (pool->kind != MM_FBLOCK_KIND) mm_error(4, {"mm_free_fblock", pool});
    if (block == nullptr) return;
    mm_chunk* owner = mm_owner_check(pool, reinterpret_cast<uintptr_t>(block), "mm_free_fblock");
    auto* rec = static_cast<mm_free_fblock_rec*>(block);
    // Every block on the free list records its chunk in its owner word, so
    // the list is searched only for a block whose word holds its chunk.
    if (developing() && rec->owner == owner) {
        const mm_free_fblock_rec* e = pool->free_list;
        // The count bounds the walk, so a circular list cannot hang it.
        for (int32_t seen = 0; e != nullptr && seen < pool->free_count; ++seen, e = e->next) {
            if (e == rec) mm_error(12, {"mm_free_fblock", block, pool});
        }
    }
    if (mm_state.old_pattern != 0) mm_fill(block, pool->block_size, mm_state.old_pattern);
    --owner->alloc;
    if (!freeing_all()) return;
    if (owner->alloc != 0) {
        rec->next = pool->free_list;
        rec->owner = owner;
        pool->free_list = rec;
        ++pool->free_count;
        return;
    }
    // The chunk's last block is free, so its other entries leave the list before the chunk goes;
    // the block being freed was never added.
    mm_free_fblock_rec** link = &pool->free_list;
    while (mm_free_fblock_rec* e = *link) {
        if (!in_chunk(owner, reinterpret_cast<uintptr_t>(e))) {
            link = &e->next;
            continue;
        }
        if (e->owner != owner) mm_error(22, {pool, e});
        *link = e->next;
        --pool->free_count;
    }
    release_chunk(pool, owner);
}

// ---- v-blocks --------------------------------------------------------------

void* mm_get_vblock(mm_pool pool, uint32_t size) {
    if (debugging()) mm_check_pool(pool);
    if (!is_vblock_kind(pool)) mm_error(5, {"mm_get_vblock", pool});
    // Raised before the block is handed out, because check_user_vblock later measures the size
    // word against it.
    if (size > pool->largest_request) pool->largest_request = size;
    if (size == 0) return nullptr;
    uintptr_t data;
    if (carve_vblock(pool, size, &data)) {
        ++pool->chunks->alloc;
        return reinterpret_cast<void*>(data);
    }
    if (pool->free_count > 0 && size <= MM_LISTED_MAX) {
        if (void* hit = search_free_lists(pool, size)) return hit;
    }
    return vblock_from_new_chunk(pool, size);
}

void* mm_get_cvblock(mm_pool pool, uint32_t size) {
    void* block = mm_get_vblock(pool, size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void mm_free_vblock(mm_pool pool, void* block) {
    if (debugging()) mm_check_pool(pool);
    check_headed_vblock_pool(pool, "mm_free_vblock");
    // Tested after the pool's kind, so a wrong pool is reported even for a null block.
    if (block == nullptr) return;
    const uintptr_t data = reinterpret_cast<uintptr_t>(block);
    mm_chunk* owner = mm_owner_check(pool, data, "mm_free_vblock");
    release_vblock(pool, data - MM_SIZE_WORD, static_cast<int64_t>(stored_size(data)), owner,
                   false);
}

void* mm_adjust_vblock(mm_pool pool, void* block, uint32_t size) {
    if (debugging()) mm_check_pool(pool);
    check_headed_vblock_pool(pool, "mm_adjust_vblock");
    if (block == nullptr) return mm_get_vblock(pool, size);
    const uintptr_t data = reinterpret_cast<uintptr_t>(block);
    mm_chunk* owner = mm_owner_check(pool, data, "mm_adjust_vblock");
    const uint64_t old_size = stored_size(data);
    // Checked before the copy, which the size word drives.
    check_user_vblock(pool, data - MM_SIZE_WORD, static_cast<int64_t>(old_size));
    // The old block is released only after the copy and still counts in its chunk until then. The
    // contents always move, so the old address is invalid afterwards. Going from 100 to 40 bytes
    // copies 40, and so does going from 40 to 100, which leaves the rest uncopied. Size 0 frees
    // the block and returns null.
    void* fresh = mm_get_vblock(pool, size);
    if (fresh != nullptr) std::memcpy(fresh, block, old_size < size ? old_size : size);
    release_vblock(pool, data - MM_SIZE_WORD, static_cast<int64_t>(old_size), owner, false);
    return fresh;
}

}  // namespace qrx
