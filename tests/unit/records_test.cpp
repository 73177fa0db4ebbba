// Unit tests of the preprocessor's records and stacks: the seven pools, token
// copies and frees, the macro table on the user slots, the recursion marks of
// expansion frames, the two inclusion stacks with the lexer's splice flag,
// the include-guard table and the directory lists.

#include "cpp/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_preprocessor.h"
#include "toolkit/lex/lex.h"
#include "toolkit/pool/mm_internal.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/text/text.h"

using namespace qrx;

namespace {

class Adts : public testing::Test {
  protected:
    void SetUp() override {
        fe_initialize();
        cpp_pools_open();
        cpp_stacks_reset(pp);
        cpp_shared_nodes_make(pp);
    }
    void TearDown() override {
        cpp_pools_close(pp);
        fe_terminate();
    }
};

// Entering equal strings gives equal handles. Tests rely on this when they enter a name such as
// "N" a second time to look up the macro defined under it.
text_handle enter(const std::string& s) {
    return text_enter(s.data(), static_cast<uint32_t>(s.size()));
}

// The open pool with this name, or null.
mm_pool_desc* open_pool(const std::string& name) {
    // Walks the runtime's own list of open pools, not the cpp_pools handles, so a test can see
    // that a pool is really gone after closing. Names are compared by content.
    for (mm_pool_desc* p = mm_state.pools; p != nullptr; p = p->next_pool) {
        if (name == p->name) return p;
    }
    return nullptr;
}

// True when block lies in one of pool's chunks.
bool owned_by(mm_pool pool, const void* block) {
    // The addresses are compared as integers because ordering pointers into different allocations
    // has no defined result in C++. A chunk covers the half-open range from mm_chunk_start up to,
    // but not including, chunk_bound.
    uintptr_t a = reinterpret_cast<uintptr_t>(block);
    for (mm_chunk* c = pool->chunks; c != nullptr; c = c->next) {
        if (a >= mm_chunk_start(c) && a < c->chunk_bound) return true;
    }
    return false;
}

// The names stand in opening order. The first test pairs them by index with its block sizes, so a
// pool added or moved must change in both lists.
const std::vector<std::string> pool_names = {
    "token_table",     "aux_token_table", "file inclusion stack", "conditional inclusion stack",
    "expansion_stack", "actuals_list",    "macro_table"};

TEST_F(Adts, PoolsOpenInOrderAndCloseCompletely) {
    // The list of open pools is newest first: the seven stand at its head,
    // the last opened first, each holding its record.
    const std::vector<uint32_t> block_sizes = {
        sizeof(token_node),      sizeof(token_node), sizeof(file_incl_entry), sizeof(cond_entry),
        sizeof(expansion_frame), sizeof(actual_arg), sizeof(macro_def)};
    mm_pool_desc* p = mm_state.pools;
    // The index runs from 6 down to 0 while p moves from the newest pool to older ones, so
    // macro_table is compared first and token_table last.
    for (size_t i = pool_names.size(); i-- > 0; p = p->next_pool) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->name), pool_names[i]);
        EXPECT_EQ(p->kind, MM_FBLOCK_KIND);
        // Block sizes are rounded up to a multiple of 8: a 20-byte record gives (20 + 7) / 8 * 8 =
        // 24, and a 24-byte record stays at 24.
        EXPECT_EQ(p->block_size, (block_sizes[i] + 7) / 8 * 8) << pool_names[i];
    }
    EXPECT_EQ(cpp_pools.token_table, open_pool("token_table"));
    EXPECT_EQ(cpp_pools.macro_table, open_pool("macro_table"));

    // With an entry pushed, the lexer's splice flag points into pool memory. Closing must empty
    // the stack and move the flag back to lex_top_splice_flag, or the lexer would keep a pointer
    // into a released pool.
    cond_push(pp);
    cpp_pools_close(pp);
    for (const std::string& name : pool_names) EXPECT_EQ(open_pool(name), nullptr) << name;
    EXPECT_EQ(pp.cond_top, nullptr);
    EXPECT_EQ(lex_splice_flag, &lex_top_splice_flag);
    EXPECT_EQ(pp.null_node, nullptr);
    cpp_pools_open();  // for TearDown
}

TEST_F(Adts, ExpansionPoolsAreEmptiedAndDefinitionsKept) {
    token_node* kept = token_new(TOKEN_IDENTIFIER, enter("kept"));
    // One token and one actual with its text make both expansion pools take a chunk, while "kept"
    // lives in token_table, which the emptying must leave alone.
    token_new_aux(TOKEN_COMMA, 0);
    actual_new()->tokens = token_new_text_aux(enter("arg"));
    ASSERT_NE(cpp_pools.aux_token_table->chunks, nullptr);
    ASSERT_NE(cpp_pools.actuals->chunks, nullptr);

    // Emptied, each keeping one chunk for the next expansion.
    mm_chunk* const aux_chunk = cpp_pools.aux_token_table->chunks;
    cpp_pools_free_expansion();
    for (mm_pool pool : {cpp_pools.aux_token_table, cpp_pools.actuals}) {
        ASSERT_NE(pool->chunks, nullptr);
        EXPECT_EQ(pool->chunks->next, nullptr);
        EXPECT_EQ(pool->chunks->alloc, 0u);
        EXPECT_EQ(pool->free_count, 0);
    }
    EXPECT_EQ(cpp_pools.aux_token_table->chunks, aux_chunk);
    // Taking one block after the emptying must raise alloc from 0 to 1 in the same chunk, and the
    // node must come out with a null link whatever the memory held before.
    token_node* again = token_new_aux(TOKEN_COMMA, 0);
    EXPECT_EQ(again->kind, TOKEN_COMMA);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(cpp_pools.aux_token_table->chunks, aux_chunk) << "served from the kept chunk";
    EXPECT_EQ(cpp_pools.aux_token_table->chunks->alloc, 1u);
    EXPECT_NE(cpp_pools.token_table->chunks, nullptr);
    EXPECT_EQ(kept->kind, TOKEN_IDENTIFIER);
    EXPECT_STREQ(text_string(kept->value), "kept");
    EXPECT_EQ(pp.null_node->kind, TOKEN_NULL);
}

TEST_F(Adts, NewTokensStartCleanInTheirPools) {
    struct Case {
        token_node* node;
        mm_pool pool;
        token_kind kind;
        text_handle value;
    };
    text_handle h = enter("x");
    // Text and blank nodes carry the kind TOKEN_END_OF_FILE, so a text node is told apart by its
    // value, which is the handle of its text. The value 3 beside TOKEN_STRINGIZE shows that a
    // value is stored as given and need not be a text handle.
    const std::vector<Case> cases = {
        {token_new(TOKEN_PLUS, h), cpp_pools.token_table, TOKEN_PLUS, h},
        {token_new_aux(TOKEN_STRINGIZE, 3), cpp_pools.aux_token_table, TOKEN_STRINGIZE, 3},
        {token_new_text(h), cpp_pools.token_table, TOKEN_END_OF_FILE, h},
        {token_new_text_aux(h), cpp_pools.aux_token_table, TOKEN_END_OF_FILE, h},
        {token_new_blank_aux(), cpp_pools.aux_token_table, TOKEN_END_OF_FILE, 0},
        {token_new_string_aux(), cpp_pools.aux_token_table, TOKEN_STRINGCONST, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.node->kind, c.kind) << i;
        EXPECT_EQ(c.node->value, c.value) << i;
        EXPECT_EQ(c.node->next, nullptr) << i;
        // The OR is 0 only when all three fields are 0, so one check covers them.
        EXPECT_EQ(c.node->no_expand | c.node->space_before | c.node->formal_index, 0) << i;
        EXPECT_TRUE(owned_by(c.pool, c.node)) << i;
    }
}

TEST_F(Adts, CopiesCloneAndOwnCarryTheRightFields) {
    token_node* tail = token_new(TOKEN_RPAREN, 0);
    token_node* src = token_new(TOKEN_IDENTIFIER, enter("id"));
    src->space_before = 1;
    src->formal_index = 2;
    src->next = tail;

    // A copy is a new node that still shares the rest of the list: its next is the source's tail,
    // and the formal index comes along.
    token_node* copy = token_copy_aux(src);
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy->next, tail);
    EXPECT_EQ(copy->formal_index, 2);
    EXPECT_EQ(copy->value, src->value);

    // Owning gives a node marked no_expand. An unmarked source is copied first, so a list that
    // also holds the source doesn't see the mark; a node already marked comes back as it is,
    // without a second copy.
    token_node* owned = token_own(src);
    EXPECT_NE(owned, src);
    EXPECT_EQ(owned->no_expand, 1);
    EXPECT_EQ(owned->next, tail);
    EXPECT_EQ(owned->space_before, 1);
    EXPECT_EQ(src->no_expand, 0) << "the source stays unmarked";
    EXPECT_EQ(token_own(owned), owned) << "a marked node is its own owner";

    // A clone stands alone: it keeps kind, value, spacing and the no_expand mark, but drops the
    // link and the formal index. Cloning the unmarked source shows that the mark is carried over,
    // not set.
    token_node* clone = token_clone_aux(owned);
    EXPECT_EQ(clone->no_expand, 1);
    EXPECT_EQ(clone->kind, TOKEN_IDENTIFIER);
    EXPECT_EQ(clone->value, src->value);
    EXPECT_EQ(clone->space_before, 1);
    EXPECT_EQ(clone->formal_index, 0);
    EXPECT_EQ(clone->next, nullptr);
    EXPECT_EQ(token_clone_aux(src)->no_expand, 0);
}

TEST_F(Adts, SetSpaceReplacesOnlyWhenItMust) {
    token_node* plain = token_new(TOKEN_DECCONST, enter("1"));
    struct Case {
        token_node* node;
        bool flag;
        bool replaced;
    };
    // The three cases are a flag that already matches, the shared null node, which is never
    // replaced, and a real change from 0 to 1. The last one reuses plain, so it also depends on
    // the first having left plain untouched.
    const std::vector<Case> cases = {
        {plain, false, false}, {pp.null_node, true, false}, {plain, true, true}};
    for (const Case& c : cases) {
        // token_set_space may repoint the variable it is given, so it works on ref, and c.node
        // still names the original for the comparison.
        token_node* ref = c.node;
        token_set_space(ref, c.flag);
        EXPECT_EQ(ref != c.node, c.replaced);
        EXPECT_EQ(c.node->space_before, 0) << "the original is never changed";
        if (c.replaced) {
            EXPECT_EQ(ref->space_before, 1);
            EXPECT_EQ(ref->value, c.node->value);
        }
    }
}

TEST_F(Adts, FreeingListsReturnsEveryNodeButTheSharedNull) {
    EXPECT_EQ(token_free(nullptr), nullptr);
    token_node* b = token_new(TOKEN_COMMA, 0);
    token_node* a = token_new(TOKEN_LPAREN, 0);
    a->next = b;
    int32_t before = cpp_pools.token_table->free_count;
    // token_free gives back one node and returns its successor, so a caller can walk a list while
    // freeing it; null gives null.
    EXPECT_EQ(token_free(a), b);
    token_list_free(pp, b);
    token_list_free(pp, pp.null_node);
    // The two nodes counted are a and b. The list made of pp.null_node adds nothing, since that
    // node is shared and has to outlive any list that ends in it.
    EXPECT_EQ(cpp_pools.token_table->free_count, before + 2);

    token_new_aux(TOKEN_COMMA, 0);  // keeps the chunk, so frees are counted
    token_node* x = token_new_aux(TOKEN_PLUS, 0);
    x->next = token_new_aux(TOKEN_DASH, 0);
    before = cpp_pools.aux_token_table->free_count;
    token_list_free_aux(pp, x);
    EXPECT_EQ(cpp_pools.aux_token_table->free_count, before + 2);
}

TEST_F(Adts, ReverseHandlesEveryLength) {
    for (int n : {0, 1, 2, 5}) {
        token_node* list = nullptr;
        // Nodes are put in front, so counting down from n leaves 1 at the head. For n = 0 the list
        // is null and the reversal must return null.
        for (int i = n; i >= 1; --i) {  // list reads 1, 2, ..., n
            token_node* node = token_new(TOKEN_DECCONST, i);
            node->next = list;
            list = node;
        }
        std::vector<int> seen;
        // The returned pointer is the new head; the old head, list, is now the last node. For n =
        // 5 the values seen are 5, 4, 3, 2, 1.
        for (token_node* p = token_list_reverse(list); p != nullptr; p = p->next) {
            seen.push_back(p->value);
        }
        std::vector<int> expected;
        for (int i = n; i >= 1; --i) expected.push_back(i);
        EXPECT_EQ(seen, expected) << n;
    }
}

TEST_F(Adts, MacroTableLivesOnTheUserSlots) {
    text_handle f = enter("F");
    text_handle g = enter("G");
    si_position where = {12, 9, 2};
    macro_def* m = macro_define(f, where);
    EXPECT_EQ(macro_lookup(f), m);
    // The record is found through the user slot of the name's text entry, so a lookup reads that
    // slot and there is no separate table to keep in step.
    EXPECT_EQ(text_user_slot(f), m);
    EXPECT_EQ(m->name, f);
    EXPECT_EQ(m->position.line, 12u);
    EXPECT_EQ(m->position.column, 9);
    // A new macro starts as object-like with no formals and no body; whoever defines it fills
    // these in afterwards.
    EXPECT_EQ(m->n_formals, OBJECT_LIKE);
    EXPECT_EQ(m->formals, nullptr);
    EXPECT_EQ(m->body, nullptr);
    EXPECT_EQ(m->predefined | m->error_in_defn | m->state, 0);

    macro_def* p = macro_predefine(enter("__LINE__"));
    EXPECT_EQ(p->predefined, 1);
    EXPECT_EQ(p->position.line | p->position.column | p->position.stream, 0u);

    macro_def* anon = macro_anonymous();
    EXPECT_EQ(anon->name, 0);
    EXPECT_EQ(macro_lookup(0), nullptr) << "an anonymous record is not entered";

    // Undefining G, which was never defined, must not touch the pool, while undefining F clears
    // its slot and gives one record back, so the free count ends one higher.
    int32_t before = cpp_pools.macro_table->free_count;
    macro_undefine(g);  // not a macro: nothing changes
    EXPECT_EQ(cpp_pools.macro_table->free_count, before);
    EXPECT_EQ(macro_lookup(f), m);
    macro_undefine(f);
    EXPECT_EQ(macro_lookup(f), nullptr);
    EXPECT_EQ(cpp_pools.macro_table->free_count, before + 1);
}

TEST_F(Adts, ActualsAreCountedFromOneAndFramedForRescan) {
    actual_arg* first = actual_new();
    actual_arg* second = actual_new();
    first->next = second;
    first->tokens = token_new_aux(TOKEN_IDENTIFIER, enter("a"));
    second->tokens = pp.null_node;
    // Positions count from 1. An empty actual yields pp.null_node and a position past the end
    // yields null, so callers can tell an empty argument from a missing one.
    EXPECT_EQ(actual_nth_tokens(first, 1), first->tokens);
    EXPECT_EQ(actual_nth_tokens(first, 2), pp.null_node);
    EXPECT_EQ(actual_nth_tokens(first, 3), nullptr);

    // The actual's tokens become the body of an anonymous macro, with the cursor at the first
    // token, so rescanning an argument works like reading a macro body. The last parameter is
    // written to the first token's space_before, and the call with false clears it again.
    expansion_frame* frame = frame_for_actual(first, 1, true);
    EXPECT_EQ(frame->macro->name, 0);
    EXPECT_EQ(frame->macro->body, first->tokens);
    EXPECT_EQ(frame->body_cursor, first->tokens);
    EXPECT_EQ(frame->previous, nullptr);
    EXPECT_EQ(frame->top_of_stack, nullptr);
    EXPECT_EQ(first->tokens->space_before, 1) << "set in place";
    frame_for_actual(first, 1, false);
    EXPECT_EQ(first->tokens->space_before, 0);
    frame_for_actual(first, 2, true);
    EXPECT_EQ(pp.null_node->space_before, 0) << "the shared empty marker keeps its flags";

    // Freeing a frame takes its anonymous record along, never a named one:
    // the next anonymous record and frame reuse what was given back, blank.
    macro_def* const anonymous = frame->macro;
    frame_free(frame);
    macro_def* reused = macro_anonymous();
    EXPECT_EQ(reused, anonymous);
    EXPECT_EQ(reused->body, nullptr);
    EXPECT_EQ(reused->formals, nullptr);
    EXPECT_EQ(reused->n_formals, OBJECT_LIKE);
    expansion_frame* frame_again = frame_push(reused);
    EXPECT_EQ(frame_again, frame);
    EXPECT_EQ(frame_again->body_cursor, nullptr);
    EXPECT_EQ(frame_again->previous, nullptr);
    macro_def* named = macro_define(enter("N"), zero_position);
    // Had freeing the frame also freed the named record, the next anonymous one would take its
    // memory and the table would still point at it.
    frame_free(frame_push(named));
    EXPECT_NE(macro_anonymous(), named);
    EXPECT_EQ(macro_lookup(enter("N")), named);
    EXPECT_EQ(named->name, enter("N"));
}

// A main stack t3 -> t2 -> t1 (bottom) whose middle frame expands one actual
// on the nested stack n2 -> n1; n1 is anonymous (its state is a sentinel that
// no marking may touch).
class Frames : public Adts {
  protected:
    // The base SetUp must run first, since every macro and frame here comes from the pools it
    // opens.
    void SetUp() override {
        Adts::SetUp();
        a = macro_define(enter("A"), zero_position);
        b = macro_define(enter("B"), zero_position);
        c = macro_define(enter("C"), zero_position);
        d = macro_define(enter("D"), zero_position);
        anon = macro_anonymous();
        anon->state = 7;
        t1 = frame_push(a);
        t2 = frame_push(b);
        t3 = frame_push(c);
        t3->previous = t2;
        t2->previous = t1;
        n1 = frame_push(anon);
        n2 = frame_push(d);
        n2->previous = n1;
        // previous links the frames of one stack, and top_of_stack leads from a frame to the top
        // of the stack nested in it.
        t2->top_of_stack = n2;
    }
    // The anonymous record is left out so that its sentinel 7 survives; states() reports the four
    // in the order A, B, C, D.
    void set_all(uint8_t state) {
        for (macro_def* m : {a, b, c, d}) m->state = state;
    }
    std::vector<int> states() { return {a->state, b->state, c->state, d->state}; }
    // Run after each marking walk: a walk that changes links on its way has to put every one back.
    void expect_links_intact() {
        EXPECT_EQ(t3->previous, t2);
        EXPECT_EQ(t2->previous, t1);
        EXPECT_EQ(t1->previous, nullptr);
        EXPECT_EQ(n2->previous, n1);
        EXPECT_EQ(n1->previous, nullptr);
        EXPECT_EQ(anon->state, 7);
    }
    macro_def *a, *b, *c, *d, *anon;
    expansion_frame *t1, *t2, *t3, *n1, *n2;
};

constexpr int P = PROCESSING_BODY;
constexpr int N = NOT_PROCESSING_BODY;

TEST_F(Frames, IdleClearsEveryReachableFrame) {
    set_all(P);
    // D is reachable only through t2's nested stack, so its change to N shows that the walk goes
    // into nested stacks as well as down the main one.
    frames_idle(t3);
    EXPECT_EQ(states(), (std::vector<int>{N, N, N, N}));
    expect_links_intact();
}

TEST_F(Frames, ActiveMarksFromTheBottomUpAndIdlesNestedStacks) {
    // A stands in the bottom frame and in the nested stack above it: the
    // nested stack is marked later, so A ends idle.
    n2->macro = a;
    set_all(N);
    // t1 sets A to P, then t2 sets B to P while its nested stack sets A back to N, and t3 sets C
    // to P. A walk from the top down would reach t1 last and leave A at P. D is in no frame now
    // and keeps its N.
    frames_active(t3);
    EXPECT_EQ(states(), (std::vector<int>{N, P, P, N}));
    expect_links_intact();
}

TEST_F(Frames, ResetChainLeavesTheInnermostFrameActive) {
    set_all(N);
    b->state = P;
    // B goes from P to N because t2 has a nested stack, while A below it and D at the nested top
    // become P. C sits above t2, and no link leads up to it, so it keeps its N.
    frames_reset_chain(t2);  // t2, then n2 along top_of_stack
    EXPECT_EQ(states(), (std::vector<int>{P, N, N, P}));
    expect_links_intact();
}

TEST_F(Frames, DeepChainsNeedNoCallStack) {
    // A chain far deeper than a recursive walk could survive.
    expansion_frame* top = t1;
    for (int i = 0; i < 1000000; ++i) {
        expansion_frame* f = frame_push(a);
        f->previous = top;
        top = f;
    }
    // The links run only from top to bottom, yet marking goes bottom up, so the walk must find its
    // way back without recursion.
    frames_active(top);
    EXPECT_EQ(a->state, P);
    frames_idle(top);
    EXPECT_EQ(a->state, N);
    int depth = 0;
    for (expansion_frame* f = top; f != nullptr; f = f->previous) ++depth;
    // The million new frames plus t1 make 1000001, which shows that both walks left the whole
    // chain linked.
    EXPECT_EQ(depth, 1000001);
}

TEST_F(Adts, ConditionalStackInheritsInclusionAndSteersSplicing) {
    EXPECT_EQ(lex_splice_flag, &lex_top_splice_flag);
    cond_entry* outer = cond_push(pp);
    EXPECT_EQ(pp.cond_top, outer);
    // The first entry on an empty stack starts included, and the lexer's flag points straight at
    // that field, so changing it steers splicing without another call.
    EXPECT_EQ(outer->included, 1);
    EXPECT_EQ(outer->first_in_file, 0);
    EXPECT_EQ(lex_splice_flag, &outer->included);

    // Once the outer group is skipped, an entry pushed inside it starts at 0 too, so a nested
    // conditional can't switch text back on by itself.
    outer->included = 0;
    cond_entry* inner = cond_push(pp);
    EXPECT_EQ(inner->included, 0);
    EXPECT_EQ(inner->next, outer);
    EXPECT_EQ(lex_splice_flag, &inner->included);

    cond_pop(pp);
    EXPECT_EQ(pp.cond_top, outer);
    EXPECT_EQ(lex_splice_flag, &outer->included);
    cond_pop(pp);
    EXPECT_EQ(pp.cond_top, nullptr);
    EXPECT_EQ(lex_splice_flag, &lex_top_splice_flag);
    cond_pop(pp);  // empty: nothing happens
    EXPECT_EQ(lex_splice_flag, &lex_top_splice_flag);

    // An entry given back is taken again, as a new one would be.
    outer->seen = SAW_ELSE;
    outer->first_in_file = 1;
    // The fields were just given values other than the defaults, so the checks fail if a push
    // leaves a reused entry's old contents in place.
    cond_entry* again = cond_push(pp);
    EXPECT_EQ(again, outer);
    EXPECT_EQ(again->included, 1);
    EXPECT_EQ(again->seen, HAVE_NOT_SEEN_TRUE_CONDITION);
    EXPECT_EQ(again->first_in_file, 0);
    EXPECT_EQ(again->next, nullptr);
    cpp_stacks_reset(pp);
    EXPECT_EQ(pp.cond_top, nullptr);
    EXPECT_EQ(lex_splice_flag, &lex_top_splice_flag);
}

TEST_F(Adts, FileStackQuotesNamesForLineMarkers) {
    struct Case {
        std::string name;
        bool escape;
        std::string quoted;
    };
    // With escaping on, each backslash and each quote in the name gets a backslash before it;
    // otherwise the name is only put between quotes. The long name of 1500 backslashes grows to
    // 3000 characters plus 2 quotes, so the result can be more than twice the input.
    const std::vector<Case> cases = {
        {"a.f", false, "\"a.f\""},
        {"", true, "\"\""},
        {"d\\q\"x.h", false, "\"d\\q\"x.h\""},
        {"d\\q\"x.h", true, "\"d\\\\q\\\"x.h\""},
        {std::string(1500, '\\'), true, '"' + std::string(3000, '\\') + '"'},
    };
    for (const Case& c : cases) {
        pp.options.esc_filename = c.escape;
        file_incl_entry* below = pp.file_incl_top;
        file_incl_entry* e = file_incl_push(pp, c.name.c_str());
        // The option is off again before the name is read, so the quoted form must have been built
        // and stored by the push.
        pp.options.esc_filename = false;
        EXPECT_EQ(pp.file_incl_top, e);
        EXPECT_EQ(e->next, below);
        EXPECT_EQ(e->line_offset, 0);
        EXPECT_EQ(std::string(text_string(e->filename), text_length(e->filename)), c.quoted);
        EXPECT_EQ(std::string(text_string(e->actual_file)), c.name);
    }
    // Entries come off in reverse order of pushing, each still holding its plain, unquoted name.
    for (size_t i = cases.size(); i-- > 0;) {
        ASSERT_NE(pp.file_incl_top, nullptr);
        EXPECT_STREQ(text_string(pp.file_incl_top->actual_file), cases[i].name.c_str());
        file_incl_pop(pp);
    }
    EXPECT_EQ(pp.file_incl_top, nullptr);
    file_incl_pop(pp);  // empty: nothing happens
}

TEST_F(Adts, GuardTableCoversEveryStreamAndResets) {
    // 0 and 65535 are the ends of the range of a 16-bit index, so a reset that stops short at
    // either end is caught.
    for (si_stream s : {0, 2, 65535}) {
        pp.include_guards[s].complete = true;
        pp.include_guards[s].guard_macro = enter("G");
    }
    cpp_guard_table_reset(pp);
    // ASSERT stops at the first entry still marked, where EXPECT could print a line for every
    // stream.
    for (const include_guard_entry& e : pp.include_guards) ASSERT_FALSE(e.complete);
}

TEST_F(Adts, DirectoryListsEndInNullEntries) {
    cpp_dir_lists_allocate(pp, 2, 1);
    ASSERT_NE(pp.include_dirs, nullptr);
    ASSERT_NE(pp.system_dirs, nullptr);
    EXPECT_STREQ(pp.include_dirs[0], "");
    // The counts passed were 2 and 1, and the loops read 4 and 3 entries: each list is readable
    // two places past its count. Only the first include entry has a buffer, and it starts as an
    // empty string.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(pp.include_dirs[i], nullptr) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pp.system_dirs[i], nullptr) << i;
    // One less than the buffer size leaves a byte for the terminator, so this is the longest path
    // an entry can hold.
    std::string longest(CPP_DIR_BUFFER_SIZE - 1, 'd');
    longest.copy(pp.include_dirs[0], longest.size());  // the whole buffer is usable
    cpp_dir_lists_free(pp);
    EXPECT_EQ(pp.include_dirs, nullptr);
    EXPECT_EQ(pp.system_dirs, nullptr);
    cpp_dir_lists_free(pp);  // nothing allocated: nothing happens
}

}  // namespace
