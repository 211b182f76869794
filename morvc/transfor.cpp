// morvc/transfor.cpp: normalisation of an equation list for its matrix.
#include "transfor.h"

#include <unordered_map>

#include "declar.h"
#include "evalu8.h"
#include "mem.h"
#include "run.h"
#include "symbol.h"
#include "token.h"

namespace {

using slot_ptr = value_node* equation_record::*;

// The signal an equation is written for (looking through '!'), or none.
symbol* target_of(const value_node* equation) {
    // Accepts an empty slot, so callers can pass any slot of a record without testing it first.
    if (equation == nullptr || equation->left == nullptr) return nullptr;
    return leftmost_leaf(equation->left)->sym;
}

bool is_special_leaf(const value_node* node) {
    return node != nullptr && node->left == nullptr && node->kind == node_kind::special;
}

// A don't-care equation: its target or its value is .X..
bool is_dont_care(const value_node* equation) {
    // The leftmost leaf is the target itself, whatever number of '!' stands above it.
    const value_node* target = leftmost_leaf(equation->left);
    const value_node* value = equation->right;
    if (!is_special_leaf(target) && !is_special_leaf(value)) return false;
    // A special constant other than .X. is not expected as a value at this stage and trips the
    // check.
    SUITE_CHECK(!is_special_leaf(value) || value->special == special_x, "transfor");
    return true;
}

void drop_dont_cares(equation_list& list) {
    for (equation_record& node : list.records) {
        for (slot_ptr slot : {&equation_record::positive, &equation_record::negative,
                              &equation_record::xor_factor}) {
            // A reference to the slot, because the slot has to be emptied after the release; the
            // list releases whatever its slots still hold.
            value_node*& equation = node.*slot;
            if (equation != nullptr && is_dont_care(equation)) {
                value_node_release(equation);
                equation = nullptr;
            }
        }
    }
}

// Pairs of '!' leave the target; an odd count moves the equation to the
// negative slot (still written with one '!').
void sort_by_sign(equation_list& list) {
    for (equation_record& node : list.records) {
        value_node* equation = node.positive;
        // Equations with the assign_further operator stay in the positive slot whatever their
        // sign.
        if (equation == nullptr || equation->op == assign_further) continue;
        int nots = 0;
        value_node* target = equation->left;
        while (target->left != nullptr) {
            if (target->op == op_not) ++nots;
            target = target->left;
        }
        // A single '!' already has the wanted form. '!!X' becomes X and stays positive; '!!!X'
        // becomes '!X' and moves to the negative slot.
        if (nots >= 2) {
            // The target leaf is part of the tree released below, so it needs a hold of its own
            // first.
            value_node* left = node_hold(target);
            if (nots % 2 == 1) {
                value_node* negated = value_node_new(left, nullptr, op_not);
                // The new node has taken its own hold on the leaf, so the one from above is given
                // back.
                value_node_release(left);
                left = negated;
            }
            value_node_release(equation->left);
            equation->left = left;
        }
        if (nots % 2 == 1) {
            node.negative = equation;
            node.positive = nullptr;
        }
    }
}

// p's right-hand side becomes (p # q); q is released.
void join_into(value_node* p, value_node* q) {
    // The new node holds both operands before the old holds go, so neither side is freed in
    // between. Three equations a, b, c for one signal become (a # b) # c, a chain that grows down
    // the left.
    value_node* joined = value_node_new(p->right, q->right, op_or);
    value_node_release(p->right);
    p->right = joined;
    value_node_release(q);
}

// The equations of one slot kind for one signal join into the first.
void join_slot(equation_list& list, slot_ptr slot) {
    // Maps each signal to the index of its first record with this slot filled; emplace leaves an
    // existing entry alone, so later equations find the first one.
    std::unordered_map<symbol*, std::size_t> first;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        value_node*& equation = list.records[i].*slot;
        symbol* target = target_of(equation);
        // Covers both an empty slot and a target without a symbol; such equations stay as they
        // are.
        if (target == nullptr) continue;
        auto [at, inserted] = first.emplace(target, i);
        if (inserted) continue;
        join_into(list.records[at->second].*slot, equation);
        equation = nullptr;
    }
}

// A signal's positive and negative equations meet in the earlier node.
void gather_pairs(equation_list& list) {
    // One index per signal is enough, because the joins have left at most one positive and one
    // negative equation for each.
    std::unordered_map<symbol*, std::size_t> positive_at;
    std::unordered_map<symbol*, std::size_t> negative_at;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        const equation_record& node = list.records[i];
        if (symbol* s = target_of(node.positive)) positive_at.emplace(s, i);
        if (symbol* s = target_of(node.negative)) negative_at.emplace(s, i);
    }
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        equation_record& p = list.records[i];
        if (p.positive != nullptr && p.negative == nullptr) {
            auto at = negative_at.find(target_of(p.positive));
            // Equations move only from a later record to an earlier one. With !X = g in record 0
            // and X = f in record 3, record 0 takes over f and the positive slot of record 3
            // becomes empty.
            if (at != negative_at.end() && at->second > i) {
                p.negative = list.records[at->second].negative;
                list.records[at->second].negative = nullptr;
            }
        } else if (p.negative != nullptr && p.positive == nullptr) {
            auto at = positive_at.find(target_of(p.negative));
            if (at != positive_at.end() && at->second > i) {
                p.positive = list.records[at->second].positive;
                list.records[at->second].positive = nullptr;
            }
        }
    }
}

// ON-set matrix: !X = g becomes X = !g; X = f with !X = g becomes X = f # !g.
void fold_negatives(morvc_run& run, equation_list& list) {
    for (equation_record& node : list.records) {
        value_node* negative = node.negative;
        if (negative == nullptr) continue;
        // Emptied at once, since below the equation either becomes the positive one or is
        // released.
        node.negative = nullptr;
        if (node.positive == nullptr) {
            // The target is '!X', so a further NOT brings it back to X.
            negative->left = combine_unary(run, op_not, negative->left);
            negative->right = complement_value(run, negative->right);
            node.positive = negative;
            continue;
        }
        value_node* positive = node.positive;
        // complement_value takes over a hold, and the negative equation still owns its own until
        // it is released at the end, hence the extra one.
        value_node* off = complement_value(run, node_hold(negative->right));
        value_node* joined = value_node_new(positive->right, off, op_or);
        value_node_release(off);
        value_node_release(positive->right);
        positive->right = joined;
        value_node_release(negative);
    }
}

// f becomes (f $ g) $ g for the signal's XOR factor g.
void apply_xor_factors(equation_list& list) {
    std::unordered_map<symbol*, std::size_t> factor_at;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        if (symbol* s = target_of(list.records[i].xor_factor)) factor_at.emplace(s, i);
    }
    for (equation_record& node : list.records) {
        if (node.positive == nullptr) continue;
        auto at = factor_at.find(target_of(node.positive));
        if (at == factor_at.end()) continue;
        // The factor may be in another record than the equation, so its slot is reached through
        // the index.
        value_node*& factor = list.records[at->second].xor_factor;
        if (factor == nullptr) continue;
        value_node* f = node.positive->right;
        value_node* g = factor->right;
        // g appears twice and is shared, with one hold from each of the two XOR nodes. Since g $ g
        // is 0 the function stays f, but its top is now an XOR with g. The old holds are released
        // once both nodes exist.
        value_node* inner = value_node_new(f, g, op_xor);
        value_node* outer = value_node_new(inner, g, op_xor);
        value_node_release(inner);
        value_node_release(f);
        node.positive->right = outer;
        value_node_release(factor);
        factor = nullptr;
    }
}

bool is_negative_output(const symbol* s) {
    return s != nullptr && s->attributes != nullptr &&
           attr_level(s->attributes->attribute_word) == level_neg;
}

void complement_negative_outputs(morvc_run& run, equation_list& list, int mode) {
    for (equation_record& node : list.records) {
        // Either equation names the same signal after gathering, so one is enough to find the
        // level.
        value_node* any = node.positive != nullptr ? node.positive : node.negative;
        if (any == nullptr || !is_negative_output(target_of(any))) continue;
        if (mode == matrix_onset) {
            value_node* equation = node.positive;
            if (equation == nullptr) continue;
            value_node* value = equation->right;
            // !(a $ b) equals !a $ b, so complementing the left side is enough and keeps the XOR
            // on top: (f $ g) $ g becomes !(f $ g) $ g.
            if (value->left != nullptr && value->right != nullptr && value->op == op_xor) {
                value->left = complement_value(run, value->left);
            } else {
                equation->right = complement_value(run, value);
            }
            continue;
        }
        // After the swap each target gets one more NOT, so that its sign fits its slot again: X =
        // f moves to the negative slot as !X = f.
        std::swap(node.positive, node.negative);
        for (value_node* equation : {node.positive, node.negative}) {
            if (equation != nullptr) equation->left = combine_unary(run, op_not, equation->left);
        }
    }
}

}  // namespace

value_node* complement_value(morvc_run& run, value_node* value) {
    SUITE_CHECK(value != nullptr, "transfor");
    if (value->kind == node_kind::number && node_is_leaf(*value)) {
        // Just the lowest bit counts: 0 and 6 give 1, 1 and 5 give 0.
        value_node* bit = number_node(num32{~value->number.value & 1u});
        value_node_release(value);
        return bit;
    }
    return combine_unary(run, op_not, value);
}

void prepare_equation_list(morvc_run& run, equation_list& list, int mode) {
    run.expr_context = ctx_equation;
    // The order matters. Signs are sorted before the joins, which work slot by slot, and the joins
    // come before the pairing, which expects one equation per signal and sign.
    drop_dont_cares(list);
    sort_by_sign(list);
    join_slot(list, &equation_record::positive);
    join_slot(list, &equation_record::negative);
    join_slot(list, &equation_record::xor_factor);
    gather_pairs(list);
    if (mode == matrix_onset) fold_negatives(run, list);
    // Follows the folding, so that in the ON-set matrix the factor is applied to the full
    // function.
    if (run.driver.xor_factor_mark != 0) apply_xor_factors(list);
    // Comes last because it looks for the XOR that the factors put on top.
    complement_negative_outputs(run, list, mode);
    // The joins left most records empty (one per row of a large table):
    // they go, and with them their room.
    std::erase_if(list.records, [](const equation_record& r) {
        // A factor whose signal has no positive equation is still in its slot and keeps its
        // record.
        return r.positive == nullptr && r.negative == nullptr && r.xor_factor == nullptr;
    });
    list.records.shrink_to_fit();
}
