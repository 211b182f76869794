// crelo1/options.h: the option words of one minimiser run.
//
// The command line sets these words once (crelo1.cpp); every step of the
// minimiser reads them, and a few steps keep a small piece of state here
// that the program start resets. There is one record per run, reached
// through crelo1_options(); nothing here is a global of its own.
#pragma once

#include <cstdint>
#include <string>

/// Trace classes of the debug word (-v words, -d sets the standard mask).
enum debug_class : std::uint32_t {
    debug_compl = 0x1,
    debug_essen = 0x2,
    debug_expand = 0x4,
    debug_expand1 = 0x8,
    debug_gasp = 0x10,
    debug_irred = 0x20,
    debug_reduce = 0x40,
    debug_reduce1 = 0x80,
    debug_sparse = 0x100,
    debug_taut = 0x200,
    debug_ftaut = 0x400,
    debug_mincov = 0x800,
    debug_mincov1 = 0x1000,
    debug_sharp = 0x2000,
    debug_irred1 = 0x4000,
};

/// The mask -d and the empty -v word set: essen, expand, gasp, irred,
/// reduce, sparse, mincov and sharp.
inline constexpr std::uint32_t debug_standard_mask = 0x2976;

/// State of the command-line scanner (next_option).
struct option_scanner {
    int next_index = 0;             ///< next argument word to look at
    const char* pending = nullptr;  ///< letters left in the current word
    const char* value = nullptr;    ///< value of the last letter, or none
};

/// Option words and the per-run state of the minimiser. "default" below is
/// the value after reset_options().
struct minimiser_options {
    std::uint32_t debug = 0;         ///< bit mask of debug_class values
    int verbose_trace = 0;           ///< -v given: traces print more detail
    int write_result = 1;            ///< 0: the subcommand writes no PLA
    int summary = 0;                 ///< PLA description before, cost after
    int trace = 0;                   ///< a line per step, statistics table
    int take_essentials = 1;         ///< -e ness clears it
    int final_irredundant = 1;       ///< -e nirr clears it
    int unwrap_outputs = 1;          ///< -e nunwrap clears it
    int fast_expand = 0;             ///< -e fast
    int pos = 0;                     ///< -e pos: swap ON-set and OFF-set
    int onset_option = 0;            ///< -e onset: accepted, read by no step
    int strong_gasp = 0;             ///< -e strong: accepted, read by no step
    int reorder_randomly = 0;        ///< -e random
    int kiss = 0;                    ///< -e kiss or a .kiss line
    int copy_comments = 1;           ///< -e eat clears it
    int copy_unknown_dot_lines = 1;  ///< -e eatdots clears it
    int pi = 0;                      ///< -e pi: prime-implicant reports
    int exact_mode = 0;              ///< -DPLA -S1: the minimum cover is exact
    int skip_sparse_step = 0;        ///< set by the per-output and phase steps

    // Parameters of the minimum cover.
    int mincov_split = 1;          ///< 1: the exact search splits tables
    int mincov_trace_depth = 6;    ///< levels of the exact search traced
    int mincov_depth_limit = 999;  ///< never cuts the search short

    option_scanner scanner;

    // Small pieces of step state that the program start resets.
    int opo_level = 0;      ///< recursion level of phase assignment
    int reduce_toggle = 1;  ///< alternates the order of REDUCE

    /// Shown name of the input ("(stdin)" for standard input); the trace
    /// lines and the prime reports use it.
    std::string file_name;
};

/// The option words of this run.
[[nodiscard]] minimiser_options& crelo1_options();

/// Empties the option scanner, resets the step state above and releases
/// the free list of set families.
void reset_module_state();

/// reset_module_state(), then every option word back to its default.
void reset_options();

/// True when the debug word shares a bit with `mask`.
[[nodiscard]] inline bool debug_on(std::uint32_t mask) {
    return (crelo1_options().debug & mask) != 0;
}
