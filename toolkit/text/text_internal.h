// Internals of the text table shared with its unit tests: the lookup key
// and the byte comparison, the growth rule of the handle table and a hook
// that lowers the handle limit so that the overflow path can be reached
// with a small table.
#pragma once

#include <cstdint>
#include <cstring>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Unaligned loads of eight and four bytes.
inline uint64_t text_load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t text_load32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One word folded into the running hash; the shift brings the product's
// high bits, which every bit of the word reaches, down to the low ones.
inline uint64_t text_mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

// Key of the lookup index, eight bytes at a time. Every read lies inside
// the spelling: a spelling of 8 or more bytes ends with its last eight
// (overlapping the word before), one of 4 to 7 is its first and last four,
// a shorter one its first, middle and last byte. Spellings that differ
// share a key only through a collision of the mix.
inline uint32_t text_hash(const char* chars, uint32_t length) {
    uint64_t h = 0x243F6A8885A308D3ull ^ length;
    if (length >= 8) {
        for (uint32_t i = 0; i + 8 < length; i += 8) h = text_mix(h, text_load64(chars + i));
        h = text_mix(h, text_load64(chars + length - 8));
    } else if (length >= 4) {
        h = text_mix(h, uint64_t{text_load32(chars)} << 32 | text_load32(chars + length - 4));
    } else if (length > 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(chars);
        h = text_mix(
            h, uint64_t{bytes[0]} << 16 | uint64_t{bytes[length / 2]} << 8 | bytes[length - 1]);
    }
    h *= 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Whether the n bytes at a and b are the same; the short lengths that most
// spellings have are compared a word or two at a time, reading inside both.
inline bool text_same(const char* a, const char* b, uint32_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) {
        return text_load64(a) == text_load64(b) && text_load64(a + n - 8) == text_load64(b + n - 8);
    }
    if (n >= 4) {
        return text_load32(a) == text_load32(b) && text_load32(a + n - 4) == text_load32(b + n - 4);
    }
    // First, middle and last byte: every byte of a spelling shorter than 4.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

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
