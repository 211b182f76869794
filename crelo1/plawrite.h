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
#include <string>

#include "set.h"

class cube_list;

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
/// The same header line for a cover; with verbose_trace every cube.
void trace_cube_list(const set_family* cover, const char* title, int level);
/// "%s\n" per cube.
void print_cover(const set_family* cover);
/// The header line for a family; with verbose_trace the sets (sf_show).
void trace_family(const set_family* family, const char* title, int level);
