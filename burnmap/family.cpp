// burnmap/family.cpp: the fix-ups of single device families.
#include "family.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "architec.h"
#include "borrow.h"
#include "devsetup.h"
#include "eqnutil.h"
#include "mem.h"
#include "msg.h"
#include "patch1.h"
#include "pla.h"
#include "polarity.h"
#include "run.h"
#include "steps.h"

namespace {

// Failed checks of this file are reported under the name patch1, not under the file's own name.
constexpr const char* module_name = "patch1";
#define FAMILY_CHECK(cond) SUITE_CHECK(cond, module_name)

// The column is cast and used as an index without a test, so a caller must first rule out the -1
// of an absent slot. The same holds for out_signal.
char phase_of(const burnmap_run& run, int column) {
    return run.phase[static_cast<std::size_t>(column)];
}

const pla_signal& out_signal(const burnmap_run& run, int column) {
    return (*run.p->out_signals)[static_cast<std::size_t>(column)];
}

// The name of the record's main equation (its first column otherwise).
std::string output_name(const burnmap_run& run, const output_signal& record) {
    int column = record.main >= 0 ? record.main : record.slot[slot_main];
    // The loop stops at the first slot that holds a column, so a record with nothing but an enable
    // equation is named after that one. A record without columns gives an empty name.
    for (int k = 0; column < 0 && k < slot_count; ++k) column = record.slot[k];
    return column >= 0 ? out_signal(run, column).name : std::string();
}

// Gives the output cell itself, so callers change the model in place. A signal that is missing or
// has no output cell fails the check instead of giving a null reference.
OUT& out_of(burnmap_run& run, int pin) {
    SIG* s = run.model.sig(pin);
    FAMILY_CHECK(s != nullptr && s->out != nullptr);
    return *s->out;
}

// When column `column` is a single literal: its input's pin, negative for a
// complemented literal (the column's '-' mark counted); else 0.
int literal_pin(const burnmap_run& run, int column) {
    if (column < 0) return 0;
    int input = -1, polarity = 1;
    // A constant, a product or a sum gives 0. Callers can therefore compare the result with a pin
    // number directly, since pin numbers start at 1.
    if (equation_kind(*run.p, column, phase_of(run, column), &input, &polarity) != 3) return 0;
    const int pin = pin_of_name(*run.p, (*run.p->in_signals)[static_cast<std::size_t>(input)].name);
    return polarity == 0 ? -pin : pin;
}

std::string pin_text(const burnmap_run& run, int n) {
    return std::string(run.model.is_node(n) ? "node " : "pin ") + std::to_string(n);
}

// Searching backwards from position 0 can match only at the start of the title, so this is a
// prefix test and not a search through the whole name.
bool title_begins(const burnmap_run& run, const char* prefix) {
    return run.model.type_name.rfind(prefix, 0) == 0;
}

}  // namespace

// ---- P20XV -------------------------------------------------------------------------

void p20xv_fixup(burnmap_run& run, output_signal& record, int pin) {
    device_model& m = run.model;
    const char* who = "a P20XV device by its title";
    const int enable_pin = m.package == 2 ? 16 : 13;
    (void)fixed_signal(run, enable_pin, who, "the enable pin");
    // Taking the absolute value accepts the enable pin in either sense. Any longer OE equation
    // gives literal 0 and leaves the output an ordinary cell unless it has an .X2 equation.
    const bool by_oe = title_begins(run, "P20XVFB") && record.slot[slot_oe] >= 0 &&
                       std::abs(literal_pin(run, record.slot[slot_oe])) == enable_pin;
    if (record.slot[slot_main_x2] < 0 && !by_oe) return;
    OUT& out = out_of(run, pin);
    PT& pt = *out.pt;
    FAMILY_CHECK(out.ena != nullptr && out.ena->enaPT != nullptr && out.inv != nullptr);
    // The two groups of two terms start at the enable term.
    pt.trmtyp = term_XOR;
    pt.pterm0 = pt.pterm1 = 2;
    // The enable term's row has to be read here, before enaPT is cleared further down. From now on
    // that row is the first row of the first XOR group.
    pt.stfuse[0] = out.ena->enaPT->stfuse[0];
    FAMILY_CHECK(pt.ARRidx >= 0 && pt.ARRidx < static_cast<int>(m.arrays.size()));
    // pt.xorpt keeps the address of this pool entry, and pt itself is still used after the
    // insertion, so entries must not move when the pool grows.
    PT& x = m.pt_pool.emplace_back();
    x.groups = 1;
    x.ARRidx = pt.ARRidx;
    x.trmtyp = term_XOR;
    x.pterm0 = 2;
    // The second group starts two rows after the first. With rows of 40 fuses and the enable row
    // at fuse 800, it starts at 880. The sum is made on fuse numbers, while stfuse holds the index
    // of a fuse record, hence the conversion both ways.
    x.stfuse[0] = computed_fuse(
        run, fuse_of(run, pt.stfuse[0]) + 2 * m.arrays[static_cast<std::size_t>(pt.ARRidx)].inc,
        who, "the second group of " + pin_text(run, pin));
    pt.xorpt = &x;
    // The XOR fuses count down from 1619 as the pins go up: pin 19 gives k = 5 and fuse 1614. In
    // package 2, pins 17 to 21 give 0 to 4 and pin 23 gives 5, because the count steps over pin
    // 22.
    int k = m.package == 2 ? pin - 17 : pin - 14;
    if (m.package == 2 && k > 4) --k;
    set_fuse_state(run, computed_fuse(run, 1619 - k, who, "the XOR fuse of " + pin_text(run, pin)),
                   fuse_INTACT);
    // The output is now enabled by the pin. The term pointer is dropped because its row belongs to
    // the XOR cell, and leaving it set would give that row two uses.
    ENA& ena = *out.ena;
    ena.enatyp = ena_PIN;
    ena.enaNum = enable_pin;
    ena.enainv = 1;
    ena.enaPT = nullptr;
    out.inv->poltyp = pol_INV;
    out.inv->inv_aft_fuse = out.inv->inv_bfr_fuse = -1;
    // This comes last so that the choice sees the finished XOR cell, with its pin enable and
    // without inverter fuses.
    pal_choose(run, record, pin);
}

// ---- P5000 family ------------------------------------------------------------------

void p5000_regional_step(burnmap_run& run, output_signal&, int pin) {
    PT* pt = &cell_pt(run, pin);
    // These limits are signal numbers counted from 1, with both ends included.
    // p5000_borrow_for_node tests pin - 1 instead, so its range 760 to 811 is the same set of
    // signals as 761 to 812 here.
    if (pin >= 173 && pin <= 196) {
        region_split(run, pt, 240);
    } else if (pin >= 761 && pin <= 812) {
        region_split(run, pt, 160);
    }
}

namespace {

void p5000_borrow_for_node(burnmap_run& run, output_signal& record, int pin) {
    const int index = pin - 1;
    const bool low = index >= 68 && index <= 119;
    if (!low && !(index >= 760 && index <= 811)) return;
    SIG& s = *run.model.sig(pin);
    const int parent = s.parent;
    // A parent that is an output of the design has a record of its own, so nothing is borrowed on
    // its behalf here.
    for (const output_signal& r : run.lists.outputs) {
        if (r.pin == parent) return;
    }
    PT& pt = *s.out->pt;
    if (pt.trmtyp != term_NORM || parent <= 0) return;
    const SIG* ps = run.model.sig(parent);
    if (ps == nullptr || ps->out == nullptr || ps->out->pt == nullptr) return;
    PT& current = *ps->out->pt;
    region_borrow(run, record, parent, current, &pt, true, low);
    // The node takes over the group count and split as region_borrow left them in the parent, so
    // these copies must follow that call.
    pt.groups = current.groups;
    pt.split = current.split;
}

// P5100: an enable node whose first group is empty uses its second.
void enable_node_swap(burnmap_run& run, int pin) {
    // Exchanges everything that describes the two groups, so that start, count, original values
    // and array stay matched. Outputs may share an enable node: once the swap has moved terms into
    // the first group, a later call finds pterm0 above 0 and does not swap them back.
    const ENA* ena = out_of(run, pin).ena;
    if (ena == nullptr || !title_begins(run, "P5100")) return;
    SIG* e = run.model.sig(ena->enaNum);
    if (e == nullptr || e->out == nullptr || e->out->pt == nullptr) return;
    PT& pt = *e->out->pt;
    if (pt.pterm0 != 0) return;
    std::swap(pt.stfuse[0], pt.stfuse[1]);
    std::swap(pt.pterm0, pt.pterm1);
    std::swap(pt.orig_stfuse[0], pt.orig_stfuse[1]);
    std::swap(pt.orig_pterm0, pt.orig_pterm1);
    std::swap(pt.ARRidx, pt.ARRidx2);
}

}  // namespace

// The swap is made even when the borrowing step returns early, as it does for a pin outside its
// two index ranges.
void p5000_enable_step(burnmap_run& run, output_signal& record, int pin) {
    p5000_borrow_for_node(run, record, pin);
    enable_node_swap(run, pin);
}

// ---- EPLDs -------------------------------------------------------------------------

void ep_fixup(burnmap_run& run, output_signal& record, int pin) {
    OUT& out = out_of(run, pin);
    // The pol_EP mark is replaced by pol_NORM or pol_INV below, so a second call on the same
    // output stops here and does not move the fuse again.
    if (out.inv == nullptr || out.inv->poltyp != pol_EP) return;
    REG* reg = out.reg;
    FAMILY_CHECK(reg != nullptr && reg->regcomfus[0] >= 0 && record.listidx >= 0);
    const bool registered = record.regkind != 0;
    const char* who = "an E0310 device by its title";
    int candidate = reg->regcomfus[0];
    if (registered) {
        candidate = computed_fuse(run, fuse_of(run, candidate) + 2, who,
                                  "the register polarity fuse of " + pin_text(run, pin));
    }
    const pla& p = *run.p;
    // listidx counts within the node list or the pin list depending on listkind, so the list has
    // to be picked before the index is checked.
    const auto& list = record.listkind == 2 ? p.node_signals : p.pin_signals;
    FAMILY_CHECK(record.listidx < static_cast<int>(list.size()));
    const int mark = list[static_cast<std::size_t>(record.listidx)].polarity;
    // The two offsets add up. From fuse 5000, a registered active-high output gets 5000 + 2 + 1 =
    // 5003, while a combinational active-low one keeps 5000.
    if (mark == pla_pol_none || mark == pla_pol_plus) {
        candidate = computed_fuse(run, fuse_of(run, candidate) + 1, who,
                                  "the active-high polarity fuse of " + pin_text(run, pin));
        out.inv->poltyp = pol_NORM;
    } else if (mark == pla_pol_minus) {
        out.inv->poltyp = pol_INV;
    } else {
        msg_report(msg_internal, 5053, "EP_fixup(): invalid polarity type\n");
    }
    out.inv->inv_aft_fuse = -1;
    // The register now refers to the chosen fuse, and the inverter fuse after the register is
    // dropped, so the polarity is set in one place only.
    reg->regcomfus[0] = candidate;
    reg->regcomPAT[0] = registered ? 2 : 1;
}

void enable_polarity_check(burnmap_run& run, output_signal& record, int pin) {
    const int oe = record.slot[slot_oe];
    if (oe < 0) return;
    ENA& ena = *out_of(run, pin).ena;
    // The enable becomes a term enable before the literal is looked at, so this also holds for an
    // OE equation that has nothing to do with the pin.
    ena.enatyp = ena_PAL;
    const int p = std::abs(ena.enaNum);
    const int literal = literal_pin(run, oe);
    // A product, or a literal of another pin, has no sense to compare with that of the enable pin,
    // so the step ends without a message.
    if (literal == 0 || std::abs(literal) != p) return;
    SIG& enable =
        fixed_signal(run, p, "a device with enables by a pin and a term", "the enable pin");
    enable.sigATT |= sigatt_input_used;
    // The pin enables while low, an enable named by a negative number while
    // high; the equation must read it so. The column's OFF-set holds the
    // complement of the equation.
    const bool reads_high = (literal > 0) == (phase_of(run, oe) == '1');
    if (reads_high == (ena.enaNum > 0)) {
        map_message(run, msg_logical, 5054,
                    "Polarity of '%s.OE' pin %d does not match with that of the enable",
                    output_name(run, record).c_str(), pin);
    }
}

namespace {

// The clock select multiplexer of the output's register and the enable
// node's multiplexer of an E0600, E0900 or E1800 cell.
struct select_pair {
    // Its enaNum names the multiplexer's node until dedicated_enable overwrites it. select_muxes
    // looks the node up by that number, so it must run before the overwrite and not again for the
    // same output.
    ENA* ena;
    MUX* enable_mux;
    int clock_source;  ///< node1 of the clock's multiplexer
};

select_pair select_muxes(burnmap_run& run, int pin, int error, const char* text) {
    OUT& out = out_of(run, pin);
    FAMILY_CHECK(out.ena != nullptr && out.reg != nullptr);
    SIG* e = run.model.sig(out.ena->enaNum);
    // The multiplexer is dereferenced at the end of the function, so this relies on an internal
    // error ending the program and not returning.
    if (e == nullptr || e->pinty != pinty_SMUX || e->mux == nullptr)
        msg_report(msg_internal, error, "%s", text);
    SIG* c = run.model.sig(out.reg->clk);
    FAMILY_CHECK(c != nullptr && c->mux != nullptr);
    return {out.ena, e->mux, c->mux->node1};
}

// The dedicated enable path: the enable pin of the multiplexer.
void dedicated_enable(select_pair& s) {
    s.ena->enatyp = ena_PIN;
    s.ena->enainv = 0;
    s.ena->enaNum = s.enable_mux->node1;
}

constexpr int ena_mux_term = 7;  // the enable is the multiplexer's product term

}  // namespace

void e0600_fixup(burnmap_run& run, output_signal& record, int pin) {
    select_pair s = select_muxes(run, pin, 5055, "E0600_fixup(): OE has to be a select mux\n");
    const int clock = record.slot[slot_clock];
    // The absolute value lets the complement of the clock pin count as the dedicated clock too,
    // unlike in e1800_fixup. A missing clock equation also keeps the dedicated path.
    const bool dedicated = clock < 0 || std::abs(literal_pin(run, clock)) == s.clock_source;
    if (dedicated) {
        dedicated_enable(s);
    } else {
        s.ena->enatyp = ena_mux_term;
    }
}

void e1800_fixup(burnmap_run& run, output_signal& record, int pin) {
    const int clock = record.slot[slot_clock];
    // The test comes before select_muxes, so an output without a clock equation needs no select
    // multiplexer. A combinational one is left as it is without a message.
    if (clock < 0) {
        if (record.regkind != 0) {
            map_message(run, msg_logical, 5094, "%s.D requires a clock equation",
                        output_name(run, record).c_str());
        }
        return;
    }
    select_pair s = select_muxes(run, pin, 5056, "E1800_fixup(): OE has to be a select mux\n");
    // Both negations count: a complemented literal on a column marked '-'.
    const bool dedicated = literal_pin(run, clock) == s.clock_source;
    MUX& mux = *s.enable_mux;
    // A multiplexer with two fuses is cut down to its second one: of fuses 5000 and 5001, 5001
    // stays, now as fuse1. The enable type is not touched, so the outcome shows in node1, which
    // keeps its value for a dedicated clock and becomes 999 otherwise.
    if (mux.num_fuses == 2) {
        mux.num_fuses = 1;
        mux.fuse1 = mux.fuse2;
        mux.node2 = 0;
        if (!dedicated) mux.node1 = 999;
    } else if (dedicated) {
        dedicated_enable(s);
    } else {
        s.ena->enatyp = ena_mux_term;
    }
}

void load_node_fixup(burnmap_run& run, output_signal& record, int pin) {
    REG& reg = *out_of(run, pin).reg;
    // A clock enable equation settles the matter by itself: the clock equation is then not
    // examined and the register keeps its clock.
    if (record.slot[slot_ce] >= 0) {
        record.regkind = regtyp_G;
        return;
    }
    const int clock = record.slot[slot_clock];
    if (clock < 0) return;
    if (std::abs(literal_pin(run, clock)) == reg.clk) {
        // The dedicated clock: the clock enable term is always true.
        FAMILY_CHECK(reg.in2 >= 1);
        // This term comes from no equation, so no column is set while it is programmed. With its
        // fuses blown no input is connected to the product, which makes it true.
        run.map.column = -1;
        progTerm(run, reg.in2, fuse_BLOWN);
        record.regkind = regtyp_G;
    } else {
        // The clock equation needs a term, so the register is clocked from the load node. With
        // that node taken no load function is left, and the type drops to a plain D register.
        reg.clk = reg.in2;
        reg.regtyp = regtyp_D;
    }
}

// ---- Once per run ------------------------------------------------------------------

void p3081_fixup(burnmap_run& run) {
    device_model& m = run.model;
    const char* who = "a P3081 device by its title";
    if (m.type_name == "P3081R") {
        for (const output_signal& record : run.lists.outputs) {
            if (record.regkind != 0) continue;
            const INV* inv = out_of(run, record.pin).inv;
            FAMILY_CHECK(inv != nullptr && inv->inv_bfr_fuse >= 0);
            // The number is changed inside the fuse record, so the index in inv_bfr_fuse stays
            // valid and whatever else holds that index follows the move.
            fuse_record& f = m.fuses[static_cast<std::size_t>(inv->inv_bfr_fuse)];
            const std::int32_t moved = f.num + 8;
            // computed_fuse is called here for its device message alone. With 5828 fuses the last
            // number is 5827, so moving 5825 to 5833 ends the run.
            if (moved >= m.total_fuses) {
                (void)computed_fuse(run, moved, "a P3081R device by its title",
                                    "the inverter fuse of " + pin_text(run, record.pin));
            }
            f.num = moved;
        }
    }
    for (const feedback_record& fb : run.lists.feedbacks) {
        const SIG* s = m.sig(fb.pin);
        // Feedback records may also belong to nodes, which lie above pin_count and have no input
        // enable to set.
        if (s == nullptr || fb.pin > m.pin_count) continue;
        if (s->pinty != pinty_OUTPUT && s->pinty != pinty_INOUT) continue;
        // signal_of_pin counts pins from 0, hence the - 1. A pin with an output record is driven
        // by the design, so its input enable stays as it is.
        if (signal_of_pin(run.lists, fb.pin - 1) >= 0) continue;
        FAMILY_CHECK(s->out != nullptr && s->out->ena != nullptr && s->out->ena->enafuse >= 0);
        set_fuse_state(run,
                       computed_fuse(run, fuse_of(run, s->out->ena->enafuse) + 16, who,
                                     "the input enable of " + pin_text(run, fb.pin)),
                       fuse_BLOWN);
    }
}

void f9800_clock_check(burnmap_run& run) {
    const pla& p = *run.p;
    int input = -1;
    for (int i = 0; i < p.inputs && input < 0; ++i) {
        if (pin_of_name(p, (*p.in_signals)[static_cast<std::size_t>(i)].name) == 1) input = i;
    }
    if (input < 0) return;
    // Both flags are gathered over all terms before anything is reported, so the message appears
    // at most once however many terms use the pin.
    bool clock_use = false, input_use = false;
    for (int t = 0; t < p.terms; ++t) {
        if (!is_literal(in_at(p, t, input))) continue;
        for (int c = 0; c < p.outputs; ++c) {
            if (out_at(p, t, c) != '1') continue;
            int slot = -1;
            const int r = record_of_column(run, c, slot);
            const bool registered =
                r >= 0 && run.lists.outputs[static_cast<std::size_t>(r)].regkind != 0;
            // Only the clock slot of a registered output counts as clock use. A clock column of an
            // unregistered output, or a column without a record, counts as an input. The rows 11
            // 10 and 1- 01 for q.REG and q.C thus set both flags.
            if (registered && slot == slot_clock) {
                clock_use = true;
            } else {
                input_use = true;
            }
        }
    }
    if (clock_use && input_use) {
        map_message(run, msg_logical, 5124,
                    "Cannot use clock pin 1 as both Input and Register Clock.\n");
    }
}

void sv8_fixup(burnmap_run& run) {
    device_model& m = run.model;
    const char* who = "an SV8 device by its title";
    const bool twenty = m.pin_count == 20;
    const int enable_pin = twenty ? 11 : 13;
    bool any_d = false;
    for (const output_signal& record : run.lists.outputs) {
        SIG* s = m.sig(record.pin);
        if (s == nullptr || s->out == nullptr) continue;
        OUT& out = *s->out;
        FAMILY_CHECK(out.reg != nullptr && out.reg->regcomfus[1] >= 0);
        // regkind is tested as a bit, so any kind that includes the D bit takes the pin enable.
        // Other outputs keep their own enable.
        if ((record.regkind & regtyp_D) == 0) {
            set_fuse_state(run, out.reg->regcomfus[1], fuse_INTACT);
            continue;
        }
        any_d = true;
        if (out.ena == nullptr) out.ena = &m.ena_pool.emplace_back();
        ENA& ena = *out.ena;
        // A former term enable gives up its term, because the enable pin controls the output from
        // here on.
        if (ena.enatyp == ena_PAL) ena.enaPT = nullptr;
        ena.enatyp = ena_PIN;
        ena.enaNum = enable_pin;
        ena.enainv = 1;
        ena.enafuse = -1;
        set_fuse_state(run, out.reg->regcomfus[1], fuse_BLOWN);
    }
    // The global fuse and the kinds of the enable and clock pins concern the whole device, so they
    // change only when at least one D output exists.
    if (!any_d) return;
    set_fuse_state(run, computed_fuse(run, twenty ? 2616 : 3192, who, "the global register fuse"),
                   fuse_BLOWN);
    fixed_signal(run, enable_pin, who, "the enable pin").pinty = pinty_ENAPIN;
    fixed_signal(run, 1, who, "the clock pin").pinty = pinty_CLOCK;
}

void p330_feedback_check(burnmap_run& run) {
    device_model& m = run.model;
    for (int n = 1; n <= m.pin_count; ++n) {
        SIG& pin = *m.sig(n);
        if (pin.pinty != pinty_INOUT) continue;
        FAMILY_CHECK(pin.in != nullptr && pin.fb != nullptr);
        // The input record of an I/O pin names the buried node that shares its feedback path, and
        // this number ties the pair together.
        const int node = pin.in->regnum;
        FAMILY_CHECK(m.is_node(node));
        SIG& ns = *m.sig(node);
        const int pin_record = signal_of_pin(run.lists, n - 1);
        const int fb_record = feedback_of_pin(run.lists, n - 1);
        // Set when the pin has an output record and needs the shared path itself: its main
        // equation is of the T kind, or column 2 of its feedback record is in use.
        bool needs = false;
        if (pin_record >= 0) {
            const int main =
                run.lists.outputs[static_cast<std::size_t>(pin_record)].slot[slot_main];
            needs = main >= 0 && out_signal(run, main).ext == pla_ext_t;
            if (fb_record >= 0 &&
                run.lists.feedbacks[static_cast<std::size_t>(fb_record)].col[2] >= 0)
                needs = true;
        }
        const int node_record = signal_of_pin(run.lists, node - 1);
        if (node_record >= 0) {
            FAMILY_CHECK(ns.out != nullptr && ns.out->reg != nullptr && ns.fb != nullptr);
            REG& reg = *ns.out->reg;
            if (needs) {
                FAMILY_CHECK(reg.regcomfus[0] >= 0);
                // The node's fuse must be looked at before it is set below. If it is already
                // programmed the sharing is impossible, and the return ends the check for the
                // remaining pins as well.
                if (m.fuses[static_cast<std::size_t>(reg.regcomfus[0])].state !=
                    fuse_UNPROGRAMMED) {
                    map_message(
                        run, msg_logical, 5092, "%s node %d can't use shared feedback",
                        output_name(run, run.lists.outputs[static_cast<std::size_t>(node_record)])
                            .c_str(),
                        node);
                    return;
                }
                pin.fb->fbtyp = fb_0_1_PQ;
                ns.fb->fbtyp = fb_0_1_PQ;
                set_fuse_state(run, pin.fb->fbfuse[0], fuse_INTACT);
                set_fuse_state(run, reg.regcomfus[0],
                               reg.regcomPAT[0] == 1 ? fuse_INTACT : fuse_BLOWN);
            } else {
                // The pin does not need the path, so the node gets it: the pin's feedback fuse is
                // blown and the register is fed back through the node's own input record.
                ns.fb->fbtyp = fb_0_1_PQ;
                set_fuse_state(run, pin.fb->fbfuse[0], fuse_BLOWN);
                reg.QFB = ns.in;
            }
        } else if (needs) {
            // The buried node is not an output of the design, so the pin takes the path without a
            // conflict and no register fuse has to be set.
            pin.fb->fbtyp = fb_0_1_PQ;
            set_fuse_state(run, pin.fb->fbfuse[0], fuse_INTACT);
        }
    }
}

void p333_feedback_check(burnmap_run& run) {
    // The order is that of lending: each cell borrows from the next entry, not from the next pin
    // number. Pin 7 borrows from 9, 11 from 18, and 27 from 3 again.
    static constexpr int cells[] = {3, 4, 5, 6, 7, 9, 10, 11, 18, 19, 20, 23, 24, 25, 26, 27};
    constexpr int count = static_cast<int>(std::size(cells));
    device_model& m = run.model;
    enum class path { none, own_register, own_pin };
    struct cell {
        SIG* s = nullptr;
        bool part = false, wants_register = false, wants_pin = false;
        path state = path::none;
        bool lent = false;  ///< its path is lent to the cell before it
    };
    cell c[count];
    for (int i = 0; i < count; ++i) {
        const int pin = cells[i];
        c[i].s = &fixed_signal(run, pin, "a P333 device by its title", "a macrocell pin");
        const int r = signal_of_pin(run.lists, pin - 1);
        c[i].part = r >= 0 && run.lists.outputs[static_cast<std::size_t>(r)].slot[slot_main] >= 0;
        const int fb = feedback_of_pin(run.lists, pin - 1);
        if (fb >= 0) {
            const feedback_record& f = run.lists.feedbacks[static_cast<std::size_t>(fb)];
            c[i].wants_register = f.col[2] >= 0;
            c[i].wants_pin = f.col[0] >= 0;
        }
    }
    // One pass settles neighbours in list order, but pin 27 can lend pin 3's path only after pin 3
    // was visited. The second pass lets pin 3 see that.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            cell& x = c[i];
            if (!x.part) continue;
            if (x.wants_register) {
                if (x.lent) {
                    msg_report(msg_logical, 5123, "Adjacent feedback conflict on pin %d\n",
                               cells[i]);
                    msg_report(msg_logical, 5000, "Two signals need the same feedback path\n");
                } else {
                    x.state = path::own_register;
                }
            }
            if (x.wants_pin) {
                // The cell's single path is already taken, by its own register or by the cell
                // before it, so the pin is read through the next cell. A register cannot move in
                // this way, which is why the branch above reports a conflict.
                if (x.lent || x.state == path::own_register) {
                    c[(i + 1) % count].lent = true;
                } else {
                    x.state = path::own_pin;
                }
            }
        }
    }
    FAMILY_CHECK(c[0].s->in != nullptr);
    // A copy is needed because the loop starts with pin 3 and sets its offsets to -1 if its path
    // is lent. Pin 27 comes last and would otherwise borrow those. Other cells read the next
    // cell's offsets before that cell is changed.
    const IN first_path = *c[0].s->in;
    for (int i = 0; i < count; ++i) {
        cell& x = c[i];
        cell& next = c[(i + 1) % count];
        FAMILY_CHECK(x.s->in != nullptr && x.s->fb != nullptr);
        if (next.lent) {
            const IN& from = i + 1 < count ? *next.s->in : first_path;
            x.s->in->posoff = from.posoff;
            x.s->in->negoff = from.negoff;
            if (x.state == path::own_register) {
                FAMILY_CHECK(next.s->fb != nullptr);
                const int own = x.s->fb->fbfuse[0];
                const int lender = next.s->fb->fbfuse[0];
                // The partner fuse is found as the next entry of m.fuses and not by its fuse
                // number, so the two records must stand side by side.
                FAMILY_CHECK(own >= 0 && own + 1 < static_cast<int>(m.fuses.size()));
                FAMILY_CHECK(lender >= 0 && lender + 1 < static_cast<int>(m.fuses.size()));
                x.s->fb->fbtyp = fb_0_2_PQ;
                set_fuse_state(run, own, fuse_BLOWN);
                set_fuse_state(run, own + 1, fuse_INTACT);
                // The test matters where the ring closes: pin 3 was already marked fb_0_0_Q at its
                // own turn, and pin 27 must not undo that.
                if (next.s->fb->fbtyp != fb_0_0_Q) next.s->fb->fbtyp = fb_0_1_P;
                set_fuse_state(run, lender, fuse_BLOWN);
                set_fuse_state(run, lender + 1, fuse_BLOWN);
            }
        }
        if (x.lent) {
            x.s->fb->fbtyp = fb_0_0_Q;
            x.s->in->posoff = x.s->in->negoff = -1;
        }
    }
}
