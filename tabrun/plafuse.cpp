// tabrun/plafuse.cpp: the PLA's two planes as a fuse array, and the names
// of the signals.
#include "plafuse.h"

#include <cstdint>
#include <limits>

#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "simmodel.h"

namespace {

constexpr const char* module_name = "plafuse";

// The DOS store had to fit one 64 KB block; here only fuse numbers bound it.
constexpr std::int64_t fuse_count_max = std::numeric_limits<std::int32_t>::max();

// A negative index turns into a huge value, so the bounds checks below reject it too.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Extensions a primary output carries: its register type, or none.
bool is_register_or_plain(int ext) {
    switch (ext) {
    case pla_ext_none:
    case pla_ext_reg:
    case pla_ext_state:
    case pla_ext_d:
    case pla_ext_t:
    case pla_ext_j:
    case pla_ext_s: return true;
    default: return false;
    }
}

}  // namespace

int pla_row_fuses(const pla& p) { return 2 * p.inputs + p.outputs; }

std::string pla_input_name(const pla& p, int i) {
    SUITE_CHECK(p.in_signals && at(i) < p.in_signals->size(), module_name);
    const pla_signal& s = (*p.in_signals)[at(i)];
    return s.name + pla_ext_text(s.ext);
}

// Leaving off register extensions gives x.D the name "x", while x.OE keeps its own and stays
// distinct.
std::string pla_output_name(const pla& p, int k) {
    SUITE_CHECK(p.out_signals && at(k) < p.out_signals->size(), module_name);
    const pla_signal& s = (*p.out_signals)[at(k)];
    std::string name = s.name;
    if (!is_register_or_plain(s.ext)) name += pla_ext_text(s.ext);
    if (s.xnum == 2) name += "_X";
    return name;
}

// Must run before pla_build_fuses, which writes into the name tables sized here.
void pla_set_counts(sim_model& m, const pla& p) {
    const int signals = p.inputs + p.outputs;
    sim_model_size(m, signals, signals);
    m.compared_count = signals;
    m.part_name = "PLA";
    m.header_text = p.title ? p.title->substr(0, pla_header_max) : std::string();
    if (p.fusefile && !p.fusefile->empty()) {
        msg_report(msg_warning, 6068, "FUSEFILE '%s' ignored.\n", p.fusefile->c_str());
    }
}

void pla_build_fuses(sim_model& m, const pla& p) {
    // Computed in 64 bits so that an oversized product is seen before it is narrowed: 500 fuses by
    // 4294968 terms is 2147484000, just above 2147483647.
    const std::int64_t row = pla_row_fuses(p);
    const std::int64_t fuses = row * p.terms;
    if (fuses > fuse_count_max) msg_report(msg_fatal, 6072, "PLA is too large\n");
    fuse_store_alloc(m.fuses, static_cast<std::int32_t>(fuses));

    const int inputs = p.inputs;
    for (int t = 0; t < p.terms; ++t) {
        const std::string& in = p.in_plane[at(t)];
        const std::string& out = p.out_plane[at(t)];
        const auto first = static_cast<std::int32_t>(row * t);
        // A '-' sets neither fuse of the pair, so the input does not take part in the term. Inputs
        // "0-" give 0 1 0 0.
        for (int i = 0; i < inputs; ++i) {
            fuse_set(m.fuses, first + 2 * i, in[at(i)] == '1');
            fuse_set(m.fuses, first + 2 * i + 1, in[at(i)] == '0');
        }
        // '4' marks a term of the ON-set like '1': it drives the output too.
        for (int k = 0; k < p.outputs; ++k) {
            fuse_set(m.fuses, first + 2 * inputs + k, out[at(k)] == '1' || out[at(k)] == '4');
        }
    }

    // Signals are numbered from 1, so entry 0 belongs to no column and gets the blank below.
    for (int i = 0; i < inputs; ++i) m.signal_names[at(i + 1)] = pla_input_name(p, i);
    for (int k = 0; k < p.outputs; ++k) m.signal_names[at(inputs + k + 1)] = pla_output_name(p, k);
    for (auto& name : m.signal_names) {
        if (name.empty()) name = " ";
    }
    // Runs after the blanks are filled in, so pins take the final names. A pin name that is
    // already set is kept.
    for (std::size_t n = 0; n < m.device_pin_names.size(); ++n) {
        if (m.device_pin_names[n].empty() && n < m.signal_names.size())
            m.device_pin_names[n] = m.signal_names[n];
    }
}

// The counts, part name and header text set by pla_set_counts stay as they are.
void pla_release_fuses(sim_model& m) {
    m.fuses = fuse_store{};
    m.signal_names.clear();
    m.device_pin_names.clear();
}
