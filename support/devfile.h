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
#pragma once

#include <array>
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
        -1;              ///< a member's length from the index; -1 for a file of its own
    std::string path;    ///< the file that was opened
    std::string member;  ///< the member's name in the index; empty for a file of its own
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

// ---- Codes of the record ---------------------------------------------------
// The numbers are those of the device library's format: the reader stores
// them, the programs compare them. The letters are the description's.

/// Attribute bits. The reader acts on the first six (the optional parts
/// they announce); the others tell the programs how to treat the device.
enum device_attribute : std::uint32_t {
    device_has_string1 = 0x1,      ///< string 1: a fuse library, or with 0x200 burnmap's program
    device_has_string2 = 0x2,      ///< string 2: a device to simulate in this one's place
    device_has_marked_pins = 0x4,  ///< the A list
    device_has_string3 = 0x8,
    device_has_blocks = 0x10,                ///< the block table (the B part)
    device_mapped_outside = 0x200,           ///< with 0x1: the program of string 1 maps the device
    device_pof_allowed = 0x1000,             ///< the POF load format is allowed
    device_powers_up_high = 0x2000,          ///< registers power up at 1
    device_simulated_outside = 0x10000,      ///< with 0x2: the program of string 2 simulates it
    device_has_pin_names = 0x20000,          ///< the N list
    device_registered_enable_pin = 0x40000,  ///< a registered output's enable row joins its sum
    device_wired_low = 0x100000,             ///< a disabled output reads low
    device_plcc = 0x200000,                  ///< drawn as a PLCC package
};

/// Device kinds (device_desc::kind).
enum device_kind_letter : char { device_FPLA = 'F', device_PAL = 'P', device_PROM = 'R' };

/// Array codes (device_array::code), by the array letter. R P I W arrays
/// hold product terms; I and W give their AND step.
enum device_array_code : std::int16_t {
    array_S = 0,  ///< architecture fuses
    array_R = 1,  ///< PROM words
    array_P = 2,  ///< PAL AND array
    array_I = 3,  ///< FPLA: AND part then OR part of each row
    array_W = 4,
    array_A = 5,  ///< architecture fuses that start blown
    array_B = 6,  ///< signature bits, 8 per character
    array_T = 7,  ///< turbo fuses
    array_M = 8,  ///< miser fuses
};

/// Pin and node records (device_pin::kind), by the record letter; 11 and
/// 14 are never produced.
enum device_pin_kind : std::int16_t {
    pin_I = 1,   ///< input
    pin_O = 2,   ///< output; feeds back only its register
    pin_P = 3,   ///< input/output
    pin_C = 4,   ///< clock pin outside the array
    pin_G = 5,   ///< ground
    pin_V = 6,   ///< supply
    pin_E = 7,   ///< dedicated output enable pin
    pin_X = 8,   ///< not connected
    pin_K = 9,   ///< clock pin
    pin_B = 10,  ///< clock pin that also enters the array
    pin_F = 12,  ///< output whose feedback up to three fuses choose
    pin_S = 13,  ///< routing multiplexer
    pin_D = 15,
    pin_L = 16,  ///< feedback switched between register and pin by one fuse
    pin_R = 17,  ///< feedback switched between register and pin by the register
    pin_M = 18,  ///< as L, the fuse's sense following the register choice
    pin_Q = 19,  ///< OR-sum or register feedback by one fuse
    pin_A = 20,  ///< input with two input registers
    pin_T = 21,
    pin_H = 22,  ///< output node owned by a pin
    pin_J = 23,
};

/// Output sources (device_output::source) and enable kinds
/// (device_enable::kind), by the letters T F O.
enum device_source : std::int16_t {
    source_terms = 0,     ///< product terms of a sum
    source_fuse = 1,      ///< one fuse: a fixed level
    source_or_plane = 2,  ///< an FPLA's OR plane (a PROM's data bit)
};

/// Output term codes (device_output::term_code), by the output letter. The
/// fuse-map assembler's term types are these codes taken as they are.
enum device_term_code : std::int16_t {
    term_NORM = 0,       ///< N: one sum
    term_XOR = 1,        ///< X: two sums into an XOR
    term_ORPIN = 2,      ///< (no letter)
    term_SHARE = 3,      ///< S: each term switched in by a fuse
    term_PXOR = 4,       ///< P: a second cluster joined or as an XOR operand
    term_EPSHARE = 5,    ///< C
    term_JOIN = 6,       ///< J: the sum grown or shrunk by fuses
    term_ALLOC = 7,      ///< A: up to four clusters by select fuses
    term_ELECT = 8,      ///< E: a neighbour's second group switched in
    term_REGCOM = 9,     ///< R
    term_PIN = 10,       ///< H: the output copies a pin
    term_POR = 11,       ///< B: a neighbour's terms borrowed
    term_REGION = 12,    ///< D: own and neighbours' clusters, region groups
    term_TWO_RUNS = 13,  ///< F: two runs of terms in one sum
    term_STEER = 14,     ///< M: a cluster steered to another cell
};

/// Register classes (device_register::reg_class), by the connection letter.
enum device_reg_class : std::int16_t {
    reg_N = 0,  ///< no register
    reg_Y = 1,  ///< always registered
    reg_P = 2,  ///< bypassed by a fuse
    reg_E = 3,  ///< registered by either of two fuses
    reg_A = 4,  ///< as P, with a type fuse
    reg_B = 5,  ///< always registered, with a type fuse
    reg_D = 6,  ///< always registered, a fuse switches the feedback
    reg_R = 7,  ///< an input register: its number in type_code
    reg_M = 8,  ///< type chosen by select fuses
    reg_I = 9,  ///< as M, the D input from a pin by a fuse
};

/// Register type codes (device_register::type_code, type_code2 and
/// select_types), by the type letter; D and E are both 11.
enum device_reg_type : std::int16_t {
    type_R = 1,  ///< RS flip-flop
    type_J = 2,  ///< JK flip-flop
    type_T = 3,  ///< T flip-flop
    type_M = 4,  ///< JK or D by a mode node
    type_L = 5,  ///< latch
    type_G = 6,  ///< flip-flop with a clock enable
    type_X = 7,  ///< register with a mode node
    type_A = 8,
    type_B = 9,
    type_H = 10,
    type_D = 11,  ///< D flip-flop
    type_C = 12,  ///< combinatorial
    type_V = 13,  ///< latch
};

/// Sync codes of the preset, reset and load pairs, by the side letter.
enum device_sync : std::int16_t { sync_S = 0, sync_A = 1, sync_E = 2 };

/// Load kinds (device_register::load_flag), by the tail letter.
enum device_load : std::int16_t { load_N = 0, load_T = 1, load_E = 2 };

/// Enable classes (device_enable::enable_class), by the control letter.
enum device_enable_class : std::int16_t {
    enable_N = 0,  ///< none: always enabled
    enable_Y = 1,  ///< a term, a fuse or an FPLA term
    enable_E = 2,  ///< an enable pin
    enable_invalid = 3,
    enable_A = 4,  ///< an enable pin and a term
};

/// Polarity classes (device_polarity::polarity_class), by the option letter.
enum device_polarity_class : std::int16_t {
    polarity_N = 0,  ///< fixed, active high
    polarity_Y = 1,  ///< fixed, inverted
    polarity_P = 2,  ///< inverted output, a fuse inverts the sum
    polarity_B = 3,  ///< a fuse inverts the sum
    polarity_A = 4,  ///< a fuse sets the output's polarity
    polarity_E = 5,  ///< EP polarity fuses
};

// ---- Device record ---------------------------------------------------------

/// One programmable array. first_fuse + rows * columns == last_fuse + 1
/// always.
struct device_array {
    std::int32_t first_fuse = 0;  ///< first fuse
    std::int32_t last_fuse = 0;   ///< last fuse, inclusive
    std::int32_t rows = 0;        ///< product terms; 32 bits for PROMs of 64K words and more
    std::int16_t columns = 0;     ///< fuses per row
    std::int16_t code = 0;        ///< array letter S R P I W A B T M as 0..8
    std::int16_t and_step = 0;    ///< AND-input step: given for I and W, else columns
};

/// A register, or the register of an input path. Letters of `reg_class`:
/// N 0 none, Y 1, P 2, E 3, A 4, B 5, D 6, R 7, M 8, I 9.
struct device_register {
    std::int16_t reg_class = 0;   ///< the connection letter's code
    std::int16_t type_code = 0;   ///< register type letter code; the number for R; 11 for M and I
    std::int16_t type_code2 = 0;  ///< type letter code for A and B; 2 or 1 for I
    std::int32_t type_fuse = 0;
    std::int16_t input1_node = 0;
    std::int16_t input2_node = 0;
    std::int16_t mode_node =
        0;  ///< the feedback node as read for type codes 4 and 7, else -1; the I pair's value
    std::int16_t feedback_node = 0;
    std::int16_t inverted_feedback_node = 0;
    std::int16_t clock_node = 0;
    std::int16_t preset_node = 0;
    std::int16_t preset_sync = 0;  ///< A 1, S 0, E 2
    std::int16_t reset_node = 0;
    std::int16_t reset_sync = 0;   ///< A 1, S 0, E 2
    std::int32_t bypass_fuse = 0;  ///< a fuse for P E A D; the count n of select fuses for M I
    std::int16_t bypass_sense =
        0;  ///< R 0 / N 1 for P E A D; the value after the select fuses for M I
    std::int16_t load_flag = 0;              ///< N 0, T 1, E 2
    std::int16_t load_node = 0;              ///< -1 for N
    std::int16_t load_sync = 0;              ///< A 1, S 0
    std::vector<std::int32_t> select_fuses;  ///< n fuses, M and I
    std::vector<std::uint8_t> select_types;  ///< 2^n type letter codes, M and I
};

/// The output enable of an output part.
struct device_enable {
    std::int16_t kind = 0;  ///< T 0, F 1, O 2
    std::int32_t fuse = 0;
    std::int16_t enable_class = 0;  ///< N 0, Y 1, E 2, A 4
    std::int16_t inverted = 0;      ///< I 1, N 0
    std::int32_t pin = 0;           ///< the enable pin or node
};

/// The polarity option of an output part.
struct device_polarity {
    std::int16_t polarity_class = 0;  ///< N 0, Y 1, P 2, B 3, A 4, E 5
    std::int32_t fuse = 0;
    std::int16_t flag = 0;  ///< I 0, N 1
};

/// The input columns of a pin in the AND arrays.
struct device_input {
    std::int32_t positive_column =
        0;  ///< 32 bits in a two-value input part: a PROM address weight may be 32768
    std::int16_t negative_column = 0;
    std::int16_t third_column = 0;  ///< -1 after a two-value input part
    device_register reg;            ///< the input register (the first connection)
};

/// The output part of a pin or node. An A record holds its second input
/// here: the register in `reg`, the three columns in term_code, term_count
/// and term_count2.
struct device_output {
    std::int16_t source = 0;  ///< T 0 product terms, F 1 a fixed fuse, O 2 an OR plane
    std::int32_t first_term_fuse = 0;
    std::int32_t second_term_fuse = 0;
    device_register reg;         ///< the second connection
    std::int16_t term_code = 0;  ///< output letter's code
    std::int16_t term_count = 0;
    std::int16_t term_count2 = 0;
    std::int32_t alt_fuse[4] = {};
    std::int16_t alt_pin[2] = {};
    device_enable enable;
    device_polarity polarity;
};

/// One pin or buried node. `kind` is the record letter's code: I 1, O 2,
/// P 3, C 4, G 5, V 6, E 7, X 8, K 9, B 10, F 12, S 13, D 15, L 16, R 17,
/// M 18, Q 19, A 20, T 21, H 22, J 23.
struct device_pin {
    std::int16_t kind = 0;
    std::int16_t level = 0;      ///< 0 pin, 2 node, 1 a pin of the A list
    std::int16_t owner_pin = 0;  ///< H records
    device_input input;
    device_output output;
    std::int32_t feedback_fuse[3] = {};  ///< F J L M Q records; S: the two select fuses
    std::int16_t select_default = 0;     ///< S records
    std::int16_t mux_node[4] = {};       ///< S records: the signal of each selection
    std::optional<std::string> name;     ///< from the N list
    std::int16_t extra = 0;              ///< the block number before the record's letter, else 0
    std::int32_t line = 0;               ///< the description line its record starts on

    /// R 0 / N 1 of J L M Q records (the second mux_node place).
    std::int16_t& feedback_sense() { return mux_node[1]; }
    [[nodiscard]] std::int16_t feedback_sense() const { return mux_node[1]; }
    /// The pin a B C K clock pin is paired with (the fourth mux_node place).
    std::int16_t& clock_number() { return mux_node[3]; }
    [[nodiscard]] std::int16_t clock_number() const { return mux_node[3]; }
};

/// One switch of a block: n select fuses choose one of 2^n signals for the
/// block node.
struct device_block_entry {
    std::int16_t fuse_count = 0;        ///< n
    std::vector<std::int32_t> fuses;    ///< n fuses
    std::int16_t chosen = 0;            ///< the word after n: the choice taken, 0 none
    std::vector<std::int16_t> choices;  ///< 2^n signals, one per fuse combination
    std::int16_t block_node = 0;
    std::int32_t line = 0;  ///< the description line the entry starts on
};

/// A switch-matrix block, present with attribute 0x10.
struct device_block {
    std::int16_t entry_count = 0;
    std::vector<device_block_entry> entries;
};

/// The device being worked on. Invariants after a read: arrays.size() ==
/// array_count, pins.size() == pin_count + node_count (pins first; pin p is
/// pins[p - 1]), blocks.size() == block_count.
struct device_desc {
    std::string title;            ///< up to 127 characters
    std::string short_name;       ///< up to 8 characters from the revision header
    std::int16_t format = 0;      ///< format version 1 or 2; 0 for NOPAL
    char kind = 0;                ///< 'F' FPLA, 'P' PAL, 'R' PROM
    std::int32_t fuse_count = 0;  ///< every fuse number is below it
    std::int16_t array_count = 0;
    std::vector<device_array> arrays;
    std::uint32_t attributes = 0;  ///< device_attribute bits and others
    std::int16_t pin_count = 0;
    std::int16_t node_count = 0;
    std::int16_t third_count = 0;  ///< added to pin_count by the programs' own tables
    std::vector<device_pin> pins;
    /// Up to 63 characters each, present with attributes 0x1, 0x2, 0x8.
    std::array<std::optional<std::string>, 3> strings;
    std::int16_t block_count = 0;
    std::vector<device_block> blocks;  ///< attribute 0x10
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
/// lists, arrays, blocks, strings. Nothing of the released device stays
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
    std::optional<std::int32_t> fuse_number;  ///< Error 30: the number out of range
    std::int32_t fuse_count = 0;              ///< Error 30: the device's fuse count
};

/// Reads one description from `next` into `out`. `own_file` says the text is
/// a file of its own (its end ends it); else it is a library member, whose
/// running into the end is Error 14. Returns the fault, or none.
[[nodiscard]] std::optional<devfile_fault> devfile_read(const devfile_source& next, bool own_file,
                                                        device_desc& out);

/// Reports a fault as the reader does when it stops a program: Device File
/// Error N with the line and column, the file and the name of the device
/// being opened and what is wrong, then exit code 1 (Fatal Error 36: exit
/// code 2).
[[noreturn]] void devfile_report(const devfile_fault& fault);

/// What is wrong for Device File Error `code`, as the messages say it.
[[nodiscard]] std::string devfile_fault_text(const devfile_fault& fault);

/// A pin or node entry that does not fit its device.
struct devfile_entry_fault {
    int code = 0;       ///< the Device File Error number (devfile_entry_code)
    int pin = 0;        ///< the entry's signal number; 0 for none (a block table switch)
    bool node = false;  ///< a buried node, not a pin
    int line = 0;       ///< the line its record starts on
    std::string text;
};

/// Checks every entry of `d` against its own device: each product-term
/// group, enable term, input column, fuse and signal number an entry names
/// must lie inside the device's arrays, fuse count and signal table, term
/// groups must not overlap, and the fuses and registers an entry needs must
/// be there. Returns the first fault, or none. NOPAL and PROM address
/// weights are not checked.
[[nodiscard]] std::optional<devfile_entry_fault> devfile_check_entries(const device_desc& d);

/// Reports an entry fault of the device last opened, as devfile_report
/// does, naming the pin or node; exit code 1.
[[noreturn]] void devfile_report_entry(const devfile_entry_fault& fault);

/// Reports that the device last opened belongs by its title (or an
/// attribute bit) to a family that the programs adapt by fixed fuse or
/// signal numbers, while its entries do not give what one of those numbers
/// needs: Device File Error 47 naming the file, the device and `text`;
/// exit code 1.
[[noreturn]] void devfile_report_family(const std::string& text);

/// Device File Errors of the reader that the text names no number for.
enum devfile_extra_code : int {
    devfile_bad_i_pair = 21,  ///< the fuse of an I connection not followed by I or B
    devfile_bad_count = 22,   ///< a count negative or beyond what the record can hold
};

/// Device File Errors of entries that do not fit their device.
enum devfile_entry_code : int {
    devfile_term_outside = 40,    ///< a term group or enable term outside the AND arrays
    devfile_terms_overlap = 41,   ///< two term groups share rows
    devfile_column_outside = 42,  ///< an input column outside the AND arrays
    devfile_signal_outside = 43,  ///< a signal number outside the signal table
    devfile_fuse_missing = 44,    ///< a fuse the entry needs is not given
    devfile_entry_unusable = 45,  ///< an entry the programs cannot use as it stands
    devfile_block_outside = 46,   ///< a block number or a switch outside the tables
    devfile_family_misfit = 47,   ///< a family's fixed fuse or signal numbers outside the device
};
