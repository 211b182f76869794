// crelo1/verify.cpp: the minimiser's check of its own results and of the
// covers of a PLA.
#include "verify.h"

#include <cstdio>
#include <string>
#include <vector>

#include "compl.h"
#include "cube.h"
#include "cubelist.h"
#include "crelo1.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "plawrite.h"
#include "sharp.h"
#include "taut.h"

namespace {

// Reports every cube of A not covered by B u D; true when there was one.
bool report_uncovered(set_family* A, set_family* B, set_family* D, const char* text) {
    bool found = false;
    // One list serves all the cubes of A. A cube may be covered by several cubes of B and D
    // together, so comparing it with them one at a time would not do.
    cube_list T = list_of_covers2(B, D);
    for (set p : sf_sets(A)) {
        if (cube_covered_by(T, p)) continue;
        std::fprintf(stderr, "%s", text);
        if (crelo1_options().verbose_trace) std::fprintf(stderr, "%s\n", cube_text1(p).c_str());
        found = true;
    }
    return found;
}

// Writes to standard output, while the messages of the checks go to standard error.
void print_cubes(const set_family* A) {
    for (set p : sf_sets(A)) std::printf("%s\n", cube_text1(p).c_str());
}

// Reports whether two covers share a minterm; true when they do.
bool report_overlap(const set_family* A, const set_family* B, const char* disjoint,
                    const char* overlap) {
    // The intersection is a new family owned here. Any cube in it is a shared minterm, so the
    // count alone decides; the cubes matter only for the trace.
    set_family* common = cover_intersect(A, B);
    const bool found = common->count > 0;
    std::fprintf(stderr, "%s", found ? overlap : disjoint);
    if (found && crelo1_options().verbose_trace) print_cubes(common);
    sf_release(common);
    std::fflush(stdout);
    return found;
}

}  // namespace

// Both directions run even when the first one fails, so that one call reports all the uncovered
// cubes. Cubes of Dold are allowed on either side, which lets F take or leave any don't-care
// minterm.
int verify(set_family* F, set_family* Fold, set_family* Dold) {
    int result = 0;
    if (report_uncovered(F, Fold, Dold, "some minterm in F is not covered by Fold u Dold\n"))
        result = 1;
    if (report_uncovered(Fold, F, Dold, "some minterm in Fold is not covered by F u Dold\n"))
        result = 1;
    return result;
}

// Runs all four checks whatever the earlier ones find, and reports the good outcomes as well as
// the bad. A cover the PLA does not have is replaced by an empty one, so it overlaps nothing and
// adds nothing to the union.
int check_pla_sets(const minimiser_pla& pla) {
    const std::int32_t size = cube_desc_state().size;
    set_family* none = sf_create(0, size);
    set_family* F = pla.F != nullptr ? pla.F : none;
    set_family* D = pla.D != nullptr ? pla.D : none;
    set_family* R = pla.R != nullptr ? pla.R : none;
    int result = 0;
    if (report_overlap(F, D, "ON-SET and DC-SET are disjoint\n",
                       "Some minterm(s) belong to both the ON-SET and DC-SET !\n"))
        result = 1;
    if (report_overlap(F, R, "ON-SET and OFF-SET are disjoint\n",
                       "Some minterm(s) belong to both the ON-SET and OFF-SET !\n"))
        result = 1;
    if (report_overlap(D, R, "DC-SET and OFF-SET are disjoint\n",
                       "Some minterm(s) belong to both the OFF-SET and DC-SET !\n"))
        result = 1;
    // The three covers leave no gap exactly when their union is a tautology. The complement, which
    // names the missing minterms, is computed only when that fails.
    if (tautology(list_of_covers3(F, D, R))) {
        std::fprintf(stderr, "Union of ON-SET, OFF-SET and DC-SET is the universe\n");
    } else {
        set_family* missing = complement(list_of_covers3(F, D, R));
        std::fprintf(stderr, "There are minterms left unspecified !\n");
        if (crelo1_options().verbose_trace) print_cubes(missing);
        sf_release(missing);
        result = 1;
    }
    std::fflush(stdout);
    // F, D and R are borrowed from the PLA or point at this family, so it is the only one released
    // here.
    sf_release(none);
    return result;
}

// Both PLAs must have an ON-set, since its set size is read without a check. A size the second PLA
// did not declare puts no condition on the match; one it did declare must equal the first one's.
bool verify_sizes_match(const minimiser_pla& first, const minimiser_pla& second) {
    const declared_sizes& a = first.declared;
    const declared_sizes& b = second.declared;
    const bool same = first.F->sf_size == second.F->sf_size &&
                      (!b.inputs || a.inputs == b.inputs) &&
                      (!b.mv_sizes || a.mv_sizes == b.mv_sizes);
    if (!same) std::fprintf(stderr, "PLA_verify: PLA's are not the same size\n");
    return same;
}

namespace {

// Returns an empty name for a part beyond the list, so a PLA without names can be asked for any
// non-negative part. The static string keeps the returned reference valid.
const std::string& name_of(const minimiser_pla& pla, std::int32_t part) {
    static const std::string none;
    const auto i = static_cast<std::size_t>(part);
    return i < pla.part_names.size() ? pla.part_names[i] : none;
}

}  // namespace

// Builds perm so that perm[i] is the column of the first PLA that goes to place i. With inputs a,
// b in the first, b, a in the second and one output y, perm is 2, 3, 0, 1, 4. All tests come
// before the first change, so a false return leaves both PLAs as they were.
bool permute_columns_by_name(minimiser_pla& first, const minimiser_pla& second) {
    const cube_desc& cd = cube_desc_state();
    const std::int32_t binary_parts = 2 * cd.num_binary_vars;
    std::vector<std::int32_t> perm;
    for (std::int32_t i = 0; i < cd.num_binary_vars; ++i) {
        // A binary variable is matched by the name of its second part, 2i + 1, and both of its
        // parts move together.
        const std::string& name = name_of(second, 2 * i + 1);
        for (std::int32_t j = 0; j < cd.num_binary_vars; ++j) {
            if (name_of(first, 2 * j + 1) != name) continue;
            perm.push_back(2 * j);
            perm.push_back(2 * j + 1);
            break;
        }
    }
    // The remaining parts are matched one by one, and only among themselves, so a binary input
    // cannot be paired with an output of the same name.
    for (std::int32_t k = binary_parts; k < cd.size; ++k) {
        const std::string& name = name_of(second, k);
        for (std::int32_t j = binary_parts; j < cd.size; ++j) {
            if (name_of(first, j) != name) continue;
            perm.push_back(j);
            break;
        }
    }
    // Only a one-to-one match of the columns compares the same function.
    std::vector<char> used(static_cast<std::size_t>(cd.size), 0);
    // The searches above stop at the first match, so a name that occurs twice in the second PLA
    // picks the same column twice and is caught here.
    for (std::int32_t j : perm) {
        if (used[static_cast<std::size_t>(j)]) return false;
        used[static_cast<std::size_t>(j)] = 1;
    }
    // A name without a match adds nothing to perm. If the second PLA has inputs a, c and the first
    // a, b, perm holds 3 entries instead of 5.
    if (static_cast<std::int32_t>(perm.size()) != cd.size) return false;

    for (set_family** A : {&first.F, &first.R, &first.D})
        if (*A != nullptr) *A = sf_reorder_columns(*A, perm.data(), cd.size);
    // The new names go into a separate vector because name_of still reads the old ones while it is
    // filled.
    std::vector<std::string> names(static_cast<std::size_t>(cd.size));
    for (std::size_t i = 0; i < perm.size(); ++i) names[i] = name_of(first, perm[i]);
    first.part_names = std::move(names);
    return true;
}

// The order of the steps matters: sizes first, then names, then the reordering, and only then the
// comparison, which needs both covers in the same column order. The first PLA stays reordered
// afterwards.
int PLA_verify(minimiser_pla& first, minimiser_pla& second) {
    if (!verify_sizes_match(first, second)) return 1;
    if (name_of(first, 1).empty() || name_of(second, 1).empty()) {
        std::fprintf(stderr, "Warning: cannot permute columns without names\n");
        return 1;
    }
    if (!permute_columns_by_name(first, second)) {
        std::fprintf(stderr, "PLA_verify: cannot match the columns of the PLA's by name\n");
        return 1;
    }
    set_family* none = sf_create(0, cube_desc_state().size);
    // The second PLA takes the part of F and the first that of Fold, so a message about "Fold"
    // concerns a cube of the first PLA.
    const int result = verify(second.F, first.F, first.D != nullptr ? first.D : none);
    sf_release(none);
    if (result == 1 && crelo1_options().verbose_trace) {
        std::fflush(stdout);
        (void)write_pla(pla_sink{stderr, false}, nullptr, first, output_f | output_r);
    }
    return result;
}

// Two covers are equal as functions when each covers the other, however differently their cubes
// are cut. The second direction is tried only if the first holds.
bool covers_equal(set_family* f, set_family* g) {
    auto all_covered = [](set_family* by, set_family* cubes) {
        cube_list T = list_of_cover(by);
        for (set p : sf_sets(cubes))
            if (!cube_covered_by(T, p)) return false;
        return true;
    };
    return all_covered(f, g) && all_covered(g, f);
}

void find_equivalent_outputs(const minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    // Without an output variable or an OFF-set nothing can be compared, and the answer is the same
    // line as for a PLA with no equivalent pair.
    if (cd.output_var < 0 || pla.R == nullptr) {
        std::printf("# No outputs are equivalent\n");
        return;
    }
    const auto ov = static_cast<std::size_t>(cd.output_var);
    const std::int32_t outputs = cd.var_size[ov];
    std::vector<set_family*> on;
    std::vector<set_family*> off;
    for (std::int32_t i = 0; i < outputs; ++i) {
        // Each output gets its own OFF-cover, and its ON-cover is the complement of that. The
        // PLA's F is not read, so a minterm outside the OFF-set, don't-cares included, counts as
        // on.
        off.push_back(output_cofactor(pla.R, cd.var_first[ov] + i));
        on.push_back(complement(list_of_cover(off.back())));
    }
    bool any = false;
    for (std::int32_t i = 0; i < outputs; ++i) {
        // With j above i each pair is visited once, and the else-if chain gives it at most one
        // line. Three outputs make the pairs 0-1, 0-2 and 1-2.
        for (std::int32_t j = i + 1; j < outputs; ++j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            const char* text = nullptr;
            if (covers_equal(on[a], on[b])) {
                text = "# Outputs %d and %d are equivalent\n";
            } else if (covers_equal(on[a], off[b])) {
                text = "# Outputs %d and NOT %d are equivalent\n";
            } else if (covers_equal(off[a], on[b])) {
                text = "# Outputs NOT %d and %d are equivalent\n";
            } else if (covers_equal(off[a], off[b])) {
                text = "# Outputs NOT %d and NOT %d are equivalent\n";
            }
            if (text == nullptr) continue;
            std::printf(text, static_cast<int>(i), static_cast<int>(j));
            any = true;
        }
    }
    if (!any) std::printf("# No outputs are equivalent\n");
    std::fflush(stdout);
    // Both lists own their families: the cofactors and the complements were made for this call.
    for (set_family* A : on) sf_release(A);
    for (set_family* A : off) sf_release(A);
}
