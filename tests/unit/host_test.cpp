// Host services: the include-variable search, the temporary directory and
// files, file-name starts, the crash report and interrupts (in child
// processes), and the help shown through a stand-in pager.
#include "host/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpp/early_exit.h"
#include "host/host_file.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"

using namespace qrx;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps carriage returns and Ctrl-Z bytes as they are on disk. A missing file reads as
// an empty string, so tests that care about the difference also ask fs::exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates an existing file. The stream is a temporary that is destroyed at the end of the
// statement, so the text is flushed and the file closed before the function returns.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Prints the stored messages, clears them, and returns what was printed
// with every run of white space made one blank (long messages are wrapped).
std::string take_messages() {
    FILE* out = tmpfile();
    msg_print_messages(out, true);
    std::string text;
    rewind(out);
    for (int c; (c = fgetc(out)) != EOF;) {
        // A blank is added only after a non-blank, so leading white space vanishes and a final
        // newline stays as one blank: "\n a\n  b\n" becomes "a b ".
        bool blank = isspace(c);
        if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : char(c);
    }
    fclose(out);
    // Without this the next call would return the same messages again, and the tests that expect
    // an empty string after a quiet call would fail.
    msg_clear_messages();
    return text;
}

// True when messages hold text reported as a system error.
bool reported_system_error(const std::string& messages, const std::string& text) {
    // Two independent searches. The wanted text must be written with single blanks to match what
    // take_messages returns, even where the printed message was wrapped.
    return messages.find("system error") != std::string::npos &&
           messages.find(text) != std::string::npos;
}

// How a child process ended and what it wrote.
struct child_result {
    // The raw status from waitpid; decode it with WIFEXITED, WIFSIGNALED and their companions
    // before comparing.
    int status;
    std::string out;
    std::string err;
};

// Runs body in a forked child with standard output and error going to
// files in dir; the child exits with 0 if body returns.
child_result run_in_child(const fs::path& dir, const std::function<void()>& body) {
    fs::path out = dir / "child.out", err = dir / "child.err";
    // Text still buffered at the fork would be copied into the child and written a second time by
    // its fflush(nullptr).
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The descriptors themselves are redirected, so output written past stdio, straight to
        // descriptor 1 or 2, is caught as well.
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        // The body works on a copy of the parent's memory. Variables it changes and expectations
        // that fail in it are not seen by the parent, so results have to travel through the
        // output, the exit status or files.
        body();
        fflush(nullptr);
        // _exit skips exit handlers and static destructors, which belong to the parent's test run.
        // It does not flush stdio either, hence the fflush before it.
        _exit(0);
    }
    child_result result{};
    // Waits for the child to end, so both files are complete when they are read below.
    waitpid(child, &result.status, 0);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Inner empty lines are kept, but a final newline adds none: "a\n\nb\n" gives three lines. The
    // crash report test relies on this when it counts lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the environment variables a test changes and restores them.
class saved_environment {
  public:
    explicit saved_environment(std::vector<std::string> names) : names_(std::move(names)) {
        // Loops over the member, since the parameter has been moved from. The value is copied into
        // a string because a later setenv may invalidate the pointer getenv gave.
        for (const std::string& name : names_) {
            const char* value = getenv(name.c_str());
            values_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~saved_environment() {
        for (size_t i = 0; i < names_.size(); ++i) set(names_[i].c_str(), values_[i]);
    }
    // An empty string and nullopt are different states: the first leaves the variable set but
    // empty, the second removes it. The include search tells them apart, as the "empty value" case
    // shows.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> values_;
};

class HostTest : public ::testing::Test {
  protected:
    // Runs once per test suite, not per test. HostKeptFiles inherits it and counts as a suite of
    // its own, so both calls can happen twice in one process.
    static void SetUpTestSuite() {
        cpp_install_hooks();
        fe_initialize();
    }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "host_test.XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in pattern, so dir_ can be set only after
        // the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Drops messages left by the initialization or an earlier test; otherwise a first check
        // for no messages could fail for a reason outside the test.
        take_messages();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    // Built with the fixture object before SetUp and destroyed after TearDown, so tests may change
    // these four variables in this process without restoring them.
    saved_environment environment_{{"include", "INCLUDE", "TMPDIR", "PATH"}};
};

// ---------------------------------------------------------------------------
// The include variable.

struct include_case {
    const char* name;
    std::optional<std::string> include;  // "@" stands for the fixture directory
    std::optional<std::string> upper_include;
    std::optional<std::string> found;  // path relative to the fixture directory
};

std::string expand_dir(std::string text, const fs::path& dir) {
    // The search starts again from the front after a replacement, so the directory's own path must
    // contain no "@".
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.string());
    return text;
}

TEST_F(HostTest, IncludeVariableSearch) {
    // a/ holds a directory named like the header, b/ the header itself.
    fs::create_directories(dir_ / "a" / "h.inc");
    fs::create_directories(dir_ / "b");
    write_file(dir_ / "b" / "h.inc", "x\n");
    std::string long_list;
    // With the directory's path in front, the 400 entries expand to more than 11000 characters.
    // The one directory that holds the header comes last, so the whole value has to be read to
    // find it.
    for (int i = 0; i < 400; ++i) long_list += "@/missing" + std::to_string(i) + ";";
    long_list += "@/b";

    // The order matters at the end of the table: the long value must follow shorter ones and be
    // followed by a short one, so that a value left over from the previous call would show.
    const include_case cases[] = {
        {"both unset", std::nullopt, std::nullopt, std::nullopt},
        {"empty value", "", "@/b", std::nullopt},
        {"found in the second directory", "@/a;@/b", std::nullopt, "b/h.inc"},
        {"trailing slash kept single", "@/a/;@/b/", std::nullopt, "b/h.inc"},
        {"empty entries skipped", ";;@/b;", std::nullopt, "b/h.inc"},
        {"upper-case name when lower is unset", std::nullopt, "@/a;@/b", "b/h.inc"},
        {"lower-case name preferred", "@/a", "@/b", std::nullopt},
        {"not found", "@/a;@/missing", std::nullopt, std::nullopt},
        {"longer value after shorter ones", long_list, std::nullopt, "b/h.inc"},
        {"shorter value again", "@/b", std::nullopt, "b/h.inc"},
    };
    for (const include_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or removed in each case, so nothing carries over from the row
        // before.
        saved_environment::set("include", c.include ? expand_dir(*c.include, dir_) : c.include);
        saved_environment::set(
            "INCLUDE", c.upper_include ? expand_dir(*c.upper_include, dir_) : c.upper_include);
        char result[1024] = "untouched";
        bool found = host_search_include_env("h.inc", sizeof result, result);
        EXPECT_EQ(found, c.found.has_value());
        if (c.found) {
            EXPECT_EQ(std::string(result), (dir_ / *c.found).string());
        }
        // Holds for hits and misses alike: a header that is not found is an ordinary answer, not
        // an error to report.
        EXPECT_EQ(take_messages(), "");
    }
}

// A run stops at its second system error, so the calls that report one run
// in a child, which writes what the call left and the messages it stored.
TEST_F(HostTest, IncludeResultMustFitTheBuffer) {
    write_file(dir_ / "h.inc", "x\n");
    setenv("include", dir_.c_str(), 1);
    unsetenv("INCLUDE");
    std::string expected = (dir_ / "h.inc").string();

    // The exact fit: the path and its terminating null. The child below passes one byte less,
    // which leaves no room for the null, and must get false and a message.
    std::vector<char> result(expected.size() + 1);
    EXPECT_TRUE(host_search_include_env("h.inc", result.size(), result.data()));
    EXPECT_EQ(std::string(result.data()), expected);
    EXPECT_EQ(take_messages(), "");

    child_result r = run_in_child(dir_, [&] {
        bool found = host_search_include_env("h.inc", expected.size(), result.data());
        printf("%d|%s", found, take_messages().c_str());
    });
    EXPECT_EQ(r.out.substr(0, 2), "0|");
    EXPECT_TRUE(reported_system_error(
        r.out, "file found in 'include' search list too long to fitin buffer"))
        << r.out;
}

// ---------------------------------------------------------------------------
// Temporary directory and files, file-name starts.

TEST_F(HostTest, TemporaryDirectory) {
    struct temp_case {
        std::optional<std::string> tmpdir;
        size_t length;
        const char* expected;
        bool reported;
    };
    // "/var/scratch" has 12 characters; the added slash and the null make 14. So a length of 14
    // succeeds, while 13 gives an empty string and a message, whether the slash was added or
    // already there.
    const temp_case cases[] = {
        {std::nullopt, 64, "/tmp/", false},
        {"", 64, "/tmp/", false},
        {"/var/scratch", 64, "/var/scratch/", false},
        {"/var/scratch/", 64, "/var/scratch/", false},
        {"/var/scratch", 14, "/var/scratch/", false},
        {"/var/scratch", 13, "", true},
        {"/var/scratch/", 13, "", true},
    };
    for (const temp_case& c : cases) {
        SCOPED_TRACE(c.tmpdir.value_or("(unset)") + " in " + std::to_string(c.length));
        child_result r = run_in_child(dir_, [&] {
            saved_environment::set("TMPDIR", c.tmpdir);
            char buffer[64];
            // Filled with a visible character, so the expected text, the empty one included,
            // appears only if the call writes its own terminator.
            memset(buffer, 'z', sizeof buffer);
            host_temp_dir(c.length, buffer);
            printf("%s|%s", buffer, take_messages().c_str());
        });
        size_t bar = r.out.find('|');
        ASSERT_NE(bar, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(0, bar), c.expected);
        std::string messages = r.out.substr(bar + 1);
        if (c.reported) {
            EXPECT_TRUE(
                reported_system_error(messages, "cannot get temporary area for temporary files"))
                << messages;
        } else {
            EXPECT_EQ(messages, "");
        }
    }
}

TEST_F(HostTest, TemporaryFileIsNewPrivateAndWritable) {
    std::string pattern = (dir_ / "cpXXXXXX").string();
    char first[CPP_NAME_MAX], second[CPP_NAME_MAX];
    snprintf(first, sizeof first, "%s", pattern.c_str());
    snprintf(second, sizeof second, "%s", pattern.c_str());

    // Both calls get the same template, so the names can differ only in what replaces the X's. The
    // checks below hold the rest to this: same length, same text up to the last six characters.
    FILE* a = host_make_temp(first, sizeof first);
    FILE* b = host_make_temp(second, sizeof second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STRNE(first, second);
    EXPECT_NE(first, pattern);
    EXPECT_EQ(strlen(first), pattern.size());
    EXPECT_EQ(std::string(first).substr(0, pattern.size() - 6),
              pattern.substr(0, pattern.size() - 6));

    struct stat info;
    ASSERT_EQ(stat(first, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The exact mode is compared: read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fputs("#define N 2\n", a);
    fclose(a);
    fclose(b);
    EXPECT_EQ(read_file(first), "#define N 2\n");
}

TEST_F(HostTest, AdoptedFileIsReadThroughItsDescriptorOnly) {
    char name[256];
    snprintf(name, sizeof name, "%s", (dir_ / "cpXXXXXX").c_str());
    int descriptor = host_make_temp_descriptor(name, sizeof name);
    ASSERT_GE(descriptor, 0);
    // Removes the name but not the file, which lives on as long as the descriptor is open. From
    // here the text can be reached through the descriptor alone.
    ASSERT_EQ(unlink(name), 0);
    FILE* writer = host_temp_writer(descriptor);
    ASSERT_NE(writer, nullptr);
    fputs("#define N 2\n", writer);
    // The descriptor is adopted after this close, so closing the writer must leave the descriptor
    // itself open.
    ASSERT_EQ(fclose(writer), 0);
    // Another file put under the name is never read in its place.
    write_file(name, "substituted\n");
    host_file_adopt(name, descriptor);

    char buffer[64];
    for (int round = 0; round < 2; ++round) {  // each opening starts at the start
        int reader = host_file_open(name);
        ASSERT_GE(reader, 0);
        // The second opening is refused while reader is live. The close at the end of the round
        // lifts that, or round two could not open the name.
        EXPECT_LT(host_file_open(name), 0);  // one live opening at a time
        int32_t got = host_file_read(reader, buffer, sizeof buffer);
        // A failed read returns a negative count, which would turn into a huge length in the
        // string constructor, so it is taken as zero.
        EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "#define N 2\n");
        EXPECT_EQ(host_file_close(reader), 0);
    }
    // After the release the name is an ordinary path again, and the file put there in the meantime
    // is what opens.
    host_file_release_adopted();
    int plain = host_file_open(name);
    ASSERT_GE(plain, 0);
    int32_t got = host_file_read(plain, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "substituted\n");
    host_file_close(plain);
}

// ---------------------------------------------------------------------------
// Kept contents: small files read once and served from memory.

// What reading a descriptor to its end in reads of `chunk` bytes gives.
struct reading {
    std::string text;
    int64_t end_offset;
    int64_t after_end;
    // Lets a whole reading be compared in one check: the text, the end offset and the bytes after
    // the end.
    bool operator==(const reading&) const = default;
};

reading read_through(const std::string& name, uint32_t chunk) {
    // The offsets stay at -1 when the file cannot be opened. Callers that need a successful
    // reading test end_offset, since an empty text is also what an empty file gives.
    reading r{"", -1, -1};
    const int fd = host_file_open(name.c_str());
    if (fd < 0) return r;
    std::vector<char> buffer(chunk);
    for (int32_t n; (n = host_file_read(fd, buffer.data(), chunk)) > 0;)
        r.text.append(buffer.data(), n);
    // Both questions are put to the descriptor, so they must come before the close.
    r.end_offset = host_file_tell(fd);
    r.after_end = host_file_bytes_after_end(fd);
    host_file_close(fd);
    return r;
}

class HostKeptFiles : public HostTest {
  protected:
    void TearDown() override {
        // Keeping is a setting of the whole process. It is switched off, which also forgets the
        // kept texts, before the base class removes the directory, so that later tests read the
        // system again.
        host_file_keep_contents(false);
        HostTest::TearDown();
    }
};

// The first kept opening and a later one read exactly what the file gives
// read from the system, whatever the reads' size: line ends across reads
// and read-ahead blocks, a Ctrl-Z and the bytes it cuts off.
TEST_F(HostKeptFiles, ReadLikeTheFile) {
    // The 65535 letters put the carriage return at offset 65535 and its line feed at 65536, so the
    // pair straddles a 64 KiB edge. The hundred letters at the end stand behind a Ctrl-Z.
    const std::string block_edge = std::string(65535, 'a') + "\r\nb\r" + std::string(65534, 'c') +
                                   "\rd\r\n\032" + std::string(100, 'z');
    const std::string contents[] = {
        "", "a\r\nb\r\n", "a\rb\rc\r", "a\r\r\nb\n\r", "ab\r\ncd\032ef\r\n", "\032", block_edge,
    };
    const std::string name = (dir_ / "h.h").string();
    // Reads of one byte separate the two characters of a line end; 65536 asks for a whole block at
    // once.
    for (uint32_t chunk : {1u, 2u, 3u, 4096u, 65536u}) {
        for (const std::string& raw : contents) {
            const std::string what =
                std::to_string(raw.size()) + " bytes in reads of " + std::to_string(chunk);
            write_file(name, raw);
            // The same name is used in all rounds. Switching off forgets the text kept in the
            // round before; without this the reference reading could come from memory instead of
            // the file just written.
            host_file_keep_contents(false);
            const reading from_file = read_through(name, chunk);
            ASSERT_GE(from_file.end_offset, 0) << what;
            host_file_keep_contents(true);
            EXPECT_EQ(read_through(name, chunk), from_file) << what << ", first opening";
            ASSERT_TRUE(host_file_known(name.c_str())) << what;
            // The disk now holds other text, so an equal reading below can come only from memory.
            write_file(name, "changed\n");  // read as first seen
            EXPECT_EQ(read_through(name, chunk), from_file) << what << ", later opening";
        }
    }
    EXPECT_TRUE(host_file_read_by_run(name.c_str()));
    EXPECT_FALSE(host_file_known((dir_ / "other.h").c_str()));
}

// Descriptors on one kept name (a file that includes itself) each keep
// their own offset, and seek, tell and reads past the end answer as on a
// file read from the system.
TEST_F(HostKeptFiles, DescriptorsOnOneNameAreIndependent) {
    const std::string name = (dir_ / "r.h").string();
    write_file(name, "one\r\ntwo\rthree\n\032tail");
    // Plays one script of opens, reads and seeks with keeping off or on and returns a log. The two
    // logs must be equal, so the plain file defines the right answers.
    auto run = [&](bool keep) {
        host_file_keep_contents(keep);
        std::vector<std::string> log;
        const int a = host_file_open(name.c_str());
        const int b = host_file_open(name.c_str());
        EXPECT_GE(a, 0);
        EXPECT_GE(b, 0);
        EXPECT_NE(a, b);
        char buffer[64];
        auto read = [&](int fd, uint32_t count) {
            const int32_t n = host_file_read(fd, buffer, count);
            // Logs which of the two descriptors was read, as 1 for a and 0 for b, not its number,
            // because the numbers may differ between the two runs.
            log.push_back(std::to_string(fd == a) + "read " + std::string(buffer, n > 0 ? n : 0) +
                          " @" + std::to_string(host_file_tell(fd)));
        };
        read(a, 4);
        read(b, 2);
        read(a, 4);
        log.push_back("seek " + std::to_string(host_file_seek(b, 7)));
        read(b, 3);
        read(a, 64);
        read(a, 64);
        log.push_back("after " + std::to_string(host_file_bytes_after_end(a)));
        log.push_back("seek past " + std::to_string(host_file_seek(b, 100)));
        read(b, 8);
        log.push_back("seek back " + std::to_string(host_file_seek(b, 0)));
        EXPECT_EQ(host_file_close(a), 0);
        // Closing a must not disturb b, which still reads the text after it.
        read(b, 64);
        EXPECT_EQ(host_file_close(b), 0);
        EXPECT_EQ(host_file_known(name.c_str()), keep);
        return log;
    };
    const std::vector<std::string> from_file = run(false);
    EXPECT_EQ(run(true), from_file);
    // Four characters were delivered but the offset is 5: the line end takes two bytes in the file
    // and arrives as one character, and tell counts the file's bytes.
    EXPECT_EQ(from_file[0], "1read one\n @5");
}

// A file over the size kept is read from the system at every opening;
// one at the size is kept. Forgetting makes every name ask the system again.
TEST_F(HostKeptFiles, OnlySmallFilesAreKept) {
    host_file_keep_contents(true);
    const std::string large = (dir_ / "large.h").string();
    const std::string small = (dir_ / "small.h").string();
    // The limit is 1 << 20, or 1048576 bytes. One byte more is not kept; the small file, exactly
    // at the limit, is.
    write_file(large, std::string((1 << 20) + 1, 'x'));
    write_file(small, std::string(1 << 20, 'y'));
    EXPECT_EQ(read_through(large, 65536).text, std::string((1 << 20) + 1, 'x'));
    EXPECT_FALSE(host_file_known(large.c_str()));
    // Changed after the first reading: the new text must appear, since a file that is not kept is
    // read from the system again.
    write_file(large, "new\r\n");
    EXPECT_EQ(read_through(large, 65536).text, "new\n");
    EXPECT_EQ(read_through(small, 65536).text, std::string(1 << 20, 'y'));
    EXPECT_TRUE(host_file_known(small.c_str()));
    // With the file gone, the next reading can succeed only from memory. Once keeping is off, the
    // same name fails to open.
    fs::remove(small);
    EXPECT_EQ(read_through(small, 65536).text.size(), size_t{1} << 20);
    host_file_keep_contents(false);
    EXPECT_FALSE(host_file_known(small.c_str()));
    EXPECT_LT(host_file_open(small.c_str()), 0);
}

// An adopted name is read through its descriptor even when a file of that
// name is kept.
TEST_F(HostKeptFiles, AdoptedNameComesFirst) {
    host_file_keep_contents(true);
    const std::string name = (dir_ / "a.h").string();
    write_file(name, "kept\n");
    EXPECT_EQ(read_through(name, 64).text, "kept\n");
    char temp[256];
    snprintf(temp, sizeof temp, "%s", (dir_ / "cpXXXXXX").c_str());
    const int descriptor = host_make_temp_descriptor(temp, sizeof temp);
    ASSERT_GE(descriptor, 0);
    // Written straight through the descriptor, which leaves its offset at 8. The reading must
    // still begin at the first byte.
    ASSERT_EQ(write(descriptor, "adopted\n", 8), 8);
    host_file_adopt(name.c_str(), descriptor);
    EXPECT_EQ(read_through(name, 64).text, "adopted\n");
    host_file_release_adopted();
    // The kept text is back after the release, so adopting a name hides its kept contents without
    // discarding them.
    EXPECT_EQ(read_through(name, 64).text, "kept\n");
}

// An output is put in place only when written whole and when it is no file
// the run has read; a device is written in place.
TEST_F(HostTest, OutputReplacesItsTargetOnlyWhenComplete) {
    struct output_case {
        const char* name;
        bool read_first;  // the target was opened for reading before
        bool discard;     // the run fails before the end
        host_output_result result;
        const char* left;  // the target's text afterwards
    };
    const output_case cases[] = {
        {"done", false, false, HOST_OUTPUT_DONE, "new"},
        {"read by the run", true, false, HOST_OUTPUT_READ_BY_RUN, "old"},
        {"discarded", false, true, HOST_OUTPUT_DONE, "old"},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target = dir_ / "out" / "o.f";
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        write_file(target, "old");
        // Opening the target for reading is enough to mark it, even though nothing is read. The
        // close must then refuse to replace it.
        if (c.read_first) host_file_close(host_file_open(target.c_str()));
        FILE* output = host_output_open(target.c_str());
        ASSERT_NE(output, nullptr);
        fputs("new", output);
        if (c.discard) {
            host_output_discard(output);
        } else {
            EXPECT_EQ(host_output_close(output), c.result);
        }
        EXPECT_EQ(read_file(target), c.left);
        // Counts the directory's entries: only the target may be left, whichever way the output
        // ended, so no working file stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
    }
    FILE* null = host_output_open("/dev/null");
    ASSERT_NE(null, nullptr);
    fputs("text", null);
    EXPECT_EQ(host_output_close(null), HOST_OUTPUT_DONE);
    FILE* full = host_output_open("/dev/full");
    ASSERT_NE(full, nullptr);
    // Writes to /dev/full fail for lack of space. This short text sits in the stream's buffer
    // first, so the failure comes out at the close, which has to report it.
    fputs("text", full);
    EXPECT_EQ(host_output_close(full), HOST_OUTPUT_WRITE_FAILED);
}

// An appending output starts as a copy of its target (none when missing) and
// replaces it whole or not at all; a device is appended to in place.
TEST_F(HostTest, AppendingOutputKeepsTheOldTextWholeOrNotAtAll) {
    struct append_case {
        const char* name;
        const char* old;  // null: no target yet
        bool discard;
        const char* left;  // null: still no target
    };
    const append_case cases[] = {
        {"appended", "old\n", false, "old\nnew\n"},
        {"made", nullptr, false, "new\n"},
        {"discarded", "old\n", true, "old\n"},
        {"discarded, never made", nullptr, true, nullptr},
    };
    for (const append_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        fs::path target = dir_ / "out" / "deps.d";
        if (c.old != nullptr) write_file(target, c.old);
        FILE* output = host_output_open_appending(target.c_str());
        ASSERT_NE(output, nullptr);
        fputs("new\n", output);
        if (c.discard) {
            host_output_discard(output);
        } else {
            EXPECT_EQ(host_output_close(output), HOST_OUTPUT_DONE);
        }
        // When there was no target, a discarded output must not create one, not even an empty one.
        EXPECT_EQ(fs::exists(target), c.left != nullptr);
        if (c.left != nullptr) {
            EXPECT_EQ(read_file(target), c.left);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()),
                  c.left != nullptr ? 1 : 0);
    }
    // A directory in the target's place cannot be copied: nothing is made.
    fs::create_directories(dir_ / "out" / "sub.d");
    EXPECT_EQ(host_output_open_appending((dir_ / "out" / "sub.d").c_str()), nullptr);
    FILE* null = host_output_open_appending("/dev/null");
    ASSERT_NE(null, nullptr);
    fputs("text", null);
    EXPECT_EQ(host_output_close(null), HOST_OUTPUT_DONE);
}

TEST_F(HostTest, TemporaryFileRefusesBadTemplates) {
    char no_x[64];
    snprintf(no_x, sizeof no_x, "%s", (dir_ / "cpfixed").c_str());
    EXPECT_EQ(host_make_temp(no_x, sizeof no_x), nullptr);

    // Not terminated within the stated capacity: refused without reading on.
    char unterminated[] = "cpXXXXXX";
    EXPECT_EQ(host_make_temp(unterminated, 4), nullptr);

    char missing_dir[256];
    snprintf(missing_dir, sizeof missing_dir, "%s", (dir_ / "none" / "cpXXXXXX").c_str());
    EXPECT_EQ(host_make_temp(missing_dir, sizeof missing_dir), nullptr);
    // Refusing a template must leave nothing behind, neither a file named cpfixed nor a newly made
    // "none" directory.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST(HostFileName, StartsAfterTheLastSeparator) {
    struct name_case {
        const char* path;
        size_t start;
    };
    // Slash, backslash and colon all count as separators, and the last one of any kind decides: in
    // "a/b\\c:d.h" that is the colon at 5, so the name starts at 6. A path ending in a separator
    // has an empty name.
    const name_case cases[] = {
        {"dir/prog.f", 4}, {"a\\b\\c.f", 4}, {"c:x.f", 2}, {"a/b\\c:d.h", 6},
        {"plain.f", 0},    {"dir/", 4},      {"", 0},      {"/abs", 1},
    };
    for (const name_case& c : cases) {
        // Compares pointers, not text: the result must point into the string passed in.
        EXPECT_EQ(host_file_name_start(c.path), c.path + c.start) << c.path;
    }
    // For an editable path the result can be written through, so a null stored there cuts the name
    // off and leaves the directory.
    char editable[] = "dir/sub/x.F";
    *host_file_name_start(editable) = '\0';
    EXPECT_STREQ(editable, "dir/sub/");
}

// ---------------------------------------------------------------------------
// Crash report and interrupts, each in a child process.

void touch_bad_address() {
    // Address 16 is the hexadecimal 10 that the report's parameter line must show. volatile keeps
    // the compiler from working out the address or dropping the store.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

void divide_by_zero() {
#if defined(__x86_64__)
    int dividend = 1, divisor = 0;
    // Written in assembly because division by zero is undefined in C++ and could be optimized
    // away. cltd extends the dividend into edx, which idivl needs as its upper half; that is why
    // edx is listed as overwritten.
    asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(divisor) : "edx");
#else
    raise(SIGFPE);
#endif
}

void illegal_instruction() {
    __builtin_trap();
}

void send_bus_error() {
    raise(SIGBUS);
}

std::string self_path() {
    char path[HOST_PATH_MAX];
    // The test calls this in the parent, where a failed expectation is recorded; the child runs
    // the same program, so its report must name the same path.
    EXPECT_TRUE(host_program_path(path, sizeof path));
    return path;
}

TEST_F(HostTest, CrashReportOnStandardError) {
    struct crash_case {
        const char* name;
        void (*crash)();
        int signal_number;
        const char* exception;
        bool continuable;
        // The memory fault is the one case with a parameter, the address that was touched; its
        // presence also sets the expected count line to 1.
        const char* parameter;  // the one parameter line, or null for none
    };
    const crash_case cases[] = {
        {"memory fault", touch_bad_address, SIGSEGV, "Access Violation  (0xb0001)", false,
         "      0: 0000000000000010"},
        {"integer division", divide_by_zero, SIGFPE, "Integer divide by zero  (0x80001)", false,
         nullptr},
        {"undefined instruction", illegal_instruction, SIGILL, "Illegal Instruction  (0x40002)",
         false, nullptr},
        {"sent by a process", send_bus_error, SIGBUS, "Bus Error  (0x7fffa)", true, nullptr},
    };
    const std::string hex16 = "[0-9a-f]{16}";
    for (const crash_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path temp = dir_ / "cp123456";
        write_file(temp, "#define X 1\n");
        child_result r = run_in_child(dir_, [&] {
            // Sets the name of the temporary file that the cleanup hook is to remove. The change
            // is made in the child, so the parent's temp_name stays as it was.
            snprintf(temp_name, sizeof temp_name, "%s", temp.c_str());
            host_install_hooks(cpp_cleanup_files_signal_safe);
            c.crash();
        });
        // After the report the process must still die of the signal itself, not exit with a code,
        // so a parent process sees the real cause.
        ASSERT_TRUE(WIFSIGNALED(r.status)) << r.err;
        EXPECT_EQ(WTERMSIG(r.status), c.signal_number);
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_EQ(r.out, "");

        std::vector<std::string> lines = split_lines(r.err);
        // An empty string marks a line whose content varies; the comparison loop passes over it
        // and a separate check below covers it.
        std::vector<std::string> expected = {
            "Program Exception:",
            "  Program: " + self_path(),
            "",  // command line, checked below
            "",  // address, checked below
            std::string("  Exception was: ") + c.exception,
            std::string("  Exception is") + (c.continuable ? "" : " non") + " continueable",
            "  Addition record pointer: 0000000000000000",
            std::string("  Exception param count: ") + (c.parameter ? "1" : "0"),
        };
        if (c.parameter) expected.push_back(c.parameter);
        expected.push_back("  Register context:");
        // Six register lines follow the fixed part: 16 lines in all with a parameter, 15 without.
        // An ASSERT, because the checks below index into lines.
        ASSERT_EQ(lines.size(), expected.size() + 6) << r.err;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (!expected[i].empty()) {
                EXPECT_EQ(lines[i], expected[i]);
            }
        }
        EXPECT_NE(lines[2].find("  Command Line: "), std::string::npos);
        EXPECT_NE(lines[2].find("host_test"), std::string::npos) << lines[2];

        // The address is where the instruction was: the saved RIP.
        std::smatch at, control;
        ASSERT_TRUE(std::regex_match(lines[3], at, std::regex("  At Address: (" + hex16 + ")")));
        const std::string reg = ": " + hex16;
        size_t r0 = expected.size();
        ASSERT_TRUE(std::regex_match(lines[r0], std::regex("   RFlags" + reg)));
        ASSERT_TRUE(
            std::regex_match(lines[r0 + 1], control,
                             std::regex("   CS:  " + hex16 + "  RIP: (" + hex16 +
                                        ")(  SS:  " + hex16 + ")?  RSP" + reg + "  RBP" + reg)));
        // Both are first capture groups, the reported address and RIP, so the two lines of the
        // report must agree on where the program stopped.
        EXPECT_EQ(control[1], at[1]);
        EXPECT_TRUE(std::regex_match(lines[r0 + 2], std::regex("   RAX" + reg + "  RBX" + reg +
                                                               "  RCX" + reg + "  RDX" + reg)));
        EXPECT_TRUE(std::regex_match(lines[r0 + 3], std::regex("   RSI" + reg + "  RDI" + reg)));
        EXPECT_TRUE(std::regex_match(
            lines[r0 + 4],
            std::regex("   R8:  " + hex16 + "  R9:  " + hex16 + "  R10" + reg + "  R11" + reg)));
        EXPECT_TRUE(std::regex_match(lines[r0 + 5], std::regex("   R12" + reg + "  R13" + reg +
                                                               "  R14" + reg + "  R15" + reg)));
    }
}

TEST_F(HostTest, TerminationRemovesTemporaryFileAndEnds) {
    struct end_case {
        int signal_number;
        bool ignored_before;  // an ignored signal stays ignored
    };
    const end_case cases[] = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},
                              {SIGQUIT, false}, {SIGPIPE, false}, {SIGXFSZ, false},
                              {SIGALRM, false}, {SIGUSR1, false}, {SIGUSR2, false},
                              {SIGHUP, true},   {SIGPIPE, true}};
    for (const end_case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number) + std::string(c.ignored_before ? " ignored" : ""));
        fs::path temp = dir_ / "cpCCCCCC";
        write_file(temp, "x");
        fs::create_directories(dir_ / "o");
        fs::path target = dir_ / "o" / "out.f";
        write_file(target, "old");
        child_result r = run_in_child(dir_, [&] {
            // Must come before host_install_hooks, which has to find the signal ignored in order
            // to leave it so.
            if (c.ignored_before) signal(c.signal_number, SIG_IGN);
            // No core file from SIGQUIT in the test's directory.
            struct rlimit no_core {};
            setrlimit(RLIMIT_CORE, &no_core);
            host_install_hooks(cpp_cleanup_files_signal_safe);
            snprintf(temp_name, sizeof temp_name, "%s", temp.c_str());
            FILE* output = host_output_open(target.c_str());
            fputs("new", output);
            // Pushes the partial text out of the stream's buffer, so the old target is shown to
            // survive even when new text has really been written.
            fflush(output);
            raise(c.signal_number);
            // Reached only when the signal is ignored; in the other cases raise does not return.
            // The child then discards its output and exits with 0.
            host_output_discard(output);
        });
        // The unfinished output never replaces the old file.
        EXPECT_EQ(read_file(target), "old");
        auto files = std::distance(fs::directory_iterator(dir_ / "o"), fs::directory_iterator());
        if (c.ignored_before) {
            EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
            // An ignored signal must not trigger the cleanup either, so the temporary file is
            // still there.
            EXPECT_TRUE(fs::exists(temp));
            EXPECT_EQ(files, 1);
        } else {
            EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.signal_number) << r.status;
            EXPECT_FALSE(fs::exists(temp));
            EXPECT_EQ(files, 1);  // only out.f
        }
        // Unlike a crash, being told to end prints no report.
        EXPECT_EQ(r.err, "");
    }
}

// ---------------------------------------------------------------------------
// Help.

TEST_F(HostTest, HelpThroughThePager) {
    // The stand-in pager copies its standard input and exits with a status.
    fs::path capture = dir_ / "pager_input";
    // The script must be called "more" and be executable to be found through PATH. It names
    // /bin/cat in full, because PATH holds nothing but the script's own directory when it runs.
    auto make_pager = [&](int status) {
        fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        write_file(bin / "more", "#!/bin/sh\n/bin/cat > '" + capture.string() + "'\nexit " +
                                     std::to_string(status) + "\n");
        fs::permissions(bin / "more", fs::perms::owner_all);
        return bin;
    };
    const std::string beside_qrx = fs::path(QRX_BINARY).parent_path() / "qrx";
    // Longer than HOST_PATH_MAX, so no help file path can be built from it and the built-in text
    // has to serve.
    const std::string deep = "/" + std::string(HOST_PATH_MAX, 'd') + "/qrx";
    const std::string lost = "cannot open qrx_hlp.txt\" to get help text";
    // An installed program finds its help file under ../share/qrx/.
    const fs::path installed = dir_ / "prefix";
    fs::create_directories(installed / "bin");
    fs::create_directories(installed / "share" / "qrx");
    const std::string installed_text = "the installed help\n";
    write_file(installed / "share" / "qrx" / HOST_HELP_FILE, installed_text);
    const std::string help_text = read_file(fs::path(QRX_SOURCE_DIR) / "host" / HOST_HELP_FILE);
    ASSERT_FALSE(help_text.empty());
    // The built-in text must equal the help file in the source tree, which lets help_text be the
    // expected value for both sources.
    ASSERT_EQ(std::string(host_help_text, host_help_length), help_text);

    struct help_case {
        const char* name;
        std::optional<std::string> program;
        int pager_status;  // -1: no pager on PATH
        const std::string* message;
        const std::string* shown;  // the text the pager read, null: none
    };
    // Without a help file the built-in text is shown.
    const help_case cases[] = {
        {"shown", beside_qrx, 0, nullptr, &help_text},
        {"pager fails", beside_qrx, 3, &lost, &help_text},
        {"no pager", beside_qrx, -1, &lost, nullptr},
        {"installed", (installed / "bin" / "qrx").string(), 0, nullptr, &installed_text},
        {"help file missing", (dir_ / "prog").string(), 0, nullptr, &help_text},
        {"built-in, pager fails", (dir_ / "prog").string(), 3, &lost, &help_text},
        {"built-in, no pager", (dir_ / "prog").string(), -1, &lost, nullptr},
        {"directory too long", deep, 0, nullptr, &help_text},
        {"program path unknown", std::nullopt, 0, nullptr, &help_text},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "bin");
        // A capture left from the row before would look as if the pager had run in this one.
        fs::remove(capture);
        // Without a pager, PATH is the fixture directory itself, which holds no file named "more".
        fs::path path = c.pager_status < 0 ? dir_ : make_pager(c.pager_status);
        child_result r = run_in_child(dir_, [&] {
            setenv("PATH", path.c_str(), 1);
            host_show_help_for(c.program ? c.program->c_str() : nullptr);
            msg_print_messages(stderr, true);
        });
        ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
        // The capture exists exactly when a pager was started. A pager that reads the text and
        // then exits with 3 leaves one too, yet gives the same message as a missing pager.
        EXPECT_EQ(fs::exists(capture), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(read_file(capture), *c.shown);
        }
        if (c.message) {
            EXPECT_TRUE(reported_system_error(r.err, *c.message)) << r.err;
        } else {
            EXPECT_EQ(r.err.find("cannot open"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
