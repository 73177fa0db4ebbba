// The plain-line scan shared by the screener, which copies whole lines, and
// the group skipper, which passes over them: it classifies the buffered
// bytes of a line up to its line feed, the end of the buffered data or the
// first byte that needs the lexer. The callers move the reader.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpp/char_level.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

// Whether text may be copied or passed over a line at a time: not with the
// internal switch that turns the shortcuts off, nor while a lexer trace or
// debug trace must see every token.
inline bool cpp_line_shortcuts_allowed() {
    return !fe_switch[FE_NO_SHORTCUTS] && !fe_switch[FE_LEX_TRACE] && !fe_switch[FE_LEX_DEBUG];
}

// What a scan of cpp_scan_plain_line rules out and keeps apart.
struct cpp_plain_rules {
    // Quotes open and close constants, inside which '/' needs no look;
    // otherwise a quote is only noted and "/*" stops the scan anywhere.
    bool constants;
    // Bytes of 127 and above stop the scan.
    bool high_stops;
};
// The screener's line copy: text written as read.
inline constexpr cpp_plain_rules CPP_COPY_RULES{true, true};
// The skipper: text that cannot hold a directive, a comment, a splice or a
// trigraph.
inline constexpr cpp_plain_rules CPP_SKIP_RULES{false, false};

// Where a scan ended: at the line feed, at the NUL after the buffered data
// (the line goes on in the next block), or on a byte the lexer must read (a
// control character other than the tab and the line feed, '\\', '?', "/*",
// a NUL byte of the file and, by the rules, bytes of 127 and above).
enum class cpp_plain_end { LINE_FEED, BUFFER_END, STOP };

struct cpp_plain_line {
    cpp_plain_end end;
    size_t length;          // bytes before the line feed, the buffer's end or the stop
    bool quoted;            // a quote was met
    bool in_constant;       // with constants: one is still open where the scan ended
    size_t constant_start;  // where that constant began
};

// Whether s[from, to) holds only blanks and tabs.
inline bool cpp_only_blanks(const unsigned char* s, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        if (s[k] != ' ' && s[k] != '\t') return false;
    }
    return true;
}

// Blanks and tabs at the start of s (which a NUL or a line feed ends).
inline size_t cpp_leading_blanks(const unsigned char* s) {
    size_t i = 0;
    while (s[i] == ' ' || s[i] == '\t') ++i;
    return i;
}

// Bit k of the result is set when s[k] of the sixteen bytes at s needs a
// look: a control character (the tab, the line feed and NUL among them), a
// quote, '/', '\\', '?', and by the template's flags bytes of 127 and above
// and '#'. Written with the compiler's vector extension for any target.
template <bool HighStops, bool Hash>
inline uint32_t cpp_plain_mask16_portable(const unsigned char* s) {
    typedef unsigned char bytes16 __attribute__((vector_size(16)));
    bytes16 v;
    std::memcpy(&v, s, 16);
    auto marked = (v < ' ') | (v == '\'') | (v == '"') | (v == '/') | (v == '\\') | (v == '?');
    if (HighStops) marked |= v >= 127;
    if (Hash) marked |= v == '#';
    uint64_t halves[2];
    std::memcpy(halves, &marked, 16);
    uint32_t mask = 0;
    for (int h = 0; h < 2; ++h) {
        uint64_t x = halves[h];
        if (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        // One bit per byte (0 or 1 in each), gathered into the top byte.
        x = ((x >> 7) & 0x0101010101010101u) * 0x0102040810204080u;
        mask |= static_cast<uint32_t>(x >> 56) << (8 * h);
    }
    return mask;
}

// The same with SSE2 where the target has it: the controls, 127 and above
// in one signed comparison of the byte plus one ("/" and "?", '"' and '#'
// differ in one bit).
template <bool HighStops, bool Hash>
inline uint32_t cpp_plain_mask16(const unsigned char* s) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i marked;
    if (HighStops) {
        marked = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(' ' + 1));
    } else {
        marked = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ' - 1)), v);
    }
    marked = _mm_or_si128(marked,
                          _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x10)), _mm_set1_epi8('?')));
    if (Hash) {
        marked = _mm_or_si128(
            marked, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8('#')));
    } else {
        marked = _mm_or_si128(marked, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    }
    marked = _mm_or_si128(marked, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    marked = _mm_or_si128(marked, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<uint32_t>(_mm_movemask_epi8(marked));
#else
    return cpp_plain_mask16_portable<HighStops, Hash>(s);
#endif
}

// The marks (as cpp_plain_mask16) of s[at, min(at + 64, n)), bit k for
// s[at + k]; nothing at or past s[n] is read.
template <bool HighStops, bool Hash>
inline uint64_t cpp_plain_mask64(const unsigned char* s, size_t n, size_t at) {
    const auto four = [](const unsigned char* p) {
        return uint64_t{cpp_plain_mask16<HighStops, Hash>(p)} |
               uint64_t{cpp_plain_mask16<HighStops, Hash>(p + 16)} << 16 |
               uint64_t{cpp_plain_mask16<HighStops, Hash>(p + 32)} << 32 |
               uint64_t{cpp_plain_mask16<HighStops, Hash>(p + 48)} << 48;
    };
    if (n - at >= 64) return four(s + at);
    const size_t left = n - at;
    // The 64 bytes that end at s[n], shifted down to s[at]; a shorter run
    // is copied out first.
    if (n >= 64) return four(s + n - 64) >> (64 - left);
    unsigned char copy[64];
    std::memcpy(copy, s + at, left);
    return four(copy) & ((uint64_t{1} << left) - 1);
}

// Calls visit(i) for each marked byte s[i] of s[from, n) in turn, as long
// as it returns true. Returns the i for which it returned false, or n.
template <bool HighStops, bool Hash, class Visit>
[[gnu::always_inline]] inline size_t cpp_walk_marked(const unsigned char* s, size_t n, size_t from,
                                                     Visit&& visit) {
    for (size_t at = from; at < n; at += 64) {
        for (uint64_t m = cpp_plain_mask64<HighStops, Hash>(s, n, at); m != 0; m &= m - 1) {
            const size_t i = at + static_cast<size_t>(__builtin_ctzll(m));
            if (!visit(i)) return i;
        }
    }
    return n;
}

// Scans s[from, n), where s[n] is the NUL after the buffered data, under
// `Rules`, sixty-four bytes at a time.
template <cpp_plain_rules Rules>
cpp_plain_line cpp_scan_plain_line(const unsigned char* s, size_t n, size_t from) {
    cpp_plain_line line{cpp_plain_end::STOP, 0, false, false, 0};
    unsigned char quote = 0;  // the quote of the constant open, with constants
    const size_t end = cpp_walk_marked<Rules.high_stops, false>(s, n, from, [&](size_t i) {
        const unsigned char c = s[i];
        if (c == '\t') return true;
        if (c == '\'' || c == '"') {
            line.quoted = true;
            if (Rules.constants) {
                if (quote == 0) {
                    quote = c;
                    line.constant_start = i;
                } else if (quote == c) {
                    quote = 0;
                }
            }
            return true;
        }
        return c == '/' && ((Rules.constants && quote != 0) || s[i + 1] != '*');
    });
    if (end == n) {
        line.end = cpp_plain_end::BUFFER_END;
    } else if (s[end] == '\n') {
        line.end = cpp_plain_end::LINE_FEED;
    }
    line.length = end;
    line.in_constant = quote != 0;
    return line;
}

}  // namespace qrx
