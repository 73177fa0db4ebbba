// Records of the preprocessor: token lists, macros, expansion frames, actual
// arguments and the file and conditional stacks, the seven pools they live in,
// and the operations that are the only places allocating or freeing them.
#pragma once

#include <cstdint>

#include "cpp/preprocessor.h"
#include "toolkit/lex/lex_kinds.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe_types.h"
#include "toolkit/text/text.h"

namespace qrx {

// One token of a list. Fields are ordered to avoid padding.
struct token_node {
    token_node* next;   // next token, none at the end
    text_handle value;  // text handle; the parameter number for TOKEN_STRINGIZE/CHARIZE
    token_kind kind;
    uint8_t space_before;  // a blank is written before this token
    // Body cache: -1 not yet looked up, 0 not a parameter, n >= 1 parameter n
    // (declaration order; a signed byte, so parameters past 127 cannot be
    // cached). On TOKEN_STRINGIZE: 1 when blanks followed the '#'.
    int8_t formal_index;
    uint8_t no_expand : 1;  // an identifier here never starts an expansion
    uint8_t in_aux : 1;     // the node lives in "aux_token_table"
    uint8_t moved : 1;      // copied by cpp_expansion_reclaim: next is the copy
};
static_assert(sizeof(token_node) == sizeof(void*) + 8, "token_node has no padding inside");

inline constexpr int16_t OBJECT_LIKE = -1;
enum : uint8_t { NOT_PROCESSING_BODY = 0, PROCESSING_BODY = 1 };

struct macro_def {
    token_node* formals;   // parameter names, last parameter first
    token_node* body;      // replacement list; null_node for an empty body
    text_handle name;      // 0 for an anonymous record
    si_position position;  // of the name in the definition; zero_position if predefined
    int16_t n_formals;     // OBJECT_LIKE or the number of parameters
    uint8_t predefined;
    uint8_t error_in_defn;
    uint8_t state;  // PROCESSING_BODY while being expanded
};

// The tokens of an actual run from tokens along next up to end. An actual
// collected inside an expansion shares, after a first token of its own, the
// run of the list it was read from (so nested calls do not copy their
// arguments level by level); end is then the node after that run. For a
// list of its own, end is none.
struct actual_arg {
    actual_arg* next;
    token_node* tokens;
    token_node* end;
};

// The node after node in a list that ends at end; none at the end.
inline token_node* token_after(const token_node* node, const token_node* end) {
    return node->next == end ? nullptr : node->next;
}

// One active expansion. Frames form a tree: previous goes down the stack,
// top_of_stack leads to the top of the nested stack on which one actual is
// being expanded (its bottom frame has no previous).
// The body and the actual being delivered raw end at body_end and
// actuals_end (none for a macro's own body): the cursors are advanced with
// token_after, so that each becomes none at its end.
struct expansion_frame {
    macro_def* macro;
    token_node* body_cursor;  // next body node to deliver
    actual_arg* actuals;
    token_node* actuals_cursor;  // inside the actual being delivered raw
    expansion_frame* top_of_stack;
    expansion_frame* previous;
    token_node* body_end;
    token_node* actuals_end;
    // An actual's frame whose tokens expand to themselves (see expand.cpp):
    // its tokens are delivered without the general steps.
    uint8_t inert;
};

struct file_incl_entry {
    file_incl_entry* next;
    text_handle filename;     // the name in double quotes, as line markers print it
    text_handle actual_file;  // the name itself
    int32_t line_offset;      // set by #line; __LINE__ adds it to the line read
};

enum : uint8_t {
    HAVE_NOT_SEEN_TRUE_CONDITION = 0,
    SAW_TRUE_CONDITION_BUT_NOT_ELSE = 1,
    SAW_ELSE = 2,
};

struct cond_entry {
    cond_entry* next;      // entry below
    si_position position;  // of the opening directive
    uint8_t included;      // 1 while text under this level is included, else 0
    uint8_t seen;          // HAVE_NOT_SEEN_TRUE_CONDITION ... SAW_ELSE
    uint8_t first_in_file;
};

// The seven pools, open from cpp_pools_open to cpp_pools_close.
struct cpp_pool_set {
    mm_pool token_table;      // lists that live as long as a macro definition
    mm_pool aux_token_table;  // short-lived copies made during an expansion
    mm_pool file_incl;        // "file inclusion stack"
    mm_pool cond;             // "conditional inclusion stack"
    mm_pool expansion;        // "expansion_stack"
    mm_pool actuals;          // "actuals_list"
    mm_pool macro_table;
};
extern cpp_pool_set cpp_pools;

void cpp_pools_open();
// Closes the seven pools in opening order and resets the stacks (nothing may
// point into them afterwards).
void cpp_pools_close(preprocessor& pp);
// Empties "aux_token_table" and "actuals_list", as each new expansion does.
void cpp_pools_free_expansion();
// Records allocated in "aux_token_table" and "actuals_list" since they were
// last emptied or reclaimed, and the count at which cpp_expansion_reclaim
// next copies what is live.
extern uint32_t cpp_expansion_records;
extern uint32_t cpp_reclaim_at;
// The least value of cpp_reclaim_at (tests set 0 to reclaim at every call).
extern uint32_t cpp_reclaim_minimum;
// Between two tokens of the expansion top, when enough records have been
// allocated since the last time: the tokens and actuals reachable from
// the frames of the expansion top are copied into fresh pools and the old
// ones emptied, so that an expansion's memory follows what it still needs,
// not how much it has delivered. Nothing outside the frames may point into
// those pools at that moment (a token delivered before is no longer valid).
void cpp_expansion_reclaim(preprocessor& pp);
// All three stacks empty; the lexer's splice flag back on lex_top_splice_flag.
void cpp_stacks_reset(preprocessor& pp);
// Makes null_node and finished_node in "token_table".
void cpp_shared_nodes_make(preprocessor& pp);

// Token lists. New nodes have every field 0 (no_expand off, no next) except
// those named; the callers set the rest.
token_node* token_new(token_kind kind, text_handle value);
token_node* token_new_aux(token_kind kind, text_handle value);
token_node* token_new_text(text_handle value);
token_node* token_new_text_aux(text_handle value);
token_node* token_new_blank_aux();
token_node* token_new_string_aux();  // kind TOKEN_STRINGCONST
// Every field copied, next included, into "aux_token_table".
token_node* token_copy_aux(const token_node* node);
// Kind, value, space_before and no_expand copied; formal_index 0, no next.
token_node* token_clone_aux(const token_node* node);
// The node itself when no_expand is set, else an aux copy with it set.
token_node* token_own(token_node* node);
// With flag set and a node not of kind TOKEN_NULL, replaces node by an aux
// copy whose space_before is set.
void token_set_space(token_node*& node, bool flag);
// Free one node of "token_table" / "aux_token_table"; return its next.
token_node* token_free(token_node* node);
token_node* token_free_aux(token_node* node);
// Free every node of a list, passing over null_node, which is shared.
void token_list_free(preprocessor& pp, token_node* list);
void token_list_free_aux(preprocessor& pp, token_node* list);
// Reverses the list in place; returns the new first node.
token_node* token_list_reverse(token_node* list);

// Macro table: the text table's user slot of each name.
inline macro_def* macro_lookup(text_handle name) {
    return static_cast<macro_def*>(text_user_slot(name));
}
// Names that may be those of macros, by a 16-bit hash of the spelling: the
// bit of a name is set when it is defined and stays set, so a name whose bit
// is clear is no macro's and need not be looked up in the text table.
extern uint64_t macro_name_bits[1024];
inline uint32_t macro_name_hash(const char* text, uint32_t length) {
    // The first two and last two characters and the length, read as two
    // 16-bit words (overlapping in a name of one character): cheap, and
    // enough to tell most names from the few that are macros.
    if (length == 0) return 0;
    const auto at = [text](uint32_t i) { return uint32_t{static_cast<unsigned char>(text[i])}; };
    const uint32_t last = length - 1;
    const uint32_t head = at(0) | at(last > 0 ? 1 : 0) << 8;
    const uint32_t tail = at(last) | at(last > 0 ? last - 1 : 0) << 8;
    const uint32_t h = (head * 0x9E3779B1u) ^ (tail * 0x85EBCA77u) ^ (length * 0xC2B2AE3Du);
    return h >> 16;
}
inline bool macro_name_possible(const char* text, uint32_t length) {
    const uint32_t h = macro_name_hash(text, length);
    return (macro_name_bits[h >> 6] >> (h & 63)) & 1;
}
// New record in the slot of name (which must be empty): no formals, no body,
// OBJECT_LIKE, every flag off, NOT_PROCESSING_BODY.
macro_def* macro_define(text_handle name, si_position position);
// The same at zero_position with predefined on.
macro_def* macro_predefine(text_handle name);
// A record with name 0 at zero_position, not entered in the table.
macro_def* macro_anonymous();
// Frees the record of name (not its lists) and empties the slot; nothing if
// the name is no macro.
void macro_undefine(text_handle name);

// Expansions.
expansion_frame* frame_push(macro_def* macro);  // every other field none
// Frees a frame; an anonymous macro record belongs to its frame and goes too.
void frame_free(expansion_frame* frame);
actual_arg* actual_new();
// The n-th actual counting from 1; none past the end of the list.
actual_arg* actual_nth(actual_arg* list, int n);
// Tokens of the n-th actual counting from 1; none past the end of the list.
token_node* actual_nth_tokens(actual_arg* list, int n);
// The actual arguments of a macro call being collected: the actual being
// filled, its last token, and how many actuals are finished. Every
// collector builds its list through these steps, so that an empty actual
// always holds the NULL node and a finished one never starts with a blank.
struct actuals_builder {
    actual_arg* current;
    token_node* null_node;       // the empty-body marker, for an empty actual
    token_node* last = nullptr;  // last node of the actual's own
    int count = 0;
    // A run of delivered nodes that follows last, shared rather than copied,
    // and the node last given to append_delivered.
    token_node* run_first = nullptr;
    token_node* run_last = nullptr;
    token_node* delivered = nullptr;

    // Appends token (its next cleared) to the current actual.
    void append(token_node* token);
    // Appends a token delivered by an expansion, as token_clone_aux of it
    // would be (with no_expand set when mark is). After the actual's first
    // token, delivered nodes that follow one another in their list are
    // shared: the nodes themselves are never changed, and the actual ends
    // where the run does.
    void append_delivered(token_node* token, bool mark);
    // Copies the shared run into the actual's own list.
    void flush_run();
    // Appends a new "aux_token_table" node with space_before from space and
    // formal_index 0.
    void append(token_kind kind, text_handle value, bool space);
    // Finishes the current actual: without tokens it gets the NULL node,
    // otherwise its first token loses its space_before.
    void finish();
    // Drops the tokens of the current actual and finishes it empty.
    void finish_empty();
    // A new, empty actual after the current one.
    void start_next();
    // Empty actuals after the current one until count reaches n.
    void pad(int n);
};

// Anonymous record whose body is the n-th actual, and a frame reading it from
// its first token; that token's space_before becomes space (in place, except
// on a TOKEN_NULL node).
expansion_frame* frame_for_actual(actual_arg* list, int n, bool space);
// Recursion marks on the frames' macros; anonymous records are passed over.
// frames_idle: the frame and all reachable through previous and top_of_stack
// become NOT_PROCESSING_BODY.
void frames_idle(expansion_frame* frame);
// frames_active on previous, then the frame's macro PROCESSING_BODY, then
// frames_idle on top_of_stack.
void frames_active(expansion_frame* frame);
// Along frame, frame->top_of_stack, ...: each macro NOT_PROCESSING_BODY and
// frames_active on its previous; the last frame ends PROCESSING_BODY.
void frames_reset_chain(expansion_frame* frame);

// Stacks. file_incl_push returns the new top; the caller of cond_push sets
// seen and position of the entry it returns.
file_incl_entry* file_incl_push(preprocessor& pp, const char* name);
void file_incl_pop(preprocessor& pp);  // nothing when empty
cond_entry* cond_push(preprocessor& pp);
void cond_pop(preprocessor& pp);  // nothing when empty

}  // namespace qrx
