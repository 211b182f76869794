// morvc/sop.h: the sum-of-products conversion.
//
// The right-hand side of every equation of a list becomes a cover: a list
// of cubes over the distinct signals the equation reads. A cube holds one
// character per variable: '1' (the variable stands true), '0' (stands
// complemented) or '-' (absent). The cover of an OR is the union and the
// cover of an AND the pairwise product of the operand covers. In reduced
// mode (the default; -retain switches it off) every new cube is compared
// with the cubes already in the cover and merged, absorbed or shortened on
// the spot, so the covers that reach the PLA files are already partly
// minimised. The result depends on the order in which cubes arrive.
//
// An equation whose signal is of type XOR and whose right-hand side is an
// XOR is split into the two inputs of the XOR gate: two covers over the same
// variables. Covers that are constant are given as one-entry tables holding
// a pseudo-variable (constant 0 or constant 1) with the cube "1"; the PLA
// builder maps pseudo-variables to no column.
//
// Modules: sop (per equation and per list), newsop (cubes and covers),
// chkeqn (the XOR split and the normalisation of trees).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree.h"

struct morvc_run;
struct symbol;

/// One variable of a table: a signal, or a constant pseudo-variable.
struct sop_variable {
    enum class kind { signal, constant_0, constant_1 };
    kind what = kind::signal;
    symbol* sym = nullptr;  ///< the signal (kind signal only)

    friend bool operator==(const sop_variable&, const sop_variable&) = default;
};

/// The distinct leaves of a right-hand side; cube positions follow it.
using variable_table = std::vector<sop_variable>;
/// One character per variable: '1', '0' or '-', kept as two bit rows (the
/// positions holding '1' and those holding '0') so that cubes compare a
/// word at a time.
class cube {
public:
    cube() = default;
    /// `width` positions of '-'.
    explicit cube(int width);
    cube(const cube& other);
    cube& operator=(const cube& other);
    cube(cube&&) noexcept = default;
    cube& operator=(cube&&) noexcept = default;
    ~cube() = default;
    /// A cube written as text ("1-0").
    static cube from_text(std::string_view text);

    [[nodiscard]] int width() const { return width_; }
    /// '1', '0' or '-'.
    [[nodiscard]] char at(int position) const;
    void set(int position, char c);
    [[nodiscard]] bool all_dashes() const;
    [[nodiscard]] std::string text() const;
    friend bool operator==(const cube& a, const cube& b) {
        return a.width_ == b.width_ && a.text() == b.text();
    }

    /// Word k of the '1' row and of the '0' row.
    [[nodiscard]] std::uint64_t ones(std::size_t k) const { return word(2 * k); }
    [[nodiscard]] std::uint64_t zeros(std::size_t k) const { return word(2 * k + 1); }
    std::uint64_t& ones(std::size_t k) { return word(2 * k); }
    std::uint64_t& zeros(std::size_t k) { return word(2 * k + 1); }
    [[nodiscard]] std::size_t words() const { return words_; }

private:
    // Cubes of up to 64 variables (nearly all) keep their rows in place.
    [[nodiscard]] std::uint64_t word(std::size_t i) const {
        return words_ == 1 ? near_[i] : far_[i];
    }
    std::uint64_t& word(std::size_t i) { return words_ == 1 ? near_[i] : far_[i]; }

    // Covers hold cubes by the hundred thousand: a cube is kept small.
    std::int32_t width_ = 0;
    std::uint32_t words_ = 0;
    std::uint64_t near_[2] = {0, 0};        ///< the '1' and '0' rows of a one-word cube
    std::unique_ptr<std::uint64_t[]> far_;  ///< per word: the '1' row, then the '0' row
};

/// The cubes of a cover in order; empty is the constant 0.
using cover = std::vector<cube>;

/// One converted equation.
struct sop_record {
    symbol* signal = nullptr;  ///< the innermost symbol of the left-hand side
    int positive = 1;          ///< 1 for an even number of '!' on the left side
    int xor_split = 0;         ///< 1 when split into the two XOR inputs
    variable_table vars1, vars2;
    cover cover1, cover2;  ///< cover2 (over vars2) only for an XOR split
};

/// True for the one-entry table of the constant-0 cover.
[[nodiscard]] bool is_constant_0_table(const variable_table& vars);
/// True for the one-entry table of the constant-1 cover.
[[nodiscard]] bool is_constant_1_table(const variable_table& vars);

// ---- sop --------------------------------------------------------------------

/// Converts every list node's positive and then negative equation, in list
/// order. Each converted slot receives its normalised tree, or, without
/// `keep_trees`, is released once its record is made.
std::vector<sop_record> sop_convert_list(morvc_run& run, equation_list& list,
                                         bool keep_trees = true);
/// Converts one equation (an empty slot is skipped) and appends its record.
/// The slot receives the normalised tree: the tree itself when there is
/// nothing to rewrite, else a copy of its own, rewritten.
void sop_convert_equation(morvc_run& run, value_node*& slot, std::vector<sop_record>& records);
/// The distinct leaves of a normalised tree, in walk order (left first).
[[nodiscard]] variable_table collect_variables(const value_node* tree);

// ---- chkeqn -------------------------------------------------------------------

/// 1 when the equation (its own copy; nothing else may hold it) is split
/// into the inputs of an XOR output: !(a $ b) becomes a !$ b, !(a !$ b)
/// becomes a $ b, a top-level a !$ b becomes !a $ b, and the answer is
/// whether the right-hand side is then an XOR. Call only for signals of
/// type XOR.
int check_xor_equation(morvc_run& run, value_node* equation);
/// Rewrites a tree over ! & # $ !$ so that '!' stands only directly above
/// leaves ($ and !$ become sums of products). Whole passes are repeated
/// until one changes nothing.
void normalize_tree(morvc_run& run, value_node*& tree);

// ---- newsop -------------------------------------------------------------------

/// A cube of `width` '-' characters.
[[nodiscard]] cube new_cube(int width);
/// The cube of a signal leaf ('1') or of '!' over one ('0').
[[nodiscard]] cube literal_cube(const variable_table& vars, const value_node& leaf);
/// The cover of a normalised tree.
[[nodiscard]] cover tree_to_cover(morvc_run& run, const value_node& tree,
                                  const variable_table& vars);
/// Every product of a cube of `first` with a cube of `second`.
[[nodiscard]] cover cover_product(morvc_run& run, cover first, cover second, int width);
/// The cubes of `first`, then those of `second`, inserted one by one.
[[nodiscard]] cover cover_union(morvc_run& run, cover first, cover second, int width);
/// Adds a cube: appended, or (reduced mode) merged with the cover's cubes.
void cover_insert(morvc_run& run, cover& into, cube x, int width);
