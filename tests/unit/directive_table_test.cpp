// Unit tests of the directive table: exact matching of names, the handler
// each row names, and which handler the group skipper runs for a name.
#include "cpp/directive_table.h"

#include <gtest/gtest.h>

#include <string_view>

#include "cpp/conditionals.h"
#include "cpp/define.h"
#include "cpp/include.h"
#include "cpp/line_pragma_error.h"

using namespace qrx;

namespace {

struct row_case {
    std::string_view name;
    cpp_directive_handler handler;
    cpp_directive_handler skipped;  // nullptr: not acted on inside a skipped group
    // Compared with the CPP_DIRECTIVE_INCL bit of the row's flags. Of the twelve rows, include
    // alone expects the bit set.
    bool keeps_file_start;
};

TEST(DirectiveTable, EachNameHasItsHandlerAndSkipBehaviour) {
    const row_case cases[] = {
        {"if", cpp_if_directive, cpp_if_directive, false},
        {"ifdef", cpp_ifdef_directive, cpp_ifdef_directive, false},
        {"ifndef", cpp_ifndef_directive, cpp_ifndef_directive, false},
        {"elif", cpp_elif_directive, cpp_elif_directive, false},
        {"else", cpp_else_directive, cpp_else_directive, false},
        {"endif", cpp_endif_directive, cpp_endif_directive, false},
        {"include", cpp_include_directive, cpp_skip_include_line, true},
        {"define", cpp_define, nullptr, false},
        {"undef", cpp_undef, nullptr, false},
        {"line", cpp_line_directive, nullptr, false},
        {"pragma", cpp_pragma_directive, nullptr, false},
        {"error", cpp_error_directive, nullptr, false},
    };
    for (const row_case& c : cases) {
        const cpp_directive* entry = cpp_find_directive(c.name);
        // An ASSERT, because the lines below dereference entry; a missing name ends the test here
        // instead of crashing it.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->handler, c.handler) << c.name;
        EXPECT_EQ((entry->flags & CPP_DIRECTIVE_INCL) != 0, c.keeps_file_start) << c.name;
        // Looked up by name again, not through entry. For include the two handlers differ without
        // being null: the skipper runs cpp_skip_include_line, so a skipped #include opens nothing
        // through the normal handler.
        EXPECT_EQ(cpp_skipped_directive_handler(c.name), c.skipped) << c.name;
    }
}

TEST(DirectiveTable, MatchesOnlyWholeNamesInTheirCase) {
    for (std::string_view name :
         {"", "i", "IF", "Include", "ifdefx", "endi", "elseif", "defined", "pragma ", "import",
          "ident", "elsf", "elie", "ifdeg", "undeg", "lina", "zz", "_if", "\xc3\xa9lif"}) {
        EXPECT_EQ(cpp_find_directive(name), nullptr) << name;
        // An unknown name gives null here just as define does, so this result alone cannot tell
        // the two apart.
        EXPECT_EQ(cpp_skipped_directive_handler(name), nullptr) << name;
    }
}

}  // namespace
