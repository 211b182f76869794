// morvc/parse.h: the compiler's main routine and the module loop.
//
// morvc reads its command line, opens the design, the module catalogue, the
// batch file and the listing, and compiles the design one MODULE at a time.
// For each module it creates the module record, reads the FLAG, OPTIONS and
// TITLE statements, hands the declarations and every logic section to its
// parser (sections.h), and at the module's end writes its files. The run
// ends with the completion line and exit code 1 when any error was counted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "declar.h"
#include "ofile.h"
#include "strutil.h"
#include "tree.h"

struct morvc_run;
struct symbol;
struct value_node;

/// The option words, set once from the command line.
struct compile_options {
    int vectors_only = 0;  ///< -vectors: only test vectors are parsed and written
    int syntax_only = 0;   ///< -syntax: parse and report, write nothing
    int reduce_mode = 1;   ///< 0 with -retain (read by the PLA generation)
    int blif_output = 0;   ///< -blif: BLIF netlist per module
    // -list expand is morvc_run::listing.expand.
};

/// The record of the module being compiled (one at a time).
struct module_record {
    std::string name;                        ///< the module identifier
    std::optional<std::string> device_name;  ///< set by DEVICE; none without one
    partition_list partitions;               ///< in declaration order
    std::vector<group_cell> groups;          ///< in declaration order
    std::vector<signal_cell> signals;        ///< in declaration order
    symbol* device = nullptr;                ///< the device symbol
    equation_list onset;                     ///< the on-set list
    equation_list onoffset;                  ///< the on/off-set list (after @DCSET)
    equation_list transitions;               ///< equations of symbolic states
    symbol* state_register = nullptr;        ///< STATE_REGISTER
    // The module's files, named from the base name.
    module_output pla;                      ///< base + ".tt1"
    module_output aux_pla;                  ///< base + ".tt0"
    module_output state_machine;            ///< base + ".fsm"
    module_output extra_pla;                ///< base + ".ttx"
    module_output vectors;                  ///< -ovector value or base + ".tmv"
    module_output partition_file;           ///< base + ".prt"
    module_output netlist;                  ///< base + ".xsm"
    module_output fuses;                    ///< base + ".fus", open from the module's start
    std::optional<std::string> jedec_base;  ///< at most 8 characters, set by DEVICE
    std::optional<std::string> property;    ///< PROPERTY lines "%s %s\n"
    std::optional<std::string> title;       ///< TITLE
    std::optional<std::string> options;     ///< FLAG and OPTIONS texts, joined
    int fuse_written = 0;                   ///< set by the FUSES section
    int device_assigned = 1;                ///< cleared by a PIN or NODE without a number
    /// The module base name: the name cut to 8 characters, in lower case.
    std::string base;
};

/// The driver's part of the run.
struct driver_state {
    compile_options options;
    int progress_countdown = 1000;  ///< work steps until the next progress dot
    int in_xor_factors = 0;         ///< 1 while an XOR_FACTOR(S) section is parsed
    int xor_factor_mark = 0;        ///< 1 once any XOR_FACTOR(S) section was met in the run
    std::string source_name;        ///< the design file, as completed
    std::string listing_name;
    output_file listing_file;  ///< the listing (run.listing.stream), kept on every end
    /// The modules' finished outputs, put in place when the run ends (a run
    /// that runs out of memory leaves none; any other end leaves them).
    std::vector<output_file> finished;
    module_output catalogue;  ///< the module catalogue (.dmc)
    module_output batch;      ///< the batch file (.bat), with -batch
    /// The -ovector value, completed with ".tmv"; none without one.
    std::optional<std::string> vector_name;
    /// Every vector file the run opened and who wrote it ("module 'm'",
    /// "partition 'p' of module 'm'"); none is written twice.
    std::vector<std::pair<std::string, std::string>> vector_files;
    std::unique_ptr<module_record> module;  ///< the module being compiled
};

/// The program: command line, files, module loop, completion line. Returns
/// the exit code (0, or 1 after usage, flag errors or any counted error).
int morvc_main(int argc, char** argv);

/// Opens the design, the catalogue, the batch file and the listing: 0, or
/// 1 when no design was named (1000).
int open_design_files(morvc_run& run);
/// Appends `extension` (".mrv") to a name that holds no '.'; a name that
/// would reach the platform's path limit reports 1122 and stays unchanged.
void add_default_extension(morvc_run& run, std::string& name, std::string_view extension);

/// One module; the MODULE keyword is the current token.
void parse_module(morvc_run& run);
/// TITLE statement (the keyword is current).
void parse_title(morvc_run& run);
/// FLAG (is_flag 1) or OPTIONS (0) statement (the keyword is current).
void parse_option_strings(morvc_run& run, int is_flag);
/// The logic sections, while the token is a keyword, up to END.
void parse_sections(morvc_run& run);
/// Passes over a section: stops at EQUATIONS, STATE_DIAGRAM, TRUTH_TABLE,
/// TEST_VECTORS, END, FUSES, DECLARATIONS, TRACE or the end of input.
void skip_section(morvc_run& run);
/// True when the current token is one skip_section stops at.
[[nodiscard]] bool at_section_end(const morvc_run& run);
/// A list of dummy-argument names after '(' (raw identifiers separated by
/// ','); used by the MODULE header and by MACRO definitions.
strlist parse_dummy_names(morvc_run& run);

/// Whether an assignment (kind 2 "=", 3 ":=") of `right` to `left` may
/// stand: 0, or 1 after an error was reported.
int check_assignment_shape(morvc_run& run, value_node* left, value_node* right, int kind);

/// Progress dots: callers decrement driver.progress_countdown once per work
/// step and call progress_step, which writes a '.' when it reached 0.
void progress_reset(morvc_run& run);
void progress_step(morvc_run& run);

/// The per-module reset of the radix, operator set, block text, serial
/// counter and state-bit list.
void module_reset(morvc_run& run);
/// Releases the module record with everything it owns.
void release_module(morvc_run& run);
