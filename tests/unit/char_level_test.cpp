// Unit tests of the character-level routines: trigraphs and splices in
// constants (work_buffer), '$' in identifiers under both settings, the
// comment reader with its split closings, and the three directive-end
// routines.
#include "cpp/char_level.h"

#include <algorithm>
#include <cstring>

#include "cpp/directive_line.h"
#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

class LineUtils : public PreprocessorTest {};

std::string rewrite(void (*routine)(preprocessor&, const char*&, uint32_t&),
                    const std::string& in) {
    const char* text = in.data();
    uint32_t length = static_cast<uint32_t>(in.size());
    routine(pp, text, length);
    EXPECT_EQ(text, static_cast<const char*>(pp.work_buffer));
    return std::string(text, length);
}

TEST_F(LineUtils, ConstantRewrites) {
    const struct {
        bool splices;  // cpp_constant_splices, else cpp_constant_trigraphs
        bool trigraphs;
        std::string in, out;
    } cases[] = {
        {false, true, "\"?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-\"", "\"#[\\]^{|}~\""},
        {false, true, "'x?\?\?=y'", "'x?#y'"},  // the third '?' starts a new trigraph
        {false, true, "\"?\?\?\?=\"", "\"?\?#\""},
        {false, true, "'a?\?b'", "'a?\?b'"},
        {false, true, "\"a?\"", "\"a?\""},
        {false, true, "?\?", "?\?"},  // fewer than two characters after the '?'
        {true, false, "\"ab\\\ncd\"", "\"abcd\""},
        {true, false, "\"a\\\n\\\nb\\\"", "\"ab\\\""},  // a final backslash stays
        {true, false, "\"a?\?/\nb\"", "\"a?\?/\nb\""},  // no trigraph pass when off
        {true, true, "\"a?\?/\nb?\?=\"", "\"ab#\""},    // trigraphs first, then splices
    };
    for (const auto& c : cases) {
        pp.options.string_trigraphs = c.trigraphs;
        const std::string got =
            rewrite(c.splices ? cpp_constant_splices : cpp_constant_trigraphs, c.in);
        EXPECT_EQ(got, c.out) << c.in;
    }
}

TEST_F(LineUtils, ConstantsAtAndBeyondTheBufferSize) {
    // In place: a text already in work_buffer is rewritten where it lies.
    memcpy(pp.work_buffer, "\"?\?=\\\nx\"", 8);
    pp.options.string_trigraphs = true;
    const char* text = pp.work_buffer;
    uint32_t length = 8;
    cpp_constant_splices(pp, text, length);
    EXPECT_EQ(std::string(text, length), "\"#x\"");

    // A constant filling the buffer exactly is rewritten; a longer one is
    // left as read, neither cut nor written past the buffer.
    std::string full(WORK_BUFFER_SIZE, 'a');
    full.replace(1, 3, "?\?=");
    EXPECT_EQ(rewrite(cpp_constant_trigraphs, full).substr(0, 3), "a#a");

    std::string longer(WORK_BUFFER_SIZE + 1, 'b');
    longer.replace(0, 3, "?\?=");
    const char* long_text = longer.data();
    uint32_t long_length = static_cast<uint32_t>(longer.size());
    cpp_constant_trigraphs(pp, long_text, long_length);
    EXPECT_EQ(long_text, longer.data());
    EXPECT_EQ(long_length, WORK_BUFFER_SIZE + 1);
    cpp_constant_splices(pp, long_text, long_length);
    EXPECT_EQ(long_text, longer.data());
}

TEST(PlainRun, StopsAtTheFirstByteThatNeedsALook) {
    // Every stopping byte at every place of a 40-byte range (so in both
    // halves of a 16-byte block and in the scalar tail), and the bytes that
    // never stop a run.
    const unsigned char stops[] = {0, 3, '\n', '\r', '\v', '\f', 0x1a, '\'', '"', '/', '\\', '?'};
    for (bool high_stops : {false, true}) {
        for (size_t at = 0; at < 40; ++at) {
            for (unsigned char stop : stops) {
                std::string text(40, 'a');
                text[at] = static_cast<char>(stop);
                if (at + 1 < 40) text[at + 1] = '?';  // only the first stop counts
                const auto* s = reinterpret_cast<const unsigned char*>(text.data());
                EXPECT_EQ(cpp_plain_run(s, 40, high_stops), at) << int{stop} << " at " << at;
                EXPECT_EQ(cpp_plain_run(s, at, high_stops), at) << "bounded at " << at;
            }
            std::string high(40, ' ');
            high[at] = '\x7f';
            high[39 - at] = '\xe9';
            const auto* h = reinterpret_cast<const unsigned char*>(high.data());
            EXPECT_EQ(cpp_plain_run(h, 40, high_stops), high_stops ? std::min(at, 39 - at) : 40);
        }
    }
    const std::string plain = "\t Az09_$#!%&()*+,-.:;<=>@[]^`{|}~";
    EXPECT_EQ(
        cpp_plain_run(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), true),
        plain.size());
}

TEST_F(LineUtils, DollarInIdentifiers) {
    const struct {
        std::string in;
        bool dollar_ident;
        std::vector<std::string> tokens;  // up to the newline
    } cases[] = {
        {"A$B", true, {"TOKEN_IDENTIFIER A$B"}},
        {"A$B", false, {"TOKEN_IDENTIFIER A", "ERROR_TOKEN $", "TOKEN_IDENTIFIER B"}},
        {"$B", false, {"ERROR_TOKEN $", "TOKEN_IDENTIFIER B"}},
        {"AB$ x",
         false,
         {"TOKEN_IDENTIFIER AB", "ERROR_TOKEN $", "TOKEN_HORIZ_WHITESPACE  ",
          "TOKEN_IDENTIFIER x"}},
        {"A$$B",
         false,
         {"TOKEN_IDENTIFIER A", "ERROR_TOKEN $", "ERROR_TOKEN $", "TOKEN_IDENTIFIER B"}},
        // Longer than the reader's ring keeps: reading restarts at the token.
        {std::string(3000, 'L') + "$B",
         false,
         {"TOKEN_IDENTIFIER " + std::string(3000, 'L'), "ERROR_TOKEN $", "TOKEN_IDENTIFIER B"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        pp.options.dollar_ident = c.dollar_ident;
        open_for_lexer(c.in + "\n");
        std::vector<std::string> got;
        for (;;) {
            token_kind kind;
            si_position position;
            lex_next_token(&kind, &position);
            if (kind == TOKEN_NEWLINE) break;
            const char* text = si_text();
            uint32_t length = si_text_length();
            if (kind == TOKEN_IDENTIFIER_DOL) kind = cpp_split_dollar(pp, text, length, position);
            got.push_back(std::string(token_kind_name(kind)) + " " + std::string(text, length));
        }
        EXPECT_EQ(got, c.tokens) << c.in << " dollar_ident " << c.dollar_ident;
    }
}

TEST_F(LineUtils, CommentReaderAndItsClosings) {
    const struct {
        std::string in;  // after the "/*" the lexer returned
        bool ends;
        std::string written, next;
    } cases[] = {
        {" a */x", true, "/* a */", "TOKEN_IDENTIFIER x"},
        {" a **/x", true, "/* a **/", "TOKEN_IDENTIFIER x"},
        {" a *\\\n/x", true, "/* a *\\\n/", "TOKEN_IDENTIFIER x"},
        {" a *?\?/\n/x", true, "/* a *?\?/\n/", "TOKEN_IDENTIFIER x"},
        {" *\\ / *?/ *?\?\\\n/ */y", true, "/* *\\ / *?/ *?\?\\\n/ */", "TOKEN_IDENTIFIER y"},
        {" open\n*", false, "/* open\n*", "END-OF-FILE \x03"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        open_for_lexer("/*" + c.in);
        pp.output_line = 1;  // in step with the comment's line: no marker
        EXPECT_EQ(next_token(), "TOKEN_COMMENT /*");
        EXPECT_EQ(cpp_copy_comment(pp), c.ends) << c.in;
        EXPECT_EQ(output(), c.written) << c.in;
        EXPECT_EQ(next_token(), c.next) << c.in;
        const std::vector<std::string> expected =
            c.ends ? std::vector<std::string>{}
                   : std::vector<std::string>{"2 2:2 end of file reached inside a comment"};
        EXPECT_EQ(messages(), expected) << c.in;
    }
}

TEST_F(LineUtils, CommentBlankOrNothing) {
    pp.options.output_comments = false;
    open_for_lexer("/* a\n b */x/* c */y");
    pp.output_line = 1;
    next_token();
    EXPECT_TRUE(cpp_copy_comment(pp));
    EXPECT_EQ(next_token(), "TOKEN_IDENTIFIER x");
    next_token();
    EXPECT_TRUE(cpp_skip_directive_comment());
    EXPECT_EQ(next_token(), "TOKEN_IDENTIFIER y");
    EXPECT_EQ(output(), " ");
}

TEST_F(LineUtils, CommentOpeningFollowsTheMarkerRule) {
    // A comment on line 2 while the output is out of step (a directive or
    // a file's start before it): the marker names the comment's line.
    const struct {
        bool unix_line, ansi_line, comments, compress;
        std::string written;
    } cases[] = {
        {true, false, true, false, "\n# 2 \"t.f\"\n/* c */\n"},
        {false, true, true, false, "\n#line 2 \"t.f\"\n/* c */\n"},
        {false, false, true, false, "/* c */\n"},
        {true, false, false, false, "\n# 2 \"t.f\"\n \n"},
        {false, true, false, false, "\n#line 2 \"t.f\"\n \n"},
        // The comment is text on its line: the newline after it stays.
        {false, false, true, true, "/* c */\n"},
        {false, false, false, true, " \n"},
        {true, true, true, false, "\n# 2 \"t.f\"\n/* c */\n"},
        {true, true, false, false, "\n#line 2 \"t.f\"\n \n"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        pp.options.output_unix_line = c.unix_line;
        pp.options.output_ansi_line = c.ansi_line;
        pp.options.output_comments = c.comments;
        pp.options.compress_newlines = c.compress;
        open_for_lexer("\n/* c */\n");
        pp.last_kind = TOKEN_NEWLINE;
        EXPECT_EQ(next_token(), "TOKEN_NEWLINE \n");
        EXPECT_EQ(next_token(), "TOKEN_COMMENT /*");
        EXPECT_TRUE(cpp_copy_comment(pp));
        cpp_write_newline(pp);
        EXPECT_EQ(output(), c.written) << c.unix_line << c.ansi_line << c.comments << c.compress;
    }
}

TEST_F(LineUtils, DirectiveEndChecks) {
    const struct {
        std::string rest;  // what follows the operands
        std::vector<std::string> reports;
        std::string next;  // the token read after the check
    } cases[] = {
        {"  /* c\n */ \\\n  \nX", {}, "TOKEN_IDENTIFIER X"},
        {"  junk more\nX", {"2 1:3 illegal token on pp directive line"}, "TOKEN_IDENTIFIER X"},
        {std::string(71, ' ') + "00010\nX", {}, "TOKEN_IDENTIFIER X"},
        {std::string(70, ' ') + "00010\nX",
         {"2 1:71 illegal token on pp directive line"},
         "TOKEN_IDENTIFIER X"},
        {" \v x\nX", {"2 1:2 vertical whitespace within pp directive"}, "TOKEN_IDENTIFIER X"},
        {"  ", {"2 1:3 file ends in unfinished pp directive"}, "END-OF-FILE \x03"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        lex_top_splice_flag = 1;  // splice mode, so that a splice is one token
        open_for_lexer(c.rest);
        cpp_check_directive_end(pp);
        EXPECT_EQ(messages(), c.reports) << c.rest;
        EXPECT_EQ(next_token(), c.next) << c.rest;
        EXPECT_EQ(output(), "") << c.rest;
    }
}

TEST_F(LineUtils, DirectiveRestIsDiscardedButItsCommentsAreWritten) {
    lex_top_splice_flag = 1;
    open_for_lexer("junk /* kept */ 'x\nX /* open");
    pp.output_line = 1;
    EXPECT_TRUE(cpp_skip_directive_rest(pp));
    pp.output_line = 2;
    EXPECT_EQ(lex_top_splice_flag, 0);
    EXPECT_EQ(next_token(), "TOKEN_IDENTIFIER X");
    EXPECT_FALSE(cpp_skip_directive_rest(pp));
    EXPECT_EQ(next_token(), "END-OF-FILE \x03");
    EXPECT_EQ(output(), "/* kept *//* open");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"2 2:10 end of file reached inside a comment"}));

    TearDown();
    SetUp();
    open_for_lexer("junk");
    EXPECT_FALSE(cpp_skip_directive_rest(pp));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"2 1:5 file ends in an unfinished pp directive"}));
    EXPECT_EQ(next_token(), "END-OF-FILE \x03");
}

// Object-like test macros made directly in the macro table.
void define_object(const char* name, token_node* body) {
    macro_def* macro = macro_define(text_enter_string(name), zero_position);
    macro->body = body;
}

TEST_F(LineUtils, DirectiveEndWithMacrosThatExpandToNothing) {
    const struct {
        std::string rest;
        std::vector<std::string> reports;
    } cases[] = {
        {" EMPTY /* c */ EMPTY\n", {}},
        {" ONE\n", {"2 1:2 illegal token on pp directive line"}},
        {" x ONE 3\n", {"2 1:2 illegal token on pp directive line"}},  // once per line
        {" EMPTY", {"2 1:7 file ends in unfinished pp directive"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        define_object("EMPTY", pp.null_node);
        define_object("ONE", token_new(TOKEN_DECCONST, text_enter_string("1")));
        open_for_lexer(c.rest);
        cpp_check_directive_end_expanding(pp);
        EXPECT_EQ(messages(), c.reports) << c.rest;
        EXPECT_EQ(pp.expansion_top, nullptr) << c.rest;
        const std::string end = c.rest.back() == '\n' ? "TOKEN_NEWLINE \n" : "END-OF-FILE \x03";
        EXPECT_EQ(next_token(), end) << "the line end is left unread: " << c.rest;
        // A macro whose expansion was given up is not left marked as expanding.
        EXPECT_EQ(macro_lookup(text_enter_string("ONE"))->state, NOT_PROCESSING_BODY) << c.rest;
    }
}

}  // namespace
