// morv4/toolcmd.h: the tools' command lines and the steps of the flow.
//
// Every step of the dependency table (update.h) has a run function here: it
// builds the step's command as an argument vector from the tool's name, the
// design's names (dmcparse.h) and the option builders, runs it (invoke.h)
// and turns the outcome into the step's result, 0 for success. The option
// builders read the dialogs' option records (optfile.h): a radio button is
// selected or not, a checkbox set or clear, a text blank or not. A text that
// names a file or a device is one word whatever it holds; a text of free
// words (compiler arguments, watched signals, a strategy, sort keys) gives
// one word per word typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "strutil.h"

/// The words of a text of free words (split at white space).
[[nodiscard]] strlist free_words(std::string_view text);
/// The words each dialog's options add to a tool's command line.
[[nodiscard]] strlist compile_options();
[[nodiscard]] strlist listing_option();
[[nodiscard]] strlist optimiser_options();
[[nodiscard]] strlist simulation_options();
[[nodiscard]] strlist fitter_options();
[[nodiscard]] strlist fit_list_options();
[[nodiscard]] strlist strategy_options();
[[nodiscard]] strlist fusemap_options();
[[nodiscard]] strlist selector_options();
[[nodiscard]] strlist fpga_options();
/// The translation's whole command; empty when no language is selected.
[[nodiscard]] strlist translate_command();

/// A Range text as the selector reads it ("greater 5", "less 3", "range 2
/// 8", "exact 7"; a negative number as "neg" and its magnitude); empty for
/// a text that is no range.
[[nodiscard]] strlist range_words(std::string_view text);
/// A choice field's value: the first words of the list's selected rows,
/// or the typed text when it is not blank, holds no "...", and differs
/// from the selection (case ignored), or when nothing is selected.
[[nodiscard]] strlist choice_value(const strlist& selected, std::string_view typed);

/// Runs the step of row `id` (run flag 1 for the target asked for, 0 within
/// an update); 0 is success.
int toolcmd_run_step(int id, int run_flag);
/// The id of the last simulation step run (9, 13, 22 or 28; 9 at start).
[[nodiscard]] int last_simulation_id();
/// 1 after the device selector ran on the design (and at start), 0 after
/// a bare query.
[[nodiscard]] int selector_mode();

/// What the steps run programs with: a mode of invoke.h and the vector,
/// answering 0 for success (tests record the commands); none puts
/// run_program back.
using toolcmd_runner = std::function<int(int mode, const strlist& argv)>;
void toolcmd_set_runner(toolcmd_runner runner);
