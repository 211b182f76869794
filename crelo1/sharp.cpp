// crelo1/sharp.cpp: the sharp product of a cube and a cover.
#include "sharp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "contain.h"
#include "cube.h"
#include "options.h"
#include "runstat.h"

namespace {

constexpr std::int32_t block_size = 500;

set_family* sharp_recursive(const_set q, const set_family* T, std::int32_t first, std::int32_t last,
                            int level, std::int64_t start) {
    if (first == last) return sharp_pair(q, sf_set(T, first));
    const std::int32_t middle = (first + last) / 2;
    set_family* L = sharp_recursive(q, T, first, middle, level + 1, start);
    set_family* R = sharp_recursive(q, T, middle + 1, last, level + 1, start);
    set_family* result = cover_intersect(L, R);
    if (debug_on(debug_sharp) && level < 4)
        std::printf("# SHARP[%d]: %4d = %4d x %4d, time = %s\n", level, result->count, L->count,
                    R->count, seconds_text(clock_ms() - start).c_str());
    sf_release(L);
    sf_release(R);
    return result;
}

}  // namespace

set_family* cube_sharp(const_set q, const set_family* T) {
    if (T->count == 0) {
        set_family* R = sf_create(1, cube_desc_state().size);
        sf_add(R, q);
        return R;
    }
    return sharp_recursive(q, T, 0, T->count - 1, 0, clock_ms());
}

set_family* sharp_pair(const_set a, const_set b) {
    const cube_desc& cd = cube_desc_state();
    set_family* R = sf_create(cd.num_vars, cd.size);
    if (!cubes_intersect(a, b)) {
        sf_add(R, a);
        return R;
    }
    set d = set_minus(new_cube(), a, b);
    set r = new_cube();
    for (std::int32_t v = 0; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        if (sets_disjoint(d, mask)) continue;
        set_blend(r, d, a, mask);
        sf_add(R, r);
    }
    set_free(d);
    set_free(r);
    return R;
}

set_family* cover_intersect(const set_family* A, const set_family* B) {
    const std::int32_t size = A->sf_size;
    set_family* result = sf_create(0, size);
    set_family* block = sf_create(block_size, size);
    set temp = set_create(size);
    const cube_desc& cd = cube_desc_state();
    auto flush = [&]() {
        block = sf_remove_contained(block);
        result = sf_union_contain(result, block);
        block = sf_create(block_size, size);
    };
    // A cube of B inside a (or a inside one of B) is itself the largest
    // intersection of its column (row): the rest of it is skipped.
    std::vector<char> column_done(static_cast<std::size_t>(B->count), 0);
    auto add = [&](const_set c) {
        sf_add(block, c);
        if (block->count >= std::max(block_size, result->count)) flush();
    };
    for (set a : sf_sets(A)) {
        for (std::int32_t j = 0; j < B->count; ++j) {
            if (column_done[static_cast<std::size_t>(j)]) continue;
            set b = sf_set(B, j);
            if (!cubes_intersect_in(cd, a, b)) continue;
            set_intersect(temp, a, b);
            add(temp);
            if (set_implies(a, b)) break;
            if (set_implies(b, a)) column_done[static_cast<std::size_t>(j)] = 1;
        }
    }
    block = sf_remove_contained(block);
    result = sf_union_contain(result, block);
    set_free(temp);
    return result;
}
