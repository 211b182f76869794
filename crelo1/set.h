// crelo1/set.h: bit sets and set families, the storage of every cube,
// cover, covering table and mask of the minimiser.
//
// A set is a run of 64-bit words: a header word, the data words and a size
// word. Element i is bit (i & 63) of data word (i >> 6) + 1. The header
// holds the flags (bits 0-15, see below), the number of data words (bits
// 16-31) and the number of elements the set was made for (bits 32-63). The
// size word is a key carried with the set: the sorts and containment passes
// store a count there (as a rule the cardinality) and order sets by it.
//
// A set family stores sets of one declared size one after another in one
// block, set j at word j * word_stride, so loops step through a family by
// the stride. Family records are recycled through a free list.
//
// Set operations allocate nothing. Two-operand operations may write into one
// of their operands; they take the word count from the first operand a and
// give the result r its own flags and a's word count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using set_word = std::uint64_t;
/// A set: a pointer to its header word.
using set = set_word*;
using const_set = const set_word*;

inline constexpr int set_word_bits = 64;

// Header flags; the values show in set dumps.
inline constexpr set_word PRIME = 0x8000;          ///< cube is prime
inline constexpr set_word NONESSENTIAL = 0x4000;   ///< cube known not essential
inline constexpr set_word ACTIVE = 0x2000;         ///< set takes part in the step
inline constexpr set_word REDUNDANT = 0x1000;      ///< cube found redundant
inline constexpr set_word COVERED = 0x0800;        ///< cube covered
inline constexpr set_word REL_ESSENTIAL = 0x0400;  ///< cube relatively essential
inline constexpr set_word set_flag_bits = 0xFFFF;

/// Largest number of elements a set can hold (16-bit word count).
inline constexpr std::int32_t set_max_elements = 0xFFFF * set_word_bits;

/// Data words of a set of n elements (at least one).
[[nodiscard]] constexpr std::int32_t set_data_words(std::int32_t n) {
    return n <= set_word_bits ? 1 : ((n - 1) >> 6) + 1;
}
/// Words allocated for a set of n elements: header, data words, size word.
[[nodiscard]] constexpr std::int32_t SET_WORDS(std::int32_t n) { return set_data_words(n) + 2; }

[[nodiscard]] inline std::int32_t set_word_count(const_set s) {
    return static_cast<std::int32_t>((s[0] >> 16) & 0xFFFF);
}
/// The number of elements the set was made for (set_zero, set_ones).
[[nodiscard]] inline std::int32_t set_element_count(const_set s) {
    return static_cast<std::int32_t>(s[0] >> 32);
}
[[nodiscard]] inline set_word& set_size_word(set s) { return s[set_word_count(s) + 1]; }
[[nodiscard]] inline set_word set_size_word(const_set s) { return s[set_word_count(s) + 1]; }

[[nodiscard]] inline bool set_has_flag(const_set s, set_word flag) { return (s[0] & flag) != 0; }
inline void set_flag_on(set s, set_word flag) { s[0] |= flag; }
inline void set_flag_off(set s, set_word flag) { s[0] &= ~flag; }

[[nodiscard]] inline bool set_contains(const_set s, std::int32_t e) {
    return ((s[(e >> 6) + 1] >> (e & 63)) & 1) != 0;
}
inline void set_insert(set s, std::int32_t e) { s[(e >> 6) + 1] |= set_word{1} << (e & 63); }
inline void set_remove(set s, std::int32_t e) { s[(e >> 6) + 1] &= ~(set_word{1} << (e & 63)); }

namespace set_detail {
inline void take_header(set r, const_set a) {
    r[0] = (r[0] & set_flag_bits) | (a[0] & ~set_flag_bits);
}
}  // namespace set_detail

/// New set of n elements, empty, from the guarded allocator; release it with
/// set_free. Out of memory ends the program.
[[nodiscard]] set set_create(std::int32_t n);
/// Releases a set made by set_create or set_clone; none is ignored.
void set_free(set s);

/// Header for n elements with all flags cleared, data words 0. A set larger
/// than set_max_elements is an internal error.
set set_zero(set r, std::int32_t n);
/// As set_zero with elements 0 .. n-1 present.
set set_ones(set r, std::int32_t n);

/// Copies a's header (flags included), data words and size word into r.
inline set set_assign(set r, const_set a) {
    std::int32_t k = set_word_count(a);
    for (std::int32_t i = k + 1; i >= 0; --i) r[i] = a[i];
    return r;
}
/// New set of n elements holding a copy of a.
[[nodiscard]] set set_clone(const_set a, std::int32_t n);

inline set set_intersect(set r, const_set a, const_set b) {
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) r[i] = a[i] & b[i];
    return r;
}
inline set set_unite(set r, const_set a, const_set b) {
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) r[i] = a[i] | b[i];
    return r;
}
/// r := a AND NOT b.
inline set set_minus(set r, const_set a, const_set b) {
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) r[i] = a[i] & ~b[i];
    return r;
}
inline set set_symdiff(set r, const_set a, const_set b) {
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) r[i] = a[i] ^ b[i];
    return r;
}
/// r := (a AND mask) OR (b AND NOT mask).
inline set set_blend(set r, const_set a, const_set b, const_set mask) {
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        r[i] = (a[i] & mask[i]) | (b[i] & ~mask[i]);
    return r;
}
/// r := a AND b; true when r is not empty.
inline bool set_intersect_test(set r, const_set a, const_set b) {
    set_word any = 0;
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) any |= (r[i] = a[i] & b[i]);
    return any != 0;
}
/// r := a OR b; true when r is not empty.
inline bool set_unite_test(set r, const_set a, const_set b) {
    set_word any = 0;
    set_detail::take_header(r, a);
    for (std::int32_t i = set_word_count(a); i > 0; --i) any |= (r[i] = a[i] | b[i]);
    return any != 0;
}

[[nodiscard]] inline bool set_is_empty(const_set a) {
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        if (a[i] != 0) return false;
    return true;
}
/// True when elements 0 .. n-1 are all present.
[[nodiscard]] bool set_is_full(const_set a, std::int32_t n);
/// Data words equal (headers not compared).
[[nodiscard]] inline bool set_equal(const_set a, const_set b) {
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        if (a[i] != b[i]) return false;
    return true;
}
[[nodiscard]] inline bool sets_disjoint(const_set a, const_set b) {
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        if ((a[i] & b[i]) != 0) return false;
    return true;
}
/// True when a is a subset of b.
[[nodiscard]] inline bool set_implies(const_set a, const_set b) {
    for (std::int32_t i = set_word_count(a); i > 0; --i)
        if ((a[i] & ~b[i]) != 0) return false;
    return true;
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/// True when the processor has the population-count instruction.
inline const bool cpu_has_popcount = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

/// Number of one bits of w: the processor's instruction where it has one,
/// else the portable count. The build itself assumes no such instruction.
[[nodiscard]] inline int bit_count(set_word w) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (cpu_has_popcount) {
        set_word r;
        __asm__("popcnt %1, %0" : "=r"(r) : "rm"(w) : "cc");
        return static_cast<int>(r);
    }
#endif
    return std::popcount(w);
}

[[nodiscard]] inline std::int32_t set_cardinality(const_set a) {
    std::int32_t n = 0;
    for (std::int32_t i = set_word_count(a); i > 0; --i) n += bit_count(a[i]);
    return n;
}
/// Number of elements of a AND b.
[[nodiscard]] inline std::int32_t set_common_count(const_set a, const_set b) {
    std::int32_t n = 0;
    for (std::int32_t i = set_word_count(a); i > 0; --i) n += bit_count(a[i] & b[i]);
    return n;
}
/// Position of the lowest one bit of w; -1 when w is 0.
[[nodiscard]] inline int bit_index(set_word w) { return w == 0 ? -1 : std::countr_zero(w); }
/// counts[i] += weight for every element i of a.
void set_add_counts(const_set a, std::int32_t* counts, std::int32_t weight);

/// Calls f(i) for every element i of a, in increasing order.
template <class F>
inline void set_for_each(const_set a, F&& f) {
    std::int32_t k = set_word_count(a);
    for (std::int32_t w = 1; w <= k; ++w) {
        for (set_word bits = a[w]; bits != 0; bits &= bits - 1)
            f((w - 1) * set_word_bits + std::countr_zero(bits));
    }
}

// ---- Set families ----------------------------------------------------------

struct set_family {
    std::int32_t word_stride = 0;   ///< words per set: SET_WORDS(sf_size)
    std::int32_t sf_size = 0;       ///< declared number of elements of every set
    std::int32_t capacity = 0;      ///< sets the data block can hold
    std::int32_t count = 0;         ///< sets in use, from the start of data
    std::int32_t active_count = 0;  ///< sets flagged ACTIVE, kept by the callers
    set_word* data = nullptr;       ///< capacity * word_stride words, or none
    set_family* next = nullptr;     ///< link while on the free list
};

/// Set i of a family (valid until the family grows or is released).
[[nodiscard]] inline set sf_set(const set_family* A, std::int32_t i) {
    return A->data + static_cast<std::size_t>(i) * static_cast<std::size_t>(A->word_stride);
}

/// The sets of a family for range-for loops: for (set p : sf_sets(A)).
class sf_range {
public:
    class iterator {
    public:
        iterator(set_word* p, std::int32_t stride) : p_(p), stride_(stride) {}
        set operator*() const { return p_; }
        iterator& operator++() {
            p_ += stride_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return p_ != o.p_; }

    private:
        set_word* p_;
        std::int32_t stride_;
    };
    explicit sf_range(const set_family* A)
        : first_(A->data),
          last_(A->data + static_cast<std::size_t>(A->count) * A->word_stride),
          stride_(A->word_stride) {}
    iterator begin() const { return {first_, stride_}; }
    iterator end() const { return {last_, stride_}; }

private:
    set_word* first_;
    set_word* last_;
    std::int32_t stride_;
};
[[nodiscard]] inline sf_range sf_sets(const set_family* A) { return sf_range(A); }

/// New family for `num` sets of n elements, count 0 (a record from the free
/// list when there is one).
[[nodiscard]] set_family* sf_create(std::int32_t num, std::int32_t n);
/// Releases the data block and puts the record on the free list; none is
/// ignored.
void sf_release(set_family* A);
/// Releases every record on the free list.
void sf_release_pool();
/// Appends a copy of s (header, data, size word), growing the block by half
/// its capacity plus one when full; active_count unchanged. Returns A.
set_family* sf_add(set_family* A, const_set s);
/// Removes set i by moving the last set into its slot.
void sf_remove(set_family* A, std::int32_t i);
/// R takes A's shape and sets; R's capacity must hold A's count.
set_family* sf_assign(set_family* R, const set_family* A);
/// A new family with a copy of A's sets.
[[nodiscard]] set_family* sf_clone(const set_family* A);
/// New family of A's sets followed by B's. Different set sizes are a fatal
/// error ("sf_join: sf_size mismatch").
[[nodiscard]] set_family* sf_join(const set_family* A, const set_family* B);
/// B's sets appended to A, B released; returns A. Different set sizes are a
/// fatal error ("sf_append: sf_size mismatch").
set_family* sf_append(set_family* A, set_family* B);
/// New set: the union of all sets of A.
[[nodiscard]] set sf_or_all(const set_family* A);
/// New set: the intersection of all sets of A (the full set for none).
[[nodiscard]] set sf_intersection(const set_family* A);
/// Flags every set ACTIVE; active_count := count.
set_family* sf_mark_active(set_family* A);
/// Removes the sets without ACTIVE, keeping the order of the others.
set_family* sf_drop_inactive(set_family* A);
/// Counter i = number of sets of A holding element i.
[[nodiscard]] std::vector<std::int32_t> sf_element_counts(const set_family* A);
/// Counter i = sum over the sets p holding i with i in r of
/// 1024 / (|p| - 1). Every set must hold at least two elements.
[[nodiscard]] std::vector<std::int32_t> sf_weighted_counts(const set_family* A, const_set r);
/// The transpose of A (set j holds i when set i of A holds j); A released.
[[nodiscard]] set_family* sf_flip(set_family* A);
/// New family of n-element sets: element j of set t is element permute[j]
/// of set t of A; A released.
[[nodiscard]] set_family* sf_reorder_columns(set_family* A, const std::int32_t* permute,
                                             std::int32_t n);

// ---- Text forms ------------------------------------------------------------

/// "[e1,e2,...]"; cut with "..." after passing 105 characters.
[[nodiscard]] std::string set_text(const_set s);
/// n characters '0'/'1' for elements 0 .. n-1.
[[nodiscard]] std::string set_bits_text(const_set s, std::int32_t n);
/// "A[%d] = %s\n" per set on standard output.
void sf_show(const set_family* A);
/// "[%4d] %s\n" per set on standard output.
void sf_show_bits(const set_family* A);
/// The set's words in hexadecimal, in the 16-bit word form of the table
/// files: the header (flags and word count) and then the data in 16-bit
/// words, 8 to a line.
void set_dump(std::FILE* stream, const_set s);
/// "%d %d\n" (count, set size) and every set by set_dump; flushes.
void sf_dump(std::FILE* stream, const set_family* A);
/// Reads what sf_dump wrote; no checks, words beyond a set are dropped.
[[nodiscard]] set_family* sf_load(std::FILE* stream);
/// Reads "%d %d\n" and one line of '0'/'1' per set. Any other character is
/// a fatal error ("Error reading set family"), a line too long likewise
/// ("Error reading set family (at end of line)").
[[nodiscard]] set_family* sf_load_bits(std::FILE* stream);
