// Command line: the switches each option sets, the reports for malformed
// options, the debug and trace switches, the directory lists, the value that
// -extend_source consumes, and the refusal of names too long for the buffers.
#include "cpp/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpp/driver.h"
#include "cpp/output.h"
#include "cpp/records.h"
#include "cpp/startup.h"
#include "switch_table.h"
#include "test_preprocessor.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// Fixture whose tests often run several command lines: they call TearDown() and then SetUp()
// between runs, so the two must stay repeatable and exact counterparts. A loop ends with SetUp(),
// which leaves a live state for the TearDown() that the test framework itself calls at the end.
class CommandLineTest : public testing::Test {
  protected:
    void SetUp() override {
        // The switch values are recorded before the initialize calls and written back in
        // TearDown(), so a switch set by one run cannot count as a default in the next.
        for (size_t i = 0; i < SWITCH_COUNT; ++i) defaults_[i] = *all_switches[i].value;
        // These two options are int32_t, while the table reaches only bool values, so they are
        // saved and restored on their own.
        saved_stdc_ = pp.options.stdc_value;
        saved_line_length_ = pp.options.fixed_line_length;
        fe_initialize();
        lex_initialize();
        cpp_initialize(pp);
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char dir[] = "/tmp/qrx-cmdln-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        input_ = make_file("in.f");
    }

    void TearDown() override {
        for (msg_record* m = msg_state.head; m != nullptr; m = m->next) m->printed = 1;
        // The finish calls run in the reverse order of the initialize calls in SetUp().
        cpp_finish(pp);
        lex_terminate();
        fe_terminate();
        cpp_output_flush();
        // Closes only what a run opened. The standard streams are shared by the whole test program
        // and must stay open.
        for (FILE** f : {&output_file, &list_file, &trace_file}) {
            if (*f != nullptr && *f != stdout && *f != stderr) fclose(*f);
        }
        // The globals are reset because the streams just closed would otherwise leave dangling
        // pointers for the next run.
        output_file = stdout;
        list_file = nullptr;
        trace_file = stderr;
        for (size_t i = 0; i < SWITCH_COUNT; ++i) *all_switches[i].value = defaults_[i];
        pp.options.stdc_value = saved_stdc_;
        pp.options.fixed_line_length = saved_line_length_;
        std::string remove_all = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(remove_all.c_str()), 0);
    }

    // Creates an empty file and returns its path, also when creation fails; the failure is then
    // recorded but does not stop the test. A directory inside the name, as in "sub/p.f", has to
    // exist already.
    std::string make_file(const std::string& name) {
        std::string path = dir_ + "/" + name;
        FILE* f = fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) fclose(f);
        return path;
    }

    // Runs the command line on "qrx" and the given arguments.
    bool run(const std::vector<std::string>& arguments) {
        // The strings and the pointer array are members, so whatever points into the arguments
        // stays valid after the return, until the next run replaces them.
        args_ = {"qrx"};
        args_.insert(args_.end(), arguments.begin(), arguments.end());
        argv_.clear();
        // Pointers are taken only once args_ is complete: a vector that grows may move its
        // strings, and the characters of a short string usually move with it.
        for (std::string& a : args_) argv_.push_back(a.data());
        // The closing null pointer is part of argv but not of the count, as for main.
        argv_.push_back(nullptr);
        // The input stream and the copy flag are dropped; the tests look at pp, the switches, the
        // message list and the stream globals instead.
        si_stream input = 0;
        bool copy = false;
        return cpp_start_run(pp, static_cast<int>(args_.size()), argv_.data(), &input, &copy);
    }

    // Stored messages as "severity second: text".
    static std::vector<std::string> messages() {
        // An entry reads, for example, "3 UNREC: Unrecognized option '-M'". Each call also checks
        // that the messages carry no source position, since a command line has none.
        std::vector<std::string> result;
        for (msg_record* m = msg_state.head; m != nullptr; m = m->next) {
            result.push_back(std::to_string(m->severity) + " " + m->second + ": " + m->text);
            EXPECT_TRUE(m->position.line == 0 && m->position.column == 0 &&
                        m->position.stream == 0);
        }
        return result;
    }

    // Names of the switches that differ from their defaults, with the value.
    std::vector<std::string> changed_switches() const {
        // The result follows the order of the table, not that of the options: "/nologo" before
        // "/a" still lists show_banner last.
        std::vector<std::string> result;
        for (size_t i = 0; i < SWITCH_COUNT; ++i) {
            if (*all_switches[i].value != defaults_[i]) {
                result.push_back(std::string(all_switches[i].name) + "=" +
                                 (*all_switches[i].value ? "1" : "0"));
            }
        }
        return result;
    }

    std::string dir_;
    std::string input_;

  private:
    bool defaults_[SWITCH_COUNT] = {};
    int32_t saved_stdc_ = 0;
    int32_t saved_line_length_ = 0;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// Each row: the options (before the input name) and every switch left
// different from its default, in the order of all_switches.
struct switch_case {
    std::vector<std::string> options;
    std::vector<std::string> changed;
};

TEST_F(CommandLineTest, OptionsSetTheirSwitchesAndNothingElse) {
    // Rows with several options pin down their order. "-ansi" after "-p -Q -a -n" leaves the same
    // switches as "-ansi" alone, so it undoes the earlier ones, while "-i" after "-ansi" takes
    // back string_trigraphs.
    const switch_case cases[] = {
        {{"-a"}, {"output_unix_line=0", "output_ansi_line=1"}},
        {{"-ansi"},
         {"output_comments=0", "endif_comments=0", "string_trigraphs=1",
          "user_defined_sys_include=0", "output_unix_line=0", "warn_unix_line=1",
          "dollar_ident=0"}},
        {{"-p", "-Q", "-a", "-n", "-ansi"},
         {"output_comments=0", "endif_comments=0", "string_trigraphs=1",
          "user_defined_sys_include=0", "output_unix_line=0", "warn_unix_line=1",
          "dollar_ident=0"}},
        {{"-noC"}, {"output_comments=0"}},
        {{"-noC", "-C"}, {}},
        {{"-c"}, {"endif_comments=0"}},
        {{"-e"}, {"red_directive_severity=1"}},
        {{"-f"}, {}},
        {{"-g"}, {"separate_tokens=1"}},
        {{"-ansi", "-i"},
         {"output_comments=0", "endif_comments=0", "user_defined_sys_include=0",
          "output_unix_line=0", "warn_unix_line=1", "dollar_ident=0"}},
        {{"-m"}, {"expand_macros=1"}},
        {{"-mxyz"}, {"expand_macros=1"}},
        {{"-m", "-nom"}, {}},
        {{"-n"}, {"compress_newlines=1"}},
        {{"-nologo"}, {"show_banner=0"}},
        {{"-P"}, {"output_unix_line=0"}},
        {{"-a", "-P"}, {"output_unix_line=0"}},
        {{"-p"}, {"pushd_include=1"}},
        {{"-Q"}, {"esc_filename=1"}},
        {{"-w"}, {"warn_comment_pasting=1"}},
        {{"-W"}, {"warn_unix_line=1"}},
        {{"-u"}, {"user_defined_sys_include=0"}},
        {{"-z"}, {"dollar_ident=0"}},
        {{"/nologo", "/a"}, {"output_unix_line=0", "output_ansi_line=1", "show_banner=0"}},
        // Accepted without effect.
        {{"-afoo", "-nfoo", "-ufoo", "-q", "-undef", "-x", "-xs", "-xd"}, {}},
        {{"-db", "-dbs", "-dbt", "-dbv", "-db=3", "-t", "-tl", "-d", "-dl"}, {}},
    };
    for (const switch_case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(input_);
        std::string label = testing::PrintToString(c.options);
        ASSERT_TRUE(run(args)) << label;
        // Comparing the whole list catches an extra switch as well as a missing one.
        EXPECT_EQ(changed_switches(), c.changed) << label;
        // Options accepted without effect have to be silent too, which separates them from the
        // malformed ones.
        EXPECT_TRUE(messages().empty()) << label;
        TearDown();
        SetUp();
    }
}

TEST_F(CommandLineTest, MalformedOptionsAreReportedAndIgnored) {
    // A lone "-" counts as an option here, not as a file name.
    const std::vector<std::string> unrecognized = {
        "-M", "-Rx", "-T", "-ex", "-lx", "-sx", "-xq", "-Cx", "-", "-qq", "-Z", "/Z", "-extend"};
    // Malformed options that begin with a lower-case d or t get the debug message, even "-temp="
    // without a value; "-T" above gets the general one.
    const std::vector<std::string> bad_debug = {"-dx", "-dbq", "-dlx", "-tq", "-temp=", "-tlx"};
    std::vector<std::string> args = unrecognized;
    args.insert(args.end(), bad_debug.begin(), bad_debug.end());
    args.push_back(input_);
    // All the malformed options share one run, which still succeeds, so the messages must come in
    // the order of the arguments.
    ASSERT_TRUE(run(args));

    std::vector<std::string> expected;
    for (const std::string& a : unrecognized) {
        expected.push_back("3 UNREC: Unrecognized option '" + a + "'");
    }
    for (const std::string& a : bad_debug) {
        expected.push_back("3 BADDEBUG: Unknown debug option '" + a + "'");
    }
    EXPECT_EQ(messages(), expected);
    EXPECT_TRUE(changed_switches().empty());
}

TEST_F(CommandLineTest, DebugAndTraceOptions) {
    struct debug_case {
        const char* option;
        uint8_t lex_debug;
        uint8_t lex_trace;
    };
    // A bare "-d" or "-t" acts like "-dl" or "-tl"; "-db" is accepted but touches neither lexer
    // switch.
    const debug_case cases[] = {
        {"-d", 1, 0}, {"-dl", 1, 0}, {"-db", 0, 0}, {"-t", 0, 1}, {"-tl", 0, 1},
    };
    for (const debug_case& c : cases) {
        ASSERT_TRUE(run({c.option, input_})) << c.option;
        EXPECT_EQ(fe_switch[FE_LEX_DEBUG], c.lex_debug) << c.option;
        EXPECT_EQ(fe_switch[FE_LEX_TRACE], c.lex_trace) << c.option;
        // Without a file the trace stream stays where it was.
        EXPECT_EQ(fe_trace_stream, stdout) << c.option;
        EXPECT_EQ(trace_file, stderr) << c.option;
        TearDown();
        SetUp();
    }

    // -tl= opens a trace file and makes it the trace stream; a second one is
    // ignored.
    std::string trace = dir_ + "/trace.txt";
    std::string second = dir_ + "/second.txt";
    ASSERT_TRUE(run({"-tl=" + trace, "-t=" + second, input_}));
    EXPECT_EQ(fe_switch[FE_LEX_TRACE], 1);
    ASSERT_NE(trace_file, stderr);
    EXPECT_EQ(fe_trace_stream, trace_file);
    // access gives nonzero for a missing file, so the second name was never even created.
    EXPECT_NE(access(second.c_str(), F_OK), 0);
}

TEST_F(CommandLineTest, NoShortcutsSwitchComesOnlyFromTheEnvironment) {
    // No option sets it, the traces included; the variable does when it is
    // not empty.
    for (const char* option : {"-d", "-t", "-db"}) {
        ASSERT_TRUE(run({option, input_})) << option;
        EXPECT_EQ(fe_switch[FE_NO_SHORTCUTS], 0) << option;
        TearDown();
        SetUp();
    }
    struct env_case {
        const char* value;
        uint8_t expected;
    };
    for (const env_case& c : {env_case{"", 0}, env_case{"1", 1}, env_case{"0", 1}}) {
        // The variable is removed again before the first assertion, because a failing ASSERT
        // leaves the test at once and would pass the setting on to later tests. "0" turns the
        // switch on: only emptiness counts, not the value.
        setenv("QRX_NO_SHORTCUTS", c.value, 1);
        const bool ok = run({input_});
        unsetenv("QRX_NO_SHORTCUTS");
        ASSERT_TRUE(ok) << '"' << c.value << '"';
        EXPECT_EQ(fe_switch[FE_NO_SHORTCUTS], c.expected) << '"' << c.value << '"';
        EXPECT_TRUE(messages().empty()) << '"' << c.value << '"';
        TearDown();
        SetUp();
    }
}

TEST_F(CommandLineTest, DirectoryListsFromOptionsAndInput) {
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
    std::string input = make_file("sub/p.f");
    ASSERT_TRUE(run({"-Ia", "-I", "-Sc", "-Ib/", "-S", "-Sd:", input}));
    ASSERT_NE(pp.include_dirs, nullptr);
    ASSERT_NE(pp.system_dirs, nullptr);
    // Entry 0 is the directory of the input, and the -I directories follow in their own order,
    // whatever -S options stand between them. A bare "-I" or "-S" adds no entry. A slash is
    // appended to "a" but not to "b/" or "d:".
    EXPECT_EQ(std::string(pp.include_dirs[0]), dir_ + "/sub/");
    ASSERT_NE(pp.include_dirs[1], nullptr);
    ASSERT_NE(pp.include_dirs[2], nullptr);
    EXPECT_EQ(std::string(pp.include_dirs[1]), "a/");
    EXPECT_EQ(std::string(pp.include_dirs[2]), "b/");
    EXPECT_EQ(pp.include_dirs[3], nullptr);
    // Checked first because building a std::string from a null pointer is undefined.
    ASSERT_NE(pp.system_dirs[0], nullptr);
    ASSERT_NE(pp.system_dirs[1], nullptr);
    EXPECT_EQ(std::string(pp.system_dirs[0]), "c/");
    EXPECT_EQ(std::string(pp.system_dirs[1]), "d:");
    EXPECT_EQ(pp.system_dirs[2], nullptr);
    TearDown();
    SetUp();

    // An input named without a directory leaves entry 0 empty; with no -I
    // or -S both lists end at once.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The result is kept until the old working directory is back, so a failed run cannot leave
    // later tests in a directory that TearDown() removes.
    bool ok = run({"in.f"});
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(pp.include_dirs[0], "");
    EXPECT_EQ(pp.include_dirs[1], nullptr);
    EXPECT_EQ(pp.system_dirs[0], nullptr);
}

TEST_F(CommandLineTest, ExtendSourceConsumesItsValue) {
    // Were "132" a file argument it would be the input, which does not exist.
    ASSERT_TRUE(run({"-extend_source", "132", input_}));
    EXPECT_EQ(pp.options.fixed_line_length, 132);
    EXPECT_TRUE(messages().empty());
    TearDown();
    SetUp();

    // As the last argument the option has no value to consume: it is reported and the length stays
    // at 72.
    ASSERT_TRUE(run({input_, "-extend_source"}));
    EXPECT_EQ(pp.options.fixed_line_length, 72);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"3 UNREC: Unrecognized option '-extend_source'"});
}

TEST_F(CommandLineTest, NamesTooLongForTheBuffersAreRefused) {
    // A name of 1023 characters fits an input buffer of 1024; the listing
    // name made from it (".lis" in place of nothing) does not.
    const std::string long_input(1024, 'x');
    const std::string input_fits(1023, 'y');
    // 1015 characters plus the 9 of "/cpXXXXXX" make 1024, one above the limit of 1023. Dropping
    // one character, as at the end of this test, gives exactly 1023.
    const std::string long_dir(1024 - 9, 'd');  // with "/cpXXXXXX" one too many
    struct long_case {
        std::vector<std::string> args;
        std::string named;
    };
    // "-l" stands before and after the input because the listing name, 1023 + 4 = 1027 characters,
    // must be refused in either order.
    const long_case cases[] = {
        {{long_input}, long_input},
        {{"-l", input_fits}, input_fits},
        {{input_fits, "-l"}, input_fits},
        {{"-temp=" + long_dir, input_}, "-temp=" + long_dir},
    };
    for (const long_case& c : cases) {
        testing::internal::CaptureStderr();
        bool ok = run(c.args);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.named.substr(0, 10);
        // This refusal goes straight to stderr and makes the run fail, unlike malformed options,
        // which are stored as messages.
        EXPECT_EQ(err,
                  "Name too long (more than 1023 characters) in argument '" + c.named + "'.\n");
        EXPECT_EQ(list_file, nullptr);
        TearDown();
        SetUp();
    }

    // One character less for the directory fits.
    ASSERT_TRUE(run({"-temp=" + long_dir.substr(1), input_}));
}

}  // namespace

// The output is made only on a command line without errors, and then beside
// its target: the target itself appears only when the run completes.
TEST_F(CommandLineTest, OutputOnlyOnACommandLineWithoutErrors) {
    struct output_case {
        std::vector<std::string> options;
        // Whether the run is expected to open an output stream of its own.
        bool made;
    };
    const output_case cases[] = {
        {{}, true},          {{"-Z"}, false},      {{"-dx"}, false},
        {{"-tq"}, false},    {{"-DA=x\\"}, false}, {{"-DA=1\n#error"}, false},
        {{"-DA=/*"}, false}, {{"-DA=x\\y"}, true},
    };
    for (const output_case& c : cases) {
        std::string out = dir_ + "/out.f";
        std::vector<std::string> args = c.options;
        args.push_back(input_);
        args.push_back(out);
        testing::internal::CaptureStderr();
        // The run succeeds even for the rejected options; the error shows only in output_file,
        // which then remains stdout.
        ASSERT_TRUE(run(args)) << c.options.size();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(output_file != stdout, c.made) << (c.options.empty() ? "" : c.options[0]);
        // Holds for the accepted rows as well, since no run is completed here.
        EXPECT_NE(access(out.c_str(), F_OK), 0);
        TearDown();
        SetUp();
    }
}
