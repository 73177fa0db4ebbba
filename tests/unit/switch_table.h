// Every switch of the preprocessor with its name, written out here apart from
// the preprocessor's own tables so that tests catch a name lost or misspelt
// there: the fourteen a #pragma sets, in the order the pragma searches them,
// then the three that only the command line sets.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>

#include "cpp/streams.h"
#include "test_preprocessor.h"

namespace qrx {

struct named_switch {
    const char* name;
    bool* value;
};

inline const named_switch all_switches[] = {
    {"red_directive_severity", &pp.options.reduce_directive_severity},
    {"output_comments", &pp.options.output_comments},
    {"endif_comments", &pp.options.endif_comments},
    {"string_parms", &pp.options.string_parms},
    {"string_trigraphs", &pp.options.string_trigraphs},
    {"pushd_include", &pp.options.pushd_include},
    {"user_defined_sys_include", &pp.options.user_defined_sys_include},
    {"esc_filename", &pp.options.esc_filename},
    {"output_unix_line", &pp.options.output_unix_line},
    {"output_ansi_line", &pp.options.output_ansi_line},
    {"compress_newlines", &pp.options.compress_newlines},
    {"warn_comment_pasting", &pp.options.warn_comment_pasting},
    {"warn_unix_line", &pp.options.warn_unix_line},
    {"dollar_ident", &pp.options.dollar_ident},
    {"separate_tokens", &pp.options.separate_tokens},
    {"expand_macros", &pp.options.expand_macros},
    {"show_banner", &pp.options.show_banner},
};
inline constexpr size_t SWITCH_COUNT = std::size(all_switches);

// The switches a #pragma can set: the first fourteen rows.
inline const std::span<const named_switch> pragma_switches{all_switches, 14};

}  // namespace qrx
