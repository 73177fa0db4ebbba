// Unit tests of the directive-line reader: what each field of its rules
// changes in the tokens delivered and the messages given, the one token of
// look-ahead, and where a refused operand of `defined` reads again from.
#include "cpp/directive_line.h"

#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

// Runs cpp_directive_line over short texts and compares everything it shows with expected strings.
// A test opens a text, reads the line with next, peek or skip_rest, and flattens tokens through
// describe, so that kind, handle, spelling and flags are compared at once. messages() then gives
// the reports, and next_token() shows where the lexer was left. The tests work on shared state, pp
// and lex_top_splice_flag, so they set the splice flag before a text is opened, and call TearDown
// and SetUp to start afresh within one test.
class DirectiveLine : public PreprocessorTest {};

// A token as "KIND [handle text] 'spelling' +space unended vertical".
std::string describe(const cpp_line_token& t) {
    std::string s = token_kind_name(t.kind);
    // A handle of 0 means no text was interned, so the brackets show which tokens a rule interned:
    // under OPERANDS 07 gives "[07] '07'" but 0x1 only "'0x1'".
    if (t.handle != 0) s += " [" + std::string(text_string(t.handle), text_length(t.handle)) + "]";
    // The two kinds that end a line are printed without a spelling; their flags still follow, as
    // in "END-OF-FILE +space unended".
    if (t.kind != TOKEN_END_OF_FILE && t.kind != TOKEN_NEWLINE) {
        s += " '" + std::string(t.text(), t.length()) + "'";
    }
    if (t.space_before) s += " +space";
    if (t.unended_comment) s += " unended";
    if (t.after_vertical) s += " vertical";
    return s;
}

// Reads tokens up to and including the line's end.
std::vector<std::string> read_line(cpp_directive_line& line) {
    std::vector<std::string> tokens;
    // The bound makes a reader that never delivers an end fail the comparison instead of hanging
    // the test. The longest expected line here has 8 tokens, well below 20.
    for (int guard = 0; guard < 20; ++guard) {
        const cpp_line_token t = line.next();
        tokens.push_back(describe(t));
        // Either kind ends the line, since a text without a last line feed ends at the end of the
        // file.
        if (t.kind == TOKEN_NEWLINE || t.kind == TOKEN_END_OF_FILE) break;
    }
    return tokens;
}

TEST_F(DirectiveLine, EachRuleChangesWhatIsDelivered) {
    using V = cpp_line_vertical;
    using I = cpp_line_intern;
    const struct {
        const char* name;
        cpp_line_rules rules;
        std::string in;
        std::vector<std::string> tokens;
        std::vector<std::string> reports;
        // The lexer's next token once the line is read; none where the end
        // of the file has been taken (reading on would be a fault).
        std::string after;
    } cases[] = {
        {"defaults skip blanks, splices and comments",
         {},
         "a /* c */\\\n\fb\nZ",
         {"TOKEN_IDENTIFIER 'a'", "TOKEN_IDENTIFIER 'b' +space vertical", "TOKEN_NEWLINE"},
         {"2 2:1 vertical whitespace within pp directive"},
         "TOKEN_IDENTIFIER Z"},
        {"keep_blanks delivers blanks, comments and vertical white space",
         {.keep_blanks = true},
         "a /* c */\fb\n",
         {"TOKEN_IDENTIFIER 'a'", "TOKEN_HORIZ_WHITESPACE ' ' +space",
          "TOKEN_COMMENT '/* c */' +space", "TOKEN_OTHER_WHITESPACE '\f' +space vertical",
          "TOKEN_IDENTIFIER 'b'", "TOKEN_NEWLINE"},
         {"2 1:10 vertical whitespace within pp directive"},
         "END-OF-FILE \x03"},
        {"vertical white space reported at the directive",
         {.vertical = V::AT_DIRECTIVE},
         " \v x\n",
         {"TOKEN_IDENTIFIER 'x' +space vertical", "TOKEN_NEWLINE"},
         {"2 7:3 vertical whitespace within pp directive"},
         "END-OF-FILE \x03"},
        {"vertical white space quiet",
         {.vertical = V::QUIET},
         " \v x\n",
         {"TOKEN_IDENTIFIER 'x' +space vertical", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"vertical white space delivered for the caller to report",
         {.vertical = V::DELIVERED},
         " \v x\n",
         {"TOKEN_OTHER_WHITESPACE '\v ' +space vertical", "TOKEN_IDENTIFIER 'x'", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"an unended comment ends the line where it ends",
         {},
         "a /* open",
         {"TOKEN_IDENTIFIER 'a'", "END-OF-FILE +space unended"},
         {"2 1:10 end of file reached inside a comment"},
         "END-OF-FILE \x03"},
        {"an unended comment marks the next token and reading goes on",
         {.unended_comment_reads_on = true, .give_back_end = false},
         "a /* open",
         {"TOKEN_IDENTIFIER 'a'", "END-OF-FILE +space unended"},
         {"2 1:10 end of file reached inside a comment"},
         ""},
        {"the end of the file is kept when not given back",
         {.give_back_end = false},
         "a",
         {"TOKEN_IDENTIFIER 'a'", "END-OF-FILE"},
         {},
         ""},
        {"the line feed given back",
         {.give_back_newline = true},
         "a\nZ",
         {"TOKEN_IDENTIFIER 'a'", "TOKEN_NEWLINE"},
         {},
         "TOKEN_NEWLINE \n"},
        {"no intern leaves '$' to the caller",
         {},
         "a$b 07\n",
         {"TOKEN_IDENTIFIER_DOL 'a$b'", "TOKEN_OCTCONST '07' +space", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"no intern with split_dollar",
         {.split_dollar = true},
         "a$b\n",
         {"TOKEN_IDENTIFIER 'a'", "ERROR_TOKEN '$'", "TOKEN_IDENTIFIER 'b'", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"lexemes: constants rewritten, other kinds their spelling",
         {.intern = I::LEXEMES},
         "$ ( 'a\\\nb' 0x1\n",
         {"ERROR_TOKEN [$] '$'", "TOKEN_LPAREN [(] '(' +space",
          "TOKEN_CHARCONST ['ab'] ''a\\\nb'' +space", "TOKEN_HEXCONST [0x1] '0x1' +space",
          "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"operands: names, line numbers and strings only",
         {.intern = I::OPERANDS},
         "$ ( 07 0x1 \"f\" n$\n",
         {"ERROR_TOKEN '$'", "TOKEN_LPAREN '(' +space", "TOKEN_OCTCONST [07] '07' +space",
          "TOKEN_HEXCONST '0x1' +space", "TOKEN_STRINGCONST [\"f\"] '\"f\"' +space",
          "TOKEN_IDENTIFIER [n] 'n' +space", "ERROR_TOKEN '$'", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
        {"identifiers: names only, spliced ones as plain names",
         {.intern = I::IDENTIFIERS},
         "a\\\nb $ 1\n",
         {"TOKEN_IDENTIFIER [a\\\nb] 'a\\\nb'", "ERROR_TOKEN '$' +space",
          "TOKEN_DECCONST '1' +space", "TOKEN_NEWLINE"},
         {},
         "END-OF-FILE \x03"},
    };
    for (const auto& c : cases) {
        // The fixture is already set up when the test body starts, so each row first tears that
        // down and then builds its own. Messages and lexer state of one row thus don't reach the
        // next, and the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        lex_top_splice_flag = 1;  // splice mode, as on a directive line
        pp.directive_position = {7, 3, 0};
        // With this off, a$b still arrives whole as TOKEN_IDENTIFIER_DOL when nothing is interned;
        // split_dollar or an interning rule is what breaks it up.
        pp.options.dollar_ident = false;  // '$' splits a name
        open_for_lexer(c.in);
        cpp_directive_line line{pp, c.rules};
        EXPECT_EQ(read_line(line), c.tokens) << c.name;
        // Compared before next_token() reads further, so the list holds only what reading the line
        // reported.
        EXPECT_EQ(messages(), c.reports) << c.name;
        if (!c.after.empty()) {
            // Tells whether the end of the line was taken or given back: after "a\nZ" the lexer
            // continues with the line feed under give_back_newline, while a line feed that was
            // taken leaves Z.
            EXPECT_EQ(next_token(), c.after) << c.name;
        }
    }
}

TEST_F(DirectiveLine, SpellingIsTakenWhenAskedFor) {
    // The spelling of a token comes from the reader as long as it has not
    // moved on, also for a token kept by peek; a '$' split fixes it.
    lex_top_splice_flag = 1;
    pp.options.dollar_ident = false;
    open_for_lexer("abc 0x1F n$m\n");
    cpp_directive_line line{pp, {.intern = cpp_line_intern::OPERANDS}};
    // A reference to the kept token, so its spelling is checked before next() moves the reader on.
    const cpp_line_token& ahead = line.peek();
    EXPECT_EQ(std::string(ahead.text(), ahead.length()), "abc");
    line.next();
    const cpp_line_token number = line.next();
    // OPERANDS interns no hex constant, so this spelling can't come from a handle.
    EXPECT_EQ(std::string(number.text(), number.length()), "0x1F");
    const cpp_line_token name = line.next();
    EXPECT_EQ(name.kind, TOKEN_IDENTIFIER);
    // The lexer's token covers n$m, but the split must cut the spelling down to n and leave '$'
    // for the next call.
    EXPECT_EQ(std::string(name.text(), name.length()), "n");
    EXPECT_EQ(line.next().kind, ERROR_TOKEN);
}

TEST_F(DirectiveLine, PeekKeepsOneTokenForNext) {
    lex_top_splice_flag = 1;
    open_for_lexer("( x = 1 ) rest\nZ");
    cpp_directive_line line{pp, {.intern = cpp_line_intern::OPERANDS}};
    EXPECT_EQ(describe(line.next()), "TOKEN_LPAREN '('");
    EXPECT_EQ(describe(line.peek()), "TOKEN_IDENTIFIER [x] 'x' +space");
    // A peek that read again would show '=' here.
    EXPECT_EQ(describe(line.peek()), "TOKEN_IDENTIFIER [x] 'x' +space") << "read once";
    EXPECT_EQ(describe(line.next()), "TOKEN_IDENTIFIER [x] 'x' +space");
    EXPECT_EQ(line.peek().kind, TOKEN_EQ);
    EXPECT_EQ(line.next().kind, TOKEN_EQ);
    EXPECT_EQ(describe(line.next()), "TOKEN_DECCONST [1] '1' +space");
    // A peeked token is not read again by skip_rest, which reads on after it.
    EXPECT_EQ(line.peek().kind, TOKEN_RPAREN);
    // The ')' is already out of the lexer, so skip_rest has "rest" and the line feed to take,
    // which leaves Z.
    EXPECT_TRUE(line.skip_rest());
    EXPECT_EQ(next_token(), "TOKEN_IDENTIFIER Z");

    // A peeked line feed ends the line for skip_rest.
    TearDown();
    SetUp();
    lex_top_splice_flag = 1;
    open_for_lexer("a\nZ");
    cpp_directive_line second(pp);
    second.next();
    EXPECT_EQ(second.peek().kind, TOKEN_NEWLINE);
    // The line feed has been taken from the lexer by peek; if skip_rest looked for another one, it
    // would swallow Z as well.
    EXPECT_TRUE(second.skip_rest());
    EXPECT_EQ(next_token(), "TOKEN_IDENTIFIER Z");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DirectiveLine, ResumeIsWhatFollowsTheLastVerticalWhiteSpace) {
    lex_top_splice_flag = 1;
    open_for_lexer("  \v (\f\v x\n");
    // marks_resume asks for the resume position checked below, and QUIET is set because this text
    // has vertical white space before both tokens.
    cpp_directive_line line{pp, {.vertical = cpp_line_vertical::QUIET, .marks_resume = true}};
    const cpp_line_token first = line.next();
    EXPECT_EQ(first.kind, TOKEN_LPAREN);
    // The \v stands in column 3 and the blank taken with it in column 4, so reading resumes at 5,
    // which is the '(' itself.
    EXPECT_TRUE(first.after_vertical);
    // The lexer takes the blanks after vertical white space with it.
    EXPECT_EQ(first.resume.column, 5) << "after the \\v, not the first blank";
    const cpp_line_token second = line.next();
    EXPECT_EQ(second.kind, TOKEN_IDENTIFIER);
    // Of the \f in column 6 and the \v in column 7 the last one counts; with the blank in column 8
    // that gives 9.
    EXPECT_EQ(second.resume.column, 9);

    TearDown();
    SetUp();
    lex_top_splice_flag = 1;
    open_for_lexer("  x\n");
    cpp_directive_line plain{pp, {.marks_resume = true}};
    const cpp_line_token t = plain.next();
    EXPECT_FALSE(t.after_vertical);
    // Without vertical white space, resume stays at the start of what was read, column 1, while
    // position is that of the x in column 3.
    EXPECT_EQ(t.resume.column, 1) << "the first token read, a blank";
    EXPECT_EQ(t.position.column, 3);
}

// Every token of the input as "KIND 'spelling' line:column", read by read
// (which takes one token) up to the end of the file.
template <typename Read>
std::string all_tokens(Read read) {
    std::string out;
    for (int guard = 0; guard < 100000; ++guard) {
        token_kind kind;
        si_position position;
        read(&kind, &position);
        out += std::string(token_kind_name(kind)) + " '" +
               std::string(si_text(), si_text_length()) + "' " + std::to_string(position.line) +
               ":" + std::to_string(position.column) + "\n";
        if (kind == TOKEN_END_OF_FILE) break;
    }
    return out;
}

TEST_F(DirectiveLine, QuickTokensAreTheLexersTokens) {
    // The directive reader takes common tokens from the buffer itself; each
    // input is read that way and by the lexer alone, in both splice modes,
    // and the tokens, spellings and positions must agree. The inputs put
    // next to those tokens what continues or changes a token: splices,
    // trigraphs, '$', quotes and the wide prefix, number forms, comments,
    // other white space, high bytes, NUL bytes and the buffer's end.
    std::string long_line = "#if";
    for (int i = 0; i < 400; ++i) long_line += " (NX*2+" + std::to_string(i) + ")/3>NY&&";
    long_line += "1\n";
    const std::string inputs[] = {
        "(NX * 2 + 325) / 3 > NY\n",
        "defined(USE_MPI) && NX > 124 || !A\n",
        "a\\\nb c \\\n d <\\\n= |\\\n|\n",
        "a?\?/\nb |?\?! |?\?!?\?! ?\?=x ?\?( <?\?' ?\?-1 a?b:c\n",
        "L'x' L\"s\" Lx 'c' \"s\" a'b' n\"q\"\n",
        "a$b $c a$ x\n",
        "0 00 012 08 0x1F 0X 123 12u 12L 1.5 1e+5 1e-x .5 1. 9a 7$ 3'\n",
        "<<= >>= << >> <= >= == != && || -> -- ++ -= += *= /= %= &= |= ^= ... .. .\n",
        "a/*c*/b / * /*\n*/ x //\n",
        "a \r b\t\f c \v\n  \t \n\t\n",
        "a\x80 \xc3\xa9t x\xff\n",
        std::string("a\0b \0 c\n", 8),
        "x\x03y\n",
        "  # define X 1\n#\tifdef Y\n",
        "a##b ### #?\?=x #\\\n# #\n",
        long_line,
        std::string(70000, ' ') + "a b\n",
        "a b",
    };
    bool first = true;
    // Reads the input afresh and returns its tokens as read does.
    const auto tokens = [this, &first](const std::string& in, uint8_t splice, auto read) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        lex_top_splice_flag = splice;
        open_for_lexer(in);
        const std::string out = all_tokens(read);
        messages();
        return out;
    };
    for (const uint8_t splice : {0, 1}) {
        for (const std::string& in : inputs) {
            const std::string quick = tokens(in, splice, cpp_directive_lex);
            const std::string lexer = tokens(in, splice, lex_next_token);
            EXPECT_EQ(quick, lexer)
                << "splice mode " << int{splice} << ", input " << in.substr(0, 60);
        }
    }
}

}  // namespace
