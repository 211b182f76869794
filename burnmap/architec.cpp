// burnmap/architec.cpp: the architecture mapping: equations onto pins,
// nodes, select muxes, enables and product-term groups; the register
// configuration of each macrocell; the inputs and their feedback paths;
// and the device checks on hardwired pins, regions and quadrants.
//
// How one equation is placed (map_output, per slot of an output signal
// record): get_node names the device signal of the slot (the pin, its
// register's clock, preset or reset node, ...); an .OE equation goes to
// the pin's enable instead (getOEnode); a select mux is followed to the
// source it is switched to (node_select); then a dedicated input, clock or
// enable pin must be fed by exactly its own literal, and an output node
// takes the column's terms into its group (term_alloc). Only the fuse list,
// the term targets and the input sources change; the array programming
// turns them into fuses.
#include "architec.h"

#include <cstdarg>
#include <cstdio>

#include "eqnutil.h"
#include "mem.h"
#include "msg.h"
#include "patch1.h"
#include "pla.h"
#include "polarity.h"
#include "run.h"
#include "steps.h"

// A mapping message: on the screen, in the log and in the report, which
// then ends its line.
void map_message(burnmap_run& run, int cls, int number, const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    msg_report_to(run.report_stream(), cls, number, "%s", text);
    report_line_end(run);
}

namespace {

constexpr const char* module_name = "architec";
#define ARCH_CHECK(cond) SUITE_CHECK(cond, module_name)

// Equation kinds (equation_kind).
constexpr int kind_vcc = 1, kind_gnd = 2, kind_literal = 3;
// Register kinds are sets of regtyp bits: one bit, or JK with D (a
// dynamic JK/D register) and T with D.
constexpr int kind_jk_d = regtyp_JK | regtyp_D, kind_t_d = regtyp_T | regtyp_D;

pla_signal& out_signal(burnmap_run& run, int column) {
    return (*run.p->out_signals)[static_cast<std::size_t>(column)];
}
const pla_signal& in_signal(const burnmap_run& run, int column) {
    return (*run.p->in_signals)[static_cast<std::size_t>(column)];
}
char phase_of(const burnmap_run& run, int column) {
    return run.phase[static_cast<std::size_t>(column)];
}

fuse_record& fuse_at(burnmap_run& run, int ref) {
    return run.model.fuses[static_cast<std::size_t>(ref)];
}

// Sets a fuse-list record; a missing fuse (-1) is passed over.
void set_fuse(burnmap_run& run, int ref, int state) {
    if (ref >= 0) fuse_at(run, ref).state = static_cast<std::uint8_t>(state);
}

int state_if(bool blown) { return blown ? fuse_BLOWN : fuse_INTACT; }

bool slot_used(const output_signal* record, int slot) {
    return record != nullptr && record->slot[static_cast<std::size_t>(slot)] >= 0;
}

const char* pin_or_node(const burnmap_run& run, int n) {
    return n <= run.model.pin_count ? "pin" : "node";
}

// The device signal of a literal's input column, negative for a
// complemented literal (the polarity from equation_kind).
int literal_node(const burnmap_run& run, int input, int polarity) {
    const int n = pin_of_name(*run.p, in_signal(run, input).name);
    return polarity == 0 ? -n : n;
}

bool is_clock_equation(int ext) {
    return ext == pla_ext_c || ext == pla_ext_ce || ext == pla_ext_le || ext == pla_ext_lh ||
           ext == pla_ext_cp;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The signal name of the equation being mapped, without its extension.
std::string signal_name(const burnmap_run& run) {
    return run.map.record != nullptr && run.map.record->main >= 0
               ? (*run.p->out_signals)[static_cast<std::size_t>(run.map.record->main)].name
               : std::string();
}

// True when columns a and b program the same terms, each in its phase.
bool same_terms(const burnmap_run& run, int a, int b) {
    const pla& p = *run.p;
    for (int t = 0; t < p.terms; ++t) {
        if (output_is(out_at(p, t, a), phase_of(run, a)) !=
            output_is(out_at(p, t, b), phase_of(run, b)))
            return false;
    }
    return true;
}

// ---- Select muxes ---------------------------------------------------------------

struct mux_view {
    MUX* mux;
    int sources[4];
    int options;
};

mux_view view_of(SIG& s) {
    MUX* m = s.mux;
    ARCH_CHECK(m != nullptr);
    return {m, {m->node1, m->node2, m->node3, m->node4}, m->num_fuses >= 2 ? 4 : 2};
}

int select_fuse(const MUX& m, int k) { return k == 0 ? m.fuse1 : m.fuse2; }

// True when every select fuse is unprogrammed or already at option i's value.
bool option_fits(burnmap_run& run, const MUX& m, int option) {
    for (int k = 0; k < m.num_fuses && k < 2; ++k) {
        const int ref = select_fuse(m, k);
        if (ref < 0) continue;
        const int state = fuse_at(run, ref).state;
        if (state != fuse_UNPROGRAMMED && state != state_if((option >> k & 1) != 0)) return false;
    }
    return true;
}

// Programs the select fuses for option i; a fuse already set the other way
// is Logical Error 5069 (passed over on P29M devices).
void mux_program(burnmap_run& run, const MUX& m, int option) {
    for (int k = 0; k < m.num_fuses && k < 2; ++k) {
        const int ref = select_fuse(m, k);
        if (ref < 0) continue;
        const int wanted = state_if((option >> k & 1) != 0);
        fuse_record& f = fuse_at(run, ref);
        if (f.state != fuse_UNPROGRAMMED && f.state != wanted && !run.model.fam.fam_p29m) {
            report_message(run, msg_logical, 5069, "Select mux %s can't be re-configured",
                           run.map.name.c_str());
            return;
        }
        f.state = static_cast<std::uint8_t>(wanted);
    }
}

void mux_force(burnmap_run& run, const MUX& m, int option) {
    for (int k = 0; k < m.num_fuses && k < 2; ++k)
        set_fuse(run, select_fuse(m, k), state_if((option >> k & 1) != 0));
}

bool is_buried(const burnmap_run& run, int n) { return run.model.is_node(n); }

// A buried source that is free, or already carries the same equation,
// is claimed for `column`.
bool claim_source(burnmap_run& run, int column, int n) {
    if (!is_buried(run, n)) return false;
    SIG& s = *run.model.sig(n);
    const bool free = (s.sigATT & sigatt_output_seen) == 0;
    const bool same = !free && column >= 0 && s.mapped_column >= 0 &&
                      s.mapped_column < run.p->outputs &&
                      columns_equal(*run.p, s.mapped_column, column);
    if (!free && !same) return false;
    s.sigATT |= sigatt_output_seen;
    s.mapped_column = column;
    return true;
}

void release_source(burnmap_run& run, int n) {
    SIG& s = *run.model.sig(n);
    s.sigATT &= ~sigatt_output_seen;
    s.mapped_column = 0;
}

// ---- Regions and quadrants -------------------------------------------------------

// The region (1 to 4) of a P5100 pin or node, -1 for none.
int p5100_region(int n) {
    struct range {
        int from, to, region;
    };
    static constexpr range ranges[] = {
        {4, 17, 1},  {69, 81, 1},   {121, 133, 1}, {761, 773, 1}, {173, 178, 1},
        {18, 31, 2}, {82, 94, 2},   {134, 146, 2}, {774, 786, 2}, {179, 184, 2},
        {38, 51, 3}, {95, 107, 3},  {147, 159, 3}, {787, 799, 3}, {185, 190, 3},
        {52, 65, 4}, {108, 120, 4}, {160, 172, 4}, {800, 812, 4}, {191, 196, 4},
    };
    for (const range& r : ranges) {
        if (n >= r.from && n <= r.to) return r.region;
    }
    return -1;
}

// Logical Error 5135 when the first term of a control equation on a P5100
// reads an input of another region, or a plain pin of a region.
void check_p5100_regional(burnmap_run& run, int column) {
    const pla& p = *run.p;
    if (!starts_with(run.model.type_name, "P5100")) return;
    const pla_signal& cs = out_signal(run, column);
    const int ext = cs.ext;
    if (ext != pla_ext_oe && ext != pla_ext_re && ext != pla_ext_pr && ext != pla_ext_ar &&
        ext != pla_ext_ap)
        return;
    const int own = p5100_region(run.map.pin);
    const char ph = phase_of(run, column);
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_at(p, t, column), ph)) continue;
        for (int i = 0; i < p.inputs; ++i) {
            if (!is_literal(in_at(p, t, i))) continue;
            const pla_signal& in = in_signal(run, i);
            const int pin = pin_of_name(p, in.name);
            if (pin == 1 || pin == 2 || pin == 32 || pin == 34 || pin == 35 || pin == 36 ||
                pin == 66 || pin == 68) {
                continue;
            }
            const int region = p5100_region(pin);
            const bool plain_pin =
                in.ext == pla_ext_none && pin <= run.model.pin_count && region != -1;
            if (region != own || plain_pin) {
                report_message(run, msg_logical, 5135,
                               "signal %s%s: requires regional product term equation.",
                               cs.name.c_str(), ext_text(ext));
                return;
            }
        }
        return;  // only the first term
    }
}

// P5000 devices: an input of another quadrant may not feed a term below
// the fifth array's step (Logical Error 5120, once per term and input).
void check_p5000_quadrants(burnmap_run& run) {
    const pla& p = *run.p;
    const device_model& m = run.model;
    for (int c = 0; c < p.outputs; ++c) {
        const pla_signal& cs = out_signal(run, c);
        const SIG* out_node = m.sig(cs.pin);
        if (out_node == nullptr) continue;
        const char ph = phase_of(run, c);
        for (int t = 0; t < p.terms; ++t) {
            if (!output_is(out_at(p, t, c), ph)) continue;
            for (int i = 0; i < p.inputs; ++i) {
                if (!is_literal(in_at(p, t, i))) continue;
                const pla_signal& in = in_signal(run, i);
                int node = pin_of_name(p, in.name);
                const SIG* s = m.sig(node);
                const REG* reg = s != nullptr && s->out != nullptr ? s->out->reg : nullptr;
                if ((in.ext == pla_ext_q || in.ext == pla_ext_fb) && reg != nullptr &&
                    reg->QFB != nullptr) {
                    node = reg->QFB->signum;
                    s = m.sig(node);
                }
                if (s == nullptr) continue;
                int entry = m.fifth_array_step;
                if (s->in != nullptr) {
                    entry = s->in->posoff;
                } else if (reg != nullptr && reg->QFB != nullptr) {
                    entry = reg->QFB->posoff;
                }
                if (entry < m.fifth_array_step && s->extra != 0 && s->extra != out_node->extra) {
                    report_message(run, msg_logical, 5120,
                                   "%s%s can't be used as input to %s; quadrants differ",
                                   in.name.c_str(), ext_text(in.ext), cs.name.c_str());
                }
            }
        }
    }
}

// FMAPL devices: per term, bit k set when the term uses the k-th buried
// "0-0-Q" output node's input with '1'.
void compute_term_masks(burnmap_run& run) {
    const pla& p = *run.p;
    const device_model& m = run.model;
    std::vector<int> node_columns;
    for (int n = m.pin_count + 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.pinty != pinty_OUTPUT || s.fb == nullptr || s.fb->fbtyp != fb_0_0_Q) continue;
        const int r = feedback_of_pin(run.lists, n - 1);
        int column = -1;
        if (r >= 0) {
            const feedback_record& fb = run.lists.feedbacks[static_cast<std::size_t>(r)];
            column = fb.col[0] >= 0 ? fb.col[0] : fb.col[2];
        }
        node_columns.push_back(column);
    }
    run.map.term_masks.assign(static_cast<std::size_t>(p.terms), 0);
    for (int t = 0; t < p.terms; ++t) {
        for (std::size_t k = 0; k < node_columns.size() && k < 16; ++k) {
            const int column = node_columns[k];
            if (column >= 0 && in_at(p, t, column) == '1')
                run.map.term_masks[static_cast<std::size_t>(t)] |= 1 << k;
        }
    }
}

// ---- Feedback paths --------------------------------------------------------------

void swap_lines(IN* in) {
    if (in != nullptr) std::swap(in->posoff, in->negoff);
}

// Feedback select fuses 0..count-1: BLOWN where the pattern byte has `bit`.
void set_feedback_fuses(burnmap_run& run, const FB& fb, int count, int bit) {
    for (int j = 0; j < count && j < 3; ++j)
        set_fuse(run, fb.fbfuse[j], state_if((fb.PAT[j] & bit) != 0));
}

// A pin with no output equations, or only .OE ones, is read from the pin.
void select_input_path(burnmap_run& run, SIG& s) {
    if (s.fb == nullptr) return;
    switch (s.fb->fbtyp) {
    case fb_0_1_PQ: {
        REG* reg = s.out != nullptr ? s.out->reg : nullptr;
        if (reg != nullptr)
            set_fuse(run, reg->regcomfus[0], reg->regcomPAT[0] == 2 ? fuse_BLOWN : fuse_INTACT);
        break;
    }
    case fb_3_1_OPQ: set_fuse(run, s.fb->fbfuse[2], fuse_INTACT); break;
    case fb_2_1_OPQ:
        set_fuse(run, s.fb->fbfuse[0], fuse_BLOWN);
        set_fuse(run, s.fb->fbfuse[1], fuse_BLOWN);
        break;
    default: break;
    }
}

// Logical Error 5133 for the first term that takes a hardwired enable
// pin's input into anything but an .OE equation.
void check_hardwired_enable(burnmap_run& run, int column, int pin) {
    const pla& p = *run.p;
    const SIG* s = run.model.sig(pin);
    if (s == nullptr || s->pinty != pinty_ENAPIN || s->in != nullptr) return;
    const std::string& type = run.model.type_name;
    if (type == "F105" || type == "F167" || type == "F168") return;
    for (int t = 0; t < p.terms; ++t) {
        if (!is_literal(in_at(p, t, column))) continue;
        for (int o = 0; o < p.outputs; ++o) {
            const pla_signal& os = out_signal(run, o);
            if (!output_is(out_at(p, t, o), '1') || os.ext == pla_ext_oe) continue;
            report_message(run, msg_logical, 5133,
                           "Hardwired enable: %s pin %d can't be used as pterm input to signal %s.",
                           in_signal(run, column).name.c_str(), pin, os.name.c_str());
            return;
        }
    }
}

// True when input column `column` is used in exactly one term, which
// drives exactly one output.
bool feeds_one_output_of_one_term(const burnmap_run& run, int column) {
    const pla& p = *run.p;
    int terms = 0, outputs = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!is_literal(in_at(p, t, column))) continue;
        ++terms;
        for (int o = 0; o < p.outputs; ++o) {
            if (output_is(out_at(p, t, o), '1')) ++outputs;
        }
    }
    return terms == 1 && outputs == 1;
}

// ---- Feedback records ---------------------------------------------------------------

// A pin with no output equations is read from the pin: its output is
// disabled and its feedback set to the pin path; so is the feedback of one
// with only .OE equations. A cell read only at its pin column and given no
// equation is left combinatorial.
void select_unused_output(burnmap_run& run, const feedback_record& fb, SIG& s,
                          const std::string& name) {
    const int pin = fb.pin;
    const int ri = signal_of_pin(run.lists, pin - 1);
    const output_signal* record =
        ri >= 0 ? &run.lists.outputs[static_cast<std::size_t>(ri)] : nullptr;
    bool has_output = false, only_oe = record != nullptr;
    for (int slot = 0; record != nullptr && slot < slot_count; ++slot) {
        if (record->slot[static_cast<std::size_t>(slot)] < 0) continue;
        has_output = true;
        if (slot != slot_oe && slot != slot_oe_x2) only_oe = false;
    }
    if (!has_output) {
        drive_pin(run, -1, pin, 0);
        select_input_path(run, s);
    } else if (only_oe) {
        select_input_path(run, s);
    }
    REG* reg = s.out != nullptr ? s.out->reg : nullptr;
    const bool pin_column_only = fb.col[0] >= 0 && fb.col[1] < 0 && fb.col[2] < 0;
    if (pin_column_only && !has_output && reg != nullptr)
        regcom(run, reg, 0, 0, nullptr, pin, name);
}

// Warning 5062 for each of the record's columns that no term uses any more.
void warn_reduced_columns(burnmap_run& run, const feedback_record& fb, const std::string& name) {
    for (int c : {fb.col[0], fb.col[1], fb.col[2]}) {
        if (c < 0 || in_signal(run, c).usage != 0) continue;
        report_message(run, msg_warning, 5062, "Input/feedback %s%s has been reduced out",
                       name.c_str(), ext_text(in_signal(run, c).ext));
    }
}

// One feedback record being mapped onto its pin's feedback paths: the pin
// (P), OR-sum (O) and register (Q) columns of the record, each fed by the
// path of its kind when the pin's feedback type allows it.
struct feedback_job {
    feedback_record& fb;
    const std::string& name;
    SIG& s;
    FB& f;
    const fbtyp_traits& traits;
    bool register_feedback = false;  ///< the register column carries the register's Q

    [[nodiscard]] int pin() const { return fb.pin; }
    [[nodiscard]] REG* reg() const { return s.out != nullptr ? s.out->reg : nullptr; }
    [[nodiscard]] PT* pt() const { return s.out != nullptr ? s.out->pt : nullptr; }
    [[nodiscard]] bool inverted() const { return (s.sigATT & sigatt_inverted) != 0; }
};

IN*& source_of(burnmap_run& run, int column) {
    return run.map.input_source[static_cast<std::size_t>(column)];
}

// The OR-sum column: the sum fed back before the register. False when the
// type refuses it (Logical Error 5036).
bool map_or_path(burnmap_run& run, feedback_job& job) {
    const int O = job.fb.col[1];
    const int t = job.f.fbtyp;
    if (job.traits.or_fuses < 0) {
        report_message(run, msg_logical, 5036, "OR feedback is not allowed on %s pin %d",
                       job.name.c_str(), job.pin());
        return false;
    }
    PT* pt = job.pt();
    ARCH_CHECK(pt != nullptr);
    // One fuse chooses between the sum and the register: the register
    // feedback is gone.
    if (t == fb_1_2_OPQ || t == fb_J || t == fb_OP) {
        if (REG* reg = job.reg()) reg->QFB = nullptr;
        if (t == fb_1_2_OPQ && pt->ORFB != nullptr)
            (*run.p->in_signals)[static_cast<std::size_t>(O)].pin = pt->ORFB->signum;
    }
    source_of(run, O) = pt->ORFB;
    if ((t == fb_3_1_OPQ || t == fb_2_1_OPQ) && job.inverted()) swap_lines(pt->ORFB);
    job.s.sigATT |= sigatt_or_feedback;
    set_feedback_fuses(run, job.f, job.traits.or_fuses, 0x04);
    return true;
}

// The register column. False when the type refuses it (Logical Error
// 5037) or feeds nothing back.
bool map_register_path(burnmap_run& run, feedback_job& job) {
    const int Q = job.fb.col[2];
    const int t = job.f.fbtyp;
    const int ext = in_signal(run, Q).ext;
    REG* reg = job.reg();
    if (!job.traits.feeds_back) {
        source_of(run, Q) = nullptr;
        return false;
    }
    if (job.traits.reg_fuses < 0 || (t == fb_0_1_P && reg == nullptr)) {
        report_message(run, msg_logical, 5037, "Registered feedback is not allowed on %s pin %d",
                       job.name.c_str(), job.pin());
        return false;
    }
    bool counted = true;
    switch (t) {
    case fb_0_1_P:
        // The register feeds back on the pin's own columns.
        reg->QFB = job.s.in;
        counted = ext == pla_ext_q;
        break;
    case fb_2_1_OPQ:
        if ((job.s.sigATT & sigatt_fb_shared_a) != 0 && reg != nullptr) swap_lines(reg->QFB);
        break;
    case fb_1_2_OPQ:
        if (PT* pt = job.pt()) pt->ORFB = nullptr;
        break;
    case fb_J: counted = false; break;
    default: break;
    }
    IN* qfb = reg != nullptr ? reg->QFB : nullptr;
    source_of(run, Q) = qfb;
    // A register feedback node carries Q, so an inverted pin's .FB reads
    // it the other way round. A cell that feeds back on its pin's own
    // columns carries the pin's level: there only the .Q of an inverted
    // output is the complement.
    const bool complement = t == fb_0_1_P ? counted : ext == pla_ext_fb;
    if (complement && job.inverted()) swap_lines(qfb);
    job.s.sigATT |= sigatt_register_feedback;
    set_feedback_fuses(run, job.f, job.traits.reg_fuses, 0x02);
    job.register_feedback = counted;
    return true;
}

enum pin_path_result { path_taken, path_not_needed, path_stop };

// The pin column: the pin's level, through the cell's input or, on some
// types, through the register feedback. path_stop when the type refuses
// it (Logical Error 5038) or feeds nothing back.
pin_path_result map_pin_path(burnmap_run& run, feedback_job& job) {
    const int P = job.fb.col[0];
    const int t = job.f.fbtyp;
    SIG& s = job.s;
    // An input only one term of one output takes needs no feedback path.
    if ((s.sigATT & sigatt_input_used) != 0 && feeds_one_output_of_one_term(run, P)) {
        source_of(run, P) = nullptr;
        return path_not_needed;
    }
    if (!job.traits.feeds_back) {
        source_of(run, P) = nullptr;
        return path_stop;
    }
    if (job.traits.pin_fuses < 0) {
        report_message(run, msg_logical, 5038, "Pin feedback is not allowed on %s pin %d",
                       job.name.c_str(), job.pin());
        return path_stop;
    }
    const bool registered = (s.sigATT & sigatt_registered) != 0;
    int bit = 0x01;
    bool through_register = false;
    switch (t) {
    case fb_1_1_PQ: bit = run.model.fam.fam_p29m && job.fb.col[2] >= 0 ? 0x02 : 0x01; break;
    case fb_0_1_PQ: through_register = registered; break;
    case fb_3_1_OPQ:
        bit = registered ? 0x02 : 0x01;
        through_register = registered;
        break;
    case fb_0_1_Q: through_register = true; break;
    default: break;
    }
    if (through_register) {
        REG* reg = job.reg();
        IN* qfb = reg != nullptr ? reg->QFB : nullptr;
        // The register gives the pin's level only through the output's
        // inverter.
        if (job.inverted() && !job.register_feedback) swap_lines(qfb);
        source_of(run, P) = qfb;
    } else {
        source_of(run, P) = s.in;
    }
    s.sigATT |= sigatt_pin_feedback;
    set_feedback_fuses(run, job.f, job.traits.pin_fuses, bit);
    return path_taken;
}

// More paths than the pin's feedback type feeds at once: Logical Error
// 5039 for three, and for two either Warning 5087 (the two columns are
// mapped onto the one path) or Logical Error 5040.
void check_path_count(burnmap_run& run, feedback_job& job, int paths) {
    const std::string& name = job.name;
    const int pin = job.pin();
    if (paths >= 3) {
        report_message(run, msg_logical, 5039, "Too many feedbacks are used on %s pin %d",
                       name.c_str(), pin);
        return;
    }
    if (paths != 2 || job.traits.two_paths) return;
    const int O = job.fb.col[1], Q = job.fb.col[2];
    if (!job.traits.one_path || O >= 0) {
        report_message(run, msg_logical, 5040, "Only one feedback is allowed on %s pin %d",
                       name.c_str(), pin);
        return;
    }
    const int first_ext = in_signal(run, job.fb.first).ext;
    if (first_ext != pla_ext_none) {
        report_message(run, msg_warning, 5087,
                       "Mapping %s%s to %s.FB; only one feedback path is allowed on pin %d",
                       name.c_str(), ext_text(first_ext), name.c_str(), pin);
    } else {
        report_message(run, msg_warning, 5087,
                       "Mapping %s to %s.FB; only one feedback path is allowed on pin %d",
                       name.c_str(), name.c_str(), pin);
    }
    // The one path carries the pin's level: through an inverted output
    // that is the register's /Q, so the .Q column reads its lines the other
    // way round; otherwise it is Q already.
    if (Q >= 0 && in_signal(run, Q).ext == pla_ext_q && job.inverted()) job.fb.fb_mark = 1;
}

// ---- One output signal record -------------------------------------------------------

// What the slots of one output signal record found out about its cell.
struct cell_mapping {
    bool has_main = false;  ///< a main or second main equation
    int reg_used = 0;       ///< get_node reported the register used
    int own_input = 0;      ///< the main equation is its pin's own input
    int last_column = -1;   ///< the last slot's column
};

// A main equation that is a single literal of its own pin: on P29M
// devices an extension read back from the pin, else a buried node whose
// register selects the pin by its mode fuse.
bool is_own_input(const burnmap_run& run, int pin, const pla_signal& cs, int literal, int lit) {
    const device_model& m = run.model;
    const int n = lit < 0 ? -lit : lit;
    const bool own = m.fam.fam_p29m && !m.fam.fam_mach && cs.ext != pla_ext_none &&
                     in_signal(run, literal).ext == pla_ext_none && n == pin;
    return own || is_own_input_route(run, pin, n, kind_literal);
}

// Logical Error 5016: no option of a select mux takes the equation.
void report_unmappable(burnmap_run& run, int slot, int pin) {
    msg_report_to(run.report_stream(), msg_logical, 5016, "%s can't map to pin %d's ",
                  run.map.name.c_str(), pin);
    const char* role = slot == slot_clock    ? "Clock"
                       : slot == slot_preset ? "Preset"
                       : slot == slot_reset  ? "Reset"
                       : slot == slot_oe     ? "OE"
                                             : "";
    msg_report_to(run.report_stream(), msg_text, 0, "%s", role);
    report_line_end(run);
}

// Puts the current column's equation on `node`: a dedicated input, clock
// or enable pin (or the pin's own input) takes no terms, only its own
// literal; an output node takes the terms into its group.
void place_equation(burnmap_run& run, int node, int kind, int lit, bool own_input) {
    device_model& m = run.model;
    SIG* ns = m.sig(node);
    ARCH_CHECK(ns != nullptr);
    const bool fixed_input =
        ns->pinty == pinty_INPUT || ns->pinty == pinty_CLOCK || ns->pinty == pinty_ENAPIN;
    if (fixed_input || own_input) {
        if (!m.fam.fam_mach && !(kind == kind_literal && lit == node)) {
            report_message(run, msg_logical, 5070, "%s requires %s %d as its input",
                           run.map.name.c_str(), pin_or_node(run, node), node);
        }
        run.map.term_target[static_cast<std::size_t>(run.map.column)] = nullptr;
        ns->sigATT |= sigatt_input_used | sigatt_output_seen;
        ++ns->use_count;
    } else if (ns->pinty == pinty_OUTPUT || ns->pinty == pinty_INOUT) {
        ns->sigATT |= sigatt_output_seen;
        ++ns->use_count;
        term_alloc(run, node, kind, lit);
    } else {
        report_message(run, msg_logical, 5071, "Pin %d can't be assigned to %s", node,
                       run.map.name.c_str());
    }
}

// One slot of the record: the node get_node names for it, an .OE equation
// on the pin's enable, a select mux followed, the equation placed.
void map_slot(burnmap_run& run, output_signal& record, int slot, cell_mapping& cell) {
    const pla& p = *run.p;
    const int pin = record.pin;
    const int column = record.slot[static_cast<std::size_t>(slot)];
    const pla_signal& cs = out_signal(run, column);
    run.map.slot = slot;
    run.map.column = column;
    run.map.name = cs.name + ext_text(cs.ext);
    cell.last_column = column;
    if (slot <= slot_second) cell.has_main = true;

    int literal = -1, polarity = 0;
    const int kind = equation_kind(p, column, phase_of(run, column), &literal, &polarity);
    const int lit = kind == kind_literal ? literal_node(run, literal, polarity) : 0;
    if (kind == kind_literal && slot == slot_main && is_own_input(run, pin, cs, literal, lit))
        cell.own_input = 1;

    int node = 0, used = 0;
    const int code = get_node(run, slot, pin, cs.ext, node, used);
    if (used != 0) cell.reg_used = 1;
    // A .PIN column was reported by the polarity choice already.
    if (code == node_pin_equation) return;
    report_write_equation(run, record, slot, pin, 0, kind);
    if (code == node_output_enable) {
        const SIG& s = *run.model.sig(pin);
        node = getOEnode(run, s.out != nullptr ? s.out->ena : nullptr, column, kind, lit);
    } else if (process_EC(run, code)) {
        return;
    }
    node = node_select(run, column, node, kind, lit);
    if (node == node_by_fuses) return;
    if (node == node_unmappable) {
        report_unmappable(run, slot, pin);
        return;
    }
    place_equation(run, node, kind, lit, slot == slot_main && cell.own_input != 0);
}

// After the slots: the register or bypass of the cell, and the enable of
// a pin whose equations leave it open (enabled, or on a MACH device
// disabled when the design declares the node's .OE).
void configure_cell(burnmap_run& run, output_signal& record, const cell_mapping& cell) {
    const pla& p = *run.p;
    const int pin = record.pin;
    const SIG& s = *run.model.sig(pin);
    REG* reg = s.out != nullptr ? s.out->reg : nullptr;
    if (record.slot[slot_main] < 0 && record.regkind == 0 && cell.reg_used != 0 && reg != nullptr)
        record.regkind = regkind_mask(reg->regtyp);
    run.map.column = record.slot[slot_main];
    run.map.slot = slot_main;
    if (record.slot[slot_main] >= 0 || record.slot[slot_main_x2] >= 0 ||
        record.slot[slot_plain] >= 0 || cell.reg_used != 0) {
        reg_setup(run, record.regkind, reg, cell.reg_used, cell.own_input);
    }
    if (record.slot[slot_oe] >= 0 || !cell.has_main) return;
    const std::string& name = (*p.out_signals)[static_cast<std::size_t>(record.main)].name;
    bool disabled = false;
    if (run.model.fam.fam_mach) {
        for (const pla_signal& n : p.node_signals) {
            if (n.name == name && n.ext == pla_ext_oe) disabled = true;
        }
    }
    drive_pin(run, cell.last_column, pin, disabled ? 0 : 1);
}

}  // namespace

// ---- The driver ---------------------------------------------------------------------

void map_equations(burnmap_run& run) {
    const pla& p = *run.p;
    device_model& m = run.model;
    run.map.term_target.assign(static_cast<std::size_t>(p.outputs), nullptr);
    if (!m.fam.fam_mach) run.map.input_source.assign(static_cast<std::size_t>(p.inputs), nullptr);
    report_new_page(run, page_programmed_logic);
    if (m.fam.fam_fmapl) compute_term_masks(run);

    for (output_signal& record : run.lists.outputs) {
        run.map.record = &record;
        run.map.pin = record.pin;
        if (invalid_output_pin(run, record.pin) != 0) {
            report_message(run, msg_logical, 5001, "%s pin %d can't be used as output",
                           signal_name(run).c_str(), record.pin);
            continue;
        }
        map_output(run, record);
    }
    run.map.record = nullptr;
    run.map.column = -1;
    run.map.slot = -1;

    for (int r = 0; r < static_cast<int>(run.lists.feedbacks.size()); ++r) {
        const feedback_record& fb = run.lists.feedbacks[static_cast<std::size_t>(r)];
        const std::string& name = in_signal(run, fb.first).name;
        if (fb.pin == 0)
            continue;  // listed nowhere and used by no term (the pin check saw to that)
        const int cls = input_class(run, fb.pin);
        if (cls == 2)
            msg_report_to(run.report_stream(), msg_fatal, 5004,
                          "Pin %d is an illegal assignment for %s", fb.pin, name.c_str());
        if (cls == 3) {
            report_message(run, msg_logical, 5003, "%s pin %d can't be used as input nor feedback",
                           name.c_str(), fb.pin);
            continue;
        }
        process_IC(run, r);
    }
    if (m.fam.fam_p5000) check_p5000_quadrants(run);
}

void map_output(burnmap_run& run, output_signal& record) {
    device_model& m = run.model;
    const int pin = record.pin;
    SIG& s = *m.sig(pin);
    s.sigATT |= sigatt_output_seen;
    ++s.use_count;
    cell_mapping cell;
    for (int slot = 0; slot < slot_count; ++slot) {
        if (record.slot[static_cast<std::size_t>(slot)] >= 0) map_slot(run, record, slot, cell);
    }
    configure_cell(run, record, cell);
    report_line_end(run, false);
}

// ---- Result codes of get_node -----------------------------------------------------------

bool process_EC(burnmap_run& run, int code) {
    const char* name = run.map.name.c_str();
    const int pin = run.map.pin;
    switch (code) {
    case node_ok:
    case node_output_enable: return false;
    case node_no_register:
        report_message(run, msg_logical, 5005,
                       "Equation %s can't be mapped to pin %d; Pin has no register", name, pin);
        return true;
    case node_no_preset:
        report_message(run, msg_logical, 5006,
                       "Equation %s can't be mapped to pin %d; Register has no preset", name, pin);
        return true;
    case node_no_reset:
        report_message(run, msg_logical, 5007,
                       "Equation %s can't be mapped to pin %d; Register has no reset", name, pin);
        return true;
    case node_no_load:
        report_message(run, msg_logical, 5008,
                       "Equation %s can't be mapped to pin %d; Register has no preload", name, pin);
        return true;
    case node_reset_not_async:
        report_message(run, msg_warning, 5009,
                       "Asynchronous reset for %s is not available from pin %d", name, pin);
        return false;
    case node_reset_not_sync:
        report_message(run, msg_warning, 5010,
                       "Synchronous reset for %s is not available from pin %d", name, pin);
        return false;
    case node_preset_not_async:
        report_message(run, msg_warning, 5011,
                       "Asynchronous preset for %s is not available from pin %d", name, pin);
        return false;
    case node_preset_not_sync:
        report_message(run, msg_warning, 5012,
                       "Synchronous preset for %s is not available from pin %d", name, pin);
        return false;
    case node_no_second_input:
        report_message(run, msg_logical, 5013,
                       "%s can't be mapped to one-input flip flop of pin %d", name, pin);
        return true;
    case node_no_mode:
        report_message(run, msg_logical, 5014,
                       "Equation %s can't be mapped to pin %d; Register has no FC Line", name, pin);
        return true;
    default: msg_report(msg_internal, 5015, "process_EC(): invalid errcode\n"); return true;
    }
}

// ---- Select muxes ------------------------------------------------------------------------------

int node_select(burnmap_run& run, int column, int node, int kind, int literal) {
    if (node < 0) return node;
    SIG* s = run.model.sig(node);
    if (s == nullptr) return node;
    s->sigATT |= sigatt_output_seen;
    if (s->pinty != pinty_SMUX) return node;
    const mux_view v = view_of(*s);
    const device_model& m = run.model;

    // The first option whose source satisfies `wanted` and whose select
    // fuses can take its value; its fuses are then set.
    auto search = [&](auto wanted) {
        for (int i = 0; i < v.options; ++i) {
            if (wanted(v.sources[i]) && option_fits(run, *v.mux, i)) {
                mux_program(run, *v.mux, i);
                return i;
            }
        }
        return -1;
    };
    if (kind == kind_literal) {
        const int target = literal < 0 ? -literal : literal;
        const int i = search([&](int src) { return src == target; });
        if (i >= 0) {
            if (target <= m.pin_count) return target;
            if (SIG* t = run.model.sig(target)) t->sigATT |= sigatt_input_used;
            return node_by_fuses;
        }
        for (int k = 0; k < v.options; ++k) {
            const int src = v.sources[k];
            if (!claim_source(run, column, src)) continue;
            mux_program(run, *v.mux, k);
            const int r = node_select(run, column, src, kind, literal);
            if (r >= 1 && r <= m.pin_count) return r;
            if (r == src) return src;
            if (r == node_unmappable) {
                release_source(run, src);
                if (k + 1 < v.options) mux_force(run, *v.mux, k + 1);
                continue;
            }
            return r;
        }
        return node_unmappable;
    }
    if (kind == kind_vcc && search([&](int src) { return src > m.signal_count; }) >= 0)
        return node_by_fuses;
    if (kind == kind_gnd && search([&](int src) { return src == 0; }) >= 0) return node_by_fuses;
    for (int k = 0; k < v.options; ++k) {
        const int src = v.sources[k];
        if (!claim_source(run, column, src)) continue;
        mux_program(run, *v.mux, k);
        return node_select(run, column, src, kind, literal);
    }
    return node_unmappable;
}

void mux_select_default(burnmap_run& run, int mux_signal, int node) {
    SIG* s = run.model.sig(mux_signal);
    if (s == nullptr || s->pinty != pinty_SMUX) return;
    const mux_view v = view_of(*s);
    for (int i = 0; i < v.options; ++i) {
        if (v.sources[i] == node) {
            v.mux->SELdf = i;
            return;
        }
    }
}

// ---- Output enables ----------------------------------------------------------------------------

int getOEnode(burnmap_run& run, const ENA* ena, int column, int kind, int literal) {
    const char* name = run.map.name.c_str();
    const int pin = run.map.pin;
    if (ena == nullptr) {
        report_message(run, msg_logical, 5017, "%s is not allowed on pin %d", name, pin);
        return node_by_fuses;
    }
    const int mark = out_signal(run, column).polarity;
    const char ph = phase_of(run, column);
    const bool true_sense =
        (mark != pla_pol_minus && ph == '1') || (mark == pla_pol_minus && ph == '0');
    bool mismatch = true_sense ? ena->enainv != 0 : ena->enainv == 0;
    auto& target = run.map.term_target[static_cast<std::size_t>(column)];
    switch (ena->enatyp) {
    case ena_PAL:
    case ena_FPLA:
    case ena_PINOff: {
        // A term already decided (an output driven without .OE) stays.
        const bool decided = ena->enaPT != nullptr && ena->enaPT->stfuse[0] >= 0 &&
                             fuse_at(run, ena->enaPT->stfuse[0]).state != fuse_UNPROGRAMMED;
        target = decided ? nullptr : ena->enaPT;
        const int excess =
            terms_needed(run, column) - (ena->enaPT != nullptr ? ena->enaPT->pterm0 : 0);
        if (excess > 0) {
            report_message(run, msg_logical, 5044, "%d too many terms for output %s pin %d", excess,
                           name, pin);
            return node_by_fuses;
        }
        break;
    }
    case ena_FUSE:
        target = nullptr;
        if (kind == kind_vcc || kind == kind_gnd) {
            const bool blown = (kind == kind_gnd) != (ena->enainv != 0);
            set_fuse(run, ena->enafuse, state_if(blown));
        } else {
            report_message(run, msg_logical, 5018,
                           "%s can't map to OE of pin %d; only VCC or GND allowed", name, pin);
        }
        return node_by_fuses;
    case ena_PIN: {
        if (ena->enaNum > run.model.pin_count) return ena->enaNum;
        const int n = literal < 0 ? -literal : literal;
        if (kind != kind_literal || n != ena->enaNum) {
            report_message(run, msg_logical, 5019,
                           "%s can't map to OE of pin %d, only pin %d allowed", name, pin,
                           ena->enaNum);
            return node_by_fuses;
        }
        if (literal < 0) mismatch = !mismatch;
        target = nullptr;
        if (SIG* e = run.model.sig(ena->enaNum)) e->sigATT |= sigatt_input_used;
        break;
    }
    case 7:
        if (kind != kind_vcc) {
            report_message(run, msg_logical, 5020,
                           "%s can't map to OE of pin %d; output is always enabled", name, pin);
            return node_by_fuses;
        }
        break;
    default:
        msg_report(msg_internal, 5021, "getOEnode(): strange enable type %s\n", name);
        return node_by_fuses;
    }
    if (mismatch)
        report_message(run, msg_logical, 5022, "Polarity of pin %d's OE doesn't match with %s", pin,
                       name);
    return node_by_fuses;
}

void drive_pin(burnmap_run& run, int column, int pin, int enabled) {
    SIG* s = run.model.sig(pin);
    if (s == nullptr || s->out == nullptr || s->out->ena == nullptr) return;
    const ENA& ena = *s->out->ena;
    // A row of all-BLOWN fuses is always true: a term enables by BLOWN, a
    // fuse enable by INTACT.
    const bool invert = ena.enainv != 0;
    const int term_state = state_if((enabled != 0) != invert);
    const int fuse_state = state_if((enabled == 0) != invert);
    switch (ena.enatyp) {
    case ena_PAL:
    case ena_FPLA:
    case ena_PINTerm: {
        ARCH_CHECK(ena.enaPT != nullptr && ena.enaPT->stfuse[0] >= 0);
        fuse_record& f = fuse_at(run, ena.enaPT->stfuse[0]);
        if (f.state != fuse_UNPROGRAMMED) return;
        f.state = static_cast<std::uint8_t>(term_state);
        if (term_state == fuse_BLOWN) run.terms_used += ena.enaPT->pterm0;
        return;
    }
    case ena_FUSE: set_fuse(run, ena.enafuse, fuse_state); return;
    case ena_PIN: {
        int n = ena.enaNum;
        const SIG* e = run.model.sig(n);
        if (e != nullptr && e->pinty == pinty_SMUX && run.model.is_node(n)) {
            n = node_select(run, column, n, enabled != 0 ? kind_vcc : kind_gnd, 0);
            if (n == node_by_fuses) return;
            e = run.model.sig(n);
        }
        // A dedicated enable or input pin drives the enable itself: there
        // is nothing to program.
        if (e != nullptr && (e->pinty == pinty_ENAPIN || e->pinty == pinty_INPUT)) return;
        if (e != nullptr && e->pinty == pinty_OUTPUT) {
            progTerm(run, n, term_state);
            return;
        }
        msg_report(msg_internal, 5023, "drive_pin(): invalid enable type\n");
        return;
    }
    default: return;
    }
}

// ---- Product terms
// --------------------------------------------------------------------------------

void progTerm(burnmap_run& run, int node, int state) {
    const int column = run.map.column;
    int n = node_select(run, column, node, 5, 0);
    ARCH_CHECK(n != node_by_fuses);
    if (n == node_unmappable) {
        n = node_select(run, column, node, state == fuse_BLOWN ? kind_vcc : kind_gnd, 0);
        if (n == node_by_fuses) return;
        msg_report(msg_internal, 5028, "progTerm(): bad node\n");
    }
    SIG* s = run.model.sig(n);
    ARCH_CHECK(s != nullptr && s->out != nullptr && s->out->pt != nullptr);
    PT* pt = s->out->pt;
    if (pt->trmtyp == term_XOR && pt->xorpt != nullptr) pt = pt->xorpt;
    ARCH_CHECK(pt->stfuse[0] >= 0);
    fuse_record& f = fuse_at(run, pt->stfuse[0]);
    if (f.state != fuse_UNPROGRAMMED) return;
    const INV* inv = s->out->inv;
    if (inv != nullptr && (inv->poltyp & 0x08) != 0 && (inv->poltyp & 0x10) != 0 && column >= 0) {
        // The cell's XOR makes the constant: VCC is the complement of the
        // empty sum.
        xor_choose(run, n, state == fuse_BLOWN ? 1 : 2, column);
        return;
    }
    f.state = static_cast<std::uint8_t>(state);
    if (state == fuse_BLOWN) ++run.terms_used;
}

void term_alloc(burnmap_run& run, int node, int kind, int literal) {
    device_model& m = run.model;
    const int column = run.map.column;
    const int slot = run.map.slot;
    const char* name = run.map.name.c_str();
    SIG* s = m.sig(node);
    PT* pt = s != nullptr && s->out != nullptr ? s->out->pt : nullptr;
    if (pt == nullptr) {
        msg_report(msg_internal, 5041, "term_alloc(): PT is null; signum = %d\n", node);
        return;
    }
    const int v = terms_needed(run, column);
    const int t = local_term_count(run, column, phase_of(run, column), false);
    auto& target = run.map.term_target[static_cast<std::size_t>(column)];
    const bool second_phase = slot == slot_main_x2 || slot == slot_oe_x2;
    int local_excess = 0, regional_excess = 0;
    switch (pt->trmtyp) {
    case term_NORM: {
        if (second_phase) {
            report_message(run, msg_logical, 5042, "%s can't use XOR on pin %d", name, run.map.pin);
            return;
        }
        target = pt;
        const int terms[4] = {pt->pterm0, pt->pterm1, pt->pterm2, pt->pterm3};
        int local = pt->pterm0;
        for (int k = 1; k < pt->groups && k < 4; ++k) local += terms[k];
        local_excess = t - local;
        regional_excess = v - t - pt->split_pterm[0];
        for (int k = 1; k < pt->split && k < 4; ++k) regional_excess -= pt->split_pterm[k];
        break;
    }
    case term_XOR:
        if (second_phase && pt->xorpt != nullptr) pt = pt->xorpt;
        target = pt;
        local_excess = v - pt->pterm0;
        break;
    case term_PIN: {
        target = nullptr;
        const int n = literal < 0 ? -literal : literal;
        if (kind == kind_literal && n == pt->altpin0) {
            if (SIG* source = m.sig(n)) source->sigATT |= sigatt_input_used;
        } else {
            report_message(run, msg_logical, 5114, "Input to register %s can only be from pin %d",
                           name, pt->altpin0);
        }
        return;
    }
    default:
        msg_report(msg_internal, 5043, "term_alloc(): Pin %d's TT should have been modified\n",
                   node);
        return;
    }

    // A group shared by several outputs (the 22V10's AR and SP terms) can
    // carry one equation only.
    std::string holder;
    for (int other = 0; other < column && holder.empty(); ++other) {
        if (run.map.term_target[static_cast<std::size_t>(other)] != pt ||
            same_terms(run, other, column))
            continue;
        const pla_signal& os = out_signal(run, other);
        holder = os.name + ext_text(os.ext);
    }
    if (holder.empty() && pt->stfuse[0] >= 0) {
        const int decided = fuse_at(run, pt->stfuse[0]).state;
        if ((decided == fuse_BLOWN && kind != kind_vcc) ||
            (decided == fuse_INTACT && kind != kind_gnd)) {
            holder = decided == fuse_BLOWN ? "VCC" : "GND";
        }
    }
    if (!holder.empty()) {
        report_message(run, msg_logical, 5076,
                       "%s can't be mapped to %s %d; its product term is taken by %s", name,
                       pin_or_node(run, node), node, holder.c_str());
        target = nullptr;
        return;
    }

    if (kind == kind_vcc || kind == kind_gnd) {
        ARCH_CHECK(pt->stfuse[0] >= 0);
        fuse_at(run, pt->stfuse[0]).state = kind == kind_vcc ? fuse_BLOWN : fuse_INTACT;
        if (kind == kind_vcc) ++run.terms_used;
        target = nullptr;
    }
    if (local_excess >= 1 && !m.fam.fam_p5000) {
        report_message(run, msg_logical, 5044, "%d too many terms used for output %s pin %d",
                       local_excess, name, run.map.pin);
    }
    if (local_excess < 0 && regional_excess >= 1) {
        const int free_local = -local_excess;
        make_local(run, column, regional_excess < free_local ? regional_excess : free_local);
        regional_excess -= free_local;
    }
    if (regional_excess >= 1) {
        report_message(run, msg_logical, 5119,
                       "%d too many regional terms used for output %s pin %d", regional_excess,
                       name, run.map.pin);
    }
    check_p5100_regional(run, column);
}

// ---- Inputs and feedback paths
// ----------------------------------------------------------------------

int input_class(const burnmap_run& run, int pin) {
    const device_model& m = run.model;
    if (pin == 0 || pin > m.signal_count) return 2;
    const SIG* s = m.sig(pin);
    if (s == nullptr) return 2;
    const SIG* parent = m.sig(s->parent);
    if (parent != nullptr && parent->pinty != pinty_SMUX) s = parent;
    switch (s->pinty) {
    case pinty_NC:
    case pinty_PWR:
    case pinty_GND:
    case pinty_SMUX: return 3;
    case pinty_INPUT:
    case pinty_INOUT: return 0;
    case pinty_OUTPUT: {
        const REG* reg = s->out != nullptr ? s->out->reg : nullptr;
        return (s->sigATT & sigatt_input_used) != 0 || (reg != nullptr && reg->QFB != nullptr) ? 0
                                                                                               : 3;
    }
    case pinty_CLOCK:
    case pinty_ENAPIN: return (s->sigATT & sigatt_input_used) != 0 || s->in != nullptr ? 0 : 3;
    default: return 0;
    }
}

void process_IC(burnmap_run& run, int r) {
    pla& p = *run.p;
    device_model& m = run.model;
    feedback_record& fb = run.lists.feedbacks[static_cast<std::size_t>(r)];
    const int pin = fb.pin;
    const std::string name = in_signal(run, fb.first).name;
    const int P = fb.col[0], O = fb.col[1], Q = fb.col[2];
    SIG* s = m.sig(pin);
    if (s == nullptr) {
        msg_report(msg_internal, 5034, "process_IC(): pSIG for %d is NULL\n", pin);
        return;
    }
    s->sigATT |= sigatt_output_seen;
    ++s->use_count;
    select_unused_output(run, fb, *s, name);
    warn_reduced_columns(run, fb, name);
    if (m.fam.fam_mach) return;

    if (s->fb == nullptr) {
        if (P >= 0 && O < 0 && Q < 0) {
            run.map.input_source[static_cast<std::size_t>(P)] = s->in;
            (*p.in_signals)[static_cast<std::size_t>(P)].pin = pin;
            check_hardwired_enable(run, P, pin);
        } else {
            report_message(run, msg_logical, 5035, "%s pin %d can't be used as feedback",
                           name.c_str(), pin);
        }
        return;
    }

    feedback_job job{fb, name, *s, *s->fb, fbtyp_info(s->fb->fbtyp)};
    int paths = 0;
    if (O >= 0) {
        if (!map_or_path(run, job)) return;
        ++paths;
    }
    if (Q >= 0) {
        if (!map_register_path(run, job)) return;
        ++paths;
    }
    if (P >= 0) {
        switch (map_pin_path(run, job)) {
        case path_taken: ++paths; break;
        case path_not_needed: break;
        case path_stop: return;
        }
    }
    check_path_count(run, job, paths);
}

int least_used_clock_pin(const burnmap_run& run) {
    int best = 0, uses = 0;
    for (int n = 1; n <= run.model.pin_count; ++n) {
        const SIG& s = *run.model.sig(n);
        if (s.pinty != pinty_CLOCK) continue;
        if (best == 0 || s.use_count < uses) {
            best = n;
            uses = s.use_count;
        }
    }
    return best;
}

bool is_own_input_route(const burnmap_run& run, int node, int pin, int kind) {
    const device_model& m = run.model;
    if (kind != kind_literal || !m.is_node(node) || pin < 1 || pin > m.pin_count) return false;
    const SIG* n = m.sig(node);
    const SIG* ps = m.sig(pin);
    if (n->out == nullptr || ps->out == nullptr || n->out->reg == nullptr) return false;
    return n->out->reg->selflag == 1 && n->out->reg->modenode == pin;
}

void check_hardwired_clocks(burnmap_run& run) {
    const pla& p = *run.p;
    if (!p.in_signals || !p.out_signals) return;
    for (int pin = 1; pin <= run.model.signal_count; ++pin) {
        const SIG& s = *run.model.sig(pin);
        if (s.pinty != pinty_CLOCK || s.in != nullptr || s.out != nullptr) continue;
        for (int i = 0; i < p.inputs; ++i) {
            const pla_signal& input = in_signal(run, i);
            if (pin_of_name(p, input.name) != pin) continue;
            for (int t = 0; t < p.terms; ++t) {
                if (!is_literal(in_at(p, t, i))) continue;
                for (int o = 0; o < p.outputs; ++o) {
                    const pla_signal& output = out_signal(run, o);
                    if (!output_is(out_at(p, t, o), '1') || is_clock_equation(output.ext)) continue;
                    report_message(run, msg_logical, 5134,
                                   "Hardwired clock signal: %s pin %d, can not be used as input to "
                                   "signal %s%s",
                                   input.name.c_str(), pin, output.name.c_str(),
                                   ext_text(output.ext));
                    break;
                }
            }
        }
    }
}

// ---- Register configuration
// ------------------------------------------------------------------------

int regkind_mask(int regtyp) {
    switch (regtyp) {
    case 1: return 1;
    case 2: return 2;
    case 4:
    case 44: return 4;
    case 8:
    case 28:
    case 92:
    case 204: return 8;
    case 10: return 10;
    case 12: return 12;
    case 16: return 16;
    case 24: return 24;
    case 32:
    case 34:
    case 40: return 32;
    default: break;
    }
    ARCH_CHECK(!"register type set");
    return 0;
}

void reg_setup(burnmap_run& run, int kind, REG* reg, int registered, int own_input) {
    const int pin = run.map.pin;
    SIG& s = *run.model.sig(pin);
    const std::string name = signal_name(run);
    if (reg != nullptr) {
        ARCH_CHECK(reg->selflag == 0 || reg->selflag == 1);
        if (reg->selflag == 1)
            set_fuse(run, reg->modefuse, state_if(own_input != (reg->modePAT & 1)));
    }
    if (kind == 0) {
        if (reg != nullptr) regcom(run, reg, 0, registered, run.map.record, pin, name);
        return;
    }
    s.sigATT |= sigatt_registered;
    if (reg == nullptr) {
        report_message(run, msg_logical, 5024, "%s pin %d is not a registered pin", name.c_str(),
                       pin);
        return;
    }
    regcom(run, reg, kind, registered, run.map.record, pin, name);
    pregtype(run, reg, kind);
}

void regcom(burnmap_run& run, REG* reg, int kind, int registered, const output_signal* record,
            int pin, const std::string& name) {
    device_model& m = run.model;
    SIG& s = *m.sig(pin);
    int use = kind != 0 ? 1 : 0;
    const bool combinatorial = kind == 0;
    switch (reg->PRGbypass) {
    case RCnone: --use; break;
    case RCfuse: {
        const bool plain_beside = slot_used(record, slot_plain);
        const int bit = !combinatorial && !plain_beside ? 0x01 : 0x02;
        const int wanted = state_if((reg->regcomPAT[0] & bit) != 0);
        ARCH_CHECK(reg->regcomfus[0] >= 0);
        fuse_record& f = fuse_at(run, reg->regcomfus[0]);
        // One fuse may serve a group of macrocells.
        if (f.state != fuse_UNPROGRAMMED && f.state != wanted) {
            report_message(run, msg_logical, 5025,
                           "status of %s register has already been set for this group",
                           name.c_str());
        } else {
            f.state = static_cast<std::uint8_t>(wanted);
        }
        break;
    }
    case RCvx:
        if (combinatorial && !slot_used(record, slot_fc) && reg->MODE != nullptr) {
            progTerm(run, reg->MODE->fcnode, fuse_BLOWN);
        }
        break;
    case RCra:
        if (combinatorial && !slot_used(record, slot_preset) && !slot_used(record, slot_reset)) {
            if (reg->PRE != nullptr) progTerm(run, reg->PRE->nod, fuse_BLOWN);
            if (reg->RE != nullptr) progTerm(run, reg->RE->nod, fuse_BLOWN);
        }
        break;
    case RC5ac:
        if (combinatorial && !slot_used(record, slot_clock)) progTerm(run, reg->clk, fuse_BLOWN);
        break;
    case RCtypeB: {
        const bool preset = slot_used(record, slot_preset), reset = slot_used(record, slot_reset);
        if (combinatorial || kind == regtyp_LAT) {
            if (preset || reset) {
                const int c = record->slot[preset ? slot_preset : slot_reset];
                const pla_signal& cs = out_signal(run, c);
                const std::string column_name = cs.name + ext_text(cs.ext);
                if (!combinatorial) {
                    report_message(run, msg_logical, 5111,
                                   "PR/RE is not allowed for latched output %s\n",
                                   column_name.c_str());
                } else {
                    report_message(run, msg_logical, 5111,
                                   "PR/RE is not allowed for combinatorial output %s\n",
                                   column_name.c_str());
                }
            } else {
                if (reg->PRE != nullptr) progTerm(run, reg->PRE->nod, fuse_INTACT);
                if (reg->RE != nullptr) progTerm(run, reg->RE->nod, fuse_INTACT);
                if (combinatorial) progTerm(run, reg->in2, fuse_BLOWN);
            }
        }
        if (!combinatorial) {
            if (!preset && reg->PRE != nullptr) progTerm(run, reg->PRE->nod, fuse_BLOWN);
            if (!reset && reg->RE != nullptr) progTerm(run, reg->RE->nod, fuse_BLOWN);
        }
        break;
    }
    case RCselect:
    case RCselmode:
        if (combinatorial) {
            for (int i = 0; i < reg->nselect && i < 2; ++i) {
                set_fuse(run, reg->regtypfus[i], state_if((reg->regtypPAT[i] & regtyp_C) != 0));
            }
        }
        break;
    default: msg_report(msg_internal, 5026, "regcom(): Unknown RCxx type\n"); return;
    }

    // The feedback mode follows the register or bypass choice.
    const bool is_registered = (s.sigATT & sigatt_registered) != 0;
    FB* fb = s.fb;
    if ((s.sigATT & sigatt_fb_shared_a) != 0) {
        ARCH_CHECK(fb != nullptr && reg->regcomfus[0] >= 0);
        fb->PAT[0] = fuse_at(run, reg->regcomfus[0]).state == fuse_INTACT ? 5 : 6;
        fb->PAT[1] = 4;
    } else if ((s.sigATT & sigatt_m_feedback) == 0) {
        if ((s.sigATT & sigatt_fb_shared_b) != 0 && fb != nullptr)
            fb->fbtyp = is_registered ? fb_1_1_PQ : fb_OP;
    } else if (fb != nullptr) {
        if (m.fam.fam_p22vp10 && registered == 0) {
            int pair[2];
            feedbacks_of_pin(run.lists, pin, pair);
            for (int k : pair) {
                if (k < 0) continue;
                const int q = run.lists.feedbacks[static_cast<std::size_t>(k)].col[2];
                if (q >= 0 && in_signal(run, q).ext == pla_ext_q) {
                    report_message(
                        run, msg_logical, 5131,
                        "Equation at pin %d; Register.Q feedback with combinatorial output.", pin);
                    break;
                }
            }
        }
        fb->PAT[0] = fb->PAT[0] == 1 ? (is_registered ? 1 : 2) : (is_registered ? 2 : 1);
    }

    if (use == -1 && !((m.fam.fam_p330 || m.fam.fam_p332) && pin == 14)) {
        report_message(run, msg_logical, 5027, "Register of %s pin %d can't be bypassed",
                       name.c_str(), pin);
    }
}

void pregtype(burnmap_run& run, REG* reg, int kind) {
    const int pin = run.map.pin;
    output_signal* record = run.map.record;
    SIG& s = *run.model.sig(pin);
    const std::string name = signal_name(run);
    PT* pt = s.out != nullptr ? s.out->pt : nullptr;
    const bool fc = slot_used(record, slot_fc);

    // A T equation on a D register: the XOR operand becomes the register's
    // own feedback.
    if (kind == regtyp_T && (reg->regtyp & regtyp_D) != 0 && pt != nullptr &&
        pt->trmtyp == term_XOR) {
        if (slot_used(record, slot_main_x2)) {
            report_message(run, msg_logical, 5112, "%s.XR can't be used with %s.T\n", name.c_str(),
                           name.c_str());
            return;
        }
        ARCH_CHECK(pt->xorpt != nullptr && pt->xorpt->stfuse[0] >= 0 && reg->QFB != nullptr);
        set_fuse(run, pt->xorpt->stfuse[0], fuse_BLOWN);
        const int main = record->slot[slot_main];
        const int mark = out_signal(run, main).polarity;
        const char ph = phase_of(run, main);
        const bool complement =
            (ph == '0' && mark == pla_pol_plus) || (ph == '1' && mark == pla_pol_minus);
        pt->xorpt->altpin0 = complement ? reg->QFB->negoff : reg->QFB->posoff;
        return;
    }
    if (kind == regtyp_D && (reg->regtyp & regtyp_G) != 0) {
        ARCH_CHECK(reg->in2 > 0);
        progTerm(run, reg->in2, fuse_INTACT);
        kind = regtyp_G;
        if (record != nullptr) record->regkind = regtyp_G;
    }
    if ((kind & reg->regtyp) == 0) {
        report_message(run, msg_logical, 5029, "Register type of %s pin %d is invalid",
                       name.c_str(), pin);
        return;
    }
    switch (reg->PRGregtyp) {
    case PRGnone: break;
    case PRGfuse:
        set_fuse(run, reg->regtypfus[0], state_if((reg->regtypPAT[0] & kind) != 0));
        break;
    case PRG159:
        if (kind == kind_jk_d) {
            if (!fc) {
                report_message(run, msg_logical, 5030,
                               "Dynamic register type of %s pin %d requires FC equation",
                               name.c_str(), pin);
            } else {
                set_fuse(run, reg->regtypfus[0], fuse_INTACT);
            }
        } else if (kind == regtyp_D) {
            if (fc) {
                report_message(run, msg_logical, 5031,
                               "FC equation of %s pin %d must be low to use D flip flop",
                               name.c_str(), pin);
            } else {
                if (reg->MODE != nullptr) progTerm(run, reg->MODE->fcnode, fuse_INTACT);
                set_fuse(run, reg->regtypfus[0], fuse_INTACT);
            }
        } else if (kind == regtyp_JK) {
            set_fuse(run, reg->regtypfus[0], fc ? fuse_INTACT : fuse_BLOWN);
        }
        break;
    case PRG7024: {
        const int mode_fuse = reg->MODE != nullptr ? reg->MODE->fcfuse : -1;
        if (kind == regtyp_JK || kind == regtyp_T || kind == regtyp_D) {
            set_fuse(run, mode_fuse, fuse_INTACT);
            for (int k = 0; k < 2; ++k)
                set_fuse(run, reg->regtypfus[k], state_if((reg->regtypPAT[k] & kind) != 0));
        } else if (kind == kind_jk_d || kind == kind_t_d) {
            set_fuse(run, mode_fuse, fuse_BLOWN);
            if (!fc) {
                report_message(run, msg_logical, 5032,
                               "Dynamic register type of %s pin %d requires FC equation",
                               name.c_str(), pin);
            }
            if (kind == kind_jk_d) {
                set_fuse(run, reg->regtypfus[1], state_if((reg->regtypPAT[1] & kind_jk_d) != 0));
            } else {
                set_fuse(run, reg->regtypfus[0], state_if((reg->regtypPAT[0] & kind_t_d) != 0));
            }
        }
        break;
    }
    case PRGselect:
        for (int i = 0; i < reg->nselect && i < 2; ++i) {
            set_fuse(run, reg->regtypfus[i], state_if((reg->regtypPAT[i] & kind) != 0));
        }
        break;
    default: msg_report(msg_internal, 5033, "pregtype(): invalid register type\n");
    }
}
