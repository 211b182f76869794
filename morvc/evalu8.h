// morvc/evalu8.h: the expression parser and the value combination.
//
// Every expression of a module passes here: equation right-hand sides,
// conditions, state values, truth-table and test-vector entries, constant
// definitions, directive arguments and the sets of declaration lists. The
// parser reads by precedence (unary ! and -, then * / % & << >>, then
// + - # $ !$, and the relations == != < <= > >= weakest) and hands every
// operator to the combination, which computes the value at once (numbers,
// and everything in the evaluating contexts 2 and 4) or builds an
// expression tree for the signals involved. Sets are widened, combined
// element by element, added with a ripple-carry adder and compared with a
// magnitude comparator, all as Boolean trees over the elements, so later
// stages meet only Boolean operators on single signals and relations
// against numbers.
//
// Ownership: a node handed to or returned by these routines is held once
// by its receiver; a routine that consumes an operand releases it
// (value_node_release). Errors are compiler messages; parsing goes on with
// an undefined value, which propagates without further messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tree.h"

struct morvc_run;
struct symbol;

// ---- Operator classes ----------------------------------------------------------

[[nodiscard]] bool is_relational(int op);       ///< 91-96
[[nodiscard]] bool is_additive(int op);         ///< 80 82 86 88 97
[[nodiscard]] bool is_multiplicative(int op);   ///< 83 84 85 87 89 90
[[nodiscard]] bool is_unary(int op);            ///< 81 98
[[nodiscard]] bool is_binary(int op);           ///< not unary
[[nodiscard]] bool is_arithmetic_only(int op);  ///< 84 85 89 90

// ---- The parser ----------------------------------------------------------------

// Limits that keep the compiler's walks over an expression (expansion,
// sum-of-products, copies and releases, which recurse) within the stack:
// deeper input is refused with message 1147 instead of crashing.
/// Most brackets, ( and [, open at once in one expression.
inline constexpr int expression_nesting_max = 1000;
/// Most operator levels of one expression tree (a chain a # b # ... of that
/// many terms, a constant used in another counting its own levels).
inline constexpr int expression_depth_max = 4000;

/// True when the current token can begin a value (a name, an operator,
/// '[', '(', a number, a string or a special constant): the start of a
/// test vector or of a truth-table row.
[[nodiscard]] bool token_begins_value(const morvc_run& run);
/// Parses an expression from the current token in the context of
/// run.expr_context; the token after it stays current.
value_node* parse_expression(morvc_run& run);
/// A set: called with the token after '['; consumes the closing ']'. At
/// most 32 elements; element 0 is the last one written.
value_node* parse_set(morvc_run& run);
/// The value of the current identifier (the token stays current), or none.
value_node* reference_symbol(morvc_run& run);
/// The node with a dot extension applied (consumes the node): the derived
/// signal (Q1 and .OE give Q1.OE), every element of a set, through a NOT
/// for the feedback extensions.
value_node* apply_extension(morvc_run& run, value_node* node, int code);
/// Checks a value against the expression context: 0, or 1 when refused
/// (reported; the value is then invalidated, see invalidate_value).
int check_context(morvc_run& run, value_node*& node);
/// The warnings for an extension that may not suit a signal's register
/// type or unset output polarity.
void check_extension(morvc_run& run, const symbol& sym, int code);
/// The common prefix and the two numbers of a signal range's end names
/// (A0 and A7 give "A", 0, 7), or none.
struct range_names {
    std::string prefix;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
[[nodiscard]] std::optional<range_names> split_range_names(std::string_view first,
                                                           std::string_view last);
/// The prefix followed by the value in decimal.
[[nodiscard]] std::string range_element_name(std::string_view prefix, std::uint32_t value);
/// The elements of a range first..last in written order (consumes both
/// ends); an invalid range reports 1099 and gives {first, last}.
std::vector<value_node*> make_range(morvc_run& run, value_node* first, value_node* last,
                                    bool numeric);

// ---- The combination ---------------------------------------------------------

/// True while combinations are computed at once (contexts 2 and 4).
[[nodiscard]] bool folding_context(const morvc_run& run);
/// left op right; consumes both.
value_node* combine_binary(morvc_run& run, int op, value_node* left, value_node* right);
/// op operand (81 NOT or 98 negation); consumes the operand.
value_node* combine_unary(morvc_run& run, int op, value_node* operand);
/// A set of `count` elements (0..32) from a value: a number gives its bits
/// (element 0 the least significant), a signal, special constant or state
/// is repeated (so is a comparison with .X., whose bits are all alike), an
/// undefined value gives an empty set. Consumes the node.
value_node* widen_to_set(morvc_run& run, value_node* node, int count);
/// Combines two sets element by element (or by the adder or comparator).
/// `result` is the node the combination builds its answer in; it is
/// consumed, the two sets are only read. Returns the combined value.
value_node* combine_sets(morvc_run& run, int op, value_node* result, value_node* left,
                         value_node* right);
/// Ripple-carry sum of two sets of equal size (the final carry dropped).
value_node* add_sets(morvc_run& run, value_node* left, value_node* right);
/// Magnitude comparison left < right of two sets of equal size, unsigned,
/// element 0 least significant.
value_node* less_than_sets(morvc_run& run, value_node* left, value_node* right);
/// Makes a value undefined after an error: a set loses its elements and
/// every kind but signal becomes undefined. A value that others hold too
/// (a constant's or a state's own node) is not changed: `node` is given a
/// new undefined node instead, and the shared one keeps its value.
void invalidate_value(value_node*& node);
