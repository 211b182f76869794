// morvc/testvec.h: the TEST_VECTORS and TRACE sections and the vector file.
//
// A TEST_VECTORS section names an input header and an output header of
// signals and then lists vectors: input values -> output values, each
// computed at once (numbers, special constants such as .C. and .X., state
// names). The compiler writes them, one letter per header signal, into the
// vector file of the module (or of the partition an IN clause names), the
// only description of the vectors the fuse-map assembler and the
// simulators get. A TRACE statement names the signals a simulator shows.
//
// The vector file (plain text, every line ending in "\n"):
//   "#$ TOOL VY-MORV 4.30", "#$ MODULE <first 8 characters of the module
//   name>", then "#$ TITLE <line>" per line of the module's title (module
//   file) or "#$ PARTITION <name>" (partition file), once per file; then
//   per TEST_VECTORS section
//     D<length>"<description>      when the section has a description
//     S<count>;                    the signals of both headers
//     <names line>                 each input name and a blank, "-> ",
//                                  each output name and a blank; a line
//                                  end before a name once the column count
//                                  (name length + 4 per name, 3 for "-> ")
//                                  would reach 147
//     $
//     <values>-><values>;          one line per vector, no blanks
//     $                            the end of the section
//   where a TRACE statement stands between two vectors: "$", the trace
//   header, and the S line, names line and "$" again; a TRACE section of
//   its own writes the trace header only:
//     T<count>;  <names line>  $
// Value letters: 0 and 1 (bit 0 of a number), B C D F K P U X Z and 2 to 9
// (.SV2. to .SV9.) for the special constants, @<state>@ for a state.
#pragma once

#include <cstdio>
#include <string>

struct morvc_run;
struct value_node;

/// Longest vector line (values, "->", values), the limit of the format; a
/// longer line is reported (1148) and cut there.
inline constexpr std::size_t vector_line_max = 1999;
/// Column of the names line at which a line end is written.
inline constexpr int names_line_wrap = 147;

/// The number of signals of a header: a set counts its elements, a signal,
/// state or state register 1, a NOT its operand, anything else 0.
[[nodiscard]] int count_signals(const value_node* header);
/// Appends the letters of `value` against `header` to `line`: one per
/// header signal in the order written (the value is only read).
void format_values(morvc_run& run, std::string& line, value_node* header, value_node* value);
/// Writes the names of a header, wrapping at names_line_wrap; an operator
/// other than NOT reports 1094 and makes the header undefined. Signals
/// without a serial number get one. `f` may be none (nothing is written).
void write_signal_names(morvc_run& run, std::FILE* f, value_node*& header, int& column);
/// The trace header of the TRACE statement whose keyword was passed:
/// "(" inputs "->" outputs ")", written as the T block.
void write_trace_header(morvc_run& run, std::FILE* f);
/// One vector line against the two headers.
void write_vector_line(morvc_run& run, std::FILE* f, value_node* in, value_node* out);
/// Skips ';' and writes a TRACE statement standing between vectors; 1
/// while the token can start a vector, else 0.
int more_vectors(morvc_run& run, std::FILE* f, value_node*& in, value_node*& out);
