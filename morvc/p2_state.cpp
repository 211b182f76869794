// morvc/p2_state.cpp: the STATE_DIAGRAM section.
//
// A bit-level diagram names a set of registered signals, the state bits.
// The equations written in a state hold while the bits have the state's
// value; every transition (GOTO, the branches of IF and CASE) becomes, for
// each bit, terms on the bit's register inputs (.D, .T, .J/.K, .S/.R, .D
// and .CE of a clock-enabled register, .REG) chosen from a table by the
// bit's present and next value: an input driven to 1 gets the term
// "present state & condition"; one driven to 0 gets an OFF-set term after
// @DCSET, else only its declaration. The present state is read from the
// bits' feedback: .FB for REG bits, .Q for bits with a polarity (INVERT
// bits complemented), the bits as written otherwise.
//
// A diagram on a STATE_REGISTER is symbolic: each transition is the
// equation next state = present state & condition, filed into the
// transitions list, from which the transition matrix (.ttx) is built.
//
// Guards are built in the equation context: the values they compare are
// read in the evaluating context, but the state bits are signals.
#include <initializer_list>
#include <vector>

#include "declar.h"
#include "declar2.h"
#include "error.h"
#include "evalu8.h"
#include "mem.h"
#include "p2.h"
#include "parse.h"
#include "pla.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

// Values of the transition table: what a register input is driven to.
constexpr int drive_1 = 0;
constexpr int drive_0 = 1;
constexpr int free_input = 2;  // don't care

// Columns of the transition table.
enum table_column : int { col_d, col_t, col_j, col_k, col_s, col_r, col_gated_d, col_ce };

// Transition kinds (rows): 0 0->0, 1 0->1, 2 1->0, 3 1->1, 4 X->0, 5 X->1,
// 6 0 or 1 -> X, 7 never made, 8 X->X.
constexpr int transition_table[9][8] = {
    {drive_0, drive_0, drive_0, free_input, drive_0, free_input, free_input, drive_0},
    {drive_1, drive_1, drive_1, free_input, drive_1, drive_0, drive_1, drive_1},
    {drive_0, drive_1, free_input, drive_1, drive_0, drive_1, drive_0, drive_1},
    {drive_1, drive_0, free_input, drive_0, free_input, drive_0, free_input, drive_0},
    {drive_0, drive_1, drive_0, drive_1, drive_0, drive_1, drive_0, drive_1},
    {drive_1, drive_1, drive_1, drive_0, drive_1, drive_0, drive_1, drive_1},
    {free_input, free_input, free_input, free_input, drive_0, free_input, free_input, free_input},
    {free_input, free_input, free_input, free_input, drive_0, free_input, free_input, free_input},
    {free_input, free_input, free_input, free_input, drive_0, free_input, free_input, free_input},
};

constexpr int kind_0_to_1 = 1;

// A bit's value in a transition.
constexpr int bit_x = 2;

// The register inputs a bit of each type has: a table column and the
// extension of the derived signal (none: the signal itself).
struct register_input {
    int column;
    int extension;
};

std::vector<register_input> inputs_of(int type) {
    switch (type) {
    case reg_d: return {{col_d, pla_ext_d}};
    case reg_jk: return {{col_j, pla_ext_j}, {col_k, pla_ext_k}};
    case reg_t: return {{col_t, pla_ext_t}};
    case reg_sr: return {{col_s, pla_ext_s}, {col_r, pla_ext_r}};
    case reg_g: return {{col_gated_d, pla_ext_d}, {col_ce, pla_ext_ce}};
    case reg_reg: return {{col_d, pla_ext_reg}};
    case reg_com: return {{col_d, pla_ext_none}};
    default:
        // REG_JKD and REG_L bits (refused) and bits of no type.
        return {};
    }
}

/// IF and CASE statements nested at most this deep in one state.
constexpr int transition_nesting_max = 1000;

// One diagram being parsed.
struct diagram {
    bool symbolic = false;
    int register_type = reg_reg;    ///< of the state bits
    value_node* present = nullptr;  ///< the present-state register
    value_node* next = nullptr;     ///< the next-state register
    int nesting = 0;                ///< IF and CASE statements open
    bool too_deep = false;          ///< a limit was passed (reported once)

    diagram() = default;
    diagram(const diagram&) = delete;
    diagram& operator=(const diagram&) = delete;
    ~diagram() {
        value_node_release(present);
        value_node_release(next);
    }
};

void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

void skip_to_keyword(morvc_run& run) {
    while (run.tok.code != token_code::keyword && run.tok.code != token_code::end_of_input) {
        next_token(run);
    }
}

// A keyword where the parse goes on after a faulty state: the next state
// or reset, the next section, the module's END.
bool begins_next_part(const morvc_run& run) {
    if (run.tok.code != token_code::keyword) return false;
    return run.tok.keyword == keyword_id::state || run.tok.keyword == keyword_id::async_reset ||
           run.tok.keyword == keyword_id::sync_reset || keyword_begins_section(run.tok.keyword);
}

// Passes the statement over up to its ';', but never past a keyword that
// begins the next part (a state whose transition is missing ends right
// before END).
void skip_statement(morvc_run& run) {
    while (run.tok.code != token_code::semicolon && run.tok.code != token_code::end_of_input &&
           !begins_next_part(run)) {
        next_token(run);
    }
}

bool is_plain_set(const value_node& node) {
    return node.kind == node_kind::set && node.left == nullptr && node.right == nullptr;
}

int width_of(const value_node& set) { return static_cast<int>(set.elements.size()); }

bool is_not_node(const value_node& node) {
    return node.left != nullptr && node.right == nullptr && node.op == op_not;
}

// The signal leaf of a state bit, looking through '!', or none.
symbol* bit_symbol(const value_node& node) {
    const value_node* leaf = &node;
    while (is_not_node(*leaf)) leaf = leaf->left;
    if (!node_is_leaf(*leaf) || leaf->kind != node_kind::signal || leaf->sym == nullptr ||
        leaf->sym->attributes == nullptr) {
        return nullptr;
    }
    return leaf->sym;
}

// A state register as a set of single signals: a set is checked element
// by element (1128 for an operator other than '!', 1103 for a nested set),
// anything else becomes a one-element set.
value_node* as_register_set(morvc_run& run, value_node* reg) {
    if (!is_plain_set(*reg)) return set_node({reg});
    for (const value_node* e : reg->elements) {
        if (is_plain_set(*e)) {
            compiler_message(run, 1103);
        } else if (e->left != nullptr && !is_not_node(*e)) {
            compiler_message(run, 1128);
        }
    }
    return reg;
}

// A value of the present-state register's width.
// A value whose reading reported an error (an undefined state name, 1031
// or 1093) has no width of its own: no 1060 follows its message.
bool value_was_read(const morvc_run& run, const value_node& value, int errors_before) {
    return value.kind != node_kind::undefined && run.error_count == errors_before;
}

value_node* widened(morvc_run& run, const diagram& d, value_node* value) {
    if (d.symbolic || is_plain_set(*value)) return value;
    return widen_to_set(run, value, width_of(*d.present));
}

// The register type of the bits: that of the first, 1109 for each later
// one of another type; -1 for a register that is no set.
int state_register_type(morvc_run& run, const value_node& set) {
    if (!is_plain_set(set)) return -1;
    int type = -1;
    for (const value_node* e : set.elements) {
        const symbol* s = bit_symbol(*e);
        if (s == nullptr) continue;
        const int t = attr_register_type(s->attributes->attribute_word);
        if (type < 0) {
            type = t;
        } else if (t != type) {
            compiler_message(run, 1109, {s->name});
        }
    }
    return type < 0 ? reg_unset : type;
}

// The present-state bits read from the register outputs: every bit needs
// a register type (1018); one without polarity is taken as BUFFER (1124)
// and read as written; without `->`, the others are read at .Q, INVERT
// bits complemented on both sides.
void set_state_feedback(morvc_run& run, value_node& present, value_node& next, bool arrow) {
    for (std::size_t i = 0; i < present.elements.size(); ++i) {
        symbol* s = bit_symbol(*present.elements[i]);
        if (s == nullptr) continue;
        std::uint16_t& word = s->attributes->attribute_word;
        if (attr_register_type(word) == reg_unset) {
            compiler_message(run, 1018, {s->name});
            continue;
        }
        const int polarity = attr_polarity(word);
        if (polarity == polarity_unset) {
            compiler_message(run, 1124, {s->name});
            set_attr_polarity(word, polarity_buffer);
            continue;
        }
        if (arrow) continue;
        value_node*& bit = present.elements[i];
        bit = apply_extension(run, bit, pla_ext_q);
        if (polarity == polarity_invert && i < next.elements.size()) {
            bit = combine_unary(run, op_not, bit);
            next.elements[i] = combine_unary(run, op_not, next.elements[i]);
        }
    }
}

// ---- Emitting transitions ------------------------------------------------------

// A value's bit: a number's lowest bit, X for .X. (and, after 1058, for
// any other special constant), 0 for anything else.
int bit_of(morvc_run& run, const value_node& value) {
    if (value.kind == node_kind::number && node_is_leaf(value)) {
        return static_cast<int>(value.number.value & 1u);
    }
    if (value.kind == node_kind::special && node_is_leaf(value)) {
        if (value.special != special_x) compiler_message(run, 1058);
        return bit_x;
    }
    return 0;
}

int transition_kind(int present, int next) {
    if (present == bit_x) return next == bit_x ? 8 : 4 + next;
    if (next == bit_x) return 6;
    return present * 2 + next;
}

// One register input driven by table value `v` under `guard` (only read).
void emit_input_term(morvc_run& run, value_node* input, int v, value_node* guard) {
    if (v == free_input) return;
    run.expr_context = ctx_equation;
    value_node* left = node_hold(input);
    value_node* right = nullptr;
    if (v == drive_1) {
        right = combine_binary(run, op_not_equal, node_hold(guard), number_node(num32{0}));
    } else if (run.dcset_mode == 1) {
        left = combine_unary(run, op_not, left);  // an OFF-set term
        right = combine_binary(run, op_not_equal, node_hold(guard), number_node(num32{0}));
    } else {
        right = number_node(num32{0});  // declares the input, adds no term
    }
    value_node* equation = value_node_new(left, right, assign_plain);
    value_node_release(left);
    value_node_release(right);
    submit_equation(run, equation);
}

// The terms of one bit's register inputs for a transition of `kind`.
void emit_register_inputs(morvc_run& run, value_node* signal, int kind, int type,
                          value_node* guard) {
    for (const register_input& in : inputs_of(type)) {
        value_node* input = in.extension == pla_ext_none
                                ? node_hold(signal)
                                : apply_extension(run, node_hold(signal), in.extension);
        emit_input_term(run, input, transition_table[kind][in.column], guard);
        value_node_release(input);
    }
}

// A diagram nested or guarded beyond a limit: reported once, and the rest
// of the section is passed over.
void refuse_too_deep(morvc_run& run, diagram& d, int number, std::initializer_list<msg_arg> args) {
    if (d.too_deep) return;
    compiler_message(run, number, args);
    d.too_deep = true;
    if (!at_section_end(run)) skip_section(run);
}

// A guard beyond the expression depth limit is refused (1147).
bool guard_too_deep(morvc_run& run, diagram& d, const value_node* guard) {
    if (node_depth(guard) <= expression_depth_max) return false;
    refuse_too_deep(run, d, msg_expression_too_deep, {expression_depth_max, "operators"});
    return true;
}

value_node* and_guard(morvc_run& run, value_node* condition, value_node* guard) {
    run.expr_context = ctx_equation;
    if (guard == nullptr) return condition;
    return combine_binary(run, op_and, condition, node_hold(guard));
}

// A transition from the state `from` under `condition` (or none) to `to`.
void emit_transition(morvc_run& run, diagram& d, value_node* from, value_node* condition,
                     value_node* to) {
    if (run.error_count != 0) return;
    run.expr_context = ctx_equation;
    if (d.symbolic) {
        value_node* guard = and_guard(
            run, combine_binary(run, op_equal, node_hold(from), number_node(num_one)), condition);
        if (!guard_too_deep(run, d, guard)) {
            emit_register_inputs(run, to, kind_0_to_1, reg_com, guard);
        }
        value_node_release(guard);
        return;
    }
    const value_node& next = *d.next;
    // Sizes that differ were reported where the values were read.
    const bool fits = is_plain_set(*from) && is_plain_set(*to) &&
                      from->elements.size() == next.elements.size() &&
                      to->elements.size() == next.elements.size() &&
                      d.present->elements.size() == next.elements.size();
    if (!fits) return;
    value_node* guard = and_guard(
        run, combine_binary(run, op_equal, node_hold(d.present), node_hold(from)), condition);
    if (guard_too_deep(run, d, guard)) {
        value_node_release(guard);
        return;
    }
    for (std::size_t i = 0; i < next.elements.size() && run.error_count == 0; ++i) {
        // A bit written or made '!' in the next-state register receives the
        // complement of its values.
        const bool inverted = is_not_node(*next.elements[i]);
        run.expr_context = ctx_equation;
        value_node* signal = node_hold(next.elements[i]);
        value_node* present_bit = node_hold(d.present->elements[i]);
        if (inverted) {
            signal = combine_unary(run, op_not, signal);
            present_bit = combine_unary(run, op_not, present_bit);
        }
        run.expr_context = ctx_evaluate;
        value_node* p = node_hold(from->elements[i]);
        value_node* n = node_hold(to->elements[i]);
        if (inverted) {
            p = combine_unary(run, op_not, p);
            n = combine_unary(run, op_not, n);
        }
        const int present = bit_of(run, *p);
        const int nextv = bit_of(run, *n);
        value_node_release(p);
        value_node_release(n);
        if (d.register_type == reg_t && present == bit_x && nextv != bit_x) {
            // Whether a T bit of unknown present value toggles depends on
            // that value: each case under its own guard.
            run.expr_context = ctx_equation;
            value_node* was_1 =
                combine_binary(run, op_and, node_hold(guard), node_hold(present_bit));
            value_node* was_0 = combine_binary(run, op_and, node_hold(guard),
                                               combine_unary(run, op_not, node_hold(present_bit)));
            emit_register_inputs(run, signal, transition_kind(1, nextv), d.register_type, was_1);
            emit_register_inputs(run, signal, transition_kind(0, nextv), d.register_type, was_0);
            value_node_release(was_1);
            value_node_release(was_0);
        } else {
            emit_register_inputs(run, signal, transition_kind(present, nextv), d.register_type,
                                 guard);
        }
        value_node_release(present_bit);
        value_node_release(signal);
    }
    value_node_release(guard);
}

// ---- Transition statements ---------------------------------------------------

void parse_if(morvc_run& run, diagram& d, value_node* from, value_node* outer);
void parse_case(morvc_run& run, diagram& d, value_node* from, value_node* outer);

// One more level of IF and CASE; false (reported once) beyond the limit,
// and the rest of the section is passed over.
bool enter_statement(morvc_run& run, diagram& d) {
    if (d.too_deep) return false;
    if (d.nesting >= transition_nesting_max) {
        refuse_too_deep(run, d, msg_transitions_too_deep, {transition_nesting_max});
        return false;
    }
    ++d.nesting;
    return true;
}

// A transition target: [GOTO] next state [WITH equations [ENDWITH]].
void parse_target(morvc_run& run, diagram& d, value_node* from, value_node* guard,
                  bool plain_goto) {
    if (!plain_goto && is_keyword(run, keyword_id::goto_)) next_token(run);
    run.expr_context = d.symbolic ? ctx_signal_only : ctx_evaluate;
    const int errors = run.error_count;
    value_node* to = parse_expression(run);
    const bool readable = value_was_read(run, *to, errors);
    if (is_keyword(run, keyword_id::with)) {
        next_token(run);
        if (d.symbolic) {
            parse_equation_block(run, equations_guarded, from, nullptr, guard);
        } else {
            parse_equation_block(run, equations_guarded, d.present, from, guard);
        }
        if (is_keyword(run, keyword_id::endwith)) next_token(run);
    } else if (plain_goto) {
        expect_token(run, token_code::semicolon, 1026);
    }
    skip_semicolons(run);
    to = widened(run, d, to);
    // A target of another width cannot be mapped onto the bits.
    if (d.symbolic || (readable && check_assignment_shape(run, d.next, to, assign_plain) == 0)) {
        emit_transition(run, d, from, guard, to);
    }
    value_node_release(to);
}

// The THEN or ELSE part of an IF, or a CASE arm: IF statements, a CASE
// statement, or a transition target.
void parse_branch(morvc_run& run, diagram& d, value_node* from, value_node* guard) {
    if (is_keyword(run, keyword_id::if_)) {
        while (is_keyword(run, keyword_id::if_) && !d.too_deep) parse_if(run, d, from, guard);
    } else if (is_keyword(run, keyword_id::case_)) {
        parse_case(run, d, from, guard);
    } else {
        parse_target(run, d, from, guard, false);
    }
}

void parse_if(morvc_run& run, diagram& d, value_node* from, value_node* outer) {
    if (!enter_statement(run, d)) return;
    next_token(run);
    run.expr_context = ctx_equation;
    value_node* condition = parse_expression(run);
    if (!is_keyword(run, keyword_id::then)) {
        compiler_message(run, 1052);
        skip_to_token(run, token_code::semicolon);
        value_node_release(condition);
        --d.nesting;
        return;
    }
    next_token(run);
    value_node* branch = and_guard(run, node_hold(condition), outer);
    parse_branch(run, d, from, branch);
    value_node_release(branch);
    if (is_keyword(run, keyword_id::else_) && !d.too_deep) {
        next_token(run);
        run.expr_context = ctx_equation;
        value_node* otherwise =
            and_guard(run, combine_unary(run, op_not, node_hold(condition)), outer);
        parse_branch(run, d, from, otherwise);
        value_node_release(otherwise);
    }
    value_node_release(condition);
    --d.nesting;
}

void parse_case(morvc_run& run, diagram& d, value_node* from, value_node* outer) {
    if (!enter_statement(run, d)) return;
    next_token(run);
    // The arms are not exclusive: every arm whose condition holds counts.
    while (run.tok.code != token_code::keyword && run.tok.code != token_code::end_of_input &&
           !d.too_deep) {
        run.expr_context = ctx_equation;
        value_node* guard = and_guard(run, parse_expression(run), outer);
        expect_token(run, token_code::colon, msg_colon_expected);
        parse_branch(run, d, from, guard);
        value_node_release(guard);
    }
    if (!d.too_deep) {
        if (is_keyword(run, keyword_id::endcase)) {
            next_token(run);
        } else {
            compiler_message(run, 1017);
        }
        skip_semicolons(run);
    }
    --d.nesting;
}

// STATE value : [equations] transition.
void parse_state(morvc_run& run, diagram& d) {
    next_token(run);
    run.expr_context = d.symbolic ? ctx_signal_only : ctx_evaluate;
    const int errors = run.error_count;
    value_node* value = parse_expression(run);
    const bool readable = value_was_read(run, *value, errors);
    expect_token(run, token_code::colon, msg_colon_expected);
    if (d.symbolic) {
        parse_equation_block(run, equations_of_state, value, nullptr, nullptr);
    } else {
        value = widened(run, d, value);
        if (readable) check_assignment_shape(run, d.next, value, assign_plain);
        parse_equation_block(run, equations_of_state, d.present, value, nullptr);
    }
    if (run.tok.code != token_code::keyword) {
        compiler_message(run, 1051);
        skip_to_keyword(run);
    } else if (is_keyword(run, keyword_id::goto_)) {
        next_token(run);
        parse_target(run, d, value, nullptr, true);
    } else if (is_keyword(run, keyword_id::if_)) {
        while (is_keyword(run, keyword_id::if_) && !d.too_deep) parse_if(run, d, value, nullptr);
    } else if (is_keyword(run, keyword_id::case_)) {
        parse_case(run, d, value, nullptr);
    } else {
        compiler_message(run, 1051);
        skip_statement(run);
    }
    skip_semicolons(run);
    value_node_release(value);
}

// ASYNC_RESET or SYNC_RESET state : condition (symbolic diagrams only).
void parse_reset_statement(morvc_run& run, diagram& d, int extension) {
    next_token(run);
    if (!d.symbolic) {
        compiler_message(run, 1140);
        skip_to_keyword(run);
        return;
    }
    run.expr_context = ctx_signal_only;
    value_node* state = parse_expression(run);
    expect_token(run, token_code::colon, msg_colon_expected);
    run.expr_context = ctx_equation;
    value_node* condition = parse_expression(run);
    value_node* reset = apply_extension(run, node_hold(d.present), extension);
    submit_equation(run, value_node_new(reset, condition, assign_plain));
    submit_equation(run, value_node_new(state, condition, assign_plain));
    value_node_release(reset);
    value_node_release(state);
    value_node_release(condition);
    skip_semicolons(run);
}

// The names of the header's bits, as a "#$ STATEBITS" group.
void record_state_bits(morvc_run& run, const value_node& header) {
    SUITE_CHECK(is_plain_set(header), "p2");
    pla_statebits group;
    for (const value_node* leaf : header.elements) {
        while (leaf->left != nullptr) leaf = leaf->left;
        group.names.push_back(leaf->sym != nullptr ? leaf->sym->name : "");
    }
    run.state_bits.push_back(std::move(group));
}

}  // namespace

void parse_state_diagram(morvc_run& run) {
    diagram d;
    next_token(run);
    if (is_keyword(run, keyword_id::in)) {
        parse_in_clause(run);
        compiler_message(run, 1132);
    }
    run.expr_context = ctx_signal_only;
    d.register_type = reg_reg;
    const symbol* first = run.tok.code == token_code::identifier ? run.tok.sym : nullptr;
    d.symbolic = first != nullptr && first->kind == symbol_kind::label && first->value != nullptr &&
                 first->value->kind == node_kind::state_register;

    value_node* header = parse_expression(run);
    if (header->left != nullptr) compiler_message(run, 1128);
    if (!d.symbolic) header = as_register_set(run, header);

    const bool arrow = run.tok.code == token_code::arrow;
    if (arrow) {
        next_token(run);
        run.expr_context = ctx_signal_only;
        value_node* written = parse_expression(run);
        d.next = as_register_set(run, tree_copy(written));
        value_node_release(written);
    } else if (!d.symbolic) {
        check_register_kind(run, header, assign_registered);
        d.next = tree_copy(header);
        d.register_type = state_register_type(run, *d.next);
        // No table fits these: such a diagram is refused rather than left
        // without terms.
        if (d.register_type == reg_jkd || d.register_type == reg_l) {
            compiler_message(run, 1114, {register_type_name(d.register_type)});
        }
    }

    if (d.symbolic) {
        d.present = node_hold(header);
    } else if (!arrow && d.register_type == reg_reg) {
        d.present = apply_extension(run, node_hold(header), pla_ext_fb);
    } else if (d.register_type != reg_com) {
        d.present = tree_copy(header);
        set_state_feedback(run, *d.present, *d.next, arrow);
    } else {
        d.present = node_hold(header);
    }

    skip_semicolons(run);
    while (run.tok.code == token_code::keyword && !d.too_deep) {
        if (is_keyword(run, keyword_id::state)) {
            parse_state(run, d);
        } else if (is_keyword(run, keyword_id::async_reset)) {
            parse_reset_statement(run, d, pla_ext_async);
        } else if (is_keyword(run, keyword_id::sync_reset)) {
            parse_reset_statement(run, d, pla_ext_sync);
        } else {
            break;
        }
    }
    if (!d.symbolic) record_state_bits(run, *header);
    value_node_release(header);
}
