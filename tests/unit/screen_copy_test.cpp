// Unit tests of screening for the output only, where plain lines are copied
// whole, skipped lines are passed over whole and copied names stay out of
// the text table: it must write exactly the output and messages of
// token-by-token screening, on chosen texts and on generated ones.
#include <cstdint>

#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

struct run_result {
    std::string output;
    std::vector<std::string> messages;
};

struct run_options {
    bool expand = false;    // macros expanded in the text
    bool markers = true;    // "# " line markers
    bool compress = false;  // no newline after a newline
};

class ScreenCopy : public PreprocessorTest {
  protected:
    void TearDown() override {
        pp.screen_output_only = false;
        fe_switch[FE_NO_SHORTCUTS] = 0;
        PreprocessorTest::TearDown();
    }

    // Screens text afresh, fast (for the output only) or token by token: the
    // internal switch keeps every shortcut off.
    run_result run(const std::string& text, run_options with, bool fast) {
        TearDown();
        SetUp();
        // Each run counts its messages against the limits afresh.
        for (uint32_t& count : msg_state.severity_count) count = 0;
        msg_state.total = 0;
        lex_top_splice_flag = 0;  // as at program start; a #define leaves it set
        pp.options.expand_macros = with.expand;
        pp.options.output_unix_line = with.markers;
        pp.options.compress_newlines = with.compress;
        pp.screen_output_only = fast;
        if (!fast) fe_switch[FE_NO_SHORTCUTS] = 1;
        open(text);
        pp_token token;
        for (int guard = 0; guard < 1000000; ++guard) {
            cpp_screen_token(pp, token);
            if (token.kind == TOKEN_END_OF_FILE) break;
        }
        cpp_finish(pp);
        fe_switch[FE_NO_SHORTCUTS] = 0;
        run_result result{output(), messages()};
        cpp_initialize(pp);  // for the fixture's own cpp_finish
        return result;
    }

    // Checks that both ways of screening agree under every option set.
    void expect_same(const std::string& text, const std::string& label) {
        const run_options option_sets[] = {
            {}, {true, true, false}, {false, false, false}, {false, true, true}};
        for (const run_options& options : option_sets) {
            const run_result slow = run(text, options, false);
            const run_result fast = run(text, options, true);
            EXPECT_EQ(fast.output, slow.output)
                << label << " expand=" << options.expand << " markers=" << options.markers
                << " compress=" << options.compress;
            EXPECT_EQ(fast.messages, slow.messages) << label << " expand=" << options.expand;
        }
    }
};

TEST_F(ScreenCopy, FastScreeningLeavesCopiedNamesOutOfTheTable) {
    // Shows that the shortcut is taken at all, so the comparisons below
    // compare two different ways of working.
    run("      abc_9 = 1\n", {}, false);
    EXPECT_NE(text_find_string("abc_9"), 0);
    run("      abc_9 = 1\n", {}, true);
    EXPECT_EQ(text_find_string("abc_9"), 0);
}

TEST_F(ScreenCopy, ChosenTextsAgree) {
    const std::string long_name(3000, 'n');
    const std::string cases[] = {
        "      x = 1   \n\n   \n\tcall f(a, b)\n",
        "x\n#define X 1\nX + X\n#if 0\n  X 'a /* b' \"#endif\"\n  # endif\nX\n",
        "a /* c */ b\n/* two\nlines */ c\n  /* lead */ d\n",
        "s = 'it''s' // \"q\" / 2\n c = 'open\n d = \"open\n",
        "a\\\nb\n  ?\?/\nc ?\?= ?\?' d\n$x = a$b\n",
        std::string("a\0b\n", 4) + "c\r\nd\re\vf\fg\n",
        "caf\xc3\xa9 = 1\n\x7f\n",
        "#if 0\n" + long_name + " /* x */\n#else\n" + long_name + "'q'\n#endif\n",
        std::string(2040, ' ') + "abc 'def' /" + std::string(10, ' ') + "* x */\n",
        std::string(2047, 'a') + "/*\n*/ b\n",
        "#define F(a) a+a\nF(1) F\n(2) F(\n3)\n",
        // A name longer than the reader's ring with a NUL byte in it.
        std::string(700, 'x') + std::string("\0", 1) + std::string(1500, 'x') + "\t\tz\n",
        // A NUL byte at the start of the reader's next block, inside a name
        // that the block's end cuts in two.
        std::string(2047, '\n') + std::string("G\0\n", 3),
        // An expansion ended inside another call's collection of arguments.
        "#define G(\n#define F()+a\n$#G(F()\n",
        // Skipped lines cut by the block's end: in the blanks before a
        // directive, in a constant, and after a '/' that a '*' follows.
        "#if 0\n" + std::string(2045, ' ') + "#endif\nafter\n",
        "#if 0\n" + std::string(2039, 'a') + " 'x/*'\n*/\n#endif\nafter\n",
        "#if 0\n" + std::string(2041, 'a') + "/*\n#endif */\n#endif\nafter\n",
        "last line without a line feed",
        "trailing blanks at the end   ",
        "#if 0\nskipped to the end",
        std::string(70000, 'y') + "\n" + std::string(70000, ' ') + "z\n",
        // Runs of plain lines copied in one pass, ended by a directive after
        // blanks (not by a '#' elsewhere), a stop or a constant left open.
        "a = 1\n  b = 2 # 3\n   # define Y 2\nY\n\tc 'x#' #\n d ?\?= e\n f\n g 'h\n i\n",
        // Line feeds that end the reader's blocks, so that a line starts with
        // nothing buffered.
        std::string(1023, 'a') + "\n" + std::string(1023, 'b') + "\n c\n" + std::string(2047, 'd') +
            "\n e\n",
    };
    int index = 0;
    for (const std::string& text : cases) expect_same(text, "case " + std::to_string(index++));
}

TEST_F(ScreenCopy, GeneratedTextsAgree) {
    // Pieces that start, end or break every construct the shortcuts pass
    // over, joined at random so that they also straddle the reader's
    // buffer ends.
    const std::string pieces[] = {
        "\n",
        "\n",
        "\n",
        "a",
        "abc_9",
        "X",
        "F(2)",
        "F(",
        ")",
        " ",
        "   ",
        "\t",
        "'q'",
        "\"s t\"",
        "'",
        "\"",
        "/",
        "/*c*/",
        "/* two\nlines */",
        "*/",
        "\\\n",
        "\\",
        "?\?/",
        "?\?=",
        "?\?",
        "?",
        "$x",
        "a$",
        "\xe9",
        std::string(1, '\0'),
        "\r",
        "\r\n",
        "\v",
        "\f",
        "\n#if 0\n",
        "\n#if 1\n",
        "\n#else\n",
        "\n#endif\n",
        "\n  #  endif\n",
        "\n# if X\n",
        "\n#define X 1\n",
        "\n#define F(a) a+a\n",
        "\n#undef X\n",
        "12.5e+3",
        "0x1F",
        "L'x'",
        "#",
        "##",
        std::string(700, 'x'),
        std::string(500, ' '),
        std::string(300, '\t'),
        "      program p\n",
        "!comment 'x\n",
        // Names of macros after each kind of character, so that copying up
        // to a macro meets every case; E expands to nothing.
        ",",
        "(",
        "=",
        "+X",
        ".X",
        "1.E+X",
        " X ",
        "(X,E)",
        "\n#define E\n",
        "\n#define G(a) a\n",
        "G(E)",
        " E",
        "(E",
        ",E",
        "X.5",
        "L'a'",
        "\n#define L 2\n",
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int n = 0; n < 300; ++n) {
        std::string text;
        const int count = 20 + static_cast<int>(next() % 150);
        for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        expect_same(text, "generated text " + std::to_string(n));
        if (HasFailure()) break;  // one failing text shows enough
    }
}

}  // namespace
