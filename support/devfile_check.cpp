// support/devfile_check.cpp: device entries checked against their device.
//
// The reader takes every number of a description as it stands; only the
// fuse numbers it reads as fuses are bounded (by the fuse count). Whether
// the numbers of one pin or node entry fit the rest of the device is checked
// here, once the whole description is read: the product-term groups and
// enable terms an entry names lie inside an AND array and start at a row,
// no two entries' groups share rows, its input columns lie inside the AND
// arrays, its signal numbers inside the signal table, and the fuses and
// registers it needs are given. An entry that passes can be built into the
// programs' models without reading outside the device.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devfile.h"

namespace {

// A run of product-term rows an entry claims.
struct term_run {
    std::int32_t first = 0;  ///< fuse of its first row
    int rows = 0;
    int pin = 0;
    int array = 0;        ///< index of the array that holds it
    bool enable = false;  ///< an enable term (one row)
};

bool is_and_array(const device_array& a) { return a.code >= array_R && a.code <= array_W; }

bool has_input_part(int kind) {
    switch (kind) {
    case pin_I:
    case pin_P:
    case pin_B:
    case pin_F:
    case pin_D:
    case pin_L:
    case pin_R:
    case pin_M:
    case pin_Q:
    case pin_T:
    case pin_A: return true;
    default: return false;
    }
}

bool has_output_part(int kind) {
    switch (kind) {
    case pin_O:
    case pin_P:
    case pin_D:
    case pin_F:
    case pin_H:
    case pin_J:
    case pin_L:
    case pin_M:
    case pin_Q:
    case pin_R:
    case pin_T: return true;
    default: return false;
    }
}

// Term codes whose alternative pins name signals (the others hold flags or,
// for steered clusters, raw numbers).
bool alt_pins_are_signals(int code) {
    return code != term_NORM && code != term_XOR && code != term_STEER;
}

class checker {
public:
    explicit checker(const device_desc& d) : d_(d) {
        signals_ = d.pin_count + d.node_count;
        for (const device_array& a : d.arrays) {
            if (is_and_array(a)) width_ = std::max(width_, static_cast<int>(a.and_step));
        }
    }

    std::optional<devfile_entry_fault> run() {
        for (int n = 1; n <= signals_ && static_cast<std::size_t>(n) <= d_.pins.size(); ++n) {
            check_entry(n, d_.pins[static_cast<std::size_t>(n - 1)]);
            if (fault_) return fault_;
        }
        check_overlaps();
        check_blocks();
        return fault_;
    }

private:
    const device_desc& d_;
    int signals_ = 0;
    int width_ = 0;  ///< AND-array columns: the widest AND step
    std::vector<term_run> runs_;
    std::optional<devfile_entry_fault> fault_;
    const device_pin* current_ = nullptr;
    int current_pin_ = 0;

    // The first fault found is kept.
    [[gnu::format(printf, 4, 0)]] void record(int code, int line, const char* format,
                                              std::va_list args) {
        if (fault_) return;
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        fault_ = devfile_entry_fault{code, current_pin_, current_pin_ > d_.pin_count, line, text};
    }

    [[gnu::format(printf, 3, 4)]] void fail(int code, const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        record(code, current_ != nullptr ? current_->line : 0, format, args);
        va_end(args);
    }

    // Error 46 at a line of the block table.
    [[gnu::format(printf, 3, 4)]] void fail_at(int line, const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        record(devfile_block_outside, line, format, args);
        va_end(args);
    }

    void check_entry(int n, const device_pin& p) {
        current_ = &p;
        current_pin_ = n;
        if (p.extra < 0 || (p.extra > 0 && p.extra >= d_.block_count)) {
            fail(devfile_block_outside, "its block %d is not one of the %d of the block table",
                 p.extra, d_.block_count);
        }
        if (has_input_part(p.kind)) check_columns(p);
        if (p.kind == pin_A) {
            check_column(p.output.term_code, "second input's true");
            check_column(p.output.term_count, "second input's complement");
            check_column(p.output.term_count2, "second input's third");
            return;
        }
        if (p.kind == pin_H && (p.owner_pin < 0 || p.owner_pin > signals_))
            fail(devfile_signal_outside, "its owner %d is not a pin or node", p.owner_pin);
        if (p.kind == pin_F) check_feedback_fuses(p);
        if (p.kind == pin_S && p.feedback_fuse[0] < 0)
            fail(devfile_fuse_missing, "the multiplexer names no select fuse");
        if (!has_output_part(p.kind)) return;
        check_output(p.output);
        check_register(p.output.reg);
        if (p.output.reg.reg_class == reg_R)
            fail(devfile_entry_unusable, "its register is an input register (R)");
        // L, M and R cells switch their feedback between the pin and the
        // register's feedback node.
        const bool switched = p.kind == pin_L || p.kind == pin_M || p.kind == pin_R;
        const device_register& r = p.output.reg;
        if (switched && r.reg_class != reg_N && r.feedback_node <= 0 &&
            r.inverted_feedback_node <= 0)
            fail(devfile_signal_outside, "its register names no feedback node to switch to");
    }

    void check_column(int c, const char* which) {
        if (d_.kind == device_PROM || width_ == 0) return;  // PROM columns are address weights
        if (c != -1 && (c < 0 || c >= width_)) {
            fail(devfile_column_outside, "its %s column %d is outside the %d columns of the arrays",
                 which, c, width_);
        }
    }

    void check_columns(const device_pin& p) {
        check_column(p.input.positive_column, "true");
        check_column(p.input.negative_column, "complement");
        check_column(p.input.third_column, "third");
    }

    // A signal number: none (0 or below, a negative one naming the inverted
    // signal where a list reads it) or a pin or node.
    void check_signal(int n, const char* which) {
        if (n > signals_ || -n > signals_)
            fail(devfile_signal_outside, "its %s %d is not a pin or node", which, n);
    }

    // The register of an output part, which the programs configure (an
    // input register only passes its input on).
    void check_register(const device_register& r) {
        if (r.reg_class == reg_N || r.reg_class == reg_R) return;
        check_signal(r.input1_node, "input node");
        check_signal(r.input2_node, "second input node");
        check_signal(r.mode_node, "mode node");
        check_signal(r.clock_node, "clock node");
        check_signal(r.preset_node, "preset node");
        check_signal(r.reset_node, "reset node");
        if (r.load_flag != load_N) check_signal(r.load_node, "load node");
        for (int fb :
             {static_cast<int>(r.feedback_node), static_cast<int>(r.inverted_feedback_node)}) {
            if (fb < -1 || fb > signals_)
                fail(devfile_signal_outside, "its register's feedback node %d is not a pin or node",
                     fb);
        }
        // Combinatorial (C) and V are choices of a select register only.
        const bool selects = r.reg_class == reg_M || r.reg_class == reg_I;
        const bool typed = r.reg_class == reg_A || r.reg_class == reg_B;
        for (int type :
             {static_cast<int>(r.type_code), typed ? static_cast<int>(r.type_code2) : 0}) {
            if (!selects && (type == type_C || type == type_V)) {
                fail(devfile_entry_unusable,
                     "its register's type %c is a choice of a select register only",
                     type == type_C ? 'C' : 'V');
            }
        }
        const bool bypassed = r.reg_class == reg_P || r.reg_class == reg_E ||
                              r.reg_class == reg_A || r.reg_class == reg_D;
        if (bypassed && r.bypass_fuse <= 0)
            fail(devfile_fuse_missing, "its register names no bypass fuse");
        // Class E reads the two fuses after its bypass fuse.
        if (r.reg_class == reg_E && r.bypass_fuse > 0 && r.bypass_fuse + 3 >= d_.fuse_count) {
            fail(devfile_fuse_missing, "its register's fuses %d and %d pass the fuse count %d",
                 static_cast<int>(r.bypass_fuse + 2), static_cast<int>(r.bypass_fuse + 3),
                 static_cast<int>(d_.fuse_count));
        }
    }

    // The layouts of an F record's three feedback fuses that need a fuse.
    void check_feedback_fuses(const device_pin& p) {
        const std::int32_t f0 = p.feedback_fuse[0], f1 = p.feedback_fuse[1],
                           f2 = p.feedback_fuse[2];
        const bool three = f0 > 0 && f1 > 0 && f2 > 0 && f0 != f1 && f1 != f2;
        if (three) return;
        if (f0 == f1 && (f1 <= 0 || f2 <= 0)) {
            fail(devfile_fuse_missing,
                 "its feedback fuses %d %d %d: a shared first fuse needs the second and third",
                 static_cast<int>(f0), static_cast<int>(f1), static_cast<int>(f2));
        } else if (f0 != f1 && f0 == -f1 && f2 <= 0) {
            fail(devfile_fuse_missing,
                 "its feedback fuses %d %d %d: a two-way first fuse needs the third",
                 static_cast<int>(f0), static_cast<int>(f1), static_cast<int>(f2));
        }
    }

    void check_output(const device_output& out) {
        const int code = out.term_code;
        if (alt_pins_are_signals(code)) {
            check_signal(out.alt_pin[0], "neighbour");
            if (code != term_ELECT) check_signal(out.alt_pin[1], "second neighbour");
        }
        if (code == term_PIN) check_register_input_pin(out);
        if (code == term_PXOR && out.alt_fuse[0] <= 0)
            fail(devfile_fuse_missing, "its XOR terms name no select fuse");
        if (code == term_XOR && out.source == source_terms && out.first_term_fuse < 0 &&
            d_.kind != device_PROM)
            fail(devfile_fuse_missing, "its XOR terms name no first term");
        const device_enable& e = out.enable;
        if (e.enable_class == enable_E || e.enable_class == enable_A)
            check_signal(e.pin, "enable pin");
        if (e.enable_class == enable_A && e.kind == source_fuse)
            fail(devfile_entry_unusable, "its enable by a pin and a term names a fuse, not a term");
        if (d_.kind == device_PROM) return;
        if (e.kind == source_terms && (e.enable_class == enable_Y || e.enable_class == enable_A))
            add_run(e.fuse, 1, true, "enable term");
        if (out.source != source_terms || out.first_term_fuse < 0) return;
        int rows = out.term_count;
        if (code == term_XOR) rows += out.term_count2;
        if (code == term_PXOR && out.alt_pin[0] <= 0) rows += out.term_count;
        add_run(out.first_term_fuse, rows, false, "terms");
        switch (code) {
        case term_ALLOC:
            add_run(out.second_term_fuse, out.term_count, false, "second terms");
            break;
        case term_ELECT:
        case term_REGION:
        case term_TWO_RUNS:
            add_run(out.second_term_fuse, out.term_count2, false, "second terms");
            break;
        default: break;
        }
    }

    // A register fed from a pin (term type PIN) takes over that pin's input
    // register when the pin is an input.
    void check_register_input_pin(const device_output& out) {
        if (out.reg.reg_class == reg_N) {
            fail(devfile_entry_unusable, "its register input from a pin needs a register");
            return;
        }
        const int source = out.alt_pin[0];
        if (source < 1 || source > signals_) return;
        const device_pin& q = d_.pins[static_cast<std::size_t>(source - 1)];
        const bool input = q.kind == pin_I || q.kind == pin_A || q.kind == pin_B;
        if (input && q.input.reg.reg_class == reg_N) {
            fail(devfile_entry_unusable, "its register input, %s %d, has no input register",
                 source <= d_.pin_count ? "pin" : "node", source);
        }
    }

    // A run of `rows` rows from fuse `first`: inside one AND array, from the
    // start of a row.
    void add_run(std::int32_t first, int rows, bool enable, const char* what) {
        if (fault_) return;
        if (rows < 0) {
            fail(devfile_term_outside, "its %s count %d is negative", what, rows);
            return;
        }
        for (std::size_t k = 0; k < d_.arrays.size(); ++k) {
            const device_array& a = d_.arrays[k];
            if (first < a.first_fuse || first > a.last_fuse) continue;
            if (!is_and_array(a) || a.columns <= 0) break;
            const std::int32_t offset = first - a.first_fuse;
            if (offset % a.columns != 0) {
                fail(devfile_term_outside, "fuse %d of its %s is not the start of a row",
                     static_cast<int>(first), what);
                return;
            }
            const std::int64_t row = offset / a.columns;
            if (row + rows > a.rows) {
                fail(devfile_term_outside, "its %d %s from row %d run past the %d rows of array %d",
                     rows, what, static_cast<int>(row), static_cast<int>(a.rows),
                     static_cast<int>(k + 1));
                return;
            }
            if (rows > 0) runs_.push_back({first, rows, current_pin_, static_cast<int>(k), enable});
            return;
        }
        fail(devfile_term_outside, "fuse %d of its %s is not in an AND array",
             static_cast<int>(first), what);
    }

    // Every switch of the block table feeds a node with input columns,
    // chooses among pins and nodes (0: none) and has taken one of its
    // choices, counted from 1, or none (0).
    void check_blocks() {
        for (std::size_t b = 0; b < d_.blocks.size() && !fault_; ++b) {
            const device_block& block = d_.blocks[b];
            for (std::size_t e = 0; e < block.entries.size() && !fault_; ++e) {
                const device_block_entry& entry = block.entries[e];
                const int node = entry.block_node;
                const bool signal = node >= 1 && node <= signals_;
                current_ = nullptr;
                current_pin_ = signal ? node : 0;
                const std::string where = "block " +
                                          std::string(1, static_cast<char>('A' + b % 26)) +
                                          " PLB " + std::to_string(e);
                if (!signal) {
                    fail_at(entry.line, "%s feeds %d, not a pin or node", where.c_str(), node);
                } else if (!has_input_part(d_.pins[static_cast<std::size_t>(node - 1)].kind)) {
                    fail_at(entry.line, "%s feeds it, and it has no input columns", where.c_str());
                }
                const int choices = static_cast<int>(entry.choices.size());
                if (entry.chosen < 0 || entry.chosen > choices) {
                    fail_at(entry.line, "%s has taken choice %d of its %d", where.c_str(),
                            entry.chosen, choices);
                }
                for (std::size_t k = 0; k < entry.choices.size() && !fault_; ++k) {
                    const int choice = entry.choices[k];
                    if (choice < 0 || choice > signals_) {
                        fail_at(entry.line, "%s chooses %d, not a pin or node", where.c_str(),
                                choice);
                    }
                }
            }
        }
    }

    // Two runs overlap when they share a row without being one group named
    // twice (the same first row: a node that describes its pin's terms, a
    // term shared by several enables; never a sum and an enable).
    void check_overlaps() {
        if (fault_) return;
        std::vector<term_run> runs = runs_;
        std::sort(runs.begin(), runs.end(),
                  [](const term_run& a, const term_run& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const term_run& a = runs[i];
            const device_array& arr = d_.arrays[static_cast<std::size_t>(a.array)];
            const std::int32_t end = a.first + static_cast<std::int32_t>(a.rows) * arr.columns;
            for (std::size_t j = i + 1; j < runs.size() && runs[j].first < end; ++j) {
                const term_run& b = runs[j];
                if ((b.first == a.first && b.enable == a.enable) || b.array != a.array) continue;
                const term_run& later = a.pin > b.pin ? a : b;
                const term_run& other = a.pin > b.pin ? b : a;
                current_ = &d_.pins[static_cast<std::size_t>(later.pin - 1)];
                current_pin_ = later.pin;
                fail(devfile_terms_overlap, "its %s from fuse %d share rows with the %s of %s %d",
                     later.enable ? "enable term" : "terms", static_cast<int>(later.first),
                     other.enable ? "enable term" : "terms",
                     other.pin <= d_.pin_count ? "pin" : "node", other.pin);
                return;
            }
        }
    }
};

}  // namespace

std::optional<devfile_entry_fault> devfile_check_entries(const device_desc& d) {
    return checker(d).run();
}
