// burnmap/patch1.cpp: the family fix-up stage: the pin check, the term
// classes, the fix-up driver and its macrocell numbering, and the copy
// step after the mapping. The product-term borrowing (borrow.cpp) and the
// fix-ups of single device families (family.cpp) are the driver's steps.
#include "patch1.h"

#include "borrow.h"
#include "devfile.h"
#include "eqnutil.h"
#include "family.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "run.h"
#include "steps.h"

namespace {

// An input column on an AND-array column above this one is local-only on a
// P5000-family device (it reaches only its own quadrant).
constexpr int last_global_column = 79;

// True when input column `i` of the design pin or node `pin` can only feed
// local terms.
bool is_local_only_input(const burnmap_run& run, int i, int pin) {
    // The signal's extension decides which array column is meant. Every lookup that finds no
    // structure returns false, so a signal that cannot be resolved never forces a term to be
    // local.
    const device_model& m = run.model;
    const pla_signal& s = (*run.p->in_signals)[static_cast<std::size_t>(i)];
    const SIG* sig = m.sig(pin);
    if (sig == nullptr) return false;
    if (s.ext == pla_ext_none || s.ext == pla_ext_pin) {
        // A real pin is judged by its type alone: a bidirectional pin counts as local-only
        // whatever its column. Numbers above pin_count are nodes and are judged by column, where
        // 79 is still global and 80 is not.
        if (pin <= m.pin_count) return sig->pinty == pinty_INOUT;
        return sig->in != nullptr && sig->in->posoff > last_global_column;
    }
    // Other extensions are taken as the register's feedback, so the column of QFB counts, not the
    // pin's own input.
    const REG* reg = sig->out != nullptr ? sig->out->reg : nullptr;
    return reg != nullptr && reg->QFB != nullptr && reg->QFB->posoff > last_global_column;
}

}  // namespace

void pin_check(burnmap_run& run) {
    const pla& p = *run.p;
    // The loop below can only lower a class to 0, so a single local-only input settles the term
    // and the order of inputs does not matter. On other families the classes are 0 from the start
    // and the loop serves just the pin check.
    run.term_classes.assign(static_cast<std::size_t>(p.terms), run.model.fam.fam_p5000 ? 1 : 0);
    // The classes are already sized to the terms here, so later counts can index them even when
    // the inputs have no names.
    if (!p.in_signals) return;
    for (int t = 0; t < p.terms; ++t) {
        for (int i = 0; i < p.inputs; ++i) {
            const char c = p.in_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            // Any other character means that the term does not use the input. An input that no
            // term uses therefore never has its pin checked.
            if (c != '0' && c != '1') continue;
            const std::string& name = (*p.in_signals)[static_cast<std::size_t>(i)].name;
            const int pin = pin_of_name(p, name);
            // The upper limit is signal_count, not pin_count, because an input may also be an
            // internal node.
            if (pin < 1 || pin > run.model.signal_count) {
                msg_report(msg_fatal, 5046, "Invalid pin number assigned to signal %s\n",
                           name.c_str());
            }
            if (is_local_only_input(run, i, pin)) run.term_classes[static_cast<std::size_t>(t)] = 0;
        }
    }
}

// The list depends on the column's phase, so it must be built again after the phase changes; doing
// so discards what make_local changed. With phase '1', output characters 1, 0, 1 and term classes
// 1, 0, 0, the list becomes 1, 0. The outer vector must already have been sized by
// premapping_pass.
void premapping_rebuild(burnmap_run& run, int column) {
    const pla& p = *run.p;
    std::vector<int>& list = run.output_term_classes[static_cast<std::size_t>(column)];
    list.clear();
    const char phase = run.phase[static_cast<std::size_t>(column)];
    for (int t = 0; t < p.terms; ++t) {
        if (output_is(out_at(p, t, column), phase))
            list.push_back(run.term_classes[static_cast<std::size_t>(t)]);
    }
}

void premapping_pass(burnmap_run& run) {
    // All columns get an empty list first, since premapping_rebuild indexes this vector without
    // growing it.
    run.output_term_classes.assign(static_cast<std::size_t>(run.p->outputs), {});
    for (int c = 0; c < run.p->outputs; ++c) premapping_rebuild(run, c);
}

// Afterwards local_term_count has nothing to index, so pin_check and premapping_pass must run
// again, in that order, before the next count.
void premapping_release(burnmap_run& run) {
    run.output_term_classes.clear();
    run.term_classes.clear();
}

int local_term_count(const burnmap_run& run, int column, char c, bool whole_pla) {
    const pla& p = *run.p;
    // k is the position in the column's own list, which holds matching terms only, while t runs
    // over the whole PLA. The two stay in step only when `c` is the phase the list was built with.
    int count = 0, k = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_at(p, t, column), c)) continue;
        int cls;
        if (whole_pla) {
            cls = run.term_classes[static_cast<std::size_t>(t)];
        } else {
            const auto& list = run.output_term_classes[static_cast<std::size_t>(column)];
            // A matching term beyond the end of the list is taken as regional and so is not
            // counted.
            cls = k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : 1;
        }
        ++k;
        if (cls == 0) ++count;
    }
    return count;
}

// Entries are changed from the front, and a count of zero or less changes nothing: 1, 0, 1, 1 with
// n = 2 becomes 0, 0, 0, 1. The PLA's term_classes stay as they were, so a count with whole_pla
// does not see the change.
void make_local(burnmap_run& run, int column, int n) {
    for (int& cls : run.output_term_classes[static_cast<std::size_t>(column)]) {
        if (n <= 0) break;
        if (cls == 1) {
            cls = 0;
            --n;
        }
    }
}

std::array<int, 3> related_records(const burnmap_run& run, int pin, bool skip_own,
                                   int current_pin) {
    std::array<int, 3> result{-1, -1, -1};
    const SIG* s = run.model.sig(pin);
    SUITE_CHECK(s != nullptr && s->out != nullptr && s->out->pt != nullptr, "patch1");
    const PT& pt = *s->out->pt;
    const int alt[3] = {pt.altpin0, pt.altpin1, pt.altpin2};
    const auto& outs = run.lists.outputs;
    for (int k = 0; k < 3; ++k) {
        // Zero or a negative number means that there is no related signal, and its entry stays -1.
        if (alt[k] <= 0) continue;
        for (int r = 0; r < static_cast<int>(outs.size()); ++r) {
            const int rpin = outs[static_cast<std::size_t>(r)].pin;
            if (rpin != alt[k]) continue;
            // The third relation may still return the record on current_pin. With the default
            // current_pin of 0 nothing is skipped, because the related pins that get this far are
            // positive.
            if (skip_own && k < 2 && rpin == current_pin) continue;
            result[static_cast<std::size_t>(k)] = r;
        }
    }
    return result;
}

// ---- What the fix-ups share -------------------------------------------------------

int terms_needed(const burnmap_run& run, int column) {
    if (column < 0) return 0;
    const pla_signal& s = (*run.p->out_signals)[static_cast<std::size_t>(column)];
    return run.phase[static_cast<std::size_t>(column)] == '1' ? s.usage : s.usage_zero;
}

PT& cell_pt(burnmap_run& run, int n) {
    SIG* s = run.model.sig(n);
    SUITE_CHECK(s != nullptr && s->out != nullptr && s->out->pt != nullptr, "patch1");
    return *s->out->pt;
}

std::int32_t fuse_of(const burnmap_run& run, int ref) {
    // A reference of -1, used for an absent fuse, fails here, so callers must test optional fuses
    // before asking for their number.
    SUITE_CHECK(ref >= 0 && ref < static_cast<int>(run.model.fuses.size()), "patch1");
    return run.model.fuses[static_cast<std::size_t>(ref)].num;
}

void set_fuse_state(burnmap_run& run, int ref, int state) {
    SUITE_CHECK(ref >= 0 && ref < static_cast<int>(run.model.fuses.size()), "patch1");
    run.model.fuses[static_cast<std::size_t>(ref)].state = static_cast<std::uint8_t>(state);
}

int computed_fuse(burnmap_run& run, std::int32_t number, const char* who, const std::string& what) {
    // Valid numbers run from 0 to total_fuses - 1. The report ends the run, so a number outside
    // that range never reaches the fuse table.
    if (number < 0 || number >= run.model.total_fuses) {
        devfile_report_family(std::string(who) + ", but " + what + " would be fuse " +
                              std::to_string(number) + ", outside its " +
                              std::to_string(run.model.total_fuses) + " fuses");
    }
    return fuse_find_or_add(run.model, number);
}

SIG& fixed_signal(burnmap_run& run, int n, const char* who, const std::string& what) {
    SIG* s = run.model.sig(n);
    // The dereference below relies on the report not returning.
    if (s == nullptr) {
        devfile_report_family(std::string(who) + ", but " + what + " would be signal " +
                              std::to_string(n) + ", outside its " +
                              std::to_string(run.model.signal_count) + " pins and nodes");
    }
    return *s;
}

int record_of_column(const burnmap_run& run, int column, int& slot) {
    const auto& outs = run.lists.outputs;
    // Records are searched in list order and the first one holding the column wins.
    for (int r = 0; r < static_cast<int>(outs.size()); ++r) {
        for (int k = 0; k < slot_count; ++k) {
            if (outs[static_cast<std::size_t>(r)].slot[static_cast<std::size_t>(k)] == column) {
                slot = k;
                return r;
            }
        }
    }
    slot = -1;
    return -1;
}

// ---- The fix-up driver -----------------------------------------------------------

namespace {

// One step of the per-output table: whether it applies to the output on
// signal `s` and what it does. The steps run in the table's order.
struct output_step {
    // Both members are plain function pointers, so the table can be constexpr and its lambdas must
    // not capture. fixup_output has already found `out` and `out->pt` present when it calls
    // applies, which is why the conditions use s.out untested.
    bool (*applies)(const burnmap_run& run, const SIG& s);
    void (*apply)(burnmap_run& run, output_signal& record, int pin);
};

// The term-type step: by the type of the output's product-term group.
void term_type_step(burnmap_run& run, output_signal& record, int pin) {
    // This is a reference into the model, so writing trmtyp below changes what the later steps of
    // the table see.
    PT& pt = cell_pt(run, pin);
    switch (pt.trmtyp) {
    // The table entry is unconditional, so NORM groups of every family except MACH arrive here,
    // not just those of P5000 devices.
    case term_NORM: p5000_regional_step(run, record, pin); break;
    case term_SHARE: share_fixup(run, record, pin); break;
    case term_PXOR: pxor_fixup(run, record, pin); break;
    case term_POR: por_fixup(run, record, pin); break;
    case term_JOIN:
        if (run.model.fam.fam_p2500) {
            join_p2500_fixup(run, record, pin);
        } else {
            join_fixup(run, record, pin);
        }
        break;
    case term_ALLOC: alloc_fixup(run, record, pin); break;
    case term_ELECT: elect_fixup(run, record, pin); break;
    case term_REGION: region_borrow(run, record, pin, pt, nullptr, false, false); break;
    // The group is treated as an ordinary one from here on. A second run of the driver would take
    // the NORM case for it.
    case term_EPSHARE: pt.trmtyp = term_NORM; break;
    default: break;  // XOR, ORPIN, REGCOM and PIN groups stay as they are
    }
}

bool always(const burnmap_run&, const SIG&) { return true; }

// The entries are not exclusive: an output passes through each step whose condition holds. The
// P20XV step comes before the term-type step, so the latter switches on the type as the former
// leaves it, and the family steps further down see the result of both.
constexpr output_step output_steps[] = {
    {[](const burnmap_run& r, const SIG&) { return r.model.fam.fam_p20xv; }, p20xv_fixup},
    {always, term_type_step},
    {[](const burnmap_run& r, const SIG&) { return r.model.fam.fam_p5000; }, p5000_enable_step},
    {[](const burnmap_run& r, const SIG&) { return r.model.fam.fam_e0310; }, ep_fixup},
    {[](const burnmap_run&, const SIG& s) {
         return s.out->ena != nullptr && s.out->ena->enatyp == ena_PINTerm;
     },
     enable_polarity_check},
    {[](const burnmap_run& r, const SIG&) { return r.model.fam.fam_e1800; }, e1800_fixup},
    {[](const burnmap_run& r, const SIG&) {
         return r.model.fam.fam_e0900 || r.model.fam.fam_e0600;
     },
     e0600_fixup},
    {[](const burnmap_run&, const SIG& s) {
         // This is an equality test on the whole type word: a register with just one of the two
         // flags, or with a further one, does not qualify.
         return s.out->reg != nullptr && s.out->reg->regtyp == (regtyp_D | regtyp_G);
     },
     load_node_fixup},
};

// One step that runs once after the last output, in the table's order.
struct run_step {
    // The conditions look at the family switches alone, so these steps run even when the design
    // has no output records.
    bool (*applies)(const family_switches& f);
    void (*apply)(burnmap_run& run);
};

constexpr run_step after_steps[] = {
    {[](const family_switches& f) { return f.fam_p3081; }, p3081_fixup},
    {[](const family_switches& f) { return f.fam_f9800; }, f9800_clock_check},
    {[](const family_switches& f) { return f.fam_p16sv8; }, sv8_fixup},
    {[](const family_switches& f) { return f.fam_attr40000; }, enable_term_join},
    {[](const family_switches& f) { return f.fam_5ac312 || f.fam_5ac324; }, ring_distribution},
    {[](const family_switches& f) { return f.fam_p330; }, p330_feedback_check},
    {[](const family_switches& f) { return f.fam_p333; }, p333_feedback_check},
};

void fixup_output(burnmap_run& run, output_signal& record) {
    // The number is copied once, so a step that changes the record's pin does not redirect the
    // steps after it.
    const int pin = record.pin;
    if (pin - 1 < 0) msg_report(msg_internal, 5049, "model_fixup(): invalid pin\n");
    for (const output_step& step : output_steps) {
        // A step may take a signal's records away: each looks again.
        const SIG* s = run.model.sig(pin);
        // An output without a product-term group is passed over silently, and the remaining steps
        // are dropped once a step has removed the group.
        if (s == nullptr || s->out == nullptr || s->out->pt == nullptr) return;
        if (step.applies(run, *s)) step.apply(run, record, pin);
    }
}

}  // namespace

void model_fixup(burnmap_run& run) {
    const family_switches& f = run.model.fam;
    // The same condition selects ring_distribution in the table of final steps, so the rings it
    // works on exist by then. Each device has two rings, which gives 12 macrocells on the 5AC312
    // and 24 on the 5AC324.
    if (f.fam_5ac312 || f.fam_5ac324) {
        const int nodes = f.fam_5ac312 ? 6 : 12;
        run.rings[0] = ring_build(1, nodes);
        run.rings[1] = ring_build(2, nodes);
    }
    if (f.fam_peel) init_sharing(*run.p, run.lists);
    if (f.fam_mach) {
        // The return skips both step tables, so a step added to either of them never runs for a
        // MACH device.
        mach_fitter_map(run);
        return;
    }
    for (output_signal& record : run.lists.outputs) fixup_output(run, record);
    for (const run_step& step : after_steps) {
        if (step.applies(f)) step.apply(run);
    }
}

void enable_term_join(burnmap_run& run) {
    device_model& m = run.model;
    int enable_pin = 0;
    // The search stops at the lowest-numbered ENAPIN pin.
    for (int n = 1; n <= m.pin_count && enable_pin == 0; ++n) {
        if (m.sig(n)->pinty == pinty_ENAPIN) enable_pin = n;
    }
    // The pin is demanded before any record is looked at, so a device without one fails even when
    // no output would be joined.
    SUITE_CHECK(enable_pin != 0, "patch1");
    for (const output_signal& record : run.lists.outputs) {
        // Outputs without this bit keep their enable row, and records on nodes are passed over
        // because the join applies to pins.
        if ((record.regkind & 0x8) == 0 || record.pin < 1 || record.pin > m.pin_count) continue;
        OUT* out = m.sig(record.pin)->out;
        if (out == nullptr || out->pt == nullptr || out->ena == nullptr) continue;
        ENA& ena = *out->ena;
        // The enable row lies just before the sum rows and becomes their first.
        if (ena.enaPT != nullptr) {
            // Moving the start back by one row and raising the count belong together; either alone
            // would drop or add a row at the end of the sum. On the P16V8R, pin 17 then starts at
            // fuse 512 and its count goes from 7 to 8.
            out->pt->stfuse[0] = ena.enaPT->stfuse[0];
            ++out->pt->pterm0;
            // Clearing the pointer keeps a repeated call from counting the same row twice.
            ena.enaPT = nullptr;
        }
        // These settings are also made when the output had no enable row: it is switched to the
        // pin without any change to its sum.
        ena.enatyp = ena_PIN;
        ena.enaNum = enable_pin;
        ena.enainv = 1;
        ena.enafuse = -1;
    }
}

void post_mapping_fixup(burnmap_run& run) {
    device_model& m = run.model;
    if (!m.fam.fam_e0320 && !m.fam.fam_e224) return;
    // The second polarity and bypass fuses of each cell repeat the first.
    auto copy = [&](int from, int to) {
        // A negative reference stands for an absent fuse, so a pair is copied only when both of
        // its fuses exist.
        if (from >= 0 && to >= 0)
            m.fuses[static_cast<std::size_t>(to)].state =
                m.fuses[static_cast<std::size_t>(from)].state;
    };
    for (int n = 1; n <= m.pin_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.pinty != pinty_INOUT || s.out == nullptr) continue;
        // Only the states as they stand now are copied, so this must follow the last change to the
        // first fuse of each pair.
        if (const INV* inv = s.out->inv) copy(inv->inv_bfr_fuse, inv->inv_aft_fuse);
        if (const REG* reg = s.out->reg) copy(reg->regcomfus[0], reg->regcomfus[1]);
    }
}

// ---- Macrocell numbering ------------------------------------------------------------

int Pin2MC(int pin, int& half) {
    // The position in the row is the macrocell number, and the second row is not in pin order: pin
    // 1 is macrocell 4 of half 2. ring_build holds the same numbers, and the two tables must
    // change together.
    static constexpr int halves[2][6] = {{10, 13, 14, 15, 16, 17}, {19, 18, 21, 20, 1, 22}};
    for (int h = 0; h < 2; ++h) {
        for (int k = 0; k < 6; ++k) {
            if (halves[h][k] != pin) continue;
            half = h + 1;
            return k;
        }
    }
    msg_report(msg_internal, 5051, "Internal error: Pin2MC\n");
    return -1;
}

int Pin2MC324(int pin, int& half) {
    // Three groups of four pins per half, one pin apart.
    static constexpr int starts[2][3] = {{3, 8, 13}, {23, 28, 33}};
    for (int h = 0; h < 2; ++h) {
        for (int g = 0; g < 3; ++g) {
            // Pins between two groups, such as 7, match none of them and end in the error below.
            if (pin < starts[h][g] || pin > starts[h][g] + 3) continue;
            half = h + 1;
            // Each earlier group accounts for four macrocells. Pin 31 lies in the group starting
            // at 28, so it gives 1 * 4 + 31 - 28 = 7 in half 2.
            return g * 4 + pin - starts[h][g];
        }
    }
    msg_report(msg_internal, 5052, "Pin2MC324(): Pin %d\n", pin);
    return -1;
}

std::vector<ring_node> ring_build(int half, int nodes) {
    static constexpr int pins312[2][6] = {{10, 13, 14, 15, 16, 17}, {19, 18, 21, 20, 1, 22}};
    // The order must agree with Pin2MC324, whose result is the index of the same pin in this
    // table.
    static constexpr int pins324[2][12] = {{3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16},
                                           {23, 24, 25, 26, 28, 29, 30, 31, 33, 34, 35, 36}};
    SUITE_CHECK((half == 1 || half == 2) && (nodes == 6 || nodes == 12), "patch1");
    std::vector<ring_node> ring(static_cast<std::size_t>(nodes));
    for (int k = 0; k < nodes; ++k) {
        ring_node& n = ring[static_cast<std::size_t>(k)];
        if (nodes == 6) {
            // Following the first neighbours runs 0, 5, 4, ... round.
            n.pin = pins312[half - 1][k];
            // Adding 5 steps back by one without a negative remainder: 0 gives 5, and 3 gives 2.
            n.first = (k + 5) % 6;
            n.second = (k + 1) % 6;
        } else {
            // Following the first neighbours runs 0..5, then 11 down to 6.
            n.pin = pins324[half - 1][k];
            // The two runs of six go in opposite directions. At their ends this rule gives links
            // that are wrong or out of range, such as -1 for macrocell 0 and 12 for macrocell 11,
            // which the block after the loop replaces.
            n.first = k < 6 ? k + 1 : k - 1;
            n.second = k < 6 ? k - 1 : k + 1;
        }
    }
    // These four links join the runs at both ends, 5 with 11 and 6 with 0. They keep the rule that
    // the first neighbour of a macrocell has that macrocell as its second.
    if (nodes == 12) {
        ring[0].second = 6;
        ring[6].first = 0;
        ring[5].first = 11;
        ring[11].second = 5;
    }
    return ring;
}

void ring_release(std::vector<ring_node>& ring) { ring.clear(); }
