// Every switch of the preprocessor with its name, written out here apart from
// the preprocessor's own tables so that tests catch a name lost or misspelt
// there: the fourteen a #pragma sets, in the order the pragma searches them,
// then the three that only the command line sets.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>

#include "cpp/state.h"
#include "cpp/streams.h"

namespace qrx {

struct named_switch {
    const char* name;
    bool* value;
};

inline constexpr named_switch all_switches[] = {
    {"red_directive_severity", &options.reduce_directive_severity},
    {"output_comments", &options.output_comments},
    {"endif_comments", &options.endif_comments},
    {"string_parms", &options.string_parms},
    {"string_trigraphs", &options.string_trigraphs},
    {"pushd_include", &options.pushd_include},
    {"user_defined_sys_include", &options.user_defined_sys_include},
    {"esc_filename", &options.esc_filename},
    {"output_unix_line", &options.output_unix_line},
    {"output_ansi_line", &options.output_ansi_line},
    {"compress_newlines", &options.compress_newlines},
    {"warn_comment_pasting", &options.warn_comment_pasting},
    {"warn_unix_line", &options.warn_unix_line},
    {"dollar_ident", &options.dollar_ident},
    {"separate_tokens", &options.separate_tokens},
    {"expand_macros", &options.expand_macros},
    {"show_banner", &options.show_banner},
};
inline constexpr size_t SWITCH_COUNT = std::size(all_switches);

// The switches a #pragma can set: the first fourteen rows.
inline constexpr std::span<const named_switch> pragma_switches{all_switches, 14};

}  // namespace qrx
