// burnmap/steps.h: the entry points of the driver's later steps.
//
// The driver (fusemap.cpp) calls these in the fixed order of a run; the
// module that defines each one:
//   patch1.cpp   model_fixup (with borrow.cpp, family.cpp), post_mapping_fixup
//   architec.cpp map_equations
//   array.cpp    fuse_array_build, fuse_list_apply, arrays_program
//   outfuse.cpp  load_file_write
//   fusedoc.cpp  report_page_reset, report_new_page, report_line_end,
//                report_write_equation, report_write
//   jedec.cpp    vectors_count, vectors_write
//   promfile.cpp srec_write, intelhex_write
//   pof.cpp      pof_write
//   variant.cpp  mode_variant
//   debugfus.cpp model_dump
//   mach.cpp     mach_swap_table, mach_fitter_map, mach_unused_defaults,
//                mach_matrix_page
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

struct burnmap_run;
struct output_signal;
struct pla;
struct PT;
struct IN;
class jedec_output;

/// The library entry of the operating mode that suits the design, for a
/// generic device of the variant table; none for any other device.
[[nodiscard]] std::optional<std::string> mode_variant(const pla& p, std::string_view device_name);

/// The MACH swap table (fam_mach with fam_p29m).
void mach_swap_table(burnmap_run& run);
/// The per-output family fix-ups and, for MACH devices, the fitter map.
void model_fixup(burnmap_run& run);
/// Starts the report's page count afresh before the mapping.
void report_page_reset(burnmap_run& run);
/// Starts a new report page of the given kind (report_page, fusedoc.h).
void report_new_page(burnmap_run& run, int kind);
/// Ends a report line (new page after 60 lines); with `with_screen` the
/// screen line, which a mapping message leaves open, is ended first.
void report_line_end(burnmap_run& run, bool with_screen = true);
/// Writes one equation of the record, as mapped, on the programmed-logic
/// page: the column of slot `slot`, on `pin`, of equation kind `kind`.
void report_write_equation(burnmap_run& run, const output_signal& record, int slot, int pin,
                           int indentation, int kind);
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
/// Writes the load file in the run's format (outfuse.h).
void load_file_write(burnmap_run& run);

// ---- Load-file writers and test vectors ------------------------------------------

/// Counts the test vectors of the open vector file and rewinds it.
[[nodiscard]] int vectors_count(burnmap_run& run, std::FILE* vectors);
/// Writes the vector file's N and V fields into a JEDEC file.
void vectors_write(burnmap_run& run, jedec_output& out);
/// The PROM word table as S-records (formats 82 and 87).
void srec_write(burnmap_run& run, std::FILE* file);
/// The PROM word table as Intel hex records (formats 83 and 88).
void intelhex_write(burnmap_run& run, std::FILE* file);
/// The fuse map as a POF file with `vector_count` vectors.
void pof_write(burnmap_run& run, std::FILE* file, int vector_count);
/// Writes the documentation report's pages after the load file.
void report_write(burnmap_run& run);

// ---- MACH steps -----------------------------------------------------------------

/// MACH devices: reads the fitter map's SM and PT sections.
void mach_fitter_map(burnmap_run& run);
/// MACH devices: the defaults of unused macrocells before the arrays are
/// programmed.
void mach_unused_defaults(burnmap_run& run);
/// MACH devices: the switch-matrix page of the report ("-document long").
void mach_matrix_page(burnmap_run& run);
