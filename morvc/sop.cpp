// morvc/sop.cpp: the sum-of-products conversion of equations and lists.
#include "sop.h"

#include <algorithm>

#include "declar.h"
#include "mem.h"
#include "parse.h"
#include "run.h"
#include "symbol.h"
#include "token.h"

namespace {

/// How many operands ahead of the one walked are fetched.
constexpr std::size_t operands_ahead = 8;

void add_variable(variable_table& vars, const sop_variable& v) {
    if (std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
}

void collect_leaf(const value_node& node, variable_table& vars) {
    switch (node.kind) {
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register:
        SUITE_CHECK(node.sym != nullptr, "sop");
        add_variable(vars, {sop_variable::kind::signal, node.sym});
        return;
    case node_kind::number:
        add_variable(vars, {node.number.value != 0 ? sop_variable::kind::constant_1
                                                   : sop_variable::kind::constant_0,
                            nullptr});
        return;
    default: assert_fail("leaf kind", "sop", __LINE__);
    }
}

void collect(const value_node& tree, variable_table& vars) {
    // Left operands in a loop, right ones recursively (joined equations
    // make long chains down the left).
    std::vector<const value_node*> spine;
    const value_node* bottom = &tree;
    while (bottom->left != nullptr) {
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    collect_leaf(*bottom, vars);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        if ((*it)->right != nullptr) collect(*(*it)->right, vars);
    }
}

// The walk of a tree that normalize_tree would leave as it is (& and # over
// leaves and '!' over leaves): its variables, as collect_variables finds
// them, and its nodes, each counted as often as it is reached. False for
// any other tree.
bool walk_normal_tree(const value_node* tree, variable_table& vars, std::size_t& nodes) {
    std::vector<const value_node*> pending{tree};
    while (!pending.empty()) {
        const value_node* node = pending.back();
        pending.pop_back();
        // The operands of long chains lie far apart: a few ahead are fetched.
        if (node->left != nullptr && pending.size() > operands_ahead) {
            prefetch_tree(pending[pending.size() - 1 - operands_ahead]);
        }
        // Down the left, the right operands kept for later: leaves come in
        // the order of the walk.
        while (node->left != nullptr) {
            ++nodes;
            if (node->op == op_not) {
                if (node->right != nullptr || node->left->left != nullptr) return false;
            } else if ((node->op != op_and && node->op != op_or) || node->right == nullptr) {
                return false;
            } else {
                pending.push_back(node->right);
            }
            node = node->left;
        }
        if (node->right != nullptr) return false;
        ++nodes;
        collect_leaf(*node, vars);
    }
    return true;
}

// Constant covers become one-entry tables of a pseudo-variable.
void fold_constant_cover(variable_table& vars, cover& c) {
    if (c.empty()) {
        vars = {{sop_variable::kind::constant_0, nullptr}};
        c = {cube::from_text("1")};
    } else if (c.size() == 1 && c[0].all_dashes()) {
        vars = {{sop_variable::kind::constant_1, nullptr}};
        c = {cube::from_text("1")};
    }
}

bool has_xor_type(const symbol* s) {
    return s != nullptr && s->attributes != nullptr && attr_xor(s->attributes->attribute_word) != 0;
}

}  // namespace

variable_table collect_variables(const value_node* tree) {
    variable_table vars;
    if (tree != nullptr) collect(*tree, vars);
    return vars;
}

void sop_convert_equation(morvc_run& run, value_node*& slot, std::vector<sop_record>& records) {
    if (slot == nullptr) return;
    if (slot->left == nullptr && slot->kind == node_kind::undefined) return;
    SUITE_CHECK(slot->left != nullptr && slot->right != nullptr, "sop");

    sop_record record;
    int nots = 0;
    const value_node* target = slot->left;
    while (target->left != nullptr) {
        if (target->op == op_not) ++nots;
        target = target->left;
    }
    record.signal = target->sym;
    record.positive = nots % 2 == 0 ? 1 : 0;

    // A tree with nothing to rewrite is walked once, for the one pass of
    // normalize_tree that changes nothing and for its variables. Any other
    // is rewritten in a copy of its own: it may share nodes with other
    // equations and with constants.
    value_node* equation = slot;
    std::size_t nodes = 0;
    if (!has_xor_type(record.signal) && walk_normal_tree(slot->right, record.vars1, nodes)) {
        progress_steps(run, nodes);
    } else {
        record.vars1.clear();
        equation = tree_copy(slot);
        value_node_release(slot);
        slot = equation;
        if (has_xor_type(record.signal)) record.xor_split = check_xor_equation(run, equation);
        if (record.xor_split != 0) {
            normalize_tree(run, equation->right->left);
            normalize_tree(run, equation->right->right);
        } else {
            normalize_tree(run, equation->right);
        }
        record.vars1 = collect_variables(equation->right);
    }
    const int width = static_cast<int>(record.vars1.size());
    SUITE_CHECK(width > 0, "sop");
    if (record.xor_split != 0) {
        record.vars2 = record.vars1;
        record.cover1 = tree_to_cover(run, *equation->right->left, record.vars1);
        record.cover2 = tree_to_cover(run, *equation->right->right, record.vars2);
        fold_constant_cover(record.vars1, record.cover1);
        fold_constant_cover(record.vars2, record.cover2);
    } else {
        record.cover1 = tree_to_cover(run, *equation->right, record.vars1);
        fold_constant_cover(record.vars1, record.cover1);
    }
    records.push_back(std::move(record));
}

std::vector<sop_record> sop_convert_list(morvc_run& run, equation_list& list, bool keep_trees) {
    std::vector<sop_record> records;
    for (equation_record& node : list.records) {
        for (value_node** slot : {&node.positive, &node.negative}) {
            sop_convert_equation(run, *slot, records);
            if (!keep_trees) {
                value_node_release(*slot);
                *slot = nullptr;
            }
        }
    }
    return records;
}
