// morvc/p2.cpp: the EQUATIONS section parser and the implied equations.
#include "p2.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "declar2.h"
#include "error.h"
#include "evalu8.h"
#include "parse.h"
#include "pla.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

// Does nothing when the current token is something else, so callers can use it wherever empty
// statements may stand.
void skip_semicolons(morvc_run& run) {
    while (run.tok.code == token_code::semicolon) next_token(run);
}

// Decides where an equation block ends. Keywords other than ENABLE and WHEN end it, which is how
// GOTO, IF, CASE or ENDWITH after the equations of a state get back to the state diagram parser.
bool begins_statement(const morvc_run& run) {
    switch (run.tok.code) {
    case token_code::identifier:
    case token_code::lbracket:
    case token_code::special_constant:
    case token_code::semicolon: return true;
    case token_code::op: return run.tok.op == op_not;
    case token_code::keyword:
        return run.tok.keyword == keyword_id::enable || run.tok.keyword == keyword_id::when;
    default: return false;
    }
}

// Hands the equation over with the don't-care mode off: equations written
// in a section always go to the on-set list.
void submit_to_onset(morvc_run& run, value_node* equation) {
    // The mode is put back afterwards because state transitions call submit_equation directly and
    // still depend on the @DCSET setting.
    const int saved = run.dcset_mode;
    run.dcset_mode = 0;
    submit_equation(run, equation);
    run.dcset_mode = saved;
}

// A declared signal on a pin or node: the kind of symbol that carries
// equations and pin numbers.
bool is_declared_signal(const symbol& s) {
    // The null tests come first because the later terms read through both pointers. Callers also
    // rely on them: once this returns true they use attributes and value unchecked. A name with a
    // dot, such as that of a derived signal, is refused.
    return s.kind == symbol_kind::label && s.attributes != nullptr && s.value != nullptr &&
           s.value->kind == node_kind::signal && node_is_leaf(*s.value) &&
           (s.attributes->declaration_kind == declared_pin ||
            s.attributes->declaration_kind == declared_node) &&
           s.name.find('.') == std::string::npos;
}

// Reads the attributes without a null test, so is_declared_signal must have accepted the symbol
// first.
bool is_registered_signal(const symbol& s) {
    const int type = attr_register_type(s.attributes->attribute_word);
    return type != reg_unset && type != reg_com;
}

bool wants_implied(const symbol& s, int code) {
    // The order matters: is_declared_signal proves that attributes is set before equation_mark is
    // read. A signal with number 0 has no pin to look up.
    if (!is_declared_signal(s) || s.number == 0 || s.attributes->equation_mark == 0) return false;
    // A clock is wanted for registered signals only; for another extension, combinational signals
    // qualify too.
    return code != pla_ext_c || is_registered_signal(s);
}

// A cell whose register a fuse switches in or out (register classes P, E,
// A, M and I of the device record), as a GAL's cells in one record for
// every mode.
bool register_is_optional(const pin_entry& e) {
    return e.register_code == 2 || e.register_code == 3 || e.register_code == 4 ||
           e.register_code == 8 || e.register_code == 9;
}

symbol* signal_on_pin(const std::vector<symbol*>& order, int number) {
    // The serial index can hold null entries. The first declared signal with the number wins.
    for (symbol* s : order) {
        if (s != nullptr && is_declared_signal(*s) && s->number == number) return s;
    }
    return nullptr;
}

}  // namespace

void parse_equations_section(morvc_run& run) {
    next_token(run);
    if (is_keyword(run, keyword_id::in)) {
        // An IN clause is read and reported, and the section is then parsed as if it were absent.
        parse_in_clause(run);
        compiler_message(run, 1132);
    }
    parse_equation_block(run, equations_plain, nullptr, nullptr, nullptr);
}

void parse_equation_block(morvc_run& run, int mode, value_node* reg, value_node* value,
                          value_node* guard) {
    skip_semicolons(run);
    while (begins_statement(run)) {
        if (run.tok.code == token_code::semicolon) {
            next_token(run);
        } else if (is_keyword(run, keyword_id::when)) {
            // No mode is passed, since the branches of a WHEN are parsed as guarded equations
            // wherever it stands. The register, value and outer guard still apply to them.
            parse_when(run, reg, value, guard);
        } else {
            parse_equation(run, mode, reg, value, guard);
        }
    }
    skip_semicolons(run);
}

void parse_equation(morvc_run& run, int mode, value_node* reg, value_node* value,
                    value_node* guard) {
    run.expr_context = ctx_signal_only;
    bool enable = false;
    if (is_keyword(run, keyword_id::enable)) {
        next_token(run);
        compiler_message(run, 1113);
        enable = true;
    }
    value_node* left = parse_expression(run);
    // ENABLE on a target is another way to write its .OE signal, so the rest of the statement is
    // handled like any assignment.
    if (enable) left = apply_extension(run, left, pla_ext_oe);
    if (left->kind == node_kind::undefined) compiler_message(run, 1105);

    run.expr_context = ctx_equation;
    bool failed = false;
    int code = 0;
    if (run.tok.code == token_code::equals) {
        code = assign_plain;
    } else if (run.tok.code == token_code::assign_reg) {
        code = assign_registered;
    } else {
        // The unexpected token is passed over below like an assignment sign and the right side is
        // still parsed, so the parse moves on, but the failed flag keeps the equation from being
        // submitted.
        compiler_message(run, 1048);
        failed = true;
    }
    next_token(run);
    if (code == assign_registered) left = apply_extension(run, left, pla_ext_reg);

    value_node* right = parse_expression(run);
    // This checks the sides as written; the second check below sees the right side after widening
    // and guarding, and is not reached once this one has failed.
    if (check_assignment_shape(run, left, right, code) != 0) failed = true;
    if (mode != equations_plain) {
        // A number assigned to a set gives each element its bit; the guard
        // must not turn it into one value repeated in every element.
        if (left->kind == node_kind::set && right->kind == node_kind::number &&
            node_is_leaf(*right)) {
            right = widen_to_set(run, right, static_cast<int>(left->elements.size()));
        }
        if (mode == equations_guarded && guard != nullptr) {
            // combine_binary takes over the references given to it, so a borrowed guard is held
            // first and the caller can still release its own.
            right = combine_binary(run, op_and, right, node_hold(guard));
        }
        if (reg != nullptr) {
            // With a register and value 2 the right side becomes right & ((reg == 2) != 0). A
            // symbolic state passes its state signal as reg and no value, so the signal is
            // compared with 1.
            value_node* compared = value != nullptr ? node_hold(value) : number_node(num_one);
            value_node* test = combine_binary(run, op_equal, node_hold(reg), compared);
            value_node* holds = combine_binary(run, op_not_equal, test, number_node(num32{0}));
            right = combine_binary(run, op_and, right, holds);
        }
    }
    if (!failed && check_assignment_shape(run, left, right, code) == 0) {
        // The new node keeps its own references to both sides, hence the releases. The equation
        // itself is handed over and not released here.
        value_node* equation = value_node_new(left, right, code);
        value_node_release(left);
        value_node_release(right);
        submit_to_onset(run, equation);
    } else {
        value_node_release(left);
        value_node_release(right);
    }
    // A guarded equation may be followed directly by ELSE or ENDWITH, so its semicolon is
    // optional. Any that are present must be skipped before parse_when looks for ELSE.
    if (mode != equations_guarded) expect_token(run, token_code::semicolon, 1026);
    skip_semicolons(run);
}

// else_term gathers the negated conditions so far. WHEN A THEN e1 ELSE WHEN B THEN e2 ELSE e3
// gives the guards A, !A & B and !A & !B. The outer guard is kept out of else_term and ANDed into
// each branch separately.
void parse_when(morvc_run& run, value_node* reg, value_node* value, value_node* guard) {
    value_node* else_term = nullptr;
    while (is_keyword(run, keyword_id::when)) {
        next_token(run);
        run.expr_context = ctx_equation;
        value_node* condition = parse_expression(run);
        if (!is_keyword(run, keyword_id::then)) {
            compiler_message(run, 1052);
            // Without THEN the rest of the chain is given up; equations of earlier branches have
            // already been submitted.
            skip_to_token(run, token_code::semicolon);
            value_node_release(condition);
            break;
        }
        next_token(run);
        // The condition is held, not handed over, because its negation is built from it after the
        // branch.
        value_node* branch =
            else_term != nullptr
                ? combine_binary(run, op_and, node_hold(else_term), node_hold(condition))
                : node_hold(condition);
        if (guard != nullptr) branch = combine_binary(run, op_and, branch, node_hold(guard));
        parse_equation(run, equations_guarded, reg, value, branch);
        value_node_release(branch);

        run.expr_context = ctx_equation;
        // Uses up the condition's last reference, so it needs no release on this path.
        value_node* negated = combine_unary(run, op_not, condition);
        else_term =
            else_term != nullptr ? combine_binary(run, op_and, else_term, negated) : negated;

        if (!is_keyword(run, keyword_id::else_)) break;
        next_token(run);
        // The next turn keeps else_term, so its branch also excludes the earlier conditions.
        if (is_keyword(run, keyword_id::when)) continue;
        value_node* last = guard != nullptr
                               ? combine_binary(run, op_and, node_hold(else_term), node_hold(guard))
                               : node_hold(else_term);
        parse_equation(run, equations_guarded, reg, value, last);
        value_node_release(last);
        skip_semicolons(run);
        break;
    }
    value_node_release(else_term);
}

void add_implied_equations(morvc_run& run, int code) {
    const module_record* m = run.driver.module.get();
    if (m == nullptr || m->device == nullptr || m->device->pins == nullptr) return;
    const pin_table& table = *m->device->pins;
    const char* ext = pla_ext_text(code);
    // Derived signals made here get serials of their own; the walk is over
    // the symbols as they stood.
    const std::vector<symbol*> order = run.symbols.serial_index;
    for (symbol* s : order) {
        if (s == nullptr || !wants_implied(*s, code)) continue;
        const pin_entry* entry = table.entry(s->number);
        if (entry == nullptr) continue;
        // Zero means no dedicated pin, and a negative number means the pin acts inverted: with -11
        // and a signal g declared on pin 11, the source becomes !g.
        const int dedicated = code == pla_ext_c ? entry->paired_pin : entry->linked_number;
        if (dedicated == 0) continue;
        // The enable pin of such a cell enables its registered mode only.
        if (code == pla_ext_oe && register_is_optional(*entry) && !is_registered_signal(*s))
            continue;
        // An existing derived signal of that name suppresses the implied equation, so the design's
        // own one is not doubled. For a clock, .LE and .LH count as well.
        if (symbol_lookup(run, s->name + ext) != nullptr) continue;
        if (code == pla_ext_c && (symbol_lookup(run, s->name + ".LE") != nullptr ||
                                  symbol_lookup(run, s->name + ".LH") != nullptr)) {
            continue;
        }
        symbol* pin = signal_on_pin(order, std::abs(dedicated));
        // A dedicated pin without a declared signal has nothing to drive the equation from.
        if (pin == nullptr) continue;
        compiler_message(run, 1139, {ext, s->name});
        run.expr_context = ctx_equation;
        // Both values still belong to their symbols, so references are held before they are built
        // into the equation.
        value_node* target = apply_extension(run, node_hold(s->value), code);
        value_node* source = node_hold(pin->value);
        if (dedicated < 0) source = combine_unary(run, op_not, source);
        value_node* equation = value_node_new(target, source, assign_plain);
        value_node_release(target);
        value_node_release(source);
        // The don't-care mode carries over to later modules: it is left as
        // the design set it.
        submit_to_onset(run, equation);
    }
}
