// morvc/expand.h: the expansion of equation trees.
//
// Before an equation is stored its tree is rewritten into the normal form
// the sum-of-products stage takes: Boolean operators (NOT, AND, OR, XOR,
// XNOR) over single signals. Sums, differences, comparisons and negations
// become Boolean trees, set operations and set assignments are spread over
// their elements, and operations with constants are folded (a number in a
// Boolean operation counts by its lowest bit). The expansion works in
// place: it is given the place that holds a node and may put another node
// there. A node it has processed carries the expanded mark, so a subtree
// shared by several equations is expanded once.
//
// The entry point, expand_node, is declared in sections.h; this header
// names the class of an operand that the pair tables of the expansion use.
#pragma once

struct value_node;

/// The class of an operand in the expansion's pair tables: the kind of a
/// leaf, 99 for an operator node.
[[nodiscard]] int operand_class(const value_node& node);
