// Test fixture shared by the screener and line-preparation tests: starts
// the toolkit and the preprocessor, reads a source text from a temporary
// file as the primary input, captures the output and the stored messages,
// and puts every switch back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpp/output.h"
#include "cpp/records.h"
#include "cpp/screen.h"
#include "cpp/startup.h"
#include "switch_table.h"
#include "test_preprocessor.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

class PreprocessorTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = switches();
        fe_initialize();
        lex_initialize();
        cpp_initialize(pp);
        char dir[] = "/tmp/qrx-screen-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }

    void TearDown() override {
        messages();  // every stored message counts as printed
        pp.expansion_top = nullptr;
        cpp_finish(pp);
        lex_terminate();
        fe_terminate();
        cpp_output_flush();
        output_file = stdout;
        if (out_ != nullptr) fclose(out_);
        for (const std::string& f : files_) unlink(f.c_str());
        files_.clear();
        rmdir(dir_.c_str());
        restore(saved_);
    }

    // Writes a file into the test's directory and returns its path.
    std::string write_file(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        files_.push_back(path);
        return path;
    }

    // Makes text the primary input named "t.f" in line markers, with the
    // output captured and its state reset as before the primary input.
    void open(const std::string& text) {
        const std::string path = write_file("t.f", text);
        si_stream stream = 0;
        ASSERT_EQ(si_lookup_stream(path.c_str(), &stream), SI_OK);
        ASSERT_EQ(si_open_stream(stream), SI_OK);
        file_incl_push(pp, "t.f");
        out_ = tmpfile();
        ASSERT_NE(out_, nullptr);
        output_file = out_;
        cpp_output_init(pp);
    }

    // Opens text and reads it from the start with the main rule set, as the
    // screener does after the file's first token.
    void open_for_lexer(const std::string& text) {
        open(text);
        lex_ruleset = LEX_MAIN_LEXER;
    }

    std::string output() {
        cpp_output_flush();
        fflush(out_);
        std::string text;
        rewind(out_);
        for (int c; (c = fgetc(out_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

    // Screens the whole input; returns the kinds and spellings returned.
    std::vector<std::string> screen_all() {
        std::vector<std::string> returned;
        pp_token token;
        for (int guard = 0; guard < 10000; ++guard) {
            cpp_screen_token(pp, token);
            if (token.kind == TOKEN_END_OF_FILE) break;
            returned.push_back(std::string(token_kind_name(token.kind)) + " " +
                               text_string(token.handle));
        }
        return returned;
    }

    // The stored messages as "severity line:column text" (no position: "-"),
    // in stored order; they count as printed from then on.
    std::vector<std::string> messages() {
        std::vector<std::string> result;
        for (msg_record* m = msg_state.head; m != nullptr; m = m->next) {
            std::string where =
                si_is_null_position(m->position)
                    ? "-"
                    : std::to_string(m->position.line) + ":" + std::to_string(m->position.column);
            result.push_back(std::to_string(m->severity) + " " + where + " " + m->text);
            m->printed = 1;
        }
        return result;
    }

    // The next token's kind name and spelling.
    std::string next_token() {
        token_kind kind;
        si_position position;
        lex_next_token(&kind, &position);
        return std::string(token_kind_name(kind)) + " " + std::string(si_text(), si_text_length());
    }

  private:
    struct switch_values {
        bool values[SWITCH_COUNT];
    };
    static switch_values switches() {
        switch_values v;
        for (size_t i = 0; i < SWITCH_COUNT; ++i) v.values[i] = *all_switches[i].value;
        return v;
    }
    static void restore(const switch_values& v) {
        for (size_t i = 0; i < SWITCH_COUNT; ++i) *all_switches[i].value = v.values[i];
    }

    switch_values saved_{};
    std::string dir_;
    std::vector<std::string> files_;
    FILE* out_ = nullptr;
};

}  // namespace qrx
