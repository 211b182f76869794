// burnmap/debugfus.h: the model dump of the hidden option --a.
//
// After the mapping, with the signature and the initial fuse states set and
// before the arrays are programmed, the driver's model_dump (steps.h) prints
// the whole device model to standard output: the arrays, then every signal
// with its input, output, product-term, register, enable, polarity,
// feedback and select-mux records, enumerations by name. It changes
// nothing.
//
// How the dump shows what its names do not cover:
// - a continuation line of a record is indented under the record's first
//   field (17 blanks under a name of 16 columns, 10 under "MUX->");
// - a value that has no name (term types 12 and 14, regcom 5 to 7,
//   PRGregtyp 4, fbtyp 11 and 12, enable type 7, poltyp values outside the
//   table) prints as its decimal number.
#pragma once

#include <cstdio>
#include <string>

struct device_model;

/// The dump of the model as text.
[[nodiscard]] std::string model_dump_text(const device_model& m);

/// Writes the dump to `out`.
void model_dump_to(const device_model& m, std::FILE* out);
