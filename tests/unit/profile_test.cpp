// The gfortran profile's rules as tables: which macro name ends a number
// (the identifier cpp -traditional-cpp reads inside it), the forms
// --gnuc= accepts, and the switches --gfortran sets.
#include "cpp/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "cpp/message_options.h"
#include "cpp/records.h"
#include "cpp/streams.h"
#include "screen_fixture.h"
#include "test_preprocessor.h"

using namespace qrx;

namespace {

class Profile : public PreprocessorTest {
  protected:
    void TearDown() override {
        cpp_profile_reset();
        pp.options.show_banner = true;
        PreprocessorTest::TearDown();
    }
    void define(const char* name) {
        macro_def* macro = macro_define(text_enter_string(name), zero_position);
        macro->body = token_new(TOKEN_IDENTIFIER, text_enter_string("x"));
    }
};

TEST_F(Profile, MacroNameThatEndsANumber) {
    define("D0");
    define("E0");
    define("x1D0");
    define("_K");
    struct row {
        const char* number;
        uint32_t name_length;  // 0: no macro ends it
    };
    const row rows[] = {
        {"1.5D0", 2},    // the name starts at the first letter of the last run
        {"2D0", 2},      //
        {"1.D0", 2},     //
        {"1.5E0", 2},    //
        {"1.5e+D0", 2},  // after a sign, a run of its own
        {"0x1D0", 4},    // the name x1D0 runs from the x
        {"0x1D", 0},     // x1D is no macro
        {"1.5_K", 2},    // '_' starts a name
        {"1.5D00", 0},   // D00 is no macro
        {"1.5d0", 0},    // names are case-sensitive
        {"15", 0},       // digits only
        {"1.5e+3", 0},   //
        {"1.5e0D0", 0},  // the name is e0D0, no macro
    };
    for (const row& r : rows) {
        const std::string number = r.number;
        EXPECT_EQ(cpp_number_suffix_macro(number.data(), static_cast<uint32_t>(number.size())),
                  r.name_length)
            << number;
    }
}

TEST_F(Profile, GnucVersionForms) {
    struct row {
        const char* text;
        bool accepted;
        cpp_gnuc_version version;
    };
    const row rows[] = {
        {"9.3", true, {9, 3, 0}},
        {"10.1.4", true, {10, 1, 4}},
        {"12.02", true, {12, 2, 0}},
        {"9", false, {}},
        {"9.", false, {}},
        {".3", false, {}},
        {"9.3.1.2", false, {}},
        {"9.a", false, {}},
        {"", false, {}},
        {"9.3 ", false, {}},
        {"-1.2", false, {}},
        {"1234567.0", false, {}},
    };
    for (const row& r : rows) {
        cpp_profile_reset();
        const cpp_gnuc_version before = cpp_gnuc;
        EXPECT_EQ(cpp_profile_set_gnuc(r.text), r.accepted) << r.text;
        const cpp_gnuc_version expected = r.accepted ? r.version : before;
        EXPECT_EQ(cpp_gnuc.major, expected.major) << r.text;
        EXPECT_EQ(cpp_gnuc.minor, expected.minor) << r.text;
        EXPECT_EQ(cpp_gnuc.patch, expected.patch) << r.text;
    }
}

TEST_F(Profile, GfortranSetsItsSwitches) {
    cpp_profile_reset();
    EXPECT_FALSE(cpp_profile.no_separating_blank);
    cpp_message_options.gnu_severities = false;
    cpp_profile_enable(pp.options);
    EXPECT_TRUE(pp.options.expand_macros);
    EXPECT_FALSE(pp.options.output_comments);
    EXPECT_TRUE(pp.options.pushd_include);
    EXPECT_TRUE(pp.options.string_parms);
    EXPECT_FALSE(pp.options.show_banner);
    EXPECT_TRUE(pp.options.output_unix_line);
    EXPECT_FALSE(pp.options.output_ansi_line);
    const bool profile[] = {cpp_profile.no_separating_blank,   cpp_profile.comments_vanish,
                            cpp_profile.comment_pastes,        cpp_profile.push_pop_macro,
                            cpp_profile.number_suffix_macros,  cpp_profile.gnu_predefines,
                            cpp_message_options.gnu_severities};
    for (bool on : profile) EXPECT_TRUE(on);
    cpp_message_options.gnu_severities = false;
}

}  // namespace
