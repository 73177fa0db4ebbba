// Unit tests of the plain-line scan that the screener's line copy and the
// group skipper share: where it ends and what it noted, under each set of
// rules, in the sixteen-byte blocks and in the tail.
#include "cpp/plain_line.h"

#include <gtest/gtest.h>

#include <string>

using namespace qrx;

namespace {

// Feeds short texts to the plain-line scan and compares the results with tables worked out by
// hand, once under the copy rules and once under the skip rules. A row is a scan_case, which
// expect_scan compares field by field with one result. Further tests sweep byte values and
// positions through the sixteen-byte mask and the run functions, so that block edges and tails are
// held to the same answers as the middle of a block. The last two cover leading blanks and the
// global switches that turn the line shortcuts off, which are set back to zero afterwards.
struct scan_case {
    const char* name;
    std::string text;  // the buffered run; the NUL after it ends the data
    size_t from;
    cpp_plain_end end;
    // Index at which the scan ended, counted from the start of the run and not from `from`: "  x =
    // 1\n" scanned from 2 gives 7, the index of the line feed.
    size_t length;
    // Stays set after the constant closes, so a row can have `quoted` true and `in_constant`
    // false.
    bool quoted;
    bool in_constant;  // with the copy rules only
    size_t constant_start;
};

void expect_scan(const scan_case& c, const cpp_plain_line& got, const char* rules) {
    EXPECT_EQ(got.end, c.end) << c.name << " " << rules;
    EXPECT_EQ(got.length, c.length) << c.name << " " << rules;
    EXPECT_EQ(got.quoted, c.quoted) << c.name << " " << rules;
    EXPECT_EQ(got.in_constant, c.in_constant) << c.name << " " << rules;
    // The start of a constant is compared just for rows that end inside one; the 0 in the other
    // rows is a filler.
    if (c.in_constant) {
        EXPECT_EQ(got.constant_start, c.constant_start) << c.name << " " << rules;
    }
}

// The pointer is into `text`, so the string must outlive its use. Unsigned bytes make 0xc3 compare
// as 195, where a signed char would be negative and fall below ' '.
const auto* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

constexpr cpp_plain_end LF = cpp_plain_end::LINE_FEED;
constexpr cpp_plain_end END = cpp_plain_end::BUFFER_END;
constexpr cpp_plain_end STOP = cpp_plain_end::STOP;
// Forty bytes are two blocks and a tail of eight, so a row built from it goes through both ways of
// scanning.
const std::string block(40, 'a');  // longer than two sixteen-byte blocks

TEST(PlainLine, CopyRules) {
    const scan_case cases[] = {
        {"plain", "  x = 1\n", 2, LF, 7, false, false, 0},
        {"comment opening in a constant", "x = 'a/*b' + 1\n", 0, LF, 14, true, false, 0},
        {"other quote inside", "\"it's\" 'a''b'\n", 0, LF, 13, true, false, 0},
        {"constant left open", "x = 'ab\n", 0, LF, 7, true, true, 4},
        {"comment", "x /* c */\n", 0, STOP, 2, false, false, 0},
        {"division", "x = a / b\n", 0, LF, 9, false, false, 0},
        {"splice", "x = a\\\n", 0, STOP, 5, false, false, 0},
        {"trigraph", "a ?\?= b\n", 0, STOP, 2, false, false, 0},
        {"'?' in a constant", "x = 'a?'\n", 0, STOP, 6, true, true, 4},
        {"byte of 127 and above", "caf\xc3\xa9\n", 0, STOP, 3, false, false, 0},
        {"delete", "a\tb\x7f\n", 0, STOP, 3, false, false, 0},
        {"NUL byte of the file", std::string("a\0b\n", 4), 0, STOP, 1, false, false, 0},
        {"carriage return", "a\rb\n", 0, STOP, 1, false, false, 0},
        {"buffer end", "abc", 0, END, 3, false, false, 0},
        {"buffer end in a constant", "abc 'de", 0, END, 7, true, true, 4},
        {"buffer end after '/'", "a/", 0, END, 2, false, false, 0},
        {"long line", block + "'" + block + "'" + block + "\n", 0, LF, 122, true, false, 0},
        {"comment after blocks", block + " /*\n", 0, STOP, 41, false, false, 0},
        {"constant open after blocks", block + "\"" + block, 0, END, 81, true, true, 40},
    };
    for (const scan_case& c : cases) {
        expect_scan(c, cpp_scan_plain_line<CPP_COPY_RULES>(bytes(c.text), c.text.size(), c.from),
                    "copy");
    }
}

TEST(PlainLine, SkipRules) {
    const scan_case cases[] = {
        {"plain", "  x = 1\n", 2, LF, 7, false, false, 0},
        {"comment opening in a constant", "x = 'a/*b'\n", 0, STOP, 6, true, false, 0},
        {"quote left open", "x = 'ab\n", 0, LF, 7, true, false, 0},
        {"division", "x = a / b\n", 0, LF, 9, false, false, 0},
        {"splice", "x = a\\\n", 0, STOP, 5, false, false, 0},
        {"trigraph", "a ?\?= b\n", 0, STOP, 2, false, false, 0},
        {"bytes of 127 and above", "caf\xc3\xa9\x7f\n", 0, LF, 6, false, false, 0},
        {"NUL byte of the file", std::string("a\0b\n", 4), 0, STOP, 1, false, false, 0},
        {"vertical tab", "a\vb\n", 0, STOP, 1, false, false, 0},
        {"buffer end", "ab 'c", 0, END, 5, true, false, 0},
        {"buffer end after '/'", "a/", 0, END, 2, false, false, 0},
        {"rest of a line", "#if 0 x\n", 1, LF, 7, false, false, 0},
        {"comment after blocks", block + "\"/*\"\n", 0, STOP, 41, true, false, 0},
    };
    for (const scan_case& c : cases) {
        expect_scan(c, cpp_scan_plain_line<CPP_SKIP_RULES>(bytes(c.text), c.text.size(), c.from),
                    "skip");
    }
}

// Whether a byte is marked under the flags of cpp_plain_mask16.
bool marked(unsigned char c, bool high_stops, bool hash) {
    // The first test takes in every control character, tab and line feed included. The high range
    // starts at 127, so delete belongs to it.
    return c < ' ' || c == '\'' || c == '"' || c == '/' || c == '\\' || c == '?' ||
           (high_stops && c >= 127) || (hash && c == '#');
}

template <bool HighStops, bool Hash>
void expect_marks() {
    // Every byte value at every place of a block, and two at once, with the
    // vector form and the portable one.
    for (int c = 0; c < 256; ++c) {
        for (size_t at = 0; at < 16; ++at) {
            std::string text(16, 'a');
            text[at] = static_cast<char>(c);
            text[15 - at] = '?';
            // Bit n stands for byte n of the block. The two places never coincide, since they add
            // up to 15: '/' at 3 puts '?' at 12 and expects bits 3 and 12, 0x1008.
            const uint32_t want =
                (marked(static_cast<unsigned char>(c), HighStops, Hash) ? uint32_t{1} << at : 0) |
                uint32_t{1} << (15 - at);
            // The extra parentheses keep the macro from splitting its arguments at the comma of
            // the template list.
            EXPECT_EQ((cpp_plain_mask16<HighStops, Hash>(bytes(text))), want)
                << c << " at " << at << " high=" << HighStops << " hash=" << Hash;
            EXPECT_EQ((cpp_plain_mask16_portable<HighStops, Hash>(bytes(text))), want)
                << c << " at " << at << " high=" << HighStops << " hash=" << Hash;
        }
    }
}

TEST(PlainLine, MarksEveryByteThatNeedsALook) {
    expect_marks<true, true>();
    expect_marks<true, false>();
    expect_marks<false, true>();
    expect_marks<false, false>();
}

TEST(PlainLine, StopsAtEveryPlaceOfARun) {
    // Runs of every length up to past two 64-byte blocks (shorter than one
    // block, the tail read back from the run's end, or whole blocks), with a
    // stop, a line feed or nothing at every place: nothing past the run is
    // taken for part of it.
    const unsigned char stops[] = {'\0', '\r', '\\', '?', 0x7f, 0xe9};
    for (size_t n = 1; n <= 140; ++n) {
        // With `at` equal to n nothing is planted. The string's own NUL then stands at index n,
        // and the scan must report the end of the buffer, not a stop.
        for (size_t at = 0; at <= n; ++at) {
            for (unsigned char stop : stops) {
                std::string text(n, 'a');
                if (at < n) text[at] = static_cast<char>(stop);
                const bool high = stop >= 127;
                const size_t want = at < n ? at : n;
                const cpp_plain_end end = at < n ? STOP : END;
                const cpp_plain_line copy = cpp_scan_plain_line<CPP_COPY_RULES>(bytes(text), n, 0);
                EXPECT_EQ(copy.end, end) << n << " " << at << " " << int{stop};
                EXPECT_EQ(copy.length, want) << n << " " << at << " " << int{stop};
                const cpp_plain_line skip = cpp_scan_plain_line<CPP_SKIP_RULES>(bytes(text), n, 0);
                // The skip rules pass 0x7f and 0xe9, so for these the scan runs to n wherever the
                // byte stands.
                EXPECT_EQ(skip.end, high && at < n ? END : end) << n << " " << at;
                EXPECT_EQ(skip.length, high ? n : want) << n << " " << at << " " << int{stop};
                // With `true` the run ends at high bytes too, hence the same `want` as the copy
                // scan.
                EXPECT_EQ(cpp_plain_run(bytes(text), n, true), want) << n << " " << at;
            }
            // A line feed ends the scan in its own way, so it gets a separate run of blanks and is
            // not one of the stops.
            std::string line(n, ' ');
            if (at < n) line[at] = '\n';
            const cpp_plain_line got = cpp_scan_plain_line<CPP_COPY_RULES>(bytes(line), n, 0);
            EXPECT_EQ(got.end, at < n ? LF : END) << n << " " << at;
            EXPECT_EQ(got.length, at < n ? at : n) << n << " " << at;
        }
    }
}

TEST(PlainLine, PairsAcrossBlockBoundaries) {
    // "/*" and constants that a 16- or 64-byte boundary divides, and a '/'
    // just before the end of the run.
    for (size_t at : {14u, 15u, 31u, 47u, 62u, 63u, 64u, 127u}) {
        const std::string before(at, 'a');
        const std::string comment = before + "/*x\n";
        const cpp_plain_line c =
            cpp_scan_plain_line<CPP_COPY_RULES>(bytes(comment), comment.size(), 0);
        EXPECT_EQ(c.end, STOP) << at;
        EXPECT_EQ(c.length, at) << at;
        const std::string in_constant = before + "'/*'" + before + "\n";
        const cpp_plain_line k =
            cpp_scan_plain_line<CPP_COPY_RULES>(bytes(in_constant), in_constant.size(), 0);
        EXPECT_EQ(k.end, LF) << at;
        EXPECT_EQ(k.length, in_constant.size() - 1) << at;
        EXPECT_FALSE(k.in_constant) << at;
        const std::string open = before + "\"ab" + before;
        const cpp_plain_line o = cpp_scan_plain_line<CPP_COPY_RULES>(bytes(open), open.size(), 0);
        EXPECT_EQ(o.end, END) << at;
        EXPECT_TRUE(o.in_constant) << at;
        EXPECT_EQ(o.constant_start, at) << at;
        const std::string slash = before + "/";
        const cpp_plain_line e = cpp_scan_plain_line<CPP_SKIP_RULES>(bytes(slash), slash.size(), 0);
        EXPECT_EQ(e.end, END) << at;
        // The lone '/' is counted: at 15 the run is exactly one block of 16 bytes and the length
        // is 16.
        EXPECT_EQ(e.length, at + 1) << at;
    }
}

TEST(PlainLine, LeadingBlanks) {
    // The temporary string lives to the end of the full expression, long enough for the call.
    EXPECT_EQ(cpp_leading_blanks(bytes(" \t  #x")), 4u);
    EXPECT_EQ(cpp_leading_blanks(bytes("x  ")), 0u);
    // No length is passed, so the NUL after the text is what ends a run of nothing but blanks.
    EXPECT_EQ(cpp_leading_blanks(bytes("   ")), 3u);
    EXPECT_EQ(cpp_leading_blanks(bytes(" \n ")), 1u);
}

TEST(PlainLine, ShortcutsOffUnderTheInternalSwitchAndEachTrace) {
    struct switch_case {
        uint8_t no_shortcuts, lex_trace, lex_debug;
        bool allowed;
    };
    const switch_case cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}, {1, 1, 1, false},
    };
    for (const switch_case& c : cases) {
        fe_switch[FE_NO_SHORTCUTS] = c.no_shortcuts;
        fe_switch[FE_LEX_TRACE] = c.lex_trace;
        fe_switch[FE_LEX_DEBUG] = c.lex_debug;
        EXPECT_EQ(cpp_line_shortcuts_allowed(), c.allowed)
            << int(c.no_shortcuts) << int(c.lex_trace) << int(c.lex_debug);
    }
    // The switches are global, so a value left set would turn the shortcuts off for later tests.
    // The checks above are EXPECT, so a failure still gets here.
    fe_switch[FE_NO_SHORTCUTS] = fe_switch[FE_LEX_TRACE] = fe_switch[FE_LEX_DEBUG] = 0;
}

}  // namespace
