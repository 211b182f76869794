// crelo1/runstat.h: run statistics, cost of a cover, trace lines and the
// fatal stop shared by every step of the minimiser.
//
// The timing helpers keep one slot per kind of step (time and calls); every
// timed step also recomputes the cost of its result. Trace lines go straight
// to standard output and are flushed; they are not messages, so -silent does
// not suppress them.
#pragma once

#include <cstdint>
#include <string>

struct set_family;

/// Cost of a cover, in literals of the PLA.
struct cover_cost {
    std::int32_t cubes = 0;   ///< cubes in the cover
    std::int32_t in = 0;      ///< literals of the binary variables
    std::int32_t out = 0;     ///< output connections
    std::int32_t mv = 0;      ///< literals of other multiple-valued variables
    std::int32_t total = 0;   ///< in + out + mv
    std::int32_t primes = 0;  ///< cubes flagged PRIME
};

/// Statistics slots of the timed steps.
enum stat_slot : int {
    stat_read = 0,
    stat_compl = 1,
    stat_essen = 3,
    stat_expand = 4,
    stat_irred = 5,
    stat_reduce = 6,
    stat_expand_gasp = 7,
    stat_irred_gasp = 8,
    stat_reduce_gasp = 9,
    stat_primes = 10,
    stat_mincov = 11,
    stat_mv_reduce = 12,
    stat_raise_in = 13,
    stat_verify = 14,
    stat_write = 15,
    stat_slot_count = 16,
};

/// One statistics slot: an 11-character name, total time and calls.
struct step_statistics {
    std::string name;
    std::int64_t time_ms = 0;
    std::int32_t calls = 0;
};

/// The slot table of this run.
[[nodiscard]] step_statistics& statistics_slot(int slot);
/// Names the slots, clears their counts and starts the run's clock
/// (program start).
void name_statistics_slots();

/// Milliseconds since the program start (the run's clock).
[[nodiscard]] std::int64_t clock_ms();
/// "%ld sec": the whole seconds of `ms`, at least 1.
[[nodiscard]] std::string seconds_text(std::int64_t ms);

/// Fills `cost` for the cover under the current cube description.
void compute_cover_cost(const set_family* cover, cover_cost& cost);
/// "c=%d(%d) in=%d out=%d tot=%d" when the output is the only
/// multiple-valued variable, else "c=%d(%d) in=%d mv=%d out=%d".
[[nodiscard]] std::string cost_string(const cover_cost& cost);
[[nodiscard]] std::string cover_cost_string(const set_family* cover);
void cost_copy(const cover_cost& from, cover_cost& to);
/// "# %s\tCost is %s\n".
void trace_cost(const set_family* cover, const char* name);
/// "# %s\tTime was %s, cost is %s\n" with the given time.
void trace_step(const set_family* cover, const char* name, std::int64_t time_ms);
/// Adds clock_ms() - start to the slot, counts a call, fills `cost` from the
/// cover and, with trace on, prints the step's trace line.
void account_step(std::int64_t start, int slot, const set_family* cover, cover_cost& cost);
/// The statistics table (plain messages), one line per slot used.
void print_step_statistics();

/// Writes "? crelo1: %s\n" to standard error and ends the program with exit
/// code 1 (an unfinished output file is removed).
[[noreturn]] void minimiser_fatal(const char* text);
[[noreturn]] void minimiser_fatal(const std::string& text);
/// Writes "Assertion failed: %s\n" to standard error and ends the program
/// with exit code 255.
[[noreturn]] void minimiser_assert_fail(const char* expression);
