// Unit tests of the stream table, position order, directory names and the
// line map of inclusions (with small files read through the reader).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// These tests pin down how stream handles are given out, how names and positions are read back,
// and how cumulative line numbers map to a line of an included file. The fixture starts and ends
// the runtime around each of its tests, so handle numbers begin afresh and the first name
// registered gets 2. A derived fixture adds small files on disk, whose handles are then opened or
// included. Reading forward before an inclusion decides the cumulative line at which it is
// recorded.
class Streams : public testing::Test {
  protected:
    void SetUp() override { fe_initialize(); }
    void TearDown() override { fe_terminate(); }
};

// Puts all three fields in one string, so a single comparison covers them and a failure prints
// readably: {7, 3, 2} becomes "7:3@2".
std::string str(const si_position& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column) + "@" + std::to_string(p.stream);
}

// A name not yet in the table is registered by this call, so it can use up a handle. The check is
// non-fatal because gtest's ASSERT macros cannot be used in a function that returns a value.
si_stream lookup(const std::string& name) {
    si_stream s = 0;
    EXPECT_EQ(si_lookup_stream(name.c_str(), &s), SI_OK) << name;
    return s;
}
si_stream add(const std::string& name) {
    si_stream s = 0;
    EXPECT_EQ(si_add_stream(name.c_str(), &s), SI_OK) << name;
    return s;
}

TEST_F(Streams, LookupFindsTheExactNameAndAddAlwaysRegisters) {
    // The expected numbers depend on the order of the calls: every new spelling takes the next
    // handle, so a call inserted here shifts all the later ones.
    EXPECT_EQ(lookup("a.f"), 2);
    EXPECT_EQ(lookup("a.f"), 2);
    EXPECT_EQ(add("a.f"), 3);
    EXPECT_EQ(lookup("a.f"), 2) << "the first equal name wins";
    EXPECT_EQ(lookup("./a.f"), 4) << "no folding of separators";
    EXPECT_EQ(lookup("A.F"), 5) << "no folding of case";
    EXPECT_EQ(lookup("a.f "), 6) << "whole names only";
    EXPECT_EQ(lookup("standard input"), 7) << "handles 0 and 1 are never matched";

    // 99 is a marker: a refused call must leave the output argument as it was.
    si_stream s = 99;
    EXPECT_EQ(si_lookup_stream(nullptr, &s), SI_NULL_NAME);
    EXPECT_EQ(si_add_stream(nullptr, &s), SI_NULL_NAME);
    EXPECT_EQ(s, 99);
    EXPECT_EQ(lookup("b.f"), 8) << "a refused name takes no handle";
}

// Only a forward slash ends the directory part of a base name, so the backslash path comes back
// whole and "dir/" gives an empty name.
TEST_F(Streams, NamesAndBaseNames) {
    const struct {
        const char* registered;
        const char* base;
    } files[] = {
        {"dir/sub/file.f", "file.f"}, {"inc\\sub\\file.h", "inc\\sub\\file.h"},
        {"plain.f", "plain.f"},       {"dir/", ""},
        {"/abs.h", "abs.h"},
    };
    std::vector<si_stream> handles;
    for (const auto& f : files) handles.push_back(add(f.registered));
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_STREQ(si_stream_name(handles[i]), files[i].registered);
        EXPECT_STREQ(si_stream_base_name(handles[i]), files[i].base);
    }

    // Handles rise in order of registration, so the last is the highest. The five names take 2 to
    // 6, which makes 7 the first handle not given out.
    si_stream highest = handles.back();
    const struct {
        si_stream handle;
        const char* name;
    } fixed[] = {
        {0, "<<null stream>>"},
        {1, "standard input"},
        {static_cast<si_stream>(highest + 1), "<<bad stream handle>>"},
        {65535, "<<bad stream handle>>"},
    };
    for (const auto& f : fixed) {
        EXPECT_STREQ(si_stream_name(f.handle), f.name) << f.handle;
        EXPECT_STREQ(si_stream_base_name(f.handle), f.name) << f.handle;
    }
}

TEST_F(Streams, TableGrowsToItsLargestSizeAndThenRefuses) {
    // Handles run 2 to 65279 (65280 entries); names of the first growth
    // (handle 256) and of every later one stay readable.
    constexpr int last = 65279;
    for (int h = 2; h <= last; ++h) {
        si_stream s = 0;
        // The string passed in is gone after this statement, so the names read back below must
        // come from the table's own storage.
        ASSERT_EQ(si_add_stream(("f" + std::to_string(h)).c_str(), &s), SI_OK) << h;
        ASSERT_EQ(s, h);
    }
    // Samples both sides of 256 and 512, one handle far into the table, and the two ends.
    for (int h : {2, 255, 256, 257, 511, 512, 40000, last}) {
        EXPECT_EQ(si_stream_name(static_cast<si_stream>(h)), "f" + std::to_string(h));
    }
    si_stream s = 7;
    EXPECT_EQ(si_add_stream("one more", &s), SI_TABLE_FULL);
    EXPECT_EQ(si_lookup_stream("another", &s), SI_TABLE_FULL);
    EXPECT_EQ(s, 7);
    EXPECT_STREQ(si_stream_name(last + 1), "<<bad stream handle>>");
    EXPECT_EQ(lookup("f300"), 300) << "existing names are still found";
}

// Uses no fixture, so the runtime is not started here. Handles 0 and 1, which have fixed names
// while it runs, are then bad handles too.
TEST(StreamsStopped, RefuseEverythingWithoutFaulting) {
    si_stream s = 0;
    EXPECT_EQ(si_lookup_stream("a.f", &s), SI_NOT_INITIALIZED);
    EXPECT_EQ(si_add_stream("a.f", &s), SI_NOT_INITIALIZED);
    EXPECT_STREQ(si_stream_name(0), "<<bad stream handle>>");
    EXPECT_STREQ(si_stream_base_name(1), "<<bad stream handle>>");
}

TEST(Positions, OrderByStreamThenLineThenColumn) {
    const struct {
        si_position a, b;
        bool a_after_b;
    } cases[] = {
        {{1, 1, 3}, {900, 80, 2}, true},  // stream decides before line
        {{900, 80, 2}, {1, 1, 3}, false},
        {{5, 1, 2}, {4, 70, 2}, true},  // then line before column
        {{4, 70, 2}, {5, 1, 2}, false},
        {{5, 9, 2}, {5, 8, 2}, true},  // then column
        {{5, 8, 2}, {5, 9, 2}, false},
        {{5, 8, 2}, {5, 8, 2}, false},         // equal
        {{65537, 1, 2}, {65535, 9, 2}, true},  // lines are full 32-bit
        {{65535, 9, 2}, {65537, 1, 2}, false},
        {{1, 1, 65535}, {1, 1, 1}, true},  // unsigned streams
        {si_null_position, {1, 1, 65534}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(si_position_after(c.a, c.b), c.a_after_b) << str(c.a) << " vs " << str(c.b);
    }
}

// A slash is added unless the name already ends in a slash, a backslash or a colon. The empty name
// stays empty, since "/" would mean the root directory.
TEST_F(Streams, DirectoryNamesEndInOneSeparator) {
    const struct {
        const char* given;
        const char* result;
    } cases[] = {
        {"inc", "inc/"}, {"inc/", "inc/"}, {"inc\\", "inc\\"}, {"c:", "c:"},
        {"", ""},        {"a/b", "a/b/"},  {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_STREQ(si_dir_name(c.given), c.result) << c.given;
}

class LineMap : public Streams {
  protected:
    void SetUp() override {
        Streams::SetUp();
        char pattern[] = "/tmp/qrx-stream-XXXXXX";
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Tests may finish with inclusions still open. They are closed while the runtime is still
        // up, and the loop also ends if a close fails.
        while (si_file_depth() > 0 && si_close_stream() == SI_OK) {
        }
        Streams::TearDown();
        // The files go first because rmdir removes only an empty directory.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // Writes and closes the file, then registers its path without opening it as a stream; the test
    // does that itself.
    si_stream file(const std::string& name, const std::string& body) {
        std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(body.c_str(), f);
        std::fclose(f);
        files_.push_back(path);
        return lookup(path);
    }
    // Reads the current stream until its line counter reaches `line`.
    static void read_to_line(uint32_t line) {
        while (si_state.line < line) ASSERT_NE(si_get_char(), SI_EOF_CHAR);
    }
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(LineMap, EmptyMapMapsToLineZeroOfTheNullStream) {
    for (uint32_t cumulative : {0u, 1u, 5u}) {
        EXPECT_EQ(str(si_line_to_position(cumulative)), "0:1@0") << cumulative;
    }
    // A position that already names a stream comes back unchanged, even with no inclusion
    // recorded.
    EXPECT_EQ(str(si_map_position({7, 3, 2})), "7:3@2");
}

TEST_F(LineMap, InclusionsAreRecordedAtTheirCumulativeLines) {
    si_stream main_file = file("main.F", "1\n2\n3\n4\n5\n6\n");
    si_stream header = file("b.h", "b1\nb2\nb3\n");
    si_stream missing = lookup(dir_ + "/missing.h");

    // The primary input is opened directly; the first inclusion is made
    // from its line 4, so cumulative lines 1 to 3 lie before every record.
    ASSERT_EQ(si_open_stream(main_file), SI_OK);
    read_to_line(4);
    EXPECT_EQ(si_include_stream(missing), 2);
    ASSERT_EQ(si_include_stream(header), 0);
    // The line counter restarts for the included file, while cumulative lines run on.
    EXPECT_EQ(si_state.line, 1u);
    read_to_line(3);
    ASSERT_EQ(si_include_stream(main_file), 0) << "a file may include itself";

    const struct {
        uint32_t cumulative;
        si_position expected;
    } cases[] = {
        {0, {0, 1, 0}},         {2, {1, 1, header}},     // before the first record: its first line
        {4, {1, 1, header}},                             // the header begins at cumulative line 4
        {5, {2, 1, header}},    {6, {1, 1, main_file}},  // header line 3 includes: 4 + (3 - 1)
        {9, {4, 1, main_file}}, {100000, {99995, 1, main_file}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(si_line_to_position(c.cumulative)), str(c.expected)) << c.cumulative;
    }
    // Includes a position in the stream that failed to open, which is also returned as given.
    for (si_position p :
         {si_position{3, 2, header}, si_position{1, 1, main_file}, si_position{2, 5, missing}}) {
        EXPECT_EQ(str(si_map_position(p)), str(p));
    }
}

}  // namespace
