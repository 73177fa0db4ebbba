// Constant expressions of #if and #elif: the token reader that expands
// macros and applies `defined`, number and character-constant conversion,
// and the recursive-descent evaluator in 32-bit arithmetic with signedness;
// also the start of macro expansions on directive lines.
#include "cpp/expression.h"

#include <array>
#include <string_view>

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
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

// A 32-bit pattern and whether it reads as signed (two's complement) or
// unsigned.
struct expr_value {
    uint32_t bits;
    bool is_signed;
};

constexpr expr_value signed_zero = {0, true};

// The evaluator's state, reset at the start of each expression.
struct expr_state {
    token_kind kind;  // current token
    si_position position;
    text_handle handle;
    expr_value constant;  // meaning of a current TOKEN_LONGCONST
    bool error_reported;
    // Operands being parsed whose value is unused, plus one for the first
    // message reported: while it is above zero division by zero is silent.
    uint16_t skip_depth;
    text_handle defined_name;
    // Operand nesting (parentheses, prefix operators, ?: chains) of the
    // parse in progress; bounded so that no line can exhaust the stack.
    int nesting;
};

// Far beyond any real expression; past it the expression is refused with an
// error that names the limit.
constexpr int MAX_EXPRESSION_NESTING = 2000;

expr_state expr;

// The once-per-expression rule: only the first such message of an
// expression is reported, and it silences division by zero from then on.
// A malformed expression is an error with GNU cpp's severities; an
// overflowing constant stays a warning.
void report_once(const char* text, si_position position, bool malformed = true) {
    if (expr.error_reported) return;
    msg_report(text, "", position,
               malformed ? cpp_gnu_error_severity() : msg_severity{MSG_WARNING});
    expr.error_reported = true;
    ++expr.skip_depth;
}

// Vertical white space among a call's arguments, under the same rule.
void report_vertical_once(si_position position) {
    if (expr.error_reported) return;
    cpp_report_vertical_whitespace(position);
    expr.error_reported = true;
    ++expr.skip_depth;
}

void set_constant(uint32_t bits, bool is_signed) {
    expr.kind = TOKEN_LONGCONST;
    expr.constant = {bits, is_signed};
}

// Character constant: the code of the character after the opening quote,
// sign-extended from 8 bits; escapes are not interpreted; '' is 0.
void char_constant(const char* text, uint32_t length) {
    const int8_t code = length > 2 ? static_cast<int8_t>(text[1]) : 0;
    set_constant(static_cast<uint32_t>(static_cast<int32_t>(code)), true);
}

// Value of a digit in base, or -1 when the character is none.
int digit_value(char c, uint32_t base) {
    int d = -1;
    if (c >= '0' && c <= '9') {
        d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
    }
    return d >= 0 && static_cast<uint32_t>(d) < base ? d : -1;
}

// True when appending digit d to v exceeds what the base's constants hold.
bool digit_overflows(uint32_t v, int d, uint32_t base) {
    switch (base) {
        case 16:
            return v > 0x0FFFFFFFu;
        case 8:
            return v > 0x1FFFFFFFu;
        default:
            return v > 429496729u || (v == 429496729u && d > 5);
    }
}

const char* overflow_message(uint32_t base) {
    switch (base) {
        case 16:
            return "hex constant value too large";
        case 8:
            return "octal constant value too large";
        default:
            return "decimal constant value too large";
    }
}

// Sets the constant from the text of a number the lexer classified as
// octal, hexadecimal or decimal.
void cpp_convert_number(const char* text, uint32_t length) {
    // Up to nine decimal digits and nothing else: no suffix, no overflow.
    if (length <= 9 && text[0] >= '1' && text[0] <= '9') {
        uint32_t v = 0;
        uint32_t i = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
        if (i == length) {
            set_constant(v, true);
            return;
        }
    }
    uint32_t base = 10;
    uint32_t i = 0;
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (length >= 1 && text[0] == '0') {
        base = 8;
        i = 1;
    }
    uint32_t v = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == 'u' || c == 'U') {
            set_constant(v, false);
            return;
        }
        const int d = digit_value(c, base);
        if (d < 0) continue;  // l, L, and splice characters kept in the text
        if (digit_overflows(v, d, base)) report_once(overflow_message(base), expr.position, false);
        v = v * base + static_cast<uint32_t>(d);
    }
    set_constant(v, v <= 0x7FFFFFFFu);
}

// An identifier token's text as the evaluator sees it; false when the
// dollar split leaves an error token (then made current).
bool identifier_text(preprocessor& pp, token_kind kind, si_position position, const char*& text,
                     uint32_t& length) {
    text = si_text();
    length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL &&
        cpp_split_dollar(pp, text, length, position) == ERROR_TOKEN) {
        expr.kind = ERROR_TOKEN;
        expr.handle = text_enter(text, length);
        return false;
    }
    return true;
}

bool is_identifier_kind(token_kind kind) {
    return kind == TOKEN_IDENTIFIER || kind == TOKEN_IDENTIFIER_BNL || kind == TOKEN_IDENTIFIER_DOL;
}

// Next token for `defined`: blanks, splices and comments passed over,
// vertical white space reported until a message of the expression. A
// comment that runs into the end of the file is marked on the token.
cpp_line_token defined_token(preprocessor& pp) {
    const cpp_line_vertical vertical =
        expr.error_reported ? cpp_line_vertical::QUIET : cpp_line_vertical::AT_TOKEN;
    cpp_directive_line line{pp,
                            {.vertical = vertical, .give_back_end = false, .marks_resume = true}};
    return line.next();
}

// The name of a `defined` operand: its handle, or 0 when the token is no
// identifier (a dollar split that leaves an error token counts as none).
text_handle defined_operand(preprocessor& pp, token_kind kind, si_position position) {
    if (!is_identifier_kind(kind)) return 0;
    const char* text = si_text();
    uint32_t length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL &&
        cpp_split_dollar(pp, text, length, position) == ERROR_TOKEN) {
        return 0;
    }
    return text_enter(text, length);
}

// After the identifier `defined`: `defined NAME` or `defined ( NAME )`.
// Anything else gives 0 silently and the input is read again from the
// first token after `defined`.
void cpp_defined_operator(preprocessor& pp) {
    set_constant(0, true);
    cpp_line_token t = defined_token(pp);
    if (t.unended_comment) return;
    // Where reading starts again when the operand is refused: after
    // `defined`, or after the last vertical white space, so that it is not
    // reported twice.
    si_place restart = t.resume;
    const auto take = [&t, &restart, &pp]() {
        t = defined_token(pp);
        if (t.after_vertical) restart = t.resume;
        return !t.unended_comment;
    };
    bool parenthesised = false;
    if (t.kind == TOKEN_LPAREN) {
        parenthesised = true;
        if (!take()) return;
    }
    expr.defined_name = defined_operand(pp, t.kind, t.position);
    if (expr.defined_name != 0 && parenthesised) {
        if (!take()) return;
        if (t.kind != TOKEN_RPAREN) expr.defined_name = 0;
    }
    if (expr.defined_name == 0) {
        si_return_to(restart);
        return;
    }
    set_constant(macro_lookup(expr.defined_name) != nullptr ? 1 : 0, true);
}

// The value of an object-like macro whose body is one number, made current
// as its expansion would make it; false for any other macro, or with the
// shortcuts off.
bool number_macro(preprocessor& pp, const macro_def* macro, si_position position) {
    const token_node* body = macro->body;
    if (fe_switch[FE_NO_SHORTCUTS] || body == nullptr || body->next != nullptr ||
        body->value == 0) {
        return false;
    }
    if (body->kind != TOKEN_DECCONST && body->kind != TOKEN_OCTCONST &&
        body->kind != TOKEN_HEXCONST) {
        return false;
    }
    pp.invocation_position = position;
    expr.handle = body->value;
    cpp_convert_number(text_string(body->value), text_length(body->value));
    return true;
}

// An identifier read from the line: `defined`, a macro whose expansion
// starts (true: read on from it), or the constant 0.
bool line_identifier(preprocessor& pp, token_kind kind, si_position position) {
    const char* text;
    uint32_t length;
    if (!identifier_text(pp, kind, position, text, length)) return false;
    if (std::string_view(text, length) == "defined") {
        cpp_defined_operator(pp);
        return false;
    }
    macro_def* macro = macro_lookup(text_enter(text, length));
    if (macro == nullptr) {
        set_constant(0, true);
        return false;
    }
    if (macro->n_formals == OBJECT_LIKE) {
        if (number_macro(pp, macro, position)) return false;
        cpp_start_directive_expansion(pp, macro, position);
        return true;
    }
    // The call's messages follow the once-per-expression rule; vertical
    // white space before its '(' is reported until the expression has a
    // message, and marks none itself.
    cpp_line_source source(
        pp, {.warning = [](const char* text, si_position at) { report_once(text, at); },
             .vertical = report_vertical_once,
             .vertical_before_lparen = !expr.error_reported});
    if (!source.lparen_follows()) {
        set_constant(0, true);
        return false;
    }
    cpp_start_directive_expansion(pp, macro, position);
    cpp_collect_call(pp, source, pp.expansion_top);
    return true;
}

// A token of the expansion top made current; false when the expansion is
// used up. The position stays that of the last token read from the line.
bool expansion_token(preprocessor& pp) {
    const token_node* node = cpp_expand_next(pp, &pp.expansion_top);
    const char* text = node->value != 0 ? text_string(node->value) : "";
    const uint32_t length = node->value != 0 ? text_length(node->value) : 0;
    expr.handle = node->value;
    switch (node->kind) {
        case TOKEN_FINISHED:
            return false;
        case TOKEN_IDENTIFIER:
            set_constant(0, true);
            return true;
        case TOKEN_OCTCONST:
        case TOKEN_HEXCONST:
        case TOKEN_DECCONST:
            cpp_convert_number(text, length);
            return true;
        case TOKEN_CHARCONST:
            char_constant(text, length);
            return true;
        default:
            expr.kind = node->kind;
            return true;
    }
}

// Makes the next token current: from the expansion top while there is
// one, else from the line. The end-of-file character is given back, so
// whoever reads next meets it again.
void cpp_expression_token(preprocessor& pp) {
    for (;;) {
        if (pp.expansion_top != nullptr && expansion_token(pp)) return;
        cpp_directive_line line(pp);
        const cpp_line_token t = line.next();
        const token_kind kind = t.kind;
        const si_position position = t.position;
        expr.position = position;
        expr.handle = 0;
        switch (kind) {
            case TOKEN_END_OF_FILE:
                expr.kind = kind;
                return;
            case TOKEN_IDENTIFIER:
            case TOKEN_IDENTIFIER_BNL:
            case TOKEN_IDENTIFIER_DOL:
                if (line_identifier(pp, kind, position)) continue;
                return;
            case TOKEN_OCTCONST:
            case TOKEN_HEXCONST:
            case TOKEN_DECCONST:
            case TOKEN_OCTCONST_BNL:
            case TOKEN_HEXCONST_BNL:
            case TOKEN_DECCONST_BNL:
                cpp_convert_number(t.text(), t.length());
                return;
            case TOKEN_CHARCONST:
            case TOKEN_CHARCONST_BNL: {
                const char* text = t.text();
                uint32_t length = t.length();
                if (kind == TOKEN_CHARCONST_BNL) {
                    cpp_constant_splices(pp, text, length);
                } else if (pp.options.string_trigraphs) {
                    cpp_constant_trigraphs(pp, text, length);
                }
                char_constant(text, length);
                return;
            }
            default:
                expr.kind = kind;
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// The grammar. Each routine parses from the current token and leaves the
// token after what it parsed current.

expr_value parse_conditional(preprocessor& pp);

expr_value apply_unary(token_kind op, expr_value v) {
    switch (op) {
        case TOKEN_DASH:
            return {0u - v.bits, v.is_signed};
        case TOKEN_TILDE:
            return {~v.bits, v.is_signed};
        case TOKEN_EXCL:
            return {v.bits == 0 ? 1u : 0u, true};
        default:
            return v;  // unary plus
    }
}

expr_value parse_primary(preprocessor& pp) {
    switch (expr.kind) {
        case TOKEN_LONGCONST: {
            const expr_value v = expr.constant;
            cpp_expression_token(pp);
            return v;
        }
        case TOKEN_LPAREN: {
            cpp_expression_token(pp);
            const expr_value v = parse_conditional(pp);
            if (expr.kind == TOKEN_RPAREN) {
                cpp_expression_token(pp);
            } else {
                report_once("missing right parenthesis", expr.position);
            }
            return v;
        }
        case TOKEN_NEWLINE:
        case TOKEN_END_OF_FILE:
            report_once("syntax error in constant expression", expr.position);
            return signed_zero;
        default:
            report_once("syntax error in constant expression", expr.position);
            cpp_expression_token(pp);
            return signed_zero;
    }
}

// The nesting limit was reached: an error (the expression, and with it the
// group, is not what it says), in place of the once-per-expression message.
void report_nesting_limit() {
    if (expr.error_reported) return;
    msg_report("constant expression nested too deeply, the limit is 2000 levels", "", expr.position,
               MSG_ERROR);
    expr.error_reported = true;
    ++expr.skip_depth;
}

// An operand one level deeper (inside a prefix operator or a parenthesis,
// or a ?: operand); past the bound it is refused and not read.
template <typename Parse>
expr_value parse_nested(Parse parse) {
    if (expr.nesting >= MAX_EXPRESSION_NESTING) {
        report_nesting_limit();
        return signed_zero;
    }
    ++expr.nesting;
    const expr_value v = parse();
    --expr.nesting;
    return v;
}

expr_value parse_unary_nested(preprocessor& pp);

expr_value parse_unary(preprocessor& pp) {
    return parse_nested([&pp] { return parse_unary_nested(pp); });
}

expr_value parse_unary_nested(preprocessor& pp) {
    const token_kind op = expr.kind;
    if (op != TOKEN_DASH && op != TOKEN_EXCL && op != TOKEN_PLUS && op != TOKEN_TILDE) {
        return parse_primary(pp);
    }
    cpp_expression_token(pp);
    return apply_unary(op, parse_unary(pp));
}

// Binding strength of the binary operators below && (higher binds
// tighter); 0 for every other kind.
int binary_level(token_kind kind) {
    switch (kind) {
        case TOKEN_BAR:
            return 1;
        case TOKEN_UP:
            return 2;
        case TOKEN_AMP:
            return 3;
        case TOKEN_EQEQ:
        case TOKEN_EXCLEQ:
            return 4;
        case TOKEN_LT:
        case TOKEN_GT:
        case TOKEN_LTEQ:
        case TOKEN_GTEQ:
            return 5;
        case TOKEN_LTLT:
        case TOKEN_GTGT:
            return 6;
        case TOKEN_PLUS:
        case TOKEN_DASH:
            return 7;
        case TOKEN_STAR:
        case TOKEN_SLASH:
        case TOKEN_PCT:
            return 8;
        default:
            return 0;
    }
}

expr_value truth(bool b) {
    return {b ? 1u : 0u, true};
}

// Division and remainder; a zero divisor gives 0 and is reported only
// when the value is used and nothing was reported before.
expr_value divide(token_kind op, expr_value l, expr_value r, bool both_signed) {
    if (r.bits == 0) {
        if (expr.skip_depth == 0) {
            cpp_gnu_error("division by zero in expression", expr.position);
            expr.error_reported = true;
            ++expr.skip_depth;
        }
        return signed_zero;
    }
    if (!both_signed) return {op == TOKEN_SLASH ? l.bits / r.bits : l.bits % r.bits, false};
    const int32_t a = static_cast<int32_t>(l.bits);
    const int32_t b = static_cast<int32_t>(r.bits);
    // The one quotient that does not fit: -2147483648 / -1 wraps to itself.
    if (a == INT32_MIN && b == -1) return {op == TOKEN_SLASH ? l.bits : 0u, true};
    return {static_cast<uint32_t>(op == TOKEN_SLASH ? a / b : a % b), true};
}

expr_value apply_binary(token_kind op, expr_value l, expr_value r) {
    const bool both = l.is_signed && r.is_signed;
    const int32_t sl = static_cast<int32_t>(l.bits);
    const int32_t sr = static_cast<int32_t>(r.bits);
    const uint32_t count = r.bits & 31u;
    switch (op) {
        case TOKEN_STAR:
            return {l.bits * r.bits, both};
        case TOKEN_PLUS:
            return {l.bits + r.bits, both};
        case TOKEN_DASH:
            return {l.bits - r.bits, both};
        case TOKEN_SLASH:
        case TOKEN_PCT:
            return divide(op, l, r, both);
        case TOKEN_LTLT:
            return {l.bits << count, l.is_signed};
        case TOKEN_GTGT:
            if (l.is_signed) return {static_cast<uint32_t>(sl >> count), true};
            return {l.bits >> count, false};
        case TOKEN_LT:
            return truth(both ? sl < sr : l.bits < r.bits);
        case TOKEN_GT:
            return truth(both ? sl > sr : l.bits > r.bits);
        case TOKEN_LTEQ:
            return truth(both ? sl <= sr : l.bits <= r.bits);
        case TOKEN_GTEQ:
            return truth(both ? sl >= sr : l.bits >= r.bits);
        case TOKEN_EQEQ:
            return truth(l.bits == r.bits);
        case TOKEN_EXCLEQ:
            return truth(l.bits != r.bits);
        case TOKEN_AMP:
            return {l.bits & r.bits, both};
        case TOKEN_UP:
            return {l.bits ^ r.bits, both};
        default:
            return {l.bits | r.bits, both};  // TOKEN_BAR
    }
}

// Bitwise or down to multiplicative, left-associative, by precedence
// climbing over binary_level.
expr_value parse_binary(preprocessor& pp, int min_level) {
    expr_value l = parse_unary(pp);
    for (;;) {
        const token_kind op = expr.kind;
        const int level = binary_level(op);
        if (level == 0 || level < min_level) return l;
        cpp_expression_token(pp);
        const expr_value r = parse_binary(pp, level + 1);
        l = apply_binary(op, l, r);
    }
}

// An operand whose value is not used: parsed so that the line is read and
// its syntax checked, with division by zero silenced.
template <typename Parse>
void parse_unused(Parse parse) {
    ++expr.skip_depth;
    parse();
    --expr.skip_depth;
}

expr_value parse_logical_and(preprocessor& pp) {
    expr_value l = parse_binary(pp, 1);
    while (expr.kind == TOKEN_AMPAMP) {
        cpp_expression_token(pp);
        if (l.bits == 0) {
            parse_unused([&pp] { return parse_binary(pp, 1); });
            l = signed_zero;
        } else {
            l = truth(parse_binary(pp, 1).bits != 0);
        }
    }
    return l;
}

expr_value parse_logical_or(preprocessor& pp) {
    expr_value l = parse_logical_and(pp);
    while (expr.kind == TOKEN_BARBAR) {
        cpp_expression_token(pp);
        if (l.bits != 0) {
            parse_unused([&pp] { return parse_logical_and(pp); });
            l = truth(true);
        } else {
            l = truth(parse_logical_and(pp).bits != 0);
        }
    }
    return l;
}

expr_value parse_conditional(preprocessor& pp) {
    const expr_value c = parse_logical_or(pp);
    if (expr.kind != TOKEN_QUESTION) return c;
    cpp_expression_token(pp);
    const bool take_first = c.bits != 0;
    expr_value result = signed_zero;
    // Both operands are conditionals themselves: a chain nests one level
    // per operator.
    const auto operand = [&pp] { return parse_nested([&pp] { return parse_conditional(pp); }); };
    if (take_first) {
        result = operand();
    } else {
        parse_unused(operand);
    }
    if (expr.kind != TOKEN_COLON) {
        report_once("missing colon for conditional expression", expr.position);
        return result;
    }
    cpp_expression_token(pp);
    if (take_first) {
        parse_unused(operand);
    } else {
        result = operand();
    }
    return result;
}

// What follows the expression must be the end of the line; the newline is
// given back.
void expression_end_check(preprocessor& pp) {
    for (;;) {
        switch (expr.kind) {
            case TOKEN_NEWLINE:
                si_back_up(1);
                return;
            case TOKEN_END_OF_FILE:
                report_once("file ends in unfinished pp directive", expr.position);
                return;
            default:
                // As on every directive line, a token from the sequence-number
                // field on is ignored, not diagnosed.
                if (expr.position.column < pp.options.fixed_line_length) {
                    report_once("illegal token on pp directive line", expr.position);
                }
                cpp_expression_token(pp);
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// The quick evaluator: a whole line read once from the buffer, made of
// decimal numbers of up to nine digits, 0, names that are no macro or an
// object-like macro whose body is such a number, `defined`, parentheses,
// the prefix operators and the binary ones from || to *, evaluated by
// operator precedence on two small stacks. It declines (false, nothing
// read) wherever the full evaluator could report anything or the lexer
// could read the bytes differently: then the full evaluator reads the line.

// The value of a number spelling that converts without a message and
// reads the same in every base: 0, or up to nine decimal digits.
bool quick_number(const char* text, uint32_t length, expr_value* v) {
    if (length == 1 && text[0] == '0') {
        *v = signed_zero;
        return true;
    }
    if (length > 9 || text[0] < '1' || text[0] > '9') return false;
    uint32_t bits = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        bits = bits * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    *v = {bits, true};
    return true;
}

// The macro of a name, or none; looked up without entering the name (the
// caller leaves the text table's trace off).
const macro_def* quick_macro(const char* text, uint32_t length) {
    if (!macro_name_possible(text, length)) return nullptr;
    return macro_lookup(text_find(text, length));
}

// Byte classes of the quick evaluator.
enum quick_byte : uint8_t {
    QB_OTHER,  // anything the quick evaluator leaves to the lexer
    QB_BLANK,
    QB_NAME,   // starts or continues a name
    QB_DIGIT,  // continues a name too
    QB_LINE_FEED,
    QB_OPERATOR,
};

constexpr std::array<uint8_t, 256> make_quick_bytes() {
    std::array<uint8_t, 256> t{};
    t[' '] = t['\t'] = QB_BLANK;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = QB_NAME;
    t['_'] = QB_NAME;
    for (int c = '0'; c <= '9'; ++c) t[c] = QB_DIGIT;
    t['\n'] = QB_LINE_FEED;
    for (const unsigned char c : std::string_view("()!~*/%+-<>=&|^")) t[c] = QB_OPERATOR;
    return t;
}
constexpr std::array<uint8_t, 256> quick_bytes = make_quick_bytes();

// Bytes that may follow a name or a number: they start a token of their own
// and cannot join the one before (no name character, '.', '$', quote,
// backslash, '?' or NUL).
constexpr std::array<bool, 256> make_quick_token_ends() {
    std::array<bool, 256> t{};
    for (const unsigned char c : std::string_view(" \t\n()!~*/%+-<>=&|^,:;#")) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> quick_token_ends = make_quick_token_ends();

// Binding strength of a binary operator on the quick evaluator's stack:
// || and && below binary_level's operators.
int quick_level(token_kind op) {
    switch (op) {
        case TOKEN_BARBAR:
            return 1;
        case TOKEN_AMPAMP:
            return 2;
        default:
            return binary_level(op) + 2;
    }
}

constexpr int QUICK_STACK = 32;

struct quick_eval {
    const unsigned char* s = nullptr;
    size_t at = 0;
    std::array<expr_value, QUICK_STACK> values;
    int n_values = 0;
    // Pending operators: binary ones, prefix ones and '(' (TOKEN_LPAREN).
    struct pending {
        token_kind op;
        int8_t level;  // of a binary operator; 0 for '(' and -1 for a prefix one
    };
    std::array<pending, QUICK_STACK> ops;
    int n_ops = 0;
    // Where the last number macro was read: the expansion it stands for
    // would have been invoked there.
    size_t invoked_at = 0;
    bool invoked = false;

    void skip_blanks() {
        while (quick_bytes[s[at]] == QB_BLANK) ++at;
    }

    // A name or number from s[at], which is in class first; its length, or 0
    // when the byte after it could join it.
    uint32_t word_length() const {
        size_t i = at + 1;
        while (quick_bytes[s[i]] == QB_NAME || quick_bytes[s[i]] == QB_DIGIT) ++i;
        return quick_token_ends[s[i]] ? static_cast<uint32_t>(i - at) : 0;
    }

    // Pushes an operand and applies the prefix operators waiting for it.
    bool push_value(expr_value v) {
        while (n_ops > 0 && ops[n_ops - 1].level < 0) v = apply_unary(ops[--n_ops].op, v);
        if (n_values == QUICK_STACK) return false;
        values[n_values++] = v;
        return true;
    }

    // Applies the binary operator on top of the stack; false on a division
    // by zero, which the full evaluator reports or not.
    bool reduce() {
        const token_kind op = ops[--n_ops].op;
        const expr_value r = values[--n_values];
        expr_value& l = values[n_values - 1];
        switch (op) {
            case TOKEN_AMPAMP:
                l = l.bits == 0 ? signed_zero : truth(r.bits != 0);
                return true;
            case TOKEN_BARBAR:
                l = l.bits != 0 ? truth(true) : truth(r.bits != 0);
                return true;
            case TOKEN_SLASH:
            case TOKEN_PCT:
                if (r.bits == 0) return false;
                break;
            default:
                break;
        }
        l = apply_binary(op, l, r);
        return true;
    }

    bool push_op(token_kind op, int8_t level) {
        if (n_ops == QUICK_STACK) return false;
        ops[n_ops++] = {op, level};
        return true;
    }

    // `defined NAME` or `defined ( NAME )`, s[at] just after `defined`.
    bool defined_operand() {
        skip_blanks();
        const bool parenthesised = s[at] == '(';
        if (parenthesised) {
            ++at;
            skip_blanks();
        }
        if (quick_bytes[s[at]] != QB_NAME) return false;
        const uint32_t length = word_length();
        if (length == 0) return false;
        const expr_value v = truth(quick_macro(reinterpret_cast<const char*>(s + at), length));
        at += length;
        if (parenthesised) {
            skip_blanks();
            if (s[at] != ')') return false;
            ++at;
        }
        return push_value(v);
    }

    // A name at s[at]: `defined`, a name that is no macro, or a number macro.
    bool name() {
        const uint32_t length = word_length();
        if (length == 0) return false;
        const char* text = reinterpret_cast<const char*>(s + at);
        if (std::string_view(text, length) == "defined") {
            at += length;
            return defined_operand();
        }
        const macro_def* macro = quick_macro(text, length);
        expr_value v = signed_zero;
        if (macro != nullptr) {
            const token_node* body = macro->body;
            if (macro->n_formals != OBJECT_LIKE || body == nullptr || body->next != nullptr ||
                body->value == 0 ||
                (body->kind != TOKEN_DECCONST && body->kind != TOKEN_OCTCONST) ||
                !quick_number(text_string(body->value), text_length(body->value), &v)) {
                return false;
            }
            invoked = true;
            invoked_at = at;
        }
        at += length;
        return push_value(v);
    }

    // An operand, or prefix operators and parentheses before one.
    bool operand(bool* done) {
        *done = false;
        skip_blanks();
        const unsigned char c = s[at];
        switch (quick_bytes[c]) {
            case QB_NAME:
                *done = true;
                return name();
            case QB_DIGIT: {
                const uint32_t length = word_length();
                expr_value v;
                if (length == 0 || !quick_number(reinterpret_cast<const char*>(s + at), length, &v))
                    return false;
                at += length;
                *done = true;
                return push_value(v);
            }
            case QB_OPERATOR:
                break;
            default:
                return false;
        }
        const unsigned char d = s[at + 1];
        token_kind op;
        switch (c) {
            case '(':
                ++at;
                return push_op(TOKEN_LPAREN, 0);
            case '!':
                if (d == '=') return false;
                op = TOKEN_EXCL;
                break;
            case '~':
                op = TOKEN_TILDE;
                break;
            case '-':
                if (d == '-' || d == '=' || d == '>') return false;
                op = TOKEN_DASH;
                break;
            case '+':
                if (d == '+' || d == '=') return false;
                op = TOKEN_PLUS;
                break;
            default:
                return false;
        }
        ++at;
        return push_op(op, -1);
    }

    // The binary operator at s[at] and its length; false for anything else.
    bool binary_operator(token_kind* op, uint32_t* length) const {
        const unsigned char c = s[at];
        const unsigned char d = s[at + 1];
        *length = 1;
        switch (c) {
            case '*':
                *op = TOKEN_STAR;
                return d != '=';
            case '/':
                *op = TOKEN_SLASH;
                return d != '=' && d != '*';
            case '%':
                *op = TOKEN_PCT;
                return d != '=';
            case '^':
                *op = TOKEN_UP;
                return d != '=';
            case '+':
                *op = TOKEN_PLUS;
                return d != '=' && d != '+';
            case '-':
                *op = TOKEN_DASH;
                return d != '=' && d != '-' && d != '>';
            case '=':
                *op = TOKEN_EQEQ;
                *length = 2;
                return d == '=';
            case '!':
                *op = TOKEN_EXCLEQ;
                *length = 2;
                return d == '=';
            case '<':
            case '>': {
                const bool lt = c == '<';
                if (d == '=') {
                    *op = lt ? TOKEN_LTEQ : TOKEN_GTEQ;
                    *length = 2;
                    return true;
                }
                if (d == c) {
                    *op = lt ? TOKEN_LTLT : TOKEN_GTGT;
                    *length = 2;
                    return s[at + 2] != '=';
                }
                *op = lt ? TOKEN_LT : TOKEN_GT;
                return true;
            }
            case '&':
            case '|': {
                const bool amp = c == '&';
                if (d == '=') return false;
                if (d == c) {
                    *op = amp ? TOKEN_AMPAMP : TOKEN_BARBAR;
                    *length = 2;
                    return true;
                }
                *op = amp ? TOKEN_AMP : TOKEN_BAR;
                return true;
            }
            default:
                return false;
        }
    }

    // Evaluates from s[0]; false where it declines. *end is where the
    // line-end token (blanks and the line feed) begins, *line_feed where its
    // line feed stands.
    bool run(expr_value* result, size_t* end, size_t* line_feed) {
        for (;;) {
            // Operands, each with the prefix operators and parentheses
            // before it.
            for (bool done = false; !done;) {
                if (!operand(&done)) return false;
            }
            // Closing parentheses, then a binary operator or the line's end.
            for (;;) {
                *end = at;
                skip_blanks();
                if (s[at] != ')') break;
                while (n_ops > 0 && ops[n_ops - 1].op != TOKEN_LPAREN) {
                    if (!reduce()) return false;
                }
                if (n_ops == 0) return false;
                --n_ops;
                ++at;
                const expr_value v = values[--n_values];
                if (!push_value(v)) return false;
            }
            if (s[at] == '\n') break;
            token_kind op;
            uint32_t length;
            if (!binary_operator(&op, &length)) return false;
            const auto level = static_cast<int8_t>(quick_level(op));
            while (n_ops > 0 && ops[n_ops - 1].level >= level) {
                if (!reduce()) return false;
            }
            at += length;
            if (!push_op(op, level)) return false;
        }
        while (n_ops > 0) {
            if (ops[n_ops - 1].op == TOKEN_LPAREN || !reduce()) return false;
        }
        *line_feed = at;
        *result = values[0];
        return true;
    }
};

// The whole line evaluated quickly into *value and read up to its line
// feed, which is left unread; false (nothing read) where the full
// evaluator must read it.
bool quick_condition(preprocessor& pp, bool* value) {
    if (fe_switch[FE_TEXT_TRACE] || pp.expansion_top != nullptr) return false;
    const si_run run = si_buffered_run();
    if (run.length == 0) return false;
    quick_eval q;
    q.s = run.bytes;
    expr_value v;
    size_t end = 0;
    size_t line_feed = 0;
    // The NUL after the buffered data stops every scan.
    if (!q.run(&v, &end, &line_feed) || !cpp_quick_line_allowed(line_feed)) return false;
    if (q.invoked) {
        si_get_position(&pp.invocation_position);
        pp.invocation_position.column =
            static_cast<uint16_t>(pp.invocation_position.column + q.invoked_at);
    }
    cpp_quick_read_to(end, line_feed);
    *value = v.bits != 0;
    return true;
}

}  // namespace

bool cpp_quick_evaluate_condition(preprocessor& pp, bool* value) {
    return quick_condition(pp, value);
}

bool cpp_evaluate_condition(preprocessor& pp, bool* quick) {
    bool value = false;
    const bool taken = quick_condition(pp, &value);
    if (quick != nullptr) *quick = taken;
    if (taken) return value;
    expr.error_reported = false;
    expr.skip_depth = 0;
    expr.defined_name = 0;
    cpp_expression_token(pp);
    if (expr.kind == TOKEN_NEWLINE) {
        cpp_gnu_error("missing conditional expression", expr.position);
        si_back_up(1);
        return false;
    }
    const expr_value v = parse_conditional(pp);
    expression_end_check(pp);
    return v.bits != 0;
}

void cpp_start_directive_expansion(preprocessor& pp, macro_def* macro, si_position invocation) {
    pp.invocation_position = invocation;
    cpp_start_expansion(pp, macro);
}

}  // namespace qrx
