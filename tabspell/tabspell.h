// tabspell/tabspell.h: the equation writer's main routine: options, file
// names, the merging of the auxiliary and one-hot PLAs, the device name, the
// order in which outputs are written, the signal-name fix-up and the
// sections of each language.
//
// tabspell reads one PLA file (and the PLAs its "#$ AUXPLA" and
// "#$ ONEHOTPLA" records name, merged into it) and writes its equations in
// the neutral notation with a product-term usage table, in MORV-HDL, or in
// one of the languages pds, vrx, act, plus, snap (with a pin file) and
// miseqn.
//
// Exit codes: 0 after a completed run; 1 after the usage text, a
// command-line error (8001, 8004, 8005, 8009, 8010), a dot extension the
// language cannot express (8006, 8007) or two names the fix-up makes equal
// (8011); 2 after a fatal error. An output file, once created, keeps what
// was written when the run stops early.
#pragma once

#include <cstdio>
#include <string>

#include "spellrun.h"

/// The files of a run, named from the command line.
struct spell_files {
    std::string keyword;      ///< the -language keyword as typed, empty without one
    std::string input_name;   ///< the PLA read first
    std::string output_name;  ///< the equation file
    std::string pin_name;     ///< the pin file of snap
    bool output_given = false;
    std::FILE* input = nullptr;  ///< open input, owned by the caller
};

/// The main routine: returns the exit code (a fatal error ends the program
/// with exit code 2 inside the message module).
int tabspell_main(int argc, char** argv);

/// Names the files and opens the input. 1 after Command Line Error 8005 (no
/// input), 8004 (input not readable) or 8010 (the MORV-HDL output would
/// replace an existing file that -o did not name), else 0.
[[nodiscard]] int open_files(spell_files& files, spell_lang lang);

/// Fills the run's output order: every output with the outputs of its
/// signal after it (register equation first, the second half of an XOR pair
/// right after its first half), then the rest in index order.
void build_output_order(spell_run& run, const pla& p);

/// Applies the language's name fix-up to every pin, node, input and output
/// name. False, after Logical Error 8011, when two different names would be
/// written alike; the PLA is then unchanged.
[[nodiscard]] bool fix_names(spell_run& run, pla& p);

/// Writes the sections of the run's language into the run's text buffers
/// (vrx, act and plus first choose the polarities; pds, vrx, act and snap
/// fix the names). False after a stop, whose message has been reported.
[[nodiscard]] bool tabspell_write_sections(spell_run& run, pla& p);
