// Macro expansion: the engine that delivers a macro's replacement one token
// at a time from a stack of expansion frames, with parameters replaced by
// their arguments expanded on nested stacks, '#', '##' and rebuilt constants,
// rescanning under the recursion marks, and calls whose arguments run on.
#include "cpp/expand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cpp/define.h"
#include "cpp/macro_call.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/text/text.h"

namespace qrx {

namespace {

// ---------------------------------------------------------------------------
// Texts built by pasting, stringizing and joining

// Builds a text in work_buffer; one that outgrows the buffer goes on in a
// string of its own, so that no result is cut.
class text_builder {
  public:
    explicit text_builder(char (&work_buffer)[WORK_BUFFER_SIZE]) : buffer_(work_buffer) {}

    void add(const char* text, uint32_t length) {
        if (!spilled_ && WORK_BUFFER_SIZE - used_ >= length) {
            std::memcpy(buffer_ + used_, text, length);
            used_ += length;
            return;
        }
        if (!spilled_) spill_.assign(buffer_, used_);
        spilled_ = true;
        spill_.append(text, length);
    }
    void add(char c) { add(&c, 1); }
    // The spelling of a token; handle 0 (a marker without text) adds nothing.
    void add_token(const token_node* token) {
        if (token->value != 0 && token->kind != TOKEN_NULL) {
            add(text_string(token->value), text_length(token->value));
        }
    }
    text_handle enter() const {
        return spilled_ ? text_enter(spill_.data(), static_cast<uint32_t>(spill_.size()))
                        : text_enter(buffer_, used_);
    }

  private:
    char* const buffer_;  // the work buffer
    uint32_t used_ = 0;
    bool spilled_ = false;
    std::string spill_;
};

// The tokens of an actual as they stand in a rebuilt text: a blank where
// space_before is set, except before the first (an actual has no leading
// blank, even after a use of its parameter marked the first token spaced).
void add_actual(text_builder& text, const token_node* tokens, const token_node* end, bool escape) {
    bool first = true;
    for (const token_node* t = tokens; t != nullptr && t != end; t = t->next) {
        if (t->kind == TOKEN_NULL) continue;
        if (t->space_before && !first) text.add(' ');
        first = false;
        if (escape && (t->kind == TOKEN_STRINGCONST || t->kind == TOKEN_CHARCONST)) {
            const char* s = text_string(t->value);
            for (uint32_t i = 0, n = text_length(t->value); i < n; ++i) {
                if (s[i] == '"' || s[i] == '\\') text.add('\\');
                text.add(s[i]);
            }
        } else {
            text.add_token(t);
        }
    }
}

// ---------------------------------------------------------------------------
// The paste table

// Two operators that paste into a third; dots marks the sides that must be
// an ERROR_TOKEN spelled "..", the lexer's result for two dots.
struct paste_rule {
    token_kind left;
    token_kind right;
    token_kind result;
    bool left_dots;
    bool right_dots;
};
constexpr paste_rule paste_table[] = {
    {TOKEN_AMP, TOKEN_AMP, TOKEN_AMPAMP, false, false},
    {TOKEN_AMP, TOKEN_EQ, TOKEN_AMPEQ, false, false},
    {TOKEN_BAR, TOKEN_BAR, TOKEN_BARBAR, false, false},
    {TOKEN_BAR, TOKEN_EQ, TOKEN_BAREQ, false, false},
    {TOKEN_DASH, TOKEN_DASH, TOKEN_DASHDASH, false, false},
    {TOKEN_DASH, TOKEN_EQ, TOKEN_DASHEQ, false, false},
    {TOKEN_DASH, TOKEN_GT, TOKEN_DASHGT, false, false},
    {TOKEN_DOT, ERROR_TOKEN, TOKEN_ELLIPSIS, false, true},
    {ERROR_TOKEN, TOKEN_DOT, TOKEN_ELLIPSIS, true, false},
    {TOKEN_EQ, TOKEN_EQ, TOKEN_EQEQ, false, false},
    {TOKEN_EXCL, TOKEN_EQ, TOKEN_EXCLEQ, false, false},
    {TOKEN_GT, TOKEN_EQ, TOKEN_GTEQ, false, false},
    {TOKEN_GT, TOKEN_GT, TOKEN_GTGT, false, false},
    {TOKEN_GT, TOKEN_GTEQ, TOKEN_GTGTEQ, false, false},
    {TOKEN_GTGT, TOKEN_EQ, TOKEN_GTGTEQ, false, false},
    {TOKEN_LT, TOKEN_EQ, TOKEN_LTEQ, false, false},
    {TOKEN_LT, TOKEN_LT, TOKEN_LTLT, false, false},
    {TOKEN_LT, TOKEN_LTEQ, TOKEN_LTLTEQ, false, false},
    {TOKEN_LTLT, TOKEN_EQ, TOKEN_LTLTEQ, false, false},
    {TOKEN_PCT, TOKEN_EQ, TOKEN_PCTEQ, false, false},
    {TOKEN_PLUS, TOKEN_EQ, TOKEN_PLUSEQ, false, false},
    {TOKEN_PLUS, TOKEN_PLUS, TOKEN_PLUSPLUS, false, false},
    {TOKEN_SLASH, TOKEN_EQ, TOKEN_SLASHEQ, false, false},
    {TOKEN_STAR, TOKEN_EQ, TOKEN_STAREQ, false, false},
    {TOKEN_UP, TOKEN_EQ, TOKEN_UPEQ, false, false},
};

bool spelled(const token_node* token, const char* text) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    return token->value != 0 && text_length(token->value) == length &&
           std::memcmp(text_string(token->value), text, length) == 0;
}

const paste_rule* find_paste_rule(const token_node* left, const token_node* right) {
    for (const paste_rule& rule : paste_table) {
        if (rule.left == left->kind && rule.right == right->kind &&
            (!rule.left_dots || spelled(left, "..")) &&
            (!rule.right_dots || spelled(right, ".."))) {
            return &rule;
        }
    }
    return nullptr;
}

bool is_word(const token_node* token) {
    const char* s = text_string(token->value);
    for (uint32_t i = 0, n = text_length(token->value); i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// Kind of the joined text when an identifier is pasted with right; ERROR_TOKEN
// where the two texts make no token.
token_kind identifier_paste_kind(const token_node* left, const token_node* right) {
    switch (right->kind) {
        case TOKEN_IDENTIFIER:
        case TOKEN_DECCONST:
        case TOKEN_OCTCONST:
        case TOKEN_HEXCONST:
            return TOKEN_IDENTIFIER;
        case TOKEN_PPNUM:
        case TOKEN_FLOATCONST:
            return is_word(right) ? TOKEN_IDENTIFIER : TOKEN_PPNUM;
        case TOKEN_CHARCONST:
        case TOKEN_STRINGCONST:
            // L before a narrow constant makes it wide.
            if (spelled(left, "L") && text_string(right->value)[0] != 'L') return right->kind;
            return ERROR_TOKEN;
        default:
            return ERROR_TOKEN;
    }
}

// ---------------------------------------------------------------------------
// Frames and recursion marks

// The macro that token may start: an identifier naming a macro, not marked.
macro_def* startable_macro(const token_node* token) {
    if (token->kind != TOKEN_IDENTIFIER || token->no_expand) return nullptr;
    return macro_lookup(token->value);
}

bool is_main_stack(preprocessor& pp, expansion_frame** top) {
    return top == &pp.expansion_top;
}

// The frame at *top has ended and has a frame below: that one becomes the
// top, its macro marked as the nested stack it may hold requires.
void pop_frame(expansion_frame** top) {
    expansion_frame* ended = *top;
    ended->macro->state = NOT_PROCESSING_BODY;
    *top = ended->previous;
    frame_free(ended);
    expansion_frame* frame = *top;
    if (frame->top_of_stack != nullptr) {
        frames_reset_chain(frame);
        frame->macro->state = NOT_PROCESSING_BODY;
    } else {
        frame->macro->state = PROCESSING_BODY;
    }
}

// Starts the expansion of the n-th actual of frame on its nested stack
// (space: the space_before of the parameter in the body) and returns its
// first token; FINISHED when the argument expands to nothing.
// Whether the tokens of an actual's frame would each be delivered as they
// stand: no name that may start a macro, no marker the body steps rebuild
// (file and line, pastes, '#', constants to join), identifiers known to be
// no parameter. Checked when the actual is expanded, against the macros
// defined then.
bool actual_is_inert(const expansion_frame* frame) {
    if (fe_switch[FE_NO_SHORTCUTS]) return false;
    for (const token_node* t = frame->body_cursor; t != nullptr;
         t = token_after(t, frame->body_end)) {
        if (t->kind == TOKEN_IDENTIFIER) {
            if (t->formal_index != 0 || (!t->no_expand && macro_lookup(t->value) != nullptr)) {
                return false;
            }
        } else if (!cpp_ordinary_body_kind(t->kind) && t->kind != TOKEN_NULL) {
            return false;
        }
    }
    return true;
}

// The next token of a nested stack. An inert frame at its top gives what
// the general steps would: each token as it is, the empty marker passed
// over, then the end of the stack (as cpp_expand_next ends a bottom frame);
// inlined, so that those tokens and that end cost no call of the engine.
[[gnu::always_inline]] inline token_node* nested_next(preprocessor& pp, expansion_frame** top) {
    expansion_frame* frame = *top;
    if (frame->inert) {
        while (token_node* node = frame->body_cursor) {
            frame->body_cursor = token_after(node, frame->body_end);
            if (node->kind != TOKEN_NULL) return node;
        }
        if (frame->previous == nullptr) {
            frame->macro->state = NOT_PROCESSING_BODY;
            *top = nullptr;
            frame_free(frame);
            return pp.finished_node;
        }
    }
    return cpp_expand_next(pp, top);
}

token_node* expand_actual(preprocessor& pp, expansion_frame* frame, int n, bool space) {
    frame->top_of_stack = frame_for_actual(frame->actuals, n, space);
    frame->top_of_stack->inert = actual_is_inert(frame->top_of_stack);
    frame->macro->state = NOT_PROCESSING_BODY;
    token_node* t = nested_next(pp, &frame->top_of_stack);
    if (t->kind == TOKEN_FINISHED) frame->macro->state = PROCESSING_BODY;
    return t;
}

// ---------------------------------------------------------------------------
// Body nodes

token_node* file_token(preprocessor& pp, const token_node* marker) {
    static const char no_file[] = "\"\"";
    token_node* t =
        token_new_aux(TOKEN_STRINGCONST, pp.file_incl_top != nullptr ? pp.file_incl_top->filename
                                                                     : text_enter_string(no_file));
    t->space_before = marker->space_before;
    return t;
}

token_node* line_token(preprocessor& pp, const token_node* marker) {
    const long line = static_cast<long>(pp.invocation_position.line) +
                      (pp.file_incl_top != nullptr ? pp.file_incl_top->line_offset : 0);
    char text[24];
    std::snprintf(text, sizeof text, "%ld", line);
    token_node* t = token_new_aux(TOKEN_DECCONST, text_enter_string(text));
    t->space_before = marker->space_before;
    return t;
}

// One operand at frame's body cursor; the cursor advances past it. A
// parameter gives the first token of its raw argument; when more tokens of
// it remain, paste is cleared, so that the paste waits for its last token.
token_node* fetch_operand(preprocessor& pp, expansion_frame* frame, bool& paste) {
    token_node* node = frame->body_cursor;
    if (node == nullptr) return pp.null_node;
    switch (node->kind) {
        case TOKEN_IDENTIFIER: {
            const int n = cpp_formal_number(node, frame->macro);
            if (n == 0) break;
            frame->body_cursor = token_after(node, frame->body_end);
            cpp_load_actual(pp, frame, n);
            token_node* first = frame->actuals_cursor;
            frame->actuals_cursor = token_after(first, frame->actuals_end);
            if (frame->actuals_cursor != nullptr) paste = false;
            return first;
        }
        case TOKEN_LCHR:
        case TOKEN_LSTR:
            return cpp_join_constant(pp, frame, &paste);
        case TOKEN_STRINGIZE:
            return cpp_stringize(pp, frame);
        default:
            break;
    }
    frame->body_cursor = token_after(node, frame->body_end);
    return node;
}

// The body node at the cursor when it is not an identifier: the operand it
// starts with the pastes that follow applied. With raw_markers (argument
// collection) the file and line markers are left for later.
token_node* body_operand(preprocessor& pp, expansion_frame* frame, bool raw_markers) {
    bool paste = false;
    token_node* node = frame->body_cursor;
    if (node->kind == TOKEN_LOOKAHEAD) {
        paste = true;
        node = frame->body_cursor = token_after(node, frame->body_end);
    }
    token_node* t;
    if (node->kind == TOKEN_IDENTIFIER || node->kind == TOKEN_LCHR || node->kind == TOKEN_LSTR ||
        node->kind == TOKEN_STRINGIZE) {
        t = fetch_operand(pp, frame, paste);
    } else if (!raw_markers && node->kind == TOKEN_CALC_FILE) {
        t = file_token(pp, node);
        frame->body_cursor = token_after(node, frame->body_end);
    } else if (!raw_markers && node->kind == TOKEN_CALC_LINE) {
        t = line_token(pp, node);
        frame->body_cursor = token_after(node, frame->body_end);
    } else {
        t = node;
        frame->body_cursor = token_after(node, frame->body_end);
    }
    while (paste) {
        paste = false;
        token_node* at = frame->body_cursor;
        if (at != nullptr && at->kind == TOKEN_PASTE)
            at = frame->body_cursor = token_after(at, frame->body_end);
        if (at != nullptr && at->kind == TOKEN_LOOKAHEAD) {
            paste = true;
            frame->body_cursor = token_after(at, frame->body_end);
        }
        token_node* right = fetch_operand(pp, frame, paste);
        t = cpp_paste(pp, t, right);
    }
    return t;
}

// ---------------------------------------------------------------------------
// Invocation

// Where the name that starts an invocation came from: A the expansion of an
// argument, B the pending tokens of an argument, C the body or a paste.
enum class origin { ARGUMENT, PENDING, BODY };

// Invocation of macro, named by token, from the stack at *top. True: a frame
// was pushed and delivery goes on from it; false: token is delivered as it
// stands (a token read after it has then been put back).
bool invoke(preprocessor& pp, expansion_frame** top, token_node* token, macro_def* macro,
            origin from) {
    const bool space = token->space_before != 0;
    if (macro->n_formals == OBJECT_LIKE) {
        expansion_frame* frame = frame_push(macro);
        frame->body_cursor = macro->body;
        token_set_space(frame->body_cursor, space);
        macro->state = PROCESSING_BODY;
        frame->previous = *top;
        *top = frame;
        return true;
    }
    cpp_stack_source source(pp, top, space);
    if (!source.lparen_follows()) return false;
    expansion_frame* frame = frame_push(macro);
    cpp_collect_call(pp, source, frame);
    frame->body_cursor = macro->body;
    token_set_space(frame->body_cursor, space);
    expansion_frame* below = *top;
    if (from == origin::PENDING) {
        if (below->top_of_stack != nullptr) frames_idle(below);
        macro->state = PROCESSING_BODY;
    } else {
        macro->state = PROCESSING_BODY;
        if (below->top_of_stack != nullptr) frames_idle(below);
        below->macro->state = PROCESSING_BODY;
    }
    frame->previous = below;
    *top = frame;
    return true;
}

// What one step of delivery came to.
enum class step { TOKEN, PUSHED, FRAME_END };

struct step_result {
    step what;
    token_node* token;
};

// The final check on a token about to be delivered from the body: a macro
// name is invoked unless it is marked or its macro is being expanded.
step_result deliver(preprocessor& pp, expansion_frame** top, token_node* t, origin from) {
    macro_def* macro = startable_macro(t);
    if (macro == nullptr) return {step::TOKEN, t};
    if (macro->state == PROCESSING_BODY) return {step::TOKEN, token_own(t)};
    if (invoke(pp, top, t, macro, from)) return {step::PUSHED, nullptr};
    return {step::TOKEN, t};
}

// Steps 1 to 3 of delivery on the frame at *top: the nested stack, the
// pending tokens, the body. With collecting set, no name is invoked and the
// file and line markers stay as they are (argument collection).
// Inlined into its two callers: the step runs for every token an expansion
// delivers, and one call less per nesting level keeps the engine's cost.
[[gnu::always_inline]] inline step_result frame_step(preprocessor& pp, expansion_frame** top,
                                                     bool collecting) {
    expansion_frame* frame = *top;
    if (frame->top_of_stack != nullptr) {
        token_node* t = nested_next(pp, &frame->top_of_stack);
        if (t->kind != TOKEN_FINISHED) {
            if (collecting) return {step::TOKEN, t};
            macro_def* macro = startable_macro(t);
            if (macro == nullptr) return {step::TOKEN, t};
            if (macro == frame->macro) return {step::TOKEN, token_own(t)};
            // A function-like name its argument left unexpanded.
            if (invoke(pp, top, t, macro, origin::ARGUMENT)) return {step::PUSHED, nullptr};
            return {step::TOKEN, t};
        }
        frame->macro->state = PROCESSING_BODY;
    }
    while (frame->actuals_cursor != nullptr) {
        token_node* t = cpp_take_pending(pp, frame);
        if (t->kind == TOKEN_NULL) continue;
        if (collecting) return {step::TOKEN, t};
        macro_def* macro = startable_macro(t);
        if (macro == nullptr) return {step::TOKEN, t};
        if (macro->state == PROCESSING_BODY) return {step::TOKEN, token_own(t)};
        if (invoke(pp, top, t, macro, origin::PENDING)) return {step::PUSHED, nullptr};
        return {step::TOKEN, t};
    }
    while (frame->body_cursor != nullptr) {
        token_node* node = frame->body_cursor;
        if (node->kind == TOKEN_NULL) {
            frame->body_cursor = token_after(node, frame->body_end);
            continue;
        }
        if (node->kind != TOKEN_IDENTIFIER) {
            // Any kind before the markers of bodies is no operator of the
            // body (the operand of a paste is announced before it): it is
            // delivered as it stands.
            if (cpp_ordinary_body_kind(node->kind) && !fe_switch[FE_NO_SHORTCUTS]) {
                frame->body_cursor = token_after(node, frame->body_end);
                return {step::TOKEN, node};
            }
            token_node* t = body_operand(pp, frame, collecting);
            if (t->kind == TOKEN_NULL) continue;
            if (collecting) return {step::TOKEN, t};
            return deliver(pp, top, t, origin::BODY);
        }
        frame->body_cursor = token_after(node, frame->body_end);
        const int n = cpp_formal_number(node, frame->macro);
        if (n == 0) {
            if (collecting) return {step::TOKEN, node};
            return deliver(pp, top, node, origin::BODY);
        }
        token_node* t = expand_actual(pp, frame, n, node->space_before != 0);
        if (t->kind == TOKEN_FINISHED) continue;
        if (collecting) return {step::TOKEN, t};
        if (cpp_token_names(t, frame->macro)) return {step::TOKEN, token_own(t)};
        return deliver(pp, top, t, origin::BODY);
    }
    return {step::FRAME_END, nullptr};
}

// ---------------------------------------------------------------------------
// Delivery

// Calls of cpp_expand_next on the expansion top under way: memory is
// reclaimed only between two of them, when no token is held elsewhere.
int main_stack_calls = 0;

struct main_stack_call {
    explicit main_stack_call(bool on) : on_(on) {
        if (on_) ++main_stack_calls;
    }
    ~main_stack_call() {
        if (on_) --main_stack_calls;
    }
    main_stack_call(const main_stack_call&) = delete;
    main_stack_call& operator=(const main_stack_call&) = delete;

  private:
    bool on_;
};

}  // namespace

token_node* cpp_expand_next(preprocessor& pp, expansion_frame** top) {
    const bool main_stack = is_main_stack(pp, top);
    if (main_stack && main_stack_calls == 0 && cpp_expansion_records >= cpp_reclaim_at) {
        cpp_expansion_reclaim(pp);
    }
    const main_stack_call call(main_stack);
    for (;;) {
        const step_result r = frame_step(pp, top, false);
        if (r.what == step::TOKEN) return r.token;
        if (r.what == step::PUSHED) continue;
        expansion_frame* frame = *top;
        if (frame->previous == nullptr) {
            frame->macro->state = NOT_PROCESSING_BODY;
            *top = nullptr;
            frame_free(frame);
            return pp.finished_node;
        }
        pop_frame(top);
    }
}

token_node* cpp_next_arg_token(preprocessor& pp, expansion_frame** top) {
    for (;;) {
        const step_result r = frame_step(pp, top, true);
        if (r.what == step::TOKEN) return r.token;
        expansion_frame* frame = *top;
        if (frame->previous == nullptr) {
            frame->macro->state = NOT_PROCESSING_BODY;
            return nullptr;
        }
        pop_frame(top);
    }
}

token_node* cpp_take_pending(preprocessor& pp, expansion_frame* frame) {
    token_node* t = frame->actuals_cursor;
    frame->actuals_cursor = token_after(t, frame->actuals_end);
    while (frame->actuals_cursor == nullptr && frame->body_cursor != nullptr &&
           frame->body_cursor->kind == TOKEN_PASTE) {
        frame->body_cursor = token_after(frame->body_cursor, frame->body_end);
        bool paste = false;
        if (frame->body_cursor != nullptr && frame->body_cursor->kind == TOKEN_LOOKAHEAD) {
            paste = true;
            frame->body_cursor = token_after(frame->body_cursor, frame->body_end);
        }
        token_node* right = fetch_operand(pp, frame, paste);
        t = cpp_paste(pp, t, right);
        if (!paste || frame->actuals_cursor != nullptr) return t;
    }
    return t;
}

token_node* cpp_find_lparen(preprocessor& pp, expansion_frame** top, bool* at_bottom) {
    for (;;) {
        expansion_frame* frame = *top;
        if (frame->top_of_stack != nullptr) {
            token_node* t = nested_next(pp, &frame->top_of_stack);
            if (t->kind != TOKEN_FINISHED) return t;
            frame->macro->state = PROCESSING_BODY;
        }
        token_node* const saved_actuals = frame->actuals_cursor;
        token_node* const saved_actuals_end = frame->actuals_end;
        token_node* const saved_body = frame->body_cursor;
        const auto restore = [&] {
            frame->actuals_cursor = saved_actuals;
            frame->actuals_end = saved_actuals_end;
            frame->body_cursor = saved_body;
        };
        if (saved_actuals != nullptr) {
            token_node* t = cpp_take_pending(pp, frame);
            if (t->kind == TOKEN_LPAREN) return t;
            if (t->kind == TOKEN_NULL) continue;
            restore();
            return nullptr;
        }
        token_node* node = frame->body_cursor;
        if (node == nullptr) {
            if (frame->previous != nullptr) {
                pop_frame(top);
                continue;
            }
            *at_bottom = true;
            return nullptr;
        }
        if (node->kind == TOKEN_NULL) {
            frame->body_cursor = token_after(node, frame->body_end);
            continue;
        }
        if (node->kind == TOKEN_LPAREN) {
            frame->body_cursor = token_after(node, frame->body_end);
            return node;
        }
        if (node->kind == TOKEN_IDENTIFIER) {
            const int n = cpp_formal_number(node, frame->macro);
            // A plain name is no '('; nothing is consumed.
            if (n == 0) return nullptr;
            // An argument's first token is consumed either way: the caller
            // puts it back when it is no '('.
            frame->body_cursor = token_after(node, frame->body_end);
            token_node* t = expand_actual(pp, frame, n, node->space_before != 0);
            if (t->kind == TOKEN_FINISHED) continue;
            return t;
        }
        token_node* t = body_operand(pp, frame, false);
        if (t->kind == TOKEN_NULL) continue;
        if (t->kind == TOKEN_LPAREN) return t;
        restore();
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Operands, pasting and rebuilt constants

token_node* cpp_paste(preprocessor& pp, const token_node* left, const token_node* right) {
    token_node* t = token_new_blank_aux();
    t->space_before = left->space_before;
    if (right->kind == TOKEN_NULL || left->kind == TOKEN_NULL) {
        const token_node* kept = right->kind == TOKEN_NULL ? left : right;
        t->kind = kept->kind;
        t->value = kept->value;
        return t;
    }
    if (const paste_rule* rule = find_paste_rule(left, right)) {
        t->kind = rule->result;
        t->value = kind_text[rule->result];
        return t;
    }
    t->kind = left->kind == TOKEN_IDENTIFIER ? identifier_paste_kind(left, right) : ERROR_TOKEN;
    text_builder text(pp.work_buffer);
    text.add_token(left);
    text.add_token(right);
    t->value = text.enter();
    return t;
}

token_node* cpp_stringize(preprocessor& pp, expansion_frame* frame) {
    const token_node* node = frame->body_cursor;
    cpp_load_actual(pp, frame, node->value);
    text_builder text(pp.work_buffer);
    text.add('"');
    add_actual(text, frame->actuals_cursor, frame->actuals_end, true);
    text.add('"');
    token_node* t = token_new_string_aux();
    t->value = text.enter();
    t->space_before = node->space_before;
    frame->actuals_cursor = nullptr;
    frame->body_cursor = token_after(node, frame->body_end);
    return t;
}

token_node* cpp_join_constant(preprocessor& pp, expansion_frame* frame, bool* paste) {
    const token_node* open = frame->body_cursor;
    const bool is_string = open->kind == TOKEN_LSTR;
    const token_kind close = is_string ? TOKEN_RSTR : TOKEN_RCHR;
    const char quote = is_string ? '"' : '\'';
    text_builder text(pp.work_buffer);
    const token_node* node = open->next;
    if (node != nullptr && node->kind == TOKEN_ELL) {
        text.add('L');
        node = node->next;
    }
    text.add(quote);
    for (; node != nullptr && node->kind != close; node = node->next) {
        switch (node->kind) {
            case TOKEN_STRINGIZE:
            case TOKEN_CHARIZE: {
                const actual_arg* actual = actual_nth(frame->actuals, node->value);
                if (actual != nullptr) add_actual(text, actual->tokens, actual->end, false);
                break;
            }
            case TOKEN_LOOKAHEAD:
                *paste = true;
                break;
            case TOKEN_STRINGCONST:
            case TOKEN_CHARCONST:
                // A piece: its text between its two quotes.
                if (text_length(node->value) >= 2) {
                    text.add(text_string(node->value) + 1, text_length(node->value) - 2);
                }
                break;
            default:
                break;
        }
    }
    text.add(quote);
    frame->body_cursor = node != nullptr ? token_after(node, frame->body_end) : nullptr;
    token_node* t = token_copy_aux(open);
    t->kind = is_string ? TOKEN_STRINGCONST : TOKEN_CHARCONST;
    t->value = text.enter();
    t->formal_index = 0;
    t->next = nullptr;
    return t;
}

void cpp_push_back(expansion_frame** top, token_node* token) {
    macro_def* holder = macro_anonymous();
    token_node* copy = token_copy_aux(token);
    copy->next = nullptr;
    copy->formal_index = 0;
    holder->body = copy;
    expansion_frame* frame = frame_push(holder);
    frame->body_cursor = copy;
    expansion_frame* below = *top;
    if (below->top_of_stack != nullptr) frames_idle(below);
    below->macro->state = PROCESSING_BODY;
    frame->previous = below;
    *top = frame;
}

void cpp_load_actual(preprocessor& pp, expansion_frame* frame, int n) {
    const actual_arg* actual = actual_nth(frame->actuals, n);
    const bool found = actual != nullptr && actual->tokens != nullptr;
    frame->actuals_cursor = found ? actual->tokens : pp.null_node;
    frame->actuals_end = found ? actual->end : nullptr;
}

int cpp_formal_number(token_node* node, const macro_def* macro) {
    if (node->formal_index >= 0) return node->formal_index;
    const int number = cpp_parameter_number(macro, node->value);
    // The cache is a signed byte: a parameter numbered past 127 is looked
    // up again each time.
    if (number <= INT8_MAX) node->formal_index = static_cast<int8_t>(number);
    return number;
}

}  // namespace qrx
