// crelo1/dcs.cpp: don't cares from state bits.
#include "dcs.h"

#include <cctype>
#include <string>
#include <vector>

#include "compl.h"
#include "contain.h"
#include "cube.h"
#include "crelo1.h"
#include "cubelist.h"
#include "outcof.h"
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

namespace {

// The signal a column reads: the name up to a ".Q", ".FB" or ".PIN", the
// extension (upper case, empty for none).
struct column_name {
    std::string base;
    std::string ext;
};

column_name split_column(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != "Q" && ext != "FB" && ext != "PIN") return {name, ""};
    return {name.substr(0, dot), ext};
}

// A state bit and the inputs that read it: its register output (".Q") and
// its pin (the plain name, ".FB", ".PIN"). The bit is taken at the
// register's feedback, where the state diagram reads it.
struct state_bit {
    std::int32_t chosen = -1;
    std::vector<std::int32_t> others;
};

// The pin's polarity from "#$ PINS": 1 inverted ('-'), 0 not ('+'), -1
// unknown (no record, or neither mark).
int pin_inverts(const minimiser_pla& pla, const std::string& base) {
    for (const std::string& pin : pla.pin_names) {
        const std::size_t end = pin.find_first_of("+-:");
        if (pin.compare(0, end, base) != 0 || end == std::string::npos) continue;
        if (pin[end] == '-') return 1;
        if (pin[end] == '+') return 0;
        return -1;
    }
    return -1;
}

state_bit find_state_bit(const minimiser_pla& pla, const std::string& name) {
    const cube_desc& cd = cube_desc_state();
    state_bit bit;
    std::int32_t rank = 99;
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v) {
        const auto part = static_cast<std::size_t>(2 * v + 1);
        if (part >= pla.part_names.size()) break;
        const column_name c = split_column(pla.part_names[part]);
        if (c.base != name) continue;
        bit.others.push_back(v);
        const std::int32_t r = c.ext == "FB" ? 0 : c.ext == "Q" ? 1 : 2;
        if (r < rank) {
            rank = r;
            bit.chosen = v;
        }
    }
    std::erase(bit.others, bit.chosen);
    return bit;
}

bool is_register_output(const minimiser_pla& pla, std::int32_t v) {
    return split_column(pla.part_names[static_cast<std::size_t>(2 * v + 1)]).ext == "Q";
}

}  // namespace

set_family* statebit_group_cubes(const minimiser_pla& pla) {
    const cube_desc& cd = cube_desc_state();
    set_family* G = sf_create(static_cast<std::int32_t>(pla.statebits.size()), cd.size);
    set cube = new_cube();
    for (const statebits_group& group : pla.statebits) {
        set_assign(cube, cd.full_cube);
        bool found_all = true;
        for (const std::string& name : group.names) {
            const std::int32_t v = find_state_bit(pla, name).chosen;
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
    // The codes are those of the file's cubes, whatever phase they were
    // read in: the covers go back to positive phase.
    if (pla.phase != nullptr && !set_equal(pla.phase, cd.full_cube) && pla.R != nullptr) {
        apply_phase(pla.F, pla.R, pla.phase);
        set_assign(pla.phase, cd.full_cube);
    }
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
    // A state is used by every cube that tests it: the ON-set cubes, and the
    // OFF-set cubes the file holds (0 entries). A cube that reads a state
    // bit at another of its inputs (the pin beside the register output)
    // tests it there: its literal is taken over, inverted where the pin
    // inverts the register; where that is not known, the cube uses every
    // code of its group.
    set_family* used = (pla.type_bits & output_r) != 0 && pla.R != nullptr ? sf_join(pla.F, pla.R)
                                                                           : sf_clone(pla.F);
    sf_release(pla.F);
    pla.F = nullptr;
    std::vector<bool> every_code(static_cast<std::size_t>(groups), false);
    std::int32_t kept = 0;
    for (const statebits_group& group : pla.statebits) {
        std::vector<state_bit> bits;
        for (const std::string& name : group.names) bits.push_back(find_state_bit(pla, name));
        bool all_found = true;
        for (const state_bit& b : bits) all_found = all_found && b.chosen >= 0;
        if (!all_found) continue;
        for (std::size_t k = 0; k < bits.size(); ++k) {
            const state_bit& b = bits[k];
            for (set p : sf_sets(used)) {
                const std::int32_t c = b.chosen;
                if (!set_contains(p, 2 * c) || !set_contains(p, 2 * c + 1)) continue;
                for (std::int32_t o : b.others) {
                    const bool zero = set_contains(p, 2 * o);
                    const bool one = set_contains(p, 2 * o + 1);
                    if (zero == one) continue;
                    const bool across = is_register_output(pla, o) != is_register_output(pla, c);
                    const int inverts = across ? pin_inverts(pla, group.names[k]) : 0;
                    if (inverts < 0) {
                        every_code[static_cast<std::size_t>(kept)] = true;
                        continue;
                    }
                    const bool value = one != (inverts == 1);
                    set_remove(p, 2 * c + (value ? 0 : 1));
                    break;
                }
            }
        }
        ++kept;
    }
    set M = statebit_mask(G);
    // Every cube keeps only its state-bit literals and no output.
    for (set p : sf_sets(used)) {
        set_unite(p, p, M);
        if (cd.output_var >= 0)
            set_minus(p, p, cd.var_part_sets[static_cast<std::size_t>(cd.output_var)]);
    }
    set_free(M);
    set_family* Q = sf_unique(used);
    const std::int32_t first =
        outputs > 0 ? cd.var_first[static_cast<std::size_t>(cd.output_var)] : 0;
    set joined = new_cube();
    for (std::int32_t i = 0; i < groups; ++i) {
        const_set g = sf_set(G, i);
        for (set q : sf_sets(Q))
            if (!set_equal(set_unite(joined, q, g), cd.full_cube)) set_insert(q, first + i);
    }
    // A group that some cube reads at an input of unknown polarity uses
    // every code.
    for (std::int32_t i = 0; i < groups; ++i) {
        if (!every_code[static_cast<std::size_t>(i)]) continue;
        set_assign(joined, cd.full_cube);
        if (cd.output_var >= 0)
            set_minus(joined, joined, cd.var_part_sets[static_cast<std::size_t>(cd.output_var)]);
        set_insert(joined, first + i);
        sf_add(Q, joined);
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
