// crelo1/plawrite.h: writing PLA, BLIF and KISS text, and the cube texts of
// the trace lines.
//
// Cube text: a binary variable is "?" (no part), "0", "1" or "-" (both); a
// multiple-valued variable other than the output is one '0'/'1' per part
// after a blank; the output parts follow after a blank, each written with
// the two-character output map (first character for a clear part, second
// for a set one): "01" for a type-f PLA, "~1" ON-set, "~2" DC-set and "~0"
// OFF-set cubes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "set.h"

class cube_list;
struct minimiser_pla;

/// Where output text goes: the output file, through the scrambler (PLA and
/// KISS) or as plain text (BLIF). No stream: nothing is written.
struct pla_sink {
    std::FILE* stream = nullptr;
    bool scrambled = true;
};

void sink_putc(const pla_sink& out, int c);
void sink_puts(const pla_sink& out, std::string_view text);
[[gnu::format(printf, 2, 3)]] void sink_printf(const pla_sink& out, const char* format, ...);

/// Writes the "#$" records the minimiser keeps (state bits, device, pins or
/// the BLIF model lines, nodes) and then the PLA by write_pla.
/// Returns false as write_pla does.
bool write_pla_with_records(const pla_sink& out, const std::string& name, minimiser_pla& pla,
                            int output_type);
/// Writes the PLA as PLA text, BLIF or KISS by the output type. A BLIF of a
/// PLA with multiple-valued variables is refused with a message on standard
/// output and writes nothing: the result is then false.
bool write_pla(const pla_sink& out, const std::string* name, minimiser_pla& pla, int output_type);
/// The dot lines of a PLA.
void write_pla_header(const pla_sink& out, const minimiser_pla& pla, int output_type);
/// One cube line with the given output map.
void write_cube(const pla_sink& out, const_set cube, const char* output_map);
/// The ".names" blocks and ".end"; false (nothing written) when the PLA has
/// multiple-valued variables other than the output.
bool write_blif_body(const pla_sink& out, minimiser_pla& pla);
/// The AND of the cover's cubes: an input whose two parts stay set is a
/// don't care everywhere and outside the support.
void cube_support(const set_family* cover, set support);
/// The ON-set and DC-set as KISS lines.
void write_kiss(const pla_sink& out, const minimiser_pla& pla);
/// One KISS line. A symbolic variable holding two or more parts is a fatal
/// error ("more than 1 part in a symbolic variable").
void write_kiss_cube(const pla_sink& out, const minimiser_pla& pla, const_set cube,
                     const char* output_map);
void write_statebits_records(const minimiser_pla& pla, const pla_sink& out);
void write_pin_records(const pla_sink& out, const std::string& name, const minimiser_pla& pla,
                       int output_type);
void write_node_records(const pla_sink& out, const minimiser_pla& pla, int output_type);
/// x.bl1 gives x_bl1: the character 4 places before the end, when '.',
/// becomes '_'.
void blif_model_name(std::string& name);

/// The text of a cube with the given output map.
[[nodiscard]] std::string cube_text(const_set cube, const char* output_map);
/// cube_text with the map "01" (three names so that one trace line can show
/// three cubes, as the traces always did).
[[nodiscard]] std::string cube_text1(const_set cube);
[[nodiscard]] std::string cube_text2(const_set cube);
[[nodiscard]] std::string cube_text3(const_set cube);

/// "%s[%d]: ord(T)=%d\n"; with verbose_trace the cofactor cube and every
/// cube united with it, numbered from 1.
void trace_cofactor_list(const cube_list& T, const char* title, int level);
/// The same for a list stored as rows of data words (the words of a cube,
/// without header and size word), each already united with cof.
void trace_cofactor_rows(const char* title, int level, const_set cof, const set_word* rows,
                         std::int32_t count);
/// The same header line for a cover; with verbose_trace every cube.
void trace_cube_list(const set_family* cover, const char* title, int level);
/// "%s\n" per cube.
void print_cover(const set_family* cover);
/// The header line for a family; with verbose_trace the sets (sf_show).
void trace_family(const set_family* family, const char* title, int level);
