// Unit tests of the text table: interning and exact comparison, growth that
// keeps handles and user slots, move-to-front on the chains, the trace
// reports' exact text, and the handle-table overflow abort.
#include "toolkit/text/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/msg_test_support.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/text/text_internal.h"

using namespace qrx;

namespace {

class TextTable : public testing::Test {
  protected:
    void SetUp() override { fe_initialize(); }
    void TearDown() override { fe_terminate(); }
};

text_handle enter(const std::string& s) {
    return text_enter(s.data(), static_cast<uint32_t>(s.size()));
}
text_handle find(const std::string& s) {
    return text_find(s.data(), static_cast<uint32_t>(s.size()));
}

// The value on the report line that starts with `label`.
long report_value(const std::string& label) {
    std::string report = capture([](FILE* out) { text_report(out); });
    size_t at = report.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? -1 : std::atol(report.c_str() + at + label.size());
}

// "AB", "@D", "C>" and "?F" hash alike (chain 204): one chain, four entries.
const std::vector<std::string> same_chain = {"AB", "@D", "C>", "?F"};

TEST_F(TextTable, SpellingsAreComparedExactlyOverTheirFullLength) {
    // "a\0bd" and "a\0cb" share a chain and differ only after the NUL;
    // "<NULL_STRING>" is the null handle's text but not a spelling of it.
    const std::vector<std::string> spellings = {
        "ABC", "abc", "", std::string("a\0bd", 4), std::string("a\0cb", 4), "a", "<NULL_STRING>"};
    long chars_before = report_value("total number of characters");
    EXPECT_EQ(chars_before, 14);

    std::vector<text_handle> handles;
    for (const std::string& s : spellings) {
        EXPECT_EQ(find(s), 0) << "before entering " << s;
        handles.push_back(enter(s));
    }
    long chars_after = report_value("total number of characters");

    for (size_t i = 0; i < spellings.size(); ++i) {
        const std::string& s = spellings[i];
        SCOPED_TRACE(i);
        EXPECT_GT(handles[i], 0);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
        EXPECT_EQ(text_length(handles[i]), s.size());
        EXPECT_EQ(std::string(text_string(handles[i]), s.size()), s);
        EXPECT_EQ(text_string(handles[i])[s.size()], '\0');
        EXPECT_EQ(text_user_slot(handles[i]), nullptr);
        EXPECT_EQ(find(s), handles[i]);
        EXPECT_EQ(enter(s), handles[i]);
    }
    long expected = chars_before;
    for (const std::string& s : spellings) expected += static_cast<long>(s.size()) + 1;
    EXPECT_EQ(chars_after, expected);
    EXPECT_EQ(report_value("total number of characters"), expected) << "re-entering stored again";
    EXPECT_EQ(text_enter_string("ABC"), handles[0]);
    EXPECT_EQ(text_find_string("a"), handles[5]);
    EXPECT_EQ(text_find_string("<NULL_STRING>"), handles[6]);
}

// Every length up to well past two words, spellings in buffers of exactly
// their size (the sanitizer build catches a read past the end): a copy
// elsewhere has the same key and compares equal, and a change of any one
// byte changes the key and makes the comparison fail.
TEST(TextKey, EveryByteCountsAndNothingOutsideIsRead) {
    for (uint32_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        std::vector<char> a(n);
        for (uint32_t i = 0; i < n; ++i) a[i] = static_cast<char>('A' + (i * 7) % 26);
        const std::vector<char> copy = a;
        EXPECT_EQ(text_hash(a.data(), n), text_hash(copy.data(), n));
        EXPECT_TRUE(text_same(a.data(), copy.data(), n));
        for (uint32_t i = 0; i < n; ++i) {
            for (const unsigned char flip : {0x01, 0x80}) {
                std::vector<char> b = a;
                b[i] = static_cast<char>(b[i] ^ flip);
                EXPECT_NE(text_hash(a.data(), n), text_hash(b.data(), n)) << "byte " << i;
                EXPECT_FALSE(text_same(a.data(), b.data(), n)) << "byte " << i;
                EXPECT_FALSE(text_same(b.data(), a.data(), n)) << "byte " << i;
            }
        }
    }
    // The length is part of the key: a prefix, and runs of one byte.
    EXPECT_NE(text_hash("abcdefghij", 9), text_hash("abcdefghij", 10));
    EXPECT_NE(text_hash("aaaaaaaaaaaaaaaa", 8), text_hash("aaaaaaaaaaaaaaaa", 16));
    EXPECT_NE(text_hash("", 0), text_hash("\0", 1));
}

TEST_F(TextTable, GrowthKeepsHandlesSpellingsAndUserSlots) {
    // 5000 handles take the table through 256, 510, 1018, 2034, 4066, 8130.
    constexpr int count = 5000;
    std::vector<int> payload(count);
    for (int i = 0; i < count; ++i) {
        text_handle h = enter("name_" + std::to_string(i));
        ASSERT_EQ(h, i + 1) << "handles are given out in order from 1";
        text_user_slot(h) = &payload[i];
    }
    for (int i = 0; i < count; ++i) {
        std::string s = "name_" + std::to_string(i);
        ASSERT_EQ(find(s), i + 1);
        ASSERT_EQ(std::string(text_string(i + 1)), s);
        ASSERT_EQ(text_user_slot(i + 1), &payload[i]);
    }
    EXPECT_EQ(std::string(text_string(0)), "<NULL_STRING>");
    EXPECT_EQ(report_value("total number of handles"), count);
}

TEST_F(TextTable, PrintShowsSpellingsAndRejectsHandlesNotGivenOut) {
    text_handle h = text_enter_string("alpha");
    const struct {
        text_handle handle;
        const char* printed;
    } cases[] = {
        {h, "alpha"},
        {0, "<NULL_STRING>"},
        {-1, "<bad text handle -1>"},
        {h + 1, "<bad text handle 2>"},
        {INT32_MAX, "<bad text handle 2147483647>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture([&](FILE* out) { text_print(out, c.handle); }), c.printed);
    }
}

std::string chain_204() {
    std::string dump = capture([](FILE* out) { text_dump(out); });
    size_t at = dump.find("  204 ");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST_F(TextTable, LookupMovesTheFoundEntryToTheHeadOfItsChain) {
    std::vector<text_handle> h;
    for (const std::string& s : same_chain) h.push_back(enter(s));
    EXPECT_EQ(chain_204(), "  204  (?F ) (C> ) (@D ) (AB )");

    const struct {
        int index;  // into same_chain
        bool by_enter;
        const char* chain_after;
    } steps[] = {
        {1, false, "  204  (@D ) (?F ) (C> ) (AB )"},  // from the middle
        {0, true, "  204  (AB ) (@D ) (?F ) (C> )"},   // from the tail
        {0, false, "  204  (AB ) (@D ) (?F ) (C> )"},  // already the head
        {2, false, "  204  (C> ) (AB ) (@D ) (?F )"},
    };
    for (const auto& step : steps) {
        const std::string& s = same_chain[step.index];
        EXPECT_EQ(step.by_enter ? enter(s) : find(s), h[step.index]) << s;
        EXPECT_EQ(chain_204(), step.chain_after) << s;
    }
    for (size_t i = 0; i < same_chain.size(); ++i) EXPECT_EQ(find(same_chain[i]), h[i]);
    EXPECT_EQ(chain_204(), "  204  (?F ) (C> ) (@D ) (AB )") << "the last found entry leads";
    EXPECT_EQ(find("=J"), 0) << "same chain, never entered";
    EXPECT_EQ(chain_204(), "  204  (?F ) (C> ) (@D ) (AB )") << "a miss leaves the chain alone";
}

// The 503 chains as the reports describe them, kept the plain way: each
// chain a list walked from its head, a spelling found or entered moved to
// (or put at) the head, a miss changing nothing.
class chain_model {
  public:
    chain_model() : chains_(TEXT_BUCKETS) {}

    static uint32_t bucket(const std::string& s) {
        uint32_t h = static_cast<uint32_t>(s.size());
        for (unsigned char c : s) h = 2 * h + c;
        return (h & 0x7FFFFFFFu) % TEXT_BUCKETS;
    }

    // Whether the spelling was on its chain before.
    bool use(const std::string& s, bool add) {
        std::vector<std::string>& chain = chains_[bucket(s)];
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (*it == s) {
                chain.erase(it);
                chain.insert(chain.begin(), s);
                return true;
            }
        }
        if (add) chain.insert(chain.begin(), s);
        return false;
    }

    // What text_dump writes for these chains (spellings printed up to a NUL).
    std::string dump() const {
        std::string out = "\n text hash table\n";
        for (int i = 0; i < TEXT_BUCKETS; ++i) {
            if (chains_[i].empty()) continue;
            char head[16];
            std::snprintf(head, sizeof head, "%5d ", i);
            out += head;
            for (const std::string& t : chains_[i]) out += " (" + std::string(t.c_str()) + " )";
            out += "\n";
        }
        return out;
    }

    // The histogram lines of text_report.
    std::string histogram() const {
        std::string out;
        for (int i = 0; i < TEXT_BUCKETS; ++i) {
            if (chains_[i].empty()) continue;
            char head[16];
            std::snprintf(head, sizeof head, "%5d ", i);
            out += head + std::string(chains_[i].size(), '*') + "\n";
        }
        return out;
    }

  private:
    std::vector<std::vector<std::string>> chains_;
};

// One step of a sequence: enter or find a spelling.
struct table_step {
    bool enter;
    std::string spelling;
};

// Runs the steps on the table and on the model; a find must hit exactly
// when the model knows the spelling, an enter must give back the handle it
// gave before.
void run_steps(const std::vector<table_step>& steps, chain_model& model) {
    std::map<std::string, text_handle> given;
    for (const table_step& step : steps) {
        const bool known = model.use(step.spelling, step.enter);
        const text_handle h = step.enter ? enter(step.spelling) : find(step.spelling);
        ASSERT_EQ(h != 0, step.enter || known) << step.spelling;
        if (h == 0) continue;
        const auto [at, added] = given.emplace(step.spelling, h);
        ASSERT_EQ(h, at->second) << step.spelling;
        if (added) {
            ASSERT_EQ(given.size(), static_cast<size_t>(h)) << "handles in order from 1";
        }
    }
}

std::vector<table_step> parse_steps(std::initializer_list<const char*> words) {
    std::vector<table_step> steps;
    for (const char* w : words) steps.push_back({w[0] == 'e', std::string(w + 2)});
    return steps;
}

// Many spellings over many chains, enough to grow the lookup index several
// times, then found again in another order with misses and re-enters.
std::vector<table_step> growing_steps() {
    std::vector<table_step> steps;
    for (int i = 0; i < 3000; ++i) steps.push_back({true, "v" + std::to_string(i)});
    for (int i = 2999; i >= 0; i -= 7) {
        steps.push_back({false, "v" + std::to_string(i)});
        steps.push_back({false, "w" + std::to_string(i)});
        if (i % 3 == 0) steps.push_back({true, "v" + std::to_string(i / 2)});
    }
    return steps;
}

// Spellings long enough for the chain hash to wrap around 32 bits, some
// differing only in the last byte.
std::vector<table_step> long_spelling_steps() {
    std::vector<table_step> steps;
    for (char c = 'a'; c <= 'z'; ++c) steps.push_back({true, std::string(40, 'q') + c});
    for (char c = 'z'; c >= 'a'; c -= 3) steps.push_back({false, std::string(40, 'q') + c});
    steps.push_back({false, std::string(41, 'q')});
    steps.push_back({true, std::string(40, 'q') + 'm'});
    return steps;
}

// After a mixed sequence of enters and finds, the dump lists every chain in
// the order the plain move-to-front chains would hold it, and the report's
// histogram counts the same chains.
TEST_F(TextTable, DumpOrderAgreesWithPlainMoveToFrontChains) {
    const std::string nul_b("a\0bd", 4);
    const std::string nul_c("a\0cb", 4);
    const struct {
        const char* name;
        std::vector<table_step> steps;
    } cases[] = {
        // "AB", "@D", "C>", "?F" and "=J" are all on chain 204.
        {"hits from head, middle and tail of one chain",
         parse_steps({"e AB", "e @D", "e C>", "e ?F", "f @D", "e AB", "f AB", "f C>", "f ?F"})},
        {"misses on an occupied chain change nothing",
         parse_steps({"e AB", "e @D", "f C>", "f =J", "f ?F", "f @D", "f AB", "f =J"})},
        {"entering again counts as a use",
         parse_steps({"e x", "e AB", "e @D", "e AB", "e x", "e @D", "e @D"})},
        {"the empty spelling and spellings with a NUL inside",
         {{true, ""},
          {true, nul_b},
          {true, nul_c},
          {false, nul_b},
          {false, "a"},
          {true, ""},
          {false, std::string("a\0", 2)},
          {true, "a"}}},
        {"index growth over many chains", growing_steps()},
        {"long spellings", long_spelling_steps()},
        {"bytes above 127", parse_steps({"e \xC3\xA9t\xC3\xA9", "e \xFF", "e \x80\x80", "f \xFF",
                                         "e \xC3\xA9t\xC3\xA9", "f \x80"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fe_terminate();
        fe_initialize();
        chain_model model;
        run_steps(c.steps, model);
        EXPECT_EQ(capture([](FILE* out) { text_dump(out); }), model.dump());
        const std::string report = capture([](FILE* out) { text_report(out); });
        const std::string head = "\nHistogram of Text Hash Table\n";
        ASSERT_EQ(report.compare(0, head.size(), head), 0);
        EXPECT_EQ(report.substr(head.size(), model.histogram().size()), model.histogram());
        EXPECT_EQ(report.compare(head.size() + model.histogram().size(), 2, "\n "), 0);
    }
}

// The same against random enters and finds (hits, misses, repeats) over
// 20,000 names: long chains, and an index that grows several times.
TEST_F(TextTable, DumpOfALargeTableFollowsMoveToFront) {
    chain_model model;
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<table_step> steps;
    for (int step = 0; step < 60000; ++step) {
        const std::string s = "n" + std::to_string(next(20000));
        steps.push_back({next(3) != 0, s});
    }
    run_steps(steps, model);
    EXPECT_EQ(capture([](FILE* out) { text_dump(out); }), model.dump());
}

TEST_F(TextTable, DumpAndReportOfASmallTable) {
    text_enter_string("AB");
    text_enter_string("@D");
    text_enter_string("x");
    EXPECT_EQ(capture([](FILE* out) { text_dump(out); }),
              "\n text hash table\n"
              "  122  (x )\n"
              "  204  (@D ) (AB )\n");
    std::string cleared = std::to_string(text_clear_count());
    EXPECT_EQ(capture([](FILE* out) { text_report(out); }),
              "\nHistogram of Text Hash Table\n"
              "  122 *\n"
              "  204 **\n"
              "\n"
              " longest list in hash table            2\n"
              " number of nonempty lists              2\n"
              " average list length                0.01\n"
              " average length non empty lists     1.50\n"
              "\n"
              " total number of characters           22\n"
              " total number of handles               3\n"
              " max number of handles          2147483647\n"
              " hash table size                     503\n"
              " num times text table cleared   " +
                  std::string(8 - cleared.size(), ' ') + cleared +
                  "\n"
                  "\n");
}

TEST_F(TextTable, ReportOfAnEmptyTableHasNoDivisionByZero) {
    std::string report = capture([](FILE* out) { text_report(out); });
    EXPECT_NE(report.find(" average list length                0.00\n"), std::string::npos);
    EXPECT_NE(report.find(" average length non empty lists     0.00\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(" total number of handles               0\n"), std::string::npos);
}

TEST_F(TextTable, EveryStartCountsOneClear) {
    uint32_t before = text_clear_count();
    EXPECT_GE(before, 1u);
    fe_terminate();
    fe_initialize();
    EXPECT_EQ(text_clear_count(), before + 1);
    EXPECT_EQ(text_find_string("<NULL_STRING>"), 0);
    EXPECT_EQ(text_enter_string("again"), 1) << "a fresh table gives out handle 1 first";
}

TEST(TextCapacity, FollowsTheGrowthRuleUpToTheLimit) {
    // Under a limit of 32767 the rule gives this exact series.
    const std::vector<text_handle> small = {510,   1018,  2034,  4066,  8130, 16258,
                                            32514, 32639, 32702, 32733, 32749};
    std::vector<text_handle> series;
    for (text_handle c = 256; (c = text_grown_capacity(c - 1, 32767)) != 0;) series.push_back(c);
    EXPECT_EQ(series, small);

    // Under the real limit every capacity grows, fits one pool block, and
    // the series ends instead of wrapping.
    text_handle last = 256;
    int steps = 0;
    for (text_handle c; (c = text_grown_capacity(last - 1, TEXT_HANDLE_LIMIT)) != 0; last = c) {
        ASSERT_GT(c, last);
        ASSERT_LE(static_cast<uint64_t>(c) * sizeof(text_entry), TEXT_MAX_BLOCK_BYTES);
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(text_grown_capacity(1000, TEXT_HANDLE_LIMIT), 2000);
    EXPECT_GT(static_cast<uint64_t>(2 * (last - 1)) * sizeof(text_entry), TEXT_MAX_BLOCK_BYTES);
}

TEST_F(TextTable, OverflowReportsTheLimitAndAborts) {
    EXPECT_EXIT(
        {
            text_set_handle_limit(32767);
            text_handle h = 0;
            for (int i = 1; i <= 32748; ++i) h = enter("h" + std::to_string(i));
            if (h != 32748) std::exit(3);
            enter("one too many");
            std::exit(4);
        },
        testing::ExitedWithCode(1),
        "TEXTHOVF: Text handle table overflow max number of[[:space:]]+handles is 32767\\.");
}

}  // namespace
