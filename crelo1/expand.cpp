// crelo1/expand.cpp: EXPAND, which makes every cube of an ON-set cover prime.
#include "expand.h"

#include <cstdio>
#include <vector>

#include "compl.h"
#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "taut.h"
#include "mincov.h"
#include "options.h"
#include "plawrite.h"
#include "runstat.h"

namespace {

// Rows of the lowering step's covering table beyond which it gives up the
// minimum cover and raises one part instead. The rows counted are the
// minimal sets of free parts whose raising would hit the OFF-set, which do
// not depend on how the OFF-set is covered.
constexpr std::int32_t mincov_work_limit = 500;
// Rows, before dominance, beyond which the lowering step makes no table.
constexpr std::int64_t mincov_build_limit = 1000000;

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
        if (work > mincov_build_limit) break;
    }
    if (work <= mincov_build_limit) {
        // One part of each multiple-valued variable per row; the rows that
        // contain another row add nothing.
        if (work > B->count) B = unravel(B, cd.num_binary_vars);
        if (work > mincov_work_limit) B = sf_remove_containing(B);
    }
    if (work > mincov_build_limit || B->count > mincov_work_limit) {
        sf_release(B);
        raise_part(raise, freeset, most_frequent(nullptr, freeset));
        essen_parts(BB, nullptr, raise, freeset);
        return;
    }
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

// Expands the cube c of CC into RAISE (the caller copies it back). BB is
// the OFF-set cover, or none: then FD stands for the ON-set and DC-set and
// the OFF-set cubes in c's reach are made for c.
void expand1(set_family* BB, const cube_list* FD, set_family* CC, expand_sets& w, set c,
             std::int32_t& num_covered) {
    const cube_desc& cd = cube_desc_state();
    if (debug_on(debug_expand1)) std::printf("\nEXPAND1:    \t%s\n", cube_text1(c).c_str());
    set_flag_on(c, PRIME);
    if (BB != nullptr) {
        for (set p : sf_sets(BB)) set_flag_on(p, ACTIVE);
        BB->active_count = BB->count;
    }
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
    set_family* local = nullptr;
    if (!set_is_empty(w.init_lower)) {
        set_minus(w.freeset, w.freeset, w.init_lower);
        if (BB != nullptr) restrict_active(BB, CC, w.raise, w.freeset);
    }
    if (BB != nullptr) {
        essen_parts(BB, CC, w.raise, w.freeset);
    } else {
        BB = local = local_offset(*FD, w.raise, w.freeset, CC);
    }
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
    sf_release(local);
}

// The cube c with the parts of variable v replaced by `parts`.
void neighbour_cube(set r, const_set c, std::int32_t v, const_set parts) {
    set_blend(r, parts, c, cube_desc_state().var_part_sets[static_cast<std::size_t>(v)]);
}

// Clears the trace classes of the complement and the tautology search while
// it lives: the covering tests and complements made for one expansion are
// part of EXPAND.
class quiet_traces {
public:
    quiet_traces() : saved_(crelo1_options().debug) {
        crelo1_options().debug &= ~(debug_compl | debug_taut);
    }
    ~quiet_traces() { crelo1_options().debug = saved_; }
    quiet_traces(const quiet_traces&) = delete;
    quiet_traces& operator=(const quiet_traces&) = delete;

private:
    std::uint32_t saved_;
};

// A copy of a cube list (its own cofactor cube, the same cubes).
cube_list copy_of(const cube_list& T) {
    cube_list C(T.count());
    set_assign(C.cof(), T.cof());
    for (const cube_ref& r : T.refs()) C.append(r);
    return C;
}

// The OFF-set within `region` as the variables `vars` see it (the variables
// in which an expansion still has free parts; in every other one the cube
// already spans the region). T holds the cubes of the ON-set and DC-set
// that meet the region, as cofactor(FD, region) leaves them. The region is
// split on those variables alone until T covers a part of it or every one
// of them is down to one part; what is left uncovered there is one cube of
// the result, the region itself. The decisions of EXPAND only ask whether
// raising parts of these variables meets the OFF-set, so these cubes serve
// as its blocking set. Halves whose results are their whole halves join.
void blocking_regions(cube_list T, const_set region, const std::vector<std::int32_t>& vars,
                      set_family* out) {
    const cube_desc& cd = cube_desc_state();
    if (tautology(copy_of(T))) return;
    // Split the variable of `vars` with two or more parts in the region that
    // the most cubes of T do not span.
    std::int32_t best = -1;
    std::int32_t best_count = -1;
    for (std::int32_t v : vars) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        if (set_common_count(region, mask) < 2) continue;
        std::int32_t count = 0;
        for (const cube_ref& r : T.refs()) {
            const_set p = cube_at(r);
            for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
                 w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w) {
                if ((region[w] & mask[w] & ~(p[w] | T.cof()[w])) != 0) {
                    ++count;
                    break;
                }
            }
        }
        if (count > best_count) {
            best = v;
            best_count = count;
        }
    }
    if (best < 0) {
        sf_add(out, region);
        return;
    }
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(best)];
    scoped_cube left;
    scoped_cube right;
    set_assign(left, region);
    set_assign(right, region);
    std::int32_t half = set_common_count(region, mask) / 2;
    for (std::int32_t i = cd.var_first[static_cast<std::size_t>(best)];
         i <= cd.var_last[static_cast<std::size_t>(best)]; ++i) {
        if (!set_contains(region, i)) continue;
        if (half > 0) {
            set_remove(right, i);
            --half;
        } else {
            set_remove(left, i);
        }
    }
    const std::int32_t first = out->count;
    blocking_regions(cofactor(T, left), left, vars, out);
    const std::int32_t middle = out->count;
    blocking_regions(cofactor(T, right), right, vars, out);
    if (out->count == middle + 1 && middle == first + 1 && set_equal(sf_set(out, first), left) &&
        set_equal(sf_set(out, middle), right)) {
        set_assign(sf_set(out, first), region);
        out->count = middle;
    }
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

set_family* local_offset(const cube_list& FD, set raise, set freeset, set_family* CC) {
    const cube_desc& cd = cube_desc_state();
    quiet_traces quiet;
    // The cubes that can meet a neighbour of the cube: distance 0 or 1.
    cube_list near(FD.count());
    set_assign(near.cof(), FD.cof());
    for (const cube_ref& r : FD.refs())
        if (cube_distance01(cube_at(r), raise) <= 1) near.append(r);
    scoped_cube lower;
    scoped_cube probe;
    scoped_cube parts;
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        set_intersect(parts, freeset, mask);
        if (set_is_empty(parts)) continue;
        if (v < cd.num_binary_vars) {
            // The one free part of a binary variable: the neighbour across it.
            neighbour_cube(probe, raise, v, parts);
            if (!cube_covered_by(near, probe)) set_unite(lower, lower, parts);
            continue;
        }
        scoped_cube one;
        set_for_each(static_cast<set>(parts), [&](std::int32_t i) {
            set_zero(one, cd.size);
            set_insert(one, i);
            neighbour_cube(probe, raise, v, one);
            if (!cube_covered_by(near, probe)) set_insert(lower, i);
        });
    }
    set_minus(freeset, freeset, lower);
    scoped_cube reach;
    set_unite(reach, raise, freeset);
    for (set p : sf_sets(CC))
        if (set_has_flag(p, ACTIVE) && !set_implies(p, reach)) deactivate(CC, p);
    set_family* BB = sf_create(10, cd.size);
    if (!set_is_empty(freeset)) {
        std::vector<std::int32_t> vars;
        for (std::int32_t v = 0; v < cd.num_vars; ++v)
            if (!sets_disjoint(freeset, cd.var_part_sets[static_cast<std::size_t>(v)]))
                vars.push_back(v);
        blocking_regions(cofactor(FD, reach), reach, vars, BB);
    }
    for (set p : sf_sets(BB)) set_flag_on(p, ACTIVE);
    BB->active_count = BB->count;
    if (debug_on(debug_expand1)) trace_sets("ESSEN_PARTS:", raise, freeset);
    return BB;
}

set_family* expand(set_family* F, const offset_source& off, bool nonsparse) {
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
    // Without an OFF-set cover the function is F u D u extra; F's cubes only
    // grow within it while they are expanded.
    cube_list FD;
    if (off.R == nullptr) {
        FD = cube_list(F->count + (off.D != nullptr ? off.D->count : 0) +
                       (off.extra != nullptr ? off.extra->count : 0));
        FD.append_all(F);
        if (off.D != nullptr) FD.append_all(off.D);
        if (off.extra != nullptr) FD.append_all(off.extra);
    }
    for (set p : sf_sets(F)) {
        if (set_has_flag(p, PRIME) || set_has_flag(p, COVERED)) continue;
        std::int32_t num_covered = 0;
        expand1(off.R, &FD, F, w, p, num_covered);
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
