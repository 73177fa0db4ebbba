// Unit tests of the text table: interning and exact comparison, growth that
// keeps handles and user slots, move-to-front on the chains, the trace
// reports' exact text, and the handle-table overflow abort.
#include "toolkit/text/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// The dump of a large table against a model of the 503 chains with move to
// front, after random enters and finds (hits, misses, repeats): a spelling
// found or entered heads its chain, a miss changes nothing.
TEST_F(TextTable, DumpOfALargeTableFollowsMoveToFront) {
    const auto bucket = [](const std::string& s) {
        uint32_t h = static_cast<uint32_t>(s.size());
        for (unsigned char c : s) h = 2 * h + c;
        return (h & 0x7FFFFFFFu) % TEXT_BUCKETS;
    };
    std::vector<std::vector<std::string>> chains(TEXT_BUCKETS);
    const auto use = [&](const std::string& s, bool add) {
        std::vector<std::string>& chain = chains[bucket(s)];
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (*it == s) {
                chain.erase(it);
                chain.insert(chain.begin(), s);
                return;
            }
        }
        if (add) chain.insert(chain.begin(), s);
    };
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // 20,000 names: long chains, and an index that grows several times.
    for (int step = 0; step < 60000; ++step) {
        const std::string s = "n" + std::to_string(next(20000));
        if (next(3) == 0) {
            const text_handle h = find(s);
            bool known = false;
            for (const std::string& t : chains[bucket(s)]) known = known || t == s;
            EXPECT_EQ(h != 0, known) << s;
            use(s, false);
        } else {
            EXPECT_NE(enter(s), 0);
            use(s, true);
        }
    }
    std::string model = "\n text hash table\n";
    for (int i = 0; i < TEXT_BUCKETS; ++i) {
        if (chains[i].empty()) continue;
        char head[16];
        std::snprintf(head, sizeof head, "%5d ", i);
        model += head;
        for (const std::string& t : chains[i]) model += " (" + t + " )";
        model += "\n";
    }
    EXPECT_EQ(capture([](FILE* out) { text_dump(out); }), model);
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
