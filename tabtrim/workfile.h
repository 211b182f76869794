// tabtrim/workfile.h: the files of a run: crelo1's output naming, the
// working directory, and PLA files read and written with the driver's
// numbered messages.
//
// Working files (the copies crelo1 is given, its outputs, "tabtrim.tt1",
// "temp$$1.tmp", the D/T files) are made in the run's private working
// directory, where no design file can share their names. crelo1 runs with
// that directory as its current one, so it is given the working names and
// writes its outputs there. Final outputs are written beside their final
// name and moved into place only when complete.
#pragma once

#include <string>
#include <string_view>

#include "pla.h"

struct tabtrim_state;

/// What crelo1 writes for an input.
enum class minimiser_output_kind { pla, blif, dont_cares };

/// The name crelo1 gives its output for the input `name`: ".ttN" (or
/// ".TTN") gives ".tt(N+1)", ".blN" for BLIF; the don't cares go to the
/// name up to its last '.' with ".dcs"; any other name gives ".out".
[[nodiscard]] std::string minimiser_output_name(std::string_view name, minimiser_output_kind kind);

/// Makes the run's working directory; Fatal Error 2005 when it cannot be made.
void work_start(tabtrim_state& run);

/// The path of the working file `name`.
[[nodiscard]] std::string work_path(const tabtrim_state& run, std::string_view name);

/// The name messages show for `path`: a working file by its name in the
/// working directory, any other as it is.
[[nodiscard]] std::string shown_name(const tabtrim_state& run, const std::string& path);

/// Copies `source` into the working directory under its own file name and
/// returns that name as crelo1 is to be given it. A source that cannot be
/// read gives Fatal Error `number` with `text` and the source's name.
std::string work_copy(tabtrim_state& run, const std::string& source, int number, const char* text);

/// Reads the PLA file `path`; Fatal Error `number` with `text` (a format
/// taking the shown name) when it cannot be opened.
[[nodiscard]] pla_handle read_pla_file(const tabtrim_state& run, const std::string& path,
                                       int number,
                                       const char* text = "Can't open input file '%s'.\n");

/// Writes `p` as the PLA file `path`: complete or not at all. Fatal Error
/// `number` when it cannot be opened or written.
void write_pla_file(const tabtrim_state& run, const std::string& path, pla& p, int number);

/// Writes `p` as the run's output PLA beside its final name, to be put in
/// place when the run ends. Fatal Error `number` ("Can't open output file
/// '%s'." or "Can't write output file '%s'.", with the output's name) when
/// it cannot be written.
void keep_output_pla(tabtrim_state& run, pla& p, int number);
/// The working file `from` copied beside `final_name` in the same way.
void keep_output_file(tabtrim_state& run, const std::string& from, const std::string& final_name,
                      int number);
/// Puts every kept output in place, in the order kept; Fatal Error (its
/// number) "Can't write output file '%s'." when one cannot be.
void put_results_in_place(tabtrim_state& run);
/// Removes a file; a failure is ignored.
void remove_file(const std::string& path);
