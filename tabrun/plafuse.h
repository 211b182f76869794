// tabrun/plafuse.h: a PLA laid out as the fuse array of the simulation model.
//
// The engine reads product terms and sums from a fuse store. The PLA
// simulator gives every PLA term one row of 2 x I + O fuses (I inputs, O
// outputs): input i owns fuses 2i (true column) and 2i + 1 (complement
// column), output k owns fuse 2 x I + k. Fuse value 1 connects the column
// (in the output part: the term drives the output). The signals are the
// PLA's inputs, numbered from 1, then its outputs; their names are set here.
#pragma once

#include <string>

struct pla;
struct sim_model;

/// Longest report header text taken from the PLA's title.
inline constexpr std::size_t pla_header_max = 399;

/// The width of one fuse row of `p`.
[[nodiscard]] int pla_row_fuses(const pla& p);

/// The name of an input column as the model shows it: the name followed by
/// its dot extension.
[[nodiscard]] std::string pla_input_name(const pla& p, int i);
/// The name of an output column as the model shows it: the register and
/// plain extensions are left off, the second half of an XOR pair ends in
/// "_X".
[[nodiscard]] std::string pla_output_name(const pla& p, int k);

/// Sets the signal, device-pin and compared counts (inputs + outputs), the
/// part name "PLA" and the header text (the PLA's title, cut at
/// pla_header_max characters); Warning 6068 when the PLA names a fuse file.
/// Sizes the model's signal tables.
void pla_set_counts(sim_model& m, const pla& p);

/// Allocates and fills the fuse store and both name tables. Fatal Error
/// 6072 (exit 2) when the fuses cannot all be numbered (more than 2^31 - 1);
/// there is no 64 KB limit. The PLA's signal
/// lists must exist (the front end names unnamed columns).
void pla_build_fuses(sim_model& m, const pla& p);

/// Releases the fuse store and the names.
void pla_release_fuses(sim_model& m);
