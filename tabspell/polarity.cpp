// tabspell/polarity.cpp: output polarity selection.
#include "polarity.h"

#include <utility>

#include "spellrun.h"

namespace {

// Marks of a buffer: an input used by the phase, and one not (yet) seen.
constexpr char used_mark = 'x';

// Compares inputs first and terms only on a tie; with both equal the ON-set stays. Inputs 3 and 3
// with terms 5 and 4 flip, inputs 2 and 3 do not, whatever the terms.
bool flips(int n_on, int n_off, int t_on, int t_off) {
    return n_on > n_off || (n_on == n_off && t_on > t_off);
}

}  // namespace

// The mark, the usage counts and the column have to change together: later choices read the
// counts, and the mark keeps the signal's function. Characters other than '0' and '1' stay as they
// are.
void flip_output(pla& p, int j) {
    pla_signal& s = spell_outputs(p)[static_cast<std::size_t>(j)];
    s.polarity = polarity_turned(s.polarity);
    std::swap(s.usage, s.usage_zero);
    for (int t = 0; t < p.terms; ++t) {
        char& c = p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)];
        if (c == '1') c = '0';
        else if (c == '0') c = '1';
    }
}

int support_count(const pla& p, int j, std::string& buffer, char c) {
    for (int t = 0; t < p.terms; ++t) {
        if (p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)] != c) continue;
        const std::string& row = p.in_plane[static_cast<std::size_t>(t)];
        for (std::size_t i = 0; i < row.size() && i < buffer.size(); ++i) {
            if (row[i] == '0' || row[i] == '1') buffer[i] = used_mark;
        }
    }
    // The whole buffer is counted, not just the new marks, so an input shared by several terms
    // counts once. The rows "1-0" and "-11" together give 3.
    int n = 0;
    for (char m : buffer) n += m == used_mark ? 1 : 0;
    return n;
}

bool is_control_output(const pla& p, int j) {
    switch (spell_outputs(p)[static_cast<std::size_t>(j)].ext) {
    case pla_ext_oe:
    case pla_ext_re:
    case pla_ext_pr:
    case pla_ext_ar:
    case pla_ext_ap:
    case pla_ext_sr:
    case pla_ext_sp:
    case pla_ext_c:
    case pla_ext_fc:
    case pla_ext_ce:
    case pla_ext_le:
    case pla_ext_lh: return true;
    default: return false;
    }
}

// The order of the steps matters: registers are converted first, then sides are chosen while the
// OFF-set is still there, then the OFF-set is removed, and last the marks of XOR pairs are
// gathered.
void choose_polarity(pla& p, int mode) {
    auto& outs = spell_outputs(p);
    const int n = static_cast<int>(outs.size());

    // .REG becomes .D first, so the halves of a pair still match afterwards.
    std::vector<bool> was_reg(outs.size());
    // The old code is remembered because the next loop must tell a converted .REG from an output
    // that was .D already.
    for (std::size_t j = 0; j < outs.size(); ++j) {
        was_reg[j] = outs[j].ext == pla_ext_reg;
        if (was_reg[j]) outs[j].ext = pla_ext_d;
    }
    for (int j = 0; j < n; ++j) {
        if (was_reg[static_cast<std::size_t>(j)] && pin_mark_of_output(p, j) == pla_pol_minus &&
            xor_role(p, j) != 2) {
            // For PDS-like languages write_equations negates a .D output of an inverted pin once
            // more, but not a .REG. Turning the mark makes up for that. Second halves are skipped,
            // since turning both halves would cancel out.
            outs[static_cast<std::size_t>(j)].polarity =
                polarity_turned(outs[static_cast<std::size_t>(j)].polarity);
        }
    }

    if (p.type == pla_type_fr || p.type == pla_type_fdr) {
        std::string on_buf, off_buf;
        for (int j = 0; j < n; ++j) {
            pla_signal& s = outs[static_cast<std::size_t>(j)];
            // support_count adds to the marks it finds, so both buffers start clean for each
            // output.
            on_buf.assign(static_cast<std::size_t>(p.inputs), '-');
            off_buf.assign(static_cast<std::size_t>(p.inputs), '-');
            int n_on = support_count(p, j, on_buf, '1');
            int n_off = support_count(p, j, off_buf, '0');
            // Equal input counts force a tie in flips, which leaves the decision to the term
            // counts.
            if (mode == 1) n_off = n_on;
            int t_on = s.usage;
            int t_off = s.usage_zero;
            switch (xor_role(p, j)) {
            case 0:
                // In this mode a control output follows its mark alone; its term counts are
                // ignored.
                if (mode == 1 && is_control_output(p, j)) {
                    if (s.polarity == pla_pol_minus) flip_output(p, j);
                } else if (flips(n_on, n_off, t_on, t_off)) {
                    flip_output(p, j);
                }
                break;
            case 1: {
                int k = xor_partner(p, j);
                const pla_signal& partner = outs[static_cast<std::size_t>(k)];
                n_on += support_count(p, k, on_buf, '1');
                n_off += support_count(p, k, off_buf, '0');
                if (mode == 1) {
                    // Here each half is decided by its own term counts, which fits plus, where
                    // each half is an equation of its own. Mode 0 flips both halves or neither.
                    bool flip_k = partner.usage > partner.usage_zero;
                    if (t_on > t_off) flip_output(p, j);
                    if (flip_k) flip_output(p, k);
                } else {
                    t_on += partner.usage;
                    t_off += partner.usage_zero;
                    if (flips(n_on, n_off, t_on, t_off)) {
                        flip_output(p, j);
                        flip_output(p, k);
                    }
                }
                break;
            }
            default: break;  // a second half goes with its first half
            }
        }
        // This has to wait until all outputs are chosen, because flip_output turns these zeros
        // into the new ON-set.
        for (int t = 0; t < p.terms; ++t) {
            for (char& c : p.out_plane[static_cast<std::size_t>(t)]) {
                if (c == '0') c = '~';
            }
        }
        pla_drop_empty_terms(p);
        pla_join_terms(p);
        p.type = pla_type_f;
    }

    // Runs for each PLA type. Negating one operand of an XOR negates the result, so a mark on the
    // second half can move to the first; if both are marked, they cancel and neither stays marked.
    for (int j = 0; j < n; ++j) {
        if (xor_role(p, j) != 1) continue;
        pla_signal& partner = outs[static_cast<std::size_t>(xor_partner(p, j))];
        if (partner.polarity != pla_pol_minus) continue;
        outs[static_cast<std::size_t>(j)].polarity =
            polarity_turned(outs[static_cast<std::size_t>(j)].polarity);
        partner.polarity = pla_pol_plus;
    }
}
