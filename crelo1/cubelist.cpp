// crelo1/cubelist.cpp: cube lists, cofactors and the splitting variable.
#include "cubelist.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "options.h"
#include "plawrite.h"

namespace {

// Reference arrays of lists gone, kept for the next lists: the recursions
// make and drop a list at every level. Never freed, so lists destroyed at
// exit still find it.
std::vector<std::vector<cube_ref>>& spare_refs() {
    // Built on the first call. The one pool serves all lists and takes no lock, so lists must be
    // made and dropped on a single thread.
    static auto* spare = new std::vector<std::vector<cube_ref>>();
    return *spare;
}

// At most 256 arrays are kept, each with room for at most 65536 references, which bounds the
// memory the pool can hold.
constexpr std::size_t spare_refs_kept = 256;
constexpr std::size_t spare_refs_largest = std::size_t{1} << 16;

}  // namespace

// Takes the array returned last, if there is one; it was cleared on its way in, so the list starts
// empty. The reserve call then allocates only if that array is too small.
cube_list::cube_list(std::int32_t reserve) : cof_(new_cube()) {
    auto& spare = spare_refs();
    if (!spare.empty()) {
        refs_ = std::move(spare.back());
        spare.pop_back();
    }
    refs_.reserve(static_cast<std::size_t>(reserve));
}

cube_list::~cube_list() {
    set_free(cof_);
    auto& spare = spare_refs();
    // Capacity is tested, not size, because capacity is what the pool would keep alive. Lists that
    // were moved from have none and are skipped.
    if (refs_.capacity() > 0 && refs_.capacity() <= spare_refs_largest &&
        spare.size() < spare_refs_kept) {
        refs_.clear();
        spare.push_back(std::move(refs_));
    }
}

// Takes the cubes present now; cubes added to the family later do not join the list.
void cube_list::append_all(set_family* family) {
    for (std::int32_t i = 0; i < family->count; ++i) refs_.push_back({family, i});
}

cube_list list_of_cover(set_family* A) {
    cube_list T(A->count);
    T.append_all(A);
    return T;
}

cube_list list_of_covers2(set_family* A, set_family* B) {
    cube_list T(A->count + B->count);
    T.append_all(A);
    T.append_all(B);
    return T;
}

cube_list list_of_covers3(set_family* A, set_family* B, set_family* C) {
    cube_list T(A->count + B->count + C->count);
    T.append_all(A);
    T.append_all(B);
    T.append_all(C);
    return T;
}

// Parts outside k no longer matter, so they are added to the cofactor cube instead of being
// written into the cubes. With k = "11-" the parts 0 of the first two variables are added, and
// "1--" then reads as "---".
cube_list cofactor(const cube_list& T, const_set k) {
    const cube_desc& cd = cube_desc_state();
    cube_list R(T.count());
    set temp = cd.scratch_cubes[0];
    // Overwrites scratch_cubes[0], so k must not live there: it is still needed for the tests
    // below.
    set_minus(temp, cd.full_cube, k);
    set_unite(R.cof(), T.cof(), temp);
    for (const cube_ref& r : T.refs()) {
        set p = cube_at(r);
        // The first test compares addresses, so another cube with the same parts as k stays in the
        // list.
        if (p != k && cubes_intersect_in(cd, p, k)) R.append(r);
    }
    return R;
}

// Gives the same list as cofactor when k is full outside var and the cubes have some part in each
// other variable; only the words of var are then read.
cube_list cofactor_var(const cube_list& T, const_set k, std::int32_t var) {
    const cube_desc& cd = cube_desc_state();
    cube_list R(T.count());
    set mask = cd.scratch_cubes[1];
    set_minus(mask, cd.full_cube, k);
    set_unite(R.cof(), T.cof(), mask);
    // The scratch cube is used a second time, now for the parts of k in var, so this must come
    // after the union above.
    set_intersect(mask, cd.var_part_sets[static_cast<std::size_t>(var)], k);
    const std::int32_t first = cd.var_first_word[static_cast<std::size_t>(var)];
    const std::int32_t last = cd.var_last_word[static_cast<std::size_t>(var)];
    for (const cube_ref& r : T.refs()) {
        set p = cube_at(r);
        if (p == k) continue;
        for (std::int32_t w = first; w <= last; ++w) {
            if ((p[w] & mask[w]) != 0) {
                R.append(r);
                // A variable can span several words; without the break a cube that meets k in two
                // of them would be listed twice.
                break;
            }
        }
    }
    return R;
}

set_family* cover_of_list(const cube_list& T) {
    const cube_desc& cd = cube_desc_state();
    set_family* A = sf_create(T.count(), cd.size);
    for (std::int32_t i = 0; i < T.count(); ++i) {
        // Rows are filled beyond A->count, which is set only at the end; sf_create made room for
        // T.count() of them.
        set p = set_zero(sf_set(A, i), cd.size);
        set_unite(p, T[i], T.cof());
    }
    A->count = T.count();
    return A;
}

namespace {

// The part counts of T; with_ceil also unites the rows into ceil and stops,
// false, at the first full row.
template <bool with_ceil>
bool count_rows(const cube_list& T, set ceil) {
    const cube_desc& cd = cube_desc_state();
    cube_counts& cc = cube_counts_state();
    std::int32_t* zero = cc.part_zero_count.data();
    std::fill(cc.part_zero_count.begin(), cc.part_zero_count.end(), 0);
    const_set full = cd.full_cube;
    const_set cof = T.cof();
    // Starting from the cofactor cube means the raw rows can be ORed in below and the result still
    // includes it.
    if constexpr (with_ceil) set_assign(ceil, cof);
    const std::int32_t words = set_word_count(full);
    for (const cube_ref& r : T.refs()) {
        const_set p = cube_at(r);
        set_word missing = 0;
        for (std::int32_t w = words; w > 0; --w) {
            if constexpr (with_ceil) ceil[w] |= p[w];
            // The parts the row lacks even with the cofactor cube. If no word has such a part, the
            // row is full.
            const set_word lack = full[w] & ~(p[w] | cof[w]);
            missing |= lack;
            // Each turn clears the lowest set bit, so the cost follows the number of missing
            // parts. Bit 3 of word 2 counts for part 64 + 3 = 67.
            for (set_word bits = lack; bits != 0; bits &= bits - 1)
                ++zero[(w - 1) * set_word_bits + std::countr_zero(bits)];
        }
        // Leaves before the per-variable pass, so those counters still hold the values of an
        // earlier call.
        if (with_ceil && missing == 0) return false;
    }
    count_vars_of_parts();
    return true;
}

}  // namespace

void count_parts(const cube_list& T) { count_rows<false>(T, nullptr); }

bool count_parts_unless_full(const cube_list& T, set ceil) { return count_rows<true>(T, ceil); }

// A part is active when at least one cube lacks it, and a variable is unate when exactly one of
// its parts is active. Reads only part_zero_count, which must be complete.
void count_vars_of_parts() {
    const cube_desc& cd = cube_desc_state();
    cube_counts& cc = cube_counts_state();
    const std::int32_t* zero = cc.part_zero_count.data();
    std::int32_t* var_zero = cc.var_zero_count.data();
    std::int32_t* var_active = cc.var_parts_active.data();
    std::int32_t* var_unate = cc.var_is_unate.data();
    std::int32_t active_vars = 0;
    std::int32_t unate_vars = 0;
    std::int32_t best = -1;
    std::int32_t most_active = 0;
    std::int32_t most_zero = 0;
    std::int32_t most_balanced = 32000;
    // The best variable: the most active parts, then the most missing
    // parts, then the smallest balance; the first one on a full tie.
    auto consider = [&](std::int32_t v, std::int32_t active, std::int32_t zeros,
                        std::int32_t balance) {
        // Past this line the activity is equal or higher, so the later comparisons decide only
        // between equally active variables.
        if (active < most_active) return;
        if (active > most_active || zeros > most_zero ||
            (zeros == most_zero && balance < most_balanced)) {
            best = v;
            most_active = active;
            most_zero = zeros;
            most_balanced = balance;
        }
    };
    // Only the binary variables that some cube lacks a part of are looked
    // at; the others count 0 and win only when no variable is active.
    std::fill(var_zero, var_zero + cd.num_binary_vars, 0);
    std::fill(var_active, var_active + cd.num_binary_vars, 0);
    std::fill(var_unate, var_unate + cd.num_binary_vars, 0);
    // Gathers up to one word of variables into a bit mask, then visits the set bits from the
    // lowest up. The order stays ascending, which the tie rule relies on.
    for (std::int32_t base = 0; base < cd.num_binary_vars; base += set_word_bits) {
        const std::int32_t end = std::min(base + set_word_bits, cd.num_binary_vars);
        set_word present = 0;
        for (std::int32_t v = base; v < end; ++v)
            present |= static_cast<set_word>((zero[2 * v] | zero[2 * v + 1]) != 0) << (v - base);
        for (; present != 0; present &= present - 1) {
            const std::int32_t v = base + std::countr_zero(present);
            const std::int32_t i = zero[2 * v];
            const std::int32_t j = zero[2 * v + 1];
            const std::int32_t active = (i > 0 ? 1 : 0) + (j > 0 ? 1 : 0);
            var_zero[v] = i + j;
            var_active[v] = active;
            var_unate[v] = active == 1 ? 1 : 0;
            active_vars += 1;
            unate_vars += active == 1 ? 1 : 0;
            // The balance is the larger of the two counts: 2 and 2 give 2 and beat 3 and 1, which
            // give 3.
            consider(v, active, i + j, i > j ? i : j);
        }
    }
    if (best < 0 && cd.num_binary_vars > 0) {
        best = 0;
        // Without this an inactive multiple-valued variable, with balance 0 against 32000, would
        // take the choice from variable 0.
        most_balanced = 0;
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        std::int32_t zeros = 0;
        std::int32_t active = 0;
        for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
            zeros += zero[i];
            if (zero[i] > 0) ++active;
        }
        var_zero[v] = zeros;
        var_active[v] = active;
        var_unate[v] = active == 1 ? 1 : 0;
        active_vars += active > 0 ? 1 : 0;
        unate_vars += active == 1 ? 1 : 0;
        // The number of active parts stands in for the balance, so between two multiple-valued
        // variables with equal activity and zero counts the earlier one stays.
        consider(v, active, zeros, active);
    }
    cc.active_var_count = active_vars;
    cc.unate_var_count = unate_vars;
    cc.split_var = best;
}

std::int32_t binate_split_select(const cube_list& T, set cleft, set cright, std::uint32_t flag) {
    return binate_split_select(T.cof(), cleft, cright, flag);
}

std::int32_t binate_split_select(const_set cof, set cleft, set cright, std::uint32_t flag) {
    const cube_desc& cd = cube_desc_state();
    // Must come from a counting pass over the same list, or be set by the caller. It is -1 when
    // there are no variables, and the lookups below need a real index.
    const std::int32_t var = cube_counts_state().split_var;
    const auto vi = static_cast<std::size_t>(var);
    // Both cubes start full in the other variables and empty in var; the loop below deals out the
    // parts of var.
    set_minus(cleft, cd.full_cube, cd.var_part_sets[vi]);
    set_minus(cright, cd.full_cube, cd.var_part_sets[vi]);
    std::int32_t free_parts = 0;
    for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i)
        if (!set_contains(cof, i)) ++free_parts;
    // Five free parts give 2 to cleft and 3 to cright. A single free part gives h = 0, and cleft
    // gets no part of var.
    std::int32_t h = free_parts / 2;
    for (std::int32_t i = cd.var_first[vi]; i <= cd.var_last[vi]; ++i) {
        if (set_contains(cof, i)) continue;
        if (h > 0) {
            set_insert(cleft, i);
            --h;
        } else {
            set_insert(cright, i);
        }
    }
    if (debug_on(flag)) {
        std::printf("BINATE_SPLIT_SELECT: split against %d\n", var);
        if (crelo1_options().verbose_trace)
            std::printf("cl=%s\ncr=%s\n", cube_text1(cleft).c_str(), cube_text2(cright).c_str());
    }
    return var;
}

std::int32_t list_partition(const cube_list& T, cube_list& A, cube_list& B) {
    const std::int32_t n = T.count();
    // An earlier partition may have left the flag set on these cubes.
    for (const cube_ref& r : T.refs()) set_flag_off(cube_at(r), COVERED);
    // A copy, because the seed is narrowed below and the cube in the family must not change.
    set seed = set_clone(T[0], cube_desc_state().size);
    set_flag_on(T[0], COVERED);
    std::int32_t count = 1;
    // Repeats until a pass adds nothing, since a narrower seed can reach a cube skipped before.
    // With "0--", "--1", "0-1" the second joins only in the second pass, after the third has made
    // the seed "0-1".
    for (bool changed = true; changed;) {
        changed = false;
        for (const cube_ref& r : T.refs()) {
            set p = cube_at(r);
            if (set_has_flag(p, COVERED) || !common_active_var(p, seed, T.cof())) continue;
            // The seed keeps just the parts common to the connected cubes, so it is active in each
            // variable where one of them is.
            set_intersect(seed, seed, p);
            set_flag_on(p, COVERED);
            ++count;
            changed = true;
        }
    }
    set_free(seed);
    if (count != n) {
        A = cube_list(n);
        B = cube_list(n);
        set_assign(A.cof(), T.cof());
        set_assign(B.cof(), T.cof());
        for (const cube_ref& r : T.refs()) {
            if (set_has_flag(cube_at(r), COVERED)) {
                A.append(r);
            } else {
                B.append(r);
            }
        }
    }
    return n - count;
}
