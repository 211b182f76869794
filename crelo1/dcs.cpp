// crelo1/dcs.cpp: don't cares from state bits.
#include "dcs.h"

#include <string>

#include "compl.h"
#include "contain.h"
#include "cube.h"
#include "cubelist.h"
#include "plaread.h"
#include "runstat.h"

std::int32_t find_input_by_name(const minimiser_pla& pla, std::string_view name) {
    const cube_desc& cd = cube_desc_state();
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        const auto part = static_cast<std::size_t>(2 * v + 1);
        if (part < pla.part_names.size() && pla.part_names[part] == name) return v;
    }
    return -1;
}

set_family* statebit_group_cubes(const minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    set_family* G = sf_create(static_cast<std::int32_t>(pla.statebits.size()), cd.size);
    set cube = new_cube();
    for (const statebits_group& group : pla.statebits) {
        set_assign(cube, cd.full_cube);
        bool found_all = true;
        for (const std::string& name : group.names) {
            const std::int32_t v = find_input_by_name(pla, name);
            if (v < 0) {
                found_all = false;
                break;
            }
            set_remove(cube, 2 * v);
            set_remove(cube, 2 * v + 1);
        }
        if (found_all) sf_add(G, cube);
    }
    set_free(cube);
    return G;
}

set statebit_mask(const set_family* G) {
    set mask = set_assign(new_cube(), cube_desc_state().full_cube);
    for (set p : sf_sets(G)) set_intersect(mask, mask, p);
    return mask;
}

set_family* derive_state_dont_cares(minimiser_pla& pla) {
    if (pla.statebits.empty()) return nullptr;
    const cube_desc& cd = cube_desc_state();
    set_family* G = statebit_group_cubes(pla);
    const std::int32_t groups = G->count;
    const std::int32_t outputs =
        cd.output_var < 0 ? 0 : cd.var_size[static_cast<std::size_t>(cd.output_var)];
    if (groups > outputs) {
        sf_release(G);
        minimiser_fatal(std::to_string(groups) + " state-bit groups but " +
                        std::to_string(outputs) +
                        " outputs: the don't cares of each group need an output of their own");
    }
    set M = statebit_mask(G);
    // Every ON-set cube keeps only its state-bit literals and no output.
    for (set p : sf_sets(pla.F)) {
        set_unite(p, p, M);
        if (cd.output_var >= 0)
            set_minus(p, p, cd.var_part_sets[static_cast<std::size_t>(cd.output_var)]);
    }
    set_free(M);
    set_family* Q = sf_unique(pla.F);
    pla.F = nullptr;
    const std::int32_t first =
        outputs > 0 ? cd.var_first[static_cast<std::size_t>(cd.output_var)] : 0;
    set joined = new_cube();
    for (std::int32_t i = 0; i < groups; ++i) {
        const_set g = sf_set(G, i);
        for (set q : sf_sets(Q))
            if (!set_equal(set_unite(joined, q, g), cd.full_cube)) set_insert(q, first + i);
    }
    set_assign(joined, cd.full_cube);
    for (std::int32_t i = 0; i < groups; ++i) set_remove(joined, first + i);
    sf_add(Q, joined);
    set_free(joined);
    sf_release(G);
    set_family* result = complement(list_of_cover(Q));
    sf_release(Q);
    return result;
}
