// morvc/evalu8.cpp: the expression parser and the value combination.
#include "evalu8.h"

#include <algorithm>

#include "devfile.h"
#include "error.h"
#include "mem.h"
#include "pla.h"
#include "run.h"
#include "symbol.h"
#include "token.h"
#include "util.h"

namespace {

// True is a word of 32 ones, so its bitwise NOT is exactly false_value.
constexpr num32 true_value{0xFFFFFFFFu};
constexpr num32 false_value{0};
// Equal to the bits in a number's value word, so widen_to_set can shift by an element index
// without reaching the word's width.
constexpr int set_max = 32;

int kind_code(const value_node* node) { return static_cast<int>(node->kind); }

bool is_number_leaf(const value_node& node) {
    // A number node may also have operands, such as an unfolded comparison with .X.; its number
    // field holds no computed result, so the leaf test matters.
    return node.kind == node_kind::number && node_is_leaf(node);
}

bool is_signal_leaf(const value_node& node) {
    return node.kind == node_kind::signal && node_is_leaf(node) && node.sym != nullptr;
}

bool is_set(const value_node& node) {
    return node.kind == node_kind::set && node.left == nullptr && node.right == nullptr;
}

int element_count(const value_node* node) { return static_cast<int>(node->elements.size()); }

// The name of the symbol at the innermost left leaf ("" when there is none).
std::string leaf_name(value_node* node) {
    const value_node* leaf = leftmost_leaf(node);
    return leaf != nullptr && leaf->sym != nullptr ? leaf->sym->name : std::string();
}

bool is_one_of(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Combining functions take over the operands they are given. A caller that still needs a node, or
// does not own it, passes hold(node) instead.
value_node* hold(value_node* node) { return node_hold(node); }

// ---- Sets ------------------------------------------------------------------

// An element computed at once stands for one bit: its lowest. (The NOT of
// a bit sets every higher bit of the word, which must not reach a later
// comparison with 0 or with another element.)
value_node* low_bit(value_node* node) {
    // 0 and 1 pass through unchanged, as does anything not yet computed. NOT 0 is 0xFFFFFFFF and
    // becomes 1; NOT 1 is 0xFFFFFFFE and becomes 0.
    if (!is_number_leaf(*node) || (node->number.value & ~1u) == 0) return node;
    value_node* bit = number_node(num32{node->number.value & 1u});
    value_node_release(node);
    return bit;
}

// NOT of every element.
value_node* not_set(morvc_run& run, value_node* s) {
    std::vector<value_node*> out;
    out.reserve(s->elements.size());
    // combine_unary releases its operand, so it gets a hold of its own and the elements of s stay
    // intact.
    for (value_node* e : s->elements) out.push_back(low_bit(combine_unary(run, op_not, hold(e))));
    return set_node(std::move(out));
}

// Element-wise left op right.
value_node* elementwise(morvc_run& run, int op, value_node* l, value_node* r) {
    // Both sets must have the same number of elements, since the loop runs over l and indexes r;
    // combine_sets compares the counts first.
    std::vector<value_node*> out;
    out.reserve(l->elements.size());
    for (std::size_t i = 0; i < l->elements.size(); ++i) {
        out.push_back(combine_binary(run, op, hold(l->elements[i]), hold(r->elements[i])));
    }
    return set_node(std::move(out));
}

// (NOT s) + 1.
value_node* negate_set(morvc_run& run, value_node* s) {
    // Two's complement with element 0 as the lowest bit: for 1 in four elements, the NOT of
    // 1,0,0,0 is 0,1,1,1, and adding one gives 1,1,1,1, which is 15. The set s stays with the
    // caller.
    value_node* inverted = not_set(run, s);
    value_node* one = widen_to_set(run, number_node(num_one), element_count(s));
    value_node* sum = add_sets(run, inverted, one);
    value_node_release(inverted);
    value_node_release(one);
    return sum;
}

// (l0 op r0) join (l1 op r1) join ..., from element 0 on; `empty` for no elements.
value_node* compare_all(morvc_run& run, int op, int join, value_node* l, value_node* r,
                        num32 empty) {
    // Without this, element 0 would be read from an empty vector. The callers pass true for
    // equality and false for inequality, so two empty sets compare equal.
    if (l->elements.empty()) return number_node(empty);
    value_node* acc = combine_binary(run, op, hold(l->elements[0]), hold(r->elements[0]));
    for (std::size_t i = 1; i < l->elements.size(); ++i) {
        value_node* e = combine_binary(run, op, hold(l->elements[i]), hold(r->elements[i]));
        // The accumulator is handed over and replaced in each round, so no hold is needed. For 1,0
        // against 1,1 with equal and AND, it goes from true to false.
        acc = combine_binary(run, join, acc, e);
    }
    return acc;
}

// ---- Parser levels -----------------------------------------------------------

bool token_is_op(const morvc_run& run) { return run.tok.code == token_code::op; }

// Ends an expression that grew beyond a limit: reported once, the value
// made undefined and the rest of the statement passed over. The enclosing
// brackets then expect no closing bracket.
void refuse_too_deep(morvc_run& run, value_node*& e, int limit, const char* what) {
    // The flag lasts until the next outermost expression starts, so one overgrown expression gives
    // one message however many levels notice it.
    if (!run.expr_too_deep) compiler_message(run, msg_expression_too_deep, {limit, what});
    run.expr_too_deep = true;
    value_node_release(e);
    e = undefined_node();
    // A semicolon is no operator, so the loops of the enclosing parse levels end here instead of
    // growing the tree further.
    skip_to_token(run, token_code::semicolon);
}

// The value just combined, refused when its tree is too deep to walk.
value_node* checked_depth(morvc_run& run, value_node* e) {
    // Run after each combination in the parser, because a long chain such as a & b & c deepens the
    // tree without any brackets. Recursive walks like reevaluate rely on this bound.
    if (node_depth(e) > expression_depth_max) {
        refuse_too_deep(run, e, expression_depth_max, "operators");
    }
    return e;
}

// One more level of brackets; false (reported) beyond the limit.
bool enter_brackets(morvc_run& run) {
    if (run.expr_nesting >= expression_nesting_max) {
        // No value exists yet at an opening bracket, so refuse_too_deep gets an empty slot and the
        // undefined node it stores there is released at once.
        value_node* none = nullptr;
        refuse_too_deep(run, none, expression_nesting_max, "brackets");
        value_node_release(none);
        return false;
    }
    // Counted only on success, so a caller lowers the count after a true result and must not do so
    // after false.
    ++run.expr_nesting;
    return true;
}

value_node* parse_element(morvc_run& run);

value_node* parse_primary(morvc_run& run) {
    if (run.tok.code == token_code::lparen) {
        if (!enter_brackets(run)) return undefined_node();
        next_token(run);
        value_node* e = parse_expression(run);
        --run.expr_nesting;
        // After a refused expression the statement has been skipped up to its semicolon, and
        // asking for the closing bracket would add a misleading second error.
        if (!run.expr_too_deep) expect_token(run, token_code::rparen, 1037);
        return e;
    }
    value_node* e = parse_element(run);
    const int ctx = run.expr_context;
    // An undefined result met while the current identifier equals the guard name is reported as
    // 1129, and the rest of the statement is skipped. An empty guard turns the check off.
    if ((ctx == ctx_default || ctx == ctx_constant) && e->kind == node_kind::undefined &&
        !run.recursion_guard.empty() && run.tok.ident == run.recursion_guard) {
        compiler_message(run, 1129);
        invalidate_value(e);
        skip_to_token(run, token_code::semicolon);
    }
    return e;
}

// Unary operators bind right to left: the innermost is applied first.
value_node* parse_unary(morvc_run& run) {
    // Operators are collected in source order and applied after the operand is parsed, which
    // avoids one recursion per operator.
    std::vector<int> ops;
    for (;;) {
        // A minus at the start of an operand is a sign, not a subtraction. The token itself is
        // rewritten, so the test and the push below see op_negate, which is_unary accepts.
        if (token_is_op(run) && run.tok.op == op_minus) run.tok.op = op_negate;
        if (!token_is_op(run) || !is_unary(run.tok.op)) break;
        ops.push_back(run.tok.op);
        next_token(run);
    }
    value_node* e = parse_primary(run);
    // For !-a the list holds NOT, negate; walking it backwards negates a first and then inverts
    // the result.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        e = checked_depth(run, combine_unary(run, *it, e));
    }
    return e;
}

value_node* parse_term(morvc_run& run) {
    // The operands of this level are unary expressions and the loop folds to the left, so a / b /
    // c is (a / b) / c.
    value_node* left = parse_unary(run);
    while (token_is_op(run) && is_multiplicative(run.tok.op)) {
        // Saved before next_token, which overwrites run.tok.
        int op = run.tok.op;
        next_token(run);
        left = checked_depth(run, combine_binary(run, op, left, parse_unary(run)));
    }
    return left;
}

value_node* parse_sum(morvc_run& run) {
    // Operands are whole terms, so multiplicative operators, AND among them, bind tighter than the
    // additive ones, which include OR and XOR.
    value_node* left = parse_term(run);
    while (token_is_op(run) && is_additive(run.tok.op)) {
        int op = run.tok.op;
        next_token(run);
        left = checked_depth(run, combine_binary(run, op, left, parse_term(run)));
    }
    return left;
}

// A constant's stored tree computed anew in an evaluating context.
value_node* reevaluate(morvc_run& run, value_node* node) {
    // The walk leaves the stored tree unchanged and returns a value the caller must release. Sets
    // are rebuilt element by element in the stored order.
    if (is_set(*node)) {
        std::vector<value_node*> out;
        out.reserve(node->elements.size());
        for (value_node* e : node->elements) out.push_back(reevaluate(run, e));
        return set_node(std::move(out));
    }
    if (node_is_leaf(*node)) {
        value_node* held = hold(node);
        // May replace held by an undefined node, for instance for a signal leaf; the stored leaf
        // is shared and keeps its value.
        check_context(run, held);
        return held;
    }
    if (is_binary(node->op)) {
        SUITE_CHECK(node->right != nullptr, "evalu8");
        // Two separate statements fix the order, so messages for the left operand come before
        // those for the right; as call arguments they could be evaluated either way round.
        value_node* left = reevaluate(run, node->left);
        value_node* right = reevaluate(run, node->right);
        return combine_binary(run, node->op, left, right);
    }
    return combine_unary(run, node->op, reevaluate(run, node->left));
}

// GND and VCC pins may not be read in an equation.
void check_supply_pin(morvc_run& run, const value_node& leaf) {
    const module_record* m = run.driver.module.get();
    // Without a module, a device or its pin list there is nothing to check against, and the pin is
    // accepted silently.
    if (m == nullptr || m->device == nullptr || m->device->pins == nullptr) return;
    const pin_entry* entry = m->device->pins->entry(leaf.sym->number);
    if (entry == nullptr) return;
    // This only reports; the value stays usable, so parsing goes on with the pin.
    if (entry->kind_code == pin_V) compiler_message(run, 1110, {leaf.sym->name});
    if (entry->kind_code == pin_G) compiler_message(run, 1111, {leaf.sym->name});
}

value_node* parse_element(morvc_run& run) {
    const int ctx = run.expr_context;
    value_node* e = nullptr;
    switch (run.tok.code) {
    case token_code::identifier:
        e = reference_symbol(run);
        // A name without a value yields no element. It is passed over and the next token is parsed
        // in its place, including any extension after it.
        if (e == nullptr) {
            next_token(run);
            return parse_element(run);
        }
        if (is_signal_leaf(*e)) {
            // Number 0 is left out of the pin lookup.
            if (ctx == ctx_equation && e->sym->number != 0) check_supply_pin(run, *e);
            if (e->sym->negated != 0) {
                // A name declared with '!' reads as its complement.
                value_node* wrapped = value_node_new(e, nullptr, op_not);
                value_node_release(e);
                e = wrapped;
            }
        }
        next_token(run);
        break;
    case token_code::number:
        e = number_node(run.tok.number);
        // The value becomes undefined but the token is still consumed, so the parser moves past
        // the refused number.
        if (ctx == ctx_signal_only) {
            compiler_message(run, 1047);
            invalidate_value(e);
        }
        next_token(run);
        break;
    case token_code::string: {
        num32 value;
        string_to_number(run, value, run.tok.string);
        e = number_node(value);
        // A string is refused in ctx_declaration_list too, where a number token passes this
        // switch.
        if (ctx == ctx_signal_only || ctx == ctx_declaration_list) {
            compiler_message(run, 1047);
            invalidate_value(e);
        }
        next_token(run);
        break;
    }
    case token_code::lbracket:
        if (!enter_brackets(run)) return undefined_node();
        next_token(run);
        // parse_set consumes the closing bracket itself, so none is expected here, unlike the
        // parenthesis in parse_primary.
        e = parse_set(run);
        --run.expr_nesting;
        break;
    case token_code::special_constant:
        e = special_node(run.tok.special);
        // .X. is accepted in each context here; the other special constants are refused in the
        // four listed ones.
        if (run.tok.special != special_x &&
            is_one_of(ctx, {ctx_signal_only, ctx_evaluate, ctx_equation, ctx_declaration_list})) {
            compiler_message(run, 1058);
            invalidate_value(e);
        }
        next_token(run);
        break;
    default:
        compiler_message(run, 1049);
        e = undefined_node();
        // The unexpected token is consumed so that a caller looping over values makes progress.
        next_token(run);
        break;
    }
    // Placed after the switch so that sets take an extension as well: [a,b].Q applies to both
    // names. A parenthesized expression returns from parse_primary without coming here.
    if (run.tok.code == token_code::dot_extension) {
        int code = run.tok.extension;
        next_token(run);
        // An unknown extension was reported by the tokenizer and gives none.
        if (code != pla_ext_none) e = apply_extension(run, e, code);
    }
    return e;
}

bool is_signal_or_negated_leaf(const value_node& node) {
    // A name declared with '!' arrives wrapped in a NOT, so the start of a range must be
    // recognised in both shapes.
    if (is_signal_leaf(node)) return true;
    return node.left != nullptr && node.right == nullptr && node.op == op_not &&
           is_signal_leaf(*node.left);
}

// The current identifier names a declared signal with a leaf value.
symbol* declared_signal_token(const morvc_run& run) {
    if (run.tok.code != token_code::identifier || run.tok.sym == nullptr) return nullptr;
    // The symbol is returned without a hold and the token is not consumed; parse_set takes its own
    // hold and advances afterwards.
    symbol* s = run.tok.sym;
    if (s->kind != symbol_kind::label || s->value == nullptr) return nullptr;
    if (s->value->kind != node_kind::signal || !node_is_leaf(*s->value)) return nullptr;
    return s;
}

// Register types whose extensions may not fit, for check_extension: the
// doubtful extensions (0 ends the list) and whether .REG is warned about.
struct extension_rule {
    // Lists shorter than six entries are filled up with zeros by the initialization.
    int type;
    int doubtful[6];
    bool reg_warns;
};

}  // namespace

// ---- Operator classes ----------------------------------------------------------

bool is_relational(int op) { return op >= op_less && op <= op_not_equal; }
// These operators share one precedence level and group from the left, so a - b followed by OR c is
// (a - b) OR c.
bool is_additive(int op) { return is_one_of(op, {op_minus, op_plus, op_or, op_xor, op_xnor}); }
bool is_multiplicative(int op) {
    return is_one_of(op, {op_times, op_divide, op_modulo, op_and, op_shift_left, op_shift_right});
}
bool is_unary(int op) { return op == op_not || op == op_negate; }
// Any code other than the two unary ones counts as binary, so the argument must already be a valid
// operator.
bool is_binary(int op) { return !is_unary(op); }
// For operands that stay unfolded signals, these operators make combine_binary report 1075.
bool is_arithmetic_only(int op) {
    return is_one_of(op, {op_divide, op_modulo, op_shift_left, op_shift_right});
}

// ---- The parser ----------------------------------------------------------------

bool token_begins_value(const morvc_run& run) {
    switch (run.tok.code) {
    case token_code::identifier:
    // Any operator counts, not just a sign or NOT. A leading * therefore starts an expression, and
    // parse_element then reports 1049.
    case token_code::op:
    case token_code::lbracket:
    case token_code::lparen:
    case token_code::number:
    case token_code::string:
    case token_code::special_constant: return true;
    default: return false;
    }
}

value_node* parse_expression(morvc_run& run) {
    // Only an outermost expression clears the flag. A nested one must leave it set, or the
    // enclosing brackets would look for closing tokens that were skipped.
    if (run.expr_nesting == 0) run.expr_too_deep = false;
    value_node* left = parse_sum(run);
    // Comparisons bind loosest and group from the left: a == b == c compares the result of a == b
    // with c.
    while (token_is_op(run) && is_relational(run.tok.op)) {
        int op = run.tok.op;
        next_token(run);
        left = checked_depth(run, combine_binary(run, op, left, parse_sum(run)));
    }
    return left;
}

value_node* parse_set(morvc_run& run) {
    std::vector<value_node*> written;
    bool overflow_reported = false;
    // Takes over the value it is given. Beyond 32 elements the value is released, and the overflow
    // is reported once per set.
    auto append = [&](value_node* e) {
        if (static_cast<int>(written.size()) < set_max) {
            written.push_back(e);
            return;
        }
        if (!overflow_reported) compiler_message(run, 1033, {"32"});
        overflow_reported = true;
        value_node_release(e);
    };
    while (run.tok.code != token_code::rbracket) {
        value_node* e = parse_expression(run);
        if (run.tok.code == token_code::range) {
            next_token(run);
            // A range without an end keeps its start as a single element; the bracket is already
            // current, so the set closes normally.
            if (run.tok.code == token_code::rbracket) {
                compiler_message(run, 1131);
                append(e);
                break;
            }
            // A numeric range needs plain numbers at both ends; a name or a bracketed expression
            // as its end does not qualify.
            if (is_number_leaf(*e) && run.tok.code == token_code::number) {
                value_node* last = parse_element(run);
                for (value_node* x : make_range(run, e, last, true)) append(x);
            } else if (symbol* s = declared_signal_token(run);
                       s != nullptr && is_signal_or_negated_leaf(*e)) {
                // make_range takes over both ends, so the symbol's own value is passed as a hold.
                // The token is advanced only afterwards because it still names the end of the
                // range.
                std::vector<value_node*> range = make_range(run, e, hold(s->value), false);
                next_token(run);
                for (value_node* x : range) append(x);
            } else {
                compiler_message(run, 1099);
                append(e);
                skip_to_token(run, token_code::rbracket);
                break;
            }
        } else {
            append(e);
        }
        if (run.tok.code != token_code::comma) break;
        next_token(run);
        // For [a,] the bracket follows the comma: 1130 is reported, the loop ends and the set
        // keeps the elements read so far.
        if (run.tok.code == token_code::rbracket) compiler_message(run, 1130);
    }
    if (run.expr_too_deep) {
        // The statement was passed over: no ']' is looked for.
        for (value_node* e : written) value_node_release(e);
        return undefined_node();
    }
    if (run.tok.code != token_code::rbracket) {
        compiler_message(run, 1034);
        skip_to_token(run, token_code::rbracket);
    }
    next_token(run);
    // Elements are stored lowest first while the source writes the highest first: [a,b,c] becomes
    // c, b, a, so c is element 0 and lines up with bit 0 of a number.
    std::reverse(written.begin(), written.end());
    return set_node(std::move(written));
}

value_node* reference_symbol(morvc_run& run) {
    symbol* s = run.tok.sym;
    // The caller must accept a null result, which stands for a name without a value.
    if (run.tok.code != token_code::identifier || s == nullptr || s->value == nullptr) {
        return nullptr;
    }
    const int ctx = run.expr_context;
    if (ctx != ctx_declaration_list) report_undefined(run, *s);
    if (s->kind == symbol_kind::module || s->kind == symbol_kind::device) {
        // The name is reported as no proper identifier, yet its value is still returned so that
        // parsing continues.
        compiler_message(run, 1020);
    }
    // Evaluating contexts need a computed value, so the stored tree is worked out again; other
    // contexts share the stored node.
    if (ctx == ctx_evaluate || ctx == ctx_vector_values) return reevaluate(run, s->value);
    value_node* node = hold(s->value);
    // A refusal swaps the local pointer for a fresh undefined node, because the stored value is
    // shared and must not change under the symbol.
    check_context(run, node);
    return node;
}

int check_context(morvc_run& run, value_node*& node) {
    SUITE_CHECK(node != nullptr, "evalu8");
    const int ctx = run.expr_context;
    const bool header_like = ctx == ctx_signal_only || ctx == ctx_declaration_list;
    // In the header-like contexts a bare name or its NOT may stand, but no other operation. This
    // path returns 1 without making the value undefined.
    if (header_like && node->left != nullptr && node->op != op_not) {
        compiler_message(run, 1094);
        return 1;
    }
    // Parts of a value are checked through a hold of their own, so a
    // refused part of a shared value is never changed in place.
    auto check_part = [&run](value_node* part) {
        value_node* held = hold(part);
        int refused = check_context(run, held);
        value_node_release(held);
        return refused;
    };
    bool refused = false;
    switch (node->kind) {
    case node_kind::set:
        // Walking from the highest element down follows the source order, and the first refused
        // element ends the walk, so one set does not repeat the message.
        for (auto it = node->elements.rbegin(); it != node->elements.rend(); ++it) {
            if (check_part(*it) != 0) {
                refused = true;
                break;
            }
        }
        break;
    case node_kind::signal:
        if (ctx == ctx_evaluate || ctx == ctx_vector_values) {
            compiler_message(run, 1032);
            refused = true;
        } else if (node->left != nullptr && (header_like || ctx == ctx_equation)) {
            // The results are dropped: an unsuitable operand is reported here, but the expression
            // around it is not refused.
            check_part(node->left);
            if (node->right != nullptr) check_part(node->right);
        }
        break;
    case node_kind::number:
        if (header_like) {
            compiler_message(run, 1047);
            refused = true;
        }
        break;
    case node_kind::special:
        if (node_is_leaf(*node) && node->special != special_x &&
            is_one_of(ctx, {ctx_signal_only, ctx_evaluate, ctx_equation, ctx_declaration_list})) {
            compiler_message(run, 1058);
            refused = true;
        }
        break;
    case node_kind::state:
    case node_kind::state_register:
        // States are refused in ctx_evaluate but pass in ctx_vector_values, whereas signals are
        // refused in both.
        if (ctx == ctx_evaluate) {
            compiler_message(run, 1108);
            refused = true;
        }
        break;
    // Accepted without a message, which avoids a follow-up error for a value that is already
    // undefined.
    case node_kind::undefined: break;
    default:
        compiler_message(run, 1049);
        refused = true;
        break;
    }
    if (!refused) return 0;
    invalidate_value(node);
    return 1;
}

std::optional<range_names> split_range_names(std::string_view first, std::string_view last) {
    std::size_t i = 0;
    // The shared prefix is the run of leading characters that can start an identifier. For q3 and
    // q12 it is q, and the remainders 3 and 12 become the ends.
    while (i < first.size() && i < last.size() && is_identifier_start(first[i]) &&
           is_identifier_start(last[i])) {
        if (first[i] != last[i]) return std::nullopt;
        ++i;
    }
    // A name without anything after its prefix has no index to count from.
    if (i >= first.size() || i >= last.size()) return std::nullopt;
    std::int32_t a = decimal_text_value(first.substr(i));
    std::int32_t b = decimal_text_value(last.substr(i));
    // A negative result marks a remainder that gives no usable number.
    if (a < 0 || b < 0) return std::nullopt;
    return range_names{std::string(first.substr(0, i)), static_cast<std::uint32_t>(a),
                       static_cast<std::uint32_t>(b)};
}

std::string range_element_name(std::string_view prefix, std::uint32_t value) {
    // No leading zeros are written: prefix q and value 7 give q7.
    return std::string(prefix) + std::to_string(value);
}

std::vector<value_node*> make_range(morvc_run& run, value_node* first, value_node* last,
                                    bool numeric) {
    // The innermost left leaf is used so that a negated end such as !q3 still supplies its symbol.
    const value_node* a_end = leftmost_leaf(first);
    const value_node* b_end = leftmost_leaf(last);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::string prefix;
    bool valid = true;
    if (numeric) {
        if (!is_number_leaf(*a_end) || !is_number_leaf(*b_end)) {
            valid = false;
        } else {
            if (num_is_wide(a_end->number) != 0 || num_is_wide(b_end->number) != 0) {
                compiler_message(run, 1076);
            }
            a = a_end->number.value;
            b = b_end->number.value;
        }
    } else if (a_end->sym != nullptr && b_end->sym != nullptr) {
        if (auto names = split_range_names(a_end->sym->name, b_end->sym->name)) {
            prefix = names->prefix;
            a = names->first;
            b = names->last;
        } else {
            valid = false;
        }
    } else {
        valid = false;
    }
    // Computed in 64 bits, since the span from 0 to 0xFFFFFFFF plus one would wrap to 0 in 32.
    // 3..7 gives 5, as does 7..3; 0 marks invalid ends.
    const std::uint64_t n = valid ? (a > b ? std::uint64_t{a} - b : std::uint64_t{b} - a) + 1 : 0;
    if (n < 2 || n > static_cast<std::uint64_t>(set_max)) {
        compiler_message(run, 1099);
        // Equal ends count as 1 and are refused too. Both ends still go back to the caller, who
        // owns them, as two separate elements.
        return {first, last};
    }
    std::vector<value_node*> out{first};
    // Fills in the values strictly between the ends, because first and last are reused as they
    // are. For 5..2, n is 4 and the loop adds 4 and 3.
    for (std::uint32_t k = 1; k + 1 < n; ++k) {
        const std::uint32_t v = a < b ? a + k : a - k;
        if (numeric) {
            out.push_back(number_node(num32{v}));
            continue;
        }
        std::string name = range_element_name(prefix, v);
        symbol* s = symbol_lookup(run, name);
        if (s == nullptr || s->kind != symbol_kind::label) {
            compiler_message(run, 1100, {name});
            // An undeclared name in the middle leaves an undefined element, so the set keeps the
            // length the range asked for.
            out.push_back(undefined_node());
            continue;
        }
        auto* element = new value_node;
        element->kind = a_end->kind;
        element->sym = s;
        out.push_back(element);
    }
    out.push_back(last);
    return out;
}

value_node* apply_extension(morvc_run& run, value_node* node, int code) {
    // The code below replaces operands and elements in place, so it works on a copy; the original
    // may be the shared value of a symbol.
    value_node* copy = tree_copy(node);
    value_node_release(node);
    if (copy->left != nullptr) {
        if (copy->right != nullptr) {
            compiler_message(run, 1094);
        } else if (is_one_of(code, {pla_ext_fb, pla_ext_pin, pla_ext_q, pla_ext_reg})) {
            // !a.FB reads NOT (a.FB): the feedback is taken before the inversion.
            copy->left = apply_extension(run, copy->left, code);
            return copy;
        } else {
            // Negated again: the extension refers to the uninverted signal.
            value_node* inner = hold(copy->left);
            value_node_release(copy);
            copy = inner;
        }
    }
    if (is_set(*copy)) {
        // Elements are visited from the highest down, in source order, and each slot is
        // overwritten because the call takes over the old element.
        for (auto it = copy->elements.rbegin(); it != copy->elements.rend(); ++it) {
            *it = apply_extension(run, *it, code);
        }
        return copy;
    }
    const bool signal_like =
        copy->kind == node_kind::signal || copy->kind == node_kind::state_register;
    if (signal_like && copy->sym == nullptr) return copy;
    if (!signal_like || !node_is_leaf(*copy)) {
        compiler_message(run, 1104, {run.tok.ident});
        return copy;
    }
    symbol& s = *copy->sym;
    // A name with a dot already carries an extension and takes no second one, except for the two
    // codes tested here.
    if (code != pla_ext_x1 && code != pla_ext_x2 && s.name.find('.') != std::string::npos) {
        return copy;
    }
    signal_attributes* attributes = s.attributes.get();
    const int type =
        attributes != nullptr ? attr_register_type(attributes->attribute_word) : reg_unset;
    // The warning is given, but the derived symbol is still created below.
    if (is_one_of(code, {pla_ext_reg, pla_ext_d, pla_ext_t}) && type == reg_com) {
        compiler_message(run, 1053, {s.name});
    } else if (code == pla_ext_reg) {
        // .REG is mapped to an input that fits the register type: on a REG_T signal it is reported
        // and then handled as .T.
        if (type == reg_sr) {
            compiler_message(run, 1043, {"REG_SR"});
            code = pla_ext_s;
        } else if (type == reg_jk) {
            compiler_message(run, 1043, {"REG_JK"});
            code = pla_ext_j;
        } else if (type == reg_t) {
            compiler_message(run, 1043, {"REG_T"});
            code = pla_ext_t;
        } else if (type != reg_reg && attributes != nullptr) {
            // Changes the signal itself: a type that is unset or not listed above becomes reg_reg,
            // and later references see it.
            set_attr_register_type(attributes->attribute_word, reg_reg);
        }
    } else if (code == pla_ext_pin && attributes != nullptr &&
               attributes->declaration_kind == declared_node) {
        compiler_message(run, 1056, {".PIN", s.name});
        return copy;
    } else if (code == pla_ext_q && symbol_lookup(run, s.name + ".REG") != nullptr) {
        compiler_message(run, 1090);
    }
    // The code may have been replaced above, so check_extension judges the substitute and does not
    // report .REG a second time for SR, JK and T registers.
    symbol* derived = derived_symbol(run, *copy, code);
    check_extension(run, s, code);
    value_node* result = hold(derived->value);
    value_node_release(copy);
    return result;
}

void check_extension(morvc_run& run, const symbol& sym, int code) {
    static constexpr extension_rule rules[] = {
        {reg_d, {pla_ext_s, pla_ext_r, pla_ext_j, pla_ext_k, pla_ext_t}, false},
        {reg_jk, {pla_ext_t, pla_ext_d, pla_ext_s, pla_ext_r}, true},
        {reg_t, {pla_ext_j, pla_ext_k, pla_ext_d, pla_ext_s, pla_ext_r}, true},
        {reg_sr, {pla_ext_j, pla_ext_k, pla_ext_d, pla_ext_t}, true},
        {reg_jkd, {pla_ext_t, pla_ext_s, pla_ext_r}, false},
        {reg_g, {pla_ext_s, pla_ext_r, pla_ext_j, pla_ext_k, pla_ext_t}, false},
        {reg_l, {pla_ext_s, pla_ext_r, pla_ext_j, pla_ext_k, pla_ext_t}, false},
        {reg_com, {}, true},
    };
    // A symbol without attributes is treated as an attribute word of 0.
    const std::uint16_t word = sym.attributes != nullptr ? sym.attributes->attribute_word : 0;
    const int type = attr_register_type(word);
    for (const extension_rule& rule : rules) {
        if (rule.type != type) continue;
        // Zeros fill the unused slots of the list, so the code for no extension is kept out of the
        // search.
        if (code != pla_ext_none && std::find(std::begin(rule.doubtful), std::end(rule.doubtful),
                                              code) != std::end(rule.doubtful)) {
            compiler_message(run, 1062, {pla_ext_text(code), sym.name});
        }
        if (code == pla_ext_reg && rule.reg_warns) {
            compiler_message(run, 1043, {register_type_name(type)});
        }
    }
    // The remaining reports concern signals without a declared polarity; a set polarity ends the
    // check here.
    if (attr_polarity(word) != polarity_unset) return;
    if (is_one_of(code, {pla_ext_s, pla_ext_r, pla_ext_j, pla_ext_k, pla_ext_d, pla_ext_t})) {
        compiler_message(run, 1045, {sym.name});
    } else if (code == pla_ext_q) {
        compiler_message(run, 1050, {sym.name});
    }
}

// ---- The combination ---------------------------------------------------------

bool folding_context(const morvc_run& run) {
    // In these two contexts a combination must give a computed value, so signals are refused there
    // instead of being built into a tree.
    return run.expr_context == ctx_evaluate || run.expr_context == ctx_vector_values;
}

void invalidate_value(value_node*& node) {
    if (node == nullptr || node->kind == node_kind::signal) return;
    // refs counts the holders beyond the first. A shared node is given up and replaced, leaving
    // the other holders' value alone; an unshared one is changed in place.
    if (node->refs > 0) {
        value_node_release(node);
        node = undefined_node();
        return;
    }
    for (auto it = node->elements.rbegin(); it != node->elements.rend(); ++it) {
        value_node_release(*it);
    }
    node->elements.clear();
    node->kind = node_kind::undefined;
}

value_node* combine_binary(morvc_run& run, int op, value_node* left, value_node* right) {
    SUITE_CHECK(left != nullptr && right != nullptr, "evalu8");
    // Two plain numbers are computed in any context, so 2 + 3 becomes the leaf 5 even in an
    // equation. Otherwise the tree is kept outside the evaluating contexts.
    const bool fold = folding_context(run) || (is_number_leaf(*left) && is_number_leaf(*right));
    value_node* result = fold ? undefined_node() : value_node_new(left, right, op);
    // The operands are given back in every case; a refused result is made
    // undefined (the operands need no change: nothing else reads them here).
    auto finish = [&](value_node* r) {
        value_node_release(left);
        value_node_release(right);
        return r;
    };
    auto refuse = [&]() {
        invalidate_value(result);
        return finish(result);
    };
    // No message here: an undefined operand makes the result undefined quietly, so one mistake
    // does not set off a chain of errors.
    if (left->kind == node_kind::undefined || right->kind == node_kind::undefined) return refuse();
    auto bad_special = [](const value_node& n) {
        return n.kind == node_kind::special && node_is_leaf(n) && n.special != special_x;
    };
    if (bad_special(*left) || bad_special(*right)) {
        compiler_message(run, 1035);
        return refuse();
    }
    const int lk = kind_code(left);
    const int rk = kind_code(right);
    const bool left_set = lk == static_cast<int>(node_kind::set);
    const bool right_set = rk == static_cast<int>(node_kind::set);

    if (left_set || right_set) {
        if (left_set && right_set) return finish(combine_sets(run, op, result, left, right));
        if (right_set) {
            // widen_to_set releases its argument and finish releases the operand again, hence the
            // extra hold. combine_sets takes over result but leaves both sets to this function.
            value_node* wide = widen_to_set(run, hold(left), element_count(right));
            value_node* r = combine_sets(run, op, result, wide, right);
            value_node_release(wide);
            return finish(r);
        }
        value_node* wide = widen_to_set(run, hold(right), element_count(left));
        value_node* r = combine_sets(run, op, result, left, wide);
        value_node_release(wide);
        return finish(r);
    }
    if (left->kind == node_kind::number && right->kind == node_kind::number) {
        if (fold) {
            result->kind = node_kind::number;
            // num_operate reads its first operand from the place where it puts the result, so the
            // left value is copied there first.
            result->number = left->number;
            if (num_operate(op, result->number, right->number) != 0 && op == op_divide) {
                compiler_message(run, 1096);
            }
        }
        return finish(result);
    }
    if (left->kind == node_kind::special || right->kind == node_kind::special) {
        // .X. matches whatever it is compared with: equality gives true and inequality false.
        // Unfolded, the node keeps its operands and is merely marked as a number.
        if (op == op_equal || op == op_xnor || op == op_not_equal || op == op_xor) {
            const bool truth = op == op_equal || op == op_xnor;
            result->kind = node_kind::number;
            if (fold) result->number = truth ? true_value : false_value;
            return finish(result);
        }
        // With other operators .X. drops out and the other operand is the result, so a & .X. is a.
        // The prepared node is then not needed.
        value_node* other = left->kind == node_kind::special ? right : left;
        value_node* r = hold(other);
        value_node_release(result);
        return finish(r);
    }
    const bool states_mixed = (lk == 11 && rk == 12) || (lk == 12 && rk == 11);
    if (states_mixed) {
        compiler_message(run, 1143);
        // Folding must leave before the replacement below, because a folded result was built
        // without operands.
        if (fold) return refuse();
        value_node*& slot = lk == 12 ? result->left : result->right;
        // This gives up the result's own hold on the operand; the caller's hold is released
        // separately by finish.
        value_node_release(slot);
        slot = new value_node;
        slot->kind = node_kind::state_register;
        slot->number = num32{1};
        return finish(result);
    }
    auto mixable = [](int k) { return k == 7 || k == 8 || k == 11 || k == 12; };
    SUITE_CHECK(mixable(lk) && mixable(rk), "evalu8");
    if (fold) {
        compiler_message(run, 1046,
                         {left->kind != node_kind::number ? leaf_name(left) : leaf_name(right)});
        return refuse();
    }
    // The operator is kept in the tree even when 1075 is reported.
    result->kind = node_kind::signal;
    if (is_arithmetic_only(op)) compiler_message(run, 1075);
    return finish(result);
}

value_node* combine_unary(morvc_run& run, int op, value_node* operand) {
    SUITE_CHECK(operand != nullptr, "evalu8");
    const bool fold = folding_context(run) || is_number_leaf(*operand);
    value_node* result = nullptr;
    if (fold) {
        result = undefined_node();
    } else {
        // Repeating the same unary operator cancels it, so the tree does not deepen. The inner
        // value is held before the operand around it is released.
        if (operand->left != nullptr && operand->right == nullptr && operand->op == op) {
            // !!a is a, and - -a is a.
            value_node* inner = hold(operand->left);
            value_node_release(operand);
            return inner;
        }
        result = value_node_new(operand, nullptr, op);
    }
    switch (operand->kind) {
    case node_kind::undefined: result->kind = node_kind::undefined; break;
    // A unary operator passes the same set twice, so the count comparison in combine_sets
    // succeeds. The prepared result is released there.
    case node_kind::set: result = combine_sets(run, op, result, operand, operand); break;
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register:
        if (fold) {
            compiler_message(run, 1046, {leaf_name(operand)});
            invalidate_value(result);
        } else {
            result->kind = node_kind::signal;
        }
        break;
    case node_kind::number:
        result->kind = node_kind::number;
        if (fold) {
            result->number = operand->number;
            num_operate(op, result->number, operand->number);
        }
        break;
    case node_kind::special: {
        result->kind = node_kind::special;
        const bool is_x = node_is_leaf(*operand) && operand->special == special_x;
        if (op == op_not) {
            // Unfolded, the NOT stays in the tree over its operand, and the exchange of .C. and
            // .K. waits for an evaluating context.
            if (fold) {
                int index = operand->special;
                if (index == 1) {
                    index = 4;  // .C. becomes .K.
                } else if (index == 4) {
                    index = 1;  // .K. becomes .C.
                }
                result->special = index;
            }
        } else if (is_x) {
            // A sign leaves .X. as it is, while the other special constants have no negative and
            // are refused.
            if (fold) result->special = special_x;
        } else {
            compiler_message(run, 1035);
            invalidate_value(result);
        }
        break;
    }
    default: assert_fail("operand kind", "evalu8", __LINE__);
    }
    value_node_release(operand);
    return result;
}

value_node* widen_to_set(morvc_run& run, value_node* node, int count) {
    (void)run;
    SUITE_CHECK(node != nullptr && count >= 0 && count <= set_max, "evalu8");
    std::vector<value_node*> elements;
    switch (node->kind) {
    // Gives an empty set; combine_binary refuses undefined operands before it widens anything.
    case node_kind::undefined: break;
    case node_kind::signal:
    case node_kind::special:
    case node_kind::state:
    case node_kind::state_register:
        // The elements share one node through separate holds, so they must not be changed in
        // place.
        for (int i = 0; i < count; ++i) elements.push_back(hold(node));
        break;
    case node_kind::number:
        if (!node_is_leaf(*node)) {
            // A comparison with .X., true or false once expanded: all
            // its bits are alike, so it stands in every element.
            for (int i = 0; i < count; ++i) elements.push_back(hold(node));
            break;
        }
        for (int i = 0; i < count; ++i) {
            // Bit i goes to element i: 6 widened to four elements gives 0,1,1,0. Bits from count
            // upwards are dropped without a message.
            elements.push_back(number_node(num32{(node->number.value >> i) & 1u}));
        }
        break;
    default: assert_fail("widened kind", "evalu8", __LINE__);
    }
    value_node_release(node);
    return set_node(std::move(elements));
}

value_node* combine_sets(morvc_run& run, int op, value_node* result, value_node* left,
                         value_node* right) {
    // result is released at the end, so nobody else may hold it; left and right remain the
    // caller's.
    SUITE_CHECK(result != nullptr && result->refs == 0, "evalu8");
    value_node* computed = nullptr;
    const int nl = element_count(left);
    const int nr = element_count(right);
    if (nl != nr) {
        compiler_message(run, 1036, {nl, nr});
        computed = undefined_node();
    } else {
        switch (op) {
        case op_minus: {
            // Subtraction adds the negated right side, so it wraps at the set's width: with two
            // elements, 1 - 2 is 1 + 2 = 3.
            value_node* negated = negate_set(run, right);
            computed = add_sets(run, left, negated);
            value_node_release(negated);
            break;
        }
        case op_not: computed = not_set(run, left); break;
        case op_plus: computed = add_sets(run, left, right); break;
        case op_times:
        case op_divide:
        case op_modulo:
        case op_shift_left:
        case op_shift_right:
            compiler_message(run, 1059);
            computed = undefined_node();
            break;
        case op_or:
        case op_and:
        case op_xor:
        case op_xnor: computed = elementwise(run, op, left, right); break;
        case op_less: computed = less_than_sets(run, left, right); break;
        // Only less-than is built. Greater swaps the operands, and the two inclusive comparisons
        // invert the opposite strict one: a <= b is NOT (b < a).
        case op_greater: computed = less_than_sets(run, right, left); break;
        case op_less_equal:
            computed = combine_unary(run, op_not, less_than_sets(run, right, left));
            break;
        case op_greater_equal:
            computed = combine_unary(run, op_not, less_than_sets(run, left, right));
            break;
        case op_equal:
            computed = compare_all(run, op_equal, op_and, left, right, true_value);
            break;
        case op_not_equal:
            computed = compare_all(run, op_not_equal, op_or, left, right, false_value);
            break;
        case op_negate: computed = negate_set(run, left); break;
        default: assert_fail("set operator", "evalu8", __LINE__);
        }
    }
    // The combined value takes the place of the node built for it.
    value_node_release(result);
    return computed;
}

value_node* add_sets(morvc_run& run, value_node* left, value_node* right) {
    SUITE_CHECK(element_count(left) == element_count(right), "evalu8");
    // A ripple adder from element 0, the lowest bit, starting without a carry. 5 + 6 in three
    // elements yields the bits 1,1,0, which is 3.
    value_node* carry = number_node(false_value);
    std::vector<value_node*> sum;
    sum.reserve(left->elements.size());
    for (std::size_t i = 0; i < left->elements.size(); ++i) {
        value_node* l = left->elements[i];
        value_node* r = right->elements[i];
        value_node* half = combine_binary(run, op_xor, hold(l), hold(r));
        sum.push_back(combine_binary(run, op_xor, half, hold(carry)));
        value_node* both = combine_binary(run, op_and, hold(l), hold(r));
        // The carry is used three times per round: twice through holds, and the last time handed
        // over itself, just before it is replaced.
        value_node* left_carry = combine_binary(run, op_and, hold(l), hold(carry));
        value_node* first_two = combine_binary(run, op_or, both, left_carry);
        value_node* right_carry = combine_binary(run, op_and, hold(r), carry);
        carry = combine_binary(run, op_or, first_two, right_carry);
    }
    // The carry out of the highest element is discarded, so sums wrap at the set's width.
    value_node_release(carry);
    return set_node(std::move(sum));
}

value_node* less_than_sets(morvc_run& run, value_node* left, value_node* right) {
    SUITE_CHECK(element_count(left) == element_count(right), "evalu8");
    // Tells whether the elements seen so far make left the smaller. Going upwards lets a higher
    // element overrule the lower ones: for 1 against 2 it is false after bit 0 and true after bit
    // 1.
    value_node* s = number_node(false_value);
    for (std::size_t i = 0; i < left->elements.size(); ++i) {
        value_node* l = left->elements[i];
        value_node* r = right->elements[i];
        value_node* not_l = combine_unary(run, op_not, hold(l));
        // Where l is 0, left is smaller if r is 1 or the lower part was smaller; where l is 1, r
        // must be 1 and the lower part smaller.
        value_node* r_or_s = combine_binary(run, op_or, hold(r), hold(s));
        value_node* below = combine_binary(run, op_and, not_l, r_or_s);
        value_node* both = combine_binary(run, op_and, hold(l), hold(r));
        value_node* equal_below = combine_binary(run, op_and, both, s);
        // Needed because NOT 1 is 0xFFFFFFFE: with l 1, r 0 and an earlier true of all ones, the
        // AND leaves 0xFFFFFFFE, which would compare as nonzero. Its lowest bit is the correct 0.
        value_node* either = low_bit(combine_binary(run, op_or, below, equal_below));
        // Turns the bit back into a truth value, the form in which callers receive and invert it.
        s = combine_binary(run, op_not_equal, either, number_node(false_value));
    }
    return s;
}
