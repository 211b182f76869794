// morvc/tree.h: the value node, the one data type of the compiler's values
// and expression trees, and the equation store.
//
// A node is a leaf (a signal, state or state register naming its symbol, a
// number, a special constant, a set of elements) or an operator over a left
// and an optional right child. Subtrees may be shared: `refs` counts the
// holders beyond the first, and value_node_release (symbol.h) only
// decrements it while it is above 0. The numeric kinds are used in tests
// and tables of other modules and cannot change.
//
// An equation is a node whose operator is an assignment code, with the
// target as left child and the expression as right child. Every equation a
// section parser builds goes through submit_equation, which expands it and
// files it into one of the module's three equation lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "num.h"

struct morvc_run;
struct symbol;

enum class node_kind : std::uint8_t {
    undefined = 0,
    set = 6,
    signal = 7,  ///< a signal leaf, or an operator node over signals
    number = 8,
    special = 9,  ///< special constant
    state = 11,
    state_register = 12,
    released = 33,  ///< given to a node just before it is freed
};

struct value_node;

/// The elements of a set node, kept apart (most nodes are no sets), with
/// the part of a vector's interface the compiler uses. Empty costs one
/// pointer.
class node_elements {
public:
    using list = std::vector<value_node*>;

    node_elements() = default;
    node_elements& operator=(list items) {
        items_ = items.empty() ? nullptr : std::make_unique<list>(std::move(items));
        return *this;
    }
    node_elements& operator=(std::initializer_list<value_node*> items) {
        return *this = list(items);
    }
    operator const list&() const { return items_ ? *items_ : empty_list(); }

    [[nodiscard]] std::size_t size() const { return items_ ? items_->size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    value_node*& operator[](std::size_t i) { return (*items_)[i]; }
    value_node* operator[](std::size_t i) const { return (*items_)[i]; }
    value_node*& front() { return items_->front(); }
    value_node*& back() { return items_->back(); }
    [[nodiscard]] value_node* front() const { return items_->front(); }
    [[nodiscard]] value_node* back() const { return items_->back(); }
    list::iterator begin() { return items_ ? items_->begin() : list::iterator(); }
    list::iterator end() { return items_ ? items_->end() : list::iterator(); }
    [[nodiscard]] list::const_iterator begin() const { return view().begin(); }
    [[nodiscard]] list::const_iterator end() const { return view().end(); }
    list::reverse_iterator rbegin() { return items_ ? items_->rbegin() : list::reverse_iterator(); }
    list::reverse_iterator rend() { return items_ ? items_->rend() : list::reverse_iterator(); }
    [[nodiscard]] list::const_reverse_iterator rbegin() const { return view().rbegin(); }
    [[nodiscard]] list::const_reverse_iterator rend() const { return view().rend(); }
    void push_back(value_node* e) { own().push_back(e); }
    void reserve(std::size_t n) { own().reserve(n); }
    void clear() { items_.reset(); }

private:
    static const list& empty_list() {
        static const list none;
        return none;
    }
    [[nodiscard]] const list& view() const { return items_ ? *items_ : empty_list(); }
    list& own() {
        if (!items_) items_ = std::make_unique<list>();
        return *items_;
    }
    std::unique_ptr<list> items_;
};

struct value_node {
    node_kind kind = node_kind::undefined;
    std::uint8_t expanded = 0;  ///< 1 once the expansion has processed the node
    std::uint8_t op = 0;        ///< operator or assignment code; 0 for a leaf
    std::uint8_t special = 0;   ///< special-constant index
    std::int32_t refs = 0;      ///< holders beyond the first
    /// Operator levels from this node down to its deepest leaf (0 for a
    /// leaf; see node_depth), kept by value_node_new and tree_copy.
    std::int32_t depth = 0;
    num32 number;  ///< number leaf
    symbol* sym =
        nullptr;  ///< signal, state, state-register leaf; back link of a symbol's own node
    /// Set elements (at most 32; element 0 is the last one written). The
    /// node owns one reference to each.
    node_elements elements;
    value_node* right = nullptr;
    value_node* left = nullptr;  ///< a node with a left child is an operator node

    // Nodes are made and released by the million in large designs: they
    // come from a pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size) noexcept;
};

/// Asks for the memory of a tree about to be walked: the node and the
/// nodes made just before it (an operator is made after its operands). A
/// prefetch never faults, so the lines need not belong to any object.
inline void prefetch_tree(const value_node* node) {
    const auto at = reinterpret_cast<std::uintptr_t>(node);
    for (std::uintptr_t line = 0; line <= 24; ++line) {
        __builtin_prefetch(reinterpret_cast<const void*>(at - line * 64));
    }
}

/// The values of the expression context word (morvc_run::expr_context),
/// set by the callers of the expression parser.
enum expr_context_value : int {
    ctx_default = 0,           ///< the recursion guard is active
    ctx_signal_only = 1,       ///< headers: signals (and .X.) only
    ctx_evaluate = 2,          ///< directives, values: computed at once, no signals
    ctx_equation = 3,          ///< equations: no special constants but .X.
    ctx_vector_values = 4,     ///< test-vector values: computed at once, no signals
    ctx_constant = 5,          ///< constant declarations; the recursion guard is active
    ctx_declaration_list = 6,  ///< declaration name lists
};

/// Assignment codes of an equation node.
inline constexpr int assign_plain = 2;       ///< =
inline constexpr int assign_registered = 3;  ///< :=
inline constexpr int assign_further = 6;     ///< the further form the expansion accepts

/// True for a node without a left child (a node with one is an operator node).
[[nodiscard]] inline bool node_is_leaf(const value_node& node) { return node.left == nullptr; }
/// Another hold on the node (its reference count goes up); none stays none.
value_node* node_hold(value_node* node);
/// The node reached by following left children from `node`.
[[nodiscard]] value_node* leftmost_leaf(value_node* node);
/// Operator levels below a node: its depth, or for a set the deepest of its
/// elements; 0 for none.
[[nodiscard]] std::int32_t node_depth(const value_node* node);

/// A new node over `left` and `right` (or none) with operator `op`. Its kind
/// is the left's, or the right's when the left is a number and a right is
/// given; a set or special-constant kind becomes signal. Both children get
/// one more hold.
value_node* value_node_new(value_node* left, value_node* right, int op);
/// A deep copy (none is an internal error): sets copy their elements,
/// operator nodes their children; leaves keep their symbol, number or
/// index. The copy has no other holders and no expanded mark.
value_node* tree_copy(const value_node* node);
/// New leaves.
value_node* number_node(num32 value);
value_node* special_node(int index);
value_node* undefined_node();
/// A set owning the given elements (element 0 first).
value_node* set_node(std::vector<value_node*> elements);

/// One stored equation.
struct equation_record {
    symbol* target = nullptr;  ///< none when the target is not a signal, state or state register
    value_node* positive = nullptr;    ///< the equation
    value_node* negative = nullptr;    ///< filled by the sum-of-products stage for inverted targets
    value_node* xor_factor = nullptr;  ///< an equation of an XOR_FACTORS section
};

/// One of the module's equation lists, in the order stored. The list owns
/// the trees of its records (released with the list).
struct equation_list {
    std::deque<equation_record> records;  ///< in pieces: a large table makes millions

    equation_list() = default;
    equation_list(const equation_list&) = delete;
    equation_list& operator=(const equation_list&) = delete;
    ~equation_list();
};

/// The hand-off of every parsed equation (takes the node over): dropped
/// under -syntax or once an error was counted; otherwise expanded in
/// context 3 and stored. A node without both children is an internal error.
void submit_equation(morvc_run& run, value_node* node);
/// Files an (expanded) equation into its list; a set of equations is
/// stored element by element from the last to the first.
void store_equation(morvc_run& run, value_node* node);
/// Releases every record (from the last to the first) with its trees.
void release_equation_list(equation_list& list);
