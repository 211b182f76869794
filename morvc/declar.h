// morvc/declar.h: what the declarations of a module leave behind.
//
// The declarations give each signal its attribute record and pin or node
// number, build the device's pin table, and fill the module record's signal,
// partition and group lists. The equation, state-diagram, truth-table and
// test-vector parsers, the catalogue and partition files and the PLA
// generation read them. This header holds those records and the release
// operations of the lists; the parsers that fill them live beside them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ofile.h"

struct morvc_run;
struct symbol;

// ---- The attribute word -----------------------------------------------------
//
// Bits 0-1 active level, 4-5 output polarity, 6-9 register type, 10 XOR,
// 11-12 feedback choice; bits 2-3 and 13-15 stay 0.

/// Active level (bits 0-1).
enum active_level : int { level_unset = 0, level_pos = 1, level_neg = 2 };
/// Output polarity (bits 4-5).
enum output_polarity : int { polarity_unset = 0, polarity_invert = 1, polarity_buffer = 2 };
/// `register_type` (bits 6-9).
enum register_type : int {
    reg_unset = 0,
    reg_d = 1,
    reg_jk = 2,
    reg_t = 3,
    reg_sr = 4,  ///< also written REG_RS
    reg_jkd = 5,
    reg_g = 6,
    reg_l = 7,
    reg_reg = 8,  ///< registered, type left open
    reg_com = 9,
};
/// Feedback choice of the obsolete attributes (bits 11-12).
enum feedback_choice : int { feed_unset = 0, feed_or = 1, feed_pin = 2, feed_reg = 3 };

namespace attribute_bits {
inline constexpr std::uint16_t level_shift = 0, level_mask = 0x0003;
inline constexpr std::uint16_t polarity_shift = 4, polarity_mask = 0x0030;
inline constexpr std::uint16_t register_shift = 6, register_mask = 0x03C0;
inline constexpr std::uint16_t xor_shift = 10, xor_mask = 0x0400;
inline constexpr std::uint16_t feedback_shift = 11, feedback_mask = 0x1800;

[[nodiscard]] constexpr int get(std::uint16_t word, std::uint16_t mask, std::uint16_t shift) {
    return (word & mask) >> shift;
}
constexpr void put(std::uint16_t& word, std::uint16_t mask, std::uint16_t shift, int value) {
    word = static_cast<std::uint16_t>((word & ~mask) | ((value << shift) & mask));
}
}  // namespace attribute_bits

[[nodiscard]] constexpr int attr_level(std::uint16_t w) {
    return attribute_bits::get(w, attribute_bits::level_mask, attribute_bits::level_shift);
}
[[nodiscard]] constexpr int attr_polarity(std::uint16_t w) {
    return attribute_bits::get(w, attribute_bits::polarity_mask, attribute_bits::polarity_shift);
}
[[nodiscard]] constexpr int attr_register_type(std::uint16_t w) {
    return attribute_bits::get(w, attribute_bits::register_mask, attribute_bits::register_shift);
}
[[nodiscard]] constexpr int attr_xor(std::uint16_t w) {
    return attribute_bits::get(w, attribute_bits::xor_mask, attribute_bits::xor_shift);
}
[[nodiscard]] constexpr int attr_feedback(std::uint16_t w) {
    return attribute_bits::get(w, attribute_bits::feedback_mask, attribute_bits::feedback_shift);
}
constexpr void set_attr_level(std::uint16_t& w, int v) {
    attribute_bits::put(w, attribute_bits::level_mask, attribute_bits::level_shift, v);
}
constexpr void set_attr_polarity(std::uint16_t& w, int v) {
    attribute_bits::put(w, attribute_bits::polarity_mask, attribute_bits::polarity_shift, v);
}
constexpr void set_attr_register_type(std::uint16_t& w, int v) {
    attribute_bits::put(w, attribute_bits::register_mask, attribute_bits::register_shift, v);
}
constexpr void set_attr_xor(std::uint16_t& w, int v) {
    attribute_bits::put(w, attribute_bits::xor_mask, attribute_bits::xor_shift, v);
}
constexpr void set_attr_feedback(std::uint16_t& w, int v) {
    attribute_bits::put(w, attribute_bits::feedback_mask, attribute_bits::feedback_shift, v);
}

/// The source word of a register type ("REG_D", "REG_JK", ... "REG", "COM");
/// "" for unset and for a value outside the table.
[[nodiscard]] const char* register_type_name(int type);

// ---- Signals -------------------------------------------------------------------

/// Declaration kinds of signal_attributes.
inline constexpr std::uint8_t declared_pin = 4;
inline constexpr std::uint8_t declared_node = 5;  ///< also a state
inline constexpr std::uint8_t declared_state_register = 0;

/// Attributes of a declared signal, state or state register (created
/// zero-filled by PIN, NODE, STATE and STATE_REGISTER).
struct signal_attributes {
    std::uint16_t attribute_word = 0;
    std::uint8_t declaration_kind = 0;  ///< 4 pin, 5 node or state, 0 state register
    std::uint8_t equation_mark = 0;     ///< an equation for the signal was stored
    std::uint8_t input_mark = 0;        ///< the signal became a PLA input
};

/// A declaration's name list, in source order (the symbols stay with the
/// symbol table).
using name_list = std::vector<symbol*>;

/// One entry of the module's signal list, in declaration order.
struct signal_cell {
    int pin = 0;  ///< pin or node number, 0 for none
    symbol* sym = nullptr;
    int placed = 0;  ///< 1 once a PLACE or PLACE_INPUT statement named the signal
};

// ---- The device ----------------------------------------------------------------

/// One device pin or node as the device description gives it.
struct pin_entry {
    int kind_code = 0;           ///< the pin record's kind (device_pin_kind)
    int polarity_code = 0;       ///< 0, 3 BUFFER; 1, 2 NEG (and INVERT when registered)
    int register_code = 0;       ///< 0 default COM, 1 default REG
    int register_type_code = 0;  ///< 1 REG_SR, 2 REG_JK, 3 REG_T, 4 REG_D, 6 REG_G
    int xor_code = 0;            ///< 1 default XOR
    int paired_pin = 0;          ///< a pin number not above the pin count, else 0
    int linked_number = 0;       ///< signed pin number (negative: acts inverted), else 0
    symbol* declared = nullptr;  ///< the signal declared on this pin or node, or none
};

/// The pins and nodes of the module's device (owned by the device symbol).
struct pin_table {
    std::string device_name;
    std::uint32_t device_attributes = 0;
    int pin_count = 0;
    int second_count = 0;
    int third_count = 0;
    std::vector<pin_entry> entries;  ///< entry i describes number i + 1

    /// The entry of pin or node `number`, or none when the table has none.
    [[nodiscard]] const pin_entry* entry(int number) const {
        if (number < 1 || static_cast<std::size_t>(number) > entries.size()) return nullptr;
        return &entries[static_cast<std::size_t>(number - 1)];
    }
};

// ---- Partitions and groups ----------------------------------------------------

/// A signal named by PLACE or PLACE_INPUT.
struct place_record {
    int pin = 0;  ///< 0 when none is given
    symbol* sym = nullptr;
    int placed = 0;
};

/// One partition (the partition symbol links to it; the module record owns it).
struct partition_record {
    symbol* sym = nullptr;
    std::vector<place_record> place;        ///< PLACE, in statement order
    std::vector<place_record> place_input;  ///< PLACE_INPUT, in statement order
    /// The partition's vector file ("%.8s.tmv" of the lower-cased name),
    /// opened by the first test-vector section that names the partition.
    module_output vectors;
    std::optional<std::string> device_name;  ///< at most 32 characters; none without one
};

/// One entry of the module's group list; the members are the group
/// symbol's own list (symbol::members).
struct group_cell {
    symbol* group = nullptr;
};

using partition_list = std::vector<std::unique_ptr<partition_record>>;

/// Releases the partitions: each vector file still open is completed.
void release_partition_list(morvc_run& run, partition_list& partitions);
/// Releases the cells (the signals stay with the symbol table).
void release_signal_list(std::vector<signal_cell>& signals);
/// Releases the cells (the group symbols and their members stay).
void release_group_list(std::vector<group_cell>& groups);
