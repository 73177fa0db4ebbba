// Text table: interns spellings under text handles through a hash index,
// keeps one client slot per handle, grows the handle table in place of its
// pool, and writes the trace reports of the 503 move-to-front chains.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/msg/msg.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/text/text.h"
#include "toolkit/text/text_internal.h"

namespace qrx {

text_arrays text_handles;

namespace {

constexpr const char* TEXT_NULL_SPELLING = "<NULL_STRING>";
constexpr uint32_t TEXT_NULL_LENGTH = 13;

static_assert(sizeof(text_entry) >= sizeof(void*), "the entry table is the larger block");

struct text_table_state {
    mm_pool text_pool = nullptr;  // handle table, user slots and index
    mm_pool char_pool = nullptr;  // spellings
    // Open addressing with linear probing: each slot 0 or a handle; at most
    // half the slots are taken, so a probe ends soon at an empty one.
    text_handle* index = nullptr;
    uint32_t index_mask = 0;  // slots - 1, slots a power of two
    uint64_t clock = 0;       // the last stamp given
    text_handle capacity = 0;
    text_handle next_handle = 1;
    long total_chars = 0;  // each spelling's length + 1
    uint32_t clear_count = 0;
    text_handle handle_limit = TEXT_HANDLE_LIMIT;
    bool started = false;
};

text_table_state text_state;

constexpr uint32_t TEXT_FIRST_INDEX_SLOTS = 1024;

// Chain index of the reports, worked out only when a spelling is entered:
// h = length, then h = 2h + byte for each byte with 32-bit wrap-around, the
// top bit cleared, modulo the chain count.
uint32_t text_bucket(const char* chars, uint32_t length) {
    uint32_t h = length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(chars);
    for (uint32_t i = 0; i < length; ++i) h = 2 * h + bytes[i];
    return (h & 0x7FFFFFFFu) % TEXT_BUCKETS;
}

// Handle of the spelling, or 0; *slot is left at the slot where it stands
// or, when absent, the empty slot where it would go. A spelling found is
// stamped as used, which puts it at the head of its chain.
[[gnu::always_inline]] inline text_handle text_lookup(const char* chars, uint32_t length,
                                                      uint32_t hash, uint32_t* slot) {
    const text_handle* index = text_state.index;
    text_entry* entries = text_handles.entries;
    uint32_t i = hash & text_state.index_mask;
    for (text_handle h = index[i]; h != 0; h = index[i]) {
        text_entry& e = entries[h];
        if (e.hash == hash && e.length == length && text_same(e.text, chars, length)) {
            e.last_use = ++text_state.clock;
            *slot = i;
            return h;
        }
        i = (i + 1) & text_state.index_mask;
    }
    *slot = i;
    return 0;
}

// A zeroed index of the given number of slots holding every handle given.
void text_build_index(uint32_t slots) {
    if (text_state.index != nullptr) mm_free_vblock(text_state.text_pool, text_state.index);
    text_state.index = static_cast<text_handle*>(
        mm_get_cvblock(text_state.text_pool, slots * uint32_t{sizeof(text_handle)}));
    text_state.index_mask = slots - 1;
    for (text_handle h = 1; h < text_state.next_handle; ++h) {
        uint32_t i = text_handles.entries[h].hash & text_state.index_mask;
        while (text_state.index[i] != 0) i = (i + 1) & text_state.index_mask;
        text_state.index[i] = h;
    }
}

[[noreturn]] void text_overflow() {
    msg_param_number(text_state.handle_limit, 'm');
    msg_report_code(MSG_TEXTHOVF, si_null_position);
    fe_abort();
}

// Makes room for one more handle: the first table has 256 entries, later
// ones follow text_grown_capacity. The handle table and the user slots move
// together; links are handles, so nothing in them needs rewriting.
void text_grow() {
    text_handle capacity = TEXT_FIRST_CAPACITY;
    if (text_state.capacity == 0) {
        text_state.next_handle = 0;
    } else {
        capacity = text_grown_capacity(text_state.capacity - 1, text_state.handle_limit);
        if (capacity == 0) text_overflow();
    }
    const auto count = static_cast<uint32_t>(capacity);
    text_handles.entries = static_cast<text_entry*>(mm_adjust_vblock(
        text_state.text_pool, text_handles.entries, count * uint32_t{sizeof(text_entry)}));
    text_handles.user_slots = static_cast<void**>(mm_adjust_vblock(
        text_state.text_pool, text_handles.user_slots, count * uint32_t{sizeof(void*)}));
    text_state.capacity = capacity;
}

text_handle text_new_handle() {
    if (text_state.next_handle > text_state.capacity - 1) text_grow();
    return text_state.next_handle++;
}

// Copies a spelling into the char pool with a NUL after it, in a block of
// at least TEXT_READ_AHEAD bytes (see text.h).
const char* text_copy(const char* chars, uint32_t length) {
    const uint32_t size = length + 1 < TEXT_READ_AHEAD ? TEXT_READ_AHEAD : length + 1;
    auto* copy = static_cast<char*>(mm_get_vblock(text_state.char_pool, size));
    if (length != 0) std::memcpy(copy, chars, length);
    copy[length] = '\0';
    text_state.total_chars += static_cast<long>(length) + 1;
    return copy;
}

// Handle 0 holds "<NULL_STRING>" on no chain; a lookup never finds it.
void text_create_null_handle() {
    text_handle h = text_new_handle();
    if (h != 0) {
        std::fprintf(stdout, "create_null_handle: %ld returned instead of NULL\n",
                     static_cast<long>(h));
        fe_abort();
    }
    text_handles.entries[0] = {text_copy(TEXT_NULL_SPELLING, TEXT_NULL_LENGTH), TEXT_NULL_LENGTH, 0,
                               0, 0};
    text_handles.user_slots[0] = nullptr;
}

// Forgets every spelling and handle and makes the null handle again.
void text_clear() {
    ++text_state.clear_count;
    mm_free_pool(text_state.text_pool);
    mm_free_pool(text_state.char_pool);
    text_handles.entries = nullptr;
    text_handles.user_slots = nullptr;
    text_state.index = nullptr;
    text_state.capacity = 0;
    text_state.next_handle = 1;
    text_state.total_chars = 0;
    text_state.clock = 0;
    text_create_null_handle();
    text_build_index(TEXT_FIRST_INDEX_SLOTS);
}

// The entries of each chain in the order move-to-front keeps them: chain
// index ascending, and on one chain the most recently used first.
std::vector<text_handle> text_chain_order() {
    std::vector<text_handle> order;
    for (text_handle h = 1; h < text_state.next_handle; ++h) order.push_back(h);
    const text_entry* entries = text_handles.entries;
    std::sort(order.begin(), order.end(), [entries](text_handle a, text_handle b) {
        if (entries[a].bucket != entries[b].bucket) return entries[a].bucket < entries[b].bucket;
        return entries[a].last_use > entries[b].last_use;
    });
    return order;
}

}  // namespace

text_handle text_grown_capacity(text_handle m, text_handle limit) {
    text_handle capacity;
    if (m <= limit / 2) {
        capacity = 2 * m;  // limit / 2 is at most 2^30 - 1, so no overflow
    } else {
        text_handle increment = (limit - (m + 1)) / 2;
        if (increment < 10) return 0;
        capacity = m + increment;
    }
    if (static_cast<uint64_t>(capacity) * sizeof(text_entry) > TEXT_MAX_BLOCK_BYTES) return 0;
    return capacity;
}

void text_set_handle_limit(text_handle limit) {
    text_state.handle_limit = limit;
}

void text_initialize() {
    if (text_state.started) return;
    text_state.text_pool = mm_open_pool("QUILL text table", MM_VARIABLE, 256, 0);
    text_state.char_pool =
        mm_open_pool("QUILL char table", MM_VARIABLE, MM_DEFAULT_CHUNK, MM_SUPPRESS_HEADER);
    text_state.total_chars = 0;
    text_clear();
    text_state.started = true;
    fe_set_trace_stream(stdout);
}

void text_terminate() {
    if (!text_state.started) return;
    text_handles.entries = nullptr;
    text_handles.user_slots = nullptr;
    text_state.capacity = 0;
    text_state.index = nullptr;
    text_state.next_handle = 1;
    mm_close_pool(text_state.text_pool);
    mm_close_pool(text_state.char_pool);
    text_state.text_pool = nullptr;
    text_state.char_pool = nullptr;
    text_state.total_chars = 0;
    text_state.started = false;
}

text_handle text_enter(const char* chars, uint32_t length) {
    const uint32_t hash = text_hash(chars, length);
    uint32_t slot;
    text_handle found = text_lookup(chars, length, hash, &slot);
    if (found != 0) return found;
    const char* copy = text_copy(chars, length);
    text_handle h = text_new_handle();
    text_handles.entries[h] = {copy, length, text_bucket(chars, length), hash, ++text_state.clock};
    text_handles.user_slots[h] = nullptr;
    const uint32_t slots = text_state.index_mask + 1;
    if (static_cast<uint64_t>(h) * 2 > slots) {
        text_build_index(slots * 2);  // takes in h too
    } else {
        text_state.index[slot] = h;
    }
    return h;
}

text_handle text_enter_string(const char* text) {
    return text_enter(text, static_cast<uint32_t>(std::strlen(text)));
}

text_handle text_find(const char* chars, uint32_t length) {
    uint32_t slot;
    return text_lookup(chars, length, text_hash(chars, length), &slot);
}

text_handle text_find_string(const char* text) {
    return text_find(text, static_cast<uint32_t>(std::strlen(text)));
}

void text_print(FILE* out, text_handle handle) {
    if (handle < 0 || handle >= text_state.next_handle || text_handles.entries == nullptr) {
        std::fprintf(out, "<bad text handle %ld>", static_cast<long>(handle));
        return;
    }
    std::fprintf(out, "%s", text_handles.entries[handle].text);
}

uint32_t text_clear_count() {
    return text_state.clear_count;
}

void text_dump(FILE* out) {
    std::fprintf(out, "\n text hash table\n");
    const std::vector<text_handle> order = text_chain_order();
    for (size_t k = 0; k < order.size(); ++k) {
        const uint32_t bucket = text_handles.entries[order[k]].bucket;
        if (k == 0 || text_handles.entries[order[k - 1]].bucket != bucket) {
            if (k != 0) std::fprintf(out, "\n");
            std::fprintf(out, "%5d ", static_cast<int>(bucket));
        }
        std::fprintf(out, " (");
        text_print(out, order[k]);
        std::fprintf(out, " )");
    }
    if (!order.empty()) std::fprintf(out, "\n");
}

void text_report(FILE* out) {
    std::vector<int> lengths(TEXT_BUCKETS, 0);
    for (text_handle h = 1; h < text_state.next_handle; ++h)
        ++lengths[text_handles.entries[h].bucket];
    int longest = 0;
    int nonempty = 0;
    int entries = 0;
    std::fprintf(out, "\nHistogram of Text Hash Table\n");
    for (int i = 0; i < TEXT_BUCKETS; ++i) {
        const int length = lengths[i];
        if (length == 0) continue;
        std::fprintf(out, "%5d ", i);
        for (int k = 0; k < length; ++k) std::fputc('*', out);
        std::fprintf(out, "\n");
        ++nonempty;
        entries += length;
        if (length > longest) longest = length;
    }
    std::fprintf(out, "\n");
    std::fprintf(out, " longest list in hash table     %8d\n", longest);
    std::fprintf(out, " number of nonempty lists       %8d\n", nonempty);
    std::fprintf(out, " average list length            %8.2f\n", entries / 503.0);
    std::fprintf(out, " average length non empty lists %8.2f\n",
                 nonempty == 0 ? 0.0 : static_cast<double>(entries) / nonempty);
    std::fprintf(out, "\n");
    std::fprintf(out, " total number of characters     %8ld\n", text_state.total_chars);
    std::fprintf(out, " total number of handles        %8d\n", entries);
    std::fprintf(out, " max number of handles          %8ld\n",
                 static_cast<long>(text_state.handle_limit));
    std::fprintf(out, " hash table size                %8d\n", TEXT_BUCKETS);
    std::fprintf(out, " num times text table cleared   %8d\n",
                 static_cast<int>(text_state.clear_count));
    std::fprintf(out, "\n");
}

}  // namespace qrx
