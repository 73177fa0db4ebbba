// Internals of the text table shared with its unit tests: the entry layout,
// the growth rule of the handle table and a hook that lowers the handle
// limit so that the overflow path can be reached with a small table.
#pragma once

#include <cstdint>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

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

// Largest handle the table may ever give out plus one, and the first size.
inline constexpr text_handle TEXT_HANDLE_LIMIT = INT32_MAX;
inline constexpr text_handle TEXT_FIRST_CAPACITY = 256;

// Largest block the table asks of its pool. The pool takes 32-bit sizes and
// adds its own header and padding, so requests stay below 2^31 bytes.
inline constexpr uint32_t TEXT_MAX_BLOCK_BYTES = 0x7FFF0000u;

// Capacity after growing a table whose highest index is m, under the given
// handle limit; 0 when the table cannot grow (the limit is reached or the
// handle table would not fit in one pool block).
text_handle text_grown_capacity(text_handle m, text_handle limit);

// Handle limit used by the next growth; TEXT_HANDLE_LIMIT unless a test
// lowered it. It is also the figure that 5TEXTHOVF and text_report print.
void text_set_handle_limit(text_handle limit);

}  // namespace qrx
