// morvc/symbol.h: the symbol table of the module being compiled.
//
// One hash table of 250 buckets holds every name of the module: signals,
// constants, states, macros, the device, partitions, groups, instances, the
// module itself, and the derived names of signals with dot extensions (Q1
// with .OE gives Q1.OE). Names compare exactly. The table is emptied before
// and after every module. This module also releases value nodes under their
// reference counts and keeps the actual arguments given with -args.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declar.h"
#include "strutil.h"
#include "tree.h"

struct morvc_run;

/// Symbol kinds; the numbers are those the declarations test.
enum class symbol_kind : std::uint8_t {
    undeclared = 0,
    module = 1,
    device = 2,
    macro = 3,
    label = 4,  ///< signal, constant, state, state register, derived name
    property = 5,
    instance = 6,
    partition = 7,
    group = 8,
};

struct symbol {
    symbol_kind kind = symbol_kind::undeclared;
    std::string name;
    /// Pin or node number of a signal, value of a state; for an undeclared
    /// name 1 once it was reported as undefined.
    std::int32_t number = 0;
    std::int32_t serial = 0;  ///< 0 for none
    /// Macro body (kind macro); none after a failed definition.
    std::optional<std::string> macro_body;
    /// Owned value node; its `sym` names this symbol.
    value_node* value = nullptr;
    std::uint8_t negated = 0;  ///< written with '!' in a declaration list
    std::unique_ptr<signal_attributes> attributes;
    // The link, by kind:
    strlist dummies;                        ///< macro: dummy argument names
    symbol* device = nullptr;               ///< signal and its derived names: the device symbol
    std::unique_ptr<pin_table> pins;        ///< device
    std::vector<symbol*> members;           ///< group
    partition_record* partition = nullptr;  ///< partition (owned by the module record)

    symbol() = default;
    symbol(const symbol&) = delete;
    symbol& operator=(const symbol&) = delete;
    /// Releases the value node (value_node_release) and everything owned.
    ~symbol();
};

inline constexpr int symbol_bucket_count = 250;

struct symbol_table {
    /// Each bucket in insertion order (new symbols are appended).
    std::array<std::vector<std::unique_ptr<symbol>>, symbol_bucket_count> buckets;
    /// Next serial number; 1 after each module reset.
    std::int32_t serial_counter = 1;
    /// Entry n - 1 is the symbol with serial n (built by build_serial_index).
    std::vector<symbol*> serial_index;
    /// The actual arguments from -args, in command-line order.
    strlist command_arguments;
};

/// Bucket 0..249 of a name.
[[nodiscard]] int symbol_hash(std::string_view name);
/// The symbol of that name; a new one is undeclared, with a new undefined
/// value node naming it, appended to its bucket.
symbol* symbol_find_or_create(morvc_run& run, std::string_view name);
/// The symbol of that name, or none.
[[nodiscard]] symbol* symbol_lookup(const morvc_run& run, std::string_view name);
/// Gives `sym` the next serial number.
void symbol_give_serial(morvc_run& run, symbol& sym);
/// The symbol named by the node's symbol and the text of the extension
/// (a pla_ext code, pla.h): Q1 and .OE give Q1.OE.
/// A new one is a label with the next serial, a value node of the base
/// node's kind, its own attributes (the attribute word copied for .D, .PIN,
/// .REG and .X1) and the base signal's device link.
symbol* derived_symbol(morvc_run& run, const value_node& node, int extension);
/// Reports an undeclared symbol once (1093 naming a case variant, else 1031).
void report_undefined(morvc_run& run, symbol& sym);
/// Another symbol whose name equals this one ignoring letter case, or none.
[[nodiscard]] symbol* find_case_variant(const morvc_run& run, const symbol& sym);
/// Empties the table, releasing every symbol bucket by bucket.
void symbols_release_all(morvc_run& run);
/// Releases a node that nothing else holds; with holders left only the
/// count goes down. None is ignored.
void value_node_release(value_node* node);
/// Builds the serial index (symbol_table::serial_index).
void build_serial_index(morvc_run& run);
/// Appends the comma-separated words of an -args value (an empty word
/// between two commas is an empty argument).
void set_command_arguments(morvc_run& run, std::string_view text);
