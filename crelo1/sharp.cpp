// crelo1/sharp.cpp: the sharp product of a cube and a cover.
#include "sharp.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "contain.h"
#include "cube.h"
#include "options.h"
#include "runstat.h"

namespace {

// Least number of intersections gathered before they are merged into the result.
constexpr std::int32_t block_size = 500;

// Handles cubes first .. last of T, both included, by halving the range; first must not exceed
// last. The caller owns the returned family.
set_family* sharp_recursive(const_set q, const set_family* T, std::int32_t first, std::int32_t last,
                            int level, std::int64_t start) {
    if (first == last) return sharp_pair(q, sf_set(T, first));
    const std::int32_t middle = (first + last) / 2;
    set_family* L = sharp_recursive(q, T, first, middle, level + 1, start);
    set_family* R = sharp_recursive(q, T, middle + 1, last, level + 1, start);
    // A point lies outside the whole range only when it lies outside both halves, so the two
    // partial results are intersected.
    set_family* result = cover_intersect(L, R);
    // Only the top four levels are traced, at most 15 lines. start is passed down unchanged, so
    // times count from the outermost call.
    if (debug_on(debug_sharp) && level < 4)
        std::printf("# SHARP[%d]: %4d = %4d x %4d, time = %s\n", level, result->count, L->count,
                    R->count, seconds_text(clock_ms() - start).c_str());
    sf_release(L);
    sf_release(R);
    return result;
}

}  // namespace

set_family* cube_sharp(const_set q, const set_family* T) {
    // With nothing to remove the result is q itself. The recursion needs at least one cube.
    if (T->count == 0) {
        set_family* R = sf_create(1, cube_desc_state().size);
        sf_add(R, q);
        return R;
    }
    return sharp_recursive(q, T, 0, T->count - 1, 0, clock_ms());
}

// Gives one cube for each variable in which a has parts outside b: a with that variable cut down
// to those parts. If a has parts {0, 1} and b has {0}, the cube keeps {1} there. The result is
// empty when a lies inside b.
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
        // All of a's parts of this variable are in b, so the cube would be empty here.
        if (sets_disjoint(d, mask)) continue;
        set_blend(r, d, a, mask);
        sf_add(R, r);
    }
    set_free(d);
    set_free(r);
    return R;
}

namespace {

// The intersections of cubes of one data word, reduced to those inside no
// other: sorted by size then value, duplicates and contained ones dropped.
void reduce_words(std::vector<set_word>& words) {
    std::vector<std::pair<set_word, set_word>> sized(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        sized[i] = {static_cast<set_word>(bit_count(words[i])), words[i]};
    // Larger words come first and equal ones end up side by side, as std::unique needs.
    std::sort(sized.begin(), sized.end(), std::greater<>());
    sized.erase(std::unique(sized.begin(), sized.end()), sized.end());
    std::size_t kept = 0;
    std::size_t larger = 0;  // kept words of more elements than the current one
    set_word group = ~set_word{0};
    for (const auto& [c, x] : sized) {
        // Different words of equal size cannot contain each other, so a word is tested only
        // against kept words of larger groups. The starting value of group is no possible bit
        // count, so the first word opens a group.
        if (c != group) {
            group = c;
            larger = kept;
        }
        bool inside = false;
        for (std::size_t j = 0; j < larger && !inside; ++j) inside = (x & ~words[j]) == 0;
        // Overwriting words is harmless because the loop reads from the sorted copy.
        if (!inside) words[kept++] = x;
    }
    words.resize(kept);
}

}  // namespace

set_family* cover_intersect(const set_family* A, const set_family* B) {
    const std::int32_t size = A->sf_size;
    set_family* result = sf_create(0, size);
    set temp = set_create(size);
    const cube_desc& cd = cube_desc_state();
    // A cube of B inside a (or a inside one of B) is itself the largest
    // intersection of its column (row): the rest of it is skipped.
    std::vector<char> column_done(static_cast<std::size_t>(B->count), 0);
    auto each_intersection = [&](auto add) {
        for (set a : sf_sets(A)) {
            for (std::int32_t j = 0; j < B->count; ++j) {
                if (column_done[static_cast<std::size_t>(j)]) continue;
                set b = sf_set(B, j);
                if (!cubes_intersect_in(cd, a, b)) continue;
                set_intersect(temp, a, b);
                // The intersection must be added before the skips below, since it stands in for
                // those left out.
                add();
                if (set_implies(a, b)) break;
                if (set_implies(b, a)) column_done[static_cast<std::size_t>(j)] = 1;
            }
        }
    };
    if (set_word_count(temp) == 1) {
        std::vector<set_word> words;
        auto flush = [&]() {
            reduce_words(words);
            set_family* block = sf_create(static_cast<std::int32_t>(words.size()), size);
            for (set_word x : words) {
                temp[1] = x;
                // sf_add copies the size word too, so it must hold the count before the call.
                set_size_word(temp) = static_cast<set_word>(bit_count(x));
                sf_add(block, temp);
            }
            result = sf_union_contain(result, block);
            words.clear();
        };
        each_intersection([&]() {
            words.push_back(temp[1]);
            // The limit grows with the result: 1000 cubes wait for 4000 new words, while a small
            // result waits for 500.
            if (words.size() >= static_cast<std::size_t>(std::max(block_size, 4 * result->count)))
                flush();
        });
        // Merges the words left below the limit.
        flush();
    } else {
        set_family* block = sf_create(block_size, size);
        // Hands block over, so a new one must be made before the next sf_add; the final call needs
        // none.
        auto flush = [&]() {
            block = sf_remove_contained(block);
            result = sf_union_contain(result, block);
        };
        each_intersection([&]() {
            sf_add(block, temp);
            if (block->count >= std::max(block_size, result->count)) {
                flush();
                block = sf_create(block_size, size);
            }
        });
        flush();
    }
    set_free(temp);
    return result;
}
