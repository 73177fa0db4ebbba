// Unit tests of the token kinds and the lexer engine. Every input is written
// to a file and read through source input, so the lexer runs on the real
// ring buffer: token tables in both splice modes and both rule sets,
// positions, backtracking across the ring, long lines and the two traces.

#include "toolkit/lex/lex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "toolkit/lex/lex_classes.h"
#include "toolkit/lex/lex_tables.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

using namespace qrx;

namespace {

// One token as the tests compare it. The text is a copy, so it stays valid while later tokens are
// read through the ring, and it may hold NUL bytes.
struct lexeme {
    token_kind kind;
    std::string text;
    si_position position;
};

// Token list as one line per token, control characters escaped, so that a
// mismatch shows where the lists part.
std::string render(const std::vector<std::pair<token_kind, std::string>>& tokens) {
    // Each token becomes its kind's name, a blank and the quoted text, so a plus sign gives
    // TOKEN_PLUS '+' on a line of its own. An empty list gives an empty string.
    std::string out;
    for (const auto& [kind, text] : tokens) {
        out += token_kind_name(kind);
        out += " '";
        // The loop variable is unsigned so that a byte such as 0xc8 counts as 200 and prints as
        // \xc8. As a negative char it would be widened to int first and print with leading f
        // digits.
        for (unsigned char c : text) {
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c >= 0x7f) {
                // Eight bytes hold the longest result, a backslash, an x, two digits and the
                // closing NUL.
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
        // The line feed is the last character of each line. LexerFastPath::record counts on that
        // when it inserts the position just before it.
        out += "'\n";
    }
    return out;
}

// Brings the front end and the lexer up before each test and down after it. Tests either call
// lex_text for a whole token list or pair open_text with next and close the stream themselves,
// which lets them change the rule set between tokens.
class Lexer : public testing::Test {
  protected:
    void SetUp() override {
        fe_initialize();
        lex_initialize();
        // The globals set from here on are the lexer's mode. Tests change them freely and mostly
        // leave them changed, so each test has to start from these values: main rule set, splice
        // flag off, no text reading.
        lex_ruleset = LEX_MAIN_LEXER;
        lex_top_splice_flag = 0;
        // SpliceModeFollowsTheFlagPointer leaves this pointer on a variable of its own, so
        // clearing lex_top_splice_flag alone would not bring the default mode back.
        lex_splice_flag = &lex_top_splice_flag;
        lex_text_reading = 0;
    }

    void TearDown() override {
        // Shut-down runs in the reverse order of SetUp, the lexer before the front end it was
        // started on. The input files go last, after both are down.
        lex_terminate();
        fe_terminate();
        for (const std::string& f : files_) unlink(f.c_str());
    }

    // Writes the text to a new file and opens it as the current stream.
    si_stream open_text(const std::string& text) {
        // The name must be a writable string, since mkstemp replaces the six X characters in
        // place. After the call it holds the real file name.
        std::string name = testing::TempDir() + "lex_test_XXXXXX";
        const int fd = mkstemp(name.data());
        // These checks are EXPECT rather than ASSERT because an ASSERT returns without a value,
        // which a function returning a stream cannot do. After a failure the helper therefore runs
        // on.
        EXPECT_GE(fd, 0);
        // The length is passed explicitly, so texts with NUL bytes inside reach the file whole.
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        // The name is recorded before the stream is looked up and opened, so TearDown removes the
        // file even if one of those steps fails.
        files_.push_back(name);
        si_stream stream = 0;
        EXPECT_EQ(si_lookup_stream(name.c_str(), &stream), SI_OK);
        EXPECT_EQ(si_open_stream(stream), SI_OK);
        return stream;
    }

    // Reads one token under whatever rule set and splice mode are set at the moment of the call.
    // The text is taken by pointer and length, not as a C string, so a NUL byte inside a token is
    // kept.
    static lexeme next() {
        lexeme t{};
        lex_next_token(&t.kind, &t.position);
        t.text.assign(si_text(), si_text_length());
        return t;
    }

    // Every token of the text up to END-OF-FILE (which is not returned).
    std::vector<lexeme> lex_text(const std::string& text) {
        open_text(text);
        std::vector<lexeme> tokens;
        // If every token takes at least one byte, n bytes give at most n tokens and END-OF-FILE.
        // The loop allows n + 2 calls, so a lexer that stops advancing ends in a test failure
        // instead of a hang.
        for (size_t guard = 0; guard <= text.size() + 1; ++guard) {
            lexeme t = next();
            if (t.kind == TOKEN_END_OF_FILE) {
                // The end of the file has a text too, one SI_EOF_CHAR, and not an empty one.
                EXPECT_EQ(t.text, std::string(1, SI_EOF_CHAR));
                si_close_stream();
                return tokens;
            }
            tokens.push_back(t);
        }
        // The tokens read so far are still returned, so the caller's comparison shows where the
        // lexer got stuck.
        ADD_FAILURE() << "no END-OF-FILE";
        si_close_stream();
        return tokens;
    }

    // Names of the files open_text made in this test. TearDown unlinks them, so a test may open as
    // many as it likes.
    std::vector<std::string> files_;
};

// ---------------------------------------------------------------------------
// Token kinds and their fixed spellings.

TEST_F(Lexer, KindNamesAtBothEnds) {
    // Checks two ordinary kinds and the two special ones. END-OF-FILE is spelled with hyphens,
    // unlike the enumerator, and the token traces print it in the same way.
    EXPECT_STREQ(token_kind_name(TOKEN_END_OF_FILE), "END-OF-FILE");
    EXPECT_STREQ(token_kind_name(TOKEN_UPEQ), "TOKEN_UPEQ");
    EXPECT_STREQ(token_kind_name(FIRST_TOKEN), "FIRST_TOKEN");
    EXPECT_STREQ(token_kind_name(ERROR_TOKEN), "ERROR_TOKEN");
}

// kind_text maps a token kind to the text handle of its fixed spelling, and handle 0 means that
// there is none yet. The table checks both sides: the kinds lex_initialize fills and those it has
// to leave at 0.
TEST_F(Lexer, StartUpEntersTheFirstSpellings) {
    const struct {
        token_kind kind;
        const char* text;  // nullptr: handle 0
    } cases[] = {
        {TOKEN_AUTO, "auto"},
        {TOKEN_WHILE, "while"},
        {TOKEN_AMP, "&"},
        {TOKEN_LPAREN, "("},
        {TOKEN_QUESTION, "?"},
        {TOKEN_STAR, "*"},
        {TOKEN_TRI_BSLASH, "?\?/"},
        {FIRST_TOKEN, " "},
        {ERROR_TOKEN, " "},
        {TOKEN_END_OF_FILE, nullptr},
        // Operators with a trigraph form and every longer one are entered by
        // the preprocessor's start-up.
        {TOKEN_BAR, nullptr},
        {TOKEN_LBRACE, nullptr},
        {TOKEN_TILDE, nullptr},
        {TOKEN_AMPAMP, nullptr},
        {TOKEN_SHARP, nullptr},
        {TOKEN_IDENTIFIER, nullptr},
        {TOKEN_NULL, nullptr},
        {TOKEN_FINISHED, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(token_kind_name(c.kind));
        if (c.text == nullptr) {
            EXPECT_EQ(kind_text[c.kind], 0);
        } else {
            // This has to be an ASSERT: a handle of 0 stops the test here and is not passed on to
            // text_string.
            ASSERT_NE(kind_text[c.kind], 0);
            EXPECT_STREQ(text_string(kind_text[c.kind]), c.text);
        }
    }
}

TEST_F(Lexer, StartUpFillsOncePerClearOfTheTextTable) {
    // The preprocessor replaces the trigraph spelling; a second start-up
    // must not undo that, but one after shut-down fills afresh.
    kind_text[TOKEN_TRI_BSLASH] = text_enter_string("\\");
    // SetUp has already started the lexer, so this is the second start-up in a row. It must find
    // the table filled and leave the replaced spelling alone.
    lex_initialize();
    EXPECT_STREQ(text_string(kind_text[TOKEN_TRI_BSLASH]), "\\");
    lex_terminate();
    // Shut-down has to set the handles back to 0, which is also what a kind without a spelling
    // holds.
    EXPECT_EQ(kind_text[TOKEN_AUTO], 0);
    // The test ends with the lexer started, as TearDown expects when it calls lex_terminate.
    lex_initialize();
    EXPECT_STREQ(text_string(kind_text[TOKEN_TRI_BSLASH]), "?\?/");
}

// ---------------------------------------------------------------------------
// Token tables.

struct lex_case {
    // The name goes into the failure message through SCOPED_TRACE, which is how a failing row of
    // the table is found.
    const char* name;
    // A std::string rather than a char pointer, because many rows are joined from pieces with BSNL
    // and TRI_BS.
    std::string input;
    uint8_t splice;    // the splice flag's value
    // Drops just the separating blanks. A blank run that ends in a line feed is part of
    // TOKEN_NEWLINE, and runs with other white space have a kind of their own, so both stay in the
    // comparison.
    bool skip_blanks;  // leave TOKEN_HORIZ_WHITESPACE out of the comparison
    std::vector<std::pair<token_kind, std::string>> expected;
};

// BSNL and TRI_BS are char arrays, so a row that joins them has to begin with a std::string,
// written s("...") in the table.
const char BSNL[] = "\\\n";    // a line splice
// The backslash between the question marks stops a compiler that replaces trigraphs from turning
// this literal into a single backslash. The same spelling is used wherever a trigraph stands in
// this file.
const char TRI_BS[] = "?\?/";  // the trigraph for a backslash

const std::vector<lex_case>& lex_cases() {
    using s = std::string;
    // Kinds ending in _BNL mark a token with a splice inside it, but some kinds have no such twin:
    // A, a splice and $ stay TOKEN_IDENTIFIER_DOL. The literal with \xc8 is split before cd
    // because c and d would be read as further hexadecimal digits. In the last row the trigraph
    // escapes the closing quote, so the constant stays open to the end of the file and becomes one
    // error token.
    static const std::vector<lex_case> cases = {
        {"pp-numbers and dots",
         "abc 12 0x1F 08 1e+5 1.2.3 .5 ..x ...",
         0,
         true,
         {{TOKEN_IDENTIFIER, "abc"},
          {TOKEN_DECCONST, "12"},
          {TOKEN_HEXCONST, "0x1F"},
          {TOKEN_PPNUM, "08"},
          {TOKEN_FLOATCONST, "1e+5"},
          {TOKEN_PPNUM, "1.2.3"},
          {TOKEN_FLOATCONST, ".5"},
          {TOKEN_DOT, "."},
          {TOKEN_DOT, "."},
          {TOKEN_IDENTIFIER, "x"},
          {TOKEN_ELLIPSIS, "..."}}},
        {"number classification",
         "09.5 0. 1E-5f 0.5e-3L 019 0x 0xg 1e 1.e 1.5F2 0x1e+5 0x.5 0 07 1uL 1Lu 0x1fUL 1LL 1uu 1$",
         0,
         true,
         {{TOKEN_FLOATCONST, "09.5"},    {TOKEN_FLOATCONST, "0."},   {TOKEN_FLOATCONST, "1E-5f"},
          {TOKEN_FLOATCONST, "0.5e-3L"}, {TOKEN_PPNUM, "019"},       {TOKEN_PPNUM, "0x"},
          {TOKEN_PPNUM, "0xg"},          {TOKEN_PPNUM, "1e"},        {TOKEN_PPNUM, "1.e"},
          {TOKEN_PPNUM, "1.5F2"},        {TOKEN_PPNUM, "0x1e+5"},    {TOKEN_PPNUM, "0x.5"},
          {TOKEN_OCTCONST, "0"},         {TOKEN_OCTCONST, "07"},     {TOKEN_DECCONST, "1uL"},
          {TOKEN_DECCONST, "1Lu"},       {TOKEN_HEXCONST, "0x1fUL"}, {TOKEN_PPNUM, "1LL"},
          {TOKEN_PPNUM, "1uu"},          {TOKEN_DECCONST, "1"},      {TOKEN_IDENTIFIER_DOL, "$"}}},
        {"blank runs",
         "  \n\t\v\f x \n",
         0,
         false,
         {{TOKEN_NEWLINE, "  \n"},
          {TOKEN_HORIZ_WHITESPACE, "\t"},
          {TOKEN_OTHER_WHITESPACE, "\v\f "},
          {TOKEN_IDENTIFIER, "x"},
          {TOKEN_NEWLINE, " \n"}}},
        {"punctuators by longest match",
         "/* // /= -> <<= >>= ## # %= ^= |= || && +++ !=",
         0,
         true,
         {{TOKEN_COMMENT, "/*"},
          {TOKEN_SLASH, "/"},
          {TOKEN_SLASH, "/"},
          {TOKEN_SLASHEQ, "/="},
          {TOKEN_DASHGT, "->"},
          {TOKEN_LTLTEQ, "<<="},
          {TOKEN_GTGTEQ, ">>="},
          {TOKEN_SHARP_SHARP, "##"},
          {TOKEN_SHARP, "#"},
          {TOKEN_PCTEQ, "%="},
          {TOKEN_UPEQ, "^="},
          {TOKEN_BAREQ, "|="},
          {TOKEN_BARBAR, "||"},
          {TOKEN_AMPAMP, "&&"},
          {TOKEN_PLUSPLUS, "++"},
          {TOKEN_PLUS, "+"},
          {TOKEN_EXCLEQ, "!="}}},
        {"names with dollar signs",
         "A$B $B $ a$",
         0,
         true,
         {{TOKEN_IDENTIFIER_DOL, "A$B"},
          {TOKEN_IDENTIFIER_DOL, "$B"},
          {TOKEN_IDENTIFIER_DOL, "$"},
          {TOKEN_IDENTIFIER_DOL, "a$"}}},
        {"constants, wide and narrow",
         "L'x' L\"s\" '' 'ab' '\\'' \"a\\\"b\" L",
         0,
         true,
         {{TOKEN_CHARCONST, "L'x'"},
          {TOKEN_STRINGCONST, "L\"s\""},
          {TOKEN_CHARCONST, "''"},
          {TOKEN_CHARCONST, "'ab'"},
          {TOKEN_CHARCONST, "'\\''"},
          {TOKEN_STRINGCONST, "\"a\\\"b\""},
          {TOKEN_IDENTIFIER, "L"}}},
        {"unterminated string",
         "\"abc\nx",
         0,
         false,
         {{ERROR_TOKEN, "\"abc"}, {TOKEN_NEWLINE, "\n"}, {TOKEN_IDENTIFIER, "x"}}},
        {"unterminated wide constant falls back to L",
         "L'x\ny",
         0,
         false,
         {{TOKEN_IDENTIFIER, "L"},
          {ERROR_TOKEN, "'x"},
          {TOKEN_NEWLINE, "\n"},
          {TOKEN_IDENTIFIER, "y"}}},
        {"string open at the end of the file", "'a\\", 0, false, {{ERROR_TOKEN, "'a\\"}}},
        // Outside constants a byte of 128 and above is an error token of its
        // own; inside a constant it is an ordinary character.
        {"bytes of 128 and above",
         "ab\xc8"
         "cd \"x\xc8y\"",
         0,
         false,
         {{TOKEN_IDENTIFIER, "ab"},
          {ERROR_TOKEN, "\xc8"},
          {TOKEN_IDENTIFIER, "cd"},
          {TOKEN_HORIZ_WHITESPACE, " "},
          {TOKEN_STRINGCONST, "\"x\xc8y\""}}},
        {"UTF-8 of two, three and four bytes in constants",
         "\"90\xc2\xb0 angle\" 'i\xe2\x80\x93PI' L\"\xf0\x9f\x98\x80\" '\xff\x80'",
         0,
         true,
         {{TOKEN_STRINGCONST, "\"90\xc2\xb0 angle\""},
          {TOKEN_CHARCONST, "'i\xe2\x80\x93PI'"},
          {TOKEN_STRINGCONST, "L\"\xf0\x9f\x98\x80\""},
          {TOKEN_CHARCONST, "'\xff\x80'"}}},
        {"UTF-8 after an escape, before a splice, in an open constant",
         s("\"\\\xc2\xb0\" '\xc2") + BSNL + "\xb0' \"\xe2\x80\x93\n",
         1,
         true,
         {{TOKEN_STRINGCONST, "\"\\\xc2\xb0\""},
          {TOKEN_CHARCONST_BNL, s("'\xc2") + BSNL + "\xb0'"},
          {ERROR_TOKEN, "\"\xe2\x80\x93"},
          {TOKEN_NEWLINE, "\n"}}},
        // A run of such bytes is one error token: a character stays whole.
        {"UTF-8 outside constants",
         "x\xc2\xb0y \xe2\x80\x93",
         0,
         true,
         {{TOKEN_IDENTIFIER, "x"},
          {ERROR_TOKEN, "\xc2\xb0"},
          {TOKEN_IDENTIFIER, "y"},
          {ERROR_TOKEN, "\xe2\x80\x93"}}},
        {"characters no token uses",
         "@`\x01\x7f",
         0,
         false,
         {{ERROR_TOKEN, "@"}, {ERROR_TOKEN, "`"}, {ERROR_TOKEN, "\x01"}, {ERROR_TOKEN, "\x7f"}}},

        // Trigraphs and splices outside constants need splice mode.
        {"trigraph splice in a name, mode on",
         s("a") + TRI_BS + "\nb",
         1,
         false,
         {{TOKEN_IDENTIFIER_BNL, s("a") + TRI_BS + "\nb"}}},
        {"trigraph splice in a name, mode off",
         s("a") + TRI_BS + "\nb",
         0,
         false,
         {{TOKEN_IDENTIFIER, "a"},
          {TOKEN_QUESTION, "?"},
          {TOKEN_QUESTION, "?"},
          {TOKEN_SLASH, "/"},
          {TOKEN_NEWLINE, "\n"},
          {TOKEN_IDENTIFIER, "b"}}},
        {"trigraph sharp, mode on", "?\?=", 1, false, {{TOKEN_SHARP, "?\?="}}},
        {"trigraph sharp, mode off",
         "?\?=",
         0,
         false,
         {{TOKEN_QUESTION, "?"}, {TOKEN_QUESTION, "?"}, {TOKEN_EQ, "="}}},
        {"splice in an operator, mode on",
         s("+") + BSNL + "=",
         1,
         false,
         {{TOKEN_PLUSEQ, s("+") + BSNL + "="}}},
        {"splice in an operator, mode off",
         s("+") + BSNL + "=",
         0,
         false,
         {{TOKEN_PLUS, "+"}, {ERROR_TOKEN, "\\"}, {TOKEN_NEWLINE, "\n"}, {TOKEN_EQ, "="}}},
        {"trigraph operators, mode on",
         "?\?=?\?= ?\?'= ?\?( ?\?) ?\?< ?\?> ?\?- ?\?/ |?\?! ?\?!?\?! ??\?= ?\?x ?b",
         1,
         true,
         {{TOKEN_SHARP_SHARP, "?\?=?\?="},
          {TOKEN_UPEQ, "?\?'="},
          {TOKEN_LBRACK, "?\?("},
          {TOKEN_RBRACK, "?\?)"},
          {TOKEN_LBRACE, "?\?<"},
          {TOKEN_RBRACE, "?\?>"},
          {TOKEN_TILDE, "?\?-"},
          {TOKEN_TRI_BSLASH, "?\?/"},
          {TOKEN_BARBAR, "|?\?!"},
          {TOKEN_BARBAR, "?\?!?\?!"},
          {TOKEN_QUESTION, "?"},
          {TOKEN_SHARP, "?\?="},
          {TOKEN_QUESTION, "?"},
          {TOKEN_QUESTION, "?"},
          {TOKEN_IDENTIFIER, "x"},
          {TOKEN_QUESTION, "?"},
          {TOKEN_IDENTIFIER, "b"}}},
        {"splices keep or change kinds, mode on",
         s("a") + BSNL + "b 1" + BSNL + "2 0" + BSNL + "x1 ." + BSNL + "5 '" + BSNL + "'" + " /" +
             BSNL + "* A" + BSNL + "$ " + BSNL + " \n",
         1,
         true,
         {{TOKEN_IDENTIFIER_BNL, s("a") + BSNL + "b"},
          {TOKEN_DECCONST_BNL, s("1") + BSNL + "2"},
          {TOKEN_HEXCONST_BNL, s("0") + BSNL + "x1"},
          {TOKEN_FLOATCONST_BNL, s(".") + BSNL + "5"},
          {TOKEN_CHARCONST_BNL, s("'") + BSNL + "'"},
          {TOKEN_COMMENT, s("/") + BSNL + "*"},
          {TOKEN_IDENTIFIER_DOL, s("A") + BSNL + "$"},
          {TOKEN_NEWLINE, s(" ") + BSNL + " \n"}}},
        {"splice ending a token is a token of its own, mode on",
         s("x") + BSNL + " y" + BSNL + "\\x" + TRI_BS + "\n" + TRI_BS + "x",
         1,
         false,
         {{TOKEN_IDENTIFIER, "x"},
          {TOKEN_BSLASH_NL, BSNL},
          {TOKEN_HORIZ_WHITESPACE, " "},
          {TOKEN_IDENTIFIER, "y"},
          {TOKEN_BSLASH_NL, BSNL},
          {ERROR_TOKEN, "\\"},
          {TOKEN_IDENTIFIER, "x"},
          {TOKEN_BSLASH_NL, s(TRI_BS) + "\n"},
          {TOKEN_TRI_BSLASH, TRI_BS},
          {TOKEN_IDENTIFIER, "x"}}},
        // Inside constants trigraphs and splices count in either mode.
        {"trigraph splice in a string, mode off",
         s("\"a") + TRI_BS + "\nb\"",
         0,
         false,
         {{TOKEN_STRINGCONST_BNL, s("\"a") + TRI_BS + "\nb\""}}},
        {"trigraph splice in a string, mode on",
         s("\"a") + TRI_BS + "\nb\"",
         1,
         false,
         {{TOKEN_STRINGCONST_BNL, s("\"a") + TRI_BS + "\nb\""}}},
        {"trigraph backslash escapes a quote",
         s("\"a") + TRI_BS + "\" x",
         0,
         false,
         {{ERROR_TOKEN, s("\"a") + TRI_BS + "\" x"}}},
    };
    return cases;
}

TEST_F(Lexer, TokenTables) {
    for (const lex_case& c : lex_cases()) {
        SCOPED_TRACE(c.name);
        // The flag is set anew for each row, as the rows mix both modes. The rule set stays the
        // main one from SetUp.
        lex_top_splice_flag = c.splice;
        std::vector<std::pair<token_kind, std::string>> actual;
        for (const lexeme& t : lex_text(c.input)) {
            if (!(c.skip_blanks && t.kind == TOKEN_HORIZ_WHITESPACE)) {
                actual.push_back({t.kind, t.text});
            }
        }
        // Comparing two rendered strings makes gtest print a line-by-line difference. A mismatch
        // does not stop the loop, so the remaining rows are still checked.
        EXPECT_EQ(render(actual), render(c.expected));
    }
}

// Shows that the lexer reads its mode through lex_splice_flag at the time of lexing and not from
// lex_top_splice_flag.
TEST_F(Lexer, SpliceModeFollowsTheFlagPointer) {
    // The preprocessor points the flag at the innermost conditional.
    uint8_t conditional_flag = 1;
    lex_splice_flag = &conditional_flag;
    const std::vector<lexeme> on = lex_text("?\?=");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].kind, TOKEN_SHARP);
    conditional_flag = 0;
    // The two flags now disagree: the one pointed at is 0 and the top one is 1. Three tokens, two
    // question marks and an equals sign, prove that the pointer decides.
    lex_top_splice_flag = 1;
    EXPECT_EQ(lex_text("?\?=").size(), 3u);
}

TEST_F(Lexer, TextReadingTurnsSpliceModeOff) {
    // Ordinary text: the flag's rule does not count, constants keep theirs.
    const std::string text =
        std::string("?\?=a") + TRI_BS + "\nb \"c" + BSNL + "d\" +" + BSNL + "=";
    lex_top_splice_flag = 1;
    // The splice flag stays on meanwhile, so this switch alone has to turn off the trigraphs and
    // splices outside constants. In the expected list the string still takes its splice and
    // becomes TOKEN_STRINGCONST_BNL, while + and = are parted by theirs.
    lex_text_reading = 1;
    std::vector<std::pair<token_kind, std::string>> actual;
    for (const lexeme& t : lex_text(text)) actual.push_back({t.kind, t.text});
    // Cleared before the second lex_text call, which has to see the flag count again without any
    // other change.
    lex_text_reading = 0;
    EXPECT_EQ(render(actual), render({{TOKEN_QUESTION, "?"},
                                      {TOKEN_QUESTION, "?"},
                                      {TOKEN_EQ, "="},
                                      {TOKEN_IDENTIFIER, "a"},
                                      {TOKEN_QUESTION, "?"},
                                      {TOKEN_QUESTION, "?"},
                                      {TOKEN_SLASH, "/"},
                                      {TOKEN_NEWLINE, "\n"},
                                      {TOKEN_IDENTIFIER, "b"},
                                      {TOKEN_HORIZ_WHITESPACE, " "},
                                      {TOKEN_STRINGCONST_BNL, std::string("\"c") + BSNL + "d\""},
                                      {TOKEN_HORIZ_WHITESPACE, " "},
                                      {TOKEN_PLUS, "+"},
                                      {ERROR_TOKEN, "\\"},
                                      {TOKEN_NEWLINE, "\n"},
                                      {TOKEN_EQ, "="}}));
    // Outside the text the flag decides again.
    const std::vector<lexeme> on = lex_text("?\?=");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].kind, TOKEN_SHARP);
}

TEST_F(Lexer, PositionsAndLinesThroughBacktracking) {
    // The splice after a is read and given back: the line counter must
    // return with it.
    lex_top_splice_flag = 1;
    // The text fills four lines: a and a splice, + alone, two blanks with b and a splice, then c
    // d. The name b, splice, c starts at 3:3 and ends after c at 4:1, so the blank behind it is at
    // 4:2 and d at 4:3. A token's position is that of its first character.
    const std::vector<lexeme> t = lex_text(std::string("a") + BSNL + "+\n  b" + BSNL + "c d");
    const struct {
        token_kind kind;
        uint32_t line;
        uint16_t column;
    } expected[] = {
        {TOKEN_IDENTIFIER, 1, 1},
        {TOKEN_BSLASH_NL, 1, 2},
        {TOKEN_PLUS, 2, 1},
        {TOKEN_NEWLINE, 2, 2},
        {TOKEN_HORIZ_WHITESPACE, 3, 1},
        {TOKEN_IDENTIFIER_BNL, 3, 3},
        {TOKEN_HORIZ_WHITESPACE, 4, 2},
        {TOKEN_IDENTIFIER, 4, 3},
    };
    // The sizes must agree before the loop indexes expected by the token list's length.
    ASSERT_EQ(t.size(), std::size(expected));
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].kind, expected[i].kind);
        EXPECT_EQ(t[i].position.line, expected[i].line);
        EXPECT_EQ(t[i].position.column, expected[i].column);
    }
}

// The first-token rule set takes a single character of nearly any sort as FIRST_TOKEN. The test
// switches rule sets in mid-stream, as the next token is read by whichever set is chosen at that
// moment.
TEST_F(Lexer, FirstTokenRuleSet) {
    lex_ruleset = LEX_FIRST_TOKEN_LEXER;
    open_text("\nab");
    lexeme first = next();
    EXPECT_EQ(first.kind, FIRST_TOKEN);
    EXPECT_EQ(first.text, "\n");
    EXPECT_EQ(si_state.line, 2u) << "the line feed is counted";
    lex_ruleset = LEX_MAIN_LEXER;
    lexeme name = next();
    EXPECT_EQ(name.kind, TOKEN_IDENTIFIER);
    EXPECT_EQ(name.text, "ab");
    EXPECT_EQ(name.position.line, 2u);
    EXPECT_EQ(next().kind, TOKEN_END_OF_FILE);
    // This test opened the stream itself through open_text, so it has to close it too. lex_text
    // does so for its callers.
    si_close_stream();

    // From here on every token is read with the first-token rule set, since lex_text does not
    // change it. That is why # comes back below as FIRST_TOKEN and not as TOKEN_SHARP.
    lex_ruleset = LEX_FIRST_TOKEN_LEXER;
    EXPECT_TRUE(lex_text("").empty()) << "an empty file gives END-OF-FILE at once";
    const std::vector<lexeme> bytes = lex_text("?\xef\xbb\xbf#");
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[0].kind, FIRST_TOKEN) << "one character, no trigraph";
    // Bytes of 128 and above (a byte-order mark) are passed as one error
    // token; the first token is the character after them.
    EXPECT_EQ(bytes[1].kind, ERROR_TOKEN);
    EXPECT_EQ(bytes[1].text, "\xef\xbb\xbf");
    EXPECT_EQ(bytes[2].kind, FIRST_TOKEN);
    EXPECT_EQ(bytes[2].text, "#");
}

// ---------------------------------------------------------------------------
// The ring buffer: tokens that wrap round it, and backtracking after the
// token's start has been overwritten.

TEST_F(Lexer, BacktrackingAcrossTheRingsWrap) {
    // Five characters per round, so the ring wraps (and block reads end)
    // inside the pattern at every offset in turn; "..x" backtracks over a
    // period.
    static_assert(SI_BUFFER_SIZE % 5 != 0 && SI_READ_CHUNK % 5 != 0);
    // Since 5 is prime and does not divide the ring's size, round i starts at 5 * i modulo that
    // size and meets every offset once in SI_BUFFER_SIZE rounds. Five bytes a round carry the text
    // five times round the ring.
    const size_t rounds = SI_BUFFER_SIZE + 2;  // five wraps
    std::string text;
    for (size_t i = 0; i < rounds; ++i) text += "..xy\n";
    const std::vector<lexeme> t = lex_text(text);
    // Each round gives four tokens: two dots, the name xy and the line feed. ..x has to fall back
    // to single dots because the third character does not complete an ellipsis.
    ASSERT_EQ(t.size(), 4 * rounds);
    for (size_t i = 0; i < t.size(); i += 4) {
        SCOPED_TRACE(i);
        // The checks in this loop are ASSERTs so that one slip stops the test. With EXPECT, a
        // shift by one token would report thousands of failures.
        ASSERT_EQ(t[i].kind, TOKEN_DOT);
        ASSERT_EQ(t[i + 1].kind, TOKEN_DOT);
        ASSERT_EQ(t[i + 2].text, "xy");
        ASSERT_EQ(t[i + 3].kind, TOKEN_NEWLINE);
        // Round i / 4 is line i / 4 + 1, and xy stands behind two dots in column 3. A backtrack
        // that lost or doubled a character would show up here.
        ASSERT_EQ(t[i + 2].position.line, i / 4 + 1);
        ASSERT_EQ(t[i + 2].position.column, 3);
    }
}

TEST_F(Lexer, MultibyteCharactersWholeAcrossTheRingsWrap) {
    // Nine bytes per round, so refills and the ring's wrap fall inside the
    // three- and four-byte characters at every offset in turn.
    static_assert(std::gcd(SI_BUFFER_SIZE % 9, 9) == 1 && std::gcd(SI_READ_CHUNK % 9, 9) == 1);
    // One round is a, a three-byte character, a four-byte character and a line feed, nine bytes in
    // all. The two characters form one error token of seven bytes, so a round gives three tokens.
    const std::string round = "a\xe2\x80\x93\xf0\x9f\x98\x80\n";
    // The sizes must share no factor with 9. A remainder that is merely not zero would not do:
    // with 3 or 6 the rounds would meet just every third offset.
    const size_t rounds = SI_READ_CHUNK + 1;  // nine refills
    std::string text;
    for (size_t i = 0; i < rounds; ++i) text += round;
    // The text ends in the lead byte of a two-byte character with nothing after it. The lexer must
    // return that byte as an error token and not wait for the rest.
    text += "b\xc2";
    const std::vector<lexeme> t = lex_text(text);
    // Three tokens for each round, then the name b and the lone byte.
    ASSERT_EQ(t.size(), 3 * rounds + 2);
    for (size_t i = 0; i < 3 * rounds; i += 3) {
        SCOPED_TRACE(i);
        ASSERT_EQ(t[i].text, "a");
        ASSERT_EQ(t[i + 1].kind, ERROR_TOKEN);
        ASSERT_EQ(t[i + 1].text, "\xe2\x80\x93\xf0\x9f\x98\x80");
        ASSERT_EQ(t[i + 1].position.line, i / 3 + 1);
        ASSERT_EQ(t[i + 1].position.column, 2);
        ASSERT_EQ(t[i + 2].kind, TOKEN_NEWLINE);
    }
    EXPECT_EQ(t[3 * rounds].text, "b");
    EXPECT_EQ(t[3 * rounds + 1].text, "\xc2");
}

TEST_F(Lexer, BacktrackingAfterTheTokenStartWasOverwritten) {
    // An unterminated wide string longer than the ring: the lexer must fall
    // back to the name L although the buffer no longer holds it.
    const std::string body(SI_BUFFER_SIZE + 1000, 'q');
    const std::vector<lexeme> t = lex_text("  L\"" + body + "\nz");
    // The five tokens are the two blanks, the name L, the open string as an error token, the line
    // feed and z.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1].kind, TOKEN_IDENTIFIER);
    EXPECT_EQ(t[1].text, "L");
    EXPECT_EQ(t[2].kind, ERROR_TOKEN);
    // The error token is itself longer than the ring, so its text has to come back whole from
    // si_text although the buffer cannot hold it at one time.
    EXPECT_EQ(t[2].text, "\"" + body);
    // Two blanks and the L come first, which puts the quote in column 4. The column must be that
    // of the new token, not of the place the lexer had read up to.
    EXPECT_EQ(t[2].position.column, 4);
    EXPECT_EQ(t[3].kind, TOKEN_NEWLINE);
    EXPECT_EQ(t[4].text, "z");
    EXPECT_EQ(t[4].position.line, 2u);
}

// ---------------------------------------------------------------------------
// Long lines.

struct captured_report {
    // Both texts are copied, as the tests look at the reports after lexing has ended.
    std::string text;
    std::string second;
    // Holds si_null_position when the report came without a position.
    si_position position;
    msg_severity severity;
};
// A global, because the hook is a plain function and gets no pointer to the test. Each user clears
// it before lexing, otherwise reports of an earlier run would be counted again.
std::vector<captured_report> reports;

// Stands in for the report hook and records each call. A missing second text is stored as an empty
// string.
void capture_report(const char* text, const char* second, const si_position* position,
                    msg_severity severity) {
    reports.push_back({text, second != nullptr ? second : "",
                       position != nullptr ? *position : si_null_position, severity});
}

TEST_F(Lexer, LongLineReportedOnceWhenItsLineFeedIsRead) {
    // The old hook is put back before the first ASSERT below, since a failing ASSERT leaves the
    // test at once and would keep the capture in place for later tests.
    const fe_report_fn saved = fe_report_hook;
    fe_report_hook = capture_report;
    reports.clear();
    std::string line;
    for (int i = 0; i < 25000; ++i) line += "ab ";  // 75000 characters
    const std::vector<lexeme> t = lex_text(line + "\nc\n");
    fe_report_hook = saved;

    // The 25000 names have 24999 blanks between them. The last blank joins the line feed in one
    // newline token, which makes 50000 tokens, and c with its line feed adds two.
    ASSERT_EQ(t.size(), 25000u * 2 + 2);
    EXPECT_EQ(t[49998].text, "ab");
    EXPECT_EQ(t[49999].kind, TOKEN_NEWLINE);
    EXPECT_EQ(t[49999].text, " \n");
    EXPECT_EQ(t[50000].text, "c");
    EXPECT_EQ(t[50000].position.line, 2u);
    // One report for the whole line, although thousands of its tokens lie beyond column 65535.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Line too long, maximum length is 65535");
    EXPECT_EQ(reports[0].severity, MSG_ERROR);
    EXPECT_EQ(reports[0].position.line, 1u);
}

// ---------------------------------------------------------------------------
// The fast path against the automaton: QRX_NO_SHORTCUTS (FE_NO_SHORTCUTS)
// makes the automaton read every token.

class LexerFastPath : public Lexer {
  public:
    // Every token of the text as one line (kind, text, start, the reader's
    // line and column after it, whether the start names the file), then
    // every report. A seeded choice reads some tokens with the first-token
    // rule set.
    std::vector<std::string> record(const std::string& text, bool fast, int splice_mode) {
        // The switch is set before the stream is opened, so the whole text is read in one way.
        fe_switch[FE_NO_SHORTCUTS] = fast ? 0 : 1;
        // 0: ordinary text, 1: splice flag off, 2: splice mode on.
        lex_text_reading = splice_mode == 0 ? 1 : 0;
        lex_top_splice_flag = splice_mode == 2 ? 1 : 0;
        const fe_report_fn saved = fe_report_hook;
        fe_report_hook = capture_report;
        reports.clear();
        const si_stream stream = open_text(text);
        std::vector<std::string> out;
        // The seed is the same in every call, so the automaton and the fast path get the same rule
        // set for the same token number. With differing choices the two lists could not be
        // compared.
        std::mt19937 pick(11);
        for (size_t guard = 0; guard <= text.size() + 1; ++guard) {
            // About one token in eight is read as a first token. This also makes the rule sets
            // alternate at odd places, such as in the middle of a run of blanks.
            lex_ruleset = pick() % 8 == 0 ? LEX_FIRST_TOKEN_LEXER : LEX_MAIN_LEXER;
            const lexeme t = next();
            char where[96];
            // The reader's line and column after the token are recorded as well. A fast path that
            // returned the right token but left the reader at a wrong place would otherwise show
            // up one token late.
            snprintf(where, sizeof where, " at %u:%u to %u:%u%s", t.position.line,
                     t.position.column, si_state.line, si_state.column,
                     t.position.stream == stream ? "" : " in another stream");
            std::string line = render({{t.kind, t.text}});
            // render ends the line with a line feed, and the position goes in just before it.
            line.insert(line.size() - 1, where);
            out.push_back(line);
            if (t.kind == TOKEN_END_OF_FILE) break;
        }
        si_close_stream();
        // Reports follow after the last token, so their number, text and line are compared, but
        // not between which tokens they came.
        for (const captured_report& r : reports) {
            out.push_back("report " + r.text + " line " + std::to_string(r.position.line) + "\n");
        }
        fe_report_hook = saved;
        // Switch and rule set return to their defaults. The splice settings stay as they are,
        // since each call sets them anew.
        fe_switch[FE_NO_SHORTCUTS] = 0;
        lex_ruleset = LEX_MAIN_LEXER;
        return out;
    }

    // Fails at the first token that differs.
    void expect_same(const std::string& text, const std::string& label) {
        // Each text runs in all three splice modes, since the mode decides where a question mark
        // or a backslash may go on with a token.
        for (int mode = 0; mode < 3; ++mode) {
            const std::vector<std::string> slow = record(text, false, mode);
            const std::vector<std::string> fast = record(text, true, mode);
            // Both lists are compared up to the shorter one's end. If one is a beginning of the
            // other, the loop stops at n and the differing sizes still count as a failure.
            const size_t n = std::min(slow.size(), fast.size());
            size_t i = 0;
            while (i < n && slow[i] == fast[i]) ++i;
            if (i < n || slow.size() != fast.size()) {
                // Just the first difference is printed, as later tokens tend to differ as a
                // consequence. No line feed is needed before the second label, because a recorded
                // line brings its own.
                ADD_FAILURE() << label << ", splice mode " << mode << ", token " << i
                              << "\nautomaton: " << (i < slow.size() ? slow[i] : "(end)")
                              << "fast path: " << (i < fast.size() ? fast[i] : "(end)");
                return;
            }
        }
    }
};

TEST_F(LexerFastPath, TablesSendTheCommonStartsFastAndTheRestToTheAutomaton) {
    // Without this the comparison below could pass with the fast path off.
    auto how = [](int ruleset, char c) {
        // The upper byte of an entry says how a token with this first character is read. Rule sets
        // are numbered from 1 and the table's rows from 0, hence the subtraction.
        return lex_fast_first[ruleset - 1][static_cast<unsigned char>(c)] >> 8;
    };
    // A value of LEX_FAST_RUN or more means a run table, whose index is the value less
    // LEX_FAST_RUN. These starts must have one in both rule sets.
    for (char c : std::string("aZ_L09 \t(),+-*/=.'\"#")) {
        SCOPED_TRACE(c);
        EXPECT_GE(how(LEX_MAIN_LEXER, c), LEX_FAST_RUN);
        EXPECT_GE(how(LEX_FIRST_TOKEN_LEXER, c), LEX_FAST_RUN);
    }
    EXPECT_EQ(how(LEX_MAIN_LEXER, '\n'), LEX_FAST_NEWLINE);
    EXPECT_EQ(how(LEX_FIRST_TOKEN_LEXER, '\n'), LEX_FAST_NEWLINE);
    // The explicit length 5 keeps the NUL in the string. Without it the literal would end there
    // and the two high bytes would go unchecked.
    for (char c : std::string("?\\\0\x80\xff", 5)) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(how(LEX_MAIN_LEXER, c), LEX_FAST_SLOW);
    }
    // A name goes on over letters, digits and '_', moves on at '$' to a
    // name with a dollar sign and leaves '?', '\\' and NUL to the automaton.
    const uint8_t* name = lex_fast_run[how(LEX_MAIN_LEXER, 'a') - LEX_FAST_RUN];
    for (char c : std::string("azAZ09_"))
        EXPECT_EQ(name[static_cast<unsigned char>(c)], LEX_RUN_MORE) << c;
    for (char c : std::string(" (,\n\x80"))
        EXPECT_EQ(name[static_cast<unsigned char>(c)], LEX_RUN_DONE) << c;
    for (char c : std::string("?\\\0", 3))
        EXPECT_EQ(name[static_cast<unsigned char>(c)], LEX_RUN_RESUME) << c;
    // An entry of LEX_RUN_MOVE or more holds the index of the run to go on with, offset by
    // LEX_RUN_MOVE. The ASSERT comes first because a smaller entry would give an index outside the
    // table.
    ASSERT_GE(name['$'], LEX_RUN_MOVE);
    EXPECT_EQ(lex_fast_run_kind[name['$'] - LEX_RUN_MOVE], TOKEN_IDENTIFIER_DOL);
    // A decimal number moves on at '.' to a floating constant.
    const uint8_t* number = lex_fast_run[how(LEX_MAIN_LEXER, '1') - LEX_FAST_RUN];
    // The same step as for the dollar sign: in 1.5 the run that reads 1 hands over at the period
    // to the run for floating constants.
    ASSERT_GE(number['.'], LEX_RUN_MOVE);
    EXPECT_EQ(lex_fast_run_kind[number['.'] - LEX_RUN_MOVE], TOKEN_FLOATCONST);
}

TEST_F(LexerFastPath, GeneratedTextsLexAsTheAutomatonLexesThem) {
    using s = std::string;
    // The pieces are joined without separators, so neighbours form new tokens: 0 before 7 gives an
    // octal constant, and a before 'open ends a name at a quote. The line feed is listed twice to
    // make it come up more often.
    static const std::vector<std::string> pieces = {
        // Names and numbers.
        "a", "abc", "A_9", "_x", "L", "Lx", "LONG_NAME_0123456789_abcdefghijklmnop", "a$b", "$",
        "$x", "0", "7", "123", "0x1F", "0X", "0777", "08", "1.5", "24.217D0", "1.29e-3", "1e+",
        "1e+5", "1.", ".5", "..", "...", "1uL", "0lu", "3f",
        // Operators.
        "(", ")", ",", "+", "-", "->", "--", "-=", "<<=", ">>", ">=", "==", "!=", "&&", "||", "#",
        "##", ":", ";", "%", "%=", "^", "~", "[", "]", "{", "}", ".", "=", "*", "**", "/", "//",
        "<", "|", "&", "!",
        // Blanks and line ends.
        " ", "  ", "\t", " \t ", "\v", "\f", "\r", "\r\n", "\n", "\n", "  \n", "\t\n",
        // Splices and trigraphs.
        "\\\n", "\\", "?\?/\n", "?\?/", "a\\\nb", "12\\\n3", "+\\\n=", "?\?=", "?\?(", "?\?)",
        "?\?<", "?\?>", "?\?!", "?\?'", "?\?-", "?\?\?", "?", "??", "#?\?=",
        // Constants and comments.
        "'a'", "'\\''", "\"str\"", "\"a\\\"b\"", "L'x'", "L\"s\"", "'open", "\"open", "\"a\\\nb\"",
        "/* c */", "/*", "*/", "! comment",
        // NUL bytes, bytes of 128 and above, characters the grammar does not use.
        s(1, '\0'), s("a\0b", 3), s("1\0.5", 4), "\xc3\xa9", "\xff", "\x80\x81", "@", "`", "\x01",
        "\x7f"};
    // A fixed seed gives the same texts in every run, so the number in a failure's label is enough
    // to find the text again.
    std::mt19937 rng(20240611);
    // Every fourth text, 30 of the 120, may grow to about 9000 bytes and so pass round the ring
    // several times. The others stay near 600 and keep the test quick.
    for (int n = 0; n < 120; ++n) {
        // Sizes across the 2048-byte ring, so runs meet refills at every offset.
        const size_t size = 1 + rng() % (n % 4 == 0 ? 9000 : 600);
        // Pieces are added until the size is reached, so the text may run over it by part of the
        // last piece.
        std::string text;
        while (text.size() < size) text += pieces[rng() % pieces.size()];
        expect_same(text, "text " + std::to_string(n));
        // Stops at the first text that differs, since expect_same has already printed the token
        // that matters.
        if (HasFailure()) return;
    }
}

TEST_F(LexerFastPath, LongLinesLexAsTheAutomatonLexesThem) {
    // With 70000 characters both the name and the blanks pass the longest column, 65535, inside a
    // single token.
    const std::string name(70000, 'x');
    const std::string blanks(70000, ' ');
    std::string words;
    // This line gets too long through 50000 short tokens, so the limit is passed between tokens or
    // in a short one, not deep inside a long run.
    for (int i = 0; i < 25000; ++i) words += "ab(";
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"a long name, then a line feed", name + "\n" + "y\n"},
        // The line feed one column past the longest: no block read reports
        // the line before its line feed does.
        {"a line feed just past the longest column", std::string(65535, 'x') + "\n" + "y"},
        {"a long name, then blanks and a line feed", name + "  \n"},
        {"long blanks, then a line feed", blanks + "\nz"},
        {"short tokens", words + "\n" + words + "\n"},
        {"a long name ending in a splice", name + "\\\nq\n"},
    };
    // The long-line reports are part of what record returns, so both ways must also report the
    // same lines the same number of times.
    for (const auto& c : cases) expect_same(c.text, c.label);
}

// ---------------------------------------------------------------------------
// Traces.

class LexerTrace : public Lexer {
  protected:
    void SetUp() override {
        // The front end has to be initialized before its trace stream is replaced.
        Lexer::SetUp();
        // A temporary file that the system removes when it is closed, so it needs no entry in
        // files_.
        trace_ = tmpfile();
        ASSERT_NE(trace_, nullptr);
        fe_set_trace_stream(trace_);
    }
    void TearDown() override {
        // Tracing is turned off and the stream set back to stdout before the file is closed.
        // Otherwise shut-down or a later test could write to a closed stream.
        fe_switch[FE_LEX_TRACE] = 0;
        fe_switch[FE_LEX_DEBUG] = 0;
        fe_set_trace_stream(stdout);
        fclose(trace_);
        Lexer::TearDown();
    }
    std::string written() {
        // A stream used for writing must be flushed and repositioned before it may be read.
        fflush(trace_);
        rewind(trace_);
        std::string out;
        // The character is an int so that a byte 0xff in the trace is not taken for the end of the
        // file.
        for (int c; (c = fgetc(trace_)) != EOF;) out += static_cast<char>(c);
        return out;
    }
    FILE* trace_ = nullptr;
};

// Covers the trace's special forms: the line feed and the end of the file appear as <NL> and
// <EOF>, a tab is printed raw, and the lines of first tokens and error tokens end in [discard].
TEST_F(LexerTrace, TokenTrace) {
    fe_switch[FE_LEX_TRACE] = 1;
    lex_ruleset = LEX_FIRST_TOKEN_LEXER;
    const si_stream stream = open_text("a\t@+\n");
    next();
    si_back_up(1);
    lex_ruleset = LEX_MAIN_LEXER;
    while (next().kind != TOKEN_END_OF_FILE) {
    }
    si_close_stream();
    // The file's name is made up anew for each run, so the expected text is put together from the
    // stream.
    const std::string file = std::string(", file=") + si_stream_base_name(stream);
    const std::string main = file + ", ruleset=main_lexer";
    EXPECT_EQ(written(),
              "  LEX FIRST_TOKEN,\tvalue='a', line=1, col=1" + file +
                  ", ruleset=first_token_lexer [discard]\n"
                  "  LEX TOKEN_IDENTIFIER,\tvalue='a', line=1, col=1" +
                  main + "\n" + "  LEX TOKEN_HORIZ_WHITESPACE,\tvalue='\t', line=1, col=2" + main +
                  "\n" + "  LEX ERROR_TOKEN,\tvalue='@', line=1, col=3" + main + " [discard]\n" +
                  "  LEX TOKEN_PLUS,\tvalue='+', line=1, col=4" + main + "\n" +
                  "  LEX TOKEN_NEWLINE,\tvalue='<NL>', line=1, col=5" + main + "\n" +
                  "  LEX END-OF-FILE,\tvalue='<EOF>', line=2, col=1" + main + "\n");
}

// Successor of a state on a character, from the tables.
int successor(int state, char c) {
    // A state's row starts at row_base and has one entry for each character class. The result 0
    // means that there is no successor and the token ends.
    const lex_state& s = lex_states[state];
    return lex_transitions[s.row_base + lex_char_class[static_cast<unsigned char>(c)]];
}

TEST_F(LexerTrace, StepTrace) {
    // FE_NO_SHORTCUTS is not set here, yet the expected text has a step for each character of the
    // name. So the automaton itself must read the tokens while this switch is on.
    fe_switch[FE_LEX_DEBUG] = 1;
    open_text("ab(");
    while (next().kind != TOKEN_END_OF_FILE) {
    }
    si_close_stream();
    // The rule set's number serves as its start state, which the trace prints as start state=1.
    const int name = successor(LEX_MAIN_LEXER, 'a');
    // These two facts give the expected text its shape: the state of a name returns to itself on
    // b, and ( stops it. If the tables stop fitting, the test fails here with a clear reason.
    ASSERT_EQ(successor(name, 'b'), name);
    ASSERT_EQ(successor(name, '('), 0);
    char expected[1024];
    // State numbers come from the tables, so the test does not depend on how the states are
    // numbered. The ( shows up again in the second round because the name gave it back. The end of
    // the file is looked up as character 3 but printed as <EOF>.
    snprintf(expected, sizeof expected,
             "  enter lexer: rule set=main_lexer, start state=1\n"
             "    lexer: state=%3d, char='a' recognize TOKEN_IDENTIFIER continue\n"
             "    lexer: state=%3d, char='b' recognize TOKEN_IDENTIFIER continue\n"
             "    lexer: state=  0, char='(' stop\n"
             "    lexer: state=  0, char='(' stop\n"
             "  enter lexer: rule set=main_lexer, start state=1\n"
             "    lexer: state=%3d, char='(' recognize TOKEN_LPAREN stop\n"
             "  enter lexer: rule set=main_lexer, start state=1\n"
             "    lexer: state=%3d, char='<EOF>' recognize END-OF-FILE stop\n",
             name, name, successor(LEX_MAIN_LEXER, '('), successor(LEX_MAIN_LEXER, '\3'));
    EXPECT_EQ(written(), expected);
}

}  // namespace
