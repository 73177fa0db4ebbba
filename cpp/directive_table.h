// The directive table: one row per directive name with its handler and the
// flags that say how the screener and the group skipper treat it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qrx {

// Flags of a directive row.
enum cpp_directive_flags : uint8_t {
    // A conditional directive: acted on inside a skipped group too.
    CPP_DIRECTIVE_COND = 1,
    // #include: leaves at_file_start as it is; inside a skipped group its
    // argument is read and dropped by cpp_skip_include_line.
    CPP_DIRECTIVE_INCL = 2,
};

struct preprocessor;

// A directive's handler: runs with the name read, leaves the rest of the
// line as its directive says.
using cpp_directive_handler = void (*)(preprocessor& pp);

struct cpp_directive {
    std::string_view name;
    cpp_directive_handler handler;
    uint8_t flags;
};

// The row whose name equals `name` exactly (length and characters,
// case-sensitive), or nullptr.
const cpp_directive* cpp_find_directive(std::string_view name);

// The handler to run for `name` inside a skipped group, or nullptr when the
// directive is not acted on there.
cpp_directive_handler cpp_skipped_directive_handler(std::string_view name);

}  // namespace qrx
