// crelo1/verify.cpp: the minimiser's check of its own results and of the
// covers of a PLA.
#include "verify.h"

#include <cstdio>

#include "compl.h"
#include "cube.h"
#include "cubelist.h"
#include "options.h"
#include "plaread.h"
#include "plawrite.h"
#include "sharp.h"
#include "taut.h"

namespace {

// Reports every cube of A not covered by B u D; true when there was one.
bool report_uncovered(set_family* A, set_family* B, set_family* D, const char* text) {
    bool found = false;
    cube_list T = list_of_covers2(B, D);
    for (set p : sf_sets(A)) {
        if (cube_covered_by(T, p)) continue;
        std::fprintf(stderr, "%s", text);
        if (crelo1_options().verbose_trace) std::fprintf(stderr, "%s\n", cube_text1(p).c_str());
        found = true;
    }
    return found;
}

void print_cubes(const set_family* A) {
    for (set p : sf_sets(A)) std::printf("%s\n", cube_text1(p).c_str());
}

// Reports whether two covers share a minterm; true when they do.
bool report_overlap(const set_family* A, const set_family* B, const char* disjoint,
                    const char* overlap) {
    set_family* common = cover_intersect(A, B);
    const bool found = common->count > 0;
    std::fprintf(stderr, "%s", found ? overlap : disjoint);
    if (found && crelo1_options().verbose_trace) print_cubes(common);
    sf_release(common);
    std::fflush(stdout);
    return found;
}

}  // namespace

int verify(set_family* F, set_family* Fold, set_family* Dold) {
    int result = 0;
    if (report_uncovered(F, Fold, Dold, "some minterm in F is not covered by Fold u Dold\n")) result = 1;
    if (report_uncovered(Fold, F, Dold, "some minterm in Fold is not covered by F u Dold\n")) result = 1;
    return result;
}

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
    sf_release(none);
    return result;
}
