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
    {"red_directive_severity", &red_directive_severity},
    {"output_comments", &output_comments},
    {"endif_comments", &endif_comments},
    {"string_parms", &string_parms},
    {"string_trigraphs", &string_trigraphs},
    {"pushd_include", &pushd_include},
    {"user_defined_sys_include", &user_defined_sys_include},
    {"esc_filename", &esc_filename},
    {"output_unix_line", &output_unix_line},
    {"output_ansi_line", &output_ansi_line},
    {"compress_newlines", &compress_newlines},
    {"warn_comment_pasting", &warn_comment_pasting},
    {"warn_unix_line", &warn_unix_line},
    {"dollar_ident", &dollar_ident},
    {"separate_tokens", &separate_tokens},
    {"expand_macros", &expand_macros},
    {"show_banner", &show_banner},
};
inline constexpr size_t SWITCH_COUNT = std::size(all_switches);

// The switches a #pragma can set: the first fourteen rows.
inline constexpr std::span<const named_switch> pragma_switches{all_switches, 14};

}  // namespace qrx
