// Unit tests of #include's header search (order, forms, absolute names, long
// names, guards, the current include directory), the header name read
// token by token, and of #line, the '#' number form, #pragma and #error.
#include "cpp/include.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cpp/line_pragma_error.h"
#include "screen_fixture.h"
#include "switch_table.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

namespace fs = std::filesystem;

// Adds a directory tree of its own to the preprocessor fixture, with helpers that build header
// files, set the directory lists and run one search. The helpers take and return paths relative to
// that tree, so that tables can hold short fixed names.
class Incl : public PreprocessorTest {
  protected:
    void SetUp() override {
        PreprocessorTest::SetUp();
        char dir[] = "/tmp/qrx-incl-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        root_ += "/";
        // A variable inherited from the shell would add directories to the search and change which
        // file is found.
        unsetenv("include");
        unsetenv("INCLUDE");
        // Tests here call the search directly, without reading a directive, so the position 1:2 in
        // their expected messages comes from this value.
        pp.directive_position = {1, 2, 0};
        pp.header_name_too_long = false;
    }

    void TearDown() override {
        unsetenv("include");
        while (si_file_depth() > 0) si_close_stream();
        // Streams are closed before the base fixture is taken down, and the files are deleted
        // last, when nothing has them open.
        PreprocessorTest::TearDown();
        fs::remove_all(root_);
    }

    // A file under the test's root, its directories made as needed.
    std::string make(const std::string& relative, const std::string& text = "") {
        const std::string path = root_ + relative;
        fs::create_directories(fs::path(path).parent_path());
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }

    // Entry 0 (the current include directory), the -I and the -S
    // directories, each given relative to the root.
    void set_dirs(const std::string& current, const std::vector<std::string>& includes,
                  const std::vector<std::string>& systems) {
        // The sizes count the -I and -S directories alone; entry 0 of include_dirs comes on top,
        // which is why the -I entries are stored from i + 1.
        cpp_dir_lists_allocate(pp, static_cast<uint32_t>(includes.size()),
                               static_cast<uint32_t>(systems.size()));
        // Entry 0 is copied into a buffer, since it changes as files are entered and left. The
        // other entries just point at strings held in dirs_.
        snprintf(pp.include_dirs[0], CPP_DIR_BUFFER_SIZE, "%s", (root_ + current).c_str());
        dirs_.clear();
        // pp keeps pointers into these strings. Without the reserve a later push_back could move
        // them, and short strings carry their characters inside, so pointers stored earlier would
        // dangle.
        dirs_.reserve(includes.size() + systems.size());
        for (size_t i = 0; i < includes.size(); ++i) {
            dirs_.push_back(root_ + includes[i]);
            pp.include_dirs[i + 1] = dirs_.back().data();
        }
        for (size_t i = 0; i < systems.size(); ++i) {
            dirs_.push_back(root_ + systems[i]);
            pp.system_dirs[i] = dirs_.back().data();
        }
    }

    // Searches for name; returns the path entered relative to the root, or
    // "-" when nothing was entered. The file entered is closed again.
    std::string search(bool angle, const std::string& name) {
        snprintf(pp.header_name, CPP_HEADER_NAME_SIZE, "%s", name.c_str());
        pp.header_name_too_long = false;
        // A new top entry is the sign that a file was entered. The return value of the search is
        // not used.
        const file_incl_entry* before = pp.file_incl_top;
        const uint16_t depth = si_file_depth();
        cpp_search_include(pp, angle);
        if (pp.file_incl_top == before) return "-";
        // Entering a file opens a stream and pushes an entry, so both are undone below; otherwise
        // the next search would start one level deeper.
        EXPECT_EQ(si_file_depth(), depth + 1);
        std::string entered = text_string(pp.file_incl_top->actual_file);
        // Removes the root only where the path begins with it, so a path from elsewhere would show
        // in full and fail the comparison.
        if (entered.rfind(root_, 0) == 0) entered = entered.substr(root_.size());
        si_close_stream();
        file_incl_pop(pp);
        return entered;
    }

    // The stored messages, then forgotten with the counts that limit them,
    // so that a table of cases never reaches the limit of one run.
    std::vector<std::string> reported() {
        // The messages are copied before they are cleared, and the counters are set back by hand
        // because the test tables together hold many errors.
        std::vector<std::string> result = messages();
        msg_clear_messages();
        msg_state.total = 0;
        for (uint32_t& count : msg_state.severity_count) count = 0;
        return result;
    }

    // Ends in a slash, so relative names can be appended directly.
    std::string root_;
    // Owns the text that pp.include_dirs and pp.system_dirs point to. It must not be changed while
    // a search may still use those lists.
    std::vector<std::string> dirs_;
};

const char* const NOT_FOUND = "3 1:2 cannot find file specified in include directive";

TEST_F(Incl, SearchOrderOfTheTwoForms) {
    set_dirs("cur/", {"i1/", "i2/"}, {"s1/"});
    // This directory is given without a final slash, unlike the others, so the search has to
    // supply it to reach env/a.h.
    setenv("include", (root_ + "env").c_str(), 1);
    // Rows take away the directory that won before, which reveals the next in line: current, -I,
    // -S, then the variable. The angle form skips the current directory, and without user_dirs it
    // skips -I as well, so {"cur", "i1"} then finds nothing.
    const struct {
        bool angle;
        bool user_dirs;  // user_defined_sys_include
        std::vector<std::string> present;
        const char* expected;
    } rows[] = {
        {false, true, {"cur", "i1", "i2", "s1", "env"}, "cur/a.h"},
        {false, true, {"i2", "s1", "env"}, "i2/a.h"},
        {false, true, {"s1", "env"}, "s1/a.h"},
        {false, true, {"env"}, "env/a.h"},
        {false, false, {"cur", "i1"}, "cur/a.h"},
        {true, true, {"cur", "i1", "s1"}, "i1/a.h"},
        {true, true, {"cur", "env"}, "env/a.h"},
        {true, false, {"cur", "i1", "s1"}, "s1/a.h"},
        {true, false, {"cur", "i1", "env"}, "env/a.h"},
        {true, false, {"cur", "i1"}, "-"},
        {false, true, {}, "-"},
    };
    for (const auto& row : rows) {
        for (const std::string& d : row.present) make(d + "/a.h");
        pp.options.user_defined_sys_include = row.user_dirs;
        EXPECT_EQ(search(row.angle, "a.h"), row.expected)
            << (row.angle ? "<a.h>" : "\"a.h\"") << " user dirs " << row.user_dirs;
        const std::vector<std::string> expected_messages = std::string(row.expected) == "-"
                                                               ? std::vector<std::string>{NOT_FOUND}
                                                               : std::vector<std::string>{};
        EXPECT_EQ(reported(), expected_messages);
        // The next row must start with no a.h anywhere, or a file left here could win its search.
        for (const std::string& d : row.present) fs::remove(root_ + d + "/a.h");
    }
}

TEST_F(Incl, DirectoryOfTheNamePassesTheTestButTheSearchGoesOn) {
    set_dirs("cur/", {"i1/"}, {});
    // A directory carrying the header's name in the first place searched must neither be entered
    // nor end the search with a message.
    fs::create_directories(root_ + "cur/a.h");
    make("i1/a.h");
    EXPECT_EQ(search(false, "a.h"), "i1/a.h");
    EXPECT_TRUE(reported().empty());
}

TEST_F(Incl, AbsoluteNamesAreTriedOnlyAsWritten) {
    set_dirs("cur/", {}, {});
    make("cur/x.h");
    make("abs/x.h");
    EXPECT_EQ(search(false, root_ + "abs/x.h"), "abs/x.h");
    EXPECT_TRUE(reported().empty());
    // A name with a drive colon or a leading backslash gets no directory.
    make("cur/c:x.h");
    make("cur/\\x.h");
    EXPECT_EQ(search(false, "c:x.h"), "-");
    EXPECT_EQ(search(false, "\\x.h"), "-");
    EXPECT_EQ(reported(), (std::vector<std::string>{NOT_FOUND, NOT_FOUND}));
    EXPECT_EQ(search(true, root_ + "abs/missing.h"), "-");
    EXPECT_EQ(reported(), (std::vector<std::string>{NOT_FOUND}));
}

TEST_F(Incl, LongNamesAreRefusedNeverCut) {
    // A candidate longer than the path buffer: passed over when nothing has
    // that name, refused when something does.
    std::string deep;
    // Six parts of 201 characters make 1206 before the root and file name are added. Each part
    // stays below the usual limit of 255 for one name, so the path can really be created further
    // down.
    for (int i = 0; i < 6; ++i) deep += std::string(200, 'd') + "/";
    set_dirs("cur/", {deep}, {"s1/"});
    make("s1/a.h");
    EXPECT_EQ(search(true, "a.h"), "s1/a.h");
    EXPECT_TRUE(reported().empty());
    // The same search now has to stop with an error. Going on to s1/a.h would quietly use a
    // different file from the one the directory order selects.
    make(deep + "a.h");
    EXPECT_EQ(search(true, "a.h"), "-");
    EXPECT_EQ(reported(), (std::vector<std::string>{"3 1:2 path of include file too long"}));

    // A name that overflowed header_name while it was read.
    snprintf(pp.header_name, CPP_HEADER_NAME_SIZE, "a.h");
    // The name itself is short and harmless, so it is the flag alone that causes the refusal. The
    // search is called directly because the helper search() clears the flag.
    pp.header_name_too_long = true;
    cpp_search_include(pp, true);
    EXPECT_EQ(reported(),
              (std::vector<std::string>{"3 1:2 header name too long in include directive"}));
}

TEST_F(Incl, CompleteGuardWithItsMacroDefinedLeavesTheFileUnopened) {
    const std::string path = make("g.h", "#ifndef G\n#endif\n");
    si_stream stream = 0;
    // The stream number stands for this path and is also the index of its entry in include_guards.
    ASSERT_EQ(si_lookup_stream(path.c_str(), &stream), SI_OK);
    const text_handle guard = text_enter_string("G");
    // The file is skipped only when the guard is complete and its macro is defined. file_start
    // shows whether the guard is looked for again: it is set for a file whose guard is not yet
    // known to be complete, and left false otherwise.
    const struct {
        bool complete;
        bool defined;
        bool opened;
        bool file_start;
    } rows[] = {
        {false, false, true, true},
        {false, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const auto& row : rows) {
        pp.include_guards[stream] = {row.complete, guard};
        if (row.defined) macro_define(guard, zero_position);
        // Starts from false, so that a true value afterwards must come from the call.
        pp.at_file_start = false;
        // The result is true even when the file stays unopened, since a guarded file that is
        // skipped still satisfies the include and the search must not go on.
        EXPECT_TRUE(cpp_enter_include_file(pp, path.c_str(), stream));
        EXPECT_EQ(si_file_depth(), row.opened ? 1 : 0);
        EXPECT_EQ(pp.at_file_start, row.file_start);
        if (row.opened) {
            EXPECT_EQ(std::string(text_string(pp.file_incl_top->actual_file)), path);
            si_close_stream();
            file_incl_pop(pp);
        }
        macro_undefine(guard);
    }
    pp.include_guards[stream] = {false, 0};
    // A stream that cannot be opened does not end the search.
    si_stream missing = 0;
    // Looking up a stream succeeds for a file that does not exist; the failure comes when it is
    // opened. The call then returns false and pushes no entry.
    ASSERT_EQ(si_lookup_stream((root_ + "none.h").c_str(), &missing), SI_OK);
    EXPECT_FALSE(cpp_enter_include_file(pp, (root_ + "none.h").c_str(), missing));
    EXPECT_EQ(pp.file_incl_top, nullptr);
}

TEST_F(Incl, CurrentIncludeDirectoryFollowsTheFileRead) {
    set_dirs("", {}, {});
    // The directory is the part up to and including the last '/', '\\' or ':', so "c:x.h" gives
    // "c:" and a bare name gives an empty string. It is worked out from the text alone; these
    // files are never created.
    const struct {
        const char* path;
        const char* directory;
    } rows[] = {
        {"sub/b.h", "sub/"},     {"b.h", ""},           {"c:x.h", "c:"},
        {"a\\b\\c.h", "a\\b\\"}, {"/x/y/z.h", "/x/y/"}, {"dir/", "dir/"},
    };
    for (const auto& row : rows) {
        cpp_include_dir_enter(pp, row.path);
        EXPECT_STREQ(pp.include_dirs[0], row.directory) << row.path;
    }
    const std::string path = make("sub/main.f");
    si_stream stream = 0;
    ASSERT_EQ(si_lookup_stream(path.c_str(), &stream), SI_OK);
    ASSERT_EQ(si_open_stream(stream), SI_OK);
    // No path is passed here: the directory comes from the file now being read, which is
    // sub/main.f.
    cpp_include_dir_restore(pp);
    EXPECT_EQ(std::string(pp.include_dirs[0]), root_ + "sub/");
}

TEST_F(Incl, PushdIncludeEntersAndRestoresTheDirectory) {
    pp.options.pushd_include = true;
    set_dirs("", {}, {});
    make("sub/b.h", "x\n");
    snprintf(pp.include_dirs[0], CPP_DIR_BUFFER_SIZE, "%s", root_.c_str());
    snprintf(pp.header_name, CPP_HEADER_NAME_SIZE, "sub/b.h");
    const std::string primary = make("main.f");
    si_stream stream = 0;
    ASSERT_EQ(si_lookup_stream(primary.c_str(), &stream), SI_OK);
    // The primary file has to be open first, because the included file is stacked on it and
    // closing the include returns to its directory.
    ASSERT_EQ(si_open_stream(stream), SI_OK);
    cpp_search_include(pp, false);
    ASSERT_EQ(si_file_depth(), 2);
    EXPECT_EQ(std::string(pp.include_dirs[0]), root_ + "sub/");
    // Closing the include brings back the directory of main.f, which is the root, so a later
    // quoted include is searched there again.
    cpp_close_included_file(pp);
    EXPECT_EQ(std::string(pp.include_dirs[0]), root_);
}

// cpp_header_name_continue reading the rest of a name from the line (no
// expansion active): the text stands just after the opening delimiter.
class HeaderName : public Incl {};

TEST_F(HeaderName, ContinuedFromTheLine) {
    const struct {
        bool angle;
        const char* line;
        const char* name;
        std::vector<std::string> messages;
        const char* rest;  // next token after the name's line handling
    } rows[] = {
        {true, "a.h>\nx", "a.h", {}, "TOKEN_NEWLINE \n"},
        {true, " a . h >\n", " a . h ", {}, "TOKEN_NEWLINE \n"},
        {true, "a.h\nx", "a.h", {"2 1:2 illegally terminated header name"}, "TOKEN_NEWLINE \n"},
        {true, "a.h", "a.h", {"2 1:2 illegally terminated header name"}, "END-OF-FILE \x03"},
        {true,
         "a.h>> junk\nx",
         "a.h",
         {"2 1:2 illegal characters after header name"},
         "TOKEN_IDENTIFIER x"},
        {true, "a'b.h>\nx", "a'b.h", {}, "TOKEN_NEWLINE \n"},
        {true, "a/**/b.h>\n", "a b.h", {}, "TOKEN_NEWLINE \n"},
        {true, "a ## b>\n", "a ## b", {}, "TOKEN_NEWLINE \n"},
        {true,
         "a.h> junk\n",
         "a.h",
         {"2 1:6 illegal token on pp directive line"},
         "TOKEN_NEWLINE \n"},
        {false, "a.h\"\n", "a.h", {}, "TOKEN_NEWLINE \n"},
        {false,
         "a.h \"b\"\nx",
         "a.h ",
         {"2 1:2 illegal characters after header name"},
         "TOKEN_IDENTIFIER x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        open_for_lexer(row.line);
        // The last argument is the number of characters already in header_name; 0 starts an empty
        // name.
        cpp_header_name_continue(pp, row.angle, 0);
        EXPECT_STREQ(pp.header_name, row.name);
        EXPECT_FALSE(pp.header_name_too_long);
        EXPECT_EQ(reported(), row.messages);
        EXPECT_EQ(next_token(), row.rest);
        si_close_stream();
    }
}

TEST_F(HeaderName, TooLongForTheBufferIsMarkedNotOverrun) {
    open_for_lexer(std::string(1500, 'n') + ">\n");
    // Ten characters stand for the part of the name read earlier, and the call is told to continue
    // after them.
    memset(pp.header_name, 'x', 10);
    cpp_header_name_continue(pp, true, 10);
    EXPECT_TRUE(pp.header_name_too_long);
    // The buffer is filled up to its last byte, which holds the NUL. The rest of the name is still
    // read from the line, so the next token is the line end and not a leftover n.
    EXPECT_EQ(strlen(pp.header_name), CPP_HEADER_NAME_SIZE - 1);
    EXPECT_EQ(next_token(), "TOKEN_NEWLINE \n");
}

// #line, '#' number, #pragma and #error screened as a whole file.
class Directives : public Incl {
  protected:
    struct line_effect {
        int32_t offset;
        std::string filename;
    };
    // Opens text as a fresh primary input, read from its first token on.
    void open_file(const std::string& text) {
        // An earlier input may have left the lexer in another rule set, so the starting one is
        // chosen again before the text is opened.
        lex_ruleset = LEX_FIRST_TOKEN_LEXER;
        open(text);
    }
    line_effect screen(const std::string& text) {
        open_file(text);
        screen_all();
        // The filename is kept with its quotes, as the expected values show.
        return {pp.file_incl_top->line_offset, text_string(pp.file_incl_top->filename)};
    }
};

TEST_F(Directives, LineAndNumberForms) {
    const struct {
        const char* text;
        int32_t offset;  // the directive stands on line 1: number - 2
        const char* filename;
        std::vector<std::string> messages;
    } rows[] = {
        {"#line 10 \"x.f\"\n", 8, "\"x.f\"", {}},
        {"#line 10\n", 8, "\"t.f\"", {}},
        {"#line 010\n", 8, "\"t.f\"", {}},
        {"#line 0129\n", 127, "\"t.f\"", {}},
        {"#line /**/ 10 /**/ \"x.f\" /**/\n", 8, "\"x.f\"", {}},
        {"#line 99999999999\n", 2147483645, "\"t.f\"", {}},
        {"#line 0x10\n", 0, "\"t.f\"", {"2 1:7 illegal token in line directive"}},
        {"#line 1e3\n", 0, "\"t.f\"", {"2 1:7 illegal token in line directive"}},
        {"#line 20 L\"x.f\"\n",
         18,
         "\"t.f\"",
         {"2 1:10 filename may not be a wide string literal"}},
        {"#line\n", 0, "\"t.f\"", {"2 1:6 missing argument for line directive"}},
        {"#line", 0, "\"t.f\"", {"2 1:6 file ends in an unfinished pp directive"}},
        {"#line 5", 3, "\"t.f\"", {"2 1:8 file ends in an unfinished pp directive"}},
        {"#line X\n", 0, "\"t.f\"", {"2 1:7 illegal token in line directive"}},
        {"#line 10 X\n", 8, "\"t.f\"", {"2 1:10 illegal token in line directive"}},
        {"#line 10 +\n", 8, "\"t.f\"", {"2 1:10 illegal token in line directive"}},
        {"#line 10 \"x.f\" junk\n", 8, "\"x.f\"", {"2 1:16 illegal token on pp directive line"}},
        {"\n\n#line 10 \"x.f\"\n", 6, "\"x.f\"", {}},
        {"# 12 \"a.f\" 1 3\n", 10, "\"a.f\"", {}},
        {"# 12\n", 10, "\"t.f\"", {"2 1:3 line directive is missing file name"}},
        {"# 12 x\n", 10, "\"t.f\"", {"2 1:3 illegal token in line directive"}},
        {"# 12 /* a\nb */\n", 10, "\"t.f\"", {"2 1:3 illegal token in line directive"}},
        {"#0129 \"b.f\"\n", 127, "\"b.f\"", {}},
        {"# 12a \"a.f\"\n", 0, "\"t.f\"", {"2 1:3 unrecognized preprocessing directive name"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const line_effect effect = screen(row.text);
        EXPECT_EQ(effect.offset, row.offset);
        EXPECT_EQ(effect.filename, row.filename);
        EXPECT_EQ(reported(), row.messages);
        // Each text is opened as a new primary input, so its stream and entry are removed before
        // the next row; otherwise they would pile up.
        si_close_stream();
        file_incl_pop(pp);
    }
}

TEST_F(Directives, NumberFormWarnings) {
    pp.options.warn_unix_line = true;
    screen("# 12 \"a.f\"\n");
    EXPECT_EQ(reported(), (std::vector<std::string>{"2 1:3 non-ANSI line directive"}));
    si_close_stream();
    file_incl_pop(pp);
    // With this option the same complaint begins with 1 where the table of forms has 2. "12a" is
    // not made of digits alone, so it is not taken as the number form and brings no warning about
    // that.
    pp.options.reduce_directive_severity = true;
    screen("# 12a\n");
    EXPECT_EQ(reported(),
              (std::vector<std::string>{"1 1:3 unrecognized preprocessing directive name"}));
}

TEST_F(Directives, LineDirectiveRenamesMarkersButKeepsPhysicalLines) {
    open_file("#line 100 \"x.f\"\nA\n");
    screen_all();
    EXPECT_EQ(output(), "\n\n\n# 2 \"x.f\"\nA\n");
}

TEST_F(Directives, AllDigits) {
    // A backslash followed by a line break joins two lines and is skipped, so "1\\\n2" counts as
    // digits. A backslash alone is an ordinary wrong character. At least one digit is needed,
    // which rules out the empty text and a bare line join.
    const struct {
        const char* text;
        bool expected;
    } rows[] = {
        {"123", true},  {"0", true},      {"", false},     {"1e3", false},
        {"0x1", false}, {"1\\\n2", true}, {"12\\", false}, {"\\\n", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cpp_all_digits(row.text, static_cast<uint32_t>(strlen(row.text))), row.expected)
            << row.text;
    }
}

// Every switch by its name with further characters, under each value form;
// exactly the named switch changes.
TEST_F(Directives, PragmaSwitchFormSetsExactlyTheNamedSwitch) {
    // Words are judged by how they begin, so FALSEHOOD is false and TRUEly is true. Numbers are
    // false when their value is zero: 00 is false, 007 true. A name without a value, even with the
    // parenthesis left open, means true.
    const struct {
        const char* form;  // %s: the switch name
        bool value;
    } forms[] = {
        {"#pragma (%s_x = FALSE)\n", false},
        {"#pragma (%s)\n", true},
        {"#pragma (%s 0)\n", false},
        {"#pragma (%s = 007)\n", true},
        {"#pragma ( %s=FALSEHOOD ) junk\n", false},
        {"#pragma (%s TRUEly)\n", true},
        {"#pragma (%s = 00)\n", false},
        {"#pragma (%s\n", true},
    };
    for (const named_switch& target : pragma_switches) {
        for (const auto& form : forms) {
            char line[128];
            snprintf(line, sizeof line, form.form, target.name);
            SCOPED_TRACE(line);
            // All switches start at the opposite of the value asked for, so the target must change
            // and a change to any other would be noticed.
            for (const named_switch& s : pragma_switches) *s.value = !form.value;
            open_file(line);
            screen_all();
            for (const named_switch& s : pragma_switches) {
                // Switches are told apart by the address of their value, which identifies the
                // target without comparing names.
                EXPECT_EQ(*s.value, s.value == target.value ? form.value : !form.value) << s.name;
            }
            EXPECT_TRUE(reported().empty());
            si_close_stream();
            file_incl_pop(pp);
        }
    }
}

// The switches only the command line sets are unknown to #pragma under
// their own names: reported, left as they were.
TEST_F(Directives, PragmaRefusesCommandLineSwitches) {
    for (const named_switch& target : std::span(all_switches).subspan(pragma_switches.size())) {
        char line[128];
        // Asks for the opposite of the present value, so that a switch wrongly obeyed would be
        // seen to change.
        snprintf(line, sizeof line, "#pragma (%s = %s)\n", target.name,
                 *target.value ? "FALSE" : "TRUE");
        SCOPED_TRACE(line);
        const bool before = *target.value;
        open_file(line);
        screen_all();
        EXPECT_EQ(reported(),
                  std::vector<std::string>{"1 1:10 unrecognized switch in pragma directive"});
        EXPECT_EQ(*target.value, before);
        si_close_stream();
        file_incl_pop(pp);
    }
}

TEST_F(Directives, PragmaProblems) {
    const struct {
        const char* text;
        std::vector<std::string> messages;
        bool pushd_after;
    } rows[] = {
        {"#pragma (nosuch)\n", {"1 1:10 unrecognized switch in pragma directive"}, false},
        {"#pragma (pushd_include = maybe)\n", {"1 1:26 unrecognized pragma form"}, false},
        {"#pragma (pushd_include = 0x1)\n", {"1 1:26 unrecognized pragma form"}, false},
        {"#pragma (pushd_include = \"1\")\n", {"1 1:26 unrecognized pragma form"}, false},
        {"#pragma (1)\n", {"1 1:10 unrecognized pragma form"}, false},
        {"#pragma (\n", {"1 1:10 unrecognized pragma form"}, false},
        {"#pragma (push\n", {"1 1:10 unrecognized switch in pragma directive"}, false},
        {"#pragma once\n", {"1 1:9 unrecognized pragma directive"}, false},
        {"#pragma\n", {"1 1:8 unrecognized pragma directive"}, false},
        {"#pragma \"x\" (pushd_include)\n", {"1 1:9 unrecognized pragma directive"}, false},
        {"#pragma \"t\" junk\n", {}, false},
        {"#pragma \"s\"\n#pragma \"v=x\"\n", {}, false},
        {"#pragma \"c=ab\"\n",
         {"1 1:9 unknown function specified in pragma",
          "1 1:9 unknown function specified in pragma"},
         false},
        {"#pragma \"c=a=bcd\"\n", {"1 1:9 unknown function specified in pragma"}, false},
        {"#pragma (pushd_include\n#pragma (user_defined_sys_include = FALSE)\n", {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        pp.options.pushd_include = false;
        pp.options.user_defined_sys_include = true;
        open_file(row.text);
        screen_all();
        EXPECT_EQ(reported(), row.messages);
        EXPECT_EQ(pp.options.pushd_include, row.pushd_after);
        // The one row that turns pushd_include on also turns this switch off, so a single expected
        // value covers both.
        EXPECT_EQ(pp.options.user_defined_sys_include, !row.pushd_after);
        si_close_stream();
        file_incl_pop(pp);
    }
    // "c" alone or with an empty selection names every letter and digit.
    for (const char* text : {"#pragma \"c\"\n", "#pragma \"c=\"\n", "#pragma \"cab\"\n"}) {
        open_file(text);
        screen_all();
        // 26 small letters, 26 capitals and 10 digits make 62 reports. "cab" has no '=' after the
        // c, so its other letters select nothing and it counts as "c" alone.
        EXPECT_EQ(reported(),
                  std::vector<std::string>(62, "1 1:9 unknown function specified in pragma"))
            << text;
        si_close_stream();
        file_incl_pop(pp);
    }
}

TEST_F(Directives, ErrorText) {
    std::string words;
    for (int i = 0; i < 300; ++i) words += " word";
    // 204 blank-word pairs and one blank make 1021 characters; the next
    // word would pass 1024.
    std::string first_part;
    for (int i = 0; i < 204; ++i) first_part += " word";
    first_part += " ";
    // One blank and 1023 letters fill the 1024 characters exactly, so neither the comment's blank
    // nor the word after it may be added.
    std::string full_then_comment = " " + std::string(1023, 'x');
    const struct {
        std::string text;
        std::vector<std::string> messages;
        std::string output;
    } rows[] = {
        {"#error stop /* why */ now\nA\n", {"2 1:2  stop   now"}, "\n\n# 2 \"t.f\"\nA\n"},
        {"#error\n", {"2 1:2 "}, "\n"},
        {"#error a \"s\" 'c' 1.5 0x1 + ## \v.\n",
         {"2 1:2 vertical whitespace within pp directive", "2 1:2  a \"s\" 'c' 1.5 0x1 + ## \v."},
         "\n"},
        {"#error" + words + "\nA\n", {"2 1:2 " + first_part}, "\n\n# 2 \"t.f\"\nA\n"},
        {"#error" + full_then_comment + "/* c */ rest\nA\n",
         {"2 1:2 " + full_then_comment},
         "\n\n# 2 \"t.f\"\nA\n"},
        {"#error end", {"2 1:2 file ends in an unfinished pp directive", "2 1:2  end"}, "\n"},
        {"#error /* open", {"2 1:2   ", "2 1:15 end of file reached inside a comment"}, "\n"},
    };
    for (const auto& row : rows) {
        // Some of these texts run to more than 1000 characters, so the trace shows just their
        // beginning.
        SCOPED_TRACE(row.text.substr(0, 60));
        open_file(row.text);
        screen_all();
        EXPECT_EQ(reported(), row.messages);
        EXPECT_EQ(output(), row.output);
        si_close_stream();
        file_incl_pop(pp);
    }
}

}  // namespace
