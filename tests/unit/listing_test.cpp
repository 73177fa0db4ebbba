// Unit tests of message printing: the summary with source and caret lines,
// the fallback without source lines, the listing file with its pages, the
// listing formats, and the GNU lines. Messages are reported at positions in small files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/msg_test_support.h"
#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

const std::string RULE = std::string(72, '-') + "\n";

class Listing : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/qrx_listing_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        fe_initialize();
        msg_state.header_output = nullptr;
        msg_state.total = 0;
        for (uint32_t& n : msg_state.severity_count) n = 0;
        page_header_ = msg_set_format(9, "HEAD page %ld");
    }
    void TearDown() override {
        for (msg_record* m = msg_state.head; m != nullptr; m = m->next) m->printed = 1;
        msg_set_style(msg_style::SUMMARY, nullptr);
        msg_set_format(9, page_header_);
        fe_terminate();
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    // Writes a file in the test directory and registers it as a stream.
    si_stream file(const char* base, const std::string& content) {
        std::string name = dir_ + "/" + base;
        FILE* f = fopen(name.c_str(), "w");
        fputs(content.c_str(), f);
        fclose(f);
        files_.push_back(name);
        si_stream s = 0;
        EXPECT_EQ(si_lookup_stream(name.c_str(), &s), SI_OK);
        return s;
    }
    std::string name(const char* base) const { return dir_ + "/" + base; }
    static void warn(const char* text, uint32_t line, uint16_t column, si_stream s) {
        msg_report(text, "", si_position{line, column, s}, MSG_WARNING);
    }

    std::string dir_;
    std::vector<std::string> files_;
    const char* page_header_ = nullptr;
};

// "A" at (2,2) and "B" at (2,6) share one source line and one caret line; a
// tab before a caret stays a tab; a column past the end of a line puts the
// caret just after its last character; the last line has no newline.
const char* const SOURCE =
    "      X = 1\n"
    "\tY = A + B\n"
    "short\n"
    "last";

TEST_F(Listing, SummaryPutsMessagesUnderTheirSourceLines) {
    si_stream s = file("src.f", SOURCE);
    si_stream h = file("inc.h", "one\n");
    msg_report("no position", "", si_null_position, MSG_ERROR);
    warn("B", 2, 6, s);
    warn("in header", 1, 3, h);
    warn("past end", 3, 9, s);
    warn("A", 2, 2, s);
    warn("at end", 4, 1, s);
    msg_report("command line", "", si_position{0, 0, 0}, MSG_ERROR);
    const std::string expected = "\n** error : command line.\n\n" + RULE + name("src.f") + ":\n" +
                                 "    2:\t\tY = A + B\n"
                                 "      \t\t^   ^\n"
                                 "** warning  on line 2 in src.f: A.\n\n"
                                 "** warning  on line 2 in src.f: B.\n\n"
                                 "    3:\tshort\n"
                                 "      \t     ^\n"
                                 "** warning  on line 3 in src.f: past end.\n\n"
                                 "    4:\tlast\n"
                                 "      \t^\n"
                                 "** warning  on line 4 in src.f: at end.\n\n" +
                                 RULE + name("inc.h") + ":\n" +
                                 "    1:\tone\n"
                                 "      \t  ^\n"
                                 "** warning  on line 1 in inc.h: in header.\n\n"
                                 "** error : no position.\n\n";
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, true); }), expected);
    for (const msg_record* m = msg_state.head; m != nullptr; m = m->next) EXPECT_EQ(m->printed, 1);
    // Only the unprinted message now, under a new header for its file.
    warn("late", 1, 1, s);
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, false); }),
              "\n" + RULE + name("src.f") +
                  ":\n    1:\t      X = 1\n      \t^\n** warning  on line 1 in src.f: late.\n\n");
}

TEST_F(Listing, UnreadableFileIsNamedOnceAndItsMessagesFollow) {
    si_stream s = 0;
    ASSERT_EQ(si_lookup_stream(name("missing.f").c_str(), &s), SI_OK);
    warn("first", 1, 1, s);
    warn("second", 5, 1, s);
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, true); }),
              "\n" + RULE + name("missing.f") + ":\n** Unable to open '" + name("missing.f") +
                  "' for error summary\n" +
                  "** warning  on line 1 in missing.f: first.\n\n"
                  "** warning  on line 5 in missing.f: second.\n\n");
}

TEST_F(Listing, WithoutSourceLinesUsesThePlainForm) {
    EXPECT_EQ(capture([](FILE* out) { msg_print_without_source(out, false); }), "");
    si_stream s = file("plain.f", "x\n");
    warn("here", 1, 1, s);
    msg_report("nowhere", "N", si_null_position, MSG_ERROR);
    const std::string expected =
        "\nPrinting messages without source lines due to internal error.\n" + RULE +
        name("plain.f") + ":\n** warning  on line 1 in plain.f: here.\n     \n" +
        "** error N: nowhere.\n     \n";
    EXPECT_EQ(capture([](FILE* out) { msg_print_without_source(out, false); }), expected);
    EXPECT_EQ(capture([](FILE* out) { msg_print_without_source(out, false); }), "");
}

TEST_F(Listing, ListingHoldsTheMainFileWithItsMessages) {
    si_stream s = file("main.f", "a = 1\nb\tc\n");
    si_stream h = file("other.h", "x\n");
    warn("in other file", 1, 1, h);
    warn("two", 2, 3, s);
    warn("one", 2, 1, s);
    msg_report("no position", "", si_null_position, MSG_ERROR);
    msg_report("command line", "", si_position{0, 0, 0}, MSG_ERROR);
    // The summary printed first must not cost the listing its first header.
    capture([](FILE* out) { msg_print_messages(out, true); });
    msg_state.lines_printed = 3;
    const std::string expected = "HEAD page 1\nFile: " + name("main.f") +
                                 "\n\n"
                                 "** error : command line.\n\n"
                                 "    1:\ta = 1\n"
                                 "    2:\tb\tc\n"
                                 "      \t^\t^\n"
                                 "** warning  on line 2 in main.f: one.\n\n"
                                 "** warning  on line 2 in main.f: two.\n\n"
                                 "    3:\t\n"
                                 "** error : no position.\n\n";
    EXPECT_EQ(capture([s](FILE* out) { msg_write_listing(s, out); }), expected);
}

TEST_F(Listing, ListingStartsANewPageAfter54Lines) {
    std::string content;
    for (int i = 1; i <= 60; ++i) content += "line " + std::to_string(i) + "\n";
    si_stream s = file("long.f", content);
    std::string out = capture([s](FILE* f) { msg_write_listing(s, f); });
    const std::string header2 = "\fHEAD page 2\nFile: " + name("long.f") + "\n\n";
    EXPECT_EQ(out.rfind("HEAD page 1\nFile: " + name("long.f") + "\n\n    1:\tline 1\n", 0), 0u);
    // Three header lines and 51 source lines fill the first page.
    size_t page2 = out.find(header2);
    ASSERT_NE(page2, std::string::npos);
    EXPECT_EQ(out.find('\f'), page2);
    EXPECT_EQ(out.rfind('\f'), page2);
    EXPECT_EQ(out.substr(page2 - 15, 15), "   51:\tline 51\n");
    EXPECT_EQ(out.substr(page2 + header2.size(), 15), "   52:\tline 52\n");
}

TEST_F(Listing, SetFormatReturnsThePreviousTextAndRecomputesTheBlank) {
    si_stream s = file("fmt.f", "\tab\n");
    warn("m", 1, 3, s);
    const char* line_number = msg_set_format(2, "%3ld| ");
    const char* caret = msg_set_format(4, "!x");
    EXPECT_STREQ(line_number, "%5ld:\t");
    EXPECT_STREQ(caret, "^");
    std::string out = capture([](FILE* f) { msg_print_messages(f, true); });
    EXPECT_STREQ(msg_set_format(2, line_number), "%3ld| ");
    msg_set_format(4, caret);
    EXPECT_EQ(out, "\n" + RULE + name("fmt.f") + ":\n  1| \tab\n     \t !\n" +
                       "** warning  on line 1 in fmt.f: m.\n\n");
}

TEST_F(Listing, SetFormatOutsideTheTableAborts) {
    EXPECT_EXIT(msg_set_format(11, "x"), testing::ExitedWithCode(1),
                exactly("\n** assertion violation BADFORMAT: msg_set_format: unknown format type "
                        "-\n     11 [x].\n\n[ Aborting due to internal error. ]\n"));
}

// GNU lines: FILE:LINE:COLUMN: SEVERITY: TEXT in list order, the file's
// name whole as registered, the command line's name for stream 0, and for a
// message without a position the place reading had reached (or the command
// line when nothing was being read). Every text stays on its line and none
// is empty.
TEST_F(Listing, GnuLinesNameFileLineAndColumnOfEveryMessage) {
    si_stream s = file("a_file_name_longer_than_twenty.f", "ab\ncd\nef\n");
    const std::string f = name("a_file_name_longer_than_twenty.f");
    msg_set_style(msg_style::GNU_LINES, "<command line>");
    ASSERT_EQ(si_open_stream(s), SI_OK);
    for (int i = 0; i < 4; ++i) si_next_byte();  // "ab\nc": line 2, column 2
    msg_report("reading stood here", "", si_null_position, MSG_FATAL_ERROR);
    si_close_stream();
    msg_report("no file read", "", si_null_position, MSG_ASSERTION);
    msg_report("late", "", si_position{3, 1, s}, MSG_WARNING);
    msg_report("two\nlines", "", si_position{1, 7, s}, MSG_NO_ERROR);
    msg_report("", "", si_position{1, 7, s}, MSG_SYSTEM_ERROR);
    msg_report("", "NAME", si_position{1, 7, s}, MSG_INFORMATION);
    msg_report("option", "", si_position{0, 0, 0}, MSG_ERROR);
    const std::string expected = "<command line>:0:0: error: option\n" + f +
                                 ":1:7: note: two lines\n" + f + ":1:7: error: system error\n" + f +
                                 ":1:7: note: NAME\n" + f + ":3:1: warning: late\n" + f +
                                 ":2:2: error: reading stood here\n"
                                 "<command line>:0:0: error: no file read\n";
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, true); }), expected);
    // Printed ones are passed over unless all are asked for; the fallback
    // without source lines writes the same lines.
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, false); }), "");
    msg_report("new", "", si_position{2, 1, s}, MSG_WARNING);
    EXPECT_EQ(capture([](FILE* out) { msg_print_without_source(out, false); }),
              f + ":2:1: warning: new\n");
    // Back in the summary style, a message is printed under its source line.
    msg_set_style(msg_style::SUMMARY, nullptr);
    msg_report("again", "", si_position{2, 1, s}, MSG_WARNING);
    EXPECT_EQ(capture([](FILE* out) { msg_print_messages(out, false); }),
              "\n" + RULE + f + ":\n    2:\tcd\n      \t^\n** warning  on line 2 in " +
                  "a_file_name_longer_t: again.\n\n");
}

TEST_F(Listing, GnuSeverityWords) {
    const char* const words[] = {"note", "note", "warning", "error", "error", "error", "error"};
    for (int s = MSG_NO_ERROR; s <= MSG_ASSERTION; ++s) {
        EXPECT_STREQ(msg_gnu_severity_word(static_cast<msg_severity>(s)), words[s]) << s;
    }
}

}  // namespace
