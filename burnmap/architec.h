// burnmap/architec.h: the architecture mapping.
//
// map_equations (steps.h) places every equation of the PLA on the device
// model: per output signal record and equation slot it finds the pin or
// node that realises the equation, resolves select multiplexers, maps
// output enables, allocates the product terms of the column to the node's
// group (the term target the array programming reads) and configures the
// register behind the pin; then it gives every input the array input it
// enters by (the input source) and sets the feedback select fuses. Every
// decision is the state of a fuse in the fuse list, a term target or an
// input source.
//
// Messages of the mapping go to the screen and into the documentation
// report, each ending a report line. Logical errors and warnings are
// counted and the mapping goes on; fatal and internal errors end the run.
#pragma once

#include <string>

struct burnmap_run;
struct output_signal;
struct ENA;
struct REG;

/// A message of the mapping or a fix-up: on the screen, in the log and in
/// the report, which then ends its line.
[[gnu::format(printf, 4, 5)]] void map_message(burnmap_run& run, int cls, int number,
                                               const char* format, ...);

/// Results of node_select below 0.
enum node_select_result : int {
    node_by_fuses = -1,    ///< the equation was realised by select fuses alone
    node_unmappable = -2,  ///< no option of the select mux can take it
};

/// Maps every slot of one output signal record.
void map_output(burnmap_run& run, output_signal& record);

/// The node that really takes an equation of kind `kind` (equation_kind)
/// mapped onto `node`: a select mux is followed to the source it is
/// switched to. `literal` is the literal's node of a single-literal
/// equation, negative when complemented.
int node_select(burnmap_run& run, int column, int node, int kind, int literal);

/// Maps the .OE equation in `column` onto the pin's enable; -1 when done,
/// else the node that takes the equation.
int getOEnode(burnmap_run& run, const ENA* ena, int column, int kind, int literal);

/// Programs the pin's enable always enabled (1) or always disabled (0).
void drive_pin(burnmap_run& run, int column, int pin, int enabled);

/// The message of a get_node result; true when the slot is to be skipped.
bool process_EC(burnmap_run& run, int code);

/// Makes the option of the select mux whose source is `node` its default.
void mux_select_default(burnmap_run& run, int mux_signal, int node);

/// Programs the single control term of `node` BLOWN (always true, one more
/// used term) or INTACT; the first decision stands.
void progTerm(burnmap_run& run, int node, int state);

/// Allocates the current column's terms to the product-term group of
/// `node`; 5044 and 5119 when the group is too small.
void term_alloc(burnmap_run& run, int node, int kind, int literal);

/// How an input on `pin` can be mapped: 0 map it, 2 illegal assignment,
/// 3 not usable as input or feedback.
[[nodiscard]] int input_class(const burnmap_run& run, int pin);

/// Maps one feedback record: its input source and feedback select fuses.
void process_IC(burnmap_run& run, int record);

/// Among the CLOCK pins, the one with the fewest uses (the first on a tie);
/// 0 on a device without one.
[[nodiscard]] int least_used_clock_pin(const burnmap_run& run);

/// True when the output on buried node `node` is the own input of device
/// pin `pin`: a single literal (kind 3) and the node's register selects
/// that pin by its mode fuse.
[[nodiscard]] bool is_own_input_route(const burnmap_run& run, int node, int pin, int kind);

/// Logical Error 5134 for every term that takes a hardwired clock pin's
/// input into an equation other than .C, .CE, .LE, .LH or .CP (once per term).
void check_hardwired_clocks(burnmap_run& run);

// ---- Register configuration ----------------------------------------------------

/// Register kind bits: 1 RS, 2 JK, 4 T, 8 D, 16 latch; 0 combinatorial.
/// The default kind of a register that offers the types `regtyp`.
[[nodiscard]] int regkind_mask(int regtyp);

/// Configures the macrocell of the output being mapped for register kind
/// `kind` (0 combinatorial). `registered`: get_node reported the register
/// used; `own_input`: the equation is its pin's own input.
void reg_setup(burnmap_run& run, int kind, REG* reg, int registered, int own_input);

/// Register or bypass: the bypass fuse or control terms, then the pin's
/// feedback mode. `record` holds the signal's equations (none for a pin
/// used only as an input); `name` names it in messages.
void regcom(burnmap_run& run, REG* reg, int kind, int registered, const output_signal* record,
            int pin, const std::string& name);

/// The register-type fuses for kind `kind`.
void pregtype(burnmap_run& run, REG* reg, int kind);
