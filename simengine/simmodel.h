// simengine/simmodel.h: the simulation model, its fuse store and its run state.
//
// Both simulators evaluate one in-memory model of a programmed device. A
// front end builds it (from a device and a JEDEC fuse map, or from a PLA),
// then hands it to the engine (siminit.h), which completes it, evaluates it
// for every test vector and writes the report. The engine never looks at
// the device library or the PLA: everything it needs is here.
//
// Signals are the pins and buried nodes of the device, numbered from 1 to
// the signal count; the per-signal tables are indexed from 0 (signal number
// minus 1). Term lists, registers, feedback fields and vector columns refer
// to signals by number.
//
// Registered outputs, feedback and polarity, as the engine reads them:
// - a driven signal (`kind` not 0) gets an output letter 'H', 'L' or 'Z'
//   from `output` (0 or 1), inverted when `polarity` is INVERT, 'Z' (or 'L'
//   for wired kind 1) while its OE list is 0;
// - `output` is the register's state when `bypass` is 0, else the OR sum;
// - `fbq`, `fbqn`, `fbd` name the signals whose levels carry Q, not Q and
//   the OR sum back into the AND array; `fbp` the signal that carries the
//   pin's level (negative: the signal's own level is not updated either).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// Register types. The numbers are the model's codes, which the builders
/// produce and the dump prints; 9, 10 and 15 are not simulated.
enum class reg_kind : int {
    comb = 0,
    dff = 1,
    tff = 2,
    jkff = 3,
    jkdff = 4,
    rsff = 5,
    raff = 6,
    lff = 7,
    vxff = 8,
    gff = 11,
    lhff = 12,
    dffa = 13,
    lhffa = 14,
    peel = 16,
    maxff = 17,
    lffa = 18,  ///< LFF whose latched value is the pin's level (no dump name)
};

/// How a term list is finished (the codes are the model's).
enum class out_kind : int { unused = 0, normal = 1, invert = 2, exor = 3, nxor = 4 };

/// Where a term list's value comes from (the codes are the model's; 1, 2,
/// 4 and 12 are never evaluated).
enum class array_kind : int {
    na = 0,
    pal = 2,
    fpla = 3,
    share = 4,
    gnd = 5,
    pwr = 6,
    pin = 7,
    pinand = 8,
    and2 = 9,
    or2 = 10,
    prom = 11,
    pinxor = 12,
    list = 13,
};

/// Dynamic conversion of a PEEL register.
enum class dyn_kind : int { none = 0, d_to_jk = 1, jk_to_d = 2, d_to_t = 3, t_to_d = 4 };

/// The ten term lists of a signal, in the model's order.
enum class term_slot : int { or_sum = 0, oe, ar, ap, al, sr, sp, sl, ck, ce };
inline constexpr int term_slot_count = 10;

/// One bit per fuse, fuse n in bit n % 8 of byte n / 8. A bit holds the
/// complement of the fuse's value, so a zeroed store reads 1 everywhere.
/// Value 1 means the column takes part in the term (in an OR plane: the
/// term drives the output). The JEDEC character '0' is value 1.
struct fuse_store {
    std::int32_t fuse_count = 0;
    std::vector<std::uint8_t> bytes;  ///< fuse_count / 8 + 2 bytes
};

/// Allocates a zeroed store for `fuse_count` fuses (every fuse reads 1).
void fuse_store_alloc(fuse_store& store, std::int32_t fuse_count);
/// The value of fuse `n`, 0 or 1. A fuse outside the store's bytes is an
/// internal error (exit 2).
[[nodiscard]] int fuse_get(const fuse_store& store, std::int32_t n);
/// Sets fuse `n`: value 1 gives 1, any other value 0. Outside the store's
/// bytes: internal error.
void fuse_set(fuse_store& store, std::int32_t n, int value);

/// A product term: one row of an AND array.
struct sim_term {
    std::int32_t first_fuse = 0;  ///< column k is fuse first_fuse + k
    int connected = 0;            ///< fuses of the row whose value is 1
    int width = 0;                ///< fuses (columns) in the row
    int mark = 0;                 ///< builder mark
    int used = 0;                 ///< 1: evaluated in every pass
    int value = 0;                ///< 0 or 1
    int array = 0;                ///< 1-based number of the array holding the row
};

/// One AND array; the arrays partition the term table in order.
struct sim_array {
    int type = 1;        ///< 1 ordinary AND array, 2 PROM address decoder
    int first_term = 0;  ///< term indexes, inclusive
    int last_term = -1;
};

/// The AND-array columns that carry one signal.
struct sim_input {
    int norm = -1;  ///< true column; negative: none
    int norm_used = 0;
    int inv = -1;  ///< complement column; negative: none (-2: no true column either)
    int inv_used = 0;
    int array = 0;  ///< 0 all four quadrants, 1 to 4 one quadrant
};

/// A term list: one sum or control term of a signal. For FPLA and LIST
/// lists `terms` holds num1 indexes of the first group, then num2 of the
/// second; other kinds use num1/num2 as signal numbers or counts.
struct sim_sum {
    out_kind out = out_kind::unused;
    array_kind arr = array_kind::na;
    int num1 = 0;
    int num2 = 0;
    int value = 0;
    std::vector<int> terms;
    int stPT1 = 0;
    int stPT2 = 0;
    std::int32_t share = 0;  ///< the output's column within a PROM word or OR row
};

/// The register of a signal.
struct sim_reg {
    reg_kind type = reg_kind::comb;
    int in1 = 0;  ///< J/S input signal (JK and RS types)
    int in2 = 0;  ///< K/R input signal
    int fc = 0;   ///< signal whose output selects the dynamic mode; 0 none
    dyn_kind dyn = dyn_kind::none;
    int state = 0;
    int prev_clock = 0;
    int power_up = 0;
};

/// One signal (pin or node).
struct sim_pin {
    int kind = 0;                          ///< 0: no driver of its own
    out_kind polarity = out_kind::normal;  ///< INVERT inverts the driver
    int wired = 0;                         ///< wired output kind 0, 1 or 2
    int output = 0;
    int bypass = 0;
    int fbq = 0, fbqn = 0, fbd = 0, fbp = 0;
    std::unique_ptr<sim_reg> reg;
    std::array<std::unique_ptr<sim_sum>, term_slot_count> sums;

    [[nodiscard]] sim_sum* list(term_slot s) const { return sums[static_cast<int>(s)].get(); }
    [[nodiscard]] std::unique_ptr<sim_sum>& slot(term_slot s) { return sums[static_cast<int>(s)]; }
};

/// A switch-matrix block: per entry the selected input signal, the logic
/// block node it feeds and that node's columns in the block's own vector.
struct sim_block {
    std::vector<int> selected;
    std::vector<int> node;
    std::vector<int> true_column;
    std::vector<int> complement_column;  ///< negative: none
};

/// Device switches, set by the builder.
struct sim_switches {
    int quad_by_input = 0;  ///< columns belong to one of four arrays by input
    int quad_by_array = 0;  ///< array i reads quadrant vector i % 4
    int pin_fb_oe = 0;      ///< pin feedback forced while the output is enabled
    int function_gen = 0;   ///< function-generator inputs
    int counter_a = 0;
    int counter_b = 0;
    int counter_c = 0;
    int hook = 0;           ///< per-signal hook (does nothing)
    int counter_clock = 0;  ///< clock signal of counter peripherals B and C
};

/// Trace modes and levels (the codes are the engine's).
enum class trace_mode : int { none = 0, pins = 1, macro = 3, wave = 4, table = 5 };
enum class trace_level : int { brief = 0, clock = 1, detail = 2 };

/// Engine options, read from the command line by sim_options (getcmdp.h).
struct sim_settings {
    int unknown_value = 0;  ///< -X: level of an input with an unknown letter
    int float_value = 1;    ///< -Z: level of an input given 'F' or 'Z'
    char power_up = 0;      ///< -initial: 'H', 'L', or the front end's default
    char debug = ' ';       ///< --a, --b, --c: 'a', 'b', 'c'; ' ' none
    trace_mode mode = trace_mode::table;
    trace_level level = trace_level::brief;
    int graphics = 1;     ///< 0 after "ascii"
    int break_first = 0;  ///< 0: open
    int break_last = 0;   ///< 0: open
    trace_mode mode_outside = trace_mode::table;
    trace_mode mode_inside = trace_mode::table;
};

/// Where the vectors come from; the values are burnrun's switch.
enum class vec_source : int { table = 0, file = 1 };

/// The most vectors a JEDEC file holds: the vector numbers of its V fields
/// and its QV count are 16-bit numbers. burnmap writes no more than this
/// (its jedec_vector_limit), so every file it writes is read back whole.
constexpr int sim_vector_limit = 65535;

/// Vectors stored from a JEDEC file's V fields: row n holds vector n, one
/// letter per device pin. The pin-use marks tell the default trace choice
/// which pins are driven (1), compared (2) or clocked (4). The table grows
/// with the vectors stored, so a large QV value allocates nothing.
struct vec_table {
    int pin_count = 0;
    int slot_count = sim_vector_limit + 1;  ///< rows a vector may use (QV + 1)
    int rows = 0;                           ///< rows allocated; 0 before the first vector
    std::vector<char> letters;              ///< rows x pin_count
    int vector_count = 0;                   ///< largest vector number stored
    std::vector<int> pin_use;               ///< pin_count marks, index pin - 1
};

/// The vector-file reader's state.
struct tmv_reader {
    std::istream* stream = nullptr;
    int c = -1;    ///< current character; -1 at the end
    int line = 1;  ///< the line of the current character
    int in_section = 0;
    int trace_seen = 0;
    std::vector<int> columns;               ///< signal per column, 0 unmatched
    std::vector<std::string> column_names;  ///< the names of the S record
    int input_count = 0;
    std::optional<std::string> description;  ///< the last D text, until shown
};

/// The one-hot state group that "@name" in the vectors sets.
struct state_group {
    std::vector<int> indexes;  ///< signal numbers minus 1
    std::string name;
};

/// Counter peripherals of three special devices.
struct sim_counters {
    int a = 0, a_clock = 0;
    int b = 0, b_clock = 0;
    int c = 0, c_clock = 0;
};

/// The run state, built by sim_init and released by sim_release.
struct sim_run_state {
    std::vector<sim_sum*> sums;         ///< every live term list, in order
    std::vector<std::uint8_t> columns;  ///< main input-column vector
    std::array<std::vector<std::uint8_t>, 4> quadrants;
    std::vector<std::vector<std::uint8_t>> block_columns;
    int prom_address = 0;
    // per-signal strings, index signal number - 1
    std::string out_letters;
    std::string levels;
    std::string vec_letters;
    std::string exp_letters;
    std::string applied;
    std::string shown;
    int changed = 0;
    int passes = 0;
    int pass_limit = 128;
    std::vector<int> trace;  ///< trace signal numbers (999: gap)
    bool trace_allocated = false;
    int default_signals = 1;
    int vector_number = 0;
    int vector_count = 0;  ///< vectors read from a file
    int passed = 0;
    int compared = 0;  ///< expected letters compared in the whole run
    int vector_passed = 0;
    trace_mode mode = trace_mode::none;  ///< of the current vector
    int previous_mode = -1;
    int header_needed = 1;
    int table_last_vector = 0;
    int wave_last_vector = 0;
    int clock_pulse = 0;
    int clock_edge = 0;
    int preload = 0;
    int load_warned = 0;
    std::array<std::string, 8> glyphs;
    std::string line;  ///< a trace line being formatted
};

/// What the evaluation prepares once per model (the fuse store, the
/// inputs and the term lists do not change while the vectors run): every
/// product term as a word-wide mask over the input columns (bit k of a
/// term's words is 1 when the fuse of its column k has value 1), so a term
/// is one AND per 64 columns; the columns each signal's level writes; and,
/// per array, the columns its terms were last evaluated on, so an array
/// whose columns did not change keeps its terms' values. Cleared by the
/// initialisation.
struct eval_core {
    bool built = false;
    std::vector<std::uint64_t> words;              ///< the terms' masks, one after another
    std::vector<std::size_t> first;                ///< per term its first word; one more at the end
    std::vector<std::uint64_t> columns;            ///< a column vector packed
    std::vector<std::vector<std::uint64_t>> last;  ///< per array, as last evaluated
    std::vector<std::vector<int>> used;            ///< per array, its used terms
    bool sums_current = false;  ///< every term list evaluated since the core was made
    /// Per signal the columns of the main vector its level writes (true,
    /// complement; -1 none), without quadrants and switch-matrix blocks.
    std::vector<std::array<int, 2>> writes;
    bool plain = false;  ///< neither quadrants nor blocks: `writes` serves
    /// The feedback and level fields of every signal name signals (checked
    /// once), so the level updates of a pass need no check.
    bool checked_levels = false;
    /// Plain and checked: levels write `columns` (packed) directly, and a
    /// pass walks the tables below in place of every signal.
    bool direct = false;
    /// Per term the term lists of terms alone (indexes into the run's sums)
    /// that read it; such a list is evaluated again only when one of its
    /// terms changed, the others in every pass.
    std::vector<std::vector<int>> term_sums;
    std::vector<int> other_sums;
    std::vector<int> dirty_sums;
    std::vector<std::uint8_t> dirty;  ///< per sum: in `dirty_sums`
    std::vector<int> registers;       ///< signals with a register, in order
    /// Per signal (in order) what the drivers and the level updates read.
    struct signal_step {
        int number;
        sim_pin* pin;
        const sim_sum* oe;
        const sim_sum* or_sum;
        bool own_level;  ///< the signal's own level follows its pin
    };
    std::vector<signal_step> steps;
    std::vector<int> drivers;  ///< indexes into `steps` of signals with a driver
    /// Per signal the level its columns hold (-1: not written yet); kept
    /// only when no two signals write one column (`own_columns`).
    std::vector<std::int8_t> written;
    bool own_columns = false;
    /// Settled states: per state an evaluation starts from (everything it
    /// reads) the state it settled in, kept for evaluations that wrote
    /// nothing to the report, at most `settled_limit` of them.
    struct view_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
    };
    enum class field_kind : std::uint8_t { letter, small, number, word };
    struct field_change {
        void* field;
        field_kind kind;
        std::uint64_t value;
    };
    /// A settled state: the fields that changed, or (`full`) all of it.
    struct state_change {
        std::vector<field_change> changes;
        bool full = false;
        std::string state;
        int passes = 0;
    };
    bool recall = false;
    std::unordered_map<std::string, state_change, view_hash, std::equal_to<>> settled;
    std::string start;   ///< the key of the current vector's starting state
    std::string before;  ///< its whole starting state
    std::string end;     ///< a settled state being stored
    std::size_t state_bytes = 0;
    int events = 0;  ///< report lines and failed vectors of the evaluation
};

/// Marker in the trace list for the place of a "->".
inline constexpr int trace_gap = 999;

/// The model of one run.
struct sim_model {
    int signal_count = 0;
    int device_pin_count = 0;
    int compared_count = 0;
    std::vector<std::string> signal_names;      ///< 0 to signal_count (0 empty)
    std::vector<std::string> device_pin_names;  ///< 0 to device_pin_count

    // Report identification, set by the front end.
    std::string part_name;
    std::string header_text;
    std::string input_name;
    std::string vector_name;  ///< empty when the vectors come with the fuse map
    std::int64_t start_time = 0;

    fuse_store fuses;
    std::vector<sim_term> terms;
    std::vector<sim_array> arrays;
    int column_count = 0;           ///< columns 0 to column_count in every vector
    std::vector<sim_input> inputs;  ///< one per signal
    std::vector<sim_pin> pins;      ///< one per signal
    std::vector<sim_block> blocks;
    state_group one_hot;
    sim_switches switches;

    sim_settings options;
    vec_source source = vec_source::file;
    vec_table table;
    tmv_reader reader;
    sim_counters counters;
    sim_run_state run;
    eval_core core;
    std::FILE* report = nullptr;  ///< opened by the front end
    int run_failed = 0;           ///< the front end's exit code 1

    [[nodiscard]] sim_pin& pin(int number) { return pins[static_cast<std::size_t>(number - 1)]; }
    [[nodiscard]] const sim_pin& pin(int number) const {
        return pins[static_cast<std::size_t>(number - 1)];
    }
    [[nodiscard]] bool is_signal(int number) const { return number >= 1 && number <= signal_count; }
};

/// Sizes the signal tables: `signals` signals and inputs, names 0 to the
/// counts (empty), every input without columns.
void sim_model_size(sim_model& m, int signals, int device_pins);
