// morvc/p2.h: the EQUATIONS and XOR_FACTORS sections and the implied
// equations.
//
// Every assignment of an EQUATIONS or XOR_FACTOR(S) section becomes one
// equation tree (`=` gives assignment code 2, `:=` code 3 on the target's
// .REG signal) handed to submit_equation. WHEN chains guard each branch by
// its condition and the negations of the earlier ones. The same statement
// parser serves the state diagram with a register and value (the equation
// holds while the register has that value) or a guard ANDed into the
// right-hand side. Equations of these statements always go to the on-set
// list, whatever the don't-care mode. Just before the PLA matrices are
// built, outputs whose device pin has a dedicated clock or output-enable
// pin get the implied .C or .OE equation from that pin.
//
// The state diagram (p2_state.cpp) and the truth table (p2_truth.cpp) turn
// their states, transitions and rows into such equations too.
// parse_equations_section, parse_state_diagram and parse_truth_table are
// declared in sections.h.
#pragma once

struct morvc_run;
struct value_node;

/// Statement modes of parse_equation_block and parse_equation.
enum equation_mode : int {
    equations_plain = 0,     ///< an EQUATIONS section
    equations_of_state = 1,  ///< the equations of a state of a state diagram
    equations_guarded = 2,   ///< WHEN branches and transition WITH clauses
};

/// The statements of a block while the token can begin one (a name, '[',
/// '!', a special constant, ENABLE, WHEN or ';'). `reg` and `value` (none
/// for the value 1) and `guard` are only read; the caller keeps them.
void parse_equation_block(morvc_run& run, int mode, value_node* reg, value_node* value,
                          value_node* guard);
/// One assignment, optionally after ENABLE.
void parse_equation(morvc_run& run, int mode, value_node* reg, value_node* value,
                    value_node* guard);
/// One WHEN ... THEN ... [ELSE ...] chain (WHEN is current).
void parse_when(morvc_run& run, value_node* reg, value_node* value, value_node* guard);

/// Checks the register kind of every signal of a set (looking through
/// '!'; other elements are passed over) for an assignment `:=`
/// (assign_registered: a COM signal warns 1087 and becomes REG) or `=`
/// (assign_plain: any other type warns 1086 and becomes COM). Nothing is
/// checked on a device with attribute bit 0x20.
void check_register_kind(morvc_run& run, value_node* set, int assignment);
/// The equations of one row's output cells under `guard` (only read):
/// `outputs` and `values` are sets of equal size (1036 otherwise), nested
/// output sets recurse; `registered` 1 gives the := code.
void emit_truth_table_cells(morvc_run& run, value_node* guard, value_node* outputs,
                            value_node* values, int registered);

/// The implied equations for extension `code` (.C or .OE, pla.h) of every
/// output whose pin names a dedicated clock or output-enable pin on which
/// a signal is declared. Needs the serial index (build_serial_index).
void add_implied_equations(morvc_run& run, int code);
