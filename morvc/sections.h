// morvc/sections.h: the entry points that the driver and the equation store
// call in the parsers of a module's parts and in its end-of-module steps.
//
// Each is called with the section's keyword as the current token and
// returns with the token after the section current (a keyword or the end
// of input).
#pragma once

#include <string>

struct morvc_run;
struct pla;
struct value_node;
enum class keyword_id : int;

/// True for a keyword that begins a section of a module or ends it:
/// DECLARATIONS, EQUATIONS, XOR_FACTOR(S), STATE_DIAGRAM, TRUTH_TABLE,
/// FUSES, TEST_VECTORS, TRACE, END and MODULE.
[[nodiscard]] bool keyword_begins_section(keyword_id id);

/// The declarations (after the module header, and after DECLARATIONS);
/// returns at the first keyword that does not begin a declaration.
void parse_declarations(morvc_run& run);
/// EQUATIONS, and XOR_FACTOR(S) with driver.in_xor_factors set.
void parse_equations_section(morvc_run& run);
/// STATE_DIAGRAM.
void parse_state_diagram(morvc_run& run);
/// TRUTH_TABLE.
void parse_truth_table(morvc_run& run);
/// FUSES (sets the module's fuse_written mark).
void parse_fuses_section(morvc_run& run);
/// TEST_VECTORS (mode 0) and TRACE (mode 1), written into the vector file
/// (testvec.h).
void parse_test_vectors(morvc_run& run, int mode);

/// Expands the equation tree held in `place` (it may put another node
/// there); called by submit_equation in expression context 3.
void expand_node(morvc_run& run, value_node*& place);

/// The end of a module (neither -syntax nor -vectors): the catalogue
/// records, the batch line, the partition file, the fuse file's fate and,
/// without errors, the PLA and the other generated files.
void write_module_files(morvc_run& run, const std::string& base);

/// The state-machine file base.fsm from the transition matrix.
void write_state_machine_file(morvc_run& run, pla& transitions);
/// The netlist base.xsm (with -blif) from the module's matrices, any of
/// which may be none; the ON-set matrix gets the module's PROPERTY.
void write_netlist(morvc_run& run, pla* onset, const pla* onoffset, const pla* transitions);
