// Unit tests of the toolkit runtime and the abort routines: start-up and
// shut-down idempotence, the internal-error report in its standard-error
// forms and through the hook, exit handlers, the abort branches, the
// temporary-file clean-up, the trace character printer and the time text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cpp/early_exit.h"
#include "tests/unit/msg_test_support.h"
#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"

using namespace qrx;

namespace {

// Checks the toolkit's start-up, error reporting and process endings by what they leave behind:
// captured standard error, exit status, global state and files on disk. Code that ends the
// process, or runs exit handlers that cannot be taken back, runs in the child process of a death
// test, so its effects on memory do not reach later tests. The Runtime fixture installs the
// driver's hooks, starts the toolkit and clears pending messages and the highest severity, since
// these are global and would leak from one test into the next. Tests that change the environment
// or create files put things back themselves.
template <class F>
std::string capture_stderr(F action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// A temporary file that exists; its name goes into temp_name.
std::string make_temp_file() {
    // mkstemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qrx_runtime_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // Only the existence of the file matters to the tests, so the descriptor is given up at once.
    close(fd);
    return name;
}

bool file_exists(const std::string& name) {
    // F_OK asks only whether the name exists, not whether it may be read or written.
    return access(name.c_str(), F_OK) == 0;
}

class Runtime : public testing::Test {
  protected:
    void SetUp() override {
        cpp_install_hooks();
        fe_initialize();
        discard_messages();
        fe_highest_severity = MSG_NO_ERROR;
        // Saved after the hooks are installed, so that tear-down restores the installed hook even
        // when a test has replaced or dropped it.
        saved_hook_ = fe_report_hook;
    }
    void TearDown() override {
        fe_report_hook = saved_hook_;
        // Must come before fe_terminate, because a message still waiting to be printed would abort
        // the shut-down.
        discard_messages();
        fe_terminate();
    }
    fe_report_fn saved_hook_ = nullptr;
};

TEST(RuntimeTrace, TraceCharWritesReadableForms) {
    // Character 3 has a name of its own, a tab passes through unchanged, and control characters
    // without a name, such as the carriage return, appear as their decimal code. 126 is the last
    // code printed as itself; 127, 200 and negative values are numeric.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "<0>"},     {3, "<EOF>"},   {'\t', "\t"}, {'\n', "<NL>"}, {'\f', "<FF>"},
        {' ', " "},     {'~', "~"},     {'a', "a"},   {1, "<1>"},     {'\r', "<13>"},
        {127, "<127>"}, {200, "<200>"}, {-1, "<-1>"},
    };
    for (const auto& [c, expected] : cases) {
        // The capture copies c into a new variable because a structured binding cannot be captured
        // directly before C++20.
        EXPECT_EQ(capture([c = c](FILE* out) { fe_trace_char(out, c); }), expected) << c;
    }
}

TEST(RuntimeTrace, TimeStringIsTheCalendarFormWithoutNewline) {
    // Compared with the C library's own calendar text of the same second,
    // the local time: no SOURCE_DATE_EPOCH fixes it.
    const char* fixed = getenv("SOURCE_DATE_EPOCH");
    // A copy is needed, since changing the environment may invalidate the pointer that getenv
    // returned.
    const std::string saved = fixed != nullptr ? fixed : "";
    unsetenv("SOURCE_DATE_EPOCH");
    // The destructor restores the variable on each way out, whether by return or by FAIL. It
    // refers to saved, which is declared earlier and so is destroyed later.
    struct restore {
        bool set;
        const std::string& value;
        ~restore() {
            if (set) setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
        }
    } restore_epoch{fixed != nullptr, saved};
    for (int attempt = 0; attempt < 3; ++attempt) {
        time_t before = time(nullptr);
        std::string text = fe_time_string();
        // If the second changed during the call, the text may belong to either one, so the attempt
        // is repeated.
        if (time(nullptr) != before) continue;
        struct tm local;
        char reference[64];
        localtime_r(&before, &local);
        asctime_r(&local, reference);
        EXPECT_EQ(text.size(), 24u);
        // asctime_r ends its text with a newline, which fe_time_string leaves off; that accounts
        // for the length of 24.
        EXPECT_EQ(text + "\n", reference);
        return;
    }
    FAIL() << "clock kept moving";
}

TEST(RuntimeTrace, TimeStringIsTheFixedTimeInUtc) {
    // SOURCE_DATE_EPOCH replaces the clock, read in UTC whatever TZ says;
    // a value that is no valid time leaves the clock.
    const char* fixed = getenv("SOURCE_DATE_EPOCH");
    const std::string saved = fixed != nullptr ? fixed : "";
    const char* zone = getenv("TZ");
    const std::string saved_zone = zone != nullptr ? zone : "";
    // A zone away from UTC makes a local conversion visible: time 0 would read as the evening of
    // 31 December 1969 in New York.
    setenv("TZ", "America/New_York", 1);
    // Makes the C library take up the new TZ value now.
    tzset();
    // An empty expectation means that the clock is used. 86399 is 24 * 3600 - 1, the last second
    // of the first day, and its leading blank and plus sign are accepted. 253402300799 is the last
    // second of year 9999; one more would need a five-digit year and break the fixed width of 24.
    // Negative values and ones with trailing characters are refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "Thu Jan  1 00:00:00 1970"},
        {"1234567890", "Fri Feb 13 23:31:30 2009"},
        {" +86399", "Thu Jan  1 23:59:59 1970"},
        {"253402300799", "Fri Dec 31 23:59:59 9999"},
        {"253402300800", ""},
        {"-1", ""},
        {"1e9", ""},
        {"", ""},
    };
    for (const auto& [value, expected] : cases) {
        setenv("SOURCE_DATE_EPOCH", value.c_str(), 1);
        std::string text = fe_time_string();
        EXPECT_EQ(text.size(), 24u) << value;
        if (!expected.empty()) {
            EXPECT_EQ(text, expected) << value;
        } else {
            // Reading 1e9 only as far as its leading 1 would give a date in 1970, which the
            // present clock cannot.
            EXPECT_EQ(text.find("1970"), std::string::npos) << value << ": " << text;
        }
    }
    // Unset and empty are different states, so each variable is either set to its old value or
    // removed again.
    if (fixed != nullptr) {
        setenv("SOURCE_DATE_EPOCH", saved.c_str(), 1);
    } else {
        unsetenv("SOURCE_DATE_EPOCH");
    }
    if (zone != nullptr) {
        setenv("TZ", saved_zone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(Runtime, SecondInitializeKeepsTheSwitchesAndTraceStream) {
    // The fixture has already started the runtime, so it is ended and started afresh to see the
    // defaults of a real start.
    fe_terminate();
    fe_initialize();
    for (int i = 0; i < FE_SWITCH_COUNT; ++i) {
        EXPECT_EQ(fe_switch[i], i == FE_ERROR_RECOVERY ? 1 : 0) << fe_switch_name[i];
    }
    EXPECT_EQ(fe_trace_stream, stdout);
    FILE* trace = tmpfile();
    // Changes a switch and the stream from their defaults, so that a second initialize that reset
    // them would be noticed.
    fe_set_switch(FE_LEX_TRACE, 1);
    fe_set_trace_stream(trace);
    fe_initialize();
    EXPECT_EQ(fe_switch[FE_LEX_TRACE], 1);
    EXPECT_EQ(fe_trace_stream, trace);
    fe_set_switch(FE_LEX_TRACE, 0);
    // Has to happen before fclose, or the runtime would be left holding a closed stream.
    fe_set_trace_stream(stdout);
    fclose(trace);
}

TEST_F(Runtime, TerminateWithoutStartDoesNothing) {
    // Ends the start made by the fixture, so that the next call finds nothing running.
    fe_terminate();
    // An unprinted message would abort a real shut-down.
    msg_report("pending", "", si_null_position, MSG_WARNING);
    fe_terminate();
    // The message must still be there: a terminate without a start neither prints nor drops it.
    ASSERT_NE(msg_state.head, nullptr);
    EXPECT_STREQ(msg_state.head->text, "pending");
    // Starts the runtime again to balance the terminate in tear-down.
    fe_initialize();
}

TEST_F(Runtime, InternalErrorWithoutHookWritesStandardErrorForms) {
    struct error_case {
        const char* second;
        msg_severity severity;
        const char* expected;
    };
    // Without a second string the report is one line. With one, such as MM, the string stands in
    // brackets and the text moves to an indented second line. Severity 9 matches no known level
    // and is printed as such instead of being refused.
    const std::vector<error_case> cases = {
        {nullptr, MSG_WARNING, "** TKW warning: broken\n"},
        {"", MSG_ERROR, "** TKW error: broken\n"},
        {"MM", MSG_ASSERTION, "** TKW assertion violation [MM]:\n   broken\n"},
        {"X", 9, "** TKW ***BAD SEVERITY*** [X]:\n   broken\n"},
    };
    // With no hook, reports go straight to standard error, and nothing may reach the message list,
    // as the last check confirms.
    fe_report_hook = nullptr;
    for (const error_case& c : cases) {
        std::string err =
            capture_stderr([&] { fe_internal_error("broken", c.second, nullptr, c.severity); });
        EXPECT_EQ(err, c.expected);
    }
    EXPECT_EQ(fe_highest_severity, 9);
    // The recorded severity is a running maximum, so the warning that follows must not lower it.
    fe_highest_severity = MSG_ERROR;
    capture_stderr([] { fe_internal_error("lower", "", nullptr, MSG_WARNING); });
    EXPECT_EQ(fe_highest_severity, MSG_ERROR);
    EXPECT_EQ(msg_state.head, nullptr);
}

TEST_F(Runtime, InternalErrorThroughHookStoresTheMessage) {
    si_position where = {4, 2, 0};
    fe_internal_error("stored text", "NAME", &where, MSG_ERROR);
    fe_internal_error("no position", "MM", nullptr, MSG_SYSTEM_ERROR);
    // Messages are stored in the order of the calls, so the first report is at the head. The
    // assertions stop the test before a null node is read.
    ASSERT_NE(msg_state.head, nullptr);
    ASSERT_NE(msg_state.head->next, nullptr);
    EXPECT_STREQ(msg_state.head->text, "stored text");
    EXPECT_STREQ(msg_state.head->second, "NAME");
    EXPECT_EQ(msg_state.head->position.line, 4u);
    // A null position pointer is stored as the null position, so readers of the list need no
    // special case.
    EXPECT_TRUE(si_is_null_position(msg_state.head->next->position));
    EXPECT_EQ(fe_highest_severity, MSG_SYSTEM_ERROR);
}

// A report that fails inside the hook goes to standard error, and the hook
// stays dropped for the rest of the run.
TEST_F(Runtime, NestedInternalErrorFallsBackToStandardError) {
    // The hook is a plain function pointer, so its lambda can capture nothing; a static vector is
    // still reachable from it. Being static, it also has to be cleared for repeated runs.
    static std::vector<std::string> seen;
    seen.clear();
    fe_report_hook = [](const char* text, const char*, const si_position*, msg_severity) {
        seen.push_back(text);
        fe_internal_error("inner", "X", nullptr, MSG_ERROR);
    };
    std::string err = capture_stderr([] { fe_internal_error("outer", "Y", nullptr, MSG_WARNING); });
    // One entry shows that the inner report did not call the hook again, which would otherwise
    // recurse without end.
    EXPECT_EQ(seen, std::vector<std::string>{"outer"});
    EXPECT_EQ(err, "** TKW error [X]:\n   inner\n");
    EXPECT_EQ(fe_report_hook, nullptr);
    // A third report, made after the nested one has returned, shows that the hook is not put back.
    err = capture_stderr([] { fe_internal_error("later", "", nullptr, MSG_WARNING); });
    EXPECT_EQ(err, "** TKW warning: later\n");
}

TEST_F(Runtime, BadInitBeforeMessageStartIsTheTwoLineForm) {
    fe_report_hook = nullptr;
    // Parameters are set before the code is reported and are matched by their letters: 'f'
    // supplies the first name in the text and 's' the second.
    msg_param_string("fe_initialize", 'f');
    msg_param_string("si_initialize", 's');
    std::string err = capture_stderr([] { msg_report_code(MSG_BADINIT, si_null_position); });
    EXPECT_EQ(err,
              "** TKW assertion violation [BADINIT]:\n   Error in fe_initialize calling "
              "si_initialize\n");
    EXPECT_EQ(fe_highest_severity, MSG_ASSERTION);
}

// Global because a handler is a plain function whose only input is one integer argument.
std::string handler_log;
void log_handler(uintptr_t argument) {
    handler_log += "[" + std::to_string(argument) + "]";
}

// The first run logs [1] and [2] and returns true. Handler 3 is registered too late: the second
// run returns false without calling it, which gives 1 0 at the end.
TEST_F(Runtime, ExitHandlersRunOnceInRegistrationOrder) {
    EXPECT_EXIT(
        {
            fe_add_exit_handler(log_handler, 1);
            fe_add_exit_handler(log_handler, 2);
            bool first = fe_run_exit_handlers();
            fe_add_exit_handler(log_handler, 3);
            bool second = fe_run_exit_handlers();
            fprintf(stderr, "%s %d %d", handler_log.c_str(), first, second);
            std::exit(0);
        },
        testing::ExitedWithCode(0), exactly("[1][2] 1 0"));
}

// The nested call returns false at once to the first handler, and the outer run returns false as
// well because it was not the only one. Handler 7 is still called exactly once.
TEST_F(Runtime, ExitHandlerThatRunsTheHandlersAgainMakesTheRunNotTheOnlyOne) {
    EXPECT_EXIT(
        {
            fe_add_exit_handler(
                [](uintptr_t) { fprintf(stderr, "inner %d ", fe_run_exit_handlers()); }, 0);
            fe_add_exit_handler(log_handler, 7);
            bool outer = fe_run_exit_handlers();
            fprintf(stderr, "%s outer %d", handler_log.c_str(), outer);
            std::exit(0);
        },
        testing::ExitedWithCode(0), exactly("inner 0 [7] outer 0"));
}

// Each entry into the abort takes the next, simpler branch; the closing line
// appears only after a severity above fatal error.
TEST_F(Runtime, InternalErrorExitBranches) {
    struct branch_case {
        const char* name;
        int reentries_in_handler;  // 0: handler returns; 1: handler aborts again
        bool flush_hook;
        bool flush_reenters;
        msg_severity severity;
        const char* expected;
    };
    // In the last case the first abort runs the handler (H), whose own abort is the second entry
    // and calls the flush hook (F); the abort in that hook is the third entry, which can only
    // print the fixed line. With a single entry the flush hook is not called, so no F appears. The
    // fourth case has no closing line because MSG_ERROR is not above fatal error.
    const std::vector<branch_case> cases = {
        {"handlers only", 0, true, false, MSG_FATAL_ERROR, "H\n"},
        {"handlers, system error", 0, true, false, MSG_SYSTEM_ERROR,
         "H\n[ Aborting due to internal error. ]\n"},
        {"second entry flushes", 1, true, false, MSG_ASSERTION,
         "H\nF\n[ Aborting due to internal error. ]\n"},
        {"second entry without hook", 1, false, false, MSG_ERROR,
         "H\n[ Cannot print messages. ]\n"},
        {"third entry", 1, true, true, MSG_SYSTEM_ERROR,
         "H\nF\n[ Cannot print messages. ]\n[ Aborting due to internal error. ]\n"},
    };
    for (const branch_case& c : cases) {
        // Static so that the lambdas without captures can read it; the child process gets the
        // value set just before it starts.
        static const branch_case* current;
        current = &c;
        // Each case needs its own process, since fe_abort ends it and the count of entries would
        // otherwise carry over.
        EXPECT_EXIT(
            {
                fe_add_exit_handler(
                    [](uintptr_t) {
                        fputs("H\n", stderr);
                        if (current->reentries_in_handler) fe_abort();
                    },
                    0);
                fe_flush_hook = nullptr;
                if (c.flush_hook) {
                    fe_flush_hook = [] {
                        fputs("F\n", stderr);
                        if (current->flush_reenters) fe_abort();
                    };
                }
                fe_highest_severity = c.severity;
                fe_abort();
            },
            testing::ExitedWithCode(1), exactly(c.expected))
            << c.name;
    }
}

TEST_F(Runtime, AbortPrintsPendingMessagesAndRemovesTheTemporaryFile) {
    // Created in the parent, while only the child puts the name into temp_name. The file system is
    // shared, so the parent can see the removal.
    std::string name = make_temp_file();
    EXPECT_EXIT(
        {
            snprintf(temp_name, sizeof temp_name, "%s", name.c_str());
            msg_report("pending", "TEST", si_null_position, MSG_WARNING);
            fe_abort();
        },
        testing::ExitedWithCode(1), exactly("\n** warning TEST: pending.\n\n"));
    EXPECT_FALSE(file_exists(name));
    // Keeps a failed test from leaving its file behind; after a success there is nothing left to
    // unlink.
    unlink(name.c_str());
}

// Without the driver's hook the toolkit's abort still ends the process with
// status 1, leaving the driver's files alone.
TEST_F(Runtime, AbortWithoutTheDriversHookEndsWithStatusOne) {
    std::string name = make_temp_file();
    EXPECT_EXIT(
        {
            fe_abort_hook = nullptr;
            snprintf(temp_name, sizeof temp_name, "%s", name.c_str());
            fe_highest_severity = MSG_SYSTEM_ERROR;
            fe_abort();
        },
        testing::ExitedWithCode(1), exactly("[ Aborting due to internal error. ]\n"));
    // Removing the driver's file is the work of the driver's hook, so without it the file has to
    // survive and the test deletes it itself.
    EXPECT_TRUE(file_exists(name));
    unlink(name.c_str());
}

TEST_F(Runtime, SafeAllocFailureReportsOutOfMemory) {
    void* p = fe_safe_alloc(3, 5);
    ASSERT_NE(p, nullptr);
    // Writes the last of the 3 * 5 = 15 bytes, index 14, so that a memory checker would notice a
    // block that is too small.
    static_cast<char*>(p)[14] = 'x';
    std::free(p);
    // A request for zero elements still has to give a non-null pointer, so callers can take null
    // as a sign of failure alone.
    void* empty = fe_safe_alloc(0, 8);
    EXPECT_NE(empty, nullptr);
    std::free(empty);
    // The true product does not fit in size_t. Even wrapped, with 64 bits, (2^63 - 1) * 4 becomes
    // 2^64 - 4, still far more than can be allocated. The failure ends the process, hence the
    // child.
    EXPECT_EXIT(fe_safe_alloc(SIZE_MAX / 2, 4), testing::ExitedWithCode(1),
                exactly("Ran out of memory\n[ Aborting due to internal error. ]\n"));
}

TEST(RuntimeCleanup, CleanupRemovesTheNamedTemporaryFile) {
    // Both clean-up routines must behave alike, so they go through the same steps.
    for (void (*cleanup)() : {cpp_cleanup_files, cpp_cleanup_files_signal_safe}) {
        std::string name = make_temp_file();
        snprintf(temp_name, sizeof temp_name, "%s", name.c_str());
        cleanup();
        EXPECT_FALSE(file_exists(name));
        // The buffer still names the removed file: a second clean-up is harmless.
        cleanup();
        // With the name blanked there is no file to remove, and the call must simply return.
        temp_name[0] = '\0';
        cleanup();
    }
}

TEST(RuntimeCleanup, FatalExitCleansUpAndUsesTheStatus) {
    std::string name = make_temp_file();
    // The given status has to reach the caller unchanged, and nothing may be written to standard
    // error on the way.
    EXPECT_EXIT(
        {
            snprintf(temp_name, sizeof temp_name, "%s", name.c_str());
            cpp_fatal_exit(3);
        },
        testing::ExitedWithCode(3), exactly(""));
    // Checked in the parent after the child has ended, so the removal must have happened before
    // the exit.
    EXPECT_FALSE(file_exists(name));
    unlink(name.c_str());
}

}  // namespace
