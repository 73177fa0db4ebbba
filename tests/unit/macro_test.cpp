// Unit tests of macros: the stored form of definitions, the diagnostics of
// #define and #undef, redefinition, the paste table, and expansion in the
// text (arguments, '#', '##', rescanning, calls running on into the
// source, __FILE__ and __LINE__), with deep nesting and doubling bodies.
#include <string>
#include <vector>

#include "cpp/expand.h"
#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

// Fixture for the macro tests. A test sets options, opens a short source text, screens it to the
// end, and then compares the output, the messages or the stored definitions. Results exist only
// once screening has run, and the options must be in place before it. list_of and lookup turn a
// stored definition into text, so that one string comparison covers the kinds, blanks and values
// of a whole token list.
class Macro : public PreprocessorTest {
  protected:
    // Screens text with expansion in the text on and no line markers;
    // returns the output.
    std::string expand(const std::string& text) {
        // With both kinds of line markers off, a directive line leaves just its line feed in the
        // output. For example "#define A 3\nA\n" gives "\n3 \n": an empty line for the definition,
        // then the replacement with a blank after it.
        pp.options.expand_macros = true;
        pp.options.output_unix_line = false;
        pp.options.output_ansi_line = false;
        open(text);
        screen_all();
        return output();
    }

    // A stored list as "KIND:value" items; KIND without "TOKEN_", a leading
    // '+' for space_before, the value a parameter number on the operand
    // markers (with '~' when blanks followed the '#'), none on the opening
    // markers of a cut constant, a spelling elsewhere.
    static std::string list_of(const token_node* list) {
        // A null list gives an empty string, which is how the cases write "no parameters". An
        // empty macro body is not a null list but a single token that prints as "NULL".
        std::string s;
        for (const token_node* n = list; n != nullptr; n = n->next) {
            if (!s.empty()) s += ' ';
            if (n->space_before) s += '+';
            std::string kind = token_kind_name(n->kind);
            // The search is tied to position 0, so only a leading "TOKEN_" is cut off. ERROR_TOKEN
            // does not begin with it and keeps its full name in the expected lists.
            if (kind.rfind("TOKEN_", 0) == 0) kind = kind.substr(6);
            s += kind;
            // On these two kinds the value is a parameter number and must not be looked up as a
            // spelling. In "#define F(a, b, c) c ## a # b" the operand b is the second parameter,
            // so it prints as "STRINGIZE:2", and the blank after '#' adds the '~'.
            if (n->kind == TOKEN_STRINGIZE || n->kind == TOKEN_CHARIZE) {
                s += ":" + std::to_string(n->value);
                if (n->kind == TOKEN_STRINGIZE && n->formal_index == 1) s += '~';
            } else if (n->value != 0 && n->kind != TOKEN_ELL && n->kind != TOKEN_LSTR &&
                       n->kind != TOKEN_LCHR) {
                // The value 0 means that there is no spelling, so such a token prints as its kind
                // alone. The three kinds excluded above open a cut constant or mark its L, and are
                // printed bare whatever their value is.
                s += std::string(":") + text_string(n->value);
            }
        }
        return s;
    }

    // Macros are found by the number of their name in the text table, so the name is entered there
    // first. The result is null for a name without a definition, and tests that expect one must
    // check before they read through it.
    static const macro_def* lookup(const char* name) {
        return macro_lookup(text_enter_string(name));
    }
};

// ---------------------------------------------------------------------------
// Stored definitions

struct stored_case {
    // One #define line without its line feed, which the test adds. The name must start right after
    // "#define " because the test cuts it out by position.
    const char* line;
    bool string_parms;
    // OBJECT_LIKE when no '(' directly follows the name, and 0 for an empty pair of parentheses.
    // The two must stay apart: "#define f() 1" is a call form without parameters, while "#define f
    // (x) x" has "(x)" in its body.
    int n_formals;
    const char* formals;  // head first: the last parameter
    const char* body;
    // Whether the definition is flagged as erroneous. This does not follow from the body: "a ## ##
    // b" keeps an ERROR_TOKEN and is still not flagged, whereas "f(a b) a" is flagged with no
    // error token in its body.
    bool error;
};

// GoogleTest finds this function through the namespace of its argument and uses it to show a
// parameter. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const stored_case& c, std::ostream* os) {
    *os << c.line;
}

class StoredDefinition : public Macro, public testing::WithParamInterface<stored_case> {};

// Checks what #define leaves in the macro table, without expanding anything. The text of the
// messages is not compared here; DefinitionDiagnostics does that.
TEST_P(StoredDefinition, HasItsMarkers) {
    const stored_case& c = GetParam();
    SCOPED_TRACE(c.line);
    pp.options.string_parms = c.string_parms;
    // The line feed matters: a definition that runs into the end of the file is reported and
    // flagged as erroneous, which would spoil the cases that expect no error.
    open(std::string(c.line) + "\n");
    screen_all();
    messages();
    // The name is the first word after "#define ".
    std::string name = std::string(c.line).substr(8);
    // The name ends at the first blank or '('. For "#define E" neither is found, and the search
    // result npos makes substr keep the whole rest, "E".
    name = name.substr(0, name.find_first_of(" ("));
    const macro_def* m = lookup(name.c_str());
    // The assertion ends the test here, since the checks below read through the pointer.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->n_formals, c.n_formals);
    EXPECT_EQ(list_of(m->formals), c.formals);
    EXPECT_EQ(list_of(m->body), c.body);
    EXPECT_EQ(m->error_in_defn != 0, c.error);
}

// In the expected bodies, the left operand of '##' is announced by a LOOKAHEAD token and followed
// by PASTE, both carrying that operand's spelling. So "a##b##a" becomes LOOKAHEAD:a, a, PASTE:a,
// LOOKAHEAD:b, b, PASTE:b, and then a plain a, which is no left operand. Parameter lists read
// backwards, and a '+' there comes from the blank after a comma.
INSTANTIATE_TEST_SUITE_P(
    Macro, StoredDefinition,
    testing::Values(
        // A blank before '(' makes it part of an object-like body.
        stored_case{"#define f (x) x", false, OBJECT_LIKE, "",
                    "LPAREN:( IDENTIFIER:x RPAREN:) +IDENTIFIER:x", false},
        stored_case{"#define f(x) x", false, 1, "IDENTIFIER:x", "IDENTIFIER:x", false},
        stored_case{"#define f() 1", false, 0, "", "DECCONST:1", false},
        stored_case{"#define E", false, OBJECT_LIKE, "", "NULL", false},
        stored_case{"#define F(a, b, c) c ## a # b", false, 3,
                    "+IDENTIFIER:c +IDENTIFIER:b IDENTIFIER:a",
                    "LOOKAHEAD:c IDENTIFIER:c +PASTE:c +IDENTIFIER:a +STRINGIZE:2~", false},
        stored_case{"#define P(x) #  x", false, 1, "IDENTIFIER:x", "STRINGIZE:1~", false},
        stored_case{"#define Q a ## ## b", false, OBJECT_LIKE, "",
                    "LOOKAHEAD:a IDENTIFIER:a +PASTE:a +ERROR_TOKEN:## +IDENTIFIER:b", false},
        stored_case{"#define C(a,b) a##b##a", false, 2, "IDENTIFIER:b IDENTIFIER:a",
                    "LOOKAHEAD:a IDENTIFIER:a PASTE:a LOOKAHEAD:b IDENTIFIER:b PASTE:b "
                    "IDENTIFIER:a",
                    false},
        // Constants cut around parameter names, and kept whole.
        stored_case{"#define S(x) \"x is x\"", true, 1, "IDENTIFIER:x",
                    "LSTR STRINGIZE:1 STRINGCONST:\" is \" STRINGIZE:1 RSTR", false},
        stored_case{"#define S(x) \"x\"", true, 1, "IDENTIFIER:x", "LSTR STRINGIZE:1 RSTR", false},
        stored_case{"#define S(x) \"x\"", false, 1, "IDENTIFIER:x", "STRINGCONST:\"x\"", false},
        stored_case{"#define W(x) L'<x>' 'y'", true, 1, "IDENTIFIER:x",
                    "LCHR ELL CHARCONST:'<' CHARIZE:1 CHARCONST:'>' RCHR +LCHR CHARCONST:'y' RCHR",
                    false},
        stored_case{"#define O \"x\"", true, OBJECT_LIKE, "", "STRINGCONST:\"x\"", false},
        // Misplaced operators stay in the body as error tokens.
        stored_case{"#define H # x", false, OBJECT_LIKE, "", "ERROR_TOKEN:# +IDENTIFIER:x", true},
        stored_case{"#define P ## x", false, OBJECT_LIKE, "", "ERROR_TOKEN:## +IDENTIFIER:x", true},
        stored_case{"#define P x ##", false, OBJECT_LIKE, "", "IDENTIFIER:x +ERROR_TOKEN:##", true},
        stored_case{"#define f(a", false, 1, "IDENTIFIER:a", "NULL", true},
        stored_case{"#define f(a b) a", false, 2, "+IDENTIFIER:b IDENTIFIER:a", "IDENTIFIER:a",
                    true}));

// ---------------------------------------------------------------------------
// Diagnostics of #define and #undef

struct diagnostic_case {
    // Holds its own line feeds, unlike the line of a stored_case, so that a case can also end in
    // the middle of a directive.
    const char* text;
    // Each entry is a number, the line and column, and the text. Columns count from 1: in "#define
    // 3 x" the 3 is at 1:9. The leading number is 1 for the redefinition that is only noted and 2
    // in the other cases here. An empty list demands silence.
    std::vector<std::string> messages;
};

void PrintTo(const diagnostic_case& c, std::ostream* os) {
    *os << c.text;
}

class DefinitionDiagnostics : public Macro, public testing::WithParamInterface<diagnostic_case> {};

TEST_P(DefinitionDiagnostics, AreReportedAtTheirTokens) {
    const diagnostic_case& c = GetParam();
    SCOPED_TRACE(c.text);
    open(c.text);
    screen_all();
    // Comparing the complete list makes an additional message or a changed order fail as well as a
    // missing message.
    EXPECT_EQ(messages(), c.messages);
}

// An error found at the end of a line is placed at the line feed, so "#define f(a" reports column
// 12. A redefinition is placed where the difference shows: for "1 + 2" against "1+2" that is the
// '+' at 2:12, the first token whose leading blank differs.
INSTANTIATE_TEST_SUITE_P(
    Macro, DefinitionDiagnostics,
    testing::ValuesIn(std::vector<diagnostic_case>{
        {"#define\n", {"2 1:8 define directive is missing macro name identifier"}},
        {"#define 3 x\n", {"2 1:9 macro name is not an identifier"}},
        {"#define defined 1\n", {"2 1:9 this name cannot be a user-defined macro"}},
        {"#define __LINE__ 1\n", {"2 1:9 this name cannot be a user-defined macro"}},
        {"#define f(a,) 1\n", {"2 1:13 formal parameter isn't an identifier"}},
        {"#define f(,a) 1\n", {"2 1:11 formal parameter isn't an identifier"}},
        {"#define f(a b c) 1\n", {"2 1:13 formal parameter isn't an identifier"}},
        {"#define f(a,a) 1\n", {"2 1:13 non-unique formal parameter definition"}},
        {"#define f(a+,b) 1\n", {"2 1:12 formal parameter isn't an identifier"}},
        {"#define f(a\n", {"2 1:12 no right parenthesis for parameter list"}},
        {"#define f(a,\n",
         {"2 1:13 formal parameter isn't an identifier",
          "2 1:13 no right parenthesis for parameter list"}},
        {"#define H # x\n", {"2 1:11 stringization operator missing operand"}},
        {"#define f(x) #y\n", {"2 1:14 stringization operator missing operand"}},
        {"#define P ## x\n", {"2 1:11 token pasting operator missing left operand"}},
        {"#define P x ##\n", {"2 1:13 token pasting operator missing right operand"}},
        {"#define P ##\n", {"2 1:11 token pasting operator missing both operands"}},
        {"#define A 1", {"2 1:12 file ends in an unfinished pp directive"}},
        {"#define A \\\n 1 \v 2\n", {"2 2:4 vertical whitespace within pp directive"}},
        // Redefinitions: identical ones are silent, whitespace counts, and
        // one after an erroneous definition is only noted.
        {"#define E\n#define E\n#define A 1 + 2\n#define A 1 + 2\n#define f(a) #a\n"
         "#define f(a) #a\n",
         {}},
        {"#define E\n#define E 1\n", {"2 2:11 pernicious macro redefinition"}},
        {"#define A 1 + 2\n#define A 1+2\n", {"2 2:12 pernicious macro redefinition"}},
        {"#define f(a) a\n#define f(b) a\n", {"2 2:11 pernicious macro redefinition"}},
        {"#define f(a) a\n#define f a\n", {"2 2:11 pernicious macro redefinition"}},
        {"#define O 1\n#define O() 1\n", {"2 2:10 pernicious macro redefinition"}},
        {"#define f(a) # a\n#define f(a) #a\n", {"2 2:15 pernicious macro redefinition"}},
        {"#define H # x\n#define H 2\n",
         {"2 1:11 stringization operator missing operand",
          "1 2:11 macro redefined since error in previous definition"}},
        {"#undef NOT_DEFINED\n", {}},
        {"#undef __FILE__\n", {"2 1:8 this name cannot be undefined"}},
        {"#undef 1\n", {"2 1:8 macro name is not an identifier"}},
    }));

// A rejected #define must leave the table as it was. The name "defined" stays unknown, and
// __FILE__ keeps its built-in body instead of getting the constant 2.
TEST_F(Macro, RejectedNamesAreNotDefined) {
    open("#define defined 1\n#define __FILE__ 2\n");
    screen_all();
    messages();
    EXPECT_EQ(lookup("defined"), nullptr);
    EXPECT_EQ(list_of(lookup("__FILE__")->body), "CALC_FILE");
}

// A definition cut off by the end of the file is still stored; an empty
// one gets the NULL body like a definition ended by its line feed.
TEST_F(Macro, DefinitionAtTheEndOfTheFile) {
    // Only the second definition lacks its line feed. The message is therefore expected once, at
    // 2:10, the column just after the E.
    open("#define F(a) a\n#define E");
    screen_all();
    EXPECT_EQ(messages(),
              std::vector<std::string>{"2 2:10 file ends in an unfinished pp directive"});
    EXPECT_EQ(list_of(lookup("E")->body), "NULL");
    EXPECT_EQ(lookup("E")->error_in_defn, 1);
}

// The source uses each name again after every change. A gives 3 after its second definition and is
// plain text after #undef, and f takes two arguments once its two-parameter form has replaced the
// first. The messages about the redefinitions are not compared.
TEST_F(Macro, RedefinitionReplacesAndUndefRemoves) {
    EXPECT_EQ(expand("#define A 1+2\n#define A 3\nA\n#undef A\nA\n#define f(x) [x]\n"
                     "#define f(x,y) <y>\nf(1,2)\n"),
              "\n\n3 \n\nA\n\n\n<2> \n");
    messages();
}

// A line read a second time after reading was set back over it (its name
// stands where the macro's position says) is passed over: the definition
// stays as it is and nothing is reported.
TEST_F(Macro, DefinitionReadAgainIsPassedOver) {
    open("#define A 2\n");
    macro_def* m = macro_define(text_enter_string("A"), {1, 9, si_state.stream});
    // The body is set by hand to 1 while the text says 2, so a definition that was wrongly carried
    // out again would show up as "DECCONST:2".
    m->body = token_new(TOKEN_DECCONST, text_enter_string("1"));
    screen_all();
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(list_of(lookup("A")->body), "DECCONST:1");
}

// ---------------------------------------------------------------------------
// Pasting

TEST_F(Macro, PasteTable) {
    // Each row gives the two operands and the expected result. A pair that forms no token still
    // yields the joined spelling, but as an ERROR_TOKEN: '+' and '-' give "+-". A null token on
    // one side yields the other operand. The kind can depend on the spelling: x with "1e5" is an
    // identifier, while x with "1.5" is a PPNUM because of the dot.
    const struct {
        token_kind left_kind;
        const char* left;
        token_kind right_kind;
        const char* right;
        token_kind kind;
        const char* text;
    } cases[] = {
        {TOKEN_PLUS, "+", TOKEN_EQ, "=", TOKEN_PLUSEQ, "+="},
        {TOKEN_PLUS, "+", TOKEN_PLUS, "+", TOKEN_PLUSPLUS, "++"},
        {TOKEN_GT, ">", TOKEN_GTEQ, ">=", TOKEN_GTGTEQ, ">>="},
        {TOKEN_LTLT, "<<", TOKEN_EQ, "=", TOKEN_LTLTEQ, "<<="},
        {TOKEN_DASH, "-", TOKEN_GT, ">", TOKEN_DASHGT, "->"},
        {TOKEN_DOT, ".", ERROR_TOKEN, "..", TOKEN_ELLIPSIS, "..."},
        {ERROR_TOKEN, "..", TOKEN_DOT, ".", TOKEN_ELLIPSIS, "..."},
        {TOKEN_DOT, ".", ERROR_TOKEN, "$", ERROR_TOKEN, ".$"},
        {TOKEN_PLUS, "+", TOKEN_DASH, "-", ERROR_TOKEN, "+-"},
        {TOKEN_IDENTIFIER, "x", TOKEN_DECCONST, "1", TOKEN_IDENTIFIER, "x1"},
        {TOKEN_IDENTIFIER, "x", TOKEN_HEXCONST, "0x1f", TOKEN_IDENTIFIER, "x0x1f"},
        {TOKEN_IDENTIFIER, "x", TOKEN_IDENTIFIER, "y", TOKEN_IDENTIFIER, "xy"},
        {TOKEN_IDENTIFIER, "x", TOKEN_FLOATCONST, "1e5", TOKEN_IDENTIFIER, "x1e5"},
        {TOKEN_IDENTIFIER, "x", TOKEN_FLOATCONST, "1.5", TOKEN_PPNUM, "x1.5"},
        {TOKEN_IDENTIFIER, "x", TOKEN_PPNUM, "1.2.3", TOKEN_PPNUM, "x1.2.3"},
        {TOKEN_IDENTIFIER, "L", TOKEN_STRINGCONST, "\"s\"", TOKEN_STRINGCONST, "L\"s\""},
        {TOKEN_IDENTIFIER, "L", TOKEN_CHARCONST, "'c'", TOKEN_CHARCONST, "L'c'"},
        {TOKEN_IDENTIFIER, "L", TOKEN_STRINGCONST, "L\"s\"", ERROR_TOKEN, "LL\"s\""},
        {TOKEN_IDENTIFIER, "M", TOKEN_STRINGCONST, "\"s\"", ERROR_TOKEN, "M\"s\""},
        {TOKEN_IDENTIFIER, "x", TOKEN_PLUS, "+", ERROR_TOKEN, "x+"},
        {TOKEN_DECCONST, "1", TOKEN_DECCONST, "2", ERROR_TOKEN, "12"},
        {TOKEN_DECCONST, "1", TOKEN_IDENTIFIER, "x", ERROR_TOKEN, "1x"},
        {TOKEN_STRINGCONST, "\"a\"", TOKEN_IDENTIFIER, "x", ERROR_TOKEN, "\"a\"x"},
        {TOKEN_NULL, nullptr, TOKEN_PLUS, "+", TOKEN_PLUS, "+"},
        {TOKEN_IDENTIFIER, "x", TOKEN_NULL, nullptr, TOKEN_IDENTIFIER, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left ? c.left : "<null>") + " ## " +
                     (c.right ? c.right : "<null>"));
        token_node* left = token_new_aux(c.left_kind, c.left ? text_enter_string(c.left) : 0);
        token_node* right = token_new_aux(c.right_kind, c.right ? text_enter_string(c.right) : 0);
        // The result must take over the blank before the left operand. This is checked in each
        // row, including the one where the left operand is a null token and the result is the
        // right operand's '+'.
        left->space_before = 1;
        const token_node* t = cpp_paste(pp, left, right);
        EXPECT_STREQ(token_kind_name(t->kind), token_kind_name(c.kind));
        EXPECT_STREQ(text_string(t->value), c.text);
        EXPECT_EQ(t->space_before, 1);
    }
}

// ---------------------------------------------------------------------------
// Expansion in the text

struct expansion_case {
    // Describes the case in words; it is shown when the case fails and has no effect on the run.
    const char* name;
    const char* text;
    const char* output;
    std::vector<std::string> messages;
};

void PrintTo(const expansion_case& c, std::ostream* os) {
    *os << c.name;
}

class Expansion : public Macro, public testing::WithParamInterface<expansion_case> {};

// The text is screened inside expand, so the messages can be compared only after that call.
TEST_P(Expansion, WritesTheExpectedText) {
    const expansion_case& c = GetParam();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expand(c.text), c.output);
    EXPECT_EQ(messages(), c.messages);
}

// The same with the memory of the expansion reclaimed before every token of
// the expansion top: every token and actual still in use must survive the
// copy, and nothing delivered may be read after it.
TEST_P(Expansion, WritesTheSameTextWhenReclaimingBeforeEveryToken) {
    const expansion_case& c = GetParam();
    SCOPED_TRACE(c.name);
    // The two limits are globals that outlast the test. Tying them to an object sets them to 0 for
    // this scope only, and the destructor puts 1u << 16 (65536) into both on any way out, so that
    // later tests do not reclaim at every token.
    struct every_token {
        every_token() { cpp_reclaim_minimum = cpp_reclaim_at = 0; }
        ~every_token() { cpp_reclaim_minimum = cpp_reclaim_at = 1u << 16; }
    } reclaim;
    EXPECT_EQ(expand(c.text), c.output);
    EXPECT_EQ(messages(), c.messages);
}

// A replacement is followed by one blank, so two calls with a blank between them end up two blanks
// apart. Pasting joins only the tokens next to '##': c3(1 2,3,4 5) joins 2, 3 and 4 and gives "1
// 234 5". Messages about a call that starts in a replacement name the place of the macro in the
// source, such as 4:3 for h in "g h".
INSTANTIATE_TEST_SUITE_P(
    Macro, Expansion,
    testing::ValuesIn(std::vector<expansion_case>{
        {"the parenthesis after a replacement is found in the source",
         "#define f(x) x+1\n#define g f\ng(2)\n",
         "\n\n2+1 \n",
         {}},
        {"stringizing collapses blanks and escapes constants",
         "#define s(x) #x\ns( a  +  \"x\\y\"  'q')\n",
         "\n\"a + \\\"x\\\\y\\\" 'q'\" \n",
         {}},
        {"stringizing an empty argument", "#define s(x) [#x]\ns()\n", "\n[\"\"] \n", {}},
        {"a stringized argument has no leading blank after a spaced use",
         "#define f(x) a x #x\nf(b)\n",
         "\na b \"b\" \n",
         {}},
        {"pasting by the table",
         "#define cat(a,b) a ## b\ncat(x,1) cat(1,2) cat(+,=) cat(,y)\n",
         "\nx1  12  +=  y \n",
         {}},
        {"pasting empty arguments leaves nothing",
         "#define cat(a,b) [a ## b]\ncat(,)\n",
         "\n[] \n",
         {}},
        {"pasting with the last token of a longer argument",
         "#define h(x) x ## z\nh(p q)\n",
         "\np qz \n",
         {}},
        {"pasting with the first token of a longer argument",
         "#define h(x) z ## x\nh(p q)\n",
         "\nzp q \n",
         {}},
        {"chained pastes",
         "#define c3(a,b,c) a##b##c\nc3(x,y,z) c3(1 2,3,4 5)\n",
         "\nxyz  1 234 5 \n",
         {}},
        {"a paste result names a macro and is expanded",
         "#define ab [AB]\n#define cat(a,b) a ## b\ncat(a,b)\n",
         "\n\n[AB] \n",
         {}},
        {"a macro is not expanded inside itself",
         "#define r r + 1\n#define f(x) f(x)\nr f(1)\n",
         "\n\nr + 1  f(1) \n",
         {}},
        {"indirect recursion is blocked too", "#define a b\n#define b a\na b\n", "\n\na  b \n", {}},
        {"arguments are expanded before substitution",
         "#define f(x) [x]\nf(f(1))\n",
         "\n[[1]] \n",
         {}},
        {"arguments of stringizing are not expanded",
         "#define N 1\n#define s(x) #x\n#define e(x) s(x)\ns(N) e(N)\n",
         "\n\n\n\"N\"  \"1\" \n",
         {}},
        {"a function-like name without '(' and the token after it",
         "#define f(y) y\n#define g(x) f x\n#define h f + 1\ng(+) h\n",
         "\n\n\nf +  f + 1 \n",
         {}},
        {"a token taken after a name left by its argument is put back with the name's blank",
         "#define f(y) y\n#define g(x) [ x]\ng(f+1)\n",
         "\n\n[ f +1] \n",
         {}},
        {"commas inside parentheses do not separate",
         "#define f(a,b) <a|b>\n#define g(x) f(x,(1,2))\ng(0)\n",
         "\n\n<0|(1,2)> \n",
         {}},
        {"too few and too many in a replacement",
         "#define f(x,y) x y\n#define g f(1)\n#define h f(1,2,3)\ng h\n",
         "\n\n\n1  1 2 \n",
         {"2 4:1 too few actual parameters in macro call",
          "2 4:3 too many actual parameters in macro call"}},
        {"a macro without parameters takes any arguments",
         "#define z() Z\n#define g z(1,2)\ng\n",
         "\n\nZ \n",
         {}},
        {"arguments run on from a replacement into the source",
         "#define f(x) [x]\n#define m f(1\nm 2)+\n",
         "\n\n[1 2] +\n",
         {}},
        {"a line end inside source arguments separates like a blank",
         "#define f(x) [x]\n#define m f(1\nm\n2)\n",
         "\n\n[1 2] \n",
         {}},
        {"source arguments that reach the end of the file are read again",
         "#define f(x) [x]\n#define m f(1\nm 2\n",
         "\n\n[1] 2\n",
         {"2 3:1 no right parenthesis for macro argument list"}},
        {"too many from the source",
         "#define f(x) [x]\n#define m f(1\nm,2)\n",
         "\n\n[1] 2)\n",
         {"2 3:1 too many parameters in macro call"}},
        {"too few from the source",
         "#define f(x,y) [x|y]\n#define m f(1\nm)\n",
         "\n\n[1|] \n",
         {"2 3:1 too few actual parameters in macro call"}},
        {"an argument's expansion used up inside a call",
         "#define f(x) [x]\n#define g f(1\n#define w(a) a\nw(g)\n",
         "\n\n\n[1] \n",
         {"2 4:1 no right parenthesis for macro argument list"}},
        {"a name delivered by an argument takes its '(' from the body",
         "#define f(x) [x]\n#define call(m) m(2)\ncall(f)\n",
         "\n\n[2] \n",
         {}},
        {"__LINE__ and __FILE__, also as arguments",
         "#define f(x) x\nf(__LINE__) __LINE__\n__FILE__\n",
         "\n2  2 \n\"t.f\" \n",
         {}},
        {"string_parms off by default", "#define S(x) \"x\"\nS(a b)\n", "\n\"x\" \n", {}},
        {"a name among the pending tokens of a pasted argument is invoked",
         "#define f(x) [x]\n#define h(x) z ## x\nh(p f(1)) h(p f q)\n",
         "\n\nzp [1]  zp f q \n",
         {}},
        {"a parameter supplies the '(' of a call",
         "#define f(x) [x]\n#define call(m,a) m a\ncall(f,(3))\n",
         "\n\n[3] \n",
         {}},
        {"a name left by an argument takes its '(' from the source",
         "#define f(x) [x]\n#define g(x) x\ng(f)(2) g(f)+\n",
         "\n\n[2]  f +\n",
         {}},
        {"an empty body leaves one blank", "#define E\na E+E b\n", "\na +  b\n", {}},
        // Actuals collected inside an expansion share the list they are read
        // from; these read such an actual again after its source changed.
        {"a parameter used again after a nested call keeps its blanks",
         "#define g(y) [y]\n#define F(a) g(a) a a\nF(1 2  3)\n",
         "\n\n[1 2 3] 1 2 3 1 2 3 \n",
         {}},
        {"an argument read twice into one actual keeps the blank between",
         "#define cat(a,b) a##b\n#define wrap(x) cat(x,x) cat(x x,-x)\nwrap(p q)\n",
         "\n\np qp qp q p q-p q \n",
         {}},
        {"the outer macro's name in a nested call's argument stays marked",
         "#define f(x) g(x f 1)\n#define g(y) y\nf(a)\n",
         "\n\na f 1 \n",
         {}},
        {"a stringized actual collected inside an expansion",
         "#define str(x) #x\n#define xstr(x) str(x)\n#define pair(a) xstr(a  +  a)\npair(p  q)\n",
         "\n\n\n\"p q + p q\" \n",
         {}},
        {"commas of a shared actual separate the inner call's arguments",
         "#define f(x,y) <x|y>\n#define g(z) f(z,z) f((z,z),z)\ng(f(1,2) 3)\n",
         "\n\n<<1|2> 3|<1|2> 3> <(<1|2> 3,<1|2> 3)|<1|2> 3> \n",
         {}},
    }));

// A call in a replacement on an #if line takes its arguments from the rest
// of the line: the conditions read as the numbers their calls expand to.
TEST_F(Macro, CallOnDirectiveLineTakesItsArgumentsFromTheLine) {
    // g expands to f alone, and the "(1)" that completes the call stands behind it on the #if
    // line. The conditions thus become 1 and 0, so the first group is kept and the second is
    // dropped.
    const std::string out =
        expand("#define f(x) x\n#define g f\n#if g(1)\nyes\n#endif\n#if g(0)\nno\n#endif\n");
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_NE(out.find("yes"), std::string::npos);
    EXPECT_EQ(out.find("no"), std::string::npos);
}

// With the option on, a parameter name inside a constant is replaced by the argument's spelling.
// Quotes in the argument are inserted as they are, so "[x\"]" with "q" becomes "["q"\"]", whereas
// '#' would escape them. In P the rebuilt constant is then pasted with y, which gives the joined
// text "y"y.
TEST_F(Macro, StringParmsRebuildConstants) {
    pp.options.string_parms = true;
    EXPECT_EQ(expand("#define S(x) \"x\"\n#define C(x) L'x' \"[x\\\"]\"\n#define P(x) \"x\" ## x\n"
                     "S(a b) C(\"q\") P(y)\n"),
              "\n\n\n\"a b\"  L'\"q\"' \"[\"q\"\\\"]\"  \"y\"y \n");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(Macro, LineFollowsTheLineOffset) {
    pp.options.expand_macros = true;
    pp.options.output_unix_line = false;
    open("__LINE__\n");
    pp.file_incl_top->line_offset = 100;
    screen_all();
    EXPECT_EQ(output(), "101 \n");
}

// The cache of a parameter's number is a signed byte: parameters numbered
// past 127 (and 256, whose low byte is 0) must still be found, on every use.
TEST_F(Macro, ParametersPastTheCacheRange) {
    // Builds "p1,p2,...,p260" and the arguments "1,2,...,260", so that each parameter must expand
    // to its own number. As a signed byte, 129 would read as -127 and 130 as -126. The body also
    // uses p1 as an ordinary case and p129 behind '#', and the second call repeats the lookups on
    // the same stored body.
    std::string params, args;
    for (int i = 1; i <= 260; ++i) {
        params += (i > 1 ? ",p" : "p") + std::to_string(i);
        args += (i > 1 ? "," : "") + std::to_string(i);
    }
    EXPECT_EQ(
        expand("#define M(" + params + ") p256 p1 #p129 p130\nM(" + args + ") M(" + args + ")\n"),
        "\n256 1 \"129\" 130  256 1 \"129\" 130 \n");
}

// ---------------------------------------------------------------------------
// Depth: nesting of arguments and doubling bodies

TEST_F(Macro, DeeplyNestedArguments) {
    // Each f returns its argument unchanged, so 2500 nested calls must shrink to the single 1 in
    // the middle. The parentheses have to balance exactly, or a message about the argument list
    // would appear.
    const int depth = 2500;
    std::string text = "#define f(x) x\n";
    for (int i = 0; i < depth; ++i) text += "f(";
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    EXPECT_EQ(expand(text + "\n"), "\n1 \n");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(Macro, TenLevelsOfDoubling) {
    std::string text;
    // Defines a as "b b", b as "c c" and so on up to j as "k k". The name k stays undefined and
    // ends the chain. The casts are needed because c + 1 is an int, which cannot be appended to a
    // string as a letter.
    for (char c = 'a'; c < 'k'; ++c) {
        text += std::string("#define ") + c + " " + static_cast<char>(c + 1) + " " +
                static_cast<char>(c + 1) + "\n";
    }
    // The ten line feeds are what the ten #define lines leave behind.
    std::string expected(10, '\n');
    // Ten doublings give 2 to the power 10, or 1024, copies of k, separated by single blanks; the
    // first has none before it. The blank after the whole expansion is added in the comparison.
    for (int i = 0; i < 1024; ++i) expected += i == 0 ? "k" : " k";
    EXPECT_EQ(expand(text + "a\n"), expected + " \n");
}

}  // namespace
