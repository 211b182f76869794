// crelo1/cube.cpp: the cube description and the relations between cubes.
#include "cube.h"

#include <bit>
#include <cstdlib>

#include "runstat.h"

namespace {

// The code builds the program's single cube description and answers how cubes relate under it:
// whether they meet, how far apart they are, which parts conflict and how they sort. The variable
// counts and multiple-valued sizes must be filled in before cube_desc_setup, which derives the
// part ranges, word ranges and masks that the relations read. The relations handle binary
// variables a word at a time with the lower-bit mask, then walk the other variables through their
// part masks. An input_word of -1 skips the binary half. Data words start at 1.
constexpr set_word lower_bits = 0x5555555555555555ULL;

// Holds the description and counters together. The destructor body runs before the members are
// destroyed, so the release it calls still finds the vectors alive.
struct cube_module {
    cube_desc desc;
    cube_counts counts;
    ~cube_module();
};

cube_module& module() {
    static cube_module m;
    return m;
}

// The mask of binary-variable lower bits of data word w (1 .. input_word).
inline set_word binary_mask(const cube_desc& cd, std::int32_t w) {
    // Only the last binary word can hold fewer than 32 binary variables or share its bits with
    // other variables, so it alone needs a narrower mask.
    return w == cd.input_word ? cd.input_word_mask : lower_bits;
}

// Variables of x (a word of binary variables) with no part present.
inline set_word empty_vars(set_word x, set_word m) { return ~(x | (x >> 1)) & m; }
// Variables of x that are not full.
inline set_word not_full_vars(set_word x, set_word m) { return ~(x & (x >> 1)) & m; }

// The mask is needed because neighbouring variables can share a word; a common bit of another
// variable must not count.
inline bool mv_var_has_common(const cube_desc& cd, std::int32_t v, const_set a, const_set b) {
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
    for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
         w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w)
        if ((a[w] & b[w] & mask[w]) != 0) return true;
    return false;
}

inline bool mv_var_is_full(const cube_desc& cd, std::int32_t v, const_set a) {
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
    for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
         w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w)
        if ((a[w] & mask[w]) != mask[w]) return false;
    return true;
}

// Tests a OR cof word by word without building the combined cube.
inline bool mv_var_is_full2(const cube_desc& cd, std::int32_t v, const_set a, const_set cof) {
    const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
    for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
         w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w)
        if (((a[w] | cof[w]) & mask[w]) != mask[w]) return false;
    return true;
}

// The sort hands over the address of an array slot, so one dereference gives the set.
inline const_set at(const void* x) { return *static_cast<const const_set*>(x); }

}  // namespace

cube_module::~cube_module() { cube_desc_release(); }

cube_desc& cube_desc_state() { return module().desc; }
cube_counts& cube_counts_state() { return module().counts; }

void cube_desc_setup() {
    cube_desc& cd = module().desc;
    // Checked before the cast below, since a negative count would turn into a huge vector size.
    if (cd.num_binary_vars < 0 || cd.num_vars < cd.num_binary_vars)
        minimiser_fatal("cube size is silly, error in .i/.o or .mv");
    const auto nv = static_cast<std::size_t>(cd.num_vars);
    cd.mv_var_count = cd.num_vars - cd.num_binary_vars;
    cd.output_var = cd.mv_var_count > 0 ? cd.num_vars - 1 : -1;
    cd.size = 0;
    // Resized rather than assigned, because the multiple-valued entries already hold the reader's
    // sizes.
    cd.var_size.resize(nv, 0);
    cd.var_first.assign(nv, 0);
    cd.var_last.assign(nv, 0);
    cd.var_first_word.assign(nv, 0);
    cd.var_last_word.assign(nv, 0);
    for (std::size_t v = 0; v < nv; ++v) {
        if (static_cast<std::int32_t>(v) < cd.num_binary_vars) cd.var_size[v] = 2;
        cd.var_first[v] = cd.size;
        // The running size is the first part of v. With 33 binary variables, variable 32 starts at
        // part 64, so its word is (64 >> 6) + 1 = 2; the added 1 skips word 0, which holds no
        // parts.
        cd.var_first_word[v] = (cd.size >> 6) + 1;
        // A symbolic variable keeps its negative sign in var_size, and only its magnitude adds
        // parts.
        cd.size += std::abs(cd.var_size[v]);
        cd.var_last[v] = cd.size - 1;
        cd.var_last_word[v] = ((cd.size - 1) >> 6) + 1;
    }
    if (cd.size > set_max_elements) minimiser_fatal("cube size is silly, error in .i/.o or .mv");
    cd.var_part_sets.assign(nv, nullptr);
    cd.var_sparse.assign(nv, 0);
    cd.binary_parts = set_create(cd.size);
    cd.mv_parts = set_create(cd.size);
    for (std::size_t v = 0; v < nv; ++v) {
        // Ownership of the mask passes to var_part_sets; cube_desc_release frees it. Each mask is
        // also merged into exactly one of the two group sets.
        set mask = set_create(cd.size);
        for (std::int32_t i = cd.var_first[v]; i <= cd.var_last[v]; ++i) set_insert(mask, i);
        cd.var_part_sets[v] = mask;
        if (static_cast<std::int32_t>(v) < cd.num_binary_vars) {
            set_unite(cd.binary_parts, cd.binary_parts, mask);
            cd.var_sparse[v] = 0;
        } else {
            set_unite(cd.mv_parts, cd.mv_parts, mask);
            cd.var_sparse[v] = 1;
        }
    }
    if (cd.num_binary_vars == 0) {
        cd.input_word = -1;
    } else {
        cd.input_word = cd.var_last_word[static_cast<std::size_t>(cd.num_binary_vars - 1)];
        // With three binary variables the word of binary_parts is 111111 in binary, and the mask
        // becomes 010101, one bit per variable.
        cd.input_word_mask = cd.binary_parts[cd.input_word] & lower_bits;
    }
    for (set& s : cd.scratch_cubes) s = set_create(cd.size);
    cd.full_cube = set_ones(set_create(cd.size), cd.size);
    cd.empty_cube = set_create(cd.size);

    cube_counts& cc = module().counts;
    // These are sized here because their lengths depend on the parts and variables just laid out.
    cc.part_zero_count.assign(static_cast<std::size_t>(cd.size), 0);
    cc.var_zero_count.assign(nv, 0);
    cc.var_parts_active.assign(nv, 0);
    cc.var_is_unate.assign(nv, 0);
}

void cube_desc_release() {
    cube_desc& cd = module().desc;
    cd.var_first.clear();
    cd.var_last.clear();
    cd.var_first_word.clear();
    cd.var_last_word.clear();
    cd.var_sparse.clear();
    set_free(cd.binary_parts);
    set_free(cd.mv_parts);
    set_free(cd.full_cube);
    set_free(cd.empty_cube);
    // The destructor runs the release again at program end, so pointers to freed sets must not
    // remain.
    cd.binary_parts = cd.mv_parts = cd.full_cube = cd.empty_cube = nullptr;
    for (set s : cd.var_part_sets) set_free(s);
    cd.var_part_sets.clear();
    for (set& s : cd.scratch_cubes) {
        set_free(s);
        s = nullptr;
    }
    cube_counts& cc = module().counts;
    cc.part_zero_count.clear();
    cc.var_zero_count.clear();
    cc.var_parts_active.clear();
    cc.var_is_unate.clear();
}

bool cubes_intersect(const_set a, const_set b) { return cubes_intersect_in(module().desc, a, b); }

// Gives up as soon as a second variable without a common part turns up, so 2 means two or more.
// For a = 0110 and b = 0101, the common word is 0100 and the test leaves 0001: variable 0 alone
// conflicts, and the count is 1.
int cube_distance01(const_set a, const_set b) {
    const cube_desc& cd = module().desc;
    int count = 0;
    if (cd.input_word > 0) {
        set_word x = a[cd.input_word] & b[cd.input_word];
        set_word y = empty_vars(x, cd.input_word_mask);
        if (y != 0) {
            count = bit_count(y);
            if (count > 1) return 2;
        }
        for (std::int32_t w = 1; w < cd.input_word; ++w) {
            x = a[w] & b[w];
            y = empty_vars(x, lower_bits);
            if (y != 0) {
                count += bit_count(y);
                if (count > 1) return 2;
            }
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        // The increment runs only when the variable has no common part, thanks to the short
        // circuit.
        if (!mv_var_has_common(cd, v, a, b) && ++count > 1) return 2;
    }
    return count;
}

int cube_distance(const_set a, const_set b) {
    const cube_desc& cd = module().desc;
    int count = 0;
    if (cd.input_word > 0) {
        count = bit_count(empty_vars(a[cd.input_word] & b[cd.input_word], cd.input_word_mask));
        for (std::int32_t w = 1; w < cd.input_word; ++w)
            count += bit_count(empty_vars(a[w] & b[w], lower_bits));
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v)
        if (!mv_var_has_common(cd, v, a, b)) ++count;
    return count;
}

// Whole words are compared for equality, so a bit beyond the last part would also make the answer
// false.
bool row_is_full(const_set p, const_set cof) {
    const_set full = module().desc.full_cube;
    for (std::int32_t i = set_word_count(full); i > 0; --i)
        if ((p[i] | cof[i]) != full[i]) return false;
    return true;
}

set lowering_parts(set xlower, const_set a, const_set b) {
    const cube_desc& cd = module().desc;
    if (cd.input_word > 0) {
        for (std::int32_t w = 1; w <= cd.input_word; ++w) {
            set_word y = empty_vars(a[w] & b[w], binary_mask(cd, w));
            // y holds the lower bit of each conflicting variable, and the shift spreads it over
            // both parts. With a = 0110 and b = 0101, y is 0001, the spread 0011, and part 1 of a
            // is added to xlower.
            xlower[w] |= ((y << 1) | y) & a[w];
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        if (mv_var_has_common(cd, v, a, b)) continue;
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        for (std::int32_t w = cd.var_first_word[static_cast<std::size_t>(v)];
             w <= cd.var_last_word[static_cast<std::size_t>(v)]; ++w)
            xlower[w] |= a[w] & mask[w];
    }
    return xlower;
}

set cube_consensus(set r, const_set a, const_set b) {
    const cube_desc& cd = module().desc;
    // The clearing comes first because the multiple-valued loop only ORs bits in; it would also
    // wipe an operand passed as r.
    set_assign(r, cd.empty_cube);
    if (cd.input_word > 0) {
        for (std::int32_t w = 1; w <= cd.input_word; ++w) {
            set_word y = empty_vars(a[w] & b[w], binary_mask(cd, w));
            // For a = 0110 and b = 0101 the common part is 0100, and variable 0, having none,
            // takes both its parts, giving 0111. This plain assignment has to precede the ORs
            // below, as the last binary word may hold other variables too.
            r[w] = (a[w] & b[w]) | (((y << 1) | y) & (a[w] | b[w]));
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        const_set mask = cd.var_part_sets[static_cast<std::size_t>(v)];
        const std::int32_t first = cd.var_first_word[static_cast<std::size_t>(v)];
        const std::int32_t last = cd.var_last_word[static_cast<std::size_t>(v)];
        // A variable may span several words, so whether it has a common part is known only after
        // all of them are seen.
        set_word any = 0;
        for (std::int32_t w = first; w <= last; ++w) {
            set_word x = a[w] & b[w] & mask[w];
            r[w] |= x;
            any |= x;
        }
        if (any == 0) {
            for (std::int32_t w = first; w <= last; ++w) r[w] |= (a[w] | b[w]) & mask[w];
        }
    }
    return r;
}

int single_active_var(const_set a) {
    const cube_desc& cd = module().desc;
    int found = -1;
    int count = 0;
    if (cd.input_word > 0) {
        auto scan = [&](std::int32_t w, set_word m) {
            set_word y = not_full_vars(a[w], m);
            if (y == 0) return true;
            count += bit_count(y);
            if (count > 1) return false;
            // Reached only when y has a single bit, at an even position. Bit 4 of word 2 gives 4 /
            // 2 + 32 = variable 34.
            found = bit_index(y) / 2 + (w - 1) * (set_word_bits / 2);
            return true;
        };
        if (!scan(cd.input_word, cd.input_word_mask)) return -1;
        for (std::int32_t w = 1; w < cd.input_word; ++w)
            if (!scan(w, lower_bits)) return -1;
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        if (mv_var_is_full(cd, v, a)) continue;
        if (++count > 1) return -1;
        found = v;
    }
    // Still -1 if every variable was full.
    return found;
}

bool common_active_var(const_set a, const_set b, const_set cof) {
    const cube_desc& cd = module().desc;
    if (cd.input_word > 0) {
        for (std::int32_t w = 1; w <= cd.input_word; ++w) {
            set_word m = binary_mask(cd, w);
            set_word x = a[w] | cof[w];
            set_word y = b[w] | cof[w];
            // Both masks mark a variable at the same bit, so a nonzero AND means one variable is
            // not full on both sides. With an empty cof, 01 and 10 give true, while 01 and 11 give
            // false.
            if ((not_full_vars(x, m) & not_full_vars(y, m)) != 0) return true;
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v)
        if (!mv_var_is_full2(cd, v, a, cof) && !mv_var_is_full2(cd, v, b, cof)) return true;
    return false;
}

int order_size_descending(const void* x, const void* y) {
    return cube_order::size_descending(at(x), at(y));
}

int order_size_ascending(const void* x, const void* y) {
    return cube_order::size_ascending(at(x), at(y));
}

int order_words_descending(const void* x, const void* y) {
    return cube_order::words_descending(at(x), at(y));
}

// The mask is read at each comparison, so scratch_cubes[0] must be filled before the sort and left
// alone while it runs. Parts in the mask become 1 on both sides and cannot decide: under mask
// 0011, 0101 and 0110 compare equal.
int order_masked_descending(const void* x, const void* y) {
    return cube_order::masked_descending(at(x), at(y), module().desc.scratch_cubes[0]);
}

int order_size_masked_descending(const void* x, const void* y) {
    const_set a = at(x);
    const_set b = at(y);
    set_word sa = set_size_word(a);
    set_word sb = set_size_word(b);
    if (sa > sb) return -1;
    if (sa < sb) return 1;
    return cube_order::masked_descending(a, b, module().desc.scratch_cubes[0]);
}

int order_size_descending_nulls_last(const_set a, const_set b) {
    // Two absent sets compare equal, which keeps the order consistent whichever way round they are
    // passed.
    if (a == nullptr) return b == nullptr ? 0 : 1;
    if (b == nullptr) return -1;
    // The addresses of the parameters stand in for the array slots that the comparison expects.
    return order_size_descending(&a, &b);
}

// The word count comes from a alone, so both sets must have the same size.
int set_compare(const_set a, const_set b) { return cube_order::words_descending(a, b); }
