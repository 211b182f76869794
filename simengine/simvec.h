// simengine/simvec.h: test vectors: the stored table, the vector file and
// the letters of the current vector.
//
// The engine gets its vectors from one of two sources (sim_model::source):
// the table that the fuse-map simulator's JEDEC reader fills from the V
// fields (vec_table_*), or a test-vector file (.tmv) read one vector at a
// time while the run goes on (tmv_read). vec_next makes the next vector
// current: every signal's vector letter, expected letter and applied level,
// and the clock and preload switches of the run state.
//
// Vector letters (case counts): 0/L and 1/H drive 0 and 1; C and K are
// clock pulses (0-1-0 and 1-0-1); U and D clock edges (0-1 and 1-0); V is
// read as D; F and Z drive the -Z value; P drives 0 and preloads the
// registers clocked by the pin; any other letter drives the -X value.
// Only the expected letters H, L and Z are compared. In a vector file, a
// pin that the input part leaves without a letter is driven by its output
// part's letter as the JEDEC file written from the vector would drive it:
// H (1) and L (0) that level, Z the -Z value (a disabled output floats).
#pragma once

#include <istream>
#include <string_view>

struct sim_model;
struct vec_table;

/// Prepares an empty table for `pin_count` device pins: room for vectors
/// up to sim_vector_limit, every pin-use mark 0 (so a file without V
/// fields leaves valid marks).
void vec_table_start(vec_table& t, int pin_count);
/// A QV field: vector numbers below `slots` may be stored.
void vec_table_set_slots(vec_table& t, int slots);
/// Stores the test conditions of vector `number` (one letter per device
/// pin; the caller checks the count): grows the table to the vector,
/// raises the vector count and or-es the pin-use marks (cleared at the
/// first stored vector). False, and nothing stored, when `number` is not
/// below the slot count or the count of letters is not the pin count.
bool vec_table_store(vec_table& t, int number, std::string_view conditions);

/// Makes the next vector current; 0 when there is none. Fatal Errors 6035
/// to 6045 (exit 2) for a malformed vector file.
int vec_next(sim_model& m);
/// Drives the clock edge: C and U to 1, K and D to 0.
void vec_clock_edge(sim_model& m);
/// Drives the clock return: C to 0, K to 1.
void vec_clock_return(sim_model& m);

/// The vector-file reader. With start 1 prepares it on `in` (skipping the
/// leading '#' lines) and gives 1; with start 0 reads the next vector,
/// with any T, D and S records before it, and gives 1 when one was made
/// current, 0 at the end of the file. Every fault is a Fatal Error that
/// names the file's line (and the vector): 6035 to 6039 a vector that is
/// malformed, 6042 a letter for a column whose name matches no signal,
/// 6043 a letter that vec_is_letter refuses, 6044 a file cut inside a
/// record or vector, 6045 a character after a section that opens nothing.
int tmv_read(sim_model& m, std::istream& in, int start);

/// A letter a vector may hold: those the engine knows (0 L 1 H C K U D V F
/// Z P), those that drive the unknown-input value (X N . and the compiler's
/// B and 2 to 9). Case counts.
[[nodiscard]] bool vec_is_letter(int c);

/// The number of the signal named `name` (a leading '!' ignored on both
/// sides), else of the device pin so named; 0 when none is.
[[nodiscard]] int sim_find_signal(const sim_model& m, std::string_view name);
