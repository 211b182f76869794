// crelo1/expand.cpp: EXPAND, which makes every cube of an ON-set cover prime.
#include "expand.h"

#include <cstdio>
#include <vector>

#include "contain.h"
#include "cube.h"
#include "mincov.h"
#include "options.h"
#include "plawrite.h"
#include "runstat.h"

namespace {

// Work beyond which the lowering step gives up the minimum cover and
// raises one part instead.
constexpr std::int64_t mincov_work_limit = 500;

// The working sets of one EXPAND call, reused for every cube.
struct expand_sets {
    scoped_cube raise;       // parts raised so far
    scoped_cube freeset;     // parts not yet decided
    scoped_cube super_cube;  // RAISE u FREESET after the forced lowering
    scoped_cube init_lower;  // parts never to be raised
};

void deactivate(set_family* A, set p) {
    set_flag_off(p, ACTIVE);
    --A->active_count;
}

void trace_sets(const char* title, const_set raise, const_set freeset) {
    std::printf("%s\tRAISE=%s FREESET=%s\n", title, cube_text1(raise).c_str(),
                cube_text2(freeset).c_str());
}

// Active cubes of BB that miss RAISE u FREESET, and active cubes of CC not
// inside it, become inactive.
void restrict_active(set_family* BB, set_family* CC, const_set raise, const_set freeset) {
    scoped_cube r;
    set_unite(r, raise, freeset);
    for (set p : sf_sets(BB))
        if (set_has_flag(p, ACTIVE) && !cubes_intersect(p, r)) deactivate(BB, p);
    if (CC == nullptr) return;
    for (set p : sf_sets(CC))
        if (set_has_flag(p, ACTIVE) && !set_implies(p, r)) deactivate(CC, p);
}

// The part of FREESET that the most active cubes of CC hold (CC may be
// none); the lowest-numbered one on ties; -1 for an empty FREESET.
std::int32_t most_frequent(const set_family* CC, const_set freeset) {
    const std::int32_t size = cube_desc_state().size;
    std::vector<std::int32_t> count(static_cast<std::size_t>(size), 0);
    if (CC != nullptr) {
        for (set p : sf_sets(CC))
            if (set_has_flag(p, ACTIVE)) set_add_counts(p, count.data(), 1);
    }
    std::int32_t best = -1;
    std::int32_t best_count = -1;
    set_for_each(freeset, [&](std::int32_t i) {
        if (count[static_cast<std::size_t>(i)] > best_count) {
            best = i;
            best_count = count[static_cast<std::size_t>(i)];
        }
    });
    if (debug_on(debug_expand1))
        std::printf("MOST_FREQUENT:\tbest=%d FREESET=%s\n", best, cube_text2(freeset).c_str());
    return best;
}

void raise_part(set raise, set freeset, std::int32_t part) {
    set_insert(raise, part);
    set_remove(freeset, part);
}

void deactivate_all(set_family* A) {
    for (set p : sf_sets(A)) set_flag_off(p, ACTIVE);
    A->active_count = 0;
}

// False when the lowering row of an OFF-set cube is met whatever is raised:
// in some variable that keeps the cube away, none of its parts is free.
// Otherwise only the free parts of the row are a choice.
bool row_needs_choice(const_set row, const_set freeset) {
    const cube_desc& cd = cube_desc_state();
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        bool conflict = false;
        bool free = false;
        for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
             w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w) {
            conflict = conflict || (row[w] & mask[w]) != 0;
            free = free || (row[w] & mask[w] & freeset[w]) != 0;
        }
        if (conflict && !free) return false;
    }
    return true;
}

// Decides the parts still free when OFF-set cubes two or more variables
// away remain: a minimum set of parts keeps every one of them at a
// distance, the other free parts are raised. Too large a problem raises
// one part instead.
void expand_mincov(set_family* BB, set raise, set freeset) {
    const cube_desc& cd = cube_desc_state();
    if (set_is_empty(freeset)) {
        deactivate_all(BB);
        return;
    }
    set_family* B = sf_create(BB->active_count, cd.size);
    scoped_cube row;
    std::int64_t work = 0;
    for (set p : sf_sets(BB)) {
        if (!set_has_flag(p, ACTIVE)) continue;
        set_zero(row, cd.size);
        lowering_parts(row, p, raise);
        if (!row_needs_choice(row, freeset)) continue;
        set_intersect(row, row, freeset);
        sf_add(B, row);
        std::int64_t product = 1;
        for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
            std::int32_t m = set_common_count(row, cd.var_part_sets[static_cast<std::size_t>(v)]);
            if (m > 1) product *= m;
        }
        work += product;
        if (work > mincov_work_limit) {
            sf_release(B);
            raise_part(raise, freeset, most_frequent(nullptr, freeset));
            essen_parts(BB, nullptr, raise, freeset);
            return;
        }
    }
    B = unravel(B, cd.num_binary_vars);
    std::int32_t bound = 0;
    set keep_lowered = minimum_cover(B, bound);
    sf_release(B);
    set_minus(keep_lowered, freeset, keep_lowered);
    set_unite(raise, raise, keep_lowered);
    set_free(keep_lowered);
    set_zero(freeset, cd.size);
    deactivate_all(BB);
    if (debug_on(debug_expand1)) trace_sets("MINCOV:    ", raise, freeset);
}

// Raises the feasible ON-set cubes one at a time, each time the one whose
// raising keeps the most other candidates feasible; counts and flags the
// cubes it covers.
void select_feasible(set_family* BB, set_family* CC, set raise, set freeset,
                     std::int32_t& num_covered) {
    std::vector<set> candidates;
    for (set p : sf_sets(CC))
        if (set_has_flag(p, ACTIVE)) candidates.push_back(p);
    std::vector<set> lowers(candidates.size());
    for (set& s : lowers) s = new_cube();
    std::vector<std::size_t> current(candidates.size());
    for (std::size_t i = 0; i < current.size(); ++i) current[i] = i;
    std::vector<std::size_t> feasible;
    for (;;) {
        essen_raising(BB, raise, freeset);
        feasible.clear();
        for (std::size_t i : current) {
            set p = candidates[i];
            if (!set_has_flag(p, ACTIVE)) continue;
            if (set_implies(p, raise)) {
                ++num_covered;
                set_flag_on(p, COVERED);
                deactivate(CC, p);
            } else if (feasible_test(BB, p, raise, lowers[i])) {
                feasible.push_back(i);
            }
        }
        if (debug_on(debug_expand1))
            std::printf("SELECT_FEASIBLE: started with %d pfcc, ended with %d fcc\n",
                        static_cast<int>(current.size()), static_cast<int>(feasible.size()));
        if (feasible.empty()) break;
        std::size_t best = 0;
        std::int32_t best_size = 9999;
        std::int32_t best_score = 0;
        for (std::size_t i : feasible) {
            const std::int32_t size = set_common_count(candidates[i], freeset);
            std::int32_t score = 0;
            for (std::size_t j : feasible)
                if (sets_disjoint(candidates[j], lowers[i])) ++score;
            if (score > best_score || (score == best_score && size < best_size)) {
                best = i;
                best_size = size;
                best_score = score;
            }
        }
        set_unite(raise, raise, candidates[best]);
        set_minus(freeset, freeset, raise);
        if (debug_on(debug_expand1)) trace_sets("FEASIBLE:  ", raise, freeset);
        essen_parts(BB, CC, raise, freeset);
        current.swap(feasible);
    }
    for (set s : lowers) set_free(s);
}

// Expands the cube c of CC into RAISE (the caller copies it back).
void expand1(set_family* BB, set_family* CC, expand_sets& w, set c, std::int32_t& num_covered) {
    const cube_desc& cd = cube_desc_state();
    if (debug_on(debug_expand1)) std::printf("\nEXPAND1:    \t%s\n", cube_text1(c).c_str());
    set_flag_on(c, PRIME);
    for (set p : sf_sets(BB)) set_flag_on(p, ACTIVE);
    BB->active_count = BB->count;
    CC->active_count = 0;
    for (set p : sf_sets(CC)) {
        if (set_has_flag(p, COVERED) || set_has_flag(p, PRIME)) {
            set_flag_off(p, ACTIVE);
        } else {
            set_flag_on(p, ACTIVE);
            ++CC->active_count;
        }
    }
    num_covered = 0;
    set_zero(w.raise, cd.size);
    set_unite(w.raise, w.raise, c);
    set_minus(w.freeset, cd.full_cube, c);
    if (!set_is_empty(w.init_lower)) {
        set_minus(w.freeset, w.freeset, w.init_lower);
        restrict_active(BB, CC, w.raise, w.freeset);
    }
    essen_parts(BB, CC, w.raise, w.freeset);
    set_unite(w.super_cube, w.raise, w.freeset);
    if (CC->active_count > 0) select_feasible(BB, CC, w.raise, w.freeset, num_covered);
    while (CC->active_count > 0) {
        const std::int32_t part = most_frequent(CC, w.freeset);
        if (part < 0) break;
        raise_part(w.raise, w.freeset, part);
        essen_parts(BB, CC, w.raise, w.freeset);
    }
    while (BB->active_count > 0) expand_mincov(BB, w.raise, w.freeset);
    set_unite(w.raise, w.raise, w.freeset);
}

}  // namespace

void essen_parts(set_family* BB, set_family* CC, set raise, set freeset) {
    scoped_cube xlower;
    bool lowered = false;
    for (set p : sf_sets(BB)) {
        if (!set_has_flag(p, ACTIVE)) continue;
        const int d = cube_distance01(p, raise);
        if (d == 0) minimiser_fatal("ON-set and OFF-set are not orthogonal");
        if (d == 1) {
            lowering_parts(xlower, p, raise);
            deactivate(BB, p);
            lowered = true;
        }
    }
    if (lowered && !set_is_empty(xlower)) {
        set_minus(freeset, freeset, xlower);
        restrict_active(BB, CC, raise, freeset);
    }
    if (debug_on(debug_expand1)) trace_sets("ESSEN_PARTS:", raise, freeset);
}

void essen_raising(const set_family* BB, set raise, set freeset) {
    scoped_cube needed;
    for (set p : sf_sets(BB))
        if (set_has_flag(p, ACTIVE)) set_unite(needed, needed, p);
    scoped_cube xraise;
    set_minus(xraise, freeset, needed);
    set_unite(raise, raise, xraise);
    set_minus(freeset, freeset, xraise);
    if (debug_on(debug_expand1)) trace_sets("ESSEN_RAISING:", raise, freeset);
}

bool feasible_test(const set_family* BB, const_set q, const_set raise, set lower) {
    scoped_cube r;
    set_unite(r, raise, q);
    set_zero(lower, cube_desc_state().size);
    for (set p : sf_sets(BB)) {
        if (!set_has_flag(p, ACTIVE)) continue;
        const int d = cube_distance01(p, r);
        if (d == 0) return false;
        if (d == 1) lowering_parts(lower, p, r);
    }
    return true;
}

set_family* expand(set_family* F, set_family* R, bool nonsparse) {
    const cube_desc& cd = cube_desc_state();
    F = crelo1_options().reorder_randomly ? shuffle_cover(F)
                                          : sort_by_part_weight(F, order_size_ascending);
    expand_sets w;
    if (nonsparse) {
        for (std::int32_t v = 0; v < cd.num_vars; ++v)
            if (cd.var_sparse[static_cast<std::size_t>(v)])
                set_unite(w.init_lower, w.init_lower,
                          cd.var_part_sets[static_cast<std::size_t>(v)]);
    }
    for (set p : sf_sets(F)) {
        set_flag_off(p, COVERED);
        set_flag_off(p, NONESSENTIAL);
    }
    for (set p : sf_sets(F)) {
        if (set_has_flag(p, PRIME) || set_has_flag(p, COVERED)) continue;
        std::int32_t num_covered = 0;
        expand1(R, F, w, p, num_covered);
        if (debug_on(debug_expand))
            std::printf("EXPAND: %s (covered %d)\n", cube_text1(w.raise).c_str(), num_covered);
        for (std::int32_t i = set_word_count(p); i > 0; --i) p[i] = static_cast<set>(w.raise)[i];
        set_flag_on(p, PRIME);
        set_flag_off(p, COVERED);
        if (num_covered == 0 && !set_equal(p, w.super_cube)) set_flag_on(p, NONESSENTIAL);
    }
    bool any_covered = false;
    F->active_count = 0;
    for (set p : sf_sets(F)) {
        if (set_has_flag(p, COVERED)) {
            set_flag_off(p, ACTIVE);
            any_covered = true;
        } else {
            set_flag_on(p, ACTIVE);
            ++F->active_count;
        }
    }
    if (any_covered) F = sf_drop_inactive(F);
    return F;
}
