// Constant expressions of #if and #elif: the token reader that expands
// macros and applies `defined`, number and character-constant conversion,
// and the recursive-descent evaluator in 32-bit arithmetic with signedness;
// also the start of macro expansions on directive lines and their arguments.
#include "cpp/expression.h"

#include <string_view>

#include "cpp/char_level.h"
#include "cpp/diagnostics.h"
#include "cpp/directive_line.h"
#include "cpp/expand.h"
#include "cpp/macro_call.h"
#include "cpp/records.h"
#include "cpp/state.h"
#include "toolkit/lex/lex.h"
#include "toolkit/msg/msg.h"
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
    bool evaluating;  // inside cpp_evaluate_condition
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

si_position input_position() {
    si_position position;
    si_get_position(&position);
    return position;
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
bool identifier_text(token_kind kind, si_position position, const char*& text, uint32_t& length) {
    text = si_text();
    length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL && cpp_split_dollar(text, length, position) == ERROR_TOKEN) {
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
cpp_line_token defined_token() {
    const cpp_line_vertical vertical =
        expr.error_reported ? cpp_line_vertical::QUIET : cpp_line_vertical::AT_TOKEN;
    cpp_directive_line line{{.vertical = vertical, .give_back_end = false}};
    return line.next();
}

// The name of a `defined` operand: its handle, or 0 when the token is no
// identifier (a dollar split that leaves an error token counts as none).
text_handle defined_operand(token_kind kind, si_position position) {
    if (!is_identifier_kind(kind)) return 0;
    const char* text = si_text();
    uint32_t length = si_text_length();
    if (kind == TOKEN_IDENTIFIER_DOL && cpp_split_dollar(text, length, position) == ERROR_TOKEN) {
        return 0;
    }
    return text_enter(text, length);
}

// After the identifier `defined`: `defined NAME` or `defined ( NAME )`.
// Anything else gives 0 silently and the input is read again from the
// first token after `defined`.
void cpp_defined_operator() {
    set_constant(0, true);
    cpp_line_token t = defined_token();
    if (t.unended_comment) return;
    // Where reading starts again when the operand is refused: after
    // `defined`, or after the last vertical white space, so that it is not
    // reported twice.
    si_place restart = t.resume;
    const auto take = [&t, &restart]() {
        t = defined_token();
        if (t.after_vertical) restart = t.resume;
        return !t.unended_comment;
    };
    bool parenthesised = false;
    if (t.kind == TOKEN_LPAREN) {
        parenthesised = true;
        if (!take()) return;
    }
    expr.defined_name = defined_operand(t.kind, t.position);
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

// An identifier read from the line: `defined`, a macro whose expansion
// starts (true: read on from it), or the constant 0.
bool line_identifier(token_kind kind, si_position position) {
    const char* text;
    uint32_t length;
    if (!identifier_text(kind, position, text, length)) return false;
    if (std::string_view(text, length) == "defined") {
        cpp_defined_operator();
        return false;
    }
    macro_def* macro = macro_lookup(text_enter(text, length));
    if (macro == nullptr) {
        set_constant(0, true);
        return false;
    }
    if (macro->n_formals == OBJECT_LIKE) {
        cpp_start_directive_expansion(macro, position);
        return true;
    }
    if (!cpp_next_is_lparen()) {
        set_constant(0, true);
        return false;
    }
    cpp_start_directive_expansion(macro, position);
    cpp_collect_directive_args(true);
    return true;
}

// A token of the expansion top made current; false when the expansion is
// used up. The position stays that of the last token read from the line.
bool expansion_token() {
    const token_node* node = cpp_expand_next(&expansion_top);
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
void cpp_expression_token() {
    for (;;) {
        if (expansion_top != nullptr && expansion_token()) return;
        cpp_directive_line line;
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
                if (line_identifier(kind, position)) continue;
                return;
            case TOKEN_OCTCONST:
            case TOKEN_HEXCONST:
            case TOKEN_DECCONST:
            case TOKEN_OCTCONST_BNL:
            case TOKEN_HEXCONST_BNL:
            case TOKEN_DECCONST_BNL:
                cpp_convert_number(t.text, t.length);
                return;
            case TOKEN_CHARCONST:
            case TOKEN_CHARCONST_BNL: {
                const char* text = t.text;
                uint32_t length = t.length;
                if (kind == TOKEN_CHARCONST_BNL) {
                    cpp_constant_splices(text, length);
                } else if (string_trigraphs) {
                    cpp_constant_trigraphs(text, length);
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

expr_value parse_conditional();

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

expr_value parse_primary() {
    switch (expr.kind) {
        case TOKEN_LONGCONST: {
            const expr_value v = expr.constant;
            cpp_expression_token();
            return v;
        }
        case TOKEN_LPAREN: {
            cpp_expression_token();
            const expr_value v = parse_conditional();
            if (expr.kind == TOKEN_RPAREN) {
                cpp_expression_token();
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
            cpp_expression_token();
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

expr_value parse_unary_nested();

expr_value parse_unary() {
    return parse_nested(parse_unary_nested);
}

expr_value parse_unary_nested() {
    const token_kind op = expr.kind;
    if (op != TOKEN_DASH && op != TOKEN_EXCL && op != TOKEN_PLUS && op != TOKEN_TILDE) {
        return parse_primary();
    }
    cpp_expression_token();
    return apply_unary(op, parse_unary());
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
expr_value parse_binary(int min_level) {
    expr_value l = parse_unary();
    for (;;) {
        const token_kind op = expr.kind;
        const int level = binary_level(op);
        if (level == 0 || level < min_level) return l;
        cpp_expression_token();
        const expr_value r = parse_binary(level + 1);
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

expr_value parse_logical_and() {
    expr_value l = parse_binary(1);
    while (expr.kind == TOKEN_AMPAMP) {
        cpp_expression_token();
        if (l.bits == 0) {
            parse_unused([] { return parse_binary(1); });
            l = signed_zero;
        } else {
            l = truth(parse_binary(1).bits != 0);
        }
    }
    return l;
}

expr_value parse_logical_or() {
    expr_value l = parse_logical_and();
    while (expr.kind == TOKEN_BARBAR) {
        cpp_expression_token();
        if (l.bits != 0) {
            parse_unused(parse_logical_and);
            l = truth(true);
        } else {
            l = truth(parse_logical_and().bits != 0);
        }
    }
    return l;
}

expr_value parse_conditional() {
    const expr_value c = parse_logical_or();
    if (expr.kind != TOKEN_QUESTION) return c;
    cpp_expression_token();
    const bool take_first = c.bits != 0;
    expr_value result = signed_zero;
    // Both operands are conditionals themselves: a chain nests one level
    // per operator.
    const auto operand = [] { return parse_nested(parse_conditional); };
    if (take_first) {
        result = operand();
    } else {
        parse_unused(operand);
    }
    if (expr.kind != TOKEN_COLON) {
        report_once("missing colon for conditional expression", expr.position);
        return result;
    }
    cpp_expression_token();
    if (take_first) {
        parse_unused(operand);
    } else {
        result = operand();
    }
    return result;
}

// What follows the expression must be the end of the line; the newline is
// given back.
void expression_end_check() {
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
                if (expr.position.column < fixed_line_length) {
                    report_once("illegal token on pp directive line", expr.position);
                }
                cpp_expression_token();
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Macro arguments on a directive line.

// A message of the argument collection: in the evaluator (quiet) under the
// once-per-expression rule, elsewhere always.
void collection_report(const char* text, si_position position, bool quiet) {
    if (quiet) {
        report_once(text, position);
    } else {
        cpp_warning(text, position);
    }
}

struct arg_token {
    token_kind kind;
    text_handle handle;
    si_position position;
    bool space;
};

// Next argument token of the line. TOKEN_NEWLINE is left consumed; at the
// end of the file the end character has been given back.
arg_token read_arg_token(bool quiet) {
    arg_token t{TOKEN_END_OF_FILE, 0, {}, false};
    for (;;) {
        lex_next_token(&t.kind, &t.position);
        if (cpp_is_lexeme(t.kind)) {
            t.handle = cpp_intern_lexeme(t.kind, t.position);
            return t;
        }
        switch (t.kind) {
            case TOKEN_NEWLINE:
                return t;
            case TOKEN_END_OF_FILE:
                si_back_up(1);
                return t;
            case TOKEN_HORIZ_WHITESPACE:
                t.space = true;
                continue;
            case TOKEN_COMMENT:
                if (!cpp_skip_directive_comment()) {
                    t.kind = TOKEN_END_OF_FILE;
                    t.position = input_position();
                    return t;
                }
                t.space = true;
                continue;
            case TOKEN_OTHER_WHITESPACE:
                if (quiet) {
                    if (!expr.error_reported) {
                        cpp_report_vertical_whitespace(t.position);
                        expr.error_reported = true;
                        ++expr.skip_depth;
                    }
                } else {
                    cpp_report_vertical_whitespace(t.position);
                }
                t.space = true;
                continue;
            case TOKEN_BSLASH_NL:
                continue;
            case TOKEN_SHARP:
            case TOKEN_SHARP_SHARP:
                t.kind = ERROR_TOKEN;
                t.handle = kind_text[ERROR_TOKEN];
                return t;
            case TOKEN_TRI_BSLASH:
                t.kind = ERROR_TOKEN;
                t.handle = text_enter("\\", 1);
                return t;
            default:
                t.handle = kind_text[t.kind];
                return t;
        }
    }
}

// The arguments of a call on a directive line: the line feed ends them
// (left unread), and each message stands at the token that shows it.
class line_call_source {
  public:
    explicit line_call_source(bool quiet) : quiet_(quiet) {}

    bool next() {
        t_ = read_arg_token(quiet_);
        return t_.kind != TOKEN_NEWLINE && t_.kind != TOKEN_END_OF_FILE;
    }
    token_kind kind() const { return t_.kind; }
    void append(actuals_builder& actuals) const { actuals.append(t_.kind, t_.handle, t_.space); }
    void argument_starts() const {}
    void at_end(actuals_builder& actuals, int n, int /*depth*/) const {
        collection_report("missing parenthesis for macro argument list", t_.position, quiet_);
        actuals.finish();
        actuals.pad(n);
        if (t_.kind == TOKEN_NEWLINE) si_back_up(1);
    }
    // The rest of the call is read and dropped.
    void too_many(int depth) {
        for (;;) {
            t_ = read_arg_token(quiet_);
            switch (t_.kind) {
                case TOKEN_NEWLINE:
                    si_back_up(1);
                    [[fallthrough]];
                case TOKEN_END_OF_FILE:
                    collection_report("missing right parenthesis for actual parameter list",
                                      t_.position, quiet_);
                    return;
                case TOKEN_LPAREN:
                    ++depth;
                    break;
                case TOKEN_RPAREN:
                    if (--depth == 0) {
                        collection_report("too many actual parameters in macro call", t_.position,
                                          quiet_);
                        return;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    void too_few() const {
        collection_report("too few actual parameters in macro call", t_.position, quiet_);
    }

  private:
    bool quiet_;
    arg_token t_{TOKEN_END_OF_FILE, 0, {}, false};
};

}  // namespace

bool cpp_evaluate_condition() {
    expr.evaluating = true;
    expr.error_reported = false;
    expr.skip_depth = 0;
    expr.defined_name = 0;
    cpp_expression_token();
    if (expr.kind == TOKEN_NEWLINE) {
        cpp_gnu_error("missing conditional expression", expr.position);
        si_back_up(1);
        expr.evaluating = false;
        return false;
    }
    const expr_value v = parse_conditional();
    expression_end_check();
    expr.evaluating = false;
    return v.bits != 0;
}

bool cpp_next_is_lparen() {
    cpp_lparen_rules rules;
    rules.line_ends_pass = false;
    // Once the expression has a message, its vertical white space is not
    // reported again.
    rules.vertical_reported = !expr.evaluating || !expr.error_reported;
    return cpp_lparen_follows(rules);
}

void cpp_start_directive_expansion(macro_def* macro, si_position invocation) {
    cpp_invocation_position = invocation;
    cpp_start_expansion(macro);
}

void cpp_collect_directive_args(bool quiet) {
    expansion_frame* frame = expansion_top;
    actuals_builder actuals{actual_new()};
    frame->actuals = actuals.current;
    line_call_source source(quiet);
    cpp_collect_call(source, actuals, frame->macro->n_formals, 1);
}

}  // namespace qrx
