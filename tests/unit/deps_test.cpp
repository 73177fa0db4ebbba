// Dependency files: the quoting of names for Make, Ninja and CMake, checked
// against the texts those tools read back as the names.
#include "cpp/deps.h"

#include <gtest/gtest.h>

#include <string>

using namespace qrx;

namespace {

TEST(DepsQuote, NamesAsMakeReadsThem) {
    struct quote_case {
        const char* name;
        const char* quoted;
    };
    const quote_case cases[] = {
        {"plain/a.h", "plain/a.h"},
        {"a b.h", "a\\ b.h"},
        {"tab\there.h", "tab\\\there.h"},
        {"two  blanks", "two\\ \\ blanks"},
        {"d$x.h", "d$$x.h"},
        {"$(OBJ)/$$", "$$(OBJ)/$$$$"},
        {"h#1.h", "h\\#1.h"},
        {"c:d.h", "c\\:d.h"},
        // Backslashes before a blank are doubled (and one added for the
        // blank); elsewhere they stand for themselves.
        {"e\\ f.h", "e\\\\\\ f.h"},
        {"e\\\\ f.h", "e\\\\\\\\\\ f.h"},
        {"dir\\file.h", "dir\\file.h"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const quote_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cpp_deps_quote(c.name), c.quoted);
    }
}

}  // namespace
