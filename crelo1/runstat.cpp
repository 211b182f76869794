// crelo1/runstat.cpp: run statistics, cost of a cover, trace lines and the
// fatal stop.
#include "runstat.h"

#include <array>
#include <cstdio>

#include "cube.h"
#include "cubelist.h"
#include "msg.h"
#include "options.h"
#include "platform.h"

namespace {

// The table is built on first use, so callers do not depend on the order in which globals are
// initialised.
std::array<step_statistics, stat_slot_count>& slots() {
    static std::array<step_statistics, stat_slot_count> s;
    return s;
}

// The clock reading at the program start: clock_ms() counts from there, so
// a reading is also the run time so far.
std::int64_t& clock_base() {
    static std::int64_t base = platform_clock_ms();
    return base;
}

}  // namespace

step_statistics& statistics_slot(int slot) { return slots()[static_cast<std::size_t>(slot)]; }

// The position of a name is its stat_slot value; the empty string fills index 2, which the enum
// skips. Assigning whole records also resets times and call counts, so a call in mid-run discards
// what was collected.
void name_statistics_slots() {
    static const char* const names[stat_slot_count] = {
        "READ       ", "COMPL      ", "",
        "ESSEN      ", "EXPAND     ", "IRRED      ",
        "REDUCE     ", "EXPAND_GASP", "IRRED_GASP ",
        "REDUCE_GASP", "PRIMES     ", "MINCOV     ",
        "MV_REDUCE  ", "RAISE_IN   ", "VERIFY     ",
        "WRITE      ",
    };
    for (int i = 0; i < stat_slot_count; ++i)
        slots()[static_cast<std::size_t>(i)] = {names[i], 0, 0};
    clock_base() = platform_clock_ms();
}

std::int64_t clock_ms() { return platform_clock_ms() - clock_base(); }

// Division drops the fraction, so 1999 ms shows as 1 sec, and anything shorter than a second is
// raised to 1.
std::string seconds_text(std::int64_t ms) {
    std::int64_t seconds = ms / 1000;
    if (seconds < 1) seconds = 1;
    return std::to_string(seconds) + " sec";
}

// Literals are derived from the zero counts per variable. For a binary variable the zeros are the
// literals. For the output the ones are wanted, so zeros are taken from cubes times parts: three
// cubes with two output parts and 2 zeros give 3 * 2 - 2 = 4.
void compute_cover_cost(const set_family* cover, cover_cost& cost) {
    const cube_desc& cd = cube_desc_state();
    const cube_counts& cc = cube_counts_state();
    cube_list T = list_of_cover(const_cast<set_family*>(cover));
    count_parts(T);
    cost = cover_cost{};
    cost.cubes = cover->count;
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v)
        cost.in += cc.var_zero_count[static_cast<std::size_t>(v)];
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        // The output variable gets its own field below; counting it here as well would put it into
        // the total twice.
        if (v == cd.output_var) continue;
        const auto vi = static_cast<std::size_t>(v);
        // Sparse variables are charged for the parts present, others for the parts missing.
        if (cd.var_sparse[vi]) {
            cost.mv +=
                cost.cubes * (cd.var_last[vi] - cd.var_first[vi] + 1) - cc.var_zero_count[vi];
        } else {
            cost.mv += cc.var_zero_count[vi];
        }
    }
    if (cd.output_var >= 0) {
        const auto ov = static_cast<std::size_t>(cd.output_var);
        cost.out = cost.cubes * (cd.var_last[ov] - cd.var_first[ov] + 1) - cc.var_zero_count[ov];
    }
    cost.total = cost.in + cost.out + cost.mv;
    for (set p : sf_sets(cover))
        if (set_has_flag(p, PRIME)) ++cost.primes;
}

// The number in brackets is the cubes not flagged PRIME. The longer form leaves out the total. The
// buffer has room for five 32-bit numbers of 11 characters each and their labels.
std::string cost_string(const cover_cost& cost) {
    char buf[160];
    if (cube_desc_state().mv_var_count == 1) {
        std::snprintf(buf, sizeof buf, "c=%d(%d) in=%d out=%d tot=%d", cost.cubes,
                      cost.cubes - cost.primes, cost.in, cost.out, cost.total);
    } else {
        std::snprintf(buf, sizeof buf, "c=%d(%d) in=%d mv=%d out=%d", cost.cubes,
                      cost.cubes - cost.primes, cost.in, cost.mv, cost.out);
    }
    return buf;
}

std::string cover_cost_string(const set_family* cover) {
    cover_cost cost;
    compute_cover_cost(cover, cost);
    return cost_string(cost);
}

void cost_copy(const cover_cost& from, cover_cost& to) { to = from; }

void trace_cost(const set_family* cover, const char* name) {
    std::printf("# %s\tCost is %s\n", name, cover_cost_string(cover).c_str());
    std::fflush(stdout);
}

void trace_step(const set_family* cover, const char* name, std::int64_t time_ms) {
    std::printf("# %s\tTime was %s, cost is %s\n", name, seconds_text(time_ms).c_str(),
                cover_cost_string(cover).c_str());
    std::fflush(stdout);
}

// The elapsed time is taken before the cost is computed, so that work is not charged to the slot.
// The trace line shows the time of this call alone, while the slot keeps the sum.
void account_step(std::int64_t start, int slot, const set_family* cover, cover_cost& cost) {
    std::int64_t elapsed = clock_ms() - start;
    step_statistics& s = statistics_slot(slot);
    s.time_ms += elapsed;
    ++s.calls;
    compute_cover_cost(cover, cost);
    if (crelo1_options().trace) {
        std::printf("# %s\tTime was %s, cost is %s\n", s.name.c_str(),
                    seconds_text(elapsed).c_str(), cost_string(cost).c_str());
        std::fflush(stdout);
    }
}

void print_step_statistics() {
    // Starting at 1 keeps the divisions below defined when no slot has collected any time.
    std::int64_t total = 1;
    for (const step_statistics& s : slots()) total += s.time_ms;
    for (const step_statistics& s : slots()) {
        if (s.calls < 1) continue;
        std::int64_t percent = s.time_ms * 100 / total;
        // The remainder of the percent division gives the decimal digit, cut and not rounded. With
        // 250 ms and a total of 1001, 25000 / 1001 is 24 with 976 left, and 9760 / 1001 is 9, so
        // the line shows 24.9%.
        std::int64_t tenths = (s.time_ms * 100) % total * 10 / total;
        msg_report(msg_plain, 0, "# %s\t%2d call(s) for %s (%2d.%01d%%)\n", s.name.c_str(), s.calls,
                   seconds_text(s.time_ms).c_str(), static_cast<int>(percent),
                   static_cast<int>(tenths));
    }
}

// Standard output is flushed first so that trace lines already printed come out before the error
// text.
void minimiser_fatal(const char* text) {
    std::fflush(stdout);
    std::fprintf(stderr, "? crelo1: %s\n", text);
    platform_exit(1);
}

void minimiser_fatal(const std::string& text) { minimiser_fatal(text.c_str()); }

void minimiser_assert_fail(const char* expression) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s\n", expression);
    platform_exit(255);
}
