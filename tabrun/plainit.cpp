// tabrun/plainit.cpp: the state-machine scan and the simulation model of a
// PLA: terms, inputs, sums, registers, control terms and feedback paths.
#include "plainit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "plafuse.h"
#include "simdsply.h"
#include "simmodel.h"
#include "strutil.h"

namespace {

constexpr const char* module_name = "plainit";

// Names of the state machine are kept to this many characters.
constexpr std::size_t state_name_max = 35;
// The initial state a property line names: at most this many characters.
constexpr std::size_t property_state_max = 32;
// Matched without regard to case, and only at the very start of a property line.
constexpr std::string_view initial_state_keyword = "quarnel initialstate";

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// A term drives an output where its output character is '1' or '4' (the
// reader stores '4' as '1'; a record built in memory may still hold it).
bool drives(char c) { return c == '1' || c == '4'; }

// Extensions a register (or a plain output) is written with.
bool is_primary(int ext) {
    // R and K are absent because they are the second input of an S or J register, which
    // wire_output attaches to the primary output.
    switch (ext) {
    case pla_ext_none:
    case pla_ext_s:
    case pla_ext_j:
    case pla_ext_d:
    case pla_ext_t:
    case pla_ext_reg:
    case pla_ext_state: return true;
    default: return false;
    }
}

bool is_registered(int ext) { return ext != pla_ext_none && is_primary(ext); }

// Asked for input columns only; on outputs the sync and async extensions are used by the state
// machine.
bool is_unknown_extension(int ext) {
    return ext == pla_ext_async || ext == pla_ext_sync || ext == pla_ext_blif;
}

// The list must have exactly one entry per output column, because callers use the same index for
// this list and for the characters of an output row.
const std::vector<pla_signal>& outputs_of(const pla& p) {
    SUITE_CHECK(p.out_signals && p.out_signals->size() == at(p.outputs), module_name);
    return *p.out_signals;
}

const std::vector<pla_signal>& inputs_of(const pla& p) {
    SUITE_CHECK(p.in_signals && p.in_signals->size() == at(p.inputs), module_name);
    return *p.in_signals;
}

// The first output with extension `ext` named `name` (any name when
// `name` is none), or -1.
int find_output(const pla& p, int ext, const std::string* name = nullptr) {
    const auto& outs = outputs_of(p);
    for (std::size_t k = 0; k < outs.size(); ++k) {
        if (outs[k].ext == ext && (name == nullptr || outs[k].name == *name))
            return static_cast<int>(k);
    }
    return -1;
}

// The names of the other outputs a term of output `k` drives; the last
// one found wins.
void name_state_set_by(const pla& p, int k, std::string& state, std::string& initial) {
    const auto& outs = outputs_of(p);
    for (int t = 0; t < p.terms; ++t) {
        const std::string& row = p.out_plane[at(t)];
        // A row that drives the reset column names the state through the other columns it drives.
        // If it drives reset, S0 and S2, the result is S2, the later column.
        if (!drives(row[at(k)])) continue;
        for (int j = 0; j < p.outputs; ++j) {
            if (j == k || !drives(row[at(j)])) continue;
            state = text_dup_n(outs[at(j)].name, state_name_max);
            initial = state;
        }
    }
}

// The initial state a "quarnel initialstate" line of the property names;
// only the first such line counts. False when there is none.
bool property_initial_state(const pla& p, std::string& name) {
    if (!p.property) return false;
    std::string_view text = *p.property;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A line shorter than the keyword is passed over, and the comparison covers just the
        // keyword's length, so the state name behind it does not matter here.
        if (line.size() < initial_state_keyword.size() ||
            strncmp_nocase(line, initial_state_keyword, initial_state_keyword.size()) != 0) {
            continue;
        }
        // One separator character after the keyword, then a word.
        std::string_view rest =
            line.substr(std::min(line.size(), initial_state_keyword.size() + 1));
        // For "quarnel initialstate S0" followed by a carriage return, the rest begins at 'S' and
        // the word stops before the return, giving "S0". When nothing follows the keyword the name
        // is empty and the result is still true.
        std::size_t b = 0;
        while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t' || rest[b] == '\r')) ++b;
        std::size_t e = b;
        while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t' && rest[e] != '\r' &&
               e - b < property_state_max) {
            ++e;
        }
        name = std::string(rest.substr(b, e - b));
        return true;
    }
    return false;
}

// One model build: the PLA, the model and the output-used marks. The
// columns are looked up by name through indexes, so a build takes time in
// step with the PLA's size, however many columns it has.
class model_build {
public:
    // The name indexes hold views into the PLA's own strings, and the signal lists are held by
    // reference. The PLA must therefore outlive this object and keep its names unchanged during
    // the build.
    model_build(sim_model& m, const pla& p, const pla_state_machine& sm)
        : m_(m),
          p_(p),
          sm_(sm),
          ins_(inputs_of(p)),
          outs_(outputs_of(p)),
          inputs_(p.inputs),
          used_(at(p.outputs), 0) {
        // Columns are added in rising order, so each list of equal names stays in column order.
        // The map's emplace ignores a key it already has, which keeps the first second half.
        for (std::size_t k = 0; k < outs_.size(); ++k) {
            const pla_signal& o = outs_[k];
            outputs_named_[o.name].push_back(static_cast<int>(k));
            if (o.xnum == 2)
                second_halves_.emplace(std::make_pair(std::string_view(o.name), o.ext),
                                       static_cast<int>(k));
        }
        for (std::size_t i = 0; i < ins_.size(); ++i)
            inputs_named_[ins_[i].name].push_back(static_cast<int>(i));
        for (const auto& pin : p.pin_signals) pin_polarities_.emplace(pin.name, pin.polarity);
    }

    // The order matters. build_output gives every output a fresh register and default slots, so it
    // precedes the wiring that replaces them. The state machine comes after the ordinary wiring
    // because it overrides clock and reset slots, and check reads the slots and marks that both
    // have left behind.
    void run() {
        build_terms();
        for (int i = 0; i < inputs_; ++i) build_input(i);
        for (int k = 0; k < p_.outputs; ++k) build_output(k);
        // Second halves and control columns are not wired by themselves; the primary output of the
        // same name collects them.
        for (int k = 0; k < p_.outputs; ++k) {
            if (outs_[at(k)].xnum != 2 && is_primary(outs_[at(k)].ext)) wire_output(k);
        }
        if (!sm_.clock.empty()) wire_state_machine();
        check();
    }

private:
    int signal_of_output(int k) const { return inputs_ + k + 1; }
    sim_pin& output_pin(int k) { return m_.pin(signal_of_output(k)); }

    // Needs the fuse store already filled by pla_build_fuses, since the connected columns are
    // counted from it.
    void build_terms() {
        const int row = pla_row_fuses(p_);
        const int width = 2 * inputs_;
        m_.column_count = width;
        m_.terms.assign(at(p_.terms), sim_term{});
        for (int t = 0; t < p_.terms; ++t) {
            sim_term& term = m_.terms[at(t)];
            // The stride includes the output fuses but the width does not. With two inputs and one
            // output a row is 5 fuses and the width 4, so term 3 starts at fuse 15 and reads 15 to
            // 18.
            term.first_fuse = static_cast<std::int32_t>(row) * t;
            term.width = width;
            term.mark = 1;
            term.array = 1;
            for (int c = 0; c < width; ++c)
                term.connected += fuse_get(m_.fuses, term.first_fuse + c);
        }
        m_.arrays.assign(1, sim_array{1, 0, p_.terms - 1});
        // Each input gets its true and complement columns. Outputs start with no columns (-1) and
        // receive some only if take_pin moves an input's columns to them.
        for (int i = 0; i < inputs_; ++i) m_.inputs[at(i)] = sim_input{2 * i, 1, 2 * i + 1, 1, 0};
        for (int k = 0; k < p_.outputs; ++k)
            m_.inputs[at(inputs_ + k)] = sim_input{-1, 0, -1, 0, -1};
    }

    void build_input(int i) {
        sim_pin& pin = m_.pin(i + 1);
        pin.kind = 0;
        pin.reg = std::make_unique<sim_reg>();
    }

    // The terms that drive output column `k`, in term order.
    std::vector<int> terms_driving(int k) const {
        std::vector<int> terms;
        for (int t = 0; t < p_.terms; ++t) {
            if (drives(p_.out_plane[at(t)][at(k)])) terms.push_back(t);
        }
        return terms;
    }

    // The second half of XOR output `k`, or -1.
    int xor_partner(int k) const {
        const pla_signal& s = outs_[at(k)];
        const auto it = second_halves_.find(std::make_pair(std::string_view(s.name), s.ext));
        return it == second_halves_.end() ? -1 : it->second;
    }

    // The polarity mark of the first pin named `name`; 0 when none is.
    int polarity_of_pin(std::string_view name) const {
        const auto it = pin_polarities_.find(name);
        return it == pin_polarities_.end() ? pla_pol_none : it->second;
    }

    // The output or input columns named `name`, in column order.
    static const std::vector<int>& named(const std::map<std::string_view, std::vector<int>>& index,
                                         std::string_view name) {
        // Static, so that the reference returned for an unknown name stays valid after the call.
        static const std::vector<int> none;
        const auto it = index.find(name);
        return it == index.end() ? none : it->second;
    }

    void build_output(int k) {
        const pla_signal& s = outs_[at(k)];
        sim_pin& pin = output_pin(k);
        pin.kind = 1;
        pin.polarity = out_kind::normal;
        pin.reg = std::make_unique<sim_reg>();
        // The default output enable, which stays in place unless wire_output finds an .OE column
        // of the same name.
        auto& oe = pin.slot(term_slot::oe);
        oe = std::make_unique<sim_sum>();
        oe->arr = array_kind::pwr;
        oe->out = out_kind::unused;

        // The count of terms is the count listed, so a sum reads only
        // entries it was given.
        auto sum = std::make_unique<sim_sum>();
        sum->arr = array_kind::list;
        sum->out = s.polarity == pla_pol_minus ? out_kind::invert : out_kind::normal;
        sum->terms = terms_driving(k);
        sum->num1 = static_cast<int>(sum->terms.size());
        // The offset of this output's own fuse within a term's row.
        sum->share = 2 * inputs_ + k;
        if (!sum->terms.empty()) sum->stPT1 = sum->terms.front();
        if (s.xnum == 1) {
            const int partner = xor_partner(k);
            if (partner < 0) {
                msg_report(msg_warning, 6052,
                           "Second part of '%s%s' XOR equation not found in pla.", s.name.c_str(),
                           pla_ext_text(s.ext));
            } else {
                // Inverting one side of an XOR inverts its result, and inverting both cancels out.
                // Only differing polarities therefore give the inverted form.
                const bool one_inverted =
                    (s.polarity == pla_pol_minus) != (outs_[at(partner)].polarity == pla_pol_minus);
                sum->out = one_inverted ? out_kind::nxor : out_kind::exor;
                // The partner's terms go behind the first half's in one list, told apart by the
                // two counts. Terms 0 and 2 with a partner term 1 give the list 0, 2, 1 with
                // counts 2 and 1.
                const std::vector<int> second = terms_driving(partner);
                sum->num2 = static_cast<int>(second.size());
                if (!second.empty()) sum->stPT2 = second.front();
                sum->terms.insert(sum->terms.end(), second.begin(), second.end());
            }
        }
        pin.slot(term_slot::or_sum) = std::move(sum);

        // A second half keeps its sum but gets no register type; the register belongs to the first
        // half.
        if (s.xnum == 2) return;
        sim_reg& reg = *pin.reg;
        switch (s.ext) {
        case pla_ext_reg:
        case pla_ext_state:
        case pla_ext_d: reg.type = reg_kind::dff; break;
        case pla_ext_t: reg.type = reg_kind::tff; break;
        // For J and S the output's own sum is the first register input. The second arrives later
        // from the K or R column, and check reports a register that never got one.
        case pla_ext_j:
            reg.type = reg_kind::jkff;
            reg.in1 = signal_of_output(k);
            break;
        case pla_ext_s:
            reg.type = reg_kind::rsff;
            reg.in1 = signal_of_output(k);
            break;
        // Plain and control outputs leave here, so the power-up option reaches registered outputs
        // only.
        default: return;
        }
        reg.power_up = m_.options.power_up == 'H';
    }

    // A term list of array kind PIN on signal `signal`.
    static std::unique_ptr<sim_sum> pin_list(int signal) {
        auto s = std::make_unique<sim_sum>();
        s->arr = array_kind::pin;
        s->out = out_kind::normal;
        s->num1 = signal;
        return s;
    }

    // The signal a clock output's list reads: the clock input itself when
    // the clock output is one plain input of the pins, else the output.
    int clock_signal(int k) const {
        const std::vector<int> terms = terms_driving(k);
        if (terms.size() != 1) return signal_of_output(k);
        const std::string& row = p_.in_plane[at(terms.front())];
        int given = -1;
        for (int i = 0; i < inputs_; ++i) {
            if (row[at(i)] == '-') continue;
            if (given >= 0) return signal_of_output(k);
            given = i;
        }
        if (given < 0 || row[at(given)] != '1') return signal_of_output(k);
        const std::string& name = ins_[at(given)].name;
        // An input that is not in the pin list, or whose name is also an output's, may be fed from
        // inside the design, so it is not taken as a plain clock pin.
        if (pin_polarities_.count(name) == 0 || !named(outputs_named_, name).empty())
            return signal_of_output(k);
        return given + 1;
    }

    // The outputs and inputs named like primary output `k`: its control
    // terms and its feedback paths.
    void wire_output(int k) {
        const pla_signal& s = outs_[at(k)];
        sim_pin& pin = output_pin(k);
        sim_reg& reg = *pin.reg;
        // Done before the columns are walked, because the feedback choices further down depend on
        // the pin's polarity.
        if (s.ext != pla_ext_none && polarity_of_pin(s.name) == pla_pol_minus)
            pin.polarity = out_kind::invert;

        // The list includes output k itself, which is how a primary output gets its own used mark.
        for (const int j : named(outputs_named_, s.name)) {
            const pla_signal& o = outs_[at(j)];
            const int signal = signal_of_output(j);
            if (o.xnum == 2) {
                used_[at(j)] = 1;
                continue;
            }
            // One name may have only one primary equation: x.D together with x.T ends the run
            // here.
            if (is_primary(o.ext)) {
                if (j != k) {
                    msg_report(msg_fatal, 6070, "Conflicting signals '%s%s' and '%s%s'\n",
                               s.name.c_str(), pla_ext_text(s.ext), o.name.c_str(),
                               pla_ext_text(o.ext));
                }
                used_[at(j)] = 1;
                continue;
            }
            switch (o.ext) {
            // These skip the used mark at the end of the loop, so check reports them as lacking a
            // primary equation.
            case pla_ext_q:
            case pla_ext_pin:
            case pla_ext_fb: continue;
            case pla_ext_oe: pin.slot(term_slot::oe) = pin_list(signal); break;
            case pla_ext_re:
            case pla_ext_ar: pin.slot(term_slot::ar) = pin_list(signal); break;
            case pla_ext_pr:
            case pla_ext_ap: pin.slot(term_slot::ap) = pin_list(signal); break;
            case pla_ext_sr: pin.slot(term_slot::sr) = pin_list(signal); break;
            case pla_ext_sp: pin.slot(term_slot::sp) = pin_list(signal); break;
            case pla_ext_ld: pin.slot(term_slot::sl) = pin_list(signal); break;
            case pla_ext_ce: pin.slot(term_slot::ce) = pin_list(signal); break;
            // All four clock kinds share one slot, so a second one would silently replace the
            // first; hence the test for an occupied slot. The latch kinds also replace the
            // register type chosen from the primary extension.
            case pla_ext_c:
            case pla_ext_le:
            case pla_ext_lh:
            case pla_ext_cp:
                if (pin.list(term_slot::ck) != nullptr) {
                    msg_report(msg_fatal, 6051, "Multiple .C, .LE, or .LH specified for '%s'\n",
                               s.name.c_str());
                }
                pin.slot(term_slot::ck) = pin_list(clock_signal(j));
                if (o.ext == pla_ext_le) reg.type = reg_kind::lff;
                if (o.ext == pla_ext_lh) reg.type = reg_kind::lhff;
                break;
            // The K or R column becomes the second register input that check requires for J and S
            // outputs.
            case pla_ext_r:
            case pla_ext_k: reg.in2 = signal; break;
            // Depends on the primary extension: a J register becomes jkdff and a D register vxff,
            // while other types keep theirs and only record the signal.
            case pla_ext_fc:
                reg.fc = signal;
                if (s.ext == pla_ext_j) reg.type = reg_kind::jkdff;
                if (s.ext == pla_ext_d) reg.type = reg_kind::vxff;
                break;
            case pla_ext_x1:
            case pla_ext_x2: break;
            default:
                msg_report(msg_internal, 6066, "Unknown extension '%s%s' on pla output.\n",
                           o.name.c_str(), pla_ext_text(o.ext));
            }
            used_[at(j)] = 1;
        }

        int register_feedback_ext = pla_ext_none;
        int pin_ext = -1;  // the extension of the input whose pin the output took
        // Input columns with the output's name are its feedback. Signal numbers of inputs are
        // their index plus 1, which leaves 0 free to mean that no path is set.
        for (const int i : named(inputs_named_, s.name)) {
            const pla_signal& in = ins_[at(i)];
            switch (in.ext) {
            case pla_ext_none:
            case pla_ext_pin:
                take_pin(k, i);
                pin_ext = in.ext;
                break;
            case pla_ext_d:
            case pla_ext_t:
            case pla_ext_reg: pin.fbd = i + 1; break;
            case pla_ext_q:
            case pla_ext_fb:
            case pla_ext_state:
                // A second register feedback is reported but not refused, and the later column
                // replaces the earlier one.
                if (register_feedback_ext != pla_ext_none) {
                    msg_report(msg_warning, 6071, "Multiple register feedback specified for '%s'\n",
                               s.name.c_str());
                }
                pin.fbq = i + 1;
                register_feedback_ext = in.ext;
                break;
            default:
                if (is_unknown_extension(in.ext)) {
                    msg_report(msg_internal, 6067, "Unknown extension '%s%s' on pla input.\n",
                               in.name.c_str(), pla_ext_text(in.ext));
                }
            }
        }
        // On an inverted pin .FB moves to the complement path, since it reads the register as the
        // pin shows it. .Q and .STATE stay on the true path.
        if (register_feedback_ext == pla_ext_fb && pin.polarity == out_kind::invert) {
            pin.fbqn = pin.fbq;
            pin.fbq = 0;
        }
        // A registered output read by its plain name is read from its
        // register as its pin shows it while enabled, as .FB reads it: the
        // devices feed the register back, not the pin, also while the
        // output is disabled. Only .PIN reads the pin itself.
        if (pin_ext == pla_ext_none && is_registered(s.ext)) {
            int& path = pin.polarity == out_kind::invert ? pin.fbqn : pin.fbq;
            // An explicit register feedback has priority, so the path is filled only when it is
            // empty. Setting fbp to -1 then withdraws the pin path that take_pin set.
            if (path == 0) {
                path = signal_of_output(k);
                pin.fbp = -1;
            }
        }
        // The pin already inverts, so inverting the sum ahead of the register as well keeps the
        // pin's value in line with the equation. An XOR is inverted by exchanging it with its
        // complement form. The other register extensions keep their sum as built.
        if (s.ext == pla_ext_reg && pin.polarity == out_kind::invert) {
            sim_sum& sum = *pin.slot(term_slot::or_sum);
            switch (sum.out) {
            case out_kind::normal: sum.out = out_kind::invert; break;
            case out_kind::invert: sum.out = out_kind::normal; break;
            case out_kind::exor: sum.out = out_kind::nxor; break;
            case out_kind::nxor: sum.out = out_kind::exor; break;
            default: break;
            }
        }
    }

    // Output `k` drives the pin of input `i`: it takes over the input's
    // columns, and the input is shown by its number.
    void take_pin(int k, int i) {
        const int signal = signal_of_output(k);
        output_pin(k).fbp = signal;
        m_.inputs[at(signal - 1)] = sim_input{2 * i, 1, 2 * i + 1, 1, 0};
        sim_input& lost = m_.inputs[at(i)];
        lost.norm = lost.inv = -1;
        lost.norm_used = lost.inv_used = 0;
        m_.signal_names[at(i + 1)] = " ";
        m_.device_pin_names[at(i + 1)] = " ";
    }

    void wire_state_machine() {
        state_group& group = m_.one_hot;
        group.indexes.clear();
        group.name = sm_.clock;
        // The group stores indexes counted from 0, one less than the signal numbers used
        // elsewhere.
        for (int k = 0; k < p_.outputs; ++k) {
            if (outs_[at(k)].ext == pla_ext_state) group.indexes.push_back(signal_of_output(k) - 1);
        }
        // The state machine's control columns carry the clock's name, not a state bit's name, so
        // wire_output does not attach them to the state outputs. They are found here by that name
        // and marked as used.
        const int clock = find_output(p_, pla_ext_c, &sm_.clock);
        const int enable = find_output(p_, pla_ext_ce, &sm_.clock);
        const int sync = find_output(p_, pla_ext_sync, &sm_.clock);
        const int async = find_output(p_, pla_ext_async, &sm_.clock);
        for (int j : {clock, enable, sync, async}) {
            if (j >= 0) used_[at(j)] = 1;
        }
        bool initial_found = false;
        const int clock_input = clock >= 0 ? clock_signal(clock) : 0;
        for (int k = 0; k < p_.outputs; ++k) {
            const pla_signal& s = outs_[at(k)];
            if (s.ext != pla_ext_state || s.xnum == 2) continue;
            sim_pin& pin = output_pin(k);
            // Each state bit gets a list of its own, because a slot owns its list. A control that
            // was not found leaves the slot as wire_output set it.
            if (clock >= 0) pin.slot(term_slot::ck) = pin_list(clock_input);
            if (enable >= 0) pin.slot(term_slot::ce) = pin_list(signal_of_output(enable));
            if (sync >= 0) pin.slot(term_slot::sr) = pin_list(signal_of_output(sync));
            if (async >= 0) pin.slot(term_slot::ar) = pin_list(signal_of_output(async));
            // The reset state's bit has to be set while the other bits are cleared. Swapping the
            // slots turns the reset just attached into a preset for this one bit.
            if (s.name == sm_.sync_reset)
                std::swap(pin.slot(term_slot::sr), pin.slot(term_slot::sp));
            if (s.name == sm_.async_reset)
                std::swap(pin.slot(term_slot::ar), pin.slot(term_slot::ap));
            if (strcmp_nocase(s.name, sm_.initial) == 0) {
                // Overrides the power-up option for this bit, so the machine starts in its initial
                // state.
                pin.reg->power_up = 1;
                initial_found = true;
            }
        }
        if (!initial_found)
            msg_report(msg_warning, 6073, "Initial state '%s' not found.\n", sm_.initial.c_str());
    }

    void check() {
        // Collected over the whole loop so that every missing clock or register input is reported
        // before the run ends.
        bool incomplete = false;
        for (int k = 0; k < p_.outputs; ++k) {
            const pla_signal& s = outs_[at(k)];
            if (s.xnum == 2) continue;
            const sim_pin& pin = output_pin(k);
            if (is_registered(s.ext) && pin.list(term_slot::ck) == nullptr) {
                msg_report(msg_warning, 6054, "No clock equation found for '%s'\n", s.name.c_str());
                incomplete = true;
            }
            if ((s.ext == pla_ext_j || s.ext == pla_ext_s) && pin.reg->in2 == 0) {
                msg_report(msg_warning, 6059, "JK and SR flip flops must have two inputs: '%s'\n",
                           s.name.c_str());
                incomplete = true;
            }
            // An unused column is only a warning and does not mark the design as incomplete.
            if (!used_[at(k)]) {
                msg_report(msg_warning, 6074, "'%s%s' does not have primary equation.\n",
                           s.name.c_str(), pla_ext_text(s.ext));
            }
        }
        if (incomplete) msg_report(msg_fatal, 6055, "Incomplete design, can not simulate.\n");
    }

    sim_model& m_;
    const pla& p_;
    const pla_state_machine& sm_;
    const std::vector<pla_signal>& ins_;
    const std::vector<pla_signal>& outs_;
    const int inputs_;
    // One mark per output column, set once the column has been attached to a primary output or to
    // the state machine.
    std::vector<char> used_;
    std::map<std::string_view, std::vector<int>> outputs_named_;
    std::map<std::string_view, std::vector<int>> inputs_named_;
    std::map<std::pair<std::string_view, int>, int>
        second_halves_;                               // first .X2 by name and extension
    std::map<std::string_view, int> pin_polarities_;  // of the first pin of each name
};

}  // namespace

int pla_find_states(const pla& p, pla_state_machine& sm) {
    sm = pla_state_machine{};
    const auto& outs = outputs_of(p);
    for (const auto& s : outs) sm.bit_count += s.ext == pla_ext_state;
    // Without state bits the record stays empty, and the empty clock name later makes the model
    // build skip the state machine.
    if (sm.bit_count == 0) return 0;
    const int clock = find_output(p, pla_ext_c);
    const int async = find_output(p, pla_ext_async);
    const int sync = find_output(p, pla_ext_sync);

    // The PLA's own state name has priority; the first .C column is the fallback.
    if (p.state && !p.state->empty()) {
        sm.clock = text_dup_n(*p.state, state_name_max);
    } else if (clock >= 0) {
        sm.clock = text_dup_n(outs[at(clock)].name, state_name_max);
    }
    // Both calls write the initial state, so the order decides: when each finds one, the
    // asynchronous reset's state remains.
    if (sync >= 0) name_state_set_by(p, sync, sm.sync_reset, sm.initial);
    if (async >= 0) name_state_set_by(p, async, sm.async_reset, sm.initial);

    std::string named;
    const bool property = property_initial_state(p, named);
    if (property) {
        bool found = false;
        // The property's name must match a state bit, without regard to case, or the run ends. A
        // match then replaces whatever the resets suggested.
        for (const auto& s : outs)
            found = found || (s.ext == pla_ext_state && strcmp_nocase(s.name, named) == 0);
        if (!found)
            msg_report(msg_fatal, 6000, "InitialState of '%s' not found in design\n",
                       named.c_str());
        sm.initial = named;
    }
    // Applies only when there is neither a reset column nor a property line. The search cannot
    // fail, because at least one state bit was counted above.
    if (async < 0 && sync < 0 && !property) {
        const int first = find_output(p, pla_ext_state);
        sm.initial = text_dup_n(outs[at(first)].name, state_name_max);
    }
    return sm.bit_count;
}

// Expects pla_set_counts and pla_build_fuses to have run on the model, and sm to come from
// pla_find_states for the same PLA. Debug 'a' writes both dumps, 'b' only the arrays and 'c' only
// the signals.
void pla_build_model(sim_model& m, const pla& p, const pla_state_machine& sm, char debug) {
    model_build(m, p, sm).run();
    if (debug == 'a' || debug == 'b') dump_arrays(m);
    if (debug == 'a' || debug == 'c') dump_signals(m);
}

// Drops what the build added; the fuse store and the names are released separately by
// pla_release_fuses.
void pla_release_model(sim_model& m) {
    m.pins.clear();
    m.inputs.clear();
    m.terms.clear();
    m.arrays.clear();
    m.one_hot = state_group{};
    m.column_count = 0;
}
