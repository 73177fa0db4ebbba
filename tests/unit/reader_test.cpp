// Unit tests of the input file stack and the character buffer, read through
// small temporary files: the ring and its refills, text since the mark,
// backing up, repositioning, nested levels, and the text-mode file layer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/source/si_internal.h"

using namespace qrx;

namespace {

struct report {
    std::string name;
    std::string text;
    si_position position;
};

std::vector<report> reports;

// Catalogue messages arrive here instead of the message list; they are also
// written on standard error for the death tests.
void record_report(const char* text, const char* second, const si_position* position,
                   msg_severity) {
    reports.push_back(
        {second ? second : "", text ? text : "", position ? *position : si_null_position});
    std::fprintf(stderr, "%s: %s\n", second ? second : "", text ? text : "");
}

std::string dir_name() {
    static std::string dir = [] {
        char templ[] = "/tmp/qrx-reader.XXXXXX";
        const char* made = mkdtemp(templ);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// Removes the files at the end of the run (in the test process only, not in
// the children of death tests).
class remove_temporary_files : public testing::Environment {
    void TearDown() override { std::filesystem::remove_all(dir_name()); }
};
testing::Environment* const temporary_files =
    testing::AddGlobalTestEnvironment(new remove_temporary_files);

// The ring's edges, in bytes of the file: the ring, what a block read puts
// into it after the first, the pieces a block is read in, and the longest
// text assembled in the static area.
constexpr size_t RING = SI_BUFFER_SIZE;
constexpr size_t CHUNK = SI_READ_CHUNK;
constexpr size_t SPAN = SI_PIECE_SPAN;
constexpr size_t PIECE = SI_READ_PIECE;
constexpr size_t STATIC = SI_STATIC_TEXT_SIZE;
static_assert(STATIC < CHUNK && PIECE < CHUNK && CHUNK < RING);

// Lines of varying lengths (0 to 70 characters), `size` bytes in all.
std::string mixed_lines(size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        int length = (line * 37) % 71;
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (line + i) % 26);
        text += '\n';
    }
    text.resize(size);
    return text;
}

// Where offset k of text stands.
si_position at(const std::string& text, size_t k, si_stream stream) {
    si_position p = {1, 1, stream};
    for (size_t i = 0; i < k; ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else if (text[i] != '\0') {
            ++p.column;
        }
    }
    return p;
}

// The offset at which position p of text stands.
size_t offset_of(const std::string& text, si_position p) {
    size_t k = 0;
    for (uint32_t line = 1; line < p.line; ++k) {
        if (text[k] == '\n') ++line;
    }
    for (uint32_t column = 1; column < p.column; ++k) {
        if (text[k] != '\0') ++column;
    }
    return k;
}

std::string str(const si_position& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column) + "@" + std::to_string(p.stream);
}

std::string here() {
    si_position p;
    si_get_position(&p);
    return str(p);
}

// Up to n characters; the end character stops (and is consumed).
std::string take(size_t n) {
    std::string got;
    for (int c; got.size() < n && (c = si_get_char()) != SI_EOF_CHAR;) got += static_cast<char>(c);
    return got;
}

// Everything up to the end character, which is consumed.
std::string take_all() {
    std::string got;
    for (int c; (c = si_get_char()) != SI_EOF_CHAR;) got += static_cast<char>(c);
    return got;
}

// Reading stands at offset k of text and goes on from there to the end.
void expect_reading_at(const std::string& text, size_t k, si_stream s) {
    EXPECT_EQ(here(), str(at(text, k, s)));
    EXPECT_EQ(take_all(), text.substr(k));
}

class Reader : public testing::Test {
  protected:
    void SetUp() override {
        fe_initialize();
        fe_report_hook = record_report;
        reports.clear();
    }
    void TearDown() override { fe_terminate(); }

    // A new file holding `bytes`, registered as a stream.
    si_stream file(const std::string& bytes) {
        static int serial = 0;
        std::string name =
            dir_name() + "/f" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        FILE* f = std::fopen(name.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        si_stream s = 0;
        EXPECT_EQ(si_lookup_stream(name.c_str(), &s), SI_OK);
        return s;
    }
    si_stream open_file(const std::string& bytes) {
        si_stream s = file(bytes);
        EXPECT_EQ(si_open_stream(s), SI_OK);
        return s;
    }
};

TEST(HostFile, TextModeReads) {
    const struct {
        const char* name;
        std::string raw;
        uint32_t chunk;
        std::string text;
        int64_t end_offset;  // where the descriptor stands at the end
    } cases[] = {
        {"crlf-inside", "a\r\nb\r\n", 64, "a\nb\n", 6},
        {"crlf-straddles", "a\r\nb", 2, "a\nb", 4},
        {"lone-cr-inside", "a\rb\rc\r\r", 64, "a\nb\nc\n\n", 7},
        {"lone-cr-at-block-end", "a\rb", 2, "a\nb", 3},
        {"cr-cr-lf", "a\r\r\nb", 2, "a\n\nb", 5},
        {"cr-lf-straddles-after-cr", "\r\r\n", 1, "\n\n", 3},
        {"cr-alone", "\r", 1, "\n", 1},
        {"cr-at-file-end", "ab\r", 3, "ab\n", 3},
        {"ctrl-z-ends", "ab\ncd\032ef\n", 64, "ab\ncd", 5},
        {"ctrl-z-in-later-block", "abcd\032ef", 2, "abcd", 4},
        {"ctrl-z-first", "\032abc", 64, "", 0},
        {"cr-before-ctrl-z", "a\r\032\n", 64, "a\n", 2},
    };
    const std::string name = dir_name() + "/host_" + std::to_string(getpid());
    for (const auto& c : cases) {
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(c.raw.data(), 1, c.raw.size(), f);
        std::fclose(f);
        int fd = host_file_open(name.c_str());
        ASSERT_GE(fd, 0) << c.name;
        std::string text;
        char buffer[64];
        int32_t n;
        for (;;) {
            // Bytes past the length delivered stay as they were: a reader
            // may keep older text there.
            std::memset(buffer, '#', sizeof buffer);
            if ((n = host_file_read(fd, buffer, c.chunk)) <= 0) break;
            ASSERT_LE(n, static_cast<int32_t>(c.chunk)) << c.name;
            text.append(buffer, n);
            EXPECT_EQ(std::string(buffer + n, c.chunk - n), std::string(c.chunk - n, '#'))
                << c.name;
        }
        EXPECT_EQ(n, 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(host_file_tell(fd), c.end_offset) << c.name;
        EXPECT_EQ(host_file_read(fd, buffer, c.chunk), 0) << c.name << ": the end stays the end";
        EXPECT_EQ(host_file_close(fd), 0);
    }
    EXPECT_EQ(host_file_read(-1, nullptr, 1), -1);
}

// Only regular files open; the others are refused at once, with the reason
// (a FIFO without a writer would make a blocking open wait for ever).
TEST(HostFile, OpenRefusesWhatIsNotARegularFile) {
    const std::string fifo = dir_name() + "/fifo_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        host_open_failure failure;
    } cases[] = {
        {dir_name(), host_open_failure::DIRECTORY},
        {dir_name() + "/absent", host_open_failure::FAILED},
        {fifo, host_open_failure::NOT_REGULAR},
        {"/dev/null", host_open_failure::NOT_REGULAR},
        {"/dev/zero", host_open_failure::NOT_REGULAR},
    };
    for (const auto& c : cases) {
        host_open_failure failure = host_open_failure::NONE;
        EXPECT_EQ(host_file_open(c.name.c_str(), &failure), -1) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(host_file_open(c.name.c_str()), -1) << c.name << ": without a reason asked";
    }
    std::remove(fifo.c_str());
}

// What a Ctrl-Z cut off: nothing when it is the file's last byte or when
// the file has none, else the bytes after it.
TEST(HostFile, BytesAfterTheCtrlZThatEndedReading) {
    const struct {
        std::string raw;
        int64_t after;
    } cases[] = {
        {"ab\n", 0},
        {"ab\n\032", 0},
        {"ab\032\n", 1},
        {"ab\032\032", 1},
        {"\032" + std::string(5000, 'x'), 5000},
        {std::string(70000, 'a') + "\032cd", 2},
    };
    const std::string name = dir_name() + "/ctrlz_" + std::to_string(getpid());
    for (const auto& c : cases) {
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(c.raw.data(), 1, c.raw.size(), f);
        std::fclose(f);
        int fd = host_file_open(name.c_str());
        ASSERT_GE(fd, 0);
        char buffer[1024];
        while (host_file_read(fd, buffer, sizeof buffer) > 0) {
        }
        EXPECT_EQ(host_file_bytes_after_end(fd), c.after) << c.raw.size() << " bytes";
        EXPECT_EQ(host_file_close(fd), 0);
    }
    std::remove(name.c_str());
}

// Whole files read character by character: every byte once, then the end
// character once, at the right line and column.
TEST_F(Reader, DeliversEveryCharacterThenTheEndCharacter) {
    // A CR LF pair straddles two reads: at the ends of the first pieces, and
    // at the ring's end and the end of the block read after it.
    const std::string crlf_at_pieces = std::string(SPAN - 1, 'x') + "\r\n" +
                                       std::string(PIECE - 1, 'y') + "\r\n" + mixed_lines(3000) +
                                       "\r\nz";
    const std::string crlf_at_blocks = std::string(RING - 1, 'x') + "\r\n" +
                                       std::string(CHUNK - 1, 'y') + "\r\n" + mixed_lines(RING) +
                                       "\r\nz";
    const struct {
        const char* name;
        std::string raw;
        std::string text;
    } cases[] = {
        {"empty", "", ""},
        {"one-line-feed", "\n", "\n"},
        {"a-piece", mixed_lines(PIECE), mixed_lines(PIECE)},
        {"a-block", mixed_lines(CHUNK), mixed_lines(CHUNK)},
        {"the-ring", mixed_lines(RING), mixed_lines(RING)},
        {"the-ring-and-a-block", mixed_lines(RING + CHUNK), mixed_lines(RING + CHUNK)},
        {"many-refills", mixed_lines(4 * RING + 1000), mixed_lines(4 * RING + 1000)},
        {"crlf-at-piece-ends", crlf_at_pieces,
         std::string(SPAN - 1, 'x') + "\n" + std::string(PIECE - 1, 'y') + "\n" +
             mixed_lines(3000) + "\nz"},
        {"crlf-at-the-ring-end-and-a-block-end", crlf_at_blocks,
         std::string(RING - 1, 'x') + "\n" + std::string(CHUNK - 1, 'y') + "\n" +
             mixed_lines(RING) + "\nz"},
        {"ctrl-z", "ab\ncd\032ef\n", "ab\ncd"},
    };
    for (const auto& c : cases) {
        si_stream s = open_file(c.raw);
        EXPECT_EQ(take_all(), c.text) << c.name;
        si_position end = at(c.text, c.text.size(), s);
        end.column += 1;  // just after the end character
        EXPECT_EQ(here(), str(end)) << c.name;
        EXPECT_EQ(si_close_stream(), SI_OK);
    }
}

TEST_F(Reader, ReadingPastTheEndCharacterAborts) {
    si_stream s = open_file("");
    EXPECT_EQ(si_get_char(), SI_EOF_CHAR);
    EXPECT_EQ(here(), "1:2@" + std::to_string(s));
    std::string name = si_stream_name(s);
    EXPECT_EXIT(si_get_char(), testing::ExitedWithCode(1),
                "EOF: Attempt to read beyond EOF of '" + name + "'");
    ASSERT_EQ(si_open_stream(0), SI_OK);
    EXPECT_EXIT(si_get_char(), testing::ExitedWithCode(1),
                "READERROR: Unable to read '<<null stream>>'");
}

TEST_F(Reader, NulBytesAreReportedOnceAndSkipped) {
    const std::string raw = std::string("ab\0cd\0\0e\n", 9) + mixed_lines(2 * RING);
    si_stream s = open_file(raw);
    std::string text = std::string("abcde\n") + mixed_lines(2 * RING);
    EXPECT_EQ(take(5), "abcde");
    ASSERT_EQ(reports.size(), 3u);
    const char* expected_at[] = {"1:3@", "1:5@", "1:5@"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].name, "ILLEGCHAR");
        EXPECT_EQ(reports[i].text, "Illegal character in input, #0");
        EXPECT_EQ(str(reports[i].position), expected_at[i] + std::to_string(s));
    }
    // Reading the line again, within the ring and from the file, reports
    // nothing new.
    ASSERT_EQ(si_set_position({1, 2, s}), SI_OK);
    EXPECT_EQ(take(4), "bcde");
    EXPECT_EQ(take_all(), text.substr(5));
    ASSERT_EQ(si_set_position({1, 1, s}), SI_OK);
    EXPECT_EQ(take(6), "abcde\n");
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(Reader, TextSinceTheMarkKeepsItsNulBytes) {
    // A NUL byte is skipped by reading but stays in the text since the mark,
    // both when the ring still holds the text and when it is read again from
    // the file; reading then goes on right after the text.
    const std::string prefix = mixed_lines(500);
    for (size_t before : {size_t{10}, size_t{700}}) {
        for (size_t after : {size_t{10}, RING + 500}) {
            const std::string token =
                std::string(before, 'x') + std::string("\0", 1) + std::string(after, 'x');
            const std::string rest = "\t\tz\n";
            open_file(prefix + token + rest);
            take(prefix.size());
            si_position mark;
            si_mark(&mark);
            EXPECT_EQ(take(token.size() - 1), std::string(token.size() - 1, 'x'));
            ASSERT_EQ(si_text_length(), token.size()) << before << " " << after;
            EXPECT_EQ(std::string(si_text(), si_text_length()), token) << before << " " << after;
            EXPECT_EQ(take_all(), rest) << before << " " << after;
            EXPECT_EQ(si_close_stream(), SI_OK);
        }
    }
    EXPECT_EQ(reports.size(), 4u);  // each NUL byte once, however often read

    // NUL bytes just before the mark share its column: a text read again
    // from the file starts after them, not at them.
    const std::string lost(RING + 500, 'y');
    open_file(prefix + "A" + std::string("\0\0", 2) + lost + "\tz\n");
    take(prefix.size());
    EXPECT_EQ(take(2), "Ay");
    ASSERT_EQ(si_back_up(1), SI_OK);
    si_position mark;
    si_mark(&mark);
    EXPECT_EQ(take(lost.size()), lost);
    ASSERT_EQ(si_text_length(), lost.size());
    EXPECT_EQ(std::string(si_text(), si_text_length()), lost);
    EXPECT_EQ(take_all(), "\tz\n");
    EXPECT_EQ(si_close_stream(), SI_OK);

    // A mark on a NUL byte of the file is lost with the text after it when
    // the ring is refilled over it.
    open_file(prefix + ";" + std::string("\0", 1) + lost + "\tz\n");
    take(prefix.size() + 1);
    si_mark(&mark);
    EXPECT_EQ(take(lost.size()), lost);
    ASSERT_EQ(si_text_length(), lost.size() + 1);
    EXPECT_EQ(std::string(si_text(), si_text_length()), std::string("\0", 1) + lost);
    EXPECT_EQ(take_all(), "\tz\n");
    EXPECT_EQ(si_close_stream(), SI_OK);
}

TEST_F(Reader, TextSinceTheMark) {
    const std::string text = mixed_lines(6 * RING);
    const struct {
        const char* name;
        size_t mark_at;
        size_t length;
        bool in_static_area;
    } cases[] = {
        {"in-place", 100, 300, false},
        {"empty", 700, 0, false},
        {"wrapped-short-of-the-static-area", RING - 200, STATIC - 1, true},
        {"wrapped-as-long-as-the-static-area", RING - 200, STATIC, false},
        {"wrapped-long", RING - CHUNK / 2, CHUNK, false},
        {"longer-than-the-ring", 1500, RING + 1500, false},
        {"mark-at-the-ring-end", RING, 100, false},
        {"mark-at-the-ring-end-longer-than-the-ring", RING, RING + 1000, false},
        {"across-many-refills", 10, 4 * RING + 1000, false},
    };
    for (const auto& c : cases) {
        si_stream s = open_file(text);
        take(c.mark_at);
        si_position mark;
        si_mark(&mark);
        EXPECT_EQ(str(mark), str(at(text, c.mark_at, s))) << c.name;
        take(c.length);
        ASSERT_EQ(si_text_length(), c.length) << c.name;
        const char* got = si_text();
        EXPECT_EQ(std::string(got, c.length), text.substr(c.mark_at, c.length)) << c.name;
        EXPECT_EQ(got == si_static_text, c.in_static_area) << c.name;
        // A second call gives the same text; reading goes on where it was.
        EXPECT_EQ(std::string(si_text(), si_text_length()), text.substr(c.mark_at, c.length))
            << c.name;
        EXPECT_EQ(here(), str(at(text, c.mark_at + c.length, s))) << c.name;
        EXPECT_EQ(take_all(), text.substr(c.mark_at + c.length)) << c.name;
        EXPECT_EQ(si_close_stream(), SI_OK);
    }
}

TEST_F(Reader, BackUp) {
    const std::string text = mixed_lines(4 * RING);
    const struct {
        const char* name;
        size_t mark_at;  // the mark is set here while reading
        size_t read_to;
        uint32_t n;
        bool can;
    } cases[] = {
        {"within-the-line", 0, 80, 3, true},
        {"onto-a-line-feed", 0, 40, 2, true},  // offset 38 ends line 2
        {"across-line-feeds-mark-behind", 0, 300, 250, true},
        {"across-a-line-feed-from-the-mark-line", 290, 300, 30, true},
        {"back-onto-the-mark-line", 100, 300, 195, true},
        {"across-the-ring-end", RING - 48, RING + 52, 300, true},
        {"after-many-refills", 2 * RING, 2 * RING + 1000, 1000, true},
        {"more-than-the-ring-holds", 2 * RING, 2 * RING + 1000, RING, false},
        // The mark on the NUL where the next block is read: what that block
        // overwrote is still not retained.
        {"mark-on-a-refill-point", RING + CHUNK, RING + CHUNK + 1, CHUNK - 100, true},
        {"mark-on-a-refill-point-too-far", RING + CHUNK, RING + CHUNK + 1, CHUNK + 100, false},
        // Piece ends inside a block are no refill points.
        {"across-piece-ends", RING + PIECE, RING + 3 * PIECE, 2 * PIECE + 10, true},
        {"more-than-was-read", 0, 10, 11, false},
        {"nothing-read-yet", 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        si_stream s = open_file(text);
        take(c.mark_at);
        si_mark(nullptr);
        take(c.read_to - c.mark_at);
        size_t to = c.can ? c.read_to - c.n : c.read_to;
        EXPECT_EQ(si_back_up(c.n), c.can ? SI_OK : SI_CANT_BACK_UP) << c.name;
        EXPECT_EQ(here(), str(at(text, to, s))) << c.name;
        EXPECT_EQ(take(100), text.substr(to, 100)) << c.name;
        EXPECT_EQ(si_close_stream(), SI_OK);
    }
}

TEST_F(Reader, SetPositionWithinAStream) {
    const std::string mixed = mixed_lines(6 * RING);
    const std::string long_line = "short\n" + std::string(2 * RING, 'q') + "\nend\n";
    const struct {
        const char* name;
        const std::string& text;
        size_t from;
        si_position to;  // stream filled in
        bool found;
    } cases[] = {
        {"same-place", mixed, 500, at(mixed, 500, 0), true},
        {"back-on-the-line", mixed, 500, at(mixed, 495, 0), true},
        {"back-lines-in-the-ring", mixed, 3 * RING, at(mixed, 3 * RING - CHUNK / 2, 0), true},
        {"back-past-the-ring", mixed, 3 * RING, at(mixed, 2 * RING - 1000, 0), true},
        {"back-to-the-start", mixed, 4 * RING, {1, 1, 0}, true},
        {"forward-across-refills", mixed, 500, at(mixed, 500 + 3 * RING, 0), true},
        {"back-on-a-line-longer-than-the-ring", long_line, 2 * RING, {2, 10, 0}, true},
        {"forward-on-that-line", long_line, 10, {2, 2 * RING - 10, 0}, true},
        {"beyond-the-last-line", mixed, 100, {9999, 1, 0}, false},
        {"beyond-the-end-of-a-line", mixed, 100, {2, 200, 0}, false},
        {"forward-after-the-end-was-read", mixed, mixed.size() + 1, {9999, 1, 0}, false},
    };
    for (const auto& c : cases) {
        si_stream s = open_file(c.text);
        take(c.from);
        si_position to = c.to;
        to.stream = s;
        EXPECT_EQ(si_set_position(to), c.found ? SI_OK : SI_NOT_FOUND) << c.name;
        if (c.found) {
            EXPECT_EQ(here(), str(to)) << c.name;
            EXPECT_EQ(take(50), c.text.substr(offset_of(c.text, to), 50)) << c.name;
        }
        EXPECT_EQ(si_close_stream(), SI_OK);
    }
}

// An extra reading level (as the message printer opens) moves to a stream
// still open lower on the stack and to one not open at all; the levels below
// resume exactly where they stood.
TEST_F(Reader, SetPositionOntoStreamsOfSavedLevels) {
    const std::string a_text = mixed_lines(3 * RING);
    const std::string b_text = mixed_lines(RING + CHUNK).substr(7) + "tail\n";
    si_stream a = open_file(a_text);
    take(RING + CHUNK);
    si_stream b = open_file(b_text);
    take(100);
    si_stream gone = file("x\n");
    ASSERT_EQ(std::remove(si_stream_name(gone)), 0);

    ASSERT_EQ(si_open_stream(0), SI_OK);
    ASSERT_EQ(si_file_depth(), 3);
    ASSERT_EQ(si_set_position(at(a_text, 200, a)), SI_OK);
    EXPECT_EQ(take(20), a_text.substr(200, 20));
    ASSERT_EQ(si_set_position(at(b_text, 50, b)), SI_OK);
    EXPECT_EQ(take(20), b_text.substr(50, 20));
    EXPECT_EQ(si_set_position({1, 1, gone}), SI_CANT_OPEN);
    EXPECT_EQ(si_file_depth(), 3) << "the extra level is still there to be closed";
    ASSERT_EQ(si_set_position(at(a_text, 2 * RING + 2000, a)), SI_OK);
    EXPECT_EQ(take(20), a_text.substr(2 * RING + 2000, 20));
    EXPECT_EQ(si_set_position({1, 1, 0}), SI_BAD_STREAM);
    EXPECT_EQ(si_set_position({1, 1, static_cast<si_stream>(gone + 1)}), SI_BAD_STREAM);
    ASSERT_EQ(si_close_stream(), SI_OK);

    ASSERT_EQ(si_file_depth(), 2);
    expect_reading_at(b_text, 100, b);
    ASSERT_EQ(si_close_stream(), SI_OK);
    expect_reading_at(a_text, RING + CHUNK, a);
}

TEST_F(Reader, FileIncludingItselfResumesAtItsOwnOffset) {
    const std::string text = mixed_lines(3 * RING);
    si_stream s = open_file(text);
    take(RING + CHUNK + 7);
    ASSERT_EQ(si_open_stream(s), SI_OK);
    take(RING + 3);
    ASSERT_EQ(si_open_stream(s), SI_OK);
    EXPECT_EQ(si_file_depth(), 3);
    EXPECT_EQ(take_all(), text);
    ASSERT_EQ(si_close_stream(), SI_OK);
    expect_reading_at(text, RING + 3, s);
    ASSERT_EQ(si_close_stream(), SI_OK);
    expect_reading_at(text, RING + CHUNK + 7, s);
}

TEST_F(Reader, OpenAndCloseStatus) {
    EXPECT_EQ(si_close_stream(), SI_STACK_EMPTY);
    si_stream gone = file("x");
    ASSERT_EQ(std::remove(si_stream_name(gone)), 0);
    EXPECT_EQ(si_open_stream(gone), SI_CANT_OPEN);
    EXPECT_EQ(si_open_stream(static_cast<si_stream>(gone + 1)), SI_BAD_STREAM);
    EXPECT_EQ(si_file_depth(), 0);
    si_stream s = open_file("ok\n");
    EXPECT_EQ(si_open_stream(gone), SI_CANT_OPEN);
    EXPECT_EQ(si_file_depth(), 1);
    EXPECT_EQ(take_all(), "ok\n") << "a failed open leaves the reading state in force";
    EXPECT_EQ(si_stream_entry_of(s)->open_count, 1);
}

// The stack holds the 21 files the include directive allows and one level
// more (the message printer's); past that an open is refused and the
// reading state stays as it was.
TEST_F(Reader, TwentyTwoLevelsThenStackFull) {
    for (int i = 0; i <= SI_MAX_LEVELS; ++i) {
        open_file("level " + std::to_string(i) + "\n");
        take(3);
    }
    EXPECT_EQ(si_file_depth(), SI_MAX_LEVELS + 1);
    si_stream one_more = file("x\n");
    EXPECT_EQ(si_open_stream(one_more), SI_STACK_FULL);
    EXPECT_EQ(si_file_depth(), SI_MAX_LEVELS + 1);
    for (int i = SI_MAX_LEVELS; i >= 0; --i) {
        EXPECT_EQ(take_all(), "el " + std::to_string(i) + "\n");
        ASSERT_EQ(si_close_stream(), SI_OK);
    }
}

TEST_F(Reader, ShutDownClosesEveryDescriptor) {
    std::vector<int> descriptors;
    for (int i = 0; i < 3; ++i) {
        open_file("file\n");
        descriptors.push_back(si_state.descriptor);
    }
    ASSERT_EQ(si_terminate(), SI_OK);
    for (int fd : descriptors) {
        errno = 0;
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
        EXPECT_EQ(errno, EBADF);
    }
    ASSERT_EQ(si_initialize(), SI_OK);
    EXPECT_EQ(si_file_depth(), 0);
    open_file("again\n");
    EXPECT_EQ(take_all(), "again\n");
}

// Reading again what was read reports nothing twice, and while quiet (the
// message printer re-reading) nothing at all; what quiet reading passed is
// reported when it is first read out loud.
TEST_F(Reader, ReportsOnceAndNothingWhileQuiet) {
    const std::string text = std::string("a\0\0b\n", 5) + std::string(70000, 'x') + "\n" +
                             std::string(68000, 'y') + "\ny\032z";
    si_stream s = open_file(text);
    const bool was = si_set_quiet(true);
    EXPECT_FALSE(was);
    take_all();
    EXPECT_TRUE(reports.empty()) << reports.size() << " reports while quiet";
    EXPECT_TRUE(si_set_quiet(false));
    ASSERT_EQ(si_set_position({1, 1, s}), SI_OK);
    take_all();
    ASSERT_EQ(si_set_position({1, 1, s}), SI_OK);
    take_all();
    std::vector<std::string> got;
    for (const auto& r : reports) got.push_back(r.name + " " + str(r.position));
    const std::string at = "@" + std::to_string(s);
    EXPECT_EQ(got, (std::vector<std::string>{"ILLEGCHAR 1:2" + at, "ILLEGCHAR 1:2" + at,
                                             "TOOLONG 2:65535" + at, "TOOLONG 3:65535" + at,
                                             "CTRLZ 4:2" + at}));
}

// The line past the longest column is reported when it is first found, so
// a line without a line feed is reported too; the lexer's report at its
// line feed adds nothing.
TEST_F(Reader, LongLineWithoutLineFeedIsReported) {
    open_file(std::string(100000, 'q'));
    take_all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name, "TOOLONG");
    si_line_too_long();
    EXPECT_EQ(reports.size(), 1u);
}

// si_next_byte gives NUL bytes of the file as 0 (reported as usual).
TEST_F(Reader, NextByteGivesNulBytes) {
    open_file(std::string("a\0b\n", 4));
    std::string got;
    for (int c; (c = si_next_byte()) != SI_EOF_CHAR;) got += static_cast<char>(c);
    EXPECT_EQ(got, std::string("a\0b\n", 4));
    EXPECT_EQ(reports.size(), 1u);
}

// Back to the mark with its full column: in the ring, and read again from
// the file once the ring no longer holds it, on a line past column 65535.
TEST_F(Reader, BackToMarkKeepsTheFullColumn) {
    for (size_t since : {size_t{10}, RING + 1000}) {
        const std::string text = std::string(70000, ' ') + std::string(RING + 2000, 'm') + "\n";
        si_stream s = open_file(text);
        take(70000 + 3);
        si_mark(nullptr);
        take(since);
        ASSERT_EQ(si_back_to_mark(), SI_OK) << since;
        EXPECT_EQ(si_state.column, 70004u) << since;
        EXPECT_EQ(take_all(), text.substr(70003)) << since;
        ASSERT_EQ(si_close_stream(), SI_OK);
        (void)s;
    }
}

TEST_F(Reader, LineTooLongIsReportedAtTheCurrentLine) {
    si_stream s = open_file("a\nb\n");
    take(3);
    si_line_too_long();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name, "TOOLONG");
    EXPECT_EQ(reports[0].text, "Line too long, maximum length is 65535");
    EXPECT_EQ(str(reports[0].position), "2:65535@" + std::to_string(s));
}

// Bulk reading: whole files passed by runs (up to a line feed, past it, or
// part of a line) mixed with single characters where nothing is buffered;
// every byte comes once, in order, at its line and column, and each run
// ends on the NUL at the fill end.
TEST_F(Reader, BulkReadingPassesEveryByteOnce) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"mixed-lines", mixed_lines(3 * RING)},
        {"lines-across-the-ring",
         std::string(RING + 1000, 'a') + "\n" + std::string(RING - 1, 'b') + "\n\nc\n"},
        {"no-line-feed", std::string(RING + CHUNK + 1000, 'z')},
    };
    for (const auto& c : cases) {
        si_stream s = open_file(c.text);
        std::string got;
        size_t step = 0;
        for (;;) {
            const si_run run = si_buffered_run();
            if (run.length == 0) {
                const int ch = si_get_char();
                if (ch == SI_EOF_CHAR) break;
                got += static_cast<char>(ch);
                continue;
            }
            ASSERT_EQ(run.bytes[run.length], '\0') << c.name;
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(run.bytes), run.length),
                      c.text.substr(got.size(), run.length))
                << c.name;
            size_t n = 0;
            while (n < run.length && run.bytes[n] != '\n') ++n;
            // In turn: past the line feed when there is one, else the whole
            // line part; a few bytes of the line; nothing but one character.
            switch (step++ % 3) {
                case 0:
                    if (n < run.length) {
                        si_advance_past_line_feed(n);
                        got.append(reinterpret_cast<const char*>(run.bytes), n + 1);
                    } else {
                        si_advance_in_line(n);
                        got.append(reinterpret_cast<const char*>(run.bytes), n);
                    }
                    break;
                case 1:
                    n = std::min<size_t>(n, 7);
                    si_advance_in_line(n);
                    got.append(reinterpret_cast<const char*>(run.bytes), n);
                    break;
                default:
                    got += static_cast<char>(si_get_char());
                    break;
            }
            ASSERT_EQ(here(), str(at(c.text, got.size(), s))) << c.name << " at " << got.size();
        }
        EXPECT_EQ(got, c.text) << c.name;
        EXPECT_EQ(si_close_stream(), SI_OK);
    }
}

// Behind the fill end, in the part of the ring kept for backing up, nothing
// is offered in bulk until reading has passed the ring's end again.
TEST_F(Reader, NoRunBehindTheFillEnd) {
    const std::string text = mixed_lines(RING + CHUNK + 1000);
    si_stream s = open_file(text);
    take(RING + 52);  // the second block is in the ring's start
    EXPECT_GT(si_buffered_run().length, 0u);
    ASSERT_EQ(si_back_up(100), SI_OK);
    EXPECT_EQ(si_buffered_run().length, 0u);
    take(48);
    EXPECT_EQ(si_buffered_run().length, 0u);  // at the ring's end
    take(1);
    const si_run run = si_buffered_run();
    ASSERT_GT(run.length, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.bytes), run.length),
              text.substr(RING + 1, run.length));
    expect_reading_at(text, RING + 1, s);
}

// A block read fills the whole ring at first and then SI_READ_CHUNK bytes at
// a time, however many pieces it takes: the bulk view ends only there. A
// file shorter than a piece comes in one.
TEST_F(Reader, BlockReadsFillTheRingThenHalfOfIt) {
    const std::string text = mixed_lines(3 * RING);
    si_stream s = open_file(text);
    EXPECT_EQ(si_fill_to_byte(), text[0]);
    EXPECT_EQ(si_buffered_run().length, RING);
    for (size_t read = RING; read + CHUNK <= text.size(); read += CHUNK) {
        take(read == RING ? RING : CHUNK);
        EXPECT_EQ(si_fill_to_byte(), text[read]) << read;
        EXPECT_EQ(si_buffered_run().length, CHUNK) << read;
    }
    expect_reading_at(text, 2 * RING + CHUNK, s);
    ASSERT_EQ(si_close_stream(), SI_OK);
    open_file("ab\ncd\n");
    EXPECT_EQ(si_fill_to_byte(), 'a');
    EXPECT_EQ(si_buffered_run().length, 6u);
}

// The length of a line is checked where each piece of a block read ends,
// as where the block ends: a line too long is reported after a NUL byte met
// before the first piece end past the longest column, and before one met
// after it.
TEST_F(Reader, LineTooLongIsCheckedWhereAPieceEnds) {
    const size_t start = 1000;  // where line 2 begins
    const size_t piece_end = (start + SI_MAX_COLUMN + PIECE - 1) / PIECE * PIECE;
    ASSERT_NE(piece_end % CHUNK, 0u) << "a piece end that ends no block";
    for (const size_t nul : {piece_end - 10, piece_end + 10}) {
        std::string text = std::string(start - 1, 'a') + "\n" + std::string(70000, 'b') + "\n";
        text[nul] = '\0';
        reports.clear();
        si_stream s = open_file(text);
        take_all();
        std::vector<std::string> got;
        for (const auto& r : reports) got.push_back(r.name);
        const std::vector<std::string> expected =
            nul < piece_end ? std::vector<std::string>{"ILLEGCHAR", "TOOLONG"}
                            : std::vector<std::string>{"TOOLONG", "ILLEGCHAR"};
        EXPECT_EQ(got, expected) << nul;
        ASSERT_EQ(si_close_stream(), SI_OK);
        (void)s;
    }
}

// si_fill_to_byte refills at the end of the data and of the ring without
// taking the byte; a NUL byte of the file and the end of input give 0,
// with nothing reported, skipped or read beyond.
TEST_F(Reader, FillToByteLooksWithoutTaking) {
    si_stream s = open_file(std::string(RING, 'x') + std::string("ab\0c", 4));
    take(RING);
    EXPECT_EQ(si_fill_to_byte(), 'a');
    EXPECT_EQ(here(), "1:" + std::to_string(RING + 1) + "@" + std::to_string(s));
    EXPECT_EQ(si_buffered_run().length, 4u);
    take(2);
    EXPECT_EQ(si_fill_to_byte(), '\0');
    EXPECT_EQ(si_fill_to_byte(), '\0');
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(si_next_byte(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(si_fill_to_byte(), 'c');
    take(1);
    EXPECT_EQ(si_fill_to_byte(), SI_EOF_CHAR);
    EXPECT_EQ(si_get_char(), SI_EOF_CHAR);
    EXPECT_EQ(si_fill_to_byte(), '\0');
    EXPECT_EQ(here(), "1:" + std::to_string(RING + 5) + "@" + std::to_string(s));
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
