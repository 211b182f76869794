// simengine/siminit.cpp: sim_init, the run loop, sim_release.
#include "siminit.h"

#include <algorithm>
#include <cstdio>

#include "getcmdp.h"
#include "mem.h"
#include "msg.h"
#include "simcalc.h"
#include "simdsply.h"
#include "simmodel.h"
#include "simvec.h"

namespace {

constexpr const char* module_name = "siminit";

// A negative index turns into a huge value here, so callers test the sign first.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

bool term_in_table(const sim_model& m, int t) { return t >= 0 && at(t) < m.terms.size(); }

// The term indexes a live list reads must lie in the term table.
void check_list(const sim_model& m, const sim_sum& s) {
    // These two kinds name their terms one by one in the list, num1 and num2 together. A pinand
    // list instead covers num1 consecutive rows from stPT1: start 4 with num1 3 reads rows 4, 5
    // and 6.
    if (s.arr == array_kind::fpla || s.arr == array_kind::list) {
        // The signs come first because the unsigned sum below could wrap: -1 and 1 would add up to
        // 0 and pass the size check.
        SUITE_CHECK(s.num1 >= 0 && s.num2 >= 0, module_name);
        SUITE_CHECK(s.terms.size() >= at(s.num1) + at(s.num2), module_name);
        for (int k = 0; k < s.num1 + s.num2; ++k)
            SUITE_CHECK(term_in_table(m, s.terms[at(k)]), module_name);
    } else if (s.arr == array_kind::pinand) {
        for (int k = 0; k < s.num1; ++k) SUITE_CHECK(term_in_table(m, s.stPT1 + k), module_name);
    }
}

// Collects pointers to the lists that need evaluation, in pin order and then slot order. The pins
// keep ownership, so a list must not be released or replaced while the table is in use.
void build_sum_table(sim_model& m) {
    std::size_t count = 0;
    for (sim_pin& p : m.pins) {
        for (auto& s : p.sums) {
            // Releasing the unused list makes its slot look empty to check_register later, so a
            // register that needs it is rejected. An na list stays in its pin but is left out of
            // the table.
            if (s != nullptr && s->out == out_kind::unused) s.reset();
            if (s != nullptr && s->arr != array_kind::na) ++count;
        }
    }
    auto& table = m.run.sums;
    table.clear();
    table.reserve(count);
    for (sim_pin& p : m.pins) {
        for (auto& s : p.sums) {
            if (s == nullptr || s->arr == array_kind::na) continue;
            check_list(m, *s);
            table.push_back(s.get());
        }
    }
    SUITE_CHECK(table.size() == count, module_name);
}

// Settles the product terms that no input can change. A term with no connected column is
// constantly 1, one with all columns connected is constantly 0, and both get used = 0. The others
// start at 0 with used = 1.
void init_terms(sim_model& m) {
    for (sim_term& t : m.terms) {
        t.value = t.connected == 0;
        t.used = t.connected != 0 && t.connected != t.width;
        // In a wide row a single open column does not bring the term to life: 17 of 18 connected
        // is still treated as constant 0.
        if (t.width > 16 && t.connected == t.width - 1) t.used = 0;
    }
}

// Pin-use marks of the stored vectors: an input is driven (1) or clocked
// (4) and never compared; a driven pin is compared (2).
bool input_mark(int mark) { return mark != 0 && (mark & 2) == 0; }
// A mark of 3, driven and compared, counts as a driven pin only, so no pin is taken in both
// groups; a mark of 0 belongs to neither.
bool driven_mark(int mark) { return (mark & 2) != 0; }

// Default trace signals for vectors stored with the fuse map: the pins the
// vectors drive and compare, in pin order, as many as the mode shows.
void choose_trace_pins(sim_model& m) {
    const auto& use = m.table.pin_use;
    const int pins = std::min({m.device_pin_count, m.signal_count, static_cast<int>(use.size())});
    int inputs = 0;
    int driven = 0;
    for (int n = 1; n <= pins; ++n) {
        inputs += input_mark(use[at(n - 1)]);
        driven += driven_mark(use[at(n - 1)]);
    }
    int take_driven;
    int take_inputs;
    const trace_mode mode = m.options.mode_inside;
    if (mode == trace_mode::macro) {
        take_driven = std::min(driven, 1);
        take_inputs = 0;
    } else {
        const int limit = mode == trace_mode::wave ? 25 : 60;
        // Compared pins have first claim on the room and inputs get the rest. With 70 inputs and 2
        // compared pins in table mode, 2 and 58 are taken.
        take_driven = std::min(driven, limit);
        take_inputs = std::min(inputs, limit - take_driven);
    }
    // One walk over the pins keeps the trace in pin order; each group drops its highest pins once
    // its share is used up.
    for (int n = 1; n <= pins && (take_inputs > 0 || take_driven > 0); ++n) {
        const int mark = use[at(n - 1)];
        if (input_mark(mark) && take_inputs > 0) {
            m.run.trace.push_back(n);
            --take_inputs;
        } else if (driven_mark(mark) && take_driven > 0) {
            m.run.trace.push_back(n);
            --take_driven;
        }
    }
}

// Tests that the lists and signals a register type needs are present. It must run after
// build_sum_table, which removes the unused lists; an na list still counts as present.
void check_register(const sim_model& m, const sim_pin& p) {
    const sim_reg& reg = *p.reg;
    const auto has = [&](term_slot s) { return p.list(s) != nullptr; };
    const bool in1 = m.is_signal(reg.in1);
    const bool in2 = m.is_signal(reg.in2);
    bool ok = true;
    switch (reg.type) {
    case reg_kind::comb: break;
    case reg_kind::jkff:
    case reg_kind::jkdff: ok = in1 && in2 && has(term_slot::ck); break;
    case reg_kind::rsff: ok = has(term_slot::or_sum) && in2 && has(term_slot::ck); break;
    case reg_kind::raff:
    case reg_kind::maxff:
        ok = has(term_slot::or_sum) && has(term_slot::ar) && has(term_slot::ap) &&
             has(term_slot::ck);
        break;
    case reg_kind::vxff: ok = has(term_slot::ck); break;
    case reg_kind::gff:
        ok = has(term_slot::or_sum) && has(term_slot::ck) && has(term_slot::ce);
        break;
    case reg_kind::peel:
        ok = reg.dyn != dyn_kind::none && has(term_slot::ck);
        // Only these two conversions also need both input signals.
        if (reg.dyn == dyn_kind::d_to_jk || reg.dyn == dyn_kind::jk_to_d) ok = ok && in1 && in2;
        break;
    case reg_kind::dff:
    case reg_kind::tff:
    case reg_kind::lff:
    case reg_kind::lhff:
    case reg_kind::dffa:
    case reg_kind::lhffa:
    case reg_kind::lffa: ok = has(term_slot::or_sum) && has(term_slot::ck); break;
    default: ok = false; break;
    }
    SUITE_CHECK(ok, module_name);
}

}  // namespace

// Must be paired with sim_release: a second call on the same run state ends in an internal error.
void sim_init(sim_model& m) {
    sim_run_state& r = m.run;
    const auto signals = at(m.signal_count);
    SUITE_CHECK(m.pins.size() == signals && m.inputs.size() == signals, module_name);
    // Both name tables have a spare entry 0, because signals and pins are numbered from 1, while
    // pins and inputs have exactly one entry per signal.
    SUITE_CHECK(m.signal_names.size() == signals + 1, module_name);
    SUITE_CHECK(m.device_pin_names.size() == at(m.device_pin_count) + 1, module_name);
    const std::size_t columns = at(m.column_count) + 1;
    r.columns.assign(columns, 0);
    const bool quadrants = m.switches.quad_by_input || m.switches.quad_by_array;
    // Without either quadrant switch these vectors stay empty and must not be indexed.
    for (auto& q : r.quadrants) q.assign(quadrants ? columns : 0, 0);
    r.block_columns.assign(m.blocks.size(), std::vector<std::uint8_t>(columns, 0));

    build_sum_table(m);
    init_terms(m);
    m.core = eval_core{};  // made anew at the first evaluation

    r.levels.assign(signals, '0');
    r.out_letters.assign(signals, '.');
    r.vec_letters.assign(signals, '\0');
    r.exp_letters.assign(signals, '\0');
    r.applied.assign(signals, '\0');
    r.shown.assign(signals, '\0');

    // Every pin has a use mark, also when the fuse map held no vectors.
    if (m.table.pin_use.size() < at(m.device_pin_count))
        m.table.pin_use.resize(at(m.device_pin_count), 0);

    SUITE_CHECK(!r.trace_allocated, module_name);
    r.trace_allocated = true;
    r.trace.clear();
    sim_signals(m);
    // Defaults apply only when sim_signals left the trace empty, so an explicit choice wins. Other
    // vector sources keep the empty trace here.
    if (r.trace.empty() && m.source == vec_source::table) choose_trace_pins(m);

    for (sim_pin& p : m.pins) {
        if (p.reg == nullptr) continue;
        check_register(m, p);
        p.reg->state = p.reg->power_up != 0;
    }

    r.passed = 0;
    r.vector_number = 0;
    r.previous_mode = -1;
    r.header_needed = 1;
    r.pass_limit = 128;
}

// Replacing the whole state also clears trace_allocated, which lets sim_init run on the model
// again.
void sim_release(sim_model& m) { m.run = sim_run_state{}; }

void sim_check_write(sim_model& m) {
    if (m.report != nullptr && std::ferror(m.report))
        msg_report(msg_fatal, 6002, "Error writing to output.\n");
}

// For each vector, rep_before must precede the evaluation and rep_compare must follow it, since
// the verdict read afterwards comes from the comparison. run_failed is only ever set here, not
// cleared, so an earlier failure stays.
void sim_run(sim_model& m) {
    sim_init(m);
    sim_run_state& r = m.run;
    r.load_warned = 0;
    rep_header(m);
    sim_check_write(m);
    const sim_settings& o = m.options;
    for (;;) {
        sim_check_write(m);
        if (vec_next(m) == 0) break;
        r.vector_passed = 1;
        trace_mode mode = o.mode_outside;
        // A bound of 0 means not set. With first 5 and last 7, vectors 5 to 7 use the inside mode;
        // with first 0 no vector does.
        if (o.break_first != 0 && r.vector_number >= o.break_first) mode = o.mode_inside;
        if (o.break_last != 0 && r.vector_number > o.break_last) mode = o.mode_outside;
        r.mode = mode;
        rep_before(m, r.vector_number);
        sim_evaluate_vector(m);
        rep_after(m);
        rep_compare(m);
        if (r.vector_passed) {
            ++r.passed;
        } else {
            m.run_failed = 1;
        }
        r.previous_mode = static_cast<int>(mode);
    }
    sim_check_write(m);
    rep_summary(m);
    // Vectors that expect nothing (none, or none with a known output) pass
    // without testing anything: such a run does not pass.
    if (r.compared == 0) {
        msg_report_to(m.report, msg_logical, 6046,
                      "No vector compared an output: the run tested nothing.\n");
        m.run_failed = 1;
    }
    sim_check_write(m);
    // The release comes last because the summary and the compared count live in the run state;
    // run_failed belongs to the model and survives for the caller.
    sim_release(m);
}
