// Unit tests of message reporting: parameter expansion, catalogue reports,
// position order of the stored list, the severity and total limits, the
// bad-severity and unprinted-message aborts, and the plain and listing forms
// of one message.

#include "toolkit/msg/msg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/msg_test_support.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// Copies each text while walking the list from head to tail, so comparing the result with a vector
// checks both the contents and the order of what is stored. An empty list gives an empty vector.
std::vector<std::string> stored_texts() {
    std::vector<std::string> texts;
    for (const msg_record* m = msg_state.head; m != nullptr; m = m->next) texts.push_back(m->text);
    return texts;
}

// Closes the stderr output of both assertion-violation death tests below. The bad-slot test
// expects its own line without this one.
const char* const ABORT_LINE = "[ Aborting due to internal error. ]\n";

// The message list, counts, parameters and hooks are globals, so every test gets them freshly set
// up and hands them back empty.
class Messages : public testing::Test {
  protected:
    void SetUp() override {
        fe_initialize();
        // Emptying goes through this helper rather than a bare msg_clear_messages, which aborts on
        // a record not yet marked printed.
        discard_messages();
        msg_clear_params();
        // Needs its own reset, because discard_messages zeroes the total and the per-severity
        // counts but not this value, which two tests compare exactly.
        fe_highest_severity = MSG_NO_ERROR;
    }
    void TearDown() override {
        // PlainForm leaves line_format pointing at the format of its last case, and the next test
        // must not inherit it.
        msg_state.line_format = MSG_DEFAULT_LINE_FORMAT;
        // Many tests leave unprinted records behind, so the list is emptied here, before the
        // shutdown call.
        discard_messages();
        fe_terminate();
    }
    // A record at (line, column) of a file registered under `name`.
    static msg_record record(const char* text, const char* second, msg_severity severity,
                             si_position position) {
        // The initializer follows the member order of msg_record, and the position fills two
        // members. The record only borrows both texts, hence the const_casts, so the strings must
        // outlive it. It is never linked into msg_state, so discard_messages does not touch it.
        return msg_record{const_cast<char*>(text),
                          const_cast<char*>(second),
                          severity,
                          position,
                          0,
                          nullptr,
                          position};
    }
    static si_stream stream_of(const char* name) {
        si_stream s = 0;
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns one. A failed lookup is reported and the test goes on with
        // whatever s holds.
        EXPECT_EQ(si_lookup_stream(name, &s), SI_OK);
        return s;
    }
};

TEST_F(Messages, ExpansionRules) {
    // The warning is the exact stderr output of one expansion; an empty string requires that
    // nothing was written.
    struct expansion_case {
        std::string templ;
        std::string expected;
        std::string warning;
    };
    // These values stay set for all cases, since expanding a template does not use them up. Slot
    // 'm' is left unset on purpose, so "[%m]" shows that an unset slot expands to nothing.
    msg_param_string("x", 's');
    msg_param_string("%t", 't');  // a value is never expanded again
    msg_param_number(-42, 'd');
    msg_param_char('Q', '~');
    const std::vector<expansion_case> cases = {
        {"%s and %d%~", "x and -42Q", ""},
        {"empty [%m]", "empty []", ""},
        {"100%% sure %t", "100% sure %t", ""},
        {"a\\nb\\tc\\q\\", "a\nb\tcq", ""},
        {"50% off", "50off", "msg_expand_params: ' ' following % in '50% off'\n"},
        {std::string(999, 'a'), std::string(999, 'a'), ""},
    };
    for (const expansion_case& c : cases) {
        testing::internal::CaptureStderr();
        // Copying into a string matters, because the function returns a buffer that later calls
        // overwrite.
        std::string result = msg_expand_params(c.templ.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.templ;
        EXPECT_EQ(result, c.expected) << c.templ;
    }
    std::string long_template(1200, 'b');
    // 996 characters plus the three dots make 999, the same length that the last case of the table
    // passes through uncut.
    EXPECT_EQ(msg_expand_params(long_template.c_str()), std::string(996, 'b') + "...");
    // The buffer may be its own template.
    msg_param_string("y", 's');
    // The inner call turns "%%s-%s" into "%s-y", and the outer call reads that from the buffer it
    // is writing and gets "y-y".
    EXPECT_STREQ(msg_expand_params(msg_expand_params("%%s-%s")), "y-y");
}

TEST_F(Messages, CatalogueReportsCarryNameSeverityAndExpansion) {
    // Each pair in params is a slot character and the value to put in it before the report. The
    // name is expected in the record's second text.
    struct code_case {
        uint16_t number;
        std::vector<std::pair<char, const char*>> params;
        const char* text;
        const char* name;
        msg_severity severity;
    };
    const std::vector<code_case> cases = {
        {MSG_MANYFILES,
         {{'s', "b.f"}},
         "Too many files on command line, argument 'b.f'",
         "MANYFILES",
         3},
        {MSG_TEXTHOVF,
         {{'m', "2147483647"}},
         "Text handle table overflow max number of handles is 2147483647",
         "TEXTHOVF",
         5},
        {MSG_DIFFCASES,
         {{'1', "Ab"}, {'2', "aB"}},
         "Two identifiers found that differ only in upper/lower case usage: 'Ab' and 'aB' "
         "(treated as the same identifier)",
         "DIFFCASES",
         2},
        {MSG_CANTREAD,
         {{'s', "in.f"}},
         "** Unable to open 'in.f' for error summary",
         "CANTREAD",
         2},
        {MSG_ILLEGCHAR, {{'d', "0"}}, "Illegal character in input, #0", "ILLEGCHAR", 3},
        {MSG_READERROR, {{'s', "x"}}, "Unable to read 'x'", "READERROR", 4},
    };
    for (const code_case& c : cases) {
        // Parameters go in before the report, which expands the catalogue text with them. Slot 's'
        // is overwritten by each later case that uses it.
        for (const auto& [slot, value] : c.params) msg_param_string(value, slot);
        msg_report_code(c.number, si_position{1, 1, 0});
        // All cases report at the same position, and ties keep arrival order, so the newest record
        // is the last one in the list.
        const msg_record* m = msg_state.head;
        while (m != nullptr && m->next != nullptr) m = m->next;
        // A fatal check, since the lines after it dereference m.
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->text, c.text);
        EXPECT_STREQ(m->second, c.name);
        EXPECT_EQ(m->severity, c.severity) << c.name;
    }
    // TEXTHOVF raised this to 5, and the later cases with severities 2, 3 and 4 did not lower it.
    EXPECT_EQ(fe_highest_severity, MSG_SYSTEM_ERROR);
    // Every entry's code starts with a severity digit, except the placeholder.
    for (uint16_t n = 1; n < MSG_CATALOGUE_SIZE; ++n) {
        // The loop starts at 1 because entry 0 is the placeholder, whose code starts with a
        // letter.
        char digit = msg_catalogue_code(n)[0];
        EXPECT_TRUE(digit >= '1' && digit <= '6') << n;
    }
    EXPECT_STREQ(msg_catalogue_code(MSG_BADTOKEN), "3BADTOKEN");
    EXPECT_STREQ(msg_catalogue_code(MSG_BADACTION), "6BADACTION");
    // The first number past the end of the catalogue yields the placeholder's code instead of
    // reading outside the table.
    EXPECT_STREQ(msg_catalogue_code(MSG_CATALOGUE_SIZE), "SNO_MESSAGE");
}

TEST_F(Messages, SeverityNames) {
    const std::vector<std::pair<const char*, const char*>> names = {
        {"no error", "NO ERROR"},
        {"information", "INFORMATION"},
        {"warning", "WARNING"},
        {"error", "ERROR"},
        {"fatal error", "FATAL ERROR"},
        {"system error", "SYSTEM ERROR"},
        {"assertion violation", "ASSERTION VIOLATION"},
    };
    // The severity value is the index into the table, so the order of the names above must match
    // the values 0 to 6.
    for (int s = 0; s < 7; ++s) {
        EXPECT_STREQ(msg_severity_name(static_cast<msg_severity>(s)), names[s].first);
        EXPECT_STREQ(msg_severity_upper_name(static_cast<msg_severity>(s)), names[s].second);
    }
    // These are the values just outside the range on each side. Both functions give the same text
    // for them, so the upper-case form has no variant of its own.
    for (msg_severity bad : {msg_severity{-1}, msg_severity{7}}) {
        EXPECT_STREQ(msg_severity_name(bad), "***BAD SEVERITY***");
        EXPECT_STREQ(msg_severity_upper_name(bad), "***BAD SEVERITY***");
    }
}

// Records sort by stream, then line, then column, and those with the null position come after all
// others. The two at a-9-1 keep arrival order although the second is less severe, so severity
// plays no part.
TEST_F(Messages, StoredInPositionOrderWithArrivalOrderForTies) {
    si_stream a = stream_of("order_a.f");
    si_stream b = stream_of("order_b.f");
    // The expected order puts file a before file b, which holds only if a has the lower stream
    // number, so the test stops here otherwise.
    ASSERT_LT(a, b);
    msg_report("b-5-2", "", si_position{5, 2, b}, MSG_WARNING);
    msg_report("none-1", "", si_null_position, MSG_ERROR);
    msg_report("a-9-1 first", "", si_position{9, 1, a}, MSG_WARNING);
    msg_report("a-9-1 second", "", si_position{9, 1, a}, MSG_INFORMATION);
    msg_report("a-70000-3", "", si_position{70000, 3, a}, MSG_WARNING);
    msg_report("a-9-0", "", si_position{9, 0, a}, MSG_WARNING);
    msg_report("none-2", nullptr, si_null_position, MSG_WARNING);
    msg_report("a-1-7", "", si_position{1, 7, a}, MSG_WARNING);
    EXPECT_EQ(stored_texts(),
              (std::vector<std::string>{"a-1-7", "a-9-0", "a-9-1 first", "a-9-1 second",
                                        "a-70000-3", "b-5-2", "none-1", "none-2"}));
    EXPECT_EQ(msg_state.total, 8u);
    // The single error came second; the six milder reports after it leave the highest severity
    // alone.
    EXPECT_EQ(fe_highest_severity, MSG_ERROR);
}

// The message that reaches a limit is not stored: "Too many ..." is stored
// in its place and the run aborts.
TEST_F(Messages, LimitsAbortWithTooMany) {
    struct limit_case {
        std::vector<std::pair<msg_severity, int>> reports;  // severity, count
        // Matched as a regular expression anywhere in the child's stderr, in the form the exit
        // handler prints: record count, last two texts, then the last record's second text and the
        // highest severity.
        const char* expected;
    };
    // With 100 warnings, m1 to m99 are stored and the hundredth is replaced, so the list still
    // holds 100. That also makes 100 messages in total, yet the text names the warnings. In the
    // assertion case the highest severity stays 6, from m1, above the 4 of the other cases. The
    // last case reaches 100 as 60 + 40, with neither severity at a limit of its own.
    const std::vector<limit_case> cases = {
        {{{MSG_WARNING, 100}},
         "stored=100 last=m99 Too many warning messages, exiting: the message limit is "
         "100/TOOMANY/4"},
        {{{MSG_FATAL_ERROR, 2}},
         "stored=2 last=m1 Too many fatal error messages, exiting: the message limit is "
         "2/TOOMANY/4"},
        {{{MSG_ASSERTION, 2}},
         "stored=2 last=m1 Too many assertion violation messages, exiting: the message limit is "
         "2/TOOMANY/6"},
        {{{MSG_INFORMATION, 60}, {MSG_ERROR, 40}},
         "stored=100 last=m99 Too many messages, exiting: the message limit is 100/TOOMANY/4"},
    };
    for (const limit_case& c : cases) {
        // The statement runs in a child process, so its reports never reach this process, and each
        // case starts from the empty list and zero counts that SetUp left.
        EXPECT_EXIT(
            {
                // Runs before the message system's own handler would print.
                fe_add_exit_handler(
                    [](uintptr_t) {
                        int n = 0;
                        const msg_record* last = nullptr;
                        const msg_record* before = nullptr;
                        for (const msg_record* m = msg_state.head; m != nullptr; m = m->next) {
                            ++n;
                            // Trails last by one record, so after the loop it is the final message
                            // stored before the "Too many" one. It is null if fewer than two
                            // records exist; each case above stores at least two.
                            before = last;
                            last = m;
                        }
                        fprintf(stderr, "stored=%d last=%s %s/%s/%d", n, before->text, last->text,
                                last->second, fe_highest_severity);
                        // Ends the child at once with the code the test expects, so no other exit
                        // handler adds output.
                        std::_Exit(1);
                    },
                    0);
                int i = 0;
                for (const auto& [severity, count] : c.reports) {
                    for (int k = 0; k < count; ++k) {
                        // The number runs on across the pairs of a case: after 60 information
                        // messages the first error is m61.
                        std::string text = "m" + std::to_string(++i);
                        msg_report(text.c_str(), "", si_null_position, severity);
                    }
                }
            },
            testing::ExitedWithCode(1), c.expected);
    }
}

TEST_F(Messages, BadSeverityAborts) {
    // Severity 7 is the first value past the valid 0 to 6. The whole of stderr must match, so the
    // text "x" of the rejected report may not appear.
    EXPECT_EXIT(msg_report("x", "", si_null_position, 7), testing::ExitedWithCode(1),
                exactly(std::string("\n** assertion violation BADSEV: msg_report: unknown "
                                    "severity - 7.\n\n") +
                        ABORT_LINE));
}

TEST_F(Messages, ClearingAnUnprintedMessageAborts) {
    // The first record is marked printed and passed over, and the abort names the second. The
    // expected text breaks after "yet" at column 68, because " printed" would run to column 76,
    // past the 72 that a line holds.
    EXPECT_EXIT(
        {
            msg_report("done", "", si_null_position, MSG_WARNING);
            msg_state.head->printed = 1;
            msg_report("left over", "", si_null_position, MSG_WARNING);
            msg_clear_messages();
        },
        testing::ExitedWithCode(1),
        exactly(std::string("\n** assertion violation MESSAGES: msg_clear_messages: message not "
                            "yet\n     printed - [left over].\n\n") +
                ABORT_LINE));
}

TEST_F(Messages, BadParameterSlotAborts) {
    // The rejected slot is shown as its character code, 32 for a blank.
    EXPECT_EXIT(msg_param_string("v", ' '), testing::ExitedWithCode(1),
                exactly("Illegal second arg to msg_param_string(v,32)\n"));
}

TEST_F(Messages, StartKeepsInstalledHooks) {
    EXPECT_NE(fe_report_hook, nullptr);
    EXPECT_NE(fe_flush_hook, nullptr);
    fe_report_fn report = fe_report_hook;
    fe_flush_fn flush = fe_flush_hook;
    fe_flush_fn own = [] {};
    fe_flush_hook = own;
    // Starting again must fill in only what is missing: the test's own flush hook and the report
    // hook already there both survive.
    msg_start();
    EXPECT_EQ(fe_flush_hook, own);
    EXPECT_EQ(fe_report_hook, report);
    // The hook is a global, and msg_start would leave the test's empty function in place, so the
    // original is put back by hand.
    fe_flush_hook = flush;
}

TEST_F(Messages, PlainForm) {
    // Registered with directories, yet the expected output shows only the last part of the path.
    si_stream s = stream_of("dir/sub/plain_file.f");
    struct plain_case {
        const char* format;
        std::string text;
        msg_severity severity;
        si_position position;
        std::string expected;
    };
    const std::string a57(57, 'a');
    // The default format leaves out the line and file for stream 0, and a MSG_NO_ERROR text is
    // written alone with its "%s" untouched. In the custom format %c gives the severity's letter,
    // %S its upper-case name, %i the second text and %t the message; the unknown %x yields x, and
    // the final backslash is dropped. Every line break, from the format or from the text, is
    // followed by five blanks.
    const std::vector<plain_case> cases = {
        {MSG_DEFAULT_LINE_FORMAT,
         "bad thing",
         MSG_ERROR,
         {12, 4, s},
         "** error W on line 12 in plain_file.f: bad thing.\n     \n"},
        {MSG_DEFAULT_LINE_FORMAT,
         "no stream",
         MSG_WARNING,
         {3, 1, 0},
         "** warning W: no stream.\n     \n"},
        {MSG_DEFAULT_LINE_FORMAT, "bare\ttext %s", MSG_NO_ERROR, {1, 1, s}, "bare\ttext %s\n"},
        // A line holds 71 characters before the continuation starts.
        {MSG_DEFAULT_LINE_FORMAT, a57 + std::string(23, 'b'), MSG_WARNING, si_null_position,
         "** warning W: " + a57 + "\n     " + std::string(23, 'b') + ".\n     \n"},
        {"%c|%S|%x%%|%i\\n%t\\t!\\", "two\nlines", MSG_INFORMATION, si_null_position,
         "I|INFORMATION|x%|W\n     two\n     lines\t!\n"},
    };
    for (const plain_case& c : cases) {
        msg_state.line_format = c.format;
        msg_record m = record(c.text.c_str(), "W", c.severity, c.position);
        uint16_t lines_before = msg_state.lines_printed;
        std::string out = capture([&](FILE* f) { msg_write_plain(f, &m); });
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(m.printed, 1);
        size_t newlines = 0;
        for (char ch : out) newlines += ch == '\n';
        // The counter has 16 bits, so the expected sum is cut to the same width and wraps with it.
        // The a57 case, for example, adds three lines.
        EXPECT_EQ(msg_state.lines_printed, static_cast<uint16_t>(lines_before + newlines));
    }
}

TEST_F(Messages, ListingFormWordWrap) {
    si_stream s = stream_of("listing_form.f");
    struct listing_case {
        std::string text;
        const char* second;
        msg_severity severity;
        si_position position;
        std::string expected;
    };
    const std::string a56(56, 'a');
    // In the a56 case the prefix takes 14 columns and the word ends at 70, so " bbbb" would reach
    // 75 and moves down. The 80-letter word breaks first at the blank after "W:", then takes 5 +
    // 67 = 72 columns, leaving 13 letters. An empty second text leaves two blanks after the
    // severity.
    const std::vector<listing_case> cases = {
        {"Too many files on command line, argument 'x'", "MANYFILES", MSG_ERROR, si_null_position,
         "** error MANYFILES: Too many files on command line, argument 'x'.\n\n"},
        {"here", "", MSG_WARNING, {7, 2, s}, "** warning  on line 7 in listing_form.f: here.\n\n"},
        {"plain %t text", "", MSG_NO_ERROR, {7, 2, s}, "plain %t text\n"},
        // Breaks at the last blank within 72 columns; continues after 5 spaces.
        {a56 + " bbbb cc", "W", MSG_WARNING, si_null_position,
         "** warning W: " + a56 + "\n     bbbb cc.\n\n"},
        // Blanks after the break are skipped; the kept blank stays on the line.
        {a56 + "   bbbb", "W", MSG_WARNING, si_null_position,
         "** warning W: " + a56 + " \n     bbbb.\n\n"},
        // A word longer than a line is cut at the line's end.
        {std::string(80, 'a'), "W", MSG_WARNING, si_null_position,
         "** warning W:\n     " + std::string(67, 'a') + "\n     " + std::string(13, 'a') +
             ".\n\n"},
    };
    for (const listing_case& c : cases) {
        msg_record m = record(c.text.c_str(), c.second, c.severity, c.position);
        std::string out = capture([&](FILE* f) { msg_write_listing_form(f, &m); });
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(m.printed, 1);
    }
    std::string huge(1200, 'z');
    msg_record m = record(huge.c_str(), "W", MSG_WARNING, si_null_position);
    std::string out = capture([&](FILE* f) { msg_write_listing_form(f, &m); });
    // The limit covers the whole message with its prefix and continuation breaks: 999 characters
    // ending in the dots, then one newline instead of the usual two.
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(out.substr(out.size() - 4), "...\n");
}

}  // namespace
