// The directive table shared by the screener and the group skipper, and
// its two look-ups.
#include "cpp/directive_table.h"

#include <array>
#include <iterator>

#include "cpp/conditionals.h"
#include "cpp/define.h"
#include "cpp/include.h"
#include "cpp/line_pragma_error.h"

namespace qrx {

namespace {

// Resolves directive names by a linear scan of one constant table. The look-up for skipped groups
// uses the same scan, then lets the row's flags choose the handler, so a new directive needs only
// a row with the right flags.
constexpr cpp_directive directive_table[] = {
    {"if", cpp_if_directive, CPP_DIRECTIVE_COND},
    {"ifdef", cpp_ifdef_directive, CPP_DIRECTIVE_COND},
    {"ifndef", cpp_ifndef_directive, CPP_DIRECTIVE_COND},
    {"elif", cpp_elif_directive, CPP_DIRECTIVE_COND},
    {"else", cpp_else_directive, CPP_DIRECTIVE_COND},
    {"endif", cpp_endif_directive, CPP_DIRECTIVE_COND},
    {"include", cpp_include_directive, CPP_DIRECTIVE_INCL},
    {"define", cpp_define, 0},
    {"undef", cpp_undef, 0},
    {"line", cpp_line_directive, 0},
    {"pragma", cpp_pragma_directive, 0},
    {"error", cpp_error_directive, 0},
};

}  // namespace

// The rows by the length and first letter of their names, so that a look-up
// compares one or two names.
struct directive_index {
    // Row numbers plus one, 0 where no row is; two per length and letter.
    std::array<std::array<uint8_t, 2>, 8 * 26> rows{};
};

constexpr directive_index make_index() {
    directive_index index{};
    for (size_t i = 0; i < std::size(directive_table); ++i) {
        const std::string_view name = directive_table[i].name;
        auto& slot = index.rows[name.size() * 26 + static_cast<size_t>(name[0] - 'a')];
        slot[slot[0] == 0 ? 0 : 1] = static_cast<uint8_t>(i + 1);
    }
    return index;
}
constexpr directive_index index = make_index();

// Every name is lower case and 2 to 7 letters long, and no length and
// letter are shared by more than two names.
constexpr bool index_holds_every_row() {
    size_t held = 0;
    for (const auto& slot : index.rows) held += (slot[0] != 0) + (slot[1] != 0);
    return held == std::size(directive_table);
}
static_assert(index_holds_every_row());

const cpp_directive* cpp_find_directive(std::string_view name) {
    if (name.size() < 2 || name.size() > 7 || name[0] < 'a' || name[0] > 'z') return nullptr;
    for (const uint8_t row : index.rows[name.size() * 26 + static_cast<size_t>(name[0] - 'a')]) {
        if (row == 0) return nullptr;
        const cpp_directive& entry = directive_table[row - 1];
        // The row has the name's length and first letter.
        size_t i = 1;
        while (i < name.size() && entry.name[i] == name[i]) ++i;
        if (i == name.size()) return &entry;
    }
    return nullptr;
}

cpp_directive_handler cpp_skipped_directive_handler(std::string_view name) {
    const cpp_directive* entry = cpp_find_directive(name);
    if (entry == nullptr) return nullptr;
    if ((entry->flags & CPP_DIRECTIVE_INCL) != 0) return cpp_skip_include_line;
    if ((entry->flags & CPP_DIRECTIVE_COND) != 0) return entry->handler;
    // Flags 0 ends here: "define" gives null just as an unknown name does, while "elif" has
    // returned its own handler above.
    return nullptr;
}

}  // namespace qrx
