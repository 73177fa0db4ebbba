// The preprocessor's pools and the operations on its records: token lists,
// the macro table on the text table's user slots, expansion frames with their
// recursion marks, and the file and conditional inclusion stacks.
#include "cpp/records.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/lex/lex.h"
#include "toolkit/runtime/fe.h"

namespace qrx {

cpp_pool_set cpp_pools;
uint32_t cpp_expansion_records = 0;
uint32_t cpp_reclaim_minimum = 1u << 16;
uint32_t cpp_reclaim_at = 1u << 16;

namespace {

struct pool_layout {
    const char* name;
    uint32_t block_size;
    uint32_t chunk_size;
    mm_pool cpp_pool_set::*handle;
};

// Opened in this order, closed in the same order.
constexpr pool_layout pool_layouts[] = {
    {"token_table", sizeof(token_node), 6000, &cpp_pool_set::token_table},
    {"aux_token_table", sizeof(token_node), 900, &cpp_pool_set::aux_token_table},
    {"file inclusion stack", sizeof(file_incl_entry), 120, &cpp_pool_set::file_incl},
    {"conditional inclusion stack", sizeof(cond_entry), 160, &cpp_pool_set::cond},
    {"expansion_stack", sizeof(expansion_frame), 480, &cpp_pool_set::expansion},
    {"actuals_list", sizeof(actual_arg), 2048, &cpp_pool_set::actuals},
    {"macro_table", sizeof(macro_def), 5600, &cpp_pool_set::macro_table},
};
constexpr unsigned POOL_OPTIONS = 1;

// The second "aux_token_table" and "actuals_list" into which
// cpp_expansion_reclaim copies; opened at its first use, always empty
// between two uses.
cpp_pool_set spare_pools{};

// A zeroed record from pool; a pool that yields nothing ends the run.
template <typename T>
T* new_record(mm_pool pool) {
    void* block = mm_get_fblock(pool);
    if (block == nullptr) fe_abort();
    return new (block) T{};
}

// Records given back and kept for reuse: an expansion takes and gives back
// several frames and anonymous macro records, each #if a conditional entry
// that its #endif gives back, and a pool block freed alone costs more than
// the reuse. A record waiting here holds the link to the next one in its
// own first bytes. The lists belong to the pools and are dropped when those
// close.
struct spare_record {
    spare_record* next;
};
spare_record* spare_frames = nullptr;
spare_record* spare_macros = nullptr;
spare_record* spare_conds = nullptr;

// A zeroed record, the one given back last when there is one.
template <typename T>
T* take_record(spare_record*& spare, mm_pool pool) {
    static_assert(sizeof(T) >= sizeof(spare_record) && std::is_trivially_destructible_v<T>);
    if (spare == nullptr) return new_record<T>(pool);
    spare_record* record = spare;
    spare = record->next;
    return new (record) T{};
}

template <typename T>
void keep_record(spare_record*& spare, T* record) {
    spare = new (record) spare_record{spare};
}

token_node* new_token(mm_pool pool, token_kind kind, text_handle value) {
    token_node* node = new_record<token_node>(pool);
    node->kind = kind;
    node->value = value;
    return node;
}

token_node* new_aux_token(token_kind kind, text_handle value) {
    ++cpp_expansion_records;
    token_node* node = new_token(cpp_pools.aux_token_table, kind, value);
    node->in_aux = 1;
    return node;
}

token_node* free_token(mm_pool pool, token_node* node) {
    if (node == nullptr) return nullptr;
    token_node* next = node->next;
    mm_free_fblock(pool, node);
    return next;
}

void free_token_list(preprocessor& pp, mm_pool pool, token_node* list) {
    while (list != nullptr) {
        if (list == pp.null_node) {
            list = list->next;
        } else {
            list = free_token(pool, list);
        }
    }
}

void mark(expansion_frame* frame, uint8_t state) {
    if (frame->macro != nullptr && frame->macro->name != 0) frame->macro->state = state;
}

// Writes name into out, between double quotes, with a backslash before each
// double quote and backslash when escape is set; returns the length written.
// With out null only the length is computed.
uint32_t quote_name(const char* name, bool escape, char* out) {
    uint32_t n = 0;
    auto put = [&](char c) {
        if (out != nullptr) out[n] = c;
        ++n;
    };
    put('"');
    for (const char* p = name; *p != '\0'; ++p) {
        if (escape && (*p == '"' || *p == '\\')) put('\\');
        put(*p);
    }
    put('"');
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pools and stacks

void cpp_pools_open() {
    std::memset(macro_name_bits, 0, sizeof macro_name_bits);  // the macro table starts empty
    for (const pool_layout& layout : pool_layouts) {
        cpp_pools.*layout.handle =
            mm_open_pool(layout.name, layout.block_size, layout.chunk_size, POOL_OPTIONS);
    }
}

void cpp_pools_close(preprocessor& pp) {
    spare_frames = nullptr;
    spare_macros = nullptr;
    spare_conds = nullptr;
    for (const pool_layout& layout : pool_layouts) {
        if (cpp_pools.*layout.handle != nullptr) mm_close_pool(cpp_pools.*layout.handle);
        cpp_pools.*layout.handle = nullptr;
    }
    for (mm_pool* spare : {&spare_pools.aux_token_table, &spare_pools.actuals}) {
        if (*spare != nullptr) mm_close_pool(*spare);
        *spare = nullptr;
    }
    cpp_expansion_records = 0;
    cpp_reclaim_at = cpp_reclaim_minimum;
    pp.null_node = nullptr;
    pp.finished_node = nullptr;
    cpp_stacks_reset(pp);
}

void cpp_pools_free_expansion() {
    mm_reset_pool(cpp_pools.aux_token_table);
    mm_reset_pool(cpp_pools.actuals);
    cpp_expansion_records = 0;
    cpp_reclaim_at = cpp_reclaim_minimum;
}

void cpp_stacks_reset(preprocessor& pp) {
    pp.expansion_top = nullptr;
    pp.file_incl_top = nullptr;
    pp.cond_top = nullptr;
    lex_splice_flag = &lex_top_splice_flag;
}

void cpp_shared_nodes_make(preprocessor& pp) {
    pp.null_node = token_new(TOKEN_NULL, 0);
    pp.finished_node = token_new(TOKEN_FINISHED, 0);
}

// ---------------------------------------------------------------------------
// Token lists

token_node* token_new(token_kind kind, text_handle value) {
    return new_token(cpp_pools.token_table, kind, value);
}

token_node* token_new_aux(token_kind kind, text_handle value) {
    return new_aux_token(kind, value);
}

token_node* token_new_text(text_handle value) {
    return new_token(cpp_pools.token_table, TOKEN_END_OF_FILE, value);
}

token_node* token_new_text_aux(text_handle value) {
    return new_aux_token(TOKEN_END_OF_FILE, value);
}

token_node* token_new_blank_aux() {
    return new_aux_token(TOKEN_END_OF_FILE, 0);
}

token_node* token_new_string_aux() {
    return new_aux_token(TOKEN_STRINGCONST, 0);
}

token_node* token_copy_aux(const token_node* node) {
    token_node* copy = new_aux_token(node->kind, node->value);
    *copy = *node;
    copy->in_aux = 1;
    copy->moved = 0;
    return copy;
}

token_node* token_clone_aux(const token_node* node) {
    token_node* clone = new_aux_token(node->kind, node->value);
    clone->space_before = node->space_before;
    clone->no_expand = node->no_expand;
    return clone;
}

token_node* token_own(token_node* node) {
    if (node->no_expand) return node;
    token_node* copy = token_copy_aux(node);
    copy->no_expand = 1;
    return copy;
}

void token_set_space(token_node*& node, bool flag) {
    if (!flag || node == nullptr || node->kind == TOKEN_NULL) return;
    node = token_copy_aux(node);
    node->space_before = 1;
}

token_node* token_free(token_node* node) {
    return free_token(cpp_pools.token_table, node);
}

token_node* token_free_aux(token_node* node) {
    return free_token(cpp_pools.aux_token_table, node);
}

void token_list_free(preprocessor& pp, token_node* list) {
    free_token_list(pp, cpp_pools.token_table, list);
}

void token_list_free_aux(preprocessor& pp, token_node* list) {
    free_token_list(pp, cpp_pools.aux_token_table, list);
}

token_node* token_list_reverse(token_node* list) {
    token_node* reversed = nullptr;
    while (list != nullptr) {
        token_node* next = list->next;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

// ---------------------------------------------------------------------------
// Macro table

uint64_t macro_name_bits[1024];

macro_def* macro_define(text_handle name, si_position position) {
    const uint32_t h = macro_name_hash(text_string(name), text_length(name));
    macro_name_bits[h >> 6] |= uint64_t{1} << (h & 63);
    macro_def* macro = new_record<macro_def>(cpp_pools.macro_table);
    macro->name = name;
    macro->position = position;
    macro->n_formals = OBJECT_LIKE;
    macro->state = NOT_PROCESSING_BODY;
    text_user_slot(name) = macro;
    return macro;
}

macro_def* macro_predefine(text_handle name) {
    macro_def* macro = macro_define(name, zero_position);
    macro->predefined = 1;
    return macro;
}

macro_def* macro_anonymous() {
    macro_def* macro = take_record<macro_def>(spare_macros, cpp_pools.macro_table);
    macro->position = zero_position;
    macro->n_formals = OBJECT_LIKE;
    return macro;
}

void macro_undefine(text_handle name) {
    void*& slot = text_user_slot(name);
    if (slot == nullptr) return;
    mm_free_fblock(cpp_pools.macro_table, slot);
    slot = nullptr;
}

// ---------------------------------------------------------------------------
// Expansions

expansion_frame* frame_push(macro_def* macro) {
    expansion_frame* frame = take_record<expansion_frame>(spare_frames, cpp_pools.expansion);
    frame->macro = macro;
    return frame;
}

void frame_free(expansion_frame* frame) {
    if (frame == nullptr) return;
    if (frame->macro != nullptr && frame->macro->name == 0) {
        keep_record(spare_macros, frame->macro);
    }
    keep_record(spare_frames, frame);
}

actual_arg* actual_new() {
    ++cpp_expansion_records;
    return new_record<actual_arg>(cpp_pools.actuals);
}

actual_arg* actual_nth(actual_arg* list, int n) {
    for (int i = 1; list != nullptr; ++i, list = list->next) {
        if (i == n) return list;
    }
    return nullptr;
}

token_node* actual_nth_tokens(actual_arg* list, int n) {
    actual_arg* actual = actual_nth(list, n);
    return actual != nullptr ? actual->tokens : nullptr;
}

void actuals_builder::append(token_node* token) {
    token->next = nullptr;
    if (last == nullptr) {
        current->tokens = token;
    } else {
        last->next = token;
    }
    last = token;
}

void actuals_builder::append(token_kind kind, text_handle value, bool space) {
    token_node* token = token_new_aux(kind, value);
    token->space_before = space ? 1 : 0;
    token->formal_index = 0;
    append(token);
}

namespace {

// Whether a delivered node may stand in an actual as it is, instead of the
// clone that token_clone_aux would make: it must read the same (the clone's
// formal_index is 0, and marking must not change it).
bool shareable(const token_node* token, bool mark) {
    if (mark && !token->no_expand) return false;
    if (token->kind == TOKEN_STRINGIZE || token->kind == TOKEN_CHARIZE) return false;
    return token->kind != TOKEN_IDENTIFIER || token->formal_index == 0;
}

token_node* delivered_clone(const token_node* token, bool mark) {
    token_node* copy = token_clone_aux(token);
    if (mark) copy->no_expand = 1;
    return copy;
}

}  // namespace

void actuals_builder::append_delivered(token_node* token, bool mark) {
    const bool follows = delivered != nullptr && delivered->next == token;
    delivered = token;
    // The first token is always a copy, and a run starts only at the node
    // after one delivered before: an actual's first token, which
    // frame_for_actual and finish change in place, is thus never shared.
    if (current->tokens == nullptr || !follows || !shareable(token, mark)) {
        flush_run();
        append(delivered_clone(token, mark));
        return;
    }
    if (run_first == nullptr) run_first = token;
    run_last = token;
}

void actuals_builder::flush_run() {
    if (run_first == nullptr) return;
    for (token_node* node = run_first;; node = node->next) {
        append(delivered_clone(node, false));
        if (node == run_last) break;
    }
    run_first = run_last = nullptr;
}

void actuals_builder::finish() {
    delivered = nullptr;
    if (run_first != nullptr) {
        // The run stays where it is: the actual's own list leads into it.
        last->next = run_first;
        current->end = run_last->next;
        run_first = run_last = nullptr;
    }
    if (current->tokens == nullptr) {
        current->tokens = null_node;
    } else {
        current->tokens->space_before = 0;
    }
    ++count;
}

void actuals_builder::finish_empty() {
    run_first = run_last = delivered = nullptr;
    current->end = nullptr;
    for (token_node* node = current->tokens; node != nullptr && node != null_node;) {
        node = token_free_aux(node);
    }
    current->tokens = null_node;
    last = nullptr;
    ++count;
}

void actuals_builder::start_next() {
    actual_arg* next = actual_new();
    current->next = next;
    current = next;
    last = nullptr;
}

void actuals_builder::pad(int n) {
    while (count < n) {
        start_next();
        finish();
    }
}

expansion_frame* frame_for_actual(actual_arg* list, int n, bool space) {
    macro_def* macro = macro_anonymous();
    actual_arg* actual = actual_nth(list, n);
    macro->body = actual != nullptr ? actual->tokens : nullptr;
    token_node* first = macro->body;
    // A TOKEN_NULL node is the shared empty marker and keeps its flags.
    if (first != nullptr && first->kind != TOKEN_NULL && first->space_before != space) {
        first->space_before = space;
    }
    expansion_frame* frame = frame_push(macro);
    frame->body_cursor = first;
    frame->body_end = actual != nullptr ? actual->end : nullptr;
    return frame;
}

void frames_idle(expansion_frame* frame) {
    // Every write is the same, so the order of the walk does not matter;
    // only the nesting through top_of_stack recurses.
    for (expansion_frame* f = frame; f != nullptr; f = f->previous) {
        mark(f, NOT_PROCESSING_BODY);
        if (f->top_of_stack != nullptr) frames_idle(f->top_of_stack);
    }
}

void frames_active(expansion_frame* frame) {
    // The marks must be applied from the bottom of the chain upwards (a
    // macro may stand both below and in a nested stack higher up). The
    // previous links are reversed on the way down and restored on the way
    // up, so the depth of the chain costs no call stack. The nested stacks
    // reached through top_of_stack share no frame with the chain.
    expansion_frame* below = nullptr;
    expansion_frame* f = frame;
    while (f != nullptr) {
        expansion_frame* next = f->previous;
        f->previous = below;
        below = f;
        f = next;
    }
    f = below;
    below = nullptr;
    while (f != nullptr) {
        expansion_frame* up = f->previous;
        f->previous = below;
        mark(f, PROCESSING_BODY);
        if (f->top_of_stack != nullptr) frames_idle(f->top_of_stack);
        below = f;
        f = up;
    }
}

void frames_reset_chain(expansion_frame* frame) {
    expansion_frame* last = nullptr;
    for (expansion_frame* f = frame; f != nullptr; f = f->top_of_stack) {
        mark(f, NOT_PROCESSING_BODY);
        if (f->previous != nullptr) frames_active(f->previous);
        last = f;
    }
    if (last != nullptr) mark(last, PROCESSING_BODY);
}

// ---------------------------------------------------------------------------
// File and conditional inclusion stacks

file_incl_entry* file_incl_push(preprocessor& pp, const char* name) {
    // The quoted name is built in a local buffer; a name too long for it is
    // built in a pool block instead, so no name is cut.
    char local[1024];
    uint32_t quoted_length = quote_name(name, pp.options.esc_filename, nullptr);
    char* buffer = local;
    if (quoted_length > sizeof local) {
        buffer = static_cast<char*>(mm_get_vblock(mm_iblock_pool, quoted_length));
        if (buffer == nullptr) fe_abort();
    }
    quote_name(name, pp.options.esc_filename, buffer);

    file_incl_entry* entry = new_record<file_incl_entry>(cpp_pools.file_incl);
    entry->filename = text_enter(buffer, quoted_length);
    entry->actual_file = text_enter(name, static_cast<uint32_t>(strlen(name)));
    entry->line_offset = 0;
    entry->next = pp.file_incl_top;
    pp.file_incl_top = entry;
    if (buffer != local) mm_free_vblock(mm_iblock_pool, buffer);
    return entry;
}

void file_incl_pop(preprocessor& pp) {
    file_incl_entry* entry = pp.file_incl_top;
    if (entry == nullptr) return;
    pp.file_incl_top = entry->next;
    mm_free_fblock(cpp_pools.file_incl, entry);
}

cond_entry* cond_push(preprocessor& pp) {
    cond_entry* entry = take_record<cond_entry>(spare_conds, cpp_pools.cond);
    entry->included = pp.cond_top != nullptr ? pp.cond_top->included : 1;
    entry->first_in_file = 0;
    entry->next = pp.cond_top;
    pp.cond_top = entry;
    lex_splice_flag = &entry->included;
    return entry;
}

void cond_pop(preprocessor& pp) {
    cond_entry* entry = pp.cond_top;
    if (entry == nullptr) return;
    pp.cond_top = entry->next;
    lex_splice_flag = pp.cond_top != nullptr ? &pp.cond_top->included : &lex_top_splice_flag;
    keep_record(spare_conds, entry);
}

// ---------------------------------------------------------------------------
// Reclaiming the memory of a long expansion

namespace {

// Copies node into the new "aux_token_table" and leaves the copy's address
// in the old node.
token_node* move_token(token_node* node) {
    token_node* copy = new_record<token_node>(cpp_pools.aux_token_table);
    *copy = *node;
    ++cpp_expansion_records;
    node->next = copy;
    node->moved = 1;
    return copy;
}

// The new address of the list at node: its aux nodes are copied along next,
// up to a node that is not in "aux_token_table" or was copied already.
token_node* relocate(token_node* node) {
    if (node == nullptr || !node->in_aux) return node;
    if (node->moved) return node->next;
    token_node* head = move_token(node);
    for (token_node* copy = head;;) {
        token_node* old_next = copy->next;
        if (old_next == nullptr || !old_next->in_aux) break;
        if (old_next->moved) {
            copy->next = old_next->next;
            break;
        }
        copy->next = move_token(old_next);
        copy = copy->next;
    }
    return head;
}

actual_arg* relocate_actuals(actual_arg* list) {
    actual_arg* head = nullptr;
    actual_arg** link = &head;
    for (; list != nullptr; list = list->next) {
        actual_arg* copy = new_record<actual_arg>(cpp_pools.actuals);
        ++cpp_expansion_records;
        copy->tokens = relocate(list->tokens);
        copy->end = relocate(list->end);
        *link = copy;
        link = &copy->next;
    }
    return head;
}

void relocate_frame(expansion_frame* frame) {
    frame->body_cursor = relocate(frame->body_cursor);
    frame->body_end = relocate(frame->body_end);
    frame->actuals_cursor = relocate(frame->actuals_cursor);
    frame->actuals_end = relocate(frame->actuals_end);
    frame->actuals = relocate_actuals(frame->actuals);
    // An anonymous record belongs to its frame; its body is aux tokens.
    if (frame->macro != nullptr && frame->macro->name == 0) {
        frame->macro->body = relocate(frame->macro->body);
    }
}

}  // namespace

void cpp_expansion_reclaim(preprocessor& pp) {
    if (cpp_expansion_records < cpp_reclaim_at || pp.expansion_top == nullptr) return;
    if (spare_pools.aux_token_table == nullptr) {
        for (const pool_layout& layout : pool_layouts) {
            if (layout.handle != &cpp_pool_set::aux_token_table &&
                layout.handle != &cpp_pool_set::actuals) {
                continue;
            }
            spare_pools.*layout.handle =
                mm_open_pool(layout.name, layout.block_size, layout.chunk_size, POOL_OPTIONS);
        }
    }
    std::swap(cpp_pools.aux_token_table, spare_pools.aux_token_table);
    std::swap(cpp_pools.actuals, spare_pools.actuals);
    cpp_expansion_records = 0;
    // The frames form a tree through previous and top_of_stack; it is walked
    // with a list of the nested stacks still to visit, as it may be deep.
    std::vector<expansion_frame*> stacks{pp.expansion_top};
    while (!stacks.empty()) {
        expansion_frame* frame = stacks.back();
        stacks.pop_back();
        for (; frame != nullptr; frame = frame->previous) {
            relocate_frame(frame);
            if (frame->top_of_stack != nullptr) stacks.push_back(frame->top_of_stack);
        }
    }
    mm_free_pool(spare_pools.aux_token_table);
    mm_free_pool(spare_pools.actuals);
    const uint32_t live = cpp_expansion_records;
    cpp_reclaim_at = live > cpp_reclaim_minimum / 2 ? 2 * live : cpp_reclaim_minimum;
}

}  // namespace qrx
