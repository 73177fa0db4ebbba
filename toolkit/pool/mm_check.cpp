// Pool consistency checks: the whole-pool check, the f-block and v-block
// free-list walks, the ownership check and the not-free check run before a
// v-block goes back. A failed check reports through mm_error.
#include "toolkit/pool/mm_internal.h"

namespace qrx {

namespace {

// Compares a pool's chunks and free lists with the counts and bounds kept in its descriptor.
// mm_check_pool tests the descriptor first, then hands over to the f-block or the v-block walk,
// and ends with the chunks. Both walks use free_count as a step limit, so a circular list ends in
// an error rather than an endless loop, and both ask mm_owner_check to tie an entry to a chunk.
// mm_not_free_check is a separate walk for a single v-block on its way back. The descriptor is
// left unchanged unless a v-block list fails, when vlist_error clears the lists.
bool owns_chunk(mm_pool pool, const mm_chunk* c) {
    for (const mm_chunk* k = pool->chunks; k != nullptr; k = k->next) {
        if (k == c) return true;
    }
    return false;
}

// A v-block free-list report empties the lists first, so that nothing on the
// way out walks them again.
[[noreturn]] void vlist_error(mm_pool pool, int code, mm_args args) {
    pool->size_classes = nullptr;
    pool->unsorted_list = nullptr;
    pool->free_count = 0;
    mm_error(code, args);
}

int64_t unsorted_min(mm_pool pool) {
    return pool->has_header ? MM_UNSORTED_MIN_HEADER : MM_UNSORTED_MIN_BARE;
}

uintptr_t address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

mm_chunk* mm_owner_check(mm_pool pool, uintptr_t a, const char* name) {
    for (mm_chunk* c = pool->chunks; c != nullptr; c = c->next) {
        // The magic byte is tested before the range, so an overrun in a newer chunk is reported
        // even when the address lies in an older one.
        if (*reinterpret_cast<const uint8_t*>(c->chunk_bound) != MM_CHUNK_MAGIC) {
            mm_error(20, {pool, c->chunk_bound});
        }
        if (mm_chunk_start(c) <= a && a < c->chunk_bound) {
            // Untouched room exists in the current chunk alone, below frontier; an older chunk has
            // had its leftover used up or released as a fragment.
            if (c == pool->chunks && a < pool->frontier) mm_error(11, {name, a, pool});
            return c;
        }
    }
    mm_error(10, {name, a, pool});
}

void mm_check_pool(mm_pool pool) {
    if (pool->kind < MM_FBLOCK_KIND || pool->kind > MM_VBLOCK_KIND) {
        mm_error(3, {"mm_check_pool", pool});
    }
    if (pool->prev_pool != nullptr && pool->prev_pool->next_pool != pool) {
        mm_error(19, {pool, &pool->prev_pool});
    }
    if (pool->next_pool != nullptr && pool->next_pool->prev_pool != pool) {
        mm_error(19, {pool, &pool->next_pool});
    }
    if (pool->has_header > 1) mm_error(19, {pool, &pool->has_header});
    // Frontier and chunk list must agree: MM_NO_ADDRESS goes with an empty list, and a real
    // frontier lies inside the first chunk. A frontier equal to frontier_bound is legal and means
    // that no room is left.
    if (pool->frontier != MM_NO_ADDRESS) {
        const mm_chunk* current = pool->chunks;
        if (current == nullptr) mm_error(19, {pool, &pool->chunks});
        if (pool->frontier > current->chunk_bound || pool->frontier < address(current) ||
            pool->frontier < pool->frontier_bound) {
            mm_error(19, {pool, &pool->frontier});
        }
    } else if (pool->chunks != nullptr) {
        mm_error(19, {pool, &pool->frontier});
    }
    if (pool->kind == MM_FBLOCK_KIND) {
        if (pool->block_size == 0) mm_error(19, {pool, &pool->block_size});
        if (pool->chunk_size < pool->block_size) mm_error(19, {pool, &pool->chunk_size});
        mm_check_data(pool);
    } else {
        mm_check_vfreelist(pool);
    }
    for (const mm_chunk* c = pool->chunks; c != nullptr; c = c->next) {
        if (c->chunk_bound < address(c)) mm_error(20, {pool, &c->chunk_bound});
        if (*reinterpret_cast<const uint8_t*>(c->chunk_bound) != MM_CHUNK_MAGIC) {
            mm_error(20, {pool, c->chunk_bound});
        }
    }
}

void mm_check_data(mm_pool pool) {
    int32_t count = 0;
    for (const mm_free_fblock_rec* e = pool->free_list; e != nullptr; e = e->next) {
        // Counting comes before the lookup, so a cycle stops one step past the limit: with
        // free_count 2, the third entry raises error 24.
        if (++count > pool->free_count) mm_error(24, {pool, e});
        mm_owner_check(pool, address(e), "mm_check_data");
    }
}

void mm_check_vfreelist(mm_pool pool) {
    const int64_t class_min = pool->has_header ? MM_CLASS_MIN_HEADER : MM_CLASS_MIN_BARE;
    int64_t classes = 0;
    int64_t blocks = 0;
    int64_t prev_size = -1;
    // The owner word must name a chunk of this pool. owns_chunk compares pointers without reading
    // through them, so a damaged owner does no harm here.
    auto check_block = [&](const mm_free_vblock_rec* b) {
        mm_owner_check(pool, address(b), "mm_check_vfreelist");
        if (!owns_chunk(pool, b->owner)) vlist_error(pool, 21, {pool, &b->owner});
    };
    for (const mm_size_class* node = pool->size_classes; node != nullptr; node = node->next) {
        // A class holds at least one block, so there cannot be more classes than free blocks.
        if (++classes > pool->free_count) vlist_error(pool, 23, {pool, node});
        if (node->size <= prev_size || node->size < class_min) {
            vlist_error(pool, 21, {pool, &node->size});
        }
        // No free block outgrows the largest request: a split remainder is shorter than its block,
        // and the leftover of an old chunk is shorter than the request that did not fit there.
        if (node->size > pool->largest_request) vlist_error(pool, 25, {pool, &node->size});
        prev_size = node->size;
        for (const mm_free_vblock_rec* b = node->first; b != nullptr; b = b->next) {
            if (++blocks > pool->free_count) vlist_error(pool, 23, {pool, b});
            check_block(b);
        }
    }
    for (const mm_free_vblock_rec* b = pool->unsorted_list; b != nullptr; b = b->next) {
        if (b->size < unsorted_min(pool)) vlist_error(pool, 21, {pool, &b->size});
        if (b->size > pool->largest_request) vlist_error(pool, 25, {pool, &b->size});
        if (++blocks > pool->free_count) vlist_error(pool, 23, {pool, b});
        check_block(b);
    }
    if (blocks != pool->free_count) vlist_error(pool, 21, {pool, &pool->free_count});
}

void mm_not_free_check(mm_pool pool, uintptr_t b, int64_t n) {
    // A fragment has size 0 or less when rounding left no room for data; it covers nothing that
    // could clash.
    if (n <= 0) return;
    // A free block covers its size word (with headers) and its data.
    const uintptr_t header = pool->has_header ? MM_SIZE_WORD : 0;
    int64_t count = 0;
    auto check_overlap = [&](const mm_free_vblock_rec* f, uint32_t size) {
        const uintptr_t start = address(f);
        // The start of the block is what is compared. With headers, a free block at 1000 of size
        // 48 covers 1000 to 1055: b = 1000 means the block is already free, b = 1016 that the list
        // is damaged.
        if (start <= b && b < start + header + size) {
            if (start == b) vlist_error(pool, 12, {"mm_free_vblock", b, pool});
            vlist_error(pool, 21, {pool, f});
        }
        if (++count > pool->free_count) vlist_error(pool, 23, {pool, f});
    };
    int64_t prev_size = -1;
    for (const mm_size_class* node = pool->size_classes; node != nullptr; node = node->next) {
        if (node->size <= prev_size) vlist_error(pool, 21, {pool, &node->size});
        prev_size = node->size;
        for (const mm_free_vblock_rec* f = node->first; f != nullptr; f = f->next) {
            check_overlap(f, node->size);
        }
    }
    for (const mm_free_vblock_rec* f = pool->unsorted_list; f != nullptr; f = f->next) {
        if (f->size < unsorted_min(pool)) vlist_error(pool, 21, {pool, &f->size});
        check_overlap(f, f->size);
    }
    if (count != pool->free_count) vlist_error(pool, 21, {pool, &pool->free_count});
}

}  // namespace qrx
