// crelo1/irred.cpp: the irredundant cover.
#include "irred.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "crelo1.h"
#include "cube.h"
#include "cubelist.h"
#include "mincov.h"
#include "options.h"
#include "plaread.h"
#include "plawrite.h"
#include "runstat.h"
#include "taut.h"

namespace {

// The two report streams of one irredundant call (none: no report).
struct report_streams {
    // Both streams may be stdout at once, so neither can be assumed to be a file of its own.
    std::FILE* primes = nullptr;
    std::FILE* table = nullptr;
};

// Takes the pointer by reference and nulls it, so a second close of the same stream does nothing.
// stdout is only let go of, never closed, because other output still needs it.
void close_report(std::FILE*& stream) {
    if (stream != nullptr && stream != stdout) std::fclose(stream);
    stream = nullptr;
}

// Never returns null: when the file cannot be created, the message goes to stderr and the report
// itself goes to stdout.
std::FILE* open_report(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "(crelo1): Unable to open %s\n", name.c_str());
        return stdout;
    }
    return f;
}

report_streams open_reports() {
    const std::string& input = crelo1_options().file_name;
    if (input == "(stdin)") return {stdout, stdout};
    return {open_report(input + ".primes"), open_report(input + ".pi")};
}

// A list of the cubes of F followed by those of D, with a copy of F's
// cofactor cube.
cube_list build_fd_list(const cube_list& F, const cube_list& D) {
    // The list refers to the cubes of F and D instead of copying them, so flags set through one
    // list are seen through the others and in the cover itself.
    cube_list FD(F.count() + D.count());
    set_assign(FD.cof(), F.cof());
    for (const cube_ref& r : F.refs()) FD.append(r);
    for (const cube_ref& r : D.refs()) FD.append(r);
    return FD;
}

// The relatively essential cubes of F followed by the cubes of D.
cube_list rebuild_ed_list(const cube_list& F, const cube_list& D) {
    // Needs the REL_ESSENTIAL flags of the first pass in classify. The room for all of F is
    // deliberate, as find_cover later appends the partially redundant cubes here: with 5 cubes in
    // F (2 essential, 2 partial, 1 totally redundant) and 3 in D, 5 of the 8 places are used now
    // and 7 after that.
    cube_list ED(F.count() + D.count());
    set_assign(ED.cof(), F.cof());
    for (const cube_ref& r : F.refs())
        if (set_has_flag(cube_at(r), REL_ESSENTIAL)) ED.append(r);
    for (const cube_ref& r : D.refs()) ED.append(r);
    return ED;
}

// Must run after both passes of classify and before find_cover, which changes the ACTIVE flags
// that the sections are sorted by. Closes the stream when done.
void write_prime_report(std::FILE*& out, const cube_list& F) {
    // The header of a type-f PLA with no names.
    {
        minimiser_pla_ptr fresh = new_minimiser_pla();
        write_pla_header(pla_sink{out, false}, *fresh, output_f);
    }
    auto section = [&](const char* title, auto&& belongs) {
        std::fprintf(out, "%s", title);
        for (std::int32_t i = 0; i < F.count(); ++i)
            if (belongs(F[i])) std::fprintf(out, "%s\n", cube_text(F[i], "01").c_str());
    };
    section("# Essential primes are\n", [](const_set p) { return set_has_flag(p, REL_ESSENTIAL); });
    section("# Totally redundant primes are\n", [](const_set p) {
        return !set_has_flag(p, ACTIVE) && !set_has_flag(p, REL_ESSENTIAL);
    });
    section("# Partially redundant primes are\n",
            [](const_set p) { return set_has_flag(p, ACTIVE) && !set_has_flag(p, REL_ESSENTIAL); });
    close_report(out);
}

// Row pairs the unions building the covering table may compare; beyond
// them the table is left unbuilt and the cover is chosen cube by cube.
// The largest table of the developers' bench compares under 3 million.
std::int64_t table_budget = 25'000'000;

// Without a covering table: the partially redundant cubes, smallest first,
// leave the cover while the other cubes of ED still cover them. Returns the
// number kept.
std::int32_t drop_covered_cubes(const cube_list& ED, const std::vector<cube_ref>& partial) {
    const auto n = static_cast<std::int32_t>(partial.size());
    // find_cover appended the partially redundant cubes to ED last, so the first `fixed` entries
    // are the essential cubes and those of D, which are never candidates for dropping.
    const std::int32_t fixed = ED.count() - n;
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::vector<std::int32_t> size(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        order[static_cast<std::size_t>(i)] = i;
        size[static_cast<std::size_t>(i)] =
            set_cardinality(cube_at(partial[static_cast<std::size_t>(i)]));
    }
    // Size is the number of parts in the cube. The stable sort lets cubes of equal size keep their
    // order in F, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return size[static_cast<std::size_t>(a)] < size[static_cast<std::size_t>(b)];
    });
    std::vector<bool> kept(static_cast<std::size_t>(n), true);
    std::int32_t count = n;
    for (std::int32_t i : order) {
        // The list is rebuilt for each candidate so that it lacks both the candidate and the cubes
        // already dropped. If two cubes are redundant only thanks to each other, the first is
        // dropped, and the second is then tested without it and stays.
        cube_list rest(ED.count());
        set_assign(rest.cof(), ED.cof());
        for (std::int32_t k = 0; k < fixed; ++k) rest.append(ED.ref(k));
        for (std::int32_t k = 0; k < n; ++k)
            if (k != i && kept[static_cast<std::size_t>(k)])
                rest.append(partial[static_cast<std::size_t>(k)]);
        if (cube_covered_by(rest, cube_at(partial[static_cast<std::size_t>(i)]))) {
            kept[static_cast<std::size_t>(i)] = false;
            set_flag_off(cube_at(partial[static_cast<std::size_t>(i)]), ACTIVE);
            --count;
        }
    }
    return count;
}

// Chooses a minimum set of the partially redundant cubes of F (those still
// ACTIVE) that covers, with the cubes of ED, what they cover; leaves the
// cubes to keep ACTIVE. Returns the lower bound of the minimum cover and
// stores the number of partially redundant cubes chosen in `chosen`.
std::int32_t find_cover(const cube_list& F, cube_list& ED, std::int32_t& chosen,
                        std::FILE*& table_stream) {
    const std::int64_t start = clock_ms();
    // Only the partially redundant cubes may carry REDUNDANT while the table is built, so flags
    // left on the essential cubes and on D are cleared first.
    for (const cube_ref& r : ED.refs()) set_flag_off(cube_at(r), REDUNDANT);
    std::vector<cube_ref> partial;
    for (const cube_ref& r : F.refs()) {
        set p = cube_at(r);
        if (!set_has_flag(p, ACTIVE)) continue;
        // The size word stores the cube's index in `partial`. That index is also its column in the
        // table and its element in the solution, so the order of `partial` must not change from
        // here on.
        set_size_word(p) = static_cast<set_word>(partial.size());
        set_flag_on(p, REDUNDANT);
        partial.push_back(r);
        ED.append(r);
    }
    const auto n = static_cast<std::int32_t>(partial.size());
    covering_candidates& cand = covering_candidates_state();
    // This state is shared with covering_sets: it has to be filled before the loop, and it is
    // reset after it so that no later caller sees the budget or the freed set.
    cand.redundant_set_size = n;
    cand.redundant_set_current = set_create(n);
    cand.pair_budget = crelo1_options().exact_mode ? -1 : table_budget;
    cand.exhausted = false;
    set_family* T = sf_create(n, n);
    for (std::int32_t i = 0; i < n && !cand.exhausted; ++i) {
        set p = cube_at(partial[static_cast<std::size_t>(i)]);
        // The set starts as every candidate except cube i itself; with n = 4 and i = 1 it is {0,
        // 2, 3}.
        set_ones(cand.redundant_set_current, n);
        set_remove(cand.redundant_set_current, i);
        T = sf_append(T, covering_sets(ED, p));
        // The flag goes once this cube's rows are made, so covering_sets sees the cube unflagged
        // when it handles the later ones.
        set_flag_off(p, REDUNDANT);
        if (debug_on(debug_irred1))
            std::printf("find_cover: %d of %d, table=%d time=%s\n", i, n, T->count,
                        seconds_text(clock_ms() - start).c_str());
    }
    const bool unbuilt = cand.exhausted;
    cand.pair_budget = -1;
    cand.exhausted = false;
    set_free(cand.redundant_set_current);
    cand.redundant_set_current = nullptr;
    if (unbuilt) {
        sf_release(T);
        close_report(table_stream);
        // A loop that stopped early has not reached every cube, so the remaining REDUNDANT flags
        // are cleared here.
        for (const cube_ref& r : partial) set_flag_off(cube_at(r), REDUNDANT);
        // classify cleared ACTIVE on the essential cubes to keep them out of `partial`. They need
        // it back now, since irredundant drops every cube without it.
        for (const cube_ref& r : F.refs())
            if (set_has_flag(cube_at(r), REL_ESSENTIAL)) set_flag_on(cube_at(r), ACTIVE);
        chosen = drop_covered_cubes(ED, partial);
        // No bound was computed on this path; 0 is a valid lower bound and only shows in the debug
        // line.
        return 0;
    }
    set all = set_create(n);
    set_ones(all, n);
    // The rows arrive complemented and are turned round before they are dumped or solved: with n =
    // 4, a row {0, 3} becomes {1, 2}.
    for (set row : sf_sets(T)) set_minus(row, all, row);
    set_free(all);
    if (table_stream != nullptr) {
        sf_dump(table_stream, T);
        close_report(table_stream);
    }
    std::int32_t bound = 0;
    set solution = minimum_cover(T, bound);
    for (const cube_ref& r : F.refs())
        if (set_has_flag(cube_at(r), REL_ESSENTIAL)) set_flag_on(cube_at(r), ACTIVE);
    for (std::int32_t i = 0; i < n; ++i)
        if (!set_contains(solution, i))
            set_flag_off(cube_at(partial[static_cast<std::size_t>(i)]), ACTIVE);
    chosen = set_cardinality(solution);
    sf_release(T);
    set_free(solution);
    return bound;
}

// Sorts the cubes by two flags in two passes, then lets find_cover choose. Between the passes
// ACTIVE means "redundant so far", not "kept"; only after find_cover does it mark the cubes that
// stay.
void classify(const cube_list& F, const cube_list& D, report_streams* reports) {
    const std::int64_t start = clock_ms();
    const bool trace1 = debug_on(debug_irred1);
    std::int32_t zr = 0;
    std::int32_t ze = 0;
    {
        cube_list FD = build_fd_list(F, D);
        for (std::int32_t i = 0; i < F.count(); ++i) {
            set p = F[i];
            if (cube_covered_by(FD, p)) {
                ++zr;
                set_flag_on(p, ACTIVE);
                set_flag_off(p, REL_ESSENTIAL);
            } else {
                ++ze;
                set_flag_off(p, ACTIVE);
                set_flag_on(p, REL_ESSENTIAL);
            }
            if (trace1)
                std::printf("test_redundant: zr=%d ze=%d tested=%d time=%s\n", zr, ze, zr + ze,
                            seconds_text(clock_ms() - start).c_str());
        }
    }
    cube_list ED = rebuild_ed_list(F, D);
    std::int32_t zrt = 0;
    for (std::int32_t i = 0; i < F.count(); ++i) {
        set p = F[i];
        if (!set_has_flag(p, ACTIVE)) continue;
        // A cube covered by the essential cubes and D alone is never needed. It ends with neither
        // flag, which keeps it out of the covering problem and out of the final cover.
        if (cube_covered_by(ED, p)) {
            ++zrt;
            set_flag_off(p, ACTIVE);
        }
        if (trace1)
            std::printf("test_totally_redundant: zr=%d zrt=%d time=%s\n", zr, zrt,
                        seconds_text(clock_ms() - start).c_str());
    }
    // find_cover takes its stream by reference, so the case without reports needs a null variable
    // to bind to. With reports it binds to the field itself, and closing there nulls the caller's
    // pointer.
    std::FILE* no_table = nullptr;
    if (reports != nullptr) write_prime_report(reports->primes, F);
    std::int32_t chosen = 0;
    const std::int32_t bound =
        find_cover(F, ED, chosen, reports != nullptr ? reports->table : no_table);
    // For example, 5 cubes with ze = 2, zr = 3 and zrt = 1 give Rp = 2; if one of those two is
    // chosen, Final is 3.
    if (debug_on(debug_irred))
        std::printf("# IRRED: F=%d, E=%d, R=%d, Rt=%d, Rp=%d, Rc=%d, Final=%d, Bound=%d\n",
                    F.count(), ze, zr, zrt, zr - zrt, chosen, chosen + ze, bound + ze);
}

}  // namespace

// Returns a reference, so a caller can change the limit for later calls. Exact mode ignores it.
std::int64_t& irredundant_table_budget() { return table_budget; }

// Leaves the outcome in the flags of the cubes: those to keep are ACTIVE, and nothing is removed
// from the cover.
void test_redundant(const cube_list& F, const cube_list& D) { classify(F, D, nullptr); }

// Reuses F, so the caller must go on with the returned cover. D may be null, which counts as an
// empty don't-care set, and it loses no cubes.
set_family* irredundant(set_family* F, set_family* D) {
    report_streams reports;
    const bool report = crelo1_options().pi != 0;
    if (report) reports = open_reports();
    {
        // The lists refer to cubes inside F, so they live in a scope that ends before
        // sf_drop_inactive changes the family.
        cube_list FL = list_of_cover(F);
        cube_list DL = D != nullptr ? list_of_cover(D) : cube_list(0);
        classify(FL, DL, report ? &reports : nullptr);
    }
    close_report(reports.primes);
    close_report(reports.table);
    F = sf_drop_inactive(F);
    F->active_count = F->count;
    return F;
}
