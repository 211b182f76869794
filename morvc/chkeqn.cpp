// morvc/chkeqn.cpp: the XOR split and the normalisation of equation trees.
#include "mem.h"
#include "parse.h"
#include "run.h"
#include "sop.h"
#include "symbol.h"
#include "token.h"

namespace {

// NOT over a node the caller holds (the hold moves to the new node).
value_node* not_of(value_node* operand) {
    value_node* node = value_node_new(operand, nullptr, op_not);
    value_node_release(operand);
    return node;
}

// A node over two operands the caller holds.
value_node* node_of(value_node* left, value_node* right, int op) {
    value_node* node = value_node_new(left, right, op);
    value_node_release(left);
    value_node_release(right);
    return node;
}

void replace_with(value_node*& place, value_node* x) {
    node_hold(x);
    value_node* old = place;
    place = x;
    value_node_release(old);
}

// The node's two operands a and b (held) and its new form `op`(l, r).
void rebuild(value_node& node, int op, value_node* left, value_node* right) {
    value_node* old_left = node.left;
    value_node* old_right = node.right;
    node.op = static_cast<std::uint8_t>(op);
    node.left = left;
    node.right = right;
    value_node_release(old_left);
    value_node_release(old_right);
}

bool is_binary_node(const value_node* node, int op) {
    return node != nullptr && node->left != nullptr && node->right != nullptr && node->op == op;
}

// One bottom-up pass; true when it changed anything.
bool normalize_pass(morvc_run& run, value_node*& place) {
    value_node& node = *place;
    bool changed = false;
    if (node.left != nullptr) changed = normalize_pass(run, node.left);
    if (node.right != nullptr) changed = normalize_pass(run, node.right) || changed;
    --run.driver.progress_countdown;
    progress_step(run);
    if (node.left == nullptr) return changed;
    switch (node.op) {
        case op_not: {
            value_node* operand = node.left;
            SUITE_CHECK(node.right == nullptr, "chkeqn");
            if (operand->left == nullptr) return changed;  // ! over a leaf stays
            if (operand->op == op_not) {
                replace_with(place, operand->left);
                return true;
            }
            SUITE_CHECK(operand->right != nullptr, "chkeqn");
            value_node* a = node_hold(operand->left);
            value_node* b = node_hold(operand->right);
            if (operand->op == op_and) {
                rebuild(node, op_or, not_of(a), not_of(b));
            } else if (operand->op == op_or) {
                rebuild(node, op_and, not_of(a), not_of(b));
            } else {
                assert_fail("operator under NOT", "chkeqn", __LINE__);
            }
            return true;
        }
        case op_xor: {
            // (!a & b) # (a & !b)
            value_node* a = node.left;
            value_node* b = node.right;
            value_node* first = node_of(not_of(node_hold(a)), node_hold(b), op_and);
            value_node* second = node_of(node_hold(a), not_of(node_hold(b)), op_and);
            rebuild(node, op_or, first, second);
            return true;
        }
        case op_xnor: {
            // (a & b) # (!a & !b)
            value_node* a = node.left;
            value_node* b = node.right;
            value_node* first = value_node_new(a, b, op_and);
            value_node* second = node_of(not_of(node_hold(a)), not_of(node_hold(b)), op_and);
            rebuild(node, op_or, first, second);
            return true;
        }
        case op_and:
        case op_or:
            return changed;
        default:
            assert_fail("operator", "chkeqn", __LINE__);
    }
}

}  // namespace

int check_xor_equation(morvc_run& run, value_node* equation) {
    (void)run;
    SUITE_CHECK(equation != nullptr && equation->right != nullptr, "chkeqn");
    value_node*& right = equation->right;
    if (right->op == op_not && right->right == nullptr) {
        value_node* inner = right->left;
        if (is_binary_node(inner, op_xor) || is_binary_node(inner, op_xnor)) {
            inner->op = static_cast<std::uint8_t>(inner->op == op_xor ? op_xnor : op_xor);
            replace_with(right, inner);
        }
    }
    if (is_binary_node(right, op_xnor)) {
        right->op = op_xor;
        right->left = not_of(right->left);
    }
    return is_binary_node(right, op_xor) ? 1 : 0;
}

void normalize_tree(morvc_run& run, value_node*& tree) {
    SUITE_CHECK(tree != nullptr, "chkeqn");
    while (normalize_pass(run, tree)) {
    }
}
