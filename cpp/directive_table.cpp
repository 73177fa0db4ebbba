// The directive table shared by the screener and the group skipper, and
// its two look-ups.
#include "cpp/directive_table.h"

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

const cpp_directive* cpp_find_directive(std::string_view name) {
    for (const cpp_directive& entry : directive_table) {
        // Whole names are compared, so "ifdef" never stops at the "if" row, and row order is free
        // while names stay unique.
        if (entry.name == name) return &entry;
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
