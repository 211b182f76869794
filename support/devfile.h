// support/devfile.h: the library search, the device record and the device
// library reader.
//
// A library item (a device description <name>.dev, a LIBRARY include file
// <name>.inc, a fuse library <name>.pat) is a file of its own or a member of
// the indexed library file of its kind (morv4pld.dev, morv4lib.inc,
// morv4lib.pat). device_locate finds it in the current directory, then along
// the library path (-lib, or MORV4DEV and PATH), then in the installation
// data directory, and leaves it open at its first character.
//
// device_open reads one device description, through the scrambler under the
// device-library key, into the one device record of the program
// (device_record()). The name "NOPAL" stands for no device and is filled from
// a built-in set-up. A faulty description ends the program: Device File
// Error N with its line and column and exit code 1.
//
// The record's field names are this module's; the fuse-map assembler and the
// simulators know the same fields under other names. Each field's comment
// gives that other name after "asm:"; docs/device-record.md holds the whole
// mapping.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Library search --------------------------------------------------------

/// Where the last successful device_locate found its item.
struct device_found {
    std::FILE* stream = nullptr;  ///< open at the item's first character; the caller closes it
    bool own_file = false;        ///< a file of its own: its end of file ends the item
    std::int32_t member_length =
        -1;            ///< a member's length from the index; -1 for a file of its own
    std::string path;  ///< the file that was opened
};

/// Finds `item` + `extension` as a file of its own, or as a member of the
/// indexed library `library_base` + `extension`, in "." and then along
/// `search_path` (a -lib value, split at ';' and ':'), or without one along
/// MORV4DEV and PATH, and last in the installation data directory. An item
/// written "dir`name" is looked for in dir only. Returns 0 when found (see
/// device_search_result()). A directory or name beyond the path limit ends
/// the program with Device File Error 37 and exit code 1; an item found
/// nowhere ends it with Fatal Error 34 (exit code 2).
int device_locate(std::string_view library_base, std::string_view item, std::string_view extension,
                  const char* search_path);

/// The result of the last device_locate that returned 0. The stream belongs
/// to the caller, who closes it before the next search (device_open closes
/// the one it reads and clears it here).
[[nodiscard]] const device_found& device_search_result();

/// Longest directory or full name the search builds (the platform's limit).
[[nodiscard]] int device_path_limit();

// ---- Device record ---------------------------------------------------------

/// Attribute bits the reader acts on; the other bits are passed on.
enum device_attribute : std::uint32_t {
    device_has_string1 = 0x1,
    device_has_string2 = 0x2,
    device_has_marked_pins = 0x4,  ///< the A list
    device_has_string3 = 0x8,
    device_has_groups = 0x10,        ///< the group table
    device_has_pin_names = 0x20000,  ///< the N list
};

/// One programmable array. stfuse + numPT * inc == endfuse + 1 always.
struct device_array {
    std::int32_t stfuse = 0;   ///< first fuse (asm: first_fuse)
    std::int32_t endfuse = 0;  ///< last fuse, inclusive (asm: last_fuse)
    std::int32_t numPT =
        0;  ///< rows, product terms; 32 bits for PROMs of 64K words and more (asm: rows)
    std::int16_t inc = 0;     ///< fuses per row (asm: columns)
    std::int16_t artyp = 0;   ///< type letter S R P I W A B T M as 0..8 (asm: code)
    std::int16_t andinc = 0;  ///< AND-input step: given for I and W, else inc (asm: and_step)
};

/// A connection of a pin to the arrays: a register or input path
/// (asm: device_register). Letters of `type`: N 0 none, Y 1, P 2, E 3, A 4,
/// B 5, D 6, R 7, M 8, I 9.
struct device_conn {
    std::int16_t type = 0;  ///< (asm: class)
    std::int16_t term_code =
        0;  ///< term letter code; the number for R; 11 for M and I (asm: type_code)
    std::int16_t second_code = 0;  ///< term letter code for A and B; 2 or 1 for I (asm: type_code2)
    std::int32_t fuse = 0;         ///< (asm: type_fuse)
    std::int16_t c1 = 0;           ///< (asm: input1_node)
    std::int16_t c2 = 0;           ///< (asm: input2_node)
    std::int16_t c3 =
        0;  ///< c4 as read for term codes 4 and 7, else -1; the I pair's value (asm: mode_node)
    std::int16_t c4 = 0;           ///< (asm: feedback_node)
    std::int16_t c5 = 0;           ///< (asm: inverted_feedback_node)
    std::int16_t c6 = 0;           ///< (asm: clock_node)
    std::int16_t pair1_value = 0;  ///< (asm: preset_node)
    std::int16_t pair1_side = 0;   ///< A 1, S 0, E 2 (asm: preset_sync)
    std::int16_t pair2_value = 0;  ///< (asm: reset_node)
    std::int16_t pair2_side = 0;   ///< A 1, S 0, E 2 (asm: reset_sync)
    std::int32_t select =
        0;  ///< a fuse for P E A D; the count n of select fuses for M I (asm: bypass_fuse)
    std::int16_t flag =
        0;  ///< R 0 / N 1 for P E A D; the value after the select fuses for M I (asm: bypass_sense)
    std::int16_t tail_mode = 0;              ///< N 0, T 1, E 2 (asm: load_flag)
    std::int16_t tail_value = 0;             ///< -1 for N (asm: load_node)
    std::int16_t tail_side = 0;              ///< A 1, S 0 (asm: load_sync)
    std::vector<std::int32_t> select_fuses;  ///< n fuses, M and I (asm: select_fuses)
    std::vector<std::uint8_t> select_table;  ///< 2^n term letter codes, M and I (asm: select_types)
};

/// The output enable of an output part (asm: device_enable; the two unnamed
/// words the assembler's layout shows between inverted and pin are not held).
struct device_control {
    std::int16_t src_kind = 0;  ///< T 0, F 1, O 2 (asm: kind)
    std::int32_t src_fuse = 0;  ///< (asm: fuse)
    std::int16_t mode = 0;      ///< N 0, Y 1, E 2, A 4 (asm: class)
    std::int16_t invert = 0;    ///< I 1, N 0 (asm: inverted)
    std::int32_t value = 0;     ///< (asm: pin)
};

/// The polarity option of an output part (asm: device_polarity).
struct device_option {
    std::int16_t mode = 0;  ///< N 0, Y 1, P 2, B 3, A 4, E 5 (asm: class)
    std::int32_t fuse = 0;  ///< (asm: fuse)
    std::int16_t flag = 0;  ///< I 0, N 1 (asm: flag)
};

/// One pin or buried node. `kind` is the record letter's code: I 1, O 2,
/// P 3, C 4, G 5, V 6, E 7, X 8, K 9, B 10, F 12, S 13, D 15, L 16, R 17,
/// M 18, Q 19, A 20, T 21, H 22, J 23. The assembler groups the fields as
/// `input` (i1 i2 i3 conn1) and `output` (out_src_kind .. option).
struct device_pin {
    std::int16_t kind = 0;       ///< (asm: kind)
    std::int16_t pin_class = 0;  ///< 0 pin, 2 node, 1 a pin of the A list (asm: level)
    std::int16_t h_value = 0;    ///< H records (asm: owner_pin)
    std::int32_t i1 = 0;  ///< 32 bits in a two-value input part: a PROM address weight may be 32768
                          ///< (asm: input.positive_column, posoff)
    std::int16_t i2 = 0;  ///< (asm: input.negative_column, negoff)
    std::int16_t i3 = 0;  ///< -1 after a two-value input part (asm: input.third_column)
    device_conn conn1;    ///< first connection (asm: input.register)
    std::int16_t out_src_kind = 0;  ///< T 0, F 1, O 2 (asm: output's leading word)
    std::int32_t out_src_fuse = 0;  ///< (asm: output.first_term_fuse)
    std::int32_t f0 = 0;            ///< (asm: output.second_term_fuse)
    device_conn conn2;              ///< second connection (asm: output.register)
    std::int16_t out_type = 0;      ///< output letter's code (asm: output.term_code)
    std::int16_t o1 = 0;            ///< (asm: output.term_count)
    std::int16_t o2 = 0;            ///< (asm: output.term_count2)
    std::int32_t f1 = 0;            ///< (asm: output.alt_fuse[0])
    std::int32_t f2 = 0;            ///< (asm: output.alt_fuse[1])
    std::int32_t f3 = 0;            ///< (asm: output.alt_fuse[2])
    std::int32_t f4 = 0;            ///< (asm: output.alt_fuse[3])
    std::int16_t o3 = 0;            ///< (asm: output.alt_pin[0])
    std::int16_t o4 = 0;            ///< (asm: output.alt_pin[1])
    device_control control;         ///< (asm: output.enable)
    device_option option;           ///< (asm: output.polarity)
    std::int32_t t_fuse1 = 0;       ///< (asm: feedback_fuse[0])
    std::int32_t t_fuse2 = 0;       ///< (asm: feedback_fuse[1])
    std::int32_t t_fuse3 = 0;       ///< (asm: feedback_fuse[2])
    std::int16_t t1 = 0;            ///< (asm: select_default)
    std::int16_t t2 = 0;            ///< (asm: mux_node[0])
    std::int16_t t3 = 0;  ///< R 0 / N 1 of J L M Q records (asm: mux_node[1], feedback_sense)
    std::int16_t t4 = 0;  ///< (asm: mux_node[2])
    std::int16_t t5 = 0;  ///< B C K records (asm: mux_node[3], clock_number)
    std::optional<std::string> name;  ///< from the N list
    std::int16_t extra = 0;           ///< left 0 by the reader (asm: extra)
};

/// One switch of a group (asm: one entry of a device_block).
struct device_group_item {
    std::int16_t count = 0;            ///< n (asm: fuse_count)
    std::vector<std::int32_t> fuses;   ///< n fuses (asm: fuses)
    std::int16_t w = 0;                ///< (asm: the word after fuse_count)
    std::vector<std::int16_t> values;  ///< 2^n values, one per fuse combination (asm: choices)
    std::int16_t d = 0;                ///< (asm: block_node)
};

/// A group table entry, present with attribute 0x10 (asm: device_block).
struct device_group {
    std::int16_t item_count = 0;           ///< (asm: entry_count)
    std::vector<device_group_item> items;  ///< (asm: entries)
};

/// The device being worked on. Invariants after a read: arrays.size() ==
/// array_count, pins.size() == pin_count + node_count (pins first; pin p is
/// pins[p - 1]), groups.size() == group_count.
struct device_desc {
    std::string title;         ///< up to 127 characters (asm: title)
    std::string revision;      ///< up to 8 characters from the revision header (asm: short_name)
    std::int16_t version = 0;  ///< format version 1 or 2; 0 for NOPAL (asm: format)
    char kind = 0;             ///< 'F' FPLA, 'P' PAL, 'R' PROM (asm: kind)
    std::int32_t fuses = 0;    ///< fuse count; every fuse number is below it (asm: fuse_count)
    std::int16_t array_count = 0;      ///< (asm: array_count)
    std::vector<device_array> arrays;  ///< (asm: arrays)
    std::uint32_t attributes = 0;      ///< device_attribute bits and others (asm: attributes)
    std::int16_t pin_count = 0;        ///< (asm: pin_count)
    std::int16_t node_count = 0;       ///< (asm: node_count)
    std::int16_t third_count =
        0;  ///< added to pin_count by the programs' own tables (asm: third count)
    std::vector<device_pin> pins;        ///< (asm: pins)
    std::optional<std::string> string1;  ///< up to 63 characters, attribute 0x1 (asm: strings[0])
    std::optional<std::string> string2;  ///< attribute 0x2 (asm: strings[1])
    std::optional<std::string> string3;  ///< attribute 0x8 (asm: strings[2])
    std::int16_t group_count = 0;        ///< (asm: block_count)
    std::vector<device_group> groups;    ///< attribute 0x10 (asm: blocks)
};

/// The device record of the program (one device at a time).
[[nodiscard]] const device_desc& device_record();

/// Opens device `name` and fills the record: "NOPAL" (exactly) from the
/// built-in set-up, anything else by device_locate("morv4pld", name, ".dev",
/// search_path) and the reader. Returns 0. A device not found ends the
/// program with Fatal Error 34; a faulty description with a Device File Error
/// and exit code 1; an obsolete format with Fatal Error 36.
int device_open(std::string_view name, const char* search_path);

/// Releases everything the record owns: pins with their names and select
/// lists, arrays, groups, strings. Nothing of the released device stays
/// reachable from the record.
void device_release();

/// base to the power exponent in 16-bit arithmetic; 1 for an exponent below 1.
[[nodiscard]] std::int16_t int_power(std::int16_t base, std::int16_t exponent);

// ---- Reading descriptions without ending the program -----------------------
// For the library build tool and the tests: the reader over any source of
// plain characters, returning its fault instead of reporting it.

/// A source of plain description characters: the next one, or EOF.
using devfile_source = std::function<int()>;

/// What stopped a description.
struct devfile_fault {
    enum class what { device_file_error, obsolete_format };
    what kind = what::device_file_error;
    int code = 0;  ///< the Device File Error number
    int line = 0;
    int column = 0;
    std::optional<std::int32_t> fuse_number;  ///< shown before Error 30
};

/// Reads one description from `next` into `out`. `own_file` says the text is
/// a file of its own (its end ends it); else it is a library member, whose
/// running into the end is Error 14. Returns the fault, or none.
[[nodiscard]] std::optional<devfile_fault> devfile_read(const devfile_source& next, bool own_file,
                                                        device_desc& out);

/// Reports a fault as the reader does when it stops a program: the message
/// ("fusenbr=%ld, " first for Error 30), then exit code 1 (Fatal Error 36:
/// exit code 2).
[[noreturn]] void devfile_report(const devfile_fault& fault);

/// Device File Errors of the reader that the text names no number for.
enum devfile_extra_code : int {
    devfile_bad_i_pair = 21,  ///< the fuse of an I connection not followed by I or B
    devfile_bad_count = 22,   ///< a count negative or beyond what the record can hold
};
