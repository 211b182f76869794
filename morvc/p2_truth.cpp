// morvc/p2_truth.cpp: the TRUTH_TABLE section.
//
// A truth table lists rows of input values and the values of its
// registered (:>) and combinational (->) outputs. Each row becomes a guard,
// "the inputs hold the row's value", and every output cell of the row an
// equation under that guard: output = guard for a 1; for a 0, an OFF-set
// term !output = guard after @DCSET, or the mere declaration output = 0
// after @ONSET. Registered outputs are written on their .REG signals with
// the := code. A cell holding .X. gives nothing: a don't care after
// @DCSET, a 0 after @ONSET.
//
// The guard compares signals with the row's values, so it is built in the
// equation context, while the values themselves are read in the
// evaluating context.
#include "p2.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "declar.h"
#include "declar2.h"
#include "error.h"
#include "evalu8.h"
#include "mem.h"
#include "parse.h"
#include "pla.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

value_node* as_set(value_node* tree) {
    if (tree == nullptr || tree->kind == node_kind::set) return tree;
    return set_node({tree});
}

int set_width(const value_node* set) { return static_cast<int>(set->elements.size()); }

// A row value as a set of the width of its header set.
value_node* widen_value(morvc_run& run, value_node* value, const value_node* header) {
    if (value->kind == node_kind::set && node_is_leaf(*value)) return value;
    return widen_to_set(run, value, set_width(header));
}

// A number wider than its set keeps only its low bits when the set takes
// it, so rows 8 to 15 of a table on three inputs would act as rows 0 to 7:
// warned, naming the value.
void warn_if_too_wide(morvc_run& run, const value_node* value, const value_node* set) {
    if (value == nullptr || set == nullptr || value->kind != node_kind::number ||
        !node_is_leaf(*value))
        return;
    const int width = set_width(set);
    if (width >= 32 || (value->number.value >> width) == 0) return;
    compiler_message(run, msg_value_too_wide, {value->number.value, width, width});
}

// The header: input set, then the registered and combinational outputs;
// either output set may be none.
struct table_header {
    value_node* inputs = nullptr;
    value_node* registered = nullptr;
    value_node* combinational = nullptr;

    ~table_header() {
        value_node_release(inputs);
        value_node_release(registered);
        value_node_release(combinational);
    }
};

bool device_skips_register_check(const morvc_run& run) {
    const module_record* m = run.driver.module.get();
    return m != nullptr && m->device != nullptr && m->device->pins != nullptr &&
           (m->device->pins->device_attributes & 0x20u) != 0;
}

void check_register_kind_of(morvc_run& run, const value_node& node, int assignment) {
    if (node.kind == node_kind::set && node_is_leaf(node)) {
        for (auto it = node.elements.rbegin(); it != node.elements.rend(); ++it) {
            check_register_kind_of(run, **it, assignment);
        }
        return;
    }
    const value_node* leaf = &node;
    while (leaf->left != nullptr && leaf->op == op_not) leaf = leaf->left;
    if (!node_is_leaf(*leaf) || leaf->kind != node_kind::signal || leaf->sym == nullptr ||
        leaf->sym->attributes == nullptr) {
        return;
    }
    symbol& s = *leaf->sym;
    std::uint16_t& word = s.attributes->attribute_word;
    const int type = attr_register_type(word);
    if (assignment == assign_registered && type == reg_com) {
        compiler_message(run, 1087, {s.name});
        set_attr_register_type(word, reg_reg);
    } else if (assignment == assign_plain && type != reg_com) {
        compiler_message(run, 1086, {s.name});
        set_attr_register_type(word, reg_com);
    }
}

void parse_truth_table_header(morvc_run& run, table_header& h) {
    if (run.tok.code == token_code::lparen) {
        next_token(run);
    } else {
        compiler_message(run, 1054);
    }
    run.expr_context = ctx_signal_only;
    h.inputs = parse_expression(run);
    if (run.tok.code == token_code::colon_gt) {
        next_token(run);
        h.registered = parse_expression(run);
        check_register_kind(run, h.registered, assign_registered);
        // apply_extension releases the set it is given: the header lets go
        // of it first, so an exit in between leaves nothing released twice.
        h.registered = apply_extension(run, std::exchange(h.registered, nullptr), pla_ext_reg);
    }
    if (run.tok.code == token_code::arrow) {
        next_token(run);
        run.expr_context = ctx_signal_only;
        h.combinational = parse_expression(run);
        check_register_kind(run, h.combinational, assign_plain);
    }
    if (h.registered == nullptr && h.combinational == nullptr) {
        compiler_message(run, 1077);
        skip_to_token(run, token_code::rparen);
    }
    expect_token(run, token_code::rparen, 1037);
    h.inputs = as_set(h.inputs);
    h.registered = as_set(h.registered);
    h.combinational = as_set(h.combinational);
}

// Reads one output part of a row into `value`: true when the row goes on,
// false when it was dropped (reported, passed over to its ';').
bool parse_row_part(morvc_run& run, token_code mark, const value_node* outputs, int unexpected,
                    int missing, value_node*& value) {
    const bool present = run.tok.code == mark;
    if (present && outputs == nullptr) {
        compiler_message(run, unexpected);
        skip_to_token(run, token_code::semicolon);
        return false;
    }
    if (!present && outputs != nullptr) {
        compiler_message(run, missing);
        skip_to_token(run, token_code::semicolon);
        return false;
    }
    if (!present) return true;
    next_token(run);
    run.expr_context = ctx_evaluate;
    value = parse_expression(run);
    warn_if_too_wide(run, value, outputs);
    return true;
}

// The rows of a table negate the same inputs over and over: the guards
// share one node for each negated input (a large table would otherwise
// hold one per 0 of every row).
class negated_inputs {
public:
    negated_inputs() = default;
    negated_inputs(const negated_inputs&) = delete;
    negated_inputs& operator=(const negated_inputs&) = delete;
    ~negated_inputs() {
        for (auto& [leaf, node] : nodes_) value_node_release(node);
    }

    /// The operands of a chain of & and # in the guard, and the guard
    /// itself, that are a '!' over a signal take the shared node.
    void share(value_node*& guard) {
        value_node** place = &guard;
        while ((*place)->right != nullptr && (*place)->left != nullptr &&
               ((*place)->op == op_and || (*place)->op == op_or)) {
            share_one((*place)->right);
            place = &(*place)->left;
        }
        share_one(*place);
    }

private:
    void share_one(value_node*& place) {
        value_node* node = place;
        if (node->op != op_not || node->right != nullptr || node->left == nullptr ||
            node->left->kind != node_kind::signal || !node_is_leaf(*node->left) ||
            !node->elements.empty() || node->refs != 0) {
            return;
        }
        auto [at, fresh] = nodes_.try_emplace(node->left, node);
        if (fresh) {
            node_hold(node);
            return;
        }
        const value_node& kept = *at->second;
        if (kept.expanded != node->expanded || kept.kind != node->kind ||
            kept.depth != node->depth || kept.sym != node->sym || kept.special != node->special ||
            kept.number.value != node->number.value) {
            return;
        }
        place = node_hold(at->second);
        value_node_release(node);
    }

    std::unordered_map<const value_node*, value_node*> nodes_;  ///< by the signal's node
};

void parse_truth_table_row(morvc_run& run, const table_header& h, negated_inputs& negated) {
    run.expr_context = ctx_evaluate;
    value_node* inputs = parse_expression(run);
    warn_if_too_wide(run, inputs, h.inputs);
    check_assignment_shape(run, h.inputs, inputs, assign_plain);
    // The guard is Boolean logic over the input signals.
    run.expr_context = ctx_equation;
    value_node* guard = combine_binary(run, op_equal, node_hold(h.inputs), inputs);

    value_node* registered = nullptr;
    value_node* combinational = nullptr;
    const bool kept =
        parse_row_part(run, token_code::colon_gt, h.registered, 1055, 1078, registered) &&
        parse_row_part(run, token_code::arrow, h.combinational, 1026, 1055, combinational);
    if (kept) {
        run.expr_context = ctx_equation;
        guard = combine_binary(run, op_not_equal, guard, number_node(num32{0}));
        if (run.error_count == 0) {
            if (registered != nullptr) {
                registered = widen_value(run, registered, h.registered);
                emit_truth_table_cells(run, guard, h.registered, registered, 1);
            }
            if (combinational != nullptr) {
                combinational = widen_value(run, combinational, h.combinational);
                emit_truth_table_cells(run, guard, h.combinational, combinational, 0);
            }
        }
    }
    // The cells' equations expanded the guard in place (its test against 0
    // left aside): its negated inputs are now plain '!' nodes.
    if (guard->op == op_not_equal && guard->left != nullptr) negated.share(guard->left);
    value_node_release(registered);
    value_node_release(combinational);
    value_node_release(guard);
    expect_token(run, token_code::semicolon, 1026);
    skip_semicolons(run);
}

}  // namespace

void check_register_kind(morvc_run& run, value_node* set, int assignment) {
    if (set == nullptr || device_skips_register_check(run)) return;
    check_register_kind_of(run, *set, assignment);
}

void parse_truth_table(morvc_run& run) {
    next_token(run);
    if (is_keyword(run, keyword_id::in)) {
        parse_in_clause(run);
        compiler_message(run, 1132);
    }
    table_header header;
    parse_truth_table_header(run, header);
    skip_semicolons(run);
    negated_inputs negated;
    while (token_begins_value(run)) parse_truth_table_row(run, header, negated);
}

void emit_truth_table_cells(morvc_run& run, value_node* guard, value_node* outputs,
                            value_node* values, int registered) {
    SUITE_CHECK(outputs->kind == node_kind::set && values->kind == node_kind::set, "p2");
    if (outputs->elements.size() != values->elements.size()) {
        compiler_message(run, 1036, {set_width(outputs), set_width(values)});
        return;
    }
    const int code = registered != 0 ? assign_registered : assign_plain;
    for (std::size_t i = 0; i < outputs->elements.size(); ++i) {
        value_node* output = outputs->elements[i];
        value_node* value = values->elements[i];
        if (output->kind == node_kind::set && node_is_leaf(*output)) {
            value_node* wide = widen_value(run, node_hold(value), output);
            emit_truth_table_cells(run, guard, output, wide, registered);
            value_node_release(wide);
            continue;
        }
        if (value->kind == node_kind::special && node_is_leaf(*value)) {
            if (value->special != special_x) {
                compiler_message(run, 1058);
                return;
            }
            continue;  // .X.: no equation for this cell
        }
        const bool one = value->kind == node_kind::number && (value->number.value & 1u) != 0;
        run.expr_context = ctx_equation;
        value_node* equation = nullptr;
        if (one) {
            equation = value_node_new(output, guard, code);
        } else if (run.dcset_mode != 0) {
            value_node* off = combine_unary(run, op_not, node_hold(output));
            equation = value_node_new(off, guard, code);
            value_node_release(off);
        } else {
            value_node* zero = number_node(num32{0});
            equation = value_node_new(output, zero, code);
            value_node_release(zero);
        }
        submit_equation(run, equation);
    }
}
