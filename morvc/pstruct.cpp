// morvc/pstruct.cpp: PLA matrices from converted equation lists.
#include "pstruct.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "declar.h"
#include "error.h"
#include "mem.h"
#include "run.h"
#include "sop.h"
#include "symbol.h"
#include "transfor.h"

namespace {

struct output_column {
    symbol* sym = nullptr;
    int xnum = 0;  ///< 1 and 2 for the two inputs of an XOR gate
};

struct term_row {
    std::string in;
    std::string out;
};

// The terms in the order made; two never have equal input rows. The rows
// are kept in small pieces, which fit the room the released trees left.
struct term_table {
    std::deque<term_row> rows;
    std::size_t outputs = 0;

    term_table() = default;
    term_table(const term_table&) = delete;
    term_table& operator=(const term_table&) = delete;

    term_row& row_for(std::string in) {
        auto at = by_input.find(std::string_view(in));
        if (at != by_input.end()) return rows[*at];
        rows.push_back({std::move(in), std::string(outputs, '~')});
        by_input.insert(rows.size() - 1);
        return rows.back();
    }

private:
    // The rows by their input parts: a set of row numbers, looked up by text.
    struct row_key {
        using is_transparent = void;
        const std::deque<term_row>* rows;
        [[nodiscard]] std::string_view text(std::size_t i) const { return (*rows)[i].in; }
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
        std::size_t operator()(std::size_t i) const { return (*this)(text(i)); }
        bool operator()(std::size_t a, std::size_t b) const { return a == b; }  // rows differ
        bool operator()(std::string_view s, std::size_t i) const { return s == text(i); }
        bool operator()(std::size_t i, std::string_view s) const { return s == text(i); }
    };
    std::unordered_set<std::size_t, row_key, row_key> by_input{0, row_key{&rows}, row_key{&rows}};
};

bool is_state(const symbol& s) { return s.value != nullptr && s.value->kind == node_kind::state; }

bool is_declared_signal(const symbol* s) {
    return s != nullptr && s->kind == symbol_kind::label && s->attributes != nullptr;
}

// Every signal read, ascending by serial number, each once.
std::vector<symbol*> input_list(const std::vector<sop_record>& records) {
    std::vector<symbol*> inputs;
    std::unordered_set<symbol*> seen;
    auto take = [&](const variable_table& vars) {
        for (const sop_variable& v : vars) {
            if (v.what == sop_variable::kind::signal && seen.insert(v.sym).second) {
                inputs.push_back(v.sym);
            }
        }
    };
    for (const sop_record& r : records) {
        take(r.vars1);
        if (r.xor_split != 0) take(r.vars2);
    }
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const symbol* a, const symbol* b) { return a->serial < b->serial; });
    return inputs;
}

// Puts every cube of a cover into the term table at output column `column`.
void place_cover(term_table& terms, const variable_table& vars, const cover& cubes,
                 const std::unordered_map<symbol*, std::size_t>& input_at, std::size_t inputs,
                 std::size_t column, char mark) {
    if (is_constant_0_table(vars)) return;
    std::vector<std::ptrdiff_t> column_of(vars.size(), -1);
    for (std::size_t j = 0; j < vars.size(); ++j) {
        if (vars[j].what != sop_variable::kind::signal) continue;
        auto at = input_at.find(vars[j].sym);
        SUITE_CHECK(at != input_at.end(), "pstruct");
        column_of[j] = static_cast<std::ptrdiff_t>(at->second);
    }
    for (const cube& c : cubes) {
        SUITE_CHECK(static_cast<std::size_t>(c.width()) == vars.size(), "pstruct");
        std::string in(inputs, '-');
        for (std::size_t j = 0; j < vars.size(); ++j) {
            if (column_of[j] >= 0) {
                in[static_cast<std::size_t>(column_of[j])] = c.at(static_cast<int>(j));
            }
        }
        SUITE_CHECK(column < terms.outputs, "pstruct");
        terms.row_for(std::move(in)).out[column] = mark;
    }
}

// The declared pins (kind 4) or nodes (kind 5) in serial order.
std::vector<symbol*> declared_signals(const morvc_run& run, std::uint8_t kind) {
    std::vector<symbol*> out;
    for (symbol* s : run.symbols.serial_index) {
        if (s == nullptr || s->kind != symbol_kind::label || s->attributes == nullptr) continue;
        if (s->value == nullptr || s->value->kind != node_kind::signal) continue;
        if (s->name.find('.') != std::string::npos) continue;
        if (s->attributes->declaration_kind == kind) out.push_back(s);
    }
    return out;
}

// A module whose equations are all constants reads no signal, and a PLA
// needs an input: its declared signals that no equation writes become the
// input columns (none of its terms reads them), or, when every declared
// signal is written, all of them.
std::vector<symbol*> inputs_of_constant_module(const morvc_run& run) {
    std::vector<symbol*> declared = declared_signals(run, declared_pin);
    for (symbol* s : declared_signals(run, declared_node)) declared.push_back(s);
    std::stable_sort(declared.begin(), declared.end(),
                     [](const symbol* a, const symbol* b) { return a->serial < b->serial; });
    std::vector<symbol*> unwritten;
    for (symbol* s : declared) {
        if (s->attributes->equation_mark == 0) unwritten.push_back(s);
    }
    return unwritten.empty() ? declared : unwritten;
}

void name_signal(pla_signal& sig, const symbol& s) {
    std::string token = s.name;
    pla_parse_signal(token, sig);
    sig.pin = 0;
    sig.polarity = pla_pol_none;
}

void fill_inputs(pla& p, const std::vector<symbol*>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        symbol& s = *inputs[i];
        pla_signal& sig = (*p.in_signals)[i];
        name_signal(sig, s);
        if (sig.ext == pla_ext_none) {
            if (is_state(s)) {
                sig.ext = pla_ext_state;
            } else if (s.attributes != nullptr) {
                switch (attr_feedback(s.attributes->attribute_word)) {
                case feed_or: sig.ext = pla_ext_d; break;
                case feed_pin: sig.ext = pla_ext_pin; break;
                case feed_reg: sig.ext = pla_ext_fb; break;
                default: break;
                }
            }
        }
        if (s.attributes != nullptr) s.attributes->input_mark = 1;
    }
}

void fill_outputs(morvc_run& run, pla& p, const std::vector<output_column>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const symbol& s = *columns[i].sym;
        pla_signal& sig = (*p.out_signals)[i];
        name_signal(sig, s);
        if (columns[i].xnum != 0) sig.xnum = columns[i].xnum;
        const int level = attr_level(s.attributes->attribute_word);
        if (level == level_pos) sig.polarity = pla_pol_plus;
        // In the ON-set matrix a NEG XOR output has only its first operand
        // complemented: only that half is marked, so that the pair reads
        // as the complement of what it holds.
        const bool plain_half = columns[i].xnum == 2 && p.type == matrix_onset;
        if (level == level_neg && !plain_half) sig.polarity = pla_pol_minus;
        if (sig.ext == pla_ext_none && is_state(s)) sig.ext = pla_ext_state;
        if (sig.ext == pla_ext_q) {
            compiler_message(run, 1112);
            sig.ext = pla_ext_reg;
        }
        if (run.driver.options.blif_output != 0 && sig.ext == pla_ext_none) {
            // A combinational output read back is read at its pin.
            for (pla_signal& in : *p.in_signals) {
                if (in.ext == pla_ext_none && in.name == sig.name) {
                    compiler_message(run, 1138, {sig.name, sig.name});
                    in.ext = pla_ext_pin;
                }
            }
        }
    }
}

void fill_pins(std::vector<pla_signal>& list, const std::vector<symbol*>& signals) {
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const symbol& s = *signals[i];
        pla_signal& sig = list[i];
        name_signal(sig, s);
        sig.pin = s.number;
        const int polarity = attr_polarity(s.attributes->attribute_word);
        if (polarity == polarity_invert) sig.polarity = pla_pol_minus;
        if (polarity == polarity_buffer) sig.polarity = pla_pol_plus;
    }
}

}  // namespace

pla_handle build_pla_matrix(morvc_run& run, equation_list& list, int mode) {
    if (list.records.empty()) return nullptr;
    prepare_equation_list(run, list, mode);
    // The list is released after the matrix is built; its trees go as soon
    // as they are converted.
    std::vector<sop_record> records = sop_convert_list(run, list, false);
    if (records.empty()) return nullptr;

    std::vector<symbol*> inputs = input_list(records);
    if (inputs.empty()) inputs = inputs_of_constant_module(run);
    std::unordered_map<symbol*, std::size_t> input_at;
    for (std::size_t i = 0; i < inputs.size(); ++i) input_at.emplace(inputs[i], i);

    // A record opens a column unless it is for the previous record's signal.
    std::vector<output_column> columns;
    std::vector<std::size_t> column_of(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const sop_record& r = records[i];
        SUITE_CHECK(is_declared_signal(r.signal), "transfor");
        if (i > 0 && r.signal == records[i - 1].signal) {
            column_of[i] = column_of[i - 1];
            continue;
        }
        column_of[i] = columns.size();
        if (r.xor_split != 0) {
            columns.push_back({r.signal, 1});
            columns.push_back({r.signal, 2});
        } else {
            columns.push_back({r.signal, 0});
        }
    }

    term_table terms;
    terms.outputs = columns.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const sop_record& r = records[i];
        const char mark = r.positive != 0 ? '1' : '0';
        place_cover(terms, r.vars1, r.cover1, input_at, inputs.size(), column_of[i], mark);
        if (r.xor_split != 0) {
            SUITE_CHECK(
                column_of[i] + 1 < columns.size() && columns[column_of[i] + 1].sym == r.signal,
                "transfor");
            place_cover(terms, r.vars2, r.cover2, input_at, inputs.size(), column_of[i] + 1, mark);
        }
    }
    records.clear();
    // Outputs that are all constant 0 make no term; the minimiser reads
    // no PLA without a cube line, so one that sets no output stands in.
    if (terms.rows.empty()) terms.row_for(std::string(inputs.size(), '-'));

    const std::vector<symbol*> pins = declared_signals(run, declared_pin);
    const std::vector<symbol*> nodes = declared_signals(run, declared_node);
    pla_handle p = pla_new(static_cast<int>(inputs.size()), static_cast<int>(columns.size()),
                           static_cast<int>(pins.size()), static_cast<int>(nodes.size()),
                           static_cast<int>(terms.rows.size()));
    p->type = mode;
    fill_inputs(*p, inputs);
    fill_outputs(run, *p, columns);
    fill_pins(p->pin_signals, pins);
    fill_pins(p->node_signals, nodes);
    SUITE_CHECK(p->terms == static_cast<int>(terms.rows.size()), "pstruct");
    for (std::size_t t = 0; t < terms.rows.size(); ++t) {
        p->in_plane[t] = std::move(terms.rows[t].in);
        p->out_plane[t] = std::move(terms.rows[t].out);
    }
    return p;
}
