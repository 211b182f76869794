// crelo1/cubelist.h: cube lists, cofactors and the splitting variable.
//
// The recursive steps (complement, simplify, tautology, the covering tests,
// the reductions) do not copy covers at each level. They work on a
// cube_list: references to cubes that live in set families, plus one cube
// of its own, the cofactor cube. A cube p of the list stands for p OR the
// cofactor cube; at the first level the cofactor cube is empty.
//
// A reference names a family and an index, so it stays valid while that
// family grows; the list never copies or frees the cubes it refers to. The
// list owns its cofactor cube and its reference array and releases both
// when it is destroyed. A step that "consumes" a list takes it by value
// (callers move it in).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cube.h"
#include "set.h"

/// A cube of a family, by index.
struct cube_ref {
    set_family* family = nullptr;
    std::int32_t index = 0;
};

[[nodiscard]] inline set cube_at(const cube_ref& r) { return sf_set(r.family, r.index); }

class cube_list {
public:
    cube_list() = default;
    /// A list with its own cofactor cube, empty, and room for `reserve` cubes.
    explicit cube_list(std::int32_t reserve);
    ~cube_list();
    cube_list(cube_list&& other) noexcept { swap(other); }
    cube_list& operator=(cube_list&& other) noexcept {
        cube_list tmp(std::move(other));
        swap(tmp);
        return *this;
    }
    cube_list(const cube_list&) = delete;
    cube_list& operator=(const cube_list&) = delete;

    /// The cofactor cube: a part present here counts as present in every
    /// cube of the list.
    [[nodiscard]] set cof() const { return cof_; }
    [[nodiscard]] std::int32_t count() const { return static_cast<std::int32_t>(refs_.size()); }
    [[nodiscard]] bool empty() const { return refs_.empty(); }
    /// Cube i of the list (a pointer valid until its family grows).
    [[nodiscard]] set operator[](std::int32_t i) const {
        return cube_at(refs_[static_cast<std::size_t>(i)]);
    }
    [[nodiscard]] const cube_ref& ref(std::int32_t i) const {
        return refs_[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] std::vector<cube_ref>& refs() { return refs_; }
    [[nodiscard]] const std::vector<cube_ref>& refs() const { return refs_; }

    void append(set_family* family, std::int32_t index) { refs_.push_back({family, index}); }
    void append(const cube_ref& r) { refs_.push_back(r); }
    /// Appends every cube of a family in order.
    void append_all(set_family* family);

private:
    void swap(cube_list& o) noexcept {
        std::swap(cof_, o.cof_);
        std::swap(refs_, o.refs_);
    }
    set cof_ = nullptr;
    std::vector<cube_ref> refs_;
};

/// A list of A's cubes, in order, with an empty cofactor cube.
[[nodiscard]] cube_list list_of_cover(set_family* A);
/// A's cubes, then B's.
[[nodiscard]] cube_list list_of_covers2(set_family* A, set_family* B);
/// A's, B's, then C's.
[[nodiscard]] cube_list list_of_covers3(set_family* A, set_family* B, set_family* C);

/// The cofactor of T by the cube k: cofactor cube T.cof OR NOT k, and every
/// cube of T that intersects k, except k itself (same cube in memory).
[[nodiscard]] cube_list cofactor(const cube_list& T, const_set k);
/// As cofactor, keeping the cubes that share a part with k in variable
/// `var` alone.
[[nodiscard]] cube_list cofactor_var(const cube_list& T, const_set k, std::int32_t var);
/// New cover of the list's cubes, each ORed with the cofactor cube.
[[nodiscard]] set_family* cover_of_list(const cube_list& T);

/// Fills cube_counts_state() for the cubes of T and chooses split_var: the
/// variable with the most active parts, then the most missing parts, then
/// the best balance; the earlier variable on a full tie.
void count_parts(const cube_list& T);
/// count_parts in the same pass as the test for a full row and the union
/// of the rows (each ORed with the cofactor cube) into ceil. Returns false,
/// with the counts and ceil unfinished, when some row is full.
[[nodiscard]] bool count_parts_unless_full(const cube_list& T, set ceil);
/// The second half of count_parts: fills the per-variable counters and
/// split_var from part_zero_count, for callers that count the parts of
/// their own cube store.
void count_vars_of_parts();
/// Makes the two cubes that split split_var (cleft gets half of its free
/// parts, rounded down, cright the rest) and returns split_var. With a debug
/// class in `flag` the split is traced.
std::int32_t binate_split_select(const cube_list& T, set cleft, set cright, std::uint32_t flag);
/// The same for a list given by its cofactor cube.
std::int32_t binate_split_select(const_set cof, set cleft, set cright, std::uint32_t flag);
/// Splits T into the cubes connected to its first cube (A) and the rest
/// (B) and returns the number of cubes in B; when everything is connected
/// (result 0) A and B are left untouched. T must hold a cube. Leaves
/// COVERED set on the cubes that went to A.
std::int32_t list_partition(const cube_list& T, cube_list& A, cube_list& B);
