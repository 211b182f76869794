// crelo1/cube.h: the cube description and the relations between cubes.
//
// A cube is a set over the parts of all variables of the PLA. A binary
// variable v owns parts 2v (the variable may be 0) and 2v+1 (it may be 1):
// both present is a don't care, neither makes the cube empty. Binary
// variables come first, so variable v lies in data word v / 32 + 1. A
// multiple-valued variable owns a contiguous run of parts and is full when
// all of them are present; the last variable is the output variable when
// there are multiple-valued variables.
//
// One description is current for the whole program (cube_desc_state());
// every cube and cover is only meaningful under the description that was
// current when it was made. The relations test the binary variables a whole
// word at a time: for a word x the variables without a part are the one
// bits of NOT(x OR x >> 1) AND m, those not full of NOT(x AND x >> 1) AND m,
// m holding the lower bit of every binary variable of the word.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "set.h"

struct cube_desc {
    std::int32_t size = 0;             ///< parts of a cube
    std::int32_t num_vars = 0;         ///< set by the PLA reader before set-up
    std::int32_t num_binary_vars = 0;  ///< set by the PLA reader
    std::vector<std::int32_t> var_first;
    std::vector<std::int32_t> var_last;
    /// Parts of each variable. The reader fills the multiple-valued
    /// entries (negative: a symbolic variable, counted by its absolute
    /// value); set-up writes 2 for the binary ones. Kept by release.
    std::vector<std::int32_t> var_size;
    std::vector<std::int32_t> var_first_word;  ///< data word of the first part
    std::vector<std::int32_t> var_last_word;   ///< data word of the last part
    set binary_parts = nullptr;                ///< parts of all binary variables
    set mv_parts = nullptr;                    ///< parts of all other variables
    std::vector<set> var_part_sets;            ///< the parts of each variable
    /// Scratch cubes for the steps; [0] is also the mask of the masked
    /// orderings.
    std::array<set, 10> scratch_cubes{};
    set full_cube = nullptr;
    set empty_cube = nullptr;
    set_word input_word_mask = 0;          ///< lower bit of each binary variable of input_word
    std::int32_t input_word = -1;          ///< last data word holding binary variables, or -1
    std::vector<std::int32_t> var_sparse;  ///< 0 binary, 1 multiple-valued
    std::int32_t mv_var_count = 0;
    std::int32_t output_var = -1;  ///< num_vars - 1, or -1 without mv variables
};

/// Counters over the current cube list, filled by count_parts (cubelist.h).
struct cube_counts {
    std::vector<std::int32_t> part_zero_count;   ///< per part: cubes lacking it
    std::vector<std::int32_t> var_zero_count;    ///< per variable: sum over its parts
    std::vector<std::int32_t> var_parts_active;  ///< per variable: parts some cube lacks
    std::vector<std::int32_t> var_is_unate;      ///< per variable: exactly one active part
    std::int32_t active_var_count = 0;
    std::int32_t unate_var_count = 0;
    std::int32_t split_var = 0;
};

/// The current cube description.
[[nodiscard]] cube_desc& cube_desc_state();
/// The counters of the current cube list.
[[nodiscard]] cube_counts& cube_counts_state();

/// Builds the description from num_vars, num_binary_vars and the
/// multiple-valued sizes. Inconsistent counts are a fatal error ("cube size
/// is silly, error in .i/.o or .mv").
void cube_desc_setup();
/// Releases everything set-up made (var_size stays).
void cube_desc_release();

/// A new empty cube; release it with set_free.
[[nodiscard]] inline set new_cube() { return set_create(cube_desc_state().size); }

/// A new cube that is freed when the scope ends.
class scoped_cube {
public:
    scoped_cube() : s_(new_cube()) {}
    ~scoped_cube() { set_free(s_); }
    scoped_cube(const scoped_cube&) = delete;
    scoped_cube& operator=(const scoped_cube&) = delete;
    operator set() const { return s_; }

private:
    set s_;
};

/// True when every variable has a part present in both.
[[nodiscard]] bool cubes_intersect(const_set a, const_set b);
/// cubes_intersect under the description cd, inlined for hot loops.
[[nodiscard]] inline bool cubes_intersect_in(const cube_desc& cd, const_set a, const_set b) {
    constexpr set_word lower_bits = 0x5555555555555555ULL;
    if (cd.input_word > 0) {
        set_word x = a[cd.input_word] & b[cd.input_word];
        if ((~(x | (x >> 1)) & cd.input_word_mask) != 0) return false;
        for (std::int32_t w = 1; w < cd.input_word; ++w) {
            x = a[w] & b[w];
            if ((~(x | (x >> 1)) & lower_bits) != 0) return false;
        }
    }
    for (std::int32_t v = cd.num_binary_vars; v < cd.num_vars; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        const_set mask = cd.var_part_sets[vi];
        bool common = false;
        for (std::int32_t w = cd.var_first_word[vi]; w <= cd.var_last_word[vi]; ++w) {
            if ((a[w] & b[w] & mask[w]) != 0) {
                common = true;
                break;
            }
        }
        if (!common) return false;
    }
    return true;
}
/// Variables without a common part: 0, 1 or 2 (two or more).
[[nodiscard]] int cube_distance01(const_set a, const_set b);
/// Variables without a common part.
[[nodiscard]] int cube_distance(const_set a, const_set b);
/// True when p OR cof is the universal cube.
[[nodiscard]] bool row_is_full(const_set p, const_set cof);
/// ORs into xlower a's parts of every variable where a and b have no common
/// part; returns xlower.
set lowering_parts(set xlower, const_set a, const_set b);
/// r := per variable the parts common to a and b, or all parts of both when
/// they have none in common. r must not be a or b.
set cube_consensus(set r, const_set a, const_set b);
/// The one variable that is not full in a; -1 when none or several.
[[nodiscard]] int single_active_var(const_set a);
/// True when some variable is not full in a OR cof nor in b OR cof.
[[nodiscard]] bool common_active_var(const_set a, const_set b, const_set cof);

// Orderings for record_sort over arrays of sets: x and y point to two array
// elements. -1 puts the first first. Words compare as unsigned numbers from
// the last data word down; that is the order of the sets read as numbers.

/// Larger size word first; then the larger set value.
[[nodiscard]] int order_size_descending(const void* x, const void* y);
/// Smaller size word first; then the smaller set value.
[[nodiscard]] int order_size_ascending(const void* x, const void* y);
/// The larger set value first.
[[nodiscard]] int order_words_descending(const void* x, const void* y);
/// The larger value of the words ORed with scratch_cubes[0] first.
[[nodiscard]] int order_masked_descending(const void* x, const void* y);
/// Larger size word first; then as order_masked_descending.
[[nodiscard]] int order_size_masked_descending(const void* x, const void* y);
// The same orders on the sets themselves, for inlined sorts.
namespace cube_order {
/// -1 when a's value (data words from the last down) is larger, 1 when
/// smaller, 0 when equal.
[[nodiscard]] inline int words_descending(const_set a, const_set b) {
    for (std::int32_t i = set_word_count(a); i > 0; --i) {
        if (a[i] != b[i]) return a[i] > b[i] ? -1 : 1;
    }
    return 0;
}
[[nodiscard]] inline int masked_descending(const_set a, const_set b, const_set mask) {
    for (std::int32_t i = set_word_count(a); i > 0; --i) {
        set_word x = a[i] | mask[i];
        set_word y = b[i] | mask[i];
        if (x != y) return x > y ? -1 : 1;
    }
    return 0;
}
[[nodiscard]] inline int size_descending(const_set a, const_set b) {
    set_word sa = set_size_word(a);
    set_word sb = set_size_word(b);
    if (sa != sb) return sa > sb ? -1 : 1;
    return words_descending(a, b);
}
[[nodiscard]] inline int size_ascending(const_set a, const_set b) {
    set_word sa = set_size_word(a);
    set_word sb = set_size_word(b);
    if (sa != sb) return sa > sb ? 1 : -1;
    return -words_descending(a, b);
}
}  // namespace cube_order

/// As order_size_descending on the sets themselves, absent ones last.
[[nodiscard]] int order_size_descending_nulls_last(const_set a, const_set b);
/// -1 when a's value is larger, 1 when smaller, 0 when equal.
[[nodiscard]] int set_compare(const_set a, const_set b);
