// burnrun/devpatch.cpp: the fixed sequence of device patches. Each entry
// names its condition and its patch; entries whose patch is none change
// nothing.
#include "devpatch.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "devfile.h"
#include "devsetup.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"

namespace {

constexpr const char* module_name = "devpatch";
#define PATCH_CHECK(cond) SUITE_CHECK(cond, module_name)

// Converts an index for use with the containers; the caller makes sure it is not negative.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// ---- What the patches share ----------------------------------------------------------

// The value of fuse `f`, a number fixed by the family `who` names or taken
// from the device record: outside the device's fuses, Device File Error 47.
int fixed_fuse(const sim_build& b, std::int32_t f, const char* who, const std::string& what) {
    // Valid fuses run from 0 to fuse_count - 1: with 2194 fuses, 2193 is the last one accepted.
    if (f < 0 || f >= b.m.fuses.fuse_count) {
        devfile_report_family(std::string(who) + ", but " + what + " would be fuse " +
                              std::to_string(f) + ", outside its " +
                              std::to_string(b.m.fuses.fuse_count) + " fuses");
    }
    return b.fuse(f);
}

// Signal `n` of a family's fixed numbers: outside the signals, Device File
// Error 47.
int fixed_signal(const sim_build& b, int n, const char* who, const std::string& what) {
    if (!b.m.is_signal(n)) {
        devfile_report_family(std::string(who) + ", but " + what + " would be signal " +
                              std::to_string(n) + ", outside its " +
                              std::to_string(b.m.signal_count) + " pins and nodes");
    }
    // The number is handed back so that a call can stand directly where the signal is used.
    return n;
}

std::string pin_text(int n) { return "pin " + std::to_string(n); }

bool driven(const sim_pin& p) { return p.kind != 0; }
// A nonzero bypass means the register is bypassed. Every driven cell is therefore either
// combinatorial or registered, and a cell of kind 0 is neither.
bool combinatorial(const sim_pin& p) { return p.kind != 0 && p.bypass != 0; }
bool registered(const sim_pin& p) { return p.kind != 0 && p.bypass == 0; }

sim_sum& or_list(sim_pin& p) {
    // The patches that use this helper cannot work without a sum, so a missing list fails the
    // check instead of being skipped.
    sim_sum* s = p.list(term_slot::or_sum);
    PATCH_CHECK(s != nullptr);
    return *s;
}

sim_sum& oe_list(sim_pin& p) {
    sim_sum* s = p.list(term_slot::oe);
    PATCH_CHECK(s != nullptr);
    return *s;
}

// A list that takes its value from signal `n`.
void make_pin_list(sim_sum& s, int n, out_kind out) {
    // Old terms must go: num1 now holds a signal number and no longer a count of terms.
    s.terms.clear();
    s.arr = array_kind::pin;
    s.num1 = n;
    s.num2 = 0;
    s.stPT1 = 0;
    s.out = out;
}

// A list of a fixed level (PWR or GND) with its output kind.
void make_fixed_list(sim_sum& s, array_kind level, out_kind out, int number) {
    s.terms.clear();
    s.arr = level;
    s.out = out;
    // The same number goes to num1 and stPT1; the callers pass 0 or -1.
    s.num1 = number;
    s.num2 = 0;
    s.stPT1 = number;
}

// The first term of list `source` (its first entry for a LIST, else its
// stPT1) put in front of the entries of list `sum`.
void join_first_term(const sim_sum& source, sim_sum& sum) {
    // A list source must not be empty, since front() of an empty vector is undefined. Both callers
    // rule that out beforehand.
    const int first = source.arr == array_kind::list ? source.terms.front() : source.stPT1;
    // With source {40} and sum {41, 42}, the sum becomes {40, 41, 42} and num1 goes from 2 to 3. A
    // sum that is not a list has no entries to extend, so its start moves back by one, from 41 to
    // 40; this counts on the joined term lying directly ahead of it.
    if (sum.arr == array_kind::list) {
        sum.terms.insert(sum.terms.begin(), first);
    } else {
        --sum.stPT1;
    }
    ++sum.num1;
}

// The term stPT1 taken out of the sum (when its list holds it, as an
// always-false term it does not), and stPT1 one on.
void remove_first_term(sim_sum& sum) {
    // With stPT1 at 40, the list {40, 41, 42} becomes {41, 42} and num1 drops from 3 to 2. The
    // list {41, 42} already lacks term 40 and keeps its count. In both cases stPT1 ends at 41.
    for (auto it = sum.terms.begin(); it != sum.terms.end(); ++it) {
        if (*it != sum.stPT1) continue;
        sum.terms.erase(it);
        --sum.num1;
        // The erase invalidates the iterator, so the loop must end here.
        break;
    }
    ++sum.stPT1;
}

sim_input& input_of(sim_build& b, int n) {
    PATCH_CHECK(b.m.is_signal(n));
    // Signals are numbered from 1, while the inputs are stored from 0.
    return b.m.inputs[at(n - 1)];
}

// The true and complement columns of signal `to` become those of `from`;
// the used marks stay as they are.
void take_columns(sim_build& b, int to, const sim_input& from) {
    sim_input& in = input_of(b, to);
    in.norm = from.norm;
    in.inv = from.inv;
}

void clear_columns(sim_build& b, int n) {
    sim_input& in = input_of(b, n);
    // Column -1 stands for no column; the used marks are left alone.
    in.norm = in.inv = -1;
}

void set_list_unused(sim_pin& p, term_slot s) {
    // A cell without this list is passed over, unlike in or_list and oe_list, where the list has
    // to exist.
    if (sim_sum* l = p.list(s)) l->out = out_kind::unused;
}

// ---- 1: string 1 "DSPgal" ----------------------------------------------------------

void dspgal_modes(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "a DSPgal device by its string 1";
    const std::int32_t count = m.fuses.fuse_count;
    // These are the mode fuses and signals for the fuse counts not listed below. Counts 2706 and
    // 2714 change both the fuses and the signals, whereas 2195 takes the other signals but keeps
    // mode fuses 2192 and 2193.
    std::int32_t m1 = 2192, m2 = 2193;
    // e is the enable pin. The first two entries of s also bound the range of cells that the
    // shifting mode works on; all four are used in the mode where both fuses are 0.
    int e = 11, s[4] = {12, 19, 21, 28};
    if (count == 2706 || count == 2714 || count == 2195) {
        if (count != 2195) {
            m1 = 2704;
            m2 = 2705;
        }
        e = 13;
        s[0] = 15;
        s[1] = 22;
        s[2] = 25;
        s[3] = 32;
    }
    const int f1 = fixed_fuse(b, m1, who, "its first mode fuse");
    const int f2 = fixed_fuse(b, m2, who, "its second mode fuse");
    // Each mode reads only its own signals.
    if (f1 == 1) {
        fixed_signal(b, e, who, "its enable pin");
        sim_mark_columns(b, 1, 0);
        sim_mark_columns(b, e, 0);
        for (int n = 1; n <= m.device_pin_count; ++n) {
            sim_pin& p = m.pin(n);
            // Combinatorial cells give up the first term of their sum, while registered cells keep
            // their sum and are enabled by pin e, active low.
            if (combinatorial(p)) {
                remove_first_term(or_list(p));
            } else if (registered(p)) {
                make_pin_list(oe_list(p), e, out_kind::invert);
            }
        }
        return;
    }
    // The first fuse is not 1 here, so the second decides: at 0 every driven cell loses its first
    // term, otherwise the columns are shifted.
    if (f2 == 0) {
        for (int n : s) sim_mark_columns(b, fixed_signal(b, n, who, "a mode signal"), 0);
        for (int n = 1; n <= m.device_pin_count; ++n) {
            if (driven(m.pin(n))) remove_first_term(or_list(m.pin(n)));
        }
    } else {
        // Every input column shifts by one place towards the middle.
        fixed_signal(b, s[0] + 3, who, "a shifted column's signal");
        fixed_signal(b, s[1], who, "a mode signal");
        // With s[0] = 15 and s[1] = 22, signals 15, 16 and 17 take the columns of 16, 17 and 18,
        // and 18 is cleared. Then 22, 21 and 20 take those of 21, 20 and 19, and 19 is cleared.
        // Each loop runs towards its source, so a column pair is read before it is overwritten;
        // the opposite direction would spread one pair over all the signals.
        for (int n = s[0]; n < s[0] + 3; ++n) take_columns(b, n, input_of(b, n + 1));
        clear_columns(b, s[0] + 3);
        for (int n = s[1]; n > s[1] - 3; --n) take_columns(b, n, input_of(b, n - 1));
        clear_columns(b, s[1] - 3);
        for (int n = m.device_pin_count + 1; n <= m.signal_count; ++n) {
            clear_columns(b, n);
            sim_mark_columns(b, n, 0);
        }
        for (int n = s[0]; n <= s[1]; ++n) {
            sim_pin& p = m.pin(n);
            if (!driven(p)) continue;
            // Registered cells are always enabled, combinatorial ones never.
            make_fixed_list(oe_list(p), p.bypass != 0 ? array_kind::gnd : array_kind::pwr,
                            out_kind::normal, 0);
            // The enable above is chosen from the old bypass value, so bypass may be set only
            // after it. From here on the cell counts as combinatorial.
            p.bypass = 1;
            p.fbq = p.fbqn = 0;
            p.fbp = -1;
            PATCH_CHECK(p.reg != nullptr);
            p.reg->type = reg_kind::comb;
            // With its register turned into a plain combinatorial stage, the cell no longer needs
            // a clock list.
            p.slot(term_slot::ck).reset();
        }
    }
    // Reached only in the two modes without the enable pin, as the first mode has returned.
    // Signals 14 and 23 lie just outside the shifted range 15 to 22, so the shift has not touched
    // them.
    if (count == 2706) {
        fixed_signal(b, 23, who, "a moved column's signal");
        sim_input& a = input_of(b, 14);
        a.norm = 34;
        a.inv = 35;
        sim_input& c = input_of(b, 23);
        c.norm = 6;
        c.inv = 7;
    }
}

// ---- 2: attribute 0x40000 ----------------------------------------------------------

// A registered output's enable term is the first term of its sum, and the
// device's /OE pin (active low) enables it. A registered output read back
// on its own columns is read from its register, as the pin shows it while
// enabled, whatever the enable: the cell feeds back /Q, not the pin (fbq,
// or fbqn behind an inverting driver, on the signal itself; its pin level
// is not fed back).
void join_enable_terms(sim_build& b) {
    sim_model& m = b.m;
    int enable = 0;
    // The first pin of kind pin_E is the enable. If the device marks none, the pin after the
    // middle is taken: 11 of 20 pins, 13 of 24.
    for (int n = 1; n <= m.device_pin_count && enable == 0; ++n) {
        if (b.record(n).kind == pin_E) enable = n;
    }
    if (enable == 0) enable = m.device_pin_count / 2 + 1;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        if (!registered(p)) continue;
        sim_sum& oe = oe_list(p);
        sim_sum& sum = or_list(p);
        if (oe.arr == array_kind::list && oe.terms.empty()) continue;  // nothing to join
        // The join has to come first, because make_pin_list clears the enable's terms.
        join_first_term(oe, sum);
        make_pin_list(oe, enable, out_kind::invert);
        // Only a cell that reads its own pin and has no register feedback yet is changed; feedback
        // from another signal stays.
        if (p.fbp == n && p.fbq <= 0 && p.fbqn <= 0) {
            (p.polarity == out_kind::invert ? p.fbqn : p.fbq) = n;
            p.fbp = -1;
        }
    }
}

// ---- 3: P16V8S, P20V8S -------------------------------------------------------------

// A cell whose enable fuse is intact is an output: its level is not fed
// back.
void simple_mode_outputs(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        const device_enable& e = b.record(n).output.enable;
        // Cells without an output or an enable are passed over before the fuse is read, so their
        // fuse numbers are not range-checked.
        if (!driven(m.pin(n)) || e.enable_class == enable_N) continue;
        if (fixed_fuse(b, e.fuse, "a simple-mode device by its title",
                       "the enable fuse of " + pin_text(n)) == 1)
            m.pin(n).fbp = -1;
    }
}

// ---- 4: prefix P20XV ---------------------------------------------------------------

void p20xv_cells(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "a P20XV device by its title";
    // The lowest driven pin fixes the enable pin, which is the one directly before it. With no
    // driven pin there is nothing to patch.
    int first = 0;
    for (int n = 1; n <= m.device_pin_count && first == 0; ++n) {
        if (driven(m.pin(n))) first = n;
    }
    if (first == 0) return;
    const int enable = fixed_signal(b, first - 1, who, "the enable pin");
    std::int32_t a = 1619;
    for (int n = first; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        if (!driven(p)) continue;
        // The fuse number falls by one for each driven pin, even where the fuse is not 1 and the
        // cell is left alone: the first driven pin has 1619, the next 1618. Moving the decrement
        // below the test would put later cells out of step.
        const int xor_fuse = fixed_fuse(b, a--, who, "the XOR fuse of " + pin_text(n));
        if (xor_fuse != 1) continue;
        sim_sum& sum = or_list(p);
        sim_sum& oe = oe_list(p);
        // The join needs a nonempty enable list, and the sum must not be split into two groups
        // yet, as num1 and num2 are set anew below.
        PATCH_CHECK(sum.arr == array_kind::list && oe.arr == array_kind::list &&
                    !oe.terms.empty() && sum.num2 == 0);
        sum.out = out_kind::exor;
        join_first_term(oe, sum);
        // num1 counts the terms on the first side of the XOR and num2 those on the second. Terms
        // {40, 41, 42, 43} are split 2 and 2. In {40, 42, 43} term 41 was left out, so only term
        // 40 belongs to the first side and the split is 1 and 2. A single term keeps the counts
        // left by the join.
        const int total = static_cast<int>(sum.terms.size());
        if (total > 1) {
            // Two terms from the enable term on, unless the second is
            // always false and left out.
            const int keep = sum.terms[1] > sum.terms[0] + 1 ? 1 : 2;
            sum.num1 = std::min(keep, total);
            sum.num2 = total - sum.num1;
        }
        // Replaced last, since the enable's own term has just been taken from this list.
        make_pin_list(oe, enable, out_kind::invert);
    }
}

// ---- 5: prefix P16V8H --------------------------------------------------------------

void p16v8h_pins(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "a P16V8H device by its title";
    for (int n = 1; n <= m.device_pin_count; ++n) {
        const device_pin& dp = b.record(n);
        const bool input = dp.kind == pin_I || dp.kind == pin_B;
        if (!input && !driven(m.pin(n))) continue;
        // In this family the input register's type code holds the number of a partner signal; 0 or
        // less means there is none.
        const int partner = dp.input.reg.type_code;
        if (partner <= 0) continue;
        fixed_signal(b, partner, who, "the partner of " + pin_text(n));
        const int f = fixed_fuse(b, b.record(partner).output.reg.bypass_fuse, who,
                                 "the register fuse of signal " + std::to_string(partner));
        // The partner's register fuse chooses between the two: at 1 the columns of pin n are
        // marked, otherwise those of the partner.
        if (f == 1) {
            sim_mark_columns(b, n, 0);
            const int qn = m.pin(n).fbqn;
            // A driven pin that is not an input and has inverted register feedback passes that
            // signal on: its columns are marked and the partner's sum gets it as num1.
            if (!input && qn > 0) {
                sim_mark_columns(b, qn, 0);
                or_list(m.pin(partner)).num1 = qn;
            }
        } else {
            sim_mark_columns(b, partner, 0);
        }
    }
    // Signal 13 is kept out of the table below because its fuse works the other way round: here 1
    // makes the output wired, there 0 does.
    if (fixed_fuse(b, 2217, who, "a wired-output fuse") == 1)
        m.pin(fixed_signal(b, 13, who, "a wired output")).wired = 2;
    // The fuses fall by one from entry to entry, but the signals skip 17, 18 and 21, so the pairs
    // are listed and not calculated.
    static constexpr struct {
        int fuse, signal;
    } wired[] = {{2216, 14}, {2215, 15}, {2214, 16}, {2213, 19},
                 {2212, 20}, {2211, 22}, {2210, 23}};
    for (const auto& w : wired) {
        if (fixed_fuse(b, w.fuse, who, "a wired-output fuse") == 0)
            m.pin(fixed_signal(b, w.signal, who, "a wired output")).wired = 2;
    }
}

// ---- 7: the P448 family ------------------------------------------------------------

void p448_outputs(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "a P448 device by its title";
    // The loop covers the nodes as well as the pins.
    for (int n = 1; n <= m.signal_count; ++n) {
        sim_pin& p = m.pin(n);
        if (!combinatorial(p)) continue;
        // The polarity and the output kind of the sum are changed together; changing just one
        // would leave the cell and its sum out of step.
        if (p.polarity == out_kind::normal) {
            p.polarity = out_kind::invert;
            or_list(p).out = out_kind::invert;
        }
        // The inverted register feedback moves to fbd. It must be copied before fbqn is cleared.
        p.fbd = p.fbqn;
        p.fbqn = -1;
    }
    static constexpr struct {
        int fuse, signal;
    } wired[] = {{5098, 23}, {5101, 22}, {5112, 15}, {5115, 13}};
    // A fuse at 0 makes the output wired, with the same value 2 that the P16V8H patch sets.
    for (const auto& w : wired) {
        if (fixed_fuse(b, w.fuse, who, "a wired-output fuse") == 0)
            m.pin(fixed_signal(b, w.signal, who, "a wired output")).wired = 2;
    }
}

// ---- 8: P18N8 ----------------------------------------------------------------------

void p18n8_inputs(sim_build& b) {
    const char* who = "a P18N8 device by its title";
    for (int k = 0; k < 8; ++k) {
        // Fuses count up while signals count down: 288 belongs to signal 19 and 295 to signal 12.
        // Only a fuse at 0 exchanges the columns.
        if (fixed_fuse(b, 288 + k, who, "an input polarity fuse") != 0) continue;
        sim_input& in = input_of(b, fixed_signal(b, 19 - k, who, "an input"));
        std::swap(in.norm, in.inv);
        // The used marks are exchanged along with the columns, so each mark stays with the column
        // it describes.
        std::swap(in.norm_used, in.inv_used);
    }
}

// ---- 9: the SV8 family -------------------------------------------------------------

void sv8_modes(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "an SV8 device by its title";
    // The enable is pin 11 on a 20-pin device and pin 13 on any other.
    const int enable = fixed_signal(b, m.device_pin_count == 20 ? 11 : 13, who, "the enable pin");
    for (int n = 1; n <= m.signal_count; ++n) {
        sim_pin& p = m.pin(n);
        const std::int32_t f = b.record(n).output.reg.bypass_fuse;
        // A bypass fuse of 0 or less is taken as no mode fuse, so such a cell stays as it was
        // built.
        if (!driven(p) || f <= 0) continue;
        const std::string what = "the mode fuses of signal " + std::to_string(n);
        const int a = fixed_fuse(b, f, who, what);
        const int c = fixed_fuse(b, f + 1, who, what);
        // The fuse pair picks the cell's mode. 0 and 1 give a fixed high enable and no feedback
        // from pin or inverted register; 1 and 0 give a fixed low enable and feedback from the pin
        // itself; 0 and 0 hand the enable to the enable pin, active low. With 1 and 1 the cell is
        // left as it was built.
        if (a == 0 && c == 1) {
            p.fbqn = p.fbp = -1;
            make_fixed_list(oe_list(p), array_kind::pwr, out_kind::unused, -1);
        } else if (a == 1 && c == 0) {
            p.fbqn = -1;
            p.fbp = n;
            make_fixed_list(oe_list(p), array_kind::gnd, out_kind::unused, -1);
        } else if (a == 0 && c == 0) {
            make_pin_list(oe_list(p), enable, out_kind::invert);
        }
    }
}

// ---- 10: P29M16, P29MA16 -----------------------------------------------------------

void p29m_variants(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        const device_register& r = b.record(n).output.reg;
        // The tests stand before the fuse read and the switch: a cell without a type fuse has no
        // variant fuse to read, and the switch needs a register.
        if (!driven(p) || r.reg_class == reg_N || r.type_fuse <= 0 || p.reg == nullptr) continue;
        // The variant fuse directly follows the type fuse, so type fuse 2000 means variant fuse
        // 2001.
        const std::int32_t f = r.type_fuse + 1;
        if (fixed_fuse(b, f, "a P29M device by its title", "the variant fuse of " + pin_text(n)) !=
            1)
            continue;
        switch (p.reg->type) {
        case reg_kind::dff: p.reg->type = reg_kind::dffa; break;
        case reg_kind::lhff: p.reg->type = reg_kind::lhffa; break;
        case reg_kind::lff: p.reg->type = reg_kind::lffa; break;
        default:
            // A register type without a variant keeps its type. The failure is noted in
            // run_failed, the flag burnrun_main turns into exit code 1, and the loop goes on so
            // that further pins are reported too.
            msg_report(msg_logical, 6047,
                       "Pin %d: fuse %d selects a variant that its register type lacks.\n", n,
                       static_cast<int>(f));
            m.run_failed = 1;
            break;
        }
    }
}

// ---- 11: attribute 0x100000 --------------------------------------------------------

void wired_low(sim_build& b) {
    for (sim_pin& p : b.m.pins) {
        // This entry stands after the P16V8H and P448 entries, so on a device that matches both it
        // overwrites their value 2 with 1.
        if (driven(p)) p.wired = 1;
    }
}

// ---- 12, 13: P5000, P5100, P2500 ---------------------------------------------------

// A pin's register bypassed: its buried register node's feedback is not
// used. A pin whose register is used: its own register feedback is not.
void buried_register_feedback(sim_build& b, bool p5000) {
    sim_model& m = b.m;
    const char* who = p5000 ? "a P5000 device by its title" : "a P2500 device by its title";
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        const device_register& r = b.record(n).output.reg;
        if (!driven(p) || r.reg_class == reg_N || r.bypass_fuse <= 0) continue;
        const std::string what = "the register fuse of " + pin_text(n);
        if (fixed_fuse(b, r.bypass_fuse, who, what) == 1) {
            // The pin's plain feedback node is preferred; the inverted one is used only when there
            // is no plain one.
            const int target = r.feedback_node > 0 ? r.feedback_node : r.inverted_feedback_node;
            // The nodes follow the pins in the numbering. The first node whose register feeds the
            // same target loses its register feedback, and the search stops there.
            for (int k = m.device_pin_count + 1; k <= m.signal_count; ++k) {
                const device_register& q = b.record(k).output.reg;
                if (q.feedback_node != target && q.inverted_feedback_node != target) continue;
                m.pin(k).fbq = m.pin(k).fbqn = -1;
                break;
            }
        } else {
            p.fbq = p.fbqn = -1;
            if (p.reg != nullptr) p.reg->type = reg_kind::comb;
            set_list_unused(p, term_slot::ar);
            // The two families differ in the preset list they drop: ap for the P5000 entries, sp
            // for P2500. Lists the cell lacks are passed over.
            set_list_unused(p, p5000 ? term_slot::ap : term_slot::sp);
            set_list_unused(p, term_slot::ck);
        }
        // The rest concerns the columns of a partner signal and applies to the P5000 and P5100
        // entries alone.
        if (!p5000) continue;
        const int q = b.record(n).input.reg.type_code;
        if (q <= 0) continue;
        fixed_signal(b, q, who, "the partner of " + pin_text(n));
        const sim_input partner = input_of(b, q);
        const device_output& o = b.record(n).output;
        // True for a bypass fuse of 1 with steering fuse 1 at 1 and steering fuse 0 at 0. The
        // tests stop at the first mismatch, so later fuses are read and range-checked only when
        // the earlier ones fit.
        const bool own =
            fixed_fuse(b, r.bypass_fuse, who, what) == 1 &&
            fixed_fuse(b, o.alt_fuse[1], who, "a steering fuse of " + pin_text(n)) == 1 &&
            fixed_fuse(b, o.alt_fuse[0], who, "a steering fuse of " + pin_text(n)) == 0;
        // In this setting the pin's own columns and the partner's are both marked. Otherwise the
        // mark goes to the first node whose positive column is one of the partner's two columns.
        if (own) {
            sim_mark_columns(b, n, 0);
            sim_mark_columns(b, q, 0);
            continue;
        }
        for (int k = m.device_pin_count + 1; k <= m.signal_count; ++k) {
            const std::int32_t c = b.record(k).input.positive_column;
            if (c != partner.norm && c != partner.inv) continue;
            sim_mark_columns(b, k, 0);
            break;
        }
    }
}

// The patch table calls functions that take only the build, so these two wrappers fix the family
// flag.
void p5000_feedback(sim_build& b) { buried_register_feedback(b, true); }
void p2500_feedback(sim_build& b) { buried_register_feedback(b, false); }

// ---- 14: F6001, F6002 --------------------------------------------------------------

void f6001_feedback(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        if (!combinatorial(p)) continue;
        // The feedback node comes from the device record and not from the cell's fbq, which is
        // then switched off.
        p.fbd = b.record(n).output.reg.feedback_node;
        p.fbq = -1;
    }
}

// ---- 15: F9800, F9804, F9808 -------------------------------------------------------

sim_reg& reg_of(sim_pin& p) {
    // The power-up patches write into the register, so a cell without one fails the check.
    PATCH_CHECK(p.reg != nullptr);
    return *p.reg;
}

void f9800_power_up(sim_build& b) {
    const char* who = "an F9800 device by its title";
    for (int k = 0; k < 8; ++k) {
        // Signals 12 to 19 pair with fuses 1788 down to 1781.
        const int n = fixed_signal(b, 12 + k, who, "a register");
        const int f = fixed_fuse(b, 1788 - k, who, "a power-up fuse");
        // The power-up level is the opposite of the fuse: 1 gives 0, and 0 gives 1. The preset and
        // reset lists stay as they are, unlike in the F9804 and F9808 patches.
        reg_of(b.m.pin(n)).power_up = f == 1 ? 0 : 1;
    }
}

// Power-up 0, or with the fuse at 0 power-up 1 with the preset and reset
// lists exchanged (the register stores the complement).
void powers_up_by_fuse(sim_build& b, int n, int fuse_value) {
    sim_pin& p = b.m.pin(n);
    sim_reg& r = reg_of(p);
    r.power_up = 0;
    if (fuse_value != 0) return;
    r.power_up = 1;
    // Synchronous and asynchronous lists are exchanged each within their own kind. Whole slots
    // change places, so a list that exists on one side only simply moves to the other.
    std::swap(p.slot(term_slot::sp), p.slot(term_slot::sr));
    std::swap(p.slot(term_slot::ap), p.slot(term_slot::ar));
}

void f9804_power_up(sim_build& b) {
    const char* who = "an F9804 device by its title";
    for (int k = 0; k < 16; ++k) {
        // The registers lie on two runs of signals with 12 left out: k from 0 to 4 gives 7 to 11,
        // and k from 5 to 15 gives 13 to 23. The fuses rise without a gap from 4752 to 4767.
        const int n = fixed_signal(b, k < 5 ? 7 + k : 8 + k, who, "a register");
        powers_up_by_fuse(b, n, fixed_fuse(b, 4752 + k, who, "a power-up fuse"));
    }
}

void f9808_power_up(sim_build& b) {
    const char* who = "an F9808 device by its title";
    for (int k = 0; k < 8; ++k) {
        const int n = fixed_signal(b, 12 + k, who, "a register");
        // Signals 12 to 19 pair with fuses 1824 down to 1817.
        powers_up_by_fuse(b, n, fixed_fuse(b, 1824 - k, who, "a power-up fuse"));
    }
}

// ---- 16 to 21 ----------------------------------------------------------------------

void p22vp10_feedback(sim_build& b) {
    for (int n = 1; n <= b.m.signal_count; ++n) {
        sim_pin& p = b.m.pin(n);
        if (!combinatorial(p)) continue;
        // A combinatorial cell reads its own signal back as a pin level instead of the inverted
        // register output.
        p.fbp = n;
        p.fbqn = -1;
    }
}

void counter_clock(sim_build& b, int n, const char* who) {
    // The clock is one setting for the whole model and not one per cell. The two wrappers below
    // differ only in the signal number, 31 or 29, and the family text for the error.
    b.m.switches.counter_clock = resolve_mux(b, fixed_signal(b, n, who, "the counter clock"));
}

void f20s28_clock(sim_build& b) { counter_clock(b, 31, "an F20S28 device by its title"); }
void f30k12_clock(sim_build& b) { counter_clock(b, 29, "an F30K12 device by its title"); }

void f30s16_outputs(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        // Only driven cells with an rsff register whose in1 is not 0 get an inverted sum; the
        // register test must stand before its fields are read.
        if (driven(p) && p.reg != nullptr && p.reg->type == reg_kind::rsff && p.reg->in1 != 0)
            or_list(p).out = out_kind::invert;
    }
}

void e5ac_feedback(sim_build& b) {
    for (sim_pin& p : b.m.pins) {
        if (!combinatorial(p)) continue;
        // The same move as in the P448 patch, but from fbq instead of fbqn. The copy comes before
        // the clear.
        p.fbd = p.fbq;
        p.fbq = -1;
    }
}

// ---- 22: P333 ----------------------------------------------------------------------

// A cell whose neighbour (the next driven pin, the third pin after the last)
// has both select fuses at 0 reads its pin on the neighbour's columns.
void p333_neighbours(sim_build& b) {
    sim_model& m = b.m;
    const char* who = "a P333 device by its title";
    // Copied before the loop, because pin 3 may itself be a driven cell whose columns the loop
    // replaces. The last driven pin needs the columns as they were at the start.
    const sim_input third = input_of(b, fixed_signal(b, 3, who, "its third pin"));
    auto both_low = [&](int n) {
        const device_pin& dp = b.record(n);
        const std::string what = "a select fuse of " + pin_text(n);
        // The second fuse is read only when the first is 0.
        return fixed_fuse(b, dp.feedback_fuse[0], who, what) == 0 &&
               fixed_fuse(b, dp.feedback_fuse[1], who, what) == 0;
    };
    for (int n = 1; n <= m.device_pin_count; ++n) {
        sim_pin& p = m.pin(n);
        if (!driven(p)) continue;
        // The search finds the next driven pin above n. With driven pins 14, 15 and 16, pin 14
        // looks at 15, 15 at 16, and 16 at pin 3.
        int next = 0;
        for (int k = n + 1; k <= m.device_pin_count && next == 0; ++k) {
            if (driven(m.pin(k))) next = k;
        }
        const int neighbour = next != 0 ? next : 3;
        if (both_low(neighbour)) {
            sim_input& in = input_of(b, n);
            // The next pin is always higher than n, so the loop has not reached it yet and its
            // columns are still the original ones.
            const sim_input& from = next != 0 ? input_of(b, next) : third;
            in.norm = from.norm;
            in.inv = from.inv;
            in.norm_used = in.inv_used = 1;
            p.fbp = n;
        }
        // This test reads the cell's own fuses, separately from its neighbour's, so one pass may
        // apply both changes. The feedback columns are marked before fbq is cleared, as the signal
        // number would be lost afterwards.
        if (both_low(n) && p.fbq > 0) {
            sim_mark_columns(b, p.fbq, 0);
            p.fbq = -1;
        }
    }
}

// ---- The sequence ------------------------------------------------------------------

// How an entry's condition reads the device.
enum class match { string1, attribute, title, prefix };

// One row of the sequence. how decides which of the other fields counts: bit for an attribute,
// text for the other kinds.
struct patch {
    match how;
    std::string_view text;      ///< string 1, a title or a title prefix
    std::uint32_t bit;          ///< the attribute bit of match::attribute
    void (*apply)(sim_build&);  ///< none: the device needs nothing
};

// In the order they run.
constexpr patch patches[] = {
    {match::string1, "DSPgal", 0, dspgal_modes},
    {match::attribute, "", device_registered_enable_pin, join_enable_terms},
    {match::title, "P16V8S", 0, simple_mode_outputs},
    {match::title, "P20V8S", 0, simple_mode_outputs},
    {match::prefix, "P20XV", 0, p20xv_cells},
    {match::prefix, "P16V8H", 0, p16v8h_pins},
    {match::title, "P22IP6", 0, nullptr},
    {match::title, "P448", 0, p448_outputs},
    {match::title, "P464", 0, p448_outputs},
    {match::title, "P448C", 0, p448_outputs},
    {match::title, "P464C", 0, p448_outputs},
    {match::title, "P448Z", 0, p448_outputs},
    {match::title, "P464Z", 0, p448_outputs},
    {match::title, "P18N8", 0, p18n8_inputs},
    {match::title, "P16SV8", 0, sv8_modes},
    {match::title, "P20SV8", 0, sv8_modes},
    {match::title, "P18V8Z", 0, sv8_modes},
    {match::prefix, "P29M16", 0, p29m_variants},
    {match::prefix, "P29MA16", 0, p29m_variants},
    {match::attribute, "", device_wired_low, wired_low},
    {match::title, "P5000", 0, p5000_feedback},
    {match::title, "P5100", 0, p5000_feedback},
    {match::prefix, "P2500", 0, p2500_feedback},
    {match::prefix, "F6001", 0, f6001_feedback},
    {match::prefix, "F6002", 0, f6001_feedback},
    {match::title, "F9800", 0, f9800_power_up},
    {match::prefix, "F9804", 0, f9804_power_up},
    {match::prefix, "F9808", 0, f9808_power_up},
    {match::title, "P22VP10", 0, p22vp10_feedback},
    {match::title, "F20S28", 0, f20s28_clock},
    {match::title, "F30K12", 0, f30k12_clock},
    {match::title, "F30S16", 0, f30s16_outputs},
    {match::title, "F7024", 0, nullptr},
    {match::prefix, "E5AC312", 0, e5ac_feedback},
    {match::prefix, "E5AC324", 0, e5ac_feedback},
    {match::title, "P333", 0, p333_neighbours},
};

bool applies(const patch& p, const device_desc& d) {
    switch (p.how) {
    // A device without string 1 does not match; otherwise the whole string must be equal,
    // including case.
    case match::string1: return d.strings[0] && *d.strings[0] == p.text;
    case match::attribute: return (d.attributes & p.bit) != 0;
    // A title must be equal as a whole, so "P448" does not cover "P448C", which has its own row.
    case match::title: return d.title == p.text;
    // Titles that merely begin with the text match as well: "P2500B" fits "P2500". A title shorter
    // than the text does not.
    case match::prefix: return d.title.compare(0, p.text.size(), p.text) == 0;
    }
    return false;
}

}  // namespace

// All matching rows are applied in table order, not just the first, and each patch sees the model
// as the earlier ones left it. A P448 device with the wired-low attribute therefore gets both
// patches, and moving rows can change the result. Rows without a function are passed over before
// their condition is tested.
void sim_device_patches(sim_build& b) {
    for (const patch& p : patches) {
        if (p.apply != nullptr && applies(p, b.d)) p.apply(b);
    }
}
