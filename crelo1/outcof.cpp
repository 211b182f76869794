// crelo1/outcof.cpp: output cofactors and output phase.
#include "outcof.h"

#include "cube.h"

namespace {

// The output parts of the last variable.
const_set output_parts() {
    const cube_desc& cd = cube_desc_state();
    return cd.var_part_sets[static_cast<std::size_t>(cd.num_vars - 1)];
}

bool has_common_output(const_set p, const_set with, const_set outputs) {
    for (std::int32_t w = set_word_count(p); w > 0; --w)
        if ((p[w] & with[w] & outputs[w]) != 0) return true;
    return false;
}

}  // namespace

set_family* output_cofactor(const set_family* T, std::int32_t i) {
    const cube_desc& cd = cube_desc_state();
    const_set outputs = cd.var_part_sets[static_cast<std::size_t>(cd.output_var)];
    set_family* R = sf_create(T->count, T->sf_size);
    for (set p : sf_sets(T)) {
        if (!set_contains(p, i)) continue;
        sf_add(R, p);
        set q = sf_set(R, R->count - 1);
        set_unite(q, q, outputs);
        set_flag_off(q, PRIME);
    }
    return R;
}

set_family* output_uncofactor(set_family* T, std::int32_t i) {
    if (T == nullptr) return nullptr;
    const cube_desc& cd = cube_desc_state();
    const_set outputs = cd.var_part_sets[static_cast<std::size_t>(cd.output_var)];
    for (set p : sf_sets(T)) {
        set_minus(p, p, outputs);
        set_insert(p, i);
    }
    return T;
}

void apply_phase(set_family*& F, set_family*& R, const_set phase) {
    const cube_desc& cd = cube_desc_state();
    const_set outputs = output_parts();
    set neg = set_minus(set_create(cd.size), cd.full_cube, phase);
    set_unite(neg, neg, cd.binary_parts);
    for (std::int32_t v = 0; v < cd.num_vars - 1; ++v)
        set_unite(neg, neg, cd.var_part_sets[static_cast<std::size_t>(v)]);
    set_family* F1 = sf_create(F->count + R->count, cd.size);
    set_family* R1 = sf_create(F->count + R->count, cd.size);
    // A cube goes over with the outputs of its side only: the positive
    // outputs of an ON-set cube stay in the ON-set, its negative outputs
    // move to the OFF-set, and the other way round for an OFF-set cube.
    auto add_part = [](set_family* to, const_set p, const_set mask) {
        sf_add(to, p);
        set q = sf_set(to, to->count - 1);
        set_intersect(q, q, mask);
    };
    for (set p : sf_sets(F)) {
        if (has_common_output(p, phase, outputs)) add_part(F1, p, phase);
        if (has_common_output(p, neg, outputs)) add_part(R1, p, neg);
    }
    for (set p : sf_sets(R)) {
        if (has_common_output(p, phase, outputs)) add_part(R1, p, phase);
        if (has_common_output(p, neg, outputs)) add_part(F1, p, neg);
    }
    set_free(neg);
    sf_release(F);
    sf_release(R);
    F = F1;
    R = R1;
}
