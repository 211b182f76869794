// morvc/declar2_int.h: what the two halves of the declarations share.
#pragma once

#include <cstdint>

#include "declar2.h"

struct morvc_run;
struct symbol;

namespace declar2_detail {

/// The failure path of a statement: the names from the failing one on are
/// marked reported, the rest of the statement up to and past its ';' is
/// passed over.
void fail_statement(morvc_run& run, name_span rest);
/// The current number token as a 16-bit pin, node or state number: a value
/// beyond 16 bits reports 1064 with the name, and its low 16 bits count.
[[nodiscard]] std::uint16_t number_16(morvc_run& run, const symbol& sym);
/// True for a label whose value is a signal (kind 7).
[[nodiscard]] bool is_declared_signal(const symbol& sym);
/// Refuses an IN clause where none belongs (1132); the partition named is
/// parsed and ignored.
void refuse_in_clause(morvc_run& run);

}  // namespace declar2_detail
