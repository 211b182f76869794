// morvc/tree.h: the value node, the one data type of the compiler's values
// and expression trees.
//
// A node is a leaf (a signal, state or state register naming its symbol, a
// number, a special constant, a set of elements) or an operator over a left
// and an optional right child. Subtrees may be shared: `refs` counts the
// holders beyond the first, and value_node_release (symbol.h) only
// decrements it while it is above 0. The numeric kinds are used in tests
// and tables of other modules and cannot change.
#pragma once

#include <cstdint>
#include <vector>

#include "num.h"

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

struct value_node {
    node_kind kind = node_kind::undefined;
    std::uint8_t expanded = 0;  ///< 1 once the expansion has processed the node
    std::uint8_t op = 0;        ///< operator or assignment code; 0 for a leaf
    std::int32_t refs = 0;      ///< holders beyond the first
    symbol* sym =
        nullptr;      ///< signal, state, state-register leaf; back link of a symbol's own node
    num32 number;     ///< number leaf
    int special = 0;  ///< special-constant index
    /// Set elements (at most 32; element 0 is the last one written). The
    /// node owns one reference to each.
    std::vector<value_node*> elements;
    value_node* right = nullptr;
    value_node* left = nullptr;  ///< a node with a left child is an operator node
};
