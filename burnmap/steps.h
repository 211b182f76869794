// burnmap/steps.h: the entry points of the driver's later steps.
//
// The driver (fusemap.cpp) calls these in the fixed order of a run. Where a
// step is not built yet, a stand-in in pending.cpp says so and ends the run
// with exit code 2, leaving no load file or report behind; a module that
// builds a step defines its entry point here and removes the stand-in:
//   pending.cpp  mode_variant, mach_swap_table, model_fixup,
//                report_page_reset, report_line_end, map_equations,
//                post_mapping_fixup, fuse_array_build, fuse_list_apply,
//                model_dump, arrays_program, fuse_sets_read,
//                load_file_write, report_write
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

struct burnmap_run;
struct pla;

/// The library entry of the operating mode that suits the design, for a
/// generic device of the variant table; none for any other device.
[[nodiscard]] std::optional<std::string> mode_variant(const pla& p, std::string_view device_name);

/// The MACH swap table (fam_mach with fam_p29m).
void mach_swap_table(burnmap_run& run);
/// The per-output family fix-ups and, for MACH devices, the fitter map.
void model_fixup(burnmap_run& run);
/// Starts the report's page count afresh before the mapping.
void report_page_reset(burnmap_run& run);
/// Ends a report line after a mapping message (new page after 60 lines).
void report_line_end(burnmap_run& run);
/// Maps every equation onto the model.
void map_equations(burnmap_run& run);
/// The copy step after the mapping (E0320 and E224 devices).
void post_mapping_fixup(burnmap_run& run);
/// Allocates the fuse array with the initial states of its special arrays.
void fuse_array_build(burnmap_run& run);
/// Writes the mapping's fuse decisions into the fuse array.
void fuse_list_apply(burnmap_run& run);
/// Prints the model (--a).
void model_dump(burnmap_run& run);
/// Programs every array from the mapped terms.
void arrays_program(burnmap_run& run);
/// Reads the fuse statements of a fuse file or fuse library.
void fuse_sets_read(burnmap_run& run, std::FILE* stream);
/// Writes the load file in the run's format.
void load_file_write(burnmap_run& run);
/// Writes the documentation report.
void report_write(burnmap_run& run);
