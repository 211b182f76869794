// morvc/expand.cpp: the expansion of equation trees into Boolean normal form.
#include "expand.h"

#include <vector>

#include "error.h"
#include "evalu8.h"
#include "mem.h"
#include "parse.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

// True is all bits set, while the folding of single bits writes 1. Both count as one, because
// Boolean operations look at the lowest bit alone.
constexpr num32 true_value{0xFFFFFFFFu};
constexpr num32 false_value{0};

// Operand classes of the pair tables.
constexpr int class_special = 9;
// Lies above the leaf kinds, so that left * 100 + right stays unique: a number with an operator
// tree is 899, the reverse 9908.
constexpr int class_operator = 99;

bool is_set_leaf(const value_node& node) {
    return node.kind == node_kind::set && node.left == nullptr && node.right == nullptr;
}

int set_size(const value_node& node) { return static_cast<int>(node.elements.size()); }

// A new node over `left` and `right` that takes over the caller's holds.
value_node* make_node(value_node* left, value_node* right, int op) {
    // The new node takes holds of its own on both children, so the caller's are given back here.
    // `right` may be null for a unary operator.
    value_node* node = value_node_new(left, right, op);
    value_node_release(left);
    value_node_release(right);
    return node;
}

// Puts a node the caller owns into the place; the old node is released.
void put(value_node*& place, value_node* fresh) {
    // The new node is stored before the old one is released, so the place never refers to a freed
    // node.
    value_node* old = place;
    place = fresh;
    value_node_release(old);
}

// Puts x, held once more, into the place (x may be a child of the old node).
void replace_with(value_node*& place, value_node* x) { put(place, node_hold(x)); }

// Drops the children of an operator node that turns into a leaf.
void drop_children(value_node& node) {
    // The links are cleared before the releases, so the node no longer refers to children that may
    // be freed.
    value_node* left = node.left;
    value_node* right = node.right;
    node.left = nullptr;
    node.right = nullptr;
    node.op = 0;
    value_node_release(left);
    value_node_release(right);
}

// The value is passed by copy, because it is often computed from a child that is dropped here.
void become_number(value_node& node, num32 value) {
    drop_children(node);
    node.kind = node_kind::number;
    node.number = value;
}

// Takes over the holds in `elements`. They must be complete before the call, since the operand
// sets they were built from are dropped first.
void become_set(value_node& node, std::vector<value_node*> elements) {
    drop_children(node);
    node.kind = node_kind::set;
    node.elements = std::move(elements);
}

// The node turns into NOT over one of its operands; the other is dropped.
void become_not_of(value_node& node, bool keep_left) {
    // The hold on the kept operand moves with the pointer; just the other operand is released.
    value_node* kept = keep_left ? node.left : node.right;
    value_node* dropped = keep_left ? node.right : node.left;
    node.left = kept;
    node.right = nullptr;
    node.op = op_not;
    value_node_release(dropped);
}

// Only the lowest bit of a number counts in a Boolean operation. A number
// that others hold too (a constant's own value) is not changed: the place
// gets a number of its own.
void reduce_to_lowest_bit(value_node*& operand) {
    // Read before put(), which may free the operand. 6 becomes 0, and all bits set becomes 1.
    const num32 bit{operand->number.value & 1u};
    if (operand->refs > 0) {
        put(operand, number_node(bit));
    } else {
        operand->number = bit;
    }
}

// The handlers below and this function call each other: it picks a handler by operator, the
// handler expands the operands, rewrites the node into simpler operators and often passes the
// place back here. A handler may replace the node, so after such a call only `place` is valid, not
// an earlier reference to the node.
void expand_here(morvc_run& run, value_node*& place);

// One operand is the number 0 or 1, x the other.
int fold_constant_bit(value_node*& place, bool number_left) {
    // Returns 1 when the pair was settled and 0 when the operator has no rule here. The number
    // must already be reduced to one bit. replace_with may free the node, so it is the last step
    // in its branches.
    value_node& node = *place;
    const value_node* number = number_left ? node.left : node.right;
    value_node* x = number_left ? node.right : node.left;
    const bool one = number->number.word(0) != 0;
    switch (node.op) {
    case op_or:
        if (one) {
            become_number(node, num32{1});
        } else {
            // 0 # x is x, and likewise 1 & x in the next case.
            replace_with(place, x);
        }
        return 1;
    case op_and:
        if (!one) {
            become_number(node, num32{0});
        } else {
            replace_with(place, x);
        }
        return 1;
    case op_xor:
    case op_not_equal:
        if (one) {
            // 1 $ x is NOT x. x is on the left exactly when the number is not, hence the inverted
            // flag.
            become_not_of(node, !number_left);
        } else {
            replace_with(place, x);
        }
        return 1;
    case op_equal:
    case op_xnor:
        if (!one) {
            // For equality the roles are reversed: 0 == x is NOT x and 1 == x is x.
            become_not_of(node, !number_left);
        } else {
            replace_with(place, x);
        }
        return 1;
    // Arithmetic, order relations and assignments keep their number. For a + 1 the adder then
    // turns the node into a $ 1, which comes back here and folds to NOT a.
    default: return 0;
    }
}

// One operand is a special constant (.X.), x the other.
int fold_special_operand(value_node*& place) {
    value_node& node = *place;
    // If both operands are special, x is the right one.
    value_node* x = operand_class(*node.left) == class_special ? node.right : node.left;
    switch (node.op) {
    case op_xor:
    case op_not_equal: become_number(node, false_value); return 1;
    case op_equal:
    case op_xnor: become_number(node, true_value); return 1;
    case assign_plain:
    // Here the special constant is the assigned value itself, so it must not be replaced by the
    // other operand.
    case assign_registered: return 0;
    // With the remaining operators the special constant gives way: a & .X. becomes a.
    default: replace_with(place, x); return 1;
    }
}

// Expands both operands of a binary node and settles the operand pair:
// 1 when the node was replaced (or turned into a leaf).
int expand_operands(morvc_run& run, value_node*& place) {
    // After a return of 1 the caller must stop, since the node may be gone. After 0 it is still a
    // binary node with expanded operands.
    value_node& node = *place;
    SUITE_CHECK(node.left != nullptr && node.right != nullptr, "expand");
    expand_here(run, node.left);
    expand_here(run, node.right);
    // Example: a set (6) with a number (8) on its right gives 608, and two sets give 606.
    const int pair = operand_class(*node.left) * 100 + operand_class(*node.right);
    switch (pair) {
    case 808: {
        // Works on a copy, because num_operate writes its result into this argument and the
        // operand may be shared.
        num32 value = node.left->number;
        num_operate(node.op, value, node.right->number);
        become_number(node, value);
        return 1;
    }
    case 806:
    case 906:
    case 1106:
    case 1206:
    case 706:
    // The single operand becomes a set as wide as the other one, so the handlers meet either two
    // sets or two single bits.
    case 9906: node.left = widen_to_set(run, node.left, set_size(*node.right)); return 0;
    case 608:
    case 609:
    case 611:
    case 612:
    case 607:
    case 699: node.right = widen_to_set(run, node.right, set_size(*node.left)); return 0;
    case 606:
        // A mismatch is reported but the node stays; the handlers test matching_sets before they
        // pair elements and leave such a node as it is.
        if (set_size(*node.left) != set_size(*node.right)) {
            compiler_message(run, 1036, {set_size(*node.left), set_size(*node.right)});
        }
        return 0;
    case 811:
    case 812:
    case 807:
    // The number is cut to one bit first, since the folding takes any nonzero word as one.
    case 899: reduce_to_lowest_bit(node.left); return fold_constant_bit(place, true);
    case 1108:
    case 1208:
    case 708:
    case 9908: reduce_to_lowest_bit(node.right); return fold_constant_bit(place, false);
    case 809:
    case 908:
    case 909:
    case 911:
    case 912:
    case 907:
    case 999:
    case 1109:
    case 1209:
    case 709:
    // A number beside a special constant lands here too: 5 == .X. becomes true.
    case 9909: return fold_special_operand(place);
    case 1111:
    case 1212:
    case 1112:
    case 1211:
    case 1107:
    case 1207:
    case 711:
    case 712:
    case 707:
    case 1199:
    case 1299:
    case 799:
    case 9911:
    case 9912:
    case 9907:
    // Two single-bit operands without a constant leave nothing to fold.
    case 9999: return 0;
    default: assert_fail("operand pair", "expand", __LINE__);
    }
}

// Both operands are sets of one size (after a 1036 they may not be).
bool matching_sets(const value_node& node) {
    return is_set_leaf(*node.left) && is_set_leaf(*node.right) &&
           set_size(*node.left) == set_size(*node.right);
}

int expand_unary_operand(morvc_run& run, value_node*& place) {
    value_node& node = *place;
    SUITE_CHECK(node.left != nullptr, "expand");
    expand_here(run, node.left);
    value_node* operand = node.left;
    // An operator tree that is still there after its expansion stands for one bit, so the caller
    // treats it like a signal.
    if (operand->left != nullptr) return 0;
    switch (operand->kind) {
    case node_kind::set:
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register: return 0;
    case node_kind::number: {
        num32 value = operand->number;
        // num_operate takes two operands, so the single one is passed on both sides.
        num_operate(node.op, value, operand->number);
        become_number(node, value);
        return 1;
    }
    // NOT and negation leave a special constant as it is.
    case node_kind::special: replace_with(place, operand); return 1;
    default: assert_fail("unary operand", "expand", __LINE__);
    }
}

void expand_not(morvc_run& run, value_node*& place) {
    if (expand_unary_operand(run, place) != 0) return;
    value_node& node = *place;
    // NOT over a single bit is already in normal form.
    if (!is_set_leaf(*node.left)) return;
    std::vector<value_node*> elements;
    elements.reserve(node.left->elements.size());
    for (value_node* e : node.left->elements)
        elements.push_back(value_node_new(e, nullptr, op_not));
    // The new elements hold the old ones, so these survive when the operand set is dropped. They
    // are not expanded yet; expand_here does that once the handler returns.
    become_set(node, std::move(elements));
}

void expand_negate(morvc_run& run, value_node*& place) {
    if (expand_unary_operand(run, place) != 0) return;
    value_node& node = *place;
    value_node* operand = node.left;
    if (!is_set_leaf(*operand)) {
        // The negation of one bit is that bit.
        replace_with(place, operand);
        return;
    }
    // (NOT set) + 1
    node.left = make_node(operand, nullptr, op_not);
    node.right = number_node(num_one);
    node.op = op_plus;
    expand_here(run, place);
}

void expand_elementwise(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    // Single bits stay as one operator node, and so do sets of different size, which have been
    // reported.
    if (!is_set_leaf(*node.left) || !matching_sets(node)) return;
    const value_node& left = *node.left;
    const value_node& right = *node.right;
    std::vector<value_node*> elements;
    elements.reserve(left.elements.size());
    for (std::size_t i = 0; i < left.elements.size(); ++i) {
        elements.push_back(value_node_new(left.elements[i], right.elements[i], node.op));
    }
    // [a, b] & [c, d] thus becomes [a & c, b & d].
    become_set(node, std::move(elements));
}

void expand_subtract(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    // a - b is computed as a + (-b). For single bits the negation is the bit itself, so the result
    // ends as a $ b.
    node.right = make_node(node.right, nullptr, op_negate);
    node.op = op_plus;
    expand_here(run, place);
}

void expand_add(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    if (!is_set_leaf(*node.left)) {
        // Without a wider result there is no place for a carry, and a sum of two bits is their
        // XOR.
        node.op = op_xor;
        expand_here(run, place);
        return;
    }
    if (!matching_sets(node)) return;
    const value_node& left = *node.left;
    const value_node& right = *node.right;
    // Ripple-carry adder from the lowest element, index 0, upwards. For [a, b] + 1 the carry out
    // of b is (b & 1) # ((b & 0) # (1 & 0)), which folds to b, so the upper sum becomes a $ b.
    value_node* carry = number_node(false_value);
    std::vector<value_node*> sum;
    sum.reserve(left.elements.size());
    for (std::size_t i = 0; i < left.elements.size(); ++i) {
        value_node* l = left.elements[i];
        value_node* r = right.elements[i];
        value_node* half = value_node_new(l, r, op_xor);
        // The carry is held once more for the sum, because the loop still needs it for the next
        // carry and releases its own hold afterwards.
        sum.push_back(make_node(half, node_hold(carry), op_xor));
        value_node* both = value_node_new(l, r, op_and);
        value_node* left_carry = value_node_new(l, carry, op_and);
        value_node* right_carry = value_node_new(r, carry, op_and);
        value_node* next = make_node(both, make_node(left_carry, right_carry, op_or), op_or);
        value_node_release(carry);
        carry = next;
        // Expanding the carry at once folds constants before the next step builds on it, and the
        // sum that shares this node gets the expanded form.
        expand_here(run, carry);
    }
    // The carry out of the highest element is dropped, so the sum keeps the width of its operands.
    value_node_release(carry);
    become_set(node, std::move(sum));
}

void expand_multiplicative(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    if (node.op != op_times) return;  // / % << >> were reported by the parser
    // A product has to be one bit wide by now, where it equals AND.
    SUITE_CHECK(!is_set_leaf(*node.left), "expand");
    node.op = op_and;
}

void expand_equality(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    const bool equal = node.op == op_equal;
    if (!is_set_leaf(*node.left)) {
        // On single bits == is XNOR and != is XOR.
        node.op = static_cast<std::uint8_t>(equal ? op_xnor : op_xor);
        return;
    }
    if (!matching_sets(node)) return;  // reported as 1036
    const std::size_t n = node.left->elements.size();
    // Empty sets are equal. They need this exit, because n - 1 below would wrap around for n = 0.
    if (n == 0) {
        become_number(node, equal ? true_value : false_value);
        return;
    }
    std::vector<value_node*> compared;
    compared.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        compared.push_back(
            value_node_new(node.left->elements[i], node.right->elements[i], node.op));
    }
    // Starts with the highest bit. [a, b, c] == 5 gives ((a == 1) & (b == 0)) & (c == 1), and the
    // expansion at the end folds it to (a & !b) & c.
    value_node* result = compared[n - 1];
    // == needs all pairs equal, hence AND; != needs one differing pair, hence OR.
    for (std::size_t i = n - 1; i-- > 0;) {
        result = make_node(result, compared[i], equal ? op_and : op_or);
    }
    put(place, result);
    expand_here(run, place);
}

void expand_less(morvc_run& run, value_node*& place) {
    if (expand_operands(run, place) != 0) return;
    value_node& node = *place;
    if (!is_set_leaf(*node.left)) {
        // For single bits a < b holds only for a = 0 and b = 1, which is !a & b.
        node.left = make_node(node.left, nullptr, op_not);
        node.op = op_and;
        return;
    }
    if (!matching_sets(node)) return;
    const value_node& left = *node.left;
    const value_node& right = *node.right;
    // s tells whether the elements seen so far make left less than right. It starts as false, so
    // equal sets are not less.
    value_node* s = number_node(false_value);
    for (std::size_t i = 0; i < left.elements.size(); ++i) {
        value_node* l = left.elements[i];
        value_node* r = right.elements[i];
        // With l = 0 the result is true if r = 1 and otherwise stays s. With l = 1 it stays s if r
        // = 1 and turns false if r = 0. For [0, 1] < [1, 0], bit 0 gives 0 and bit 1 then gives 1.
        value_node* below =
            make_node(value_node_new(l, nullptr, op_not), value_node_new(r, s, op_or), op_and);
        value_node* equal_below = make_node(value_node_new(l, r, op_and), node_hold(s), op_and);
        value_node* either = make_node(below, equal_below, op_or);
        // For a bit expression x the comparison with 0 folds back to x in expand_here.
        value_node* next = make_node(either, number_node(false_value), op_not_equal);
        value_node_release(s);
        s = next;
        expand_here(run, s);
    }
    // `left` and `right` refer into the old node, so it is released only after the loop.
    put(place, s);
    expand_here(run, place);
}

// NOT (a < b) in place of the node.
void become_not_less(morvc_run& run, value_node*& place, bool swap) {
    value_node& node = *place;
    value_node* a = swap ? node.right : node.left;
    value_node* b = swap ? node.left : node.right;
    // The new node takes over both children, which are not expanded yet; this happens when the NOT
    // expands its operand.
    node.left = make_node(a, b, op_less);
    node.right = nullptr;
    node.op = op_not;
    expand_here(run, place);
}

void expand_greater(morvc_run& run, value_node*& place) {
    value_node& node = *place;
    // a > b is b < a.
    std::swap(node.left, node.right);
    node.op = op_less;
    expand_here(run, place);
}

void expand_operator(morvc_run& run, value_node*& place) {
    // Assignments are expanded by element like AND and OR, so assigning one set to another becomes
    // a set of single assignments.
    switch (place->op) {
    case op_not: expand_not(run, place); return;
    case assign_plain:
    case assign_registered:
    case assign_further:
    case op_or:
    case op_and:
    case op_xor:
    case op_xnor: expand_elementwise(run, place); return;
    case op_minus: expand_subtract(run, place); return;
    case op_plus: expand_add(run, place); return;
    case op_times:
    case op_divide:
    case op_modulo:
    case op_shift_left:
    case op_shift_right: expand_multiplicative(run, place); return;
    case op_less: expand_less(run, place); return;
    case op_less_equal:
        become_not_less(run, place, true);  // NOT (right < left)
        return;
    case op_greater: expand_greater(run, place); return;
    case op_greater_equal:
        become_not_less(run, place, false);  // NOT (left < right)
        return;
    case op_equal:
    case op_not_equal: expand_equality(run, place); return;
    case op_negate: expand_negate(run, place); return;
    default: assert_fail("operator", "expand", __LINE__);
    }
}

void expand_here(morvc_run& run, value_node*& place) {
    --run.driver.progress_countdown;
    progress_step(run);
    // A node can be reached through several holders, as a carry is; the mark keeps it from being
    // expanded twice.
    if (place == nullptr || place->expanded != 0) return;
    if (place->left != nullptr) expand_operator(run, place);
    // Asked of the place again, because the handler may have put another node there or turned this
    // one into a set.
    if (is_set_leaf(*place)) {
        for (std::size_t i = place->elements.size(); i-- > 0;) {
            // The slot itself is passed, so an element that folds to another node is replaced
            // inside the set.
            expand_here(run, place->elements[i]);
        }
    }
    // Set only at the end, on the node now in the place. Handlers rely on this: the mark is still
    // 0 when they pass a rewritten node back to expand_here.
    place->expanded = 1;
}

}  // namespace

int operand_class(const value_node& node) {
    // Children decide before the kind, because an operator tree can carry the kind of a number, as
    // (a == .X.) does after parsing, and must not be read as one.
    return node.left != nullptr ? class_operator : static_cast<int>(node.kind);
}

// `place` has to be the variable that owns the tree, since the root itself may be replaced and the
// old one released.
void expand_node(morvc_run& run, value_node*& place) { expand_here(run, place); }
