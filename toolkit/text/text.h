// Text table: interns every spelling once under a text_handle, with one
// client slot per handle (the macro table hangs its records there).
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

inline constexpr int TEXT_BUCKETS = 503;
// Every spelling lies in a block of at least this many bytes, so that a
// short one may be read as one fixed-size piece (what follows its NUL is
// unspecified).
inline constexpr uint32_t TEXT_READ_AHEAD = 16;

// One interned spelling. Lookups go through an open-addressed index keyed
// by hash; the 503 chains with move-to-front exist only in the reports, as
// the entries of each chain index (bucket) in the order of their last use,
// which is the order move-to-front keeps.
struct text_entry {
    const char* text;   // NUL-terminated copy in the char pool
    uint32_t length;    // characters, the NUL not counted
    uint32_t bucket;    // index of the hash chain the entry is on
    uint32_t hash;      // key of the lookup index
    uint64_t last_use;  // stamp of its entry or of the last lookup finding it
};

// The entries and the client slots, indexed by handle. The text table keeps
// them; clients read them only through the accessors below, which stay
// inline because the output and the macro lookup call them for every token.
struct text_arrays {
    text_entry* entries = nullptr;
    void** user_slots = nullptr;
};
extern text_arrays text_handles;

void text_initialize();
void text_terminate();
text_handle text_enter(const char* chars, uint32_t length);
text_handle text_enter_string(const char* text);
text_handle text_find(const char* chars, uint32_t length);
text_handle text_find_string(const char* text);
inline const char* text_string(text_handle handle) {
    return text_handles.entries[handle].text;
}
inline uint32_t text_length(text_handle handle) {
    return text_handles.entries[handle].length;
}
inline void*& text_user_slot(text_handle handle) {
    return text_handles.user_slots[handle];
}
void text_print(FILE* out, text_handle handle);
uint32_t text_clear_count();
void text_report(FILE* out);
void text_dump(FILE* out);

}  // namespace qrx
