// Unit tests of the pool manager: chunk sizes, carving and the frontier,
// free-list reuse with size classes, chunk release, fill patterns, the error
// texts of misuse and corruption, and a checked random workload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "toolkit/pool/mm.h"
#include "toolkit/pool/mm_internal.h"

using namespace qrx;

namespace {

// Drives the pool manager through its public calls and reads its descriptors, chunks and free
// lists directly to check the state each call leaves. PoolTest starts the manager, records the
// pools opened through it and, after each test, restores the global levels and patterns before
// closing them. Tests of the free lists first use up the room of the current chunk, because
// carving from the frontier comes before reuse. Error tests run each misuse in a child process, so
// the damage does not reach the pools of the parent. The closing workload mixes all of this at the
// strictest check level used here.
uintptr_t addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Writes an address as the manager's reports do, with 0x and lower-case digits, so the result can
// be put into an expected text.
std::string hex(uintptr_t a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, a);
    return buf;
}
std::string hex(const void* p) {
    return hex(addr(p));
}

int chunk_count(mm_pool pool) {
    int n = 0;
    // New chunks are put at the head, so the list runs from the current chunk to the oldest.
    for (const mm_chunk* c = pool->chunks; c != nullptr; c = c->next) ++n;
    return n;
}

size_t usable(const mm_chunk* c) {
    // The bound is exclusive: it is the address just past the last byte that can be carved.
    return c->chunk_bound - mm_chunk_start(c);
}

struct free_block {
    // Address of the free record. In a pool with headers this is the block's size word, 8 bytes
    // below the address the caller was given.
    uintptr_t at;
    // Bytes of data, without the size word.
    int size;
    bool in_class;
    bool operator==(const free_block&) const = default;
};

std::vector<free_block> free_blocks(mm_pool pool) {
    std::vector<free_block> out;
    // The classes come first, in list order, then the unsorted list from its head. Tests compare
    // whole vectors, so this order is part of what they check.
    for (const mm_size_class* n = pool->size_classes; n != nullptr; n = n->next) {
        for (const mm_free_vblock_rec* b = n->first; b != nullptr; b = b->next) {
            // Blocks in a class take their size from the class, not from their own record.
            out.push_back({addr(b), n->size, true});
        }
    }
    for (const mm_free_vblock_rec* b = pool->unsorted_list; b != nullptr; b = b->next) {
        out.push_back({addr(b), b->size, false});
    }
    return out;
}

// Takes all room left in the current chunk of a v-block pool, so that the
// next request goes to the free lists.
void consume_room(mm_pool pool) {
    const uintptr_t header = pool->has_header ? MM_SIZE_WORD : 0;
    const uintptr_t room = pool->frontier - pool->frontier_bound;
    // The request leaves space for the size word the pool adds, so the two together take exactly
    // the room left. With a room of 256 and headers, 248 bytes are asked for.
    if (room > header) mm_get_vblock(pool, static_cast<uint32_t>(room - header));
    ASSERT_EQ(pool->frontier, pool->frontier_bound);
}

// The standard-error form of a pool-manager error before the message system
// has started, as a regular expression.
std::string error_regex(const std::string& text) {
    std::string out = "\\*\\* TKW assertion violation \\[MM\\]:\n   ";
    for (char c : text) {
        // Reports hold characters such as '.' and '*' that a regular expression would read as
        // operators.
        if (std::strchr(".[]{}()\\*+?^$|", c) != nullptr) out += '\\';
        out += c;
    }
    // The pattern is searched for anywhere in the child's output; the closing line feed makes a
    // report with extra text at its end fail.
    return out + "\n";
}

class PoolTest : public ::testing::Test {
  protected:
    // Runs before every test of the fixture; a repeated call keeps the pools the manager already
    // has.
    void SetUp() override { mm_initialize(); }
    void TearDown() override {
        // Levels and patterns are global to the manager. They are restored before the pools are
        // closed, so that closing runs under the ordinary settings whatever the test chose.
        mm_set_check_level(MM_DEVELOPMENT);
        mm_set_free_level(MM_FREE_ALL);
        mm_set_patterns(0, 0);
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) mm_close_pool(*it);
    }
    mm_pool open(const char* name, uint32_t block_size, uint32_t chunk = MM_DEFAULT_CHUNK,
                 unsigned options = 0) {
        mm_pool p = mm_open_pool(name, block_size, chunk, options);
        opened_.push_back(p);
        return p;
    }
    void forget(mm_pool p) { opened_.erase(std::find(opened_.begin(), opened_.end(), p)); }

    // Pools that TearDown closes. A pool opened with mm_open_pool directly is not in it, and the
    // test has to close it.
    std::vector<mm_pool> opened_;
};

// ---- chunks and carving ----------------------------------------------------

TEST_F(PoolTest, FblockChunksHoldWholeBlocksAndTheFirstIsSmall) {
    struct row {
        uint32_t block_size, chunk_size, rounded, first_blocks, later_blocks;
    };
    // The first chunk holds 256 / rounded blocks and later ones chunk_size / rounded, at least one
    // each. For 24 and 120 that is 10 and 5; for 20 and 100 the block is 24, which gives 10 and 4.
    const row rows[] = {
        {24, 120, 24, 10, 5},
        {1, MM_DEFAULT_CHUNK, 16, 16, 64},  // at least two words
        {20, 100, 24, 10, 4},               // rounded up to 8
        {300, 100, 304, 1, 1},              // never less than one block
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.block_size);
        mm_pool p = open("fixed", r.block_size, r.chunk_size);
        EXPECT_EQ(p->block_size, r.rounded);
        // Opening a pool takes no memory; the first get makes the first chunk.
        EXPECT_EQ(p->chunks, nullptr);
        EXPECT_EQ(p->frontier, MM_NO_ADDRESS);
        uintptr_t prev = 0;
        for (uint32_t i = 0; i < r.first_blocks + r.later_blocks; ++i) {
            void* b = mm_get_fblock(p);
            EXPECT_EQ(addr(b) % 8, 0u);
            const int expected_chunks = i < r.first_blocks ? 1 : 2;
            ASSERT_EQ(chunk_count(p), expected_chunks) << "block " << i;
            // Carved downward, one block after another.
            if (i != 0 && i != r.first_blocks) {
                // Blocks i and i - 1 are neighbours except at the start of the second chunk, which
                // the condition leaves out.
                EXPECT_EQ(addr(b), prev - r.rounded);
            }
            prev = addr(b);
        }
        // The newer chunk is at the head, so `next` is the small first one.
        EXPECT_EQ(usable(p->chunks->next), r.first_blocks * r.rounded);
        EXPECT_EQ(usable(p->chunks), r.later_blocks * r.rounded);
        EXPECT_EQ(p->chunks->alloc, r.later_blocks);
        // Both chunks are full and nothing was freed, so one more block needs a third chunk.
        mm_get_fblock(p);
        EXPECT_EQ(chunk_count(p), 3);
    }
}

TEST_F(PoolTest, VblockFirstChunkIsSmallAndLargeRequestsGetTheirOwnSize) {
    struct row {
        unsigned options;
        uint32_t request;
        size_t chunk_usable;
    };
    // The size word counts toward the fit: 248 + 8 fills the first chunk of 256 exactly, while 249
    // + 8 does not fit and gets the default 1024. Without headers the same edge lies at 256 and
    // 257.
    const row rows[] = {
        {0, 100, 256},
        {0, 248, 256},
        {0, 249, 1024},
        {0, 2000, 2008},  // the request and its size word
        {MM_SUPPRESS_HEADER, 256, 256},
        {MM_SUPPRESS_HEADER, 257, 1024},
        {MM_SUPPRESS_HEADER, 2000, 2000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.request);
        mm_pool p = open("var", MM_VARIABLE, MM_DEFAULT_CHUNK, r.options);
        EXPECT_EQ(p->kind, r.options ? MM_VBLOCK_BARE_KIND : MM_VBLOCK_KIND);
        // A request for zero bytes returns null and must not create a chunk.
        EXPECT_EQ(mm_get_vblock(p, 0), nullptr);
        EXPECT_EQ(p->chunks, nullptr);
        void* b = mm_get_vblock(p, r.request);
        EXPECT_EQ(addr(b) % 8, 0u);
        ASSERT_EQ(chunk_count(p), 1);
        EXPECT_EQ(usable(p->chunks), r.chunk_usable);
        // The size is recorded as asked for, without the size word or rounding.
        EXPECT_EQ(p->largest_request, r.request);
        EXPECT_GE(addr(b), p->frontier_bound);
        EXPECT_LE(addr(b) + r.request, p->chunks->chunk_bound);
    }
}

TEST_F(PoolTest, FrontierWinsOverTheFblockFreeList) {
    mm_pool p = open("fixed", 64);  // first chunk: 4 blocks
    void* a = mm_get_fblock(p);
    void* b = mm_get_fblock(p);
    mm_free_fblock(p, a);
    EXPECT_EQ(p->free_count, 1);
    void* c = mm_get_fblock(p);
    // `a` is free already, but the chunk still has room, so the block comes from just below `b`.
    EXPECT_EQ(addr(c), addr(b) - 64);
    mm_get_fblock(p);
    EXPECT_EQ(mm_get_fblock(p), a);  // chunk used up: now the free list
    EXPECT_EQ(p->free_count, 0);
    EXPECT_EQ(chunk_count(p), 1);
    // Chunk and free list are both used up now, so this get starts a second chunk.
    mm_get_fblock(p);
    EXPECT_EQ(chunk_count(p), 2);
}

TEST_F(PoolTest, FreeingTheLastFblockOfAChunkReleasesIt) {
    mm_pool p = open("fixed", 64);
    void* first[4];
    for (void*& b : first) b = mm_get_fblock(p);
    void* e = mm_get_fblock(p);  // the only block of the second chunk
    mm_chunk* older = p->chunks->next;
    // Listed before `e` is freed, so the list must keep this entry when the other chunk goes.
    mm_free_fblock(p, first[0]);
    mm_free_fblock(p, e);
    ASSERT_EQ(chunk_count(p), 1);
    EXPECT_EQ(p->chunks, older);
    // The older chunk becomes current with an empty room: frontier and bound both lie at its
    // start, since all four of its blocks had been carved.
    EXPECT_EQ(p->frontier, mm_chunk_start(older));
    EXPECT_EQ(p->frontier_bound, mm_chunk_start(older));
    // The older chunk has no room left, so its free block is reused first.
    EXPECT_EQ(mm_get_fblock(p), first[0]);
    mm_get_fblock(p);
    EXPECT_EQ(chunk_count(p), 2);
    // Returns all chunks at once, live blocks included; the pool stays open and serves the gets
    // below.
    mm_free_pool(p);
    EXPECT_EQ(p->chunks, nullptr);
    // Freeing every block returns every chunk and drops their free entries.
    for (void*& b : first) b = mm_get_fblock(p);
    // The first three go on the free list. The fourth brings the chunk's count to zero, and
    // releasing the chunk must also take those three entries off, or the list would point into
    // returned memory.
    for (void* b : first) mm_free_fblock(p, b);
    EXPECT_EQ(p->chunks, nullptr);
    EXPECT_EQ(p->free_list, nullptr);
    EXPECT_EQ(p->free_count, 0);
    EXPECT_EQ(p->frontier, MM_NO_ADDRESS);
}

TEST_F(PoolTest, ResetKeepsOnlyTheCurrentChunkEmptiedForReuse) {
    mm_pool p = open("fixed", 64);
    void* blocks[6];
    // 256 / 64 puts four blocks in the first chunk and two in the second.
    for (void*& b : blocks) b = mm_get_fblock(p);  // two chunks
    // This block lies in the older chunk, which the reset gives back, so its list entry has to go
    // too.
    mm_free_fblock(p, blocks[1]);                  // on the free list
    ASSERT_EQ(chunk_count(p), 2);
    mm_chunk* current = p->chunks;
    mm_reset_pool(p);
    ASSERT_EQ(chunk_count(p), 1);
    EXPECT_EQ(p->chunks, current);
    EXPECT_EQ(current->alloc, 0u);
    EXPECT_EQ(p->free_list, nullptr);
    EXPECT_EQ(p->free_count, 0);
    // With the frontier at the upper bound the whole chunk counts as room again.
    EXPECT_EQ(p->frontier, current->chunk_bound);
    // Blocks are carved again from the top of the kept chunk, then a new
    // chunk follows when it is full.
    void* again = mm_get_fblock(p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again), current->chunk_bound - 64);
    EXPECT_EQ(current->alloc, 1u);
    while (p->chunks == current) mm_get_fblock(p);
    EXPECT_EQ(chunk_count(p), 2);
    mm_check_pool(p);
    mm_reset_pool(p);
    mm_check_pool(p);
    mm_free_pool(p);
    mm_reset_pool(p);  // an empty pool stays empty
    EXPECT_EQ(p->chunks, nullptr);
    EXPECT_EQ(p->frontier, MM_NO_ADDRESS);
}

TEST_F(PoolTest, FreeingTheLastCarvedVblockMovesTheFrontier) {
    mm_pool p = open("var", MM_VARIABLE);
    void* a = mm_get_vblock(p, 40);
    const uintptr_t before = p->frontier;
    void* b = mm_get_vblock(p, 20);
    EXPECT_EQ(p->frontier, addr(b) - MM_SIZE_WORD);
    mm_free_vblock(p, b);
    // The frontier moves to the end of the block's data and not to `before`. For 20 bytes,
    // aligning the address to 8 left 4 bytes of padding above the block, and these are not
    // regained.
    EXPECT_EQ(p->frontier, addr(b) + 20);
    EXPECT_LE(before - p->frontier, 7u);
    EXPECT_EQ(p->free_count, 0);
    // The room is carved again.
    EXPECT_EQ(mm_get_vblock(p, 20), b);
    mm_free_vblock(p, a);  // not at the frontier: listed
    EXPECT_EQ(free_blocks(p), (std::vector<free_block>{{addr(a) - MM_SIZE_WORD, 40, false}}));
}

TEST_F(PoolTest, FreeingTheLastVblockOfAChunkReleasesItAndItsFreeEntries) {
    mm_pool p = open("var", MM_VARIABLE);
    void* x = mm_get_vblock(p, 40);
    void* y = mm_get_vblock(p, 40);
    consume_room(p);
    // consume_room does not return its block, so the address is worked out: the block was carved
    // last, and its data starts one size word above the frontier.
    void* spacer = reinterpret_cast<void*>(p->frontier + MM_SIZE_WORD);
    void* z = mm_get_vblock(p, 500);  // a second chunk
    ASSERT_EQ(chunk_count(p), 2);
    mm_chunk* current = p->chunks;
    // The second chunk is current now, so neither block lies at the frontier and both are listed.
    mm_free_vblock(p, x);
    mm_free_vblock(p, spacer);
    EXPECT_EQ(p->free_count, 2);
    // `y` was the last live block of the older chunk. The chunk goes, and the entries of `x` and
    // the spacer go with it.
    mm_free_vblock(p, y);
    EXPECT_EQ(chunk_count(p), 1);
    EXPECT_EQ(p->chunks, current);
    EXPECT_EQ(p->free_count, 0);
    EXPECT_TRUE(free_blocks(p).empty());
    EXPECT_EQ(p->size_classes, nullptr);
    // This one empties the current chunk and with it the pool.
    mm_free_vblock(p, z);
    EXPECT_EQ(p->chunks, nullptr);
    EXPECT_EQ(p->frontier, MM_NO_ADDRESS);
}

// A free block of size `size` is made (with headers: freed below a spacer;
// without: the room a chunk has left when the next chunk starts) with no
// room left in the current chunk; `request` is then served from it.
TEST_F(PoolTest, FreeListsTakeAnExactFitWholeAndSplitTheSmallestLargerBlockAtItsTop) {
    // NONE means that no remainder is listed, either because nothing is left or because it is too
    // small to keep.
    enum place { NONE, UNSORTED, CLASS };
    struct row {
        bool header;
        uint32_t size, request;
        uintptr_t offset;  // of the result from the free block's data
        int rest;          // size of the remainder left below it
        place rest_place;
    };
    // The result starts at size - request, rounded down to 8, and a pool with headers takes 8 more
    // bytes from the remainder for the new size word. So 64 and 20 give 44, rounded to 40, and a
    // rest of 40 - 8 = 32. For 40 and 30 the offset is 8 and the size word uses up the rest.
    // Without headers 56 and 16 give 40 for both.
    const row rows[] = {
        {true, 40, 40, 0, 0, NONE},        {true, 12, 12, 0, 0, NONE},  // exact, from a class
        {true, 40, 16, 24, 16, UNSORTED},  {true, 40, 24, 16, 8, CLASS},
        {true, 40, 30, 8, 0, NONE},        {true, 64, 20, 40, 32, UNSORTED},
        {false, 56, 56, 0, 0, NONE},       {false, 16, 16, 0, 0, NONE},
        {false, 56, 16, 40, 40, UNSORTED}, {false, 56, 40, 16, 16, CLASS},
        {false, 56, 48, 8, 8, NONE},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.header << " " << r.size << " " << r.request);
        uintptr_t block, data;
        mm_pool p;
        if (r.header) {
            p = open("fit", MM_VARIABLE);
            void* x = mm_get_vblock(p, r.size);
            // Carves a spacer below `x`, so that freeing `x` lists it and does not move the
            // frontier.
            consume_room(p);
            mm_free_vblock(p, x);
            data = addr(x);
            block = data - MM_SIZE_WORD;
        } else {
            p = open("fit", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_SUPPRESS_HEADER);
            // Leaves exactly r.size bytes at the bottom of the first chunk of 256.
            mm_get_vblock(p, 256 - r.size);
            block = data = p->frontier_bound;
            // Too large for what is left, so a new chunk starts and the old room becomes a free
            // block. At 1024 bytes the request also fills the new chunk, which leaves no room for
            // the get under test.
            mm_get_vblock(p, 1024);
            ASSERT_EQ(p->frontier, p->frontier_bound);
        }
        // Small blocks go straight into a size class; larger ones wait on the unsorted list until
        // a search sorts them.
        const bool in_class =
            r.size < uint32_t(r.header ? MM_UNSORTED_MIN_HEADER : MM_UNSORTED_MIN_BARE);
        ASSERT_EQ(free_blocks(p), (std::vector<free_block>{{block, int(r.size), in_class}}));
        const int chunks = chunk_count(p);
        // Read before the get, because the block handed out may lie over this record.
        mm_chunk* owner = reinterpret_cast<mm_free_vblock_rec*>(block)->owner;
        const uint32_t owner_alloc = owner->alloc;
        void* got = mm_get_vblock(p, r.request);
        EXPECT_EQ(addr(got), data + r.offset);
        EXPECT_EQ(chunk_count(p), chunks);
        // A block served from a list counts as live in the chunk it came from, which is not the
        // current one.
        EXPECT_EQ(owner->alloc, owner_alloc + 1);
        std::vector<free_block> rest;
        if (r.rest_place != NONE) rest.push_back({block, r.rest, r.rest_place == CLASS});
        EXPECT_EQ(free_blocks(p), rest);
        EXPECT_EQ(p->free_count, int(rest.size()));
        mm_check_pool(p);
    }
}

TEST_F(PoolTest, ASearchSortsEveryUnsortedBlockAndSplitsTheSmallestClassThatFits) {
    mm_pool p = open("fit", MM_VARIABLE);
    void* a = mm_get_vblock(p, 64);
    void* b = mm_get_vblock(p, 24);
    void* c = mm_get_vblock(p, 100);
    consume_room(p);
    // The order differs from the order of size, so the ascending classes below show that the
    // search sorted them.
    for (void* x : {a, c, b}) mm_free_vblock(p, x);
    auto at = [](void* x) { return addr(x) - MM_SIZE_WORD; };
    // 24 is the smallest class that fits; what it leaves is too small to keep.
    EXPECT_EQ(mm_get_vblock(p, 20), b);
    EXPECT_EQ(free_blocks(p), (std::vector<free_block>{{at(a), 64, true}, {at(c), 100, true}}));
    // The smallest class that fits 30 is now 64: 64 - 30 = 34, rounded down to 32. Below the
    // result 32 - 8 = 24 bytes remain, and these go to the unsorted list, which is why `a` comes
    // after `c` in the next check.
    EXPECT_EQ(mm_get_vblock(p, 30), static_cast<char*>(a) + 32);
    EXPECT_EQ(free_blocks(p), (std::vector<free_block>{{at(c), 100, true}, {at(a), 24, false}}));
    EXPECT_EQ(p->free_count, 2);
}

TEST_F(PoolTest, RequestsOf65536OrMoreNeverUseTheFreeLists) {
    mm_pool p = open("big", MM_VARIABLE, 200000);
    void* x = mm_get_vblock(p, 65535);
    void* big = mm_get_vblock(p, 70000);
    // The two blocks take 135552 of the 200000 bytes with their size words and padding; the spacer
    // takes the rest.
    consume_room(p);
    mm_free_vblock(p, big);  // too large for the lists: dropped
    EXPECT_EQ(p->free_count, 0);
    mm_free_vblock(p, x);
    ASSERT_EQ(p->free_count, 1);
    mm_get_vblock(p, 65536);
    EXPECT_EQ(chunk_count(p), 2);
    // The lists were not even searched: the block is still unsorted.
    EXPECT_EQ(free_blocks(p), (std::vector<free_block>{{addr(x) - MM_SIZE_WORD, 65535, false}}));
    consume_room(p);
    // 65535 is the largest request that goes to the lists, and here it is an exact fit.
    EXPECT_EQ(mm_get_vblock(p, 65535), x);
    EXPECT_EQ(p->free_count, 0);
}

TEST_F(PoolTest, AdjustMovesTheBlockAndKeepsTheCommonPrefix) {
    mm_pool p = open("var", MM_VARIABLE);
    // With a null block the call acts as a plain get.
    auto* a = static_cast<unsigned char*>(mm_adjust_vblock(p, nullptr, 10));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 10; ++i) a[i] = static_cast<unsigned char>(i + 1);
    auto* b = static_cast<unsigned char*>(mm_adjust_vblock(p, a, 300));
    EXPECT_NE(b, a);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], i + 1);
    // Shrinking moves the block too, so a caller must use the returned pointer. Just the first 4
    // bytes are compared, the smaller of the two sizes.
    auto* c = static_cast<unsigned char*>(mm_adjust_vblock(p, b, 4));
    EXPECT_NE(c, b);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], i + 1);
    // The size word keeps the 4 bytes asked for, not a rounded size.
    EXPECT_EQ(*reinterpret_cast<uint64_t*>(addr(c) - MM_SIZE_WORD), 4u);
}

TEST_F(PoolTest, FillPatternsMarkMemoryHandedOutAndGivenBack) {
    const uint32_t fresh = 0x11223344, old = 0xAABBCCDD;
    auto pattern_byte = [](uint32_t pattern, size_t i) {
        // The lowest byte of the pattern comes first: 0x11223344 is written as 44 33 22 11 and
        // repeats.
        return static_cast<unsigned char>(pattern >> (8 * (i % 4)));
    };
    unsigned char area[8];
    // 3 and 6 end in the middle of a pattern word, and the 0xEE bytes after them must survive.
    for (size_t count : {0u, 3u, 6u}) {
        std::memset(area, 0xEE, sizeof area);
        mm_fill(area, count, fresh);
        for (size_t i = 0; i < sizeof area; ++i) {
            EXPECT_EQ(area[i], i < count ? pattern_byte(fresh, i) : 0xEE) << count << " " << i;
        }
    }
    mm_set_patterns(fresh, old);
    mm_pool f = open("fixed", 128);  // two blocks per first chunk
    auto* a = static_cast<unsigned char*>(mm_get_fblock(f));
    // Fills the chunk, so that the later get reuses `a`, and keeps the chunk alive when `a` is
    // freed.
    mm_get_fblock(f);
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(a[i], pattern_byte(fresh, i)) << i;
    // Wipes the fresh pattern, so the bytes found after the free must have been written by the
    // free.
    std::memset(a, 0, 128);
    mm_free_fblock(f, a);
    // The first two words now hold the free-list links.
    for (size_t i = 16; i < 128; ++i) ASSERT_EQ(a[i], pattern_byte(old, i)) << i;
    EXPECT_EQ(mm_get_fblock(f), a);
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(a[i], pattern_byte(fresh, i)) << i;

    // A reused v-block is filled over exactly the bytes asked for.
    mm_pool v = open("var", MM_VARIABLE);
    auto* x = static_cast<unsigned char*>(mm_get_vblock(v, 40));
    consume_room(v);
    mm_free_vblock(v, x);
    // The free record starts at the size word and lies over the first data bytes, so the check
    // begins past it.
    for (size_t i = 10; i < 40; ++i) ASSERT_EQ(x[i], pattern_byte(old, i)) << i;
    auto* y = static_cast<unsigned char*>(mm_get_vblock(v, 7));
    // 40 - 7 = 33, rounded down to 32. The block is the last 8 bytes of `x`, and y[7] is the old
    // x[39], just beyond the 7 bytes asked for.
    ASSERT_EQ(y, x + 32);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(y[i], pattern_byte(fresh, i)) << i;
    EXPECT_EQ(y[7], pattern_byte(old, 39));
    // This call clears the bytes, even though a fill pattern is set.
    auto* z = static_cast<unsigned char*>(mm_get_cvblock(v, 13));
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(z[i], 0) << i;
}

TEST_F(PoolTest, BelowFreeLevelAllBlocksAreNotReused) {
    mm_set_free_level(MM_FREE_NO_BLOCKS);
    mm_pool f = open("fixed", 128);  // two blocks per first chunk
    void* a = mm_get_fblock(f);
    mm_get_fblock(f);
    mm_free_fblock(f, a);
    EXPECT_EQ(f->free_count, 0);
    // The free is still counted: of two live blocks one is left, although nothing was listed.
    EXPECT_EQ(f->chunks->alloc, 1u);
    // The chunk is full and the freed block is not on offer, so a second chunk is needed.
    EXPECT_NE(mm_get_fblock(f), a);
    EXPECT_EQ(chunk_count(f), 2);
    mm_pool v = open("var", MM_VARIABLE);
    void* x = mm_get_vblock(v, 40);
    const uintptr_t frontier = v->frontier;
    mm_free_vblock(v, x);
    // At the full free level the frontier would move back and the emptied chunk would be released;
    // here both stay as they were.
    EXPECT_EQ(v->frontier, frontier);
    EXPECT_EQ(chunk_count(v), 1);
}

TEST_F(PoolTest, OpenAndCloseKeepTheListOfOpenPools) {
    mm_pool iblock = mm_iblock_pool;
    ASSERT_NE(iblock, nullptr);
    EXPECT_STREQ(iblock->name, "MM I-BLOCKS");
    EXPECT_EQ(iblock->is_internal, 0);
    EXPECT_EQ(mm_misc_pool->is_internal, 1);
    EXPECT_EQ(mm_sorted_pool->block_size, sizeof(mm_size_class));
    // A second start must keep the existing pools, so the pointer is the same afterwards.
    mm_initialize();
    EXPECT_EQ(mm_iblock_pool, iblock);
    // The manager has pools of its own, so counts are compared with this value and not with zero.
    const int32_t open_before = mm_state.open_count;
    // Option bits other than the two known ones are accepted and ignored.
    mm_pool a = mm_open_pool(nullptr, 8, MM_DEFAULT_CHUNK, 0x1C1);
    // The mask leaves out the internal bit, which is an error for a pool of variable size, and
    // keeps the one that suppresses headers.
    mm_pool b = mm_open_pool("b", MM_VARIABLE, MM_DEFAULT_CHUNK, 0xFF & ~MM_INTERNAL);
    EXPECT_STREQ(a->name, "UNNAMED");
    EXPECT_EQ(a->is_internal, 0);
    EXPECT_EQ(a->kind, MM_FBLOCK_KIND);
    EXPECT_EQ(b->kind, MM_VBLOCK_BARE_KIND);
    EXPECT_EQ(mm_state.pools, b);
    EXPECT_EQ(b->next_pool, a);
    EXPECT_EQ(mm_state.open_count, open_before + 2);
    mm_get_fblock(a);
    // Read before `a` is closed, since its descriptor must not be used afterwards.
    mm_pool after_a = a->next_pool;
    mm_close_pool(a);  // from the middle of the list
    EXPECT_EQ(b->next_pool, after_a);
    EXPECT_EQ(after_a->prev_pool, b);
    mm_close_pool(b);  // the head
    EXPECT_NE(mm_state.pools, b);
    EXPECT_EQ(mm_state.open_count, open_before);
}

// ---- error texts -----------------------------------------------------------

TEST(PoolFormat, ExpandsArgumentsEscapesAndCutsLongTexts) {
    struct row {
        const char* templ;
        std::vector<mm_arg> args;
        std::string expected;
    };
    // A text of 195 characters is kept whole; from 196 on it is cut to the first 195 with "..."
    // added, 198 in all.
    const std::string x195(195, 'x'), x196 = x195 + "y", x197 = x195 + "yz";
    // An unknown letter after '%' and a '%' at the very end each give '*', so "%q%" becomes "**".
    // A backslash escape is expanded by the formatter itself. The last row shows that the limit
    // applies to the expanded text, since its template is two characters long.
    const std::vector<row> rows = {
        {"%s|%s", {"abc", static_cast<const char*>(nullptr)}, "abc|NULL STRING"},
        {"%d %S %A", {-5, 4294967295u, static_cast<const void*>(nullptr)}, "-5 4294967295 0x0"},
        {"%A", {uintptr_t{0xDEADBEEF}}, "0xdeadbeef"},
        {"%P", {static_cast<const void*>(nullptr)}, "NULL POOL"},
        {"%P", {static_cast<const void*>("not a pool")}, "INVALID POOL ID"},
        {"100%% %q%", {}, "100% **"},
        {"a\\nb\\%\\\\", {}, "a\nb%\\"},
        {x195.c_str(), {}, x195},
        {x196.c_str(), {}, x195 + "..."},
        {"%s", {x197.c_str()}, x195 + "..."},
    };
    for (const row& r : rows) {
        char out[MM_MESSAGE_MAX];
        const size_t n = mm_format(out, r.templ, r.args.data(), r.args.size());
        EXPECT_EQ(std::string(out), r.expected) << r.templ;
        // The length returned is that of the text after cutting, without the closing NUL.
        EXPECT_EQ(n, r.expected.size());
    }
}

// Each case prepares pools in the test process, then misuses or corrupts
// them in the dying child; `text` is the exact report expected.
struct misuse_case {
    std::string text;
    // Runs in the child, so whatever it changes is gone for the next case.
    std::function<void()> act;
};

class PoolErrorTest : public PoolTest {
  protected:
    void expect_error(const char* label, const misuse_case& c) {
        SCOPED_TRACE(label);
        // The child must exit with status 1 and print the report; a crash or a normal return fails
        // the case.
        EXPECT_EXIT(c.act(), testing::ExitedWithCode(1), error_regex(c.text));
    }
};

TEST_F(PoolErrorTest, MisuseIsReportedWithItsExactText) {
    mm_pool f = open("fixed", 32);
    mm_pool v = open("var", MM_VARIABLE);
    mm_pool bare = open("bare", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_SUPPRESS_HEADER);
    // The control character makes the name unfit to print, and the report says 'BAD POOL NAME' in
    // its place. The empty name below is reported as 'UNNAMED POOL'.
    mm_pool odd = open("tab\there", 16);
    mm_pool empty = open("", 16);
    void* fa = mm_get_fblock(f);
    void* fb = mm_get_fblock(f);
    mm_free_fblock(f, fa);
    void* vx = mm_get_vblock(v, 40);
    void* vy = mm_get_vblock(v, 16);
    mm_free_vblock(v, vx);
    void* bx = mm_get_vblock(bare, 8);
    // A zeroed descriptor that was never opened, reported as 'INVALID POOL ID'.
    mm_pool_desc fake{};
    int local = 0;
    // Reports name a v-block by the address of its size word, not by the pointer the caller holds.
    const std::string vxh = hex(addr(vx) - MM_SIZE_WORD);
    const std::string long_name(250, 'n');
    mm_pool named = open(long_name.c_str(), MM_VARIABLE);
    const std::string long_text = "mm_get_fblock: pool '" + long_name;

    // The cases share the pools above, which is possible because each runs in its own child. "5
    // free" passes a null block, so the kind of the pool has to be checked before the block. "11"
    // frees the place just below `fb`, the last block carved, which has not been handed out yet.
    const std::pair<const char*, misuse_case> cases[] = {
        {"2",
         {"mm_open_pool: bad option when opening pool 'NULL POOL'",
          [] { mm_open_pool("late", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_INTERNAL); }}},
        {"3 close",
         {"mm_close_pool: Unknown pool ID 'INVALID POOL ID'", [&] { mm_close_pool(&fake); }}},
        {"3 free",
         {"mm_free_pool: Unknown pool ID 'INVALID POOL ID'", [&] { mm_free_pool(&fake); }}},
        {"3 check",
         {"mm_check_pool: Unknown pool ID 'var'",
          [&] {
              // Just the kind is spoiled, so the report can still give the pool's name.
              v->kind = 599;
              mm_check_pool(v);
          }}},
        {"4 get", {"mm_get_fblock: pool 'var' is not an f-block pool", [&] { mm_get_fblock(v); }}},
        {"4 free",
         {"mm_free_fblock: pool 'bare' is not an f-block pool", [&] { mm_free_fblock(bare, bx); }}},
        {"5 bad name",
         {"mm_get_vblock: pool 'BAD POOL NAME' is not a v-block pool",
          [&] { mm_get_vblock(odd, 8); }}},
        {"5 get",
         {"mm_get_vblock: pool 'fixed' is not a v-block pool", [&] { mm_get_vblock(f, 8); }}},
        {"5 free",
         {"mm_free_vblock: pool 'UNNAMED POOL' is not a v-block pool",
          [&] { mm_free_vblock(empty, nullptr); }}},
        {"5 adjust",
         {"mm_adjust_vblock: pool 'fixed' is not a v-block pool",
          [&] { mm_adjust_vblock(f, fb, 8); }}},
        {"6 free",
         {"mm_free_vblock: pool 'bare' was opened with the 'suppress header' option",
          [&] { mm_free_vblock(bare, bx); }}},
        {"6 adjust",
         {"mm_adjust_vblock: pool 'bare' was opened with the 'suppress header' option",
          [&] { mm_adjust_vblock(bare, bx, 4); }}},
        {"9",
         {"mm_open_pool: Zero block size for pool 'zero'",
          [] { mm_open_pool("zero", 0, MM_DEFAULT_CHUNK, 0); }}},
        {"9 null",
         {"mm_open_pool: Zero block size for pool 'NULL STRING'",
          [] { mm_open_pool(nullptr, 0, MM_DEFAULT_CHUNK, 0); }}},
        {"10 f",
         {"mm_free_fblock: Block " + hex(&local) + " is not in pool 'fixed'",
          [&] { mm_free_fblock(f, &local); }}},
        {"10 v",
         {"mm_adjust_vblock: Block " + hex(&local) + " is not in pool 'var'",
          [&] { mm_adjust_vblock(v, &local, 4); }}},
        {"11",
         {"mm_free_fblock: Block " + hex(addr(fb) - 32) + " is in the free section of pool 'fixed'",
          [&] { mm_free_fblock(f, reinterpret_cast<void*>(addr(fb) - 32)); }}},
        {"12 f",
         {"mm_free_fblock: Block " + hex(fa) + " is already free in pool 'fixed'",
          [&] { mm_free_fblock(f, fa); }}},
        {"12 v",
         {"mm_free_vblock: Block " + vxh + " is already free in pool 'var'",
          [&] { mm_free_vblock(v, vx); }}},
        {"21 inside",
         {"A v-block free list has been corrupted in pool 'var' at address " + vxh,
          [&] { mm_free_vblock(v, static_cast<char*>(vx) + 8); }}},
        {"25 header",
         {"A v-block header has been corrupted in pool 'var' at address " +
              hex(addr(vy) - MM_SIZE_WORD),
          [&] {
              *reinterpret_cast<uint64_t*>(addr(vy) - MM_SIZE_WORD) = 0;
              mm_free_vblock(v, vy);
          }}},
        {"unknown code", {"Unknown error", [] { mm_error(26); }}},
        {"cut", {long_text.substr(0, MM_MESSAGE_CUT) + "...", [&] { mm_get_fblock(named); }}},
    };
    for (const auto& [label, c] : cases) expect_error(label, c);
}

// A plain TEST, because the PoolTest fixture would start the manager in SetUp.
TEST(PoolErrorBeforeStart, OrdinaryPoolBeforeInitializeIsAnError) {
    // The child re-runs the program up to here, so the manager is not started.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(mm_open_pool("early", 16, MM_DEFAULT_CHUNK, 0), testing::ExitedWithCode(1),
                error_regex("The memory manager has not been initialized"));
    // The style is a global flag; the other death tests must run with the one they had.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(PoolErrorTest, CorruptionIsDetected) {
    // New pools go to the head of the list, so from there it reads head, middle, var, fixed. The
    // link cases depend on this order.
    mm_pool f = open("fixed", 32);
    mm_pool v = open("var", MM_VARIABLE);
    mm_pool middle = open("middle", 16);
    mm_pool head = open("head", 16);
    void* fa = mm_get_fblock(f);
    void* fb = mm_get_fblock(f);
    void* fc = mm_get_fblock(f);
    mm_free_fblock(f, fa);
    // The latest free comes first, so the list is fb, fa; in the same way the v-block list below
    // is v2, v1. The circular cases close the loop from the last entry back to the first.
    mm_free_fblock(f, fb);
    void* v1 = mm_get_vblock(v, 40);
    void* v2 = mm_get_vblock(v, 24);
    void* v3 = mm_get_vblock(v, 16);
    mm_free_vblock(v, v1);
    mm_free_vblock(v, v2);
    // The free record of a v-block begins at its size word, that of an f-block at the block
    // itself.
    auto rec = [](void* data) {
        return reinterpret_cast<mm_free_vblock_rec*>(addr(data) - MM_SIZE_WORD);
    };
    auto frec = [](void* b) { return static_cast<mm_free_fblock_rec*>(b); };
    // The byte just past the usable part of a chunk is a marker, and a write beyond the last block
    // would change it.
    auto magic = [](mm_pool p) { return reinterpret_cast<uint8_t*>(p->chunks->chunk_bound); };
    // Addresses taken here also hold in the child, which starts as a copy of this process.
    const std::string fbound = hex(f->chunks->chunk_bound);
    const std::string at_f = " in pool 'fixed' at address ";
    const std::string at_v = " in pool 'var' at address ";
    const std::string pool19 = "A pool descriptor has been corrupted";
    const std::string chunk20 = "A chunk descriptor has been corrupted";
    const std::string vlist21 = "A v-block free list has been corrupted";

    const std::pair<const char*, misuse_case> cases[] = {
        {"19 close",
         {pool19 + " in pool 'middle' at address " + hex(&middle->prev_pool),
          [&] {
              // Null would be right for the head alone, and `middle` has `head` before it.
              middle->prev_pool = nullptr;
              mm_close_pool(middle);
          }}},
        {"19 prev link",
         {pool19 + " in pool 'middle' at address " + hex(&middle->prev_pool),
          [&] {
              // The `next_pool` of `v` is `f`, so the two links do not agree.
              middle->prev_pool = v;
              mm_check_pool(middle);
          }}},
        {"19 next link",
         {pool19 + " in pool 'middle' at address " + hex(&middle->next_pool),
          [&] {
              middle->next_pool = f;
              mm_check_pool(middle);
          }}},
        {"19 header flag",
         {pool19 + at_v + hex(&v->has_header),
          [&] {
              v->has_header = 7;
              mm_check_pool(v);
          }}},
        {"19 frontier",
         {pool19 + at_f + hex(&f->frontier),
          [&] {
              f->frontier = f->chunks->chunk_bound + 8;
              mm_check_pool(f);
          }}},
        {"19 no chunk",
         {pool19 + at_f + hex(&f->chunks),
          [&] {
              f->chunks = nullptr;
              mm_check_pool(f);
          }}},
        {"20 free",
         {chunk20 + at_f + fbound,
          [&] {
              *magic(f) = 0;
              mm_free_fblock(f, fc);
          }}},
        {"20 debugging",
         {chunk20 + at_f + fbound,
          [&] {
              // At this level a plain get checks the pool as well; the case above finds the same
              // damage at the ordinary level through a free.
              mm_set_check_level(MM_DEBUGGING);
              *magic(f) = 0x5A;
              mm_get_fblock(f);
          }}},
        {"21 owner word",
         {vlist21 + at_v + hex(&rec(v1)->owner),
          [&] {
              rec(v1)->owner = reinterpret_cast<mm_chunk*>(&head);
              mm_check_vfreelist(v);
          }}},
        {"21 count",
         {vlist21 + at_v + hex(&v->free_count),
          [&] {
              mm_set_check_level(MM_DEBUGGING);
              // Two blocks are on the list and the count now says three.
              ++v->free_count;
              mm_get_vblock(v, 1);
          }}},
        {"22",
         {"A f-block free list has been corrupted" + at_f + hex(fb),
          [&] {
              frec(fb)->owner = nullptr;
              // `fc` is the last live block of the chunk. Freeing it means taking the chunk's
              // entries off the free list, where the null owner of `fb` turns up.
              mm_free_fblock(f, fc);
          }}},
        {"23 check",
         {"A v-block free list is circular" + at_v + hex(rec(v2)),
          [&] {
              rec(v1)->next = rec(v2);
              mm_check_vfreelist(v);
          }}},
        {"23 on free",
         {"A v-block free list is circular" + at_v + hex(rec(v2)),
          [&] {
              rec(v1)->next = rec(v2);
              // `v3` is the last live block here, so this free walks the list too and must notice
              // the loop instead of running round it.
              mm_free_vblock(v, v3);
          }}},
        {"24",
         {"An f-block free list is circular" + at_f + hex(fb),
          [&] {
              frec(fa)->next = frec(fb);
              mm_check_data(f);
          }}},
        {"25 size",
         {"A v-block header has been corrupted" + at_v + hex(&rec(v2)->size),
          [&] {
              // The recorded size, 24 until now, would reach far beyond a chunk of 256 bytes.
              rec(v2)->size = 60000;
              mm_check_pool(v);
          }}},
    };
    for (const auto& [label, c] : cases) expect_error(label, c);
}

// ---- checked workload ------------------------------------------------------

// Random gets, frees and adjusts with every pool checked on every operation;
// each live block holds its own byte, and every block stays apart from the
// others. Freeing everything must return every chunk.
TEST_F(PoolTest, RandomWorkloadPassesTheWholePoolChecks) {
    mm_set_check_level(MM_DEBUGGING);
    mm_set_patterns(0xDEADBEEF, 0x5A5A5A5A);
    mm_pool v = open("var", MM_VARIABLE, 512);
    mm_pool f = open("fixed", 40, 300);
    mm_pool bare = open("bare", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_SUPPRESS_HEADER);
    for (mm_pool p : {v, f, bare}) mm_check_pool(p);
    mm_initialize();  // checks every open pool

    struct live {
        unsigned char* at;
        uint32_t size;
        unsigned char tag;
        mm_pool pool;
    };
    std::vector<live> blocks;
    // The fixed seed makes a failing step come back on the next run with the same standard
    // library.
    std::mt19937 rng(12345);
    auto pick = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    auto intact = [](const live& b) {
        for (uint32_t i = 0; i < b.size; ++i) {
            if (b.at[i] != b.tag) return false;
        }
        return true;
    };
    auto add = [&](unsigned char* at, uint32_t size, mm_pool pool) {
        // Zero is left out, so cleared memory is never taken for a block's contents.
        const unsigned char tag = static_cast<unsigned char>(pick(1, 255));
        for (const live& b : blocks) {
            // Blocks may touch but not overlap: one must end at or before the start of the other.
            ASSERT_TRUE(at + size <= b.at || b.at + b.size <= at) << "blocks overlap";
        }
        std::memset(at, tag, size);
        blocks.push_back({at, size, tag, pool});
    };
    auto size_for = [&]() -> uint32_t {
        const uint32_t r = pick(0, 99);
        // Of 100 requests about 80 are small, 17 medium and 3 between 60000 and 70000, a range
        // that straddles the 65536 limit of the free lists.
        return r < 80 ? pick(1, 120) : r < 97 ? pick(121, 2000) : pick(60000, 70000);
    };
    for (int step = 0; step < 4000; ++step) {
        const uint32_t op = pick(0, 99);
        // Below 45 a block is taken; from 45 to 79 one is freed and from 80 on adjusted, though an
        // f-block is freed in both ranges. With no live blocks a get is forced, because there is
        // nothing to pick.
        if (op < 45 || blocks.empty()) {
            const uint32_t which = pick(0, 2);
            if (which == 1) {
                add(static_cast<unsigned char*>(mm_get_fblock(f)), 40, f);
            } else {
                mm_pool p = which == 0 ? v : bare;
                const uint32_t n = size_for();
                add(static_cast<unsigned char*>(mm_get_vblock(p, n)), n, p);
            }
            continue;
        }
        const size_t i = pick(0, static_cast<uint32_t>(blocks.size() - 1));
        // A copy, because the entry is erased before the block is freed or moved.
        live b = blocks[i];
        ASSERT_TRUE(intact(b)) << "step " << step;
        if (b.pool == bare) continue;  // bare blocks go only with their pool
        // Erased before `add` runs, as the moved block may take memory that the old entry still
        // claims.
        blocks.erase(blocks.begin() + static_cast<long>(i));
        if (b.pool == f) {
            mm_free_fblock(f, b.at);
        } else if (op < 80) {
            mm_free_vblock(v, b.at);
        } else {
            const uint32_t n = size_for();
            auto* moved = static_cast<unsigned char*>(mm_adjust_vblock(v, b.at, n));
            // Just the bytes common to both sizes are kept; `add` then writes a new tag over the
            // whole block.
            for (uint32_t k = 0; k < std::min(n, b.size); ++k) ASSERT_EQ(moved[k], b.tag);
            add(moved, n, v);
        }
    }
    for (const live& b : blocks) ASSERT_TRUE(intact(b));
    for (const live& b : blocks) {
        if (b.pool == f) mm_free_fblock(f, b.at);
        if (b.pool == v) mm_free_vblock(v, b.at);
    }
    // These blocks have no size word and cannot be freed one by one, so the pool gives them back
    // together.
    mm_free_pool(bare);
    for (mm_pool p : {v, f, bare}) {
        // Every live block is gone by now, so a chunk that remains means a wrong live count or a
        // missed release.
        EXPECT_EQ(p->chunks, nullptr) << p->name;
        EXPECT_EQ(p->free_count, 0) << p->name;
        EXPECT_EQ(p->size_classes, nullptr) << p->name;
        EXPECT_EQ(p->unsorted_list, nullptr) << p->name;
    }
}

}  // namespace
