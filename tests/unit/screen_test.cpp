// Unit tests of the screener's start-up and end, the tokens it returns, the
// output rules with both marker forms and the spacing table, and macro-call
// arguments met in the text (look-ahead, argument tokens, collection).
#include <cctype>

#include "cpp/macro_call.h"
#include "cpp/message_options.h"
#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

class Screen : public PreprocessorTest {};

std::string spelling(text_handle handle) {
    return handle == 0 ? "<0>" : text_string(handle);
}

// Pattern characters: 'A' an upper-case letter, 'a' a lower-case one, '9' a
// digit, '_' a digit or a blank; any other character stands for itself.
bool matches(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool ok = pattern[i] == 'A'   ? isupper(c)
                        : pattern[i] == 'a' ? islower(c)
                        : pattern[i] == '9' ? isdigit(c)
                        : pattern[i] == '_' ? (isdigit(c) || c == ' ')
                                            : c == pattern[i];
        if (!ok) return false;
    }
    return true;
}

TEST_F(Screen, StartUpEntersOperatorTextsAndPredefinedMacros) {
    EXPECT_EQ(lex_ruleset, LEX_FIRST_TOKEN_LEXER);
    EXPECT_EQ(spelling(kind_text[TOKEN_TRI_BSLASH]), "\\");
    EXPECT_EQ(spelling(kind_text[TOKEN_SHARP_SHARP]), "##");
    EXPECT_EQ(spelling(kind_text[TOKEN_LTLTEQ]), "<<=");
    EXPECT_EQ(spelling(kind_text[TOKEN_BAR]), "|");
    EXPECT_EQ(spelling(kind_text[TOKEN_LBRACE]), "{");
    EXPECT_EQ(kind_text[TOKEN_NULL], 0);
    EXPECT_EQ(kind_text[TOKEN_FINISHED], 0);
    EXPECT_EQ(pp.null_node->kind, TOKEN_NULL);
    EXPECT_EQ(pp.finished_node->kind, TOKEN_FINISHED);

    const struct {
        const char* name;
        token_kind kind;
        const char* body;  // the body's spelling, as a pattern for matches()
        bool predefined;
    } macros[] = {
        {"__DATE__", TOKEN_STRINGCONST, "\"Aaa _9 9999\"", true},
        {"__TIME__", TOKEN_STRINGCONST, "\"99:99:99\"", true},
        {"__FILE__", TOKEN_CALC_FILE, "<0>", true},
        {"__LINE__", TOKEN_CALC_LINE, "<0>", true},
        {"__STDC__", TOKEN_DECCONST, "1", false},
    };
    for (const auto& m : macros) {
        const macro_def* macro = macro_lookup(text_enter_string(m.name));
        ASSERT_NE(macro, nullptr) << m.name;
        EXPECT_EQ(macro->n_formals, OBJECT_LIKE) << m.name;
        EXPECT_EQ(macro->predefined != 0, m.predefined) << m.name;
        ASSERT_NE(macro->body, nullptr) << m.name;
        EXPECT_EQ(macro->body->kind, m.kind) << m.name;
        EXPECT_EQ(macro->body->next, nullptr) << m.name;
        EXPECT_EQ(macro->body->space_before, 0) << m.name;
        EXPECT_TRUE(matches(spelling(macro->body->value), m.body))
            << m.name << " " << spelling(macro->body->value);
    }
}

TEST_F(Screen, FinishReportsEveryOpenConditional) {
    cond_push(pp)->position = {3, 1, 2};
    cond_push(pp)->position = {7, 2, 2};
    cpp_finish(pp);
    EXPECT_EQ(messages(), (std::vector<std::string>{"2 3:1 missing #endif directive",
                                                    "2 7:2 missing #endif directive"}));
    EXPECT_EQ(pp.cond_top, nullptr);
    cpp_initialize(pp);  // for the fixture's own cpp_finish
}

// With GNU cpp's severities on, the directive problems that GNU cpp rejects
// (#error, an unbalanced conditional, a malformed #if expression) are errors;
// off, they are warnings. 'S' stands for that severity; other problems keep
// theirs. One run per source and setting.
struct severity_case {
    const char* source;
    std::vector<std::string> messages;
};

const severity_case severity_cases[] = {
    {"#error stop\n", {"S 1:2  stop"}},
    {"      X\n#if 1\n", {"S 2:2 missing #endif directive"}},
    {"#else\n#elif 1\n#endif\n",
     {"S 1:2 out of place 'else' directive ignored", "S 2:2 out of place 'elif' directive ignored",
      "S 3:2 out of place 'endif' directive ignored"}},
    {"#if 1 +\n#endif\n", {"S 1:8 syntax error in constant expression"}},
    {"#if (1\n#endif\n", {"S 1:7 missing right parenthesis"}},
    {"#if\n#endif\n", {"S 1:4 missing conditional expression"}},
    {"#if 1/0\n#endif\n", {"S 1:8 division by zero in expression"}},
    {"#if 99999999999\n#endif\n", {"2 1:5 decimal constant value too large"}},
    {"#ifdef 1\n#endif\n", {"2 1:8 ifdef argument is not an identifier"}},
    {"#foo\n", {"2 1:2 unrecognized preprocessing directive name"}},
};

class GnuSeverities : public PreprocessorTest,
                      public testing::WithParamInterface<std::tuple<severity_case, bool>> {
  protected:
    void TearDown() override {
        cpp_message_options.gnu_severities = false;
        PreprocessorTest::TearDown();
    }
};

TEST_P(GnuSeverities, RejectedDirectivesAreErrorsOnlyWithThem) {
    const auto& [c, gnu] = GetParam();
    cpp_message_options.gnu_severities = gnu;
    open(c.source);
    screen_all();
    cpp_finish(pp);
    std::vector<std::string> expected = c.messages;
    for (std::string& m : expected) {
        if (m[0] == 'S') m[0] = gnu ? '3' : '2';
    }
    EXPECT_EQ(messages(), expected) << c.source;
    cpp_initialize(pp);  // for the fixture's own cpp_finish
}

INSTANTIATE_TEST_SUITE_P(Directives, GnuSeverities,
                         testing::Combine(testing::ValuesIn(severity_cases), testing::Bool()));

TEST_F(Screen, TokensReturnedAndWritten) {
    const struct {
        std::string in;
        std::vector<std::string> returned;
        std::string out;        // after the first marker
        bool switched = false;  // dollar_ident off, string_trigraphs on
    } cases[] = {
        // Pp-numbers, error tokens, '#' and '##' are written without a return.
        {"x=08+1\n",
         {"TOKEN_IDENTIFIER x", "TOKEN_EQ =", "TOKEN_PLUS +", "TOKEN_DECCONST 1"},
         "x=08+1\n"},
        {"a @ # ## b\n", {"TOKEN_IDENTIFIER a", "TOKEN_IDENTIFIER b"}, "a @ # ## b\n"},
        // Trigraphs in the text are copied as they stand, even with the
        // splice flag set as a #define leaves it.
        {"a?\?(1?\?)?\?'=2\n",
         {"TOKEN_IDENTIFIER a", "TOKEN_QUESTION ?", "TOKEN_QUESTION ?", "TOKEN_LPAREN (",
          "TOKEN_DECCONST 1", "TOKEN_QUESTION ?", "TOKEN_QUESTION ?", "TOKEN_RPAREN )",
          "TOKEN_QUESTION ?", "TOKEN_QUESTION ?"},
         "a?\?(1?\?)?\?'=2\n"},
        // So are splices outside constants; one in a string goes.
        {"ab\\\ncd 1\\\n2 \"s\\\nt\"\n",
         {"TOKEN_IDENTIFIER ab", "TOKEN_IDENTIFIER cd", "TOKEN_DECCONST 1", "TOKEN_DECCONST 2",
          "TOKEN_STRINGCONST \"st\""},
         "ab\\\ncd 1\\\n2 \"st\"\n"},
        {"a,\\\nb ?\?/\nc\n",
         {"TOKEN_IDENTIFIER a", "TOKEN_COMMA ,", "TOKEN_IDENTIFIER b", "TOKEN_QUESTION ?",
          "TOKEN_QUESTION ?", "TOKEN_SLASH /", "TOKEN_IDENTIFIER c"},
         "a,\\\nb ?\?/\nc\n"},
        // With dollar_ident off the '$' is an error token between two names;
        // with string_trigraphs on a constant holds the trigraph's character.
        {"A$B '?\?='\n",
         {"TOKEN_IDENTIFIER A", "TOKEN_IDENTIFIER B", "TOKEN_CHARCONST '#'"},
         "A$B '#'\n",
         true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        lex_top_splice_flag = 1;  // as after a #define
        pp.options.dollar_ident = !c.switched;
        pp.options.string_trigraphs = c.switched;
        open(c.in);
        EXPECT_EQ(screen_all(), c.returned) << c.in;
        EXPECT_EQ(output(), "\n# 1 \"t.f\"\n" + c.out) << c.in;
        EXPECT_EQ(messages(), std::vector<std::string>{}) << c.in;
    }
}

// A last line without its line feed is reported once; a backslash before
// the last line feed is text like any other, whatever the splice flag.
TEST_F(Screen, LastLineWithoutItsLineFeed) {
    const struct {
        std::string in;
        std::vector<std::string> reports;
        std::string out;  // after the first marker
    } cases[] = {
        {"x\n   ", {"2 2:4 file does not end in unescaped newline"}, "x\n   "},
        {"x\n/* c */", {"2 2:8 file does not end in unescaped newline"}, "x\n/* c */"},
        {"x \\\n", {}, "x \\\n"},
        {"x\n\\\n", {}, "x\n\\\n"},
        {"x\n   \\\n", {}, "x\n   \\\n"},
        {"x\n/* c */\\\n", {}, "x\n/* c */\\\n"},
        {"x\n \t/* c */ \\\n", {}, "x\n \t/* c */ \\\n"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        lex_top_splice_flag = 1;  // as after a #define
        open(c.in);
        EXPECT_EQ(screen_all(), std::vector<std::string>{"TOKEN_IDENTIFIER x"}) << c.in;
        EXPECT_EQ(output(), "\n# 1 \"t.f\"\n" + c.out) << c.in;
        EXPECT_EQ(messages(), c.reports) << c.in;
    }
}

// The output rules, driven directly: a token "x" or white space at a line.
class Output : public Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        open("   x");  // the white-space writer reads the current lexeme
        lex_ruleset = LEX_MAIN_LEXER;
        token_kind kind;
        si_position position;
        lex_next_token(&kind, &position);  // the three blanks
        x_ = text_enter_string("x");
    }
    void token_at(uint32_t line, token_kind kind = TOKEN_IDENTIFIER) {
        cpp_write_token(pp, pp_token{kind, x_, {line, 1, 2}});
    }
    void blank_at(uint32_t line) { cpp_write_whitespace(pp, {line, 1, 2}); }
    text_handle x_ = 0;
};

TEST_F(Output, MarkerFormsAndTheirTestOrder) {
    const struct {
        bool unix_line, ansi_line;
        std::string out;
    } cases[] = {
        {true, false, "\n# 5 \"t.f\"\nxx\n# 6 \"t.f\"\n   "},
        {false, true, "\n#line 5 \"t.f\"\nxx\n#line 6 \"t.f\"\n   "},
        // Both on: tokens test the "# " form first, white space "#line ".
        {true, true, "\n# 5 \"t.f\"\nxx\n#line 6 \"t.f\"\n   "},
        {false, false, "xx   "},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        pp.options.output_unix_line = c.unix_line;
        pp.options.output_ansi_line = c.ansi_line;
        token_at(5);
        token_at(5);  // same line: no marker
        blank_at(6);
        EXPECT_EQ(output(), c.out) << c.unix_line << c.ansi_line;
        EXPECT_EQ(pp.output_line, 6u);
    }
}

TEST_F(Output, NewlinesBlanksAndTheLineCount) {
    token_at(1);
    cpp_write_separating_blank(pp);
    cpp_write_separating_blank(pp);  // not after a blank
    cpp_write_newline(pp);
    cpp_write_separating_blank(pp);  // not after a newline
    cpp_write_newline(pp);
    token_at(3);  // in step: no marker
    pp.options.compress_newlines = true;
    cpp_write_newline(pp);
    cpp_write_newline(pp);  // suppressed and not counted
    token_at(5);
    EXPECT_EQ(output(), "\n# 1 \"t.f\"\nx \n\nx\n\n# 5 \"t.f\"\nx");
    EXPECT_EQ(pp.last_kind, TOKEN_IDENTIFIER);
}

TEST_F(Output, SpacedTokensFromExpansions) {
    const struct {
        bool separate;
        token_kind last, next;
        bool space_before;
        bool blank;
    } cases[] = {
        {false, TOKEN_PLUS, TOKEN_PLUS, false, false},
        {true, TOKEN_PLUS, TOKEN_PLUS, false, true},
        {true, TOKEN_PLUS, TOKEN_DASH, false, false},
        {false, TOKEN_PLUS, TOKEN_DASH, true, true},
        {true, TOKEN_IDENTIFIER, TOKEN_DECCONST, false, true},
        {true, TOKEN_DECCONST, TOKEN_IDENTIFIER, false, true},
        {true, TOKEN_DOT, TOKEN_IDENTIFIER, false, false},
        {true, ERROR_TOKEN, TOKEN_STRINGCONST, false, true},
        {true, TOKEN_STRINGCONST, ERROR_TOKEN, false, false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        pp.options.separate_tokens = c.separate;
        token_at(1, c.last);
        cpp_write_spaced(pp, pp_token{c.next, x_, {1, 1, 2}}, c.space_before);
        EXPECT_EQ(output(), c.blank ? "\n# 1 \"t.f\"\nx x" : "\n# 1 \"t.f\"\nxx")
            << token_kind_name(c.last) << " " << token_kind_name(c.next);
    }
    // After a marker no blank is written, whatever the flag.
    TearDown();
    SetUp();
    cpp_write_spaced(pp, pp_token{TOKEN_IDENTIFIER, x_, {4, 1, 2}}, true);
    EXPECT_EQ(output(), "\n# 4 \"t.f\"\nx");
}

TEST_F(Screen, SpacingTableHasExactlyTheListedPairs) {
    int pairs = 0;
    for (int last = 0; last < TOKEN_KIND_COUNT; ++last) {
        for (int next = 0; next < TOKEN_KIND_COUNT; ++next) {
            pairs +=
                cpp_tokens_need_space(static_cast<token_kind>(last), static_cast<token_kind>(next));
        }
    }
    EXPECT_EQ(pairs, 126);
    const token_kind numbers[] = {TOKEN_OCTCONST, TOKEN_HEXCONST, TOKEN_DECCONST, TOKEN_FLOATCONST,
                                  TOKEN_PPNUM};
    for (token_kind n : numbers) {
        EXPECT_TRUE(cpp_tokens_need_space(n, TOKEN_DOT));
        EXPECT_TRUE(cpp_tokens_need_space(TOKEN_DOT, n));
        EXPECT_TRUE(cpp_tokens_need_space(TOKEN_IDENTIFIER, n));
        EXPECT_FALSE(cpp_tokens_need_space(n, TOKEN_CHARCONST));
    }
    EXPECT_TRUE(cpp_tokens_need_space(TOKEN_GT, TOKEN_GTEQ));
    EXPECT_FALSE(cpp_tokens_need_space(TOKEN_GTGT, TOKEN_GT));
    EXPECT_TRUE(cpp_tokens_need_space(ERROR_TOKEN, TOKEN_PLUSPLUS));
    EXPECT_FALSE(cpp_tokens_need_space(ERROR_TOKEN, TOKEN_LPAREN));
}

// Macro calls in the text: a function-like macro F with n parameters is
// the expansion top, and reading stands just after its name or its '('.
class Calls : public Screen {
  protected:
    expansion_frame* call(int n_formals) {
        macro_def* macro = macro_define(text_enter_string("F"), zero_position);
        macro->n_formals = static_cast<int16_t>(n_formals);
        macro->body = pp.null_node;
        pp.expansion_top = frame_push(macro);
        return pp.expansion_top;
    }
    // Each actual as its spellings, a blank before tokens with space_before,
    // "<null>" for the NULL node; "!" marks an error token.
    static std::vector<std::string> actuals(const expansion_frame* frame) {
        std::vector<std::string> result;
        for (const actual_arg* a = frame->actuals; a != nullptr; a = a->next) {
            std::string text;
            for (const token_node* t = a->tokens; t != nullptr; t = t->next) {
                if (t == pp.null_node) {
                    text += "<null>";
                    continue;
                }
                if (t->space_before) text += ' ';
                if (t->kind == ERROR_TOKEN) text += '!';
                text += spelling(t->value);
            }
            result.push_back(text);
        }
        return result;
    }
};

TEST_F(Calls, Collection) {
    const struct {
        int n;
        std::string in;  // after the '('
        std::vector<std::string> actuals;
        std::vector<std::string> reports;
        std::string next;  // read after the collection
    } cases[] = {
        {1, ") z", {"<null>"}, {}, "TOKEN_HORIZ_WHITESPACE  "},
        {2, "a,(b, c)) z", {"a", "(b, c)"}, {}, "TOKEN_HORIZ_WHITESPACE  "},
        {2, " a\n /* c */ b\t,c)", {"a b", "c"}, {}, "END-OF-FILE \x03"},
        {2,
         "a)",
         {"a", "<null>"},
         {"2 1:2 too few actual parameters in macro call"},
         "END-OF-FILE \x03"},
        {2,
         "a, b, (c,d), e) z",
         {"a", "b"},
         {"2 1:4 too many actual parameters in macro call"},
         "TOKEN_HORIZ_WHITESPACE  "},
        {0, "a, b)", {"a", "b"}, {}, "END-OF-FILE \x03"},
        {1, "# a ## b ?\?/ c)", {"!# a !## b !\\ c"}, {}, "END-OF-FILE \x03"},
        // Missing ')': the unfinished argument is read again as text.
        {1,
         "a b",
         {"<null>"},
         {"2 1:1 missing right parenthesis for actual parameter list"},
         "TOKEN_IDENTIFIER a"},
        {2,
         "a,",
         {"a", "<null>"},
         {"2 1:3 missing right parenthesis for actual parameter list"},
         "END-OF-FILE \x03"},
        // Past the last parameter the save position stays at the last argument
        // begun, and reading goes back there.
        {1,
         "a, (b",
         {"a"},
         {"2 1:1 missing right parenthesis for actual parameter list"},
         "TOKEN_IDENTIFIER a"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        lex_top_splice_flag = 1;  // splice mode, for the trigraph backslash
        open_for_lexer(c.in);
        const expansion_frame* frame = call(c.n);
        cpp_text_source source(pp);
        cpp_collect_call(pp, source, pp.expansion_top);
        EXPECT_EQ(actuals(frame), c.actuals) << c.in;
        EXPECT_EQ(messages(), c.reports) << c.in;
        EXPECT_EQ(next_token(), c.next) << c.in;
    }
}

TEST_F(Calls, CommentsInArgumentsAreWrittenWhenRead) {
    open_for_lexer("a /* one */, b)");
    pp.output_line = 1;  // in step with the comment's line: no marker
    const expansion_frame* frame = call(2);
    cpp_text_source source(pp);
    cpp_collect_call(pp, source, pp.expansion_top);
    EXPECT_EQ(actuals(frame), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(output(), "/* one */");
}

TEST_F(Calls, LookAheadForTheParenthesis) {
    const struct {
        std::string in;  // after the macro's name
        bool found;
        std::string written;  // by the look-ahead itself
        std::string next;
    } cases[] = {
        {"(a)", true, "", "TOKEN_IDENTIFIER a"},
        {" \n\t\n (a)", true, "", "TOKEN_IDENTIFIER a"},
        // Each comment under the marker rule: the second is on line 2.
        {" /* c */\n/* d */ (a)", true, "/* c */\n# 2 \"t.f\"\n/* d */", "TOKEN_IDENTIFIER a"},
        {"+", false, "", "TOKEN_PLUS +"},
        {" \n x", false, "", "TOKEN_NEWLINE  \n"},
        // No '(': the comments are left to be read (and written) once more.
        {" /* c */ x", false, "", "TOKEN_HORIZ_WHITESPACE  "},
        {"/* c */x", false, "", "TOKEN_COMMENT /*"},
        {" /* open", false, "", "TOKEN_HORIZ_WHITESPACE  "},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        open_for_lexer(c.in);
        pp.output_line = 1;
        EXPECT_EQ(cpp_text_source(pp).lparen_follows(), c.found) << c.in;
        EXPECT_EQ(output(), c.written) << c.in;
        EXPECT_EQ(messages(), std::vector<std::string>{}) << c.in;
        EXPECT_EQ(next_token(), c.next) << c.in;
    }
}

}  // namespace
