// tabtrim/fold/fold.cpp: the feedback fold of a PLA.
//
// Registered signals and their feedback, as the PLA's input columns carry
// them:
//   name.Q   the register's output, before the pin's output buffer;
//   name.FB  the pin's feedback, after the buffer;
// and the pin's polarity mark in "#$ PINS" tells how the two relate:
//   BUFFER ('+', 2)  name.FB == name.Q
//   INVERT ('-', 1)  name.FB == !name.Q
// Without a mark the relation is unknown and the pair cannot be folded.
// A term that specifies both columns so that they contradict the relation
// can never be true, which a fold would hide; such a pair is left too.
#include "fold.h"

#include <cstddef>
#include <string>
#include <vector>

#include "msg.h"
#include "pla.h"

namespace {

// The first .Q input column named like column `f`, or -1.
int register_column_of(const std::vector<pla_signal>& ins, std::size_t f) {
    for (std::size_t q = 0; q < ins.size(); ++q) {
        if (ins[q].ext == pla_ext_q && ins[q].name == ins[f].name) return static_cast<int>(q);
    }
    return -1;
}

bool is_specified(char c) { return c == '0' || c == '1'; }

char inverted(char c) { return c == '1' ? '0' : '1'; }

// True when a term specifies both columns against the pin's polarity.
bool contradicts(char q, char f, int polarity) {
    if (!is_specified(q) || !is_specified(f)) return false;
    return polarity == pla_pol_plus ? q != f : q == f;
}

// Tries to fold the pair of register column q into feedback column f.
bool fold_pair(pla& p, std::size_t q, std::size_t f) {
    const std::string& name = (*p.in_signals)[f].name;
    const int polarity = pin_polarity(p, name);
    if (polarity == pla_pol_none) {
        msg_report(msg_warning, 90, "'INVERT' or 'BUFFER' not specified for '%s'\n", name.c_str());
        return false;
    }
    bool used = false;
    for (int t = 0; t < p.terms; ++t) {
        const std::string& row = p.in_plane[static_cast<std::size_t>(t)];
        if (contradicts(row[q], row[f], polarity)) {
            msg_report(msg_warning, 91, "Conflicting .Q and .FB specified for '%s'\n",
                       name.c_str());
            return false;
        }
        if (is_specified(row[q])) used = true;
    }
    if (!used) return false;
    for (int t = 0; t < p.terms; ++t) {
        std::string& row = p.in_plane[static_cast<std::size_t>(t)];
        if (!is_specified(row[q])) continue;
        row[f] = polarity == pla_pol_minus ? inverted(row[q]) : row[q];
        row[q] = '-';
    }
    return true;
}

bool is_blank_column(const pla& p, std::size_t i) {
    for (int t = 0; t < p.terms; ++t) {
        if (p.in_plane[static_cast<std::size_t>(t)][i] != '-') return false;
    }
    return true;
}

}  // namespace

int pin_polarity(const pla& p, std::string_view name) {
    for (const auto& pin : p.pin_signals) {
        if (pin.name == name) return pin.polarity;
    }
    return pla_pol_none;
}

void drop_blank_inputs(pla& p) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.inputs);) {
        if (!is_blank_column(p, i)) {
            ++i;
            continue;
        }
        // Every row, used or not, keeps the width of the plane.
        for (auto& row : p.in_plane) {
            if (i < row.size()) row.erase(i, 1);
        }
        if (p.in_signals)
            p.in_signals->erase(p.in_signals->begin() + static_cast<std::ptrdiff_t>(i));
        --p.inputs;
    }
}

int pla_merge_feedback(pla& p) {
    if (!p.in_signals) return 0;
    bool folded = false;
    for (std::size_t f = 0; f < p.in_signals->size(); ++f) {
        if ((*p.in_signals)[f].ext != pla_ext_fb) continue;
        int q = register_column_of(*p.in_signals, f);
        if (q < 0) continue;
        if (fold_pair(p, static_cast<std::size_t>(q), f)) folded = true;
    }
    if (!folded) return 0;
    drop_blank_inputs(p);
    pla_join_terms(p);
    pla_count_literals(p);
    return 1;
}
