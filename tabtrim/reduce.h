// tabtrim/reduce.h: the reduction strategies and the minimiser runs.
//
// Each strategy runs crelo1 on the driver's current input with one set of
// arguments and then moves or post-processes crelo1's output PLA into the
// driver's output. The D/T strategy converts the design's D flip-flops to
// T and T to D, minimises both forms and keeps, per output, the converted
// form only when it needs strictly fewer product terms.
//
// Every failure here is a fatal message: the program ends with exit code 2
// and leaves no output behind.
#pragma once

#include <string>
#include <vector>

#include "pla.h"

struct tabtrim_state;

/// Runs crelo1 in the working directory with `args` (two to four of them,
/// the file name last; "-silent" goes before it with the silent switch),
/// echoing the command line with the echo switch. crelo1 is found beside
/// tabtrim first, then along PATH. Returns crelo1's exit status, 0: a
/// failed start or a non-zero exit code ends the program with Fatal Error
/// 205.
int run_minimiser(tabtrim_state& run, const std::vector<std::string>& args);

/// The name crelo1 is given for the current input, copied into the working
/// directory on first use.
const std::string& minimiser_input(tabtrim_state& run);
/// The path of the file crelo1 writes for the current input.
[[nodiscard]] std::string minimiser_output(const tabtrim_state& run);

/// Moves the working file `from` to the working file `to`, replacing it.
/// Fatal Error 2041 when it cannot be moved.
void replace_file(const tabtrim_state& run, const std::string& from, const std::string& to);

/// A minimiser's result whose "#.phase" marks outputs in negative phase
/// stands for their complements there; it is put back into the form every
/// reader of the flow takes: with both sets (types fr, fdr) an output's
/// ON-set and OFF-set change places, otherwise its polarity mark turns
/// (pla_apply_phase). The "#.phase" string is then dropped.
void settle_phase(pla& p);

void reduce_none(tabtrim_state& run);
void reduce_group_fixed(tabtrim_state& run, bool exact);
void reduce_group_choose(tabtrim_state& run, bool exact);
void reduce_bypin_fixed(tabtrim_state& run, bool exact);
void reduce_bypin_choose(tabtrim_state& run, bool exact);
void reduce_dt(tabtrim_state& run);
/// BLIF output: crelo1's BLIF of the input, and of the auxiliary PLA when
/// there is one, each a result that goes where crelo1 would write it beside
/// its PLA.
void write_blif(tabtrim_state& run, bool has_aux);

// D/T steps, on working files.

/// The source minimised per output, its ON-set (phase '0') or OFF-set
/// (phase '1') with the register feedback added, written to `target`.
/// Fatal Error 2027 when no output is a D or T flip-flop.
void dt_convert(const tabtrim_state& run, const std::string& source, const std::string& target,
                char phase);
/// Keeps, in every term, the outputs marked `mark` (as '1'); terms that
/// drive nothing go, equal terms are joined; the type becomes f.
void keep_phase(pla& p, char mark);
/// One term per D or T output: its .Q input at `phase` drives it. None
/// when the PLA has no D or T output.
[[nodiscard]] pla_handle ff_feedback_pla(const pla& p, char phase);
/// Both halves merged, D and T swapped, written to `target`; the halves
/// are removed.
void dt_merge(const tabtrim_state& run, const std::string& on, const std::string& off,
              const std::string& target);
/// Per output the base or the converted form, whichever needs fewer terms
/// (a tie keeps the base), merged as the run's output PLA.
void dt_select(tabtrim_state& run, const std::string& base, const std::string& converted);
/// 1 when output `j` of `base` is a D or T flip-flop and the converted
/// form needs strictly fewer terms, else 0.
[[nodiscard]] int dt_converted_better(const pla& base, const pla& converted, int j);
