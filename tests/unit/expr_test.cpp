// Unit tests of #if expressions (value, signedness, messages, macros and
// `defined` on the line), of the include-guard recording of conditionals,
// and of the character readers for #include arguments and header names.
#include <ostream>
#include <sstream>

#include "cpp/expression.h"
#include "cpp/header_name.h"
#include "cpp/include.h"
#include "screen_fixture.h"
#include "test_preprocessor.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// Macros every expression case can use, entered straight into the table.
class ExprFixture : public PreprocessorTest {
  protected:
    static token_node* body(std::initializer_list<std::pair<token_kind, const char*>> tokens) {
        token_node* first = nullptr;
        token_node* last = nullptr;
        for (const auto& [kind, text] : tokens) {
            token_node* node = token_new(kind, text_enter_string(text));
            node->space_before = first != nullptr;
            (first == nullptr ? first : last->next) = node;
            last = node;
        }
        return first == nullptr ? pp.null_node : first;
    }
    static void define(const char* name, int16_t n_formals, token_node* replacement) {
        macro_def* macro = macro_define(text_enter_string(name), zero_position);
        macro->n_formals = n_formals;
        for (int i = 0; i < n_formals; ++i) {
            token_node* formal = token_new(TOKEN_IDENTIFIER, text_enter_string(i ? "b" : "a"));
            formal->next = macro->formals;
            macro->formals = formal;
        }
        macro->body = replacement;
    }
    void define_test_macros() {
        define("X", OBJECT_LIKE, body({}));
        define("F", 1, body({}));
        define("F2", 2, body({}));
        define("ONE", OBJECT_LIKE, body({{TOKEN_DECCONST, "1"}}));
        // `defined` delivered by an expansion is an identifier like any other: 0.
        define("D", OBJECT_LIKE,
               body({{TOKEN_IDENTIFIER, "defined"},
                     {TOKEN_LPAREN, "("},
                     {TOKEN_IDENTIFIER, "X"},
                     {TOKEN_RPAREN, ")"}}));
        define("N0", 0, body({{TOKEN_DECCONST, "7"}}));
        // Bodies of one number, valued without the expansion engine unless
        // the shortcuts are off.
        define("OCT", OBJECT_LIKE, body({{TOKEN_OCTCONST, "017"}}));
        define("HEX", OBJECT_LIKE, body({{TOKEN_HEXCONST, "0x1Fu"}}));
        define("BIG", OBJECT_LIKE, body({{TOKEN_DECCONST, "4294967296"}}));
        define("TOP", OBJECT_LIKE, body({{TOKEN_DECCONST, "2147483648"}}));
        define("PPN", OBJECT_LIKE, body({{TOKEN_PPNUM, "1.5"}}));
        // The lexer makes no character constant of a byte above 127; a body
        // can hold one.
        define("HIGH", OBJECT_LIKE, body({{TOKEN_CHARCONST, "'\xff'"}}));
    }

    // The text lines passed on to the output (no markers, no empty lines).
    std::vector<std::string> passed_lines() {
        std::vector<std::string> lines;
        std::istringstream in(output());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] != '#') lines.push_back(line);
        }
        return lines;
    }
};

struct expr_case {
    const char* expression;
    bool truth;
    std::vector<std::string> messages;  // "severity line:column text"
};

std::ostream& operator<<(std::ostream& out, const expr_case& c) {
    return out << "#if " << c.expression;
}

class Expression : public ExprFixture, public testing::WithParamInterface<expr_case> {
  protected:
    // Each expression stands in "#if EXPR" on line 1, so it starts at
    // column 5, then a group T, #else, a group F. Columns below count from
    // there.
    void check_case() {
        const expr_case& c = GetParam();
        define_test_macros();
        open(std::string("#if ") + c.expression + "\nT\n#else\nF\n#endif\n");
        screen_all();
        EXPECT_EQ(passed_lines(), std::vector<std::string>{c.truth ? "T" : "F"});
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(pp.cond_top, nullptr);
        EXPECT_EQ(pp.expansion_top, nullptr);
    }
};

TEST_P(Expression, ValueAndMessages) {
    check_case();
}

// The same with every shortcut off: the slow paths give the same.
TEST_P(Expression, ValueAndMessagesWithoutShortcuts) {
    fe_switch[FE_NO_SHORTCUTS] = 1;
    check_case();
}

std::string warning(int column, const char* text) {
    return "2 1:" + std::to_string(column) + " " + text;
}

const expr_case arithmetic_cases[] = {
    // Signedness of constants and comparisons.
    {"-1 > 0u", true, {}},
    {"0u < -1", true, {}},
    {"-1 > 0", false, {}},
    {"0xFFFFFFFF == -1", true, {}},
    {"0xFFFFFFFF / 2 == 0x7FFFFFFF", true, {}},
    {"2147483647 + 1 < 0", true, {}},
    {"2147483648 < 0", false, {}},
    {"-2147483648 < 0", false, {}},
    {"4294967295 == -1", true, {}},
    {"010 == 8", true, {}},
    {"10UL == 10", true, {}},
    {"10UL - 11 > 0", true, {}},
    {"10LU - 11 > 0", true, {}},
    {"-7 / 2 == -3 && -7 % 2 == -1", true, {}},
    {"999999999 + 1 == 1000000000 && 123456789 * 10 == 1234567890", true, {}},
    {"123456789u - 123456790 > 0 && 123456789l == 123456789", true, {}},
    {"-7 / 2u > 0", true, {}},
    {"(-2147483647 - 1) % -1 == 0", true, {}},
    // Overflowing constants wrap, reported once per expression.
    {"4294967296", false, {warning(5, "decimal constant value too large")}},
    {"0x100000000", false, {warning(5, "hex constant value too large")}},
    {"040000000000", false, {warning(5, "octal constant value too large")}},
    {"4294967296 + 0x100000000", false, {warning(5, "decimal constant value too large")}},
    // Shifts take the left operand's signedness and the count modulo 32.
    {"-2 >> 1 == -1", true, {}},
    {"0x80000000 >> 31 == 1", true, {}},
    {"1 << 33 == 2", true, {}},
    {"-1 << 1 < 0", true, {}},
    // Precedence and associativity.
    {"(1 + 2 * 3 << 1) == 14", true, {}},
    {"3 > 2 > 1", false, {}},
    {"(6 & 3 | 8 ^ 1) == 11", true, {}},
    {"~0 == -1 && !5 == 0 && +-3 == -3", true, {}},
    {"(2 && 3) + (0 || 5) == 2", true, {}},
    // Character constants: the first character, sign-extended; no escapes.
    {"'a' == 97", true, {}},
    {"'' == 0", true, {}},
    {"'\\n' == 92", true, {}},
    // ?: chains; the chosen operand's signedness.
    {"(1 ? 2 : 3 ? 4 : 5) == 2", true, {}},
    {"(0 ? 2 : 0 ? 4 : 5) == 5", true, {}},
    {"(1 ? -1 : 0u) < 0", true, {}},
    {"1 ? 2", true, {warning(10, "missing colon for conditional expression")}},
    {"0 ? 2", false, {warning(10, "missing colon for conditional expression")}},
    // Division by zero: only where the value is used, at most once.
    {"1/0", false, {warning(8, "division by zero in expression")}},
    {"1/0 + 1/0", false, {warning(9, "division by zero in expression")}},
    {"1 % 0 || 1", true, {warning(11, "division by zero in expression")}},
    {"0 && 1/0", false, {}},
    {"1 || 1/0", true, {}},
    {"0 ? 1/0 : 7", true, {}},
    {"1 ? 7 : 1/0", true, {}},
    {"4294967296 + 1/0", false, {warning(5, "decimal constant value too large")}},
    // Syntax: the value stands even after a message.
    {"(1", true, {warning(7, "missing right parenthesis")}},
    {"1 +", true, {warning(8, "syntax error in constant expression")}},
    {"* 2", false, {warning(5, "syntax error in constant expression")}},
    {"", false, {warning(4, "missing conditional expression")}},
    {"1 2", true, {warning(7, "illegal token on pp directive line")}},
    {"1, 0", true, {warning(6, "illegal token on pp directive line")}},
    {"1 /* c */ + /* d */ 1 == 2", true, {}},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, Expression, testing::ValuesIn(arithmetic_cases));

// Names on the line: `defined`, undefined names, function-like names
// without '(' and argument counts (the macros here expand to nothing).
const expr_case name_cases[] = {
    {"defined X", true, {}},
    {"defined(X)", true, {}},
    {"defined ( X )", true, {}},
    {"defined /* c */ X", true, {}},
    {"defined Y", false, {}},
    {"!defined(Y) && defined X", true, {}},
    {"defined", false, {}},
    {"defined(X", false, {warning(12, "illegal token on pp directive line")}},
    {"defined(1) + 1", false, {warning(12, "illegal token on pp directive line")}},
    {"UNDEFINED_NAME", false, {}},
    {"F", false, {}},
    {"F + 1", true, {}},
    {"F((1,2)) + 1", true, {}},
    // A call that expands to nothing leaves the line without a token: that
    // message is not subject to the once-per-expression rule.
    {"F(1,2)",
     false,
     {warning(10, "too many actual parameters in macro call"),
      warning(11, "missing conditional expression")}},
    {"F2(1)",
     false,
     {warning(9, "too few actual parameters in macro call"),
      warning(10, "missing conditional expression")}},
    {"F(1",
     false,
     {warning(8, "missing parenthesis for macro argument list"),
      warning(8, "missing conditional expression")}},
    {"F(1,2",
     false,
     {warning(10, "missing right parenthesis for actual parameter list"),
      warning(10, "missing conditional expression")}},
    {"1/0 + F(1,2)", false, {warning(9, "division by zero in expression")}},
    {"X 1", true, {}},
};
INSTANTIATE_TEST_SUITE_P(Names, Expression, testing::ValuesIn(name_cases));

// Macros whose expansion supplies the operands.
const expr_case expansion_cases[] = {
    {"ONE + ONE == 2", true, {}},
    // Tokens of an expansion carry the position of the name read last.
    {"ONE ONE", true, {warning(9, "illegal token on pp directive line")}},
    {"D", false, {warning(5, "illegal token on pp directive line")}},
    {"N0(a, (b)) == 7", true, {}},
    {"HIGH == -1", true, {}},
    {"OCT == 15 && HEX == 31 && HEX - 32 > 0", true, {}},
    {"TOP > -1 || TOP < 0", false, {}},
    {"1 + BIG", true, {warning(9, "decimal constant value too large")}},
    {"1/0 + BIG", false, {warning(9, "division by zero in expression")}},
    {"PPN", false, {warning(5, "syntax error in constant expression")}},
    {"ONE OCT", true, {warning(9, "illegal token on pp directive line")}},
};
INSTANTIATE_TEST_SUITE_P(Expansions, Expression, testing::ValuesIn(expansion_cases));

// Only the first true condition of a chain is evaluated: the #elif lines
// after the taken group, which divide by zero, are never looked at.
TEST_F(ExprFixture, ElifChainEvaluatesUpToTheFirstTrueCondition) {
    open("#if 0\nA\n#elif 1\nB\n#elif 1/0\nC\n#elif 1/0\nD\n#else\nE\n#endif\n");
    screen_all();
    EXPECT_EQ(passed_lines(), std::vector<std::string>{"B"});
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The quick evaluator against the full one.

struct quick_case {
    std::string expression;
    bool taken;  // the quick evaluator reads the line itself
};

std::ostream& operator<<(std::ostream& out, const quick_case& c) {
    return out << "#if " << c.expression;
}

class QuickCondition : public ExprFixture, public testing::WithParamInterface<quick_case> {
  protected:
    void define_quick_macros() {
        define_test_macros();
        define("NX", OBJECT_LIKE, body({{TOKEN_DECCONST, "100"}}));
        define("NY", OBJECT_LIKE, body({{TOKEN_DECCONST, "50"}}));
        define("ZERO", OBJECT_LIKE, body({{TOKEN_OCTCONST, "0"}}));
        define("NINES", OBJECT_LIKE, body({{TOKEN_DECCONST, "999999999"}}));
        define("TEN", OBJECT_LIKE, body({{TOKEN_DECCONST, "1000000000"}}));
        define("SUM", OBJECT_LIKE,
               body({{TOKEN_DECCONST, "1"}, {TOKEN_PLUS, "+"}, {TOKEN_DECCONST, "1"}}));
        define("NAME", OBJECT_LIKE, body({{TOKEN_IDENTIFIER, "NX"}}));
    }
};

// The expression stands on lines 1 and 2. The quick evaluator reads line 1;
// where it takes it, the full evaluator, every shortcut off, reads line 2
// and must give the same value, no message, and leave the reader (and its
// lexeme mark and the invocation position) at the same column.
TEST_P(QuickCondition, AgreesWithTheFullEvaluator) {
    const quick_case& c = GetParam();
    define_quick_macros();
    open_for_lexer(c.expression + "\n" + c.expression + "\n");
    // The reader's buffer is filled as after a directive's name.
    ASSERT_NE(si_get_char(), SI_EOF_CHAR);
    si_back_up(1);
    pp.invocation_position = {};
    bool quick = false;
    const bool taken = cpp_quick_evaluate_condition(pp, &quick);
    ASSERT_EQ(taken, c.taken);
    si_position at;
    si_get_position(&at);
    if (!taken) {
        EXPECT_EQ(at.line, 1u);
        EXPECT_EQ(at.column, 1u);
        EXPECT_EQ(pp.invocation_position.line, 0u);
        return;
    }
    si_position mark;
    si_get_mark_position(&mark);
    const si_position quick_invocation = pp.invocation_position;
    EXPECT_EQ(si_get_char(), '\n');

    fe_switch[FE_NO_SHORTCUTS] = 1;
    pp.invocation_position = {};
    const bool full = cpp_evaluate_condition(pp);
    EXPECT_EQ(quick, full);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    si_position full_at;
    si_get_position(&full_at);
    si_position full_mark;
    si_get_mark_position(&full_mark);
    EXPECT_EQ(full_at.line, 2u);
    EXPECT_EQ(full_at.column, at.column);
    EXPECT_EQ(full_mark.line, 2u);
    EXPECT_EQ(full_mark.column, mark.column);
    EXPECT_EQ(pp.invocation_position.column, quick_invocation.column);
    EXPECT_EQ(pp.invocation_position.line == 0, quick_invocation.line == 0);
    EXPECT_EQ(si_get_char(), '\n');
}

const quick_case quick_cases[] = {
    // Lines of the kind the quick evaluator is for.
    {"(NX * 2 + 325) / 3 > NY", true},
    {"(NX * 2 + 25) / 3 > NY", true},
    {"defined(USE_MPI) && NX > 124", true},
    {"defined ( X ) || NX>NY", true},
    {"!defined(Y) && defined X", true},
    {"defined F && defined defined", true},
    {"UNDEFINED_NAME + 1 == 1", true},
    {"ZERO || NINES == 999999999", true},
    {"ONE ONE2", false},
    // Precedence, associativity and prefix operators.
    {"1 + 2 * 3 == 7", true},
    {"(1 + 2) * 3 == 9", true},
    {"10 - 4 - 3 == 3", true},
    {"100 / 10 / 5 == 2", true},
    {"3 > 2 > 1", true},
    {"1 << 4 >> 2 == 4 && 1 << 33 == 2", true},
    {"(6 & 3 | 8 ^ 1) == 11", true},
    {"6 & 3 == 3", true},
    {"~0 == -1 && !5 == 0 && +-3 == -3", true},
    {"- - 1 == 1 && !!7 == 1 && -(1 + 2) == -3", true},
    {"2 || 0 && 0", true},
    {"(2 && 3) + (0 || 5) == 2", true},
    {"0 || 0", true},
    {"1 < 2 == 1 != 0 >= 1 <= 1", true},
    // Wrapping arithmetic and signed division.
    {"999999999 * 3 < 0", true},
    {"-(999999999 * 3) > 0", true},
    {"NINES * NINES", true},
    {"-7 / 2 == -3 && -7 % 2 == -1 && -7 / -2 == 3", true},
    {"-16 >> 2 == -4 && -1 << 1 < 0", true},
    // Blanks and tabs anywhere, none at all, and trailing ones.
    {"\t1\t==\t1\t", true},
    {"(((1)))+((2))==3   ", true},
    {"0", true},
    // Messages: the full evaluator reports them.
    {"", false},
    {"1/0", false},
    {"0 && 1/0", false},
    {"1 % (2 - 2)", false},
    {"(1", false},
    {"1)", false},
    {"()", false},
    {"1 +", false},
    {"1 2", false},
    {"1, 0", false},
    {"defined", false},
    {"defined(X", false},
    {"defined(1)", false},
    {"defined X Y", false},
    {"* 2", false},
    // Numbers it does not convert.
    {"1000000000", false},
    {"010 == 8", false},
    {"0x10", false},
    {"10u", false},
    {"10L", false},
    {"1.5", false},
    {"1e3", false},
    {"'a'", false},
    // Macros of other bodies.
    {"X", false},
    {"F", false},
    {"F(1)", false},
    {"D", false},
    {"OCT == 15", false},
    {"HEX", false},
    {"TEN", false},
    {"TOP", false},
    {"PPN", false},
    {"SUM", false},
    {"NAME", false},
    // Tokens and bytes left to the lexer.
    {"1 ? 2 : 3", false},
    {"1 = 1", false},
    {"1 += 1", false},
    {"1 <<= 2", false},
    {"1 -> 2", false},
    {"1 -- 1", false},
    {"1 &= 1", false},
    {"1 == 1 /* c */", false},
    {"1 // c", false},
    {"a$b", false},
    {"1 ?\?= 1", false},
    {"1 |?\?! 0", false},
    {"1 \\\n+ 1", false},
    {"NX\\\n", false},
    {"1 # 1", false},
    {"1 \v+ 1", false},
    {"1 \f+ 1", false},
    {"1 \x01", false},
    {"\xc3\xa9", false},
    {std::string("1 \0 + 1", 7), false},
    {"L'a' == 97", false},
    // Longer than the reader's buffer, or nested past the stacks.
    {"1" + std::string(SI_BUFFER_SIZE + 1000, ' ') + "== 1", false},
    {std::string(40, '(') + "1" + std::string(40, ')'), false},
};
INSTANTIATE_TEST_SUITE_P(Lines, QuickCondition, testing::ValuesIn(quick_cases));

// ---------------------------------------------------------------------------
// Include guards.

struct guard_case {
    const char* text;
    bool guard_recorded;  // guard_macro names G
    bool complete;
};

class Guard : public ExprFixture, public testing::WithParamInterface<guard_case> {};

TEST_P(Guard, LeadingIfndefGroupIsRecorded) {
    const guard_case& c = GetParam();
    open(c.text);
    // Guard records outlive a run; this stream's may hold an earlier test's.
    const si_stream stream = si_state.stream;
    pp.include_guards[stream].guard_macro = 0;
    screen_all();
    const include_guard_entry& entry = pp.include_guards[stream];
    EXPECT_EQ(entry.guard_macro == text_enter_string("G"), c.guard_recorded);
    EXPECT_EQ(entry.complete, c.complete);
}

const guard_case guard_cases[] = {
    {"#ifndef G\n#define G\nX\n#endif\n", true, true},
    {"  /* c */ #ifndef G\nX\n#endif\n\n \t\n\n", true, true},
    {"#ifndef G\n#else\n#endif\n", true, true},
    {"#ifndef G\n#endif\n/* c */\n", true, false},
    {"#ifndef G\n#endif\nY\n", true, false},
    {"#ifndef G\n#if 1\n#endif\n#endif\n", true, true},
    {"Y\n#ifndef G\n#endif\n", false, false},
    {"#define H\n#ifndef G\n#endif\n", false, false},
    {"#ifdef G\n#endif\n", false, false},
};
INSTANTIATE_TEST_SUITE_P(Files, Guard, testing::ValuesIn(guard_cases));

// ---------------------------------------------------------------------------
// Character readers of #include arguments.

class HeaderReader : public ExprFixture {
  protected:
    // Opens text and gives the directive a position for the messages.
    void start(const std::string& text) {
        open_for_lexer(text);
        pp.directive_position = {1, 2, si_state.stream};
    }
    // The characters left to read, up to and including the end character.
    static std::string rest() {
        std::string text;
        for (int c = 0; c != SI_EOF_CHAR;) text += static_cast<char>(c = si_get_char());
        return text;
    }
};

const std::string eof(1, SI_EOF_CHAR);

// Trigraphs are written with "\?" so that the compiler sees none.
struct first_char_case {
    std::string text;
    int first;
    std::string rest;  // read after it, up to the end character
    std::vector<std::string> messages;
};

std::ostream& operator<<(std::ostream& out, const first_char_case& c) {
    return out << testing::PrintToString(c.text);
}

class FirstChar : public HeaderReader, public testing::WithParamInterface<first_char_case> {};

TEST_P(FirstChar, PassesOverBlanksSplicesAndComments) {
    const first_char_case& c = GetParam();
    start(c.text);
    EXPECT_EQ(cpp_include_first_char(pp), c.first);
    // Every SI_EOF_CHAR returned has been consumed: given back, it is the
    // next character again.
    if (c.first == SI_EOF_CHAR) si_back_up(1);
    EXPECT_EQ(rest(), c.rest);
    EXPECT_EQ(messages(), c.messages);
}

const first_char_case first_char_cases[] = {
    {" \t<a>", '<', "a>" + eof, {}},
    {"/* c */\"a\"", '"', "a\"" + eof, {}},
    {"/\\\n* c */x", 'x', eof, {}},
    {"/?\?/\n*c*/x", 'x', eof, {}},
    {"/x", '/', "x" + eof, {}},
    {"/\\\nx", '/', "\\\nx" + eof, {}},
    {"?\?/\nx", 'x', eof, {}},
    {"?\?x", '?', "?x" + eof, {}},
    {"?", '?', eof, {}},
    {"\\\n<", '<', eof, {}},
    {"\\x", '\\', "x" + eof, {}},
    {"\v\f<",
     '<',
     eof,
     {"2 1:2 vertical whitespace within pp directive",
      "2 1:2 vertical whitespace within pp directive"}},
    {"\n", '\n', eof, {}},
    {"", SI_EOF_CHAR, eof, {}},
    {"/* open", SI_EOF_CHAR, eof, {"2 1:8 end of file reached inside a comment"}},
};
INSTANTIATE_TEST_SUITE_P(Arguments, FirstChar, testing::ValuesIn(first_char_cases));

struct header_name_case {
    std::string text;  // after the opening delimiter
    bool angle;
    std::string name;
    std::string rest;
    bool illegal_end;
};

std::ostream& operator<<(std::ostream& out, const header_name_case& c) {
    return out << testing::PrintToString(c.text);
}

class HeaderName : public HeaderReader, public testing::WithParamInterface<header_name_case> {};

TEST_P(HeaderName, TakesOutTrigraphsAndSplices) {
    const header_name_case& c = GetParam();
    start(c.text);
    cpp_read_header_name(pp, c.angle);
    EXPECT_EQ(std::string(pp.header_name), c.name);
    EXPECT_EQ(rest(), c.rest + eof);
    const std::vector<std::string> none;
    const std::vector<std::string> illegal_end = {"2 1:2 illegally terminated header name"};
    EXPECT_EQ(messages(), c.illegal_end ? illegal_end : none);
}

const header_name_case header_name_cases[] = {
    {"a.h>x", true, "a.h", "x", false},
    {"a\"b>", true, "a\"b", "", false},
    {"it's.h>", true, "it's.h", "", false},
    {"a<b\"", false, "a<b", "", false},
    {"a?\?/b.h>", true, "a\\b.h", "", false},
    {"a?\?=?\?(?\?)?\?'?\?<?\?!?\?>?\?-\"", false, "a#[]^{|}~", "", false},
    {"a?\?\?=b\"", false, "a?#b", "", false},
    {"a?\?xb\"", false, "a?\?xb", "", false},
    {"a?b\"", false, "a?b", "", false},
    {"a\\\nb.h\"", false, "ab.h", "", false},
    {"a?\?/\nb\"", false, "ab", "", false},
    {"a\\\"x", false, "a\\", "x", false},
    {"abc\nx", false, "abc", "\nx", true},
    {"ab?\?\n", false, "ab?\?", "\n", true},
    {"ab", true, "ab", "", true},
    {"ab\\", true, "ab\\", "", true},
    {"ab?\?/", true, "ab\\", "", true},
};
INSTANTIATE_TEST_SUITE_P(Names, HeaderName, testing::ValuesIn(header_name_cases));

TEST_F(HeaderReader, SkippedTextReportsNothing) {
    start("\va.h\n");
    cond_push(pp)->included = 0;
    EXPECT_EQ(cpp_include_first_char(pp), 'a');
    cpp_read_header_name(pp, false);
    EXPECT_EQ(pp.header_name, std::string(".h"));
    cond_pop(pp);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(HeaderReader, LongNameIsCutAtTheBuffer) {
    pp.header_name_too_long = false;
    start(std::string(3000, 'n') + ">z");
    cpp_read_header_name(pp, true);
    EXPECT_EQ(std::string(pp.header_name), std::string(CPP_HEADER_NAME_SIZE - 1, 'n'));
    EXPECT_TRUE(pp.header_name_too_long);
    EXPECT_EQ(rest(), "z" + eof);
    pp.header_name_too_long = false;
}

}  // namespace
