// morvc/chkeqn.cpp: the XOR split and the normalisation of equation trees.
#include <vector>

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

void pass_step(morvc_run& run) {
    --run.driver.progress_countdown;
    progress_step(run);
}

// One bottom-up pass; true when it changed anything.
bool normalize_pass(morvc_run& run, value_node*& place) {
    // AND and OR nodes stay as they are: a chain of them down the left (the
    // joined equations of one signal, as long as there are equations) is
    // walked in a loop, in the order the recursion would take.
    std::vector<value_node*> spine;
    value_node* top = place;
    while (is_binary_node(top, op_and) || is_binary_node(top, op_or)) {
        spine.push_back(top);
        top = top->left;
    }
    if (!spine.empty()) {
        bool changed = normalize_pass(run, spine.back()->left);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            changed = normalize_pass(run, (*it)->right) || changed;
            pass_step(run);
        }
        return changed;
    }
    value_node& node = *place;
    bool changed = false;
    if (node.left != nullptr) changed = normalize_pass(run, node.left);
    if (node.right != nullptr) changed = normalize_pass(run, node.right) || changed;
    pass_step(run);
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
        // !(a & b) is !a # !b, !(a # b) is !a & !b. The NOT goes down a
        // whole chain of them at once: a level a pass would take as
        // many passes as the chain is long.
        std::vector<value_node*> chain;
        for (value_node* n = operand; is_binary_node(n, op_and) || is_binary_node(n, op_or);
             n = n->left) {
            chain.push_back(n);
        }
        if (chain.empty()) assert_fail("operator under NOT", "chkeqn", __LINE__);
        auto dual = [](const value_node* n) { return n->op == op_and ? op_or : op_and; };
        value_node* built = not_of(node_hold(chain.back()->left));
        for (std::size_t i = chain.size() - 1; i > 0; --i) {
            built = node_of(built, not_of(node_hold(chain[i]->right)), dual(chain[i]));
        }
        rebuild(node, dual(operand), built, not_of(node_hold(operand->right)));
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
    case op_or: return changed;
    default: assert_fail("operator", "chkeqn", __LINE__);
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
