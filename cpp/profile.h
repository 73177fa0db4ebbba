// The gfortran profile (--gfortran): the behaviours that make qrx read and
// write as gfortran -cpp and cpp -traditional-cpp do, one switch each, and
// the traditional idioms those tools accept: comment pasting in macro
// bodies, #pragma push_macro/pop_macro and macro names that end a number.
#pragma once

#include <cstdint>

#include "cpp/options.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/runtime/fe_types.h"
#include "toolkit/text/text.h"

namespace qrx {

struct preprocessor;

class cpp_directive_line;
struct cpp_line_token;
struct macro_def;

// Switches of the profile; --gfortran turns every one on. Off, the
// preprocessor behaves as without the profile.
struct cpp_profile_switches {
    bool no_separating_blank = false;  // nothing written after an expansion
    // Comments of directive lines are never written, and one removed from
    // the text (-noC) leaves no blank behind.
    bool comments_vanish = false;
    bool comment_pastes = false;        // a/**/b in a macro body pastes a and b
    bool push_pop_macro = false;        // #pragma push_macro / pop_macro act
    bool number_suffix_macros = false;  // a macro name ending a number is expanded
    bool gnu_predefines = false;        // __GFORTRAN__, __GNUC__, host macros defined
};
extern cpp_profile_switches cpp_profile;

// The GNU version the predefined macros give: the gfortran found when qrx
// was built (or the default stated there), or --gnuc=MAJOR.MINOR[.PATCH].
struct cpp_gnuc_version {
    int32_t major;
    int32_t minor;
    int32_t patch;
};
extern cpp_gnuc_version cpp_gnuc;

// Every switch to its default and the version back to the built-in one.
void cpp_profile_reset();

// What one run remembers dropped: the definitions push_macro saved and the
// macros already warned about.
void cpp_profile_start_run();

// --gfortran: the profile's switches and the existing switches it sets,
// GNU cpp's severities among them (the command line sets the GNU lines).
void cpp_profile_enable(cpp_options& options);

// --gnuc=VALUE: "MAJOR.MINOR" or "MAJOR.MINOR.PATCH", each a decimal
// number. False, changing nothing, for any other text.
bool cpp_profile_set_gnuc(const char* value);

// Defines the profile's predefined macros (ordinary macros at the
// command line's position, so that -U and -D act on them as on any other)
// and removes __STDC__, which traditional preprocessors do not define,
// unless keep_stdc (an -s option gave it a value); when gnu_predefines is on.
void cpp_profile_predefine(preprocessor& pp, bool keep_stdc);

// #pragma push_macro("NAME") / pop_macro("NAME"), when first (the token
// after "pragma") names one and the profile is on: the rest of the line is
// read and the pragma carried out. False, reading nothing, otherwise.
bool cpp_profile_pragma(preprocessor& pp, cpp_directive_line& line, const cpp_line_token& first);

// The length of the macro name that ends a number's spelling: the part
// from the first letter or '_' of the number's last run of letters, digits
// and '_' on (what cpp -traditional-cpp reads as an identifier), when it
// names a macro; 0 when none does.
uint32_t cpp_number_suffix_macro(const char* text, uint32_t length);

// In the gfortran profile, a number token (kind, spelled by handle) that
// ends in a macro's name, cut into its digits and that name; false, setting
// nothing, for any other token or without the profile.
bool cpp_profile_split_number(token_kind kind, text_handle handle, text_handle* digits,
                              text_handle* name);

// With macros expanded in the text and the profile off: warns, once per
// macro, that the name that ends the number at position is not expanded.
void cpp_warn_number_suffix(const char* name, uint32_t length, si_position position);

}  // namespace qrx
