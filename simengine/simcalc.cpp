// simengine/simcalc.cpp: product terms, sums, registers, drivers and
// feedback, evaluated pass after pass until the model settles.
#include "simcalc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "mem.h"
#include "msg.h"
#include "simdsply.h"
#include "simmodel.h"
#include "simvec.h"

namespace {

constexpr const char* module_name = "simcalc";

// A negative int would wrap to a huge index here, so numbers are range-checked before they get
// this far.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Level of signal `number` ('0' or '1') as 0 or 1; 0 for a number outside
// the signals.
int level_of(const sim_model& m, int number) {
    return m.is_signal(number) && m.run.levels[at(number - 1)] == '1';
}

// Unlike level_of, a number outside the signals is an internal error here and not a 0.
int output_of(const sim_model& m, int number) {
    SUITE_CHECK(m.is_signal(number), module_name);
    return m.pin(number).output;
}

char letter_of(const sim_model& m, int number) {
    SUITE_CHECK(m.is_signal(number), module_name);
    return m.run.out_letters[at(number - 1)];
}

int value_of(const sim_sum* s) { return s != nullptr ? s->value : 0; }

bool active(const sim_sum* s) { return s != nullptr && s->value != 0; }

// Counting an event also keeps the vector out of the settled-state table: sim_evaluate_vector
// stores a result only if the count did not move. Otherwise a recalled vector would skip the
// report line and the failure marks.
void fail_vector(sim_model& m) {
    ++m.core.events;
    m.run.vector_passed = 0;
    m.run_failed = 1;
}

// A register conflict: its line in the report, the vector and the run fail.
void conflict(sim_model& m, const char* format, int number) {
    // The format must take a string and then an int. Signal names are indexed by the signal number
    // itself, whereas levels and letters use number - 1.
    if (m.report != nullptr) {
        std::fprintf(m.report, format, m.signal_names[at(number)].c_str(), number);
    }
    fail_vector(m);
}

// Sets the level of signal `number` to v, marks `bit` when it changes and
// writes the columns.
void set_level(sim_model& m, int number, int v, int bit) {
    // The bits in run.changed keep evaluate_passes looping, so only a real change of level may set
    // one. The columns are written even when the level is unchanged, because the level can have
    // been set without them, as at the start of evaluate_passes.
    SUITE_CHECK(m.is_signal(number), module_name);
    char& level = m.run.levels[at(number - 1)];
    const char c = v ? '1' : '0';
    if (level != c) m.run.changed |= bit;
    level = c;
    sim_set_input(m, number - 1, v);
}

// Writes the packed columns of signal index `index` (direct core).
inline void write_columns(eval_core& k, int index, int v) {
    const std::uint64_t t = v != 0;
    // `written` holds the level last put into the columns, or -1 for none. It is recorded only
    // with own_columns; where two signals share a column, the other one may have overwritten it,
    // so it stays -1 and the write is repeated.
    std::int8_t& written = k.written[at(index)];
    if (written == static_cast<std::int8_t>(t)) return;
    if (k.own_columns) written = static_cast<std::int8_t>(t);
    const std::array<int, 2>& w = k.writes[at(index)];
    if (w[0] >= 0) {
        // Column 70, for example, is bit 6 of word 1. The bit is cleared first and then set to the
        // level; the second column below gets the complement.
        std::uint64_t& word = k.columns[at(w[0]) / 64];
        const int b = w[0] % 64;
        word = (word & ~(std::uint64_t{1} << b)) | t << b;
    }
    if (w[1] >= 0) {
        std::uint64_t& word = k.columns[at(w[1]) / 64];
        const int b = w[1] % 64;
        word = (word & ~(std::uint64_t{1} << b)) | (t ^ 1) << b;
    }
}

// set_level for a signal number the direct core has checked.
inline void put_level(sim_model& m, int number, int v, int bit) {
    // No range check is needed here: build_core allows the direct core only if the positive
    // feedback targets are signals, and the other numbers come from the step table.
    sim_run_state& r = m.run;
    char& level = r.levels[at(number - 1)];
    const char c = v ? '1' : '0';
    if (level != c) r.changed |= bit;
    level = c;
    write_columns(m.core, number - 1, v);
}

// ---- Product terms ------------------------------------------------------

// The column vector array `i` reads.
const std::vector<std::uint8_t>& array_columns(const sim_model& m, std::size_t i) {
    const sim_run_state& r = m.run;
    // With quad_by_input only the first four arrays have a quadrant and later ones read the common
    // columns. With quad_by_array the quadrants repeat, so array index 5 reads quadrant index 1.
    if (m.switches.quad_by_input) {
        if (i < 4) return r.quadrants[i];
    } else if (m.switches.quad_by_array) {
        return r.quadrants[i % 4];
    } else if (!m.blocks.empty() && i < m.blocks.size()) {
        return r.block_columns[i];
    }
    return r.columns;
}

// The tables a pass walks.
void build_steps(sim_model& m) {
    // Splits the sums in two. Sums over terms are listed under the terms they read, so a changed
    // term leads straight to them; the others depend on levels, constants or the PROM address and
    // are evaluated in each pass. The steps keep raw pointers to pins and lists, so these must not
    // be moved or replaced once the core is built.
    eval_core& k = m.core;
    k.term_sums.assign(m.terms.size(), {});
    k.other_sums.clear();
    const std::vector<sim_sum*>& sums = m.run.sums;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const sim_sum& s = *sums[i];
        if (s.arr != array_kind::fpla && s.arr != array_kind::list) {
            k.other_sums.push_back(static_cast<int>(i));
            continue;
        }
        for (int t = 0; t < s.num1 + s.num2; ++t) {
            std::vector<int>& readers = k.term_sums[at(s.terms[at(t)])];
            // Sums are visited in rising order, so a repeat within one sum can only be the last
            // entry. A list with terms 3, 5, 3 enters term 3's readers once.
            if (readers.empty() || readers.back() != static_cast<int>(i))
                readers.push_back(static_cast<int>(i));
        }
    }
    k.dirty.assign(sums.size(), 0);
    k.dirty_sums.clear();
    k.dirty_sums.reserve(sums.size());
    k.registers.clear();
    k.steps.clear();
    k.drivers.clear();
    for (int n = 1; n <= m.signal_count; ++n) {
        sim_pin& p = m.pin(n);
        if (p.reg != nullptr) k.registers.push_back(n);
        // A driver is stored as an index into `steps`, so this must come before the push below:
        // the current size is the index the new step will get.
        if (p.kind != 0) k.drivers.push_back(static_cast<int>(k.steps.size()));
        // The last field tells update_levels whether the signal's own pin level may be written. If
        // the signal carries its own feedback, both values would be written to it in one pass, and
        // where they differ the level would flip each time and the passes would not settle.
        k.steps.push_back({n, &p, p.list(term_slot::oe), p.list(term_slot::or_sum),
                           n != p.fbq && n != p.fbqn && n != p.fbd && p.fbp >= 0});
    }
}

std::size_t state_size(const sim_model& m);

// The evaluation core of the model (once per model).
void build_core(sim_model& m) {
    // Turns fuses into bit masks, checks indices once so that the passes need not, and picks the
    // fastest route the model allows. Later parts use earlier ones: `direct` needs `plain` and
    // `checked_levels`, and the state size needs the columns, arrays, used terms and registers in
    // place.
    eval_core& k = m.core;
    k.words.clear();
    k.first.clear();
    k.first.reserve(m.terms.size() + 1);
    std::size_t widest = 0;
    for (const sim_term& t : m.terms) {
        // Rounds up to whole words: a width of 100 takes (100 + 63) / 64 = 2 words.
        const std::size_t n = (static_cast<std::size_t>(std::max(t.width, 0)) + 63) / 64;
        widest = std::max(widest, n);
        k.first.push_back(k.words.size());
        k.words.resize(k.words.size() + n, 0);
        std::uint64_t* w = &k.words[k.first.back()];
        for (int c = 0; c < t.width; ++c) {
            if (fuse_get(m.fuses, t.first_fuse + c) == 1) w[c / 64] |= std::uint64_t{1} << (c % 64);
        }
    }
    // One entry past the last term, so that first[t + 1] marks the end of the words of any term.
    k.first.push_back(k.words.size());
    // Columns run from 0 to column_count inclusive, so a count of 64 needs two words. Taking at
    // least the widest term keeps the word loop in evaluate_terms inside this vector.
    k.columns.assign(std::max(widest, (static_cast<std::size_t>(m.column_count) + 64) / 64), 0);
    // An empty entry differs from any real column set, so the first pass evaluates the terms of
    // each array.
    k.last.assign(m.arrays.size(), {});
    // Every term list's terms lie in the term table (checked here once).
    for (const sim_sum* s : m.run.sums) {
        SUITE_CHECK(s != nullptr, module_name);
        if (s->arr != array_kind::fpla && s->arr != array_kind::list) continue;
        SUITE_CHECK(s->num1 >= 0 && s->num2 >= 0 && at(s->num1) + at(s->num2) <= s->terms.size(),
                    module_name);
        for (int t : s->terms) SUITE_CHECK(t >= 0 && at(t) < m.terms.size(), module_name);
    }
    k.used.assign(m.arrays.size(), {});
    for (std::size_t i = 0; i < m.arrays.size(); ++i) {
        for (int t = m.arrays[i].first_term; t <= m.arrays[i].last_term; ++t) {
            SUITE_CHECK(t >= 0 && at(t) < m.terms.size(), module_name);
            // Terms not marked as used are skipped by the passes and keep the value they had.
            if (m.terms[at(t)].used) k.used[i].push_back(t);
        }
    }
    k.plain = !m.switches.quad_by_input && !m.switches.quad_by_array && m.blocks.empty();
    k.checked_levels = true;
    for (const sim_pin& p : m.pins) {
        for (int n : {p.fbq, p.fbqn, p.fbd, p.fbp}) {
            // Numbers below 1 mean no feedback and are not written, so only positive ones outside
            // the signals rule out the direct core.
            if (n >= 1 && !m.is_signal(n)) k.checked_levels = false;
        }
    }
    k.writes.assign(m.inputs.size(), {-1, -1});
    const auto valid = [&](int column) { return column >= 0 && column <= m.column_count; };
    for (std::size_t i = 0; i < m.inputs.size(); ++i) {
        const sim_input& in = m.inputs[i];
        // -1 stands for no column to write. An `inv` of -2 suppresses the true column too, as in
        // the unbuilt route of sim_set_input.
        if (valid(in.norm) && in.norm_used && in.inv != -2) k.writes[i][0] = in.norm;
        if (valid(in.inv) && in.inv_used) k.writes[i][1] = in.inv;
    }
    // The direct core writes levels straight into the packed words. The function_gen switch rules
    // it out because update_outputs then writes byte columns, which the packed words would not
    // see.
    k.direct = k.plain && k.checked_levels && !m.switches.function_gen;
    // A signal whose columns no other signal writes need not write them
    // again with the level they hold.
    std::vector<std::uint8_t> writer(at(m.column_count) + 1, 0);
    k.own_columns = true;
    for (const std::array<int, 2>& w : k.writes) {
        for (int column : w) {
            if (column < 0) continue;
            if (writer[at(column)]++ != 0) k.own_columns = false;
        }
    }
    k.written.assign(m.inputs.size(), -1);
    build_steps(m);
    // The counters' values are not among the fields state_fields walks, so a recalled state could
    // not restore them.
    k.recall = k.direct && !m.switches.counter_a && !m.switches.counter_b && !m.switches.counter_c;
    k.state_bytes = state_size(m);
    // Set last, because sim_set_input starts to use the tables above as soon as this is true.
    k.built = true;
}

// Packs a column vector into bits; a column beyond the vector is 0.
void pack_columns(const std::vector<std::uint8_t>& bytes, std::vector<std::uint64_t>& bits) {
    std::fill(bits.begin(), bits.end(), 0);
    const std::size_t n = std::min(bytes.size(), bits.size() * 64);
    for (std::size_t c = 0; c < n; ++c) {
        bits[c / 64] |= static_cast<std::uint64_t>(bytes[c] != 0) << (c % 64);
    }
}

// The term lists that read term `t` are to be evaluated again.
void mark_sums(eval_core& k, int t) {
    for (int s : k.term_sums[at(t)]) {
        // The flag lets a sum enter the list once per pass, however many of its terms changed.
        if (k.dirty[at(s)]) continue;
        k.dirty[at(s)] = 1;
        k.dirty_sums.push_back(s);
    }
}

void evaluate_terms(sim_model& m) {
    eval_core& k = m.core;
    for (std::size_t i = 0; i < m.arrays.size(); ++i) {
        const sim_array& a = m.arrays[i];
        if (a.type == 2) {
            // A type 2 array evaluates no terms but forms an address: the weights in `norm` are
            // added for the inputs applied as '1'. With weights 1, 2 and 4 and the first and third
            // input at '1', the address is 5. It uses the applied values, so feedback levels do
            // not enter.
            int address = 0;
            for (int n = 1; n <= m.signal_count; ++n) {
                const sim_input& in = m.inputs[at(n - 1)];
                if (in.norm > 0 && in.inv < 0 && m.run.applied[at(n - 1)] == '1')
                    address += in.norm;
            }
            m.run.prom_address = address;
            continue;
        }
        if (!k.direct) pack_columns(array_columns(m, i), k.columns);
        // The same columns give the same values.
        if (k.last[i] == k.columns) continue;
        k.last[i] = k.columns;
        for (int t : k.used[i]) {
            sim_term& term = m.terms[at(t)];
            // 1 unless a connected column is 0.
            int value = 1;
            for (std::size_t w = k.first[at(t)], c = 0; w < k.first[at(t) + 1]; ++w, ++c) {
                // A bit left over is a connected column at 0. Mask 0101 with columns 0001 leaves
                // 0100, so the term is 0; with columns 1101 nothing is left and it is 1. A term
                // without connections is therefore 1.
                if ((k.words[w] & ~k.columns[c]) != 0) {
                    value = 0;
                    break;
                }
            }
            if (value != term.value) mark_sums(k, t);
            term.value = value;
        }
    }
}

// ---- Sums ---------------------------------------------------------------

int term_value(const sim_model& m, int t) {
    SUITE_CHECK(t >= 0 && at(t) < m.terms.size(), module_name);
    return m.terms[at(t)].value;
}

// The terms of the group lie in the term table (checked with the core).
int group_or(const sim_model& m, const sim_sum& s, int first, int count) {
    const int* t = s.terms.data() + first;
    for (int k = 0; k < count; ++k) {
        if (m.terms[at(t[k])].value != 0) return 1;
    }
    return 0;
}

void evaluate_sum(sim_model& m, sim_sum& s) {
    int v = 0;
    switch (s.arr) {
    case array_kind::fpla:
    case array_kind::list:
        // The list holds num1 terms of the first group followed by num2 of the second. An empty
        // group counts as 0.
        v = group_or(m, s, 0, s.num1);
        if (s.num2 >= 1) {
            const int second = group_or(m, s, s.num1, s.num2);
            // Only these two kinds combine the groups by exclusive or. With both groups at 1, exor
            // gives 0 and nxor gives 1, since the inversion follows at the end.
            if (s.out == out_kind::exor || s.out == out_kind::nxor) {
                v ^= second;
            } else {
                v |= second;
            }
        }
        break;
    case array_kind::gnd: v = 0; break;
    case array_kind::pwr: v = 1; break;
    case array_kind::pin: v = level_of(m, s.num1); break;
    case array_kind::pinand:
        // Here num1 counts consecutive terms from stPT1 and num2 is a signal number. The OR of the
        // terms passes only while that signal is low.
        for (int k = 0; k < s.num1 && v == 0; ++k) v = term_value(m, s.stPT1 + k);
        v = v && !level_of(m, s.num2);
        break;
    case array_kind::and2: v = level_of(m, s.num1) && level_of(m, s.num2); break;
    case array_kind::or2: v = level_of(m, s.num1) || level_of(m, s.num2); break;
    case array_kind::prom: {
        const int address = m.run.prom_address;
        SUITE_CHECK(address >= 0 && at(address) < m.terms.size(), module_name);
        const sim_term& t = m.terms[at(address)];
        // `share` counts back from the end of the addressed row: with a width of 32, share 0 reads
        // fuse 31 of the row and share 3 reads fuse 28.
        v = fuse_get(m.fuses, t.first_fuse + t.width - s.share - 1);
        break;
    }
    default: SUITE_CHECK(false, module_name);
    }
    // Applies to each array kind, so a gnd list with invert gives 1.
    if (s.out == out_kind::invert || s.out == out_kind::nxor) v = !v;
    s.value = v;
}

// ---- Registers ----------------------------------------------------------

// The load step shared by the synchronous and the asynchronous update:
// false when it failed the vector (nothing more to do).
bool load_step(sim_model& m, int number, sim_reg& reg, bool oe_active, int warning) {
    sim_pin& p = m.pin(number);
    // The register takes the complement of the applied level, '1' giving 0. This comes before the
    // checks below, so a rejected load has changed the state as well.
    reg.state = m.run.applied[at(number - 1)] != '1';
    if (!oe_active) return true;
    const sim_sum* al = p.list(term_slot::al);
    // One case is excused with an enabled output: a raff register whose load list is a pin given
    // as 'X', or also as '.' in the asynchronous update. It warns once while load_warned is set
    // and lets the update go on.
    if (reg.type == reg_kind::raff && al != nullptr && al->arr == array_kind::pin &&
        m.is_signal(al->num1)) {
        const char letter = m.run.vec_letters[at(al->num1 - 1)];
        if (letter == 'X' || (warning == 6041 && letter == '.')) {
            if (!m.run.load_warned) {
                m.run.load_warned = 1;
                // Counted as an event so that the vector is evaluated again, and can warn again,
                // rather than being recalled.
                ++m.core.events;
                if (m.report != nullptr) std::fputs("\n", m.report);
                msg_report_to(m.report, msg_warning, warning,
                              "Pin %d must be high for proper flip flop operation.\n", al->num1);
            }
            return true;
        }
    }
    conflict(m, "\nFlip-flop output enabled during load.  %s %d\n", number);
    return false;
}

// Runs after the clocked value has been stored, so load, preset and reset override it. A failed
// load ends the step before preset and reset. If both of those are active, the vector fails unless
// a load is active too, and preset wins.
void sync_step(sim_model& m, int number, sim_reg& reg) {
    const sim_pin& p = m.pin(number);
    const bool sl = active(p.list(term_slot::sl));
    const bool sp = active(p.list(term_slot::sp));
    const bool sr = active(p.list(term_slot::sr));
    if (sl) {
        if (!load_step(m, number, reg, active(p.list(term_slot::oe)), 6040)) return;
    } else if (sp && sr) {
        conflict(m, "\nSynchronous Preset and Reset both active.  %s %d\n", number);
    }
    if (sp) {
        reg.state = 1;
    } else if (sr) {
        reg.state = 0;
    }
}

// Called in each pass for clocked and latch types, with or without a clock edge, and after the
// synchronous step, so its result has the last word on the state.
void async_step(sim_model& m, int number, sim_reg& reg) {
    const sim_pin& p = m.pin(number);
    const bool ap = active(p.list(term_slot::ap));
    const bool ar = active(p.list(term_slot::ar));
    if (active(p.list(term_slot::al))) {
        if (!load_step(m, number, reg, active(p.list(term_slot::oe)), 6041)) return;
    }
    if (ap && ar) {
        if (reg.type == reg_kind::maxff) {
            // With preset and reset both active the register becomes transparent and follows its
            // OR list, for maxff only while the output of signal in2 is set. Otherwise a maxff
            // keeps its state without a conflict.
            if (reg.in2 >= 1 && output_of(m, reg.in2) != 0)
                reg.state = value_of(p.list(term_slot::or_sum));
        } else if (reg.type == reg_kind::raff) {
            reg.state = value_of(p.list(term_slot::or_sum));
        } else {
            conflict(m, "\nAsynchronous Preset and Reset both active.  %s %d\n", number);
        }
    } else if (ap) {
        reg.state = 1;
    } else if (ar) {
        reg.state = 0;
    }
}

// J only sets, K only resets, both toggle.
int jk_next(int state, int j, int k) {
    if (j && k) return !state;
    if (j) return 1;
    if (k) return 0;
    return state;
}

void evaluate_register(sim_model& m, int number) {
    sim_pin& p = m.pin(number);
    sim_reg& reg = *p.reg;
    const sim_sum* ck = p.list(term_slot::ck);
    const sim_sum* ce = p.list(term_slot::ce);
    const sim_sum* or_list = p.list(term_slot::or_sum);
    const int or_value = value_of(or_list);
    const int g = reg.fc >= 1 && output_of(m, reg.fc) == 1;
    // A rising edge: the clock is 1 now, was 0 when the register was last evaluated, and the
    // enable, if there is one, is 1. prev_clock is updated only at the end of this function, so
    // the edge is seen in a single pass.
    const bool clk =
        ck != nullptr && ck->value == 1 && reg.prev_clock == 0 && (ce == nullptr || ce->value == 1);
    // A nonzero bypass shows the OR value instead of the state, while the state itself goes on
    // being updated.
    auto output_step = [&] { p.output = p.bypass != 0 ? or_value : reg.state; };

    switch (reg.type) {
    case reg_kind::comb:
        if (or_list != nullptr) reg.state = p.output = or_value;
        break;
    case reg_kind::dff:
    case reg_kind::raff:
    case reg_kind::gff:
    case reg_kind::maxff:
        if (clk) {
            reg.state = or_value;
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::tff:
        if (clk) {
            if (or_value == 1) reg.state = !reg.state;
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::jkff:
    case reg_kind::jkdff:
        if (clk) {
            // J is the register's own OR list when in1 names the register itself, and the output
            // of another signal otherwise.
            const int j = reg.in1 == number ? or_value : output_of(m, reg.in1);
            const int k = output_of(m, reg.in2);
            if (reg.type == reg_kind::jkdff && g == 0) {
                // In D mode the state simply takes J. K must then be low; a high K fails the
                // vector but the state is kept.
                reg.state = j;
                if (k == 1)
                    conflict(m, "\nK input high while flip-flop in D mode. %s %d\n", number);
            } else {
                reg.state = jk_next(reg.state, j, k);
            }
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::rsff:
        if (clk) {
            // An in1 of 1 or less also means the own OR list, so signal 1 cannot serve as the S
            // input.
            const int s = reg.in1 == number || reg.in1 <= 1 ? or_value : output_of(m, reg.in1);
            const int r = output_of(m, reg.in2);
            if (s && r) {
                reg.state = 1;
                conflict(m, "\nBoth inputs high on RS flip-flop.  %s %d\n", number);
            } else if (s) {
                reg.state = 1;
            } else if (r) {
                reg.state = 0;
            }
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::lff:
    case reg_kind::lhff:
    case reg_kind::lhffa:
    case reg_kind::lffa:
        if (clk) sync_step(m, number, reg);
        if (ck != nullptr) {
            const int c = ck->value;
            // While transparent, the latch follows its source in each pass and not just on an
            // edge: lff at clock 0 and lhff at clock 1 take the OR list, while lffa and lhffa take
            // the signal's own level at the same clock values.
            if ((reg.type == reg_kind::lff && c == 0) || (reg.type == reg_kind::lhff && c == 1)) {
                reg.state = or_value;
            } else if ((reg.type == reg_kind::lhffa && c == 1) ||
                       (reg.type == reg_kind::lffa && c == 0)) {
                reg.state = level_of(m, number);
            }
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::vxff:
        if (clk) {
            reg.state = or_value;
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        if (g) {
            // Cancels the inversion evaluate_drivers applies, so an enabled pin shows the
            // complement of the OR value either way. With an OR value of 1, an inverting driver
            // gets 1 and a plain one gets 0, and both give 'L'.
            p.output = p.polarity == out_kind::invert ? or_value : !or_value;
        } else {
            p.output = reg.state;
        }
        break;
    case reg_kind::dffa:
        if (clk) {
            reg.state = level_of(m, number);
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        output_step();
        break;
    case reg_kind::peel:
        if (clk) {
            switch (reg.dyn) {
            case dyn_kind::d_to_jk:
            case dyn_kind::jk_to_d:
                // Signal fc switches the register's behaviour while it runs: d_to_jk is D at 0 and
                // JK at 1, and jk_to_d is the reverse. The next two kinds switch between D and
                // toggle in the same way.
                if ((reg.dyn == dyn_kind::d_to_jk && g == 0) ||
                    (reg.dyn == dyn_kind::jk_to_d && g == 1)) {
                    reg.state = output_of(m, reg.in1);
                } else {
                    reg.state = jk_next(reg.state, output_of(m, reg.in1), output_of(m, reg.in2));
                }
                break;
            case dyn_kind::d_to_t:
            case dyn_kind::t_to_d:
                if ((reg.dyn == dyn_kind::d_to_t && g == 0) ||
                    (reg.dyn == dyn_kind::t_to_d && g == 1)) {
                    reg.state = or_value;
                } else if (or_value == 1) {
                    reg.state = !reg.state;
                }
                break;
            default: SUITE_CHECK(false, module_name);
            }
            sync_step(m, number, reg);
        }
        async_step(m, number, reg);
        // For this type bypass is a signal number whose output is shown, not a flag as in
        // output_step.
        p.output = p.bypass < 1 ? reg.state : output_of(m, p.bypass);
        break;
    default: SUITE_CHECK(false, module_name);
    }

    // Normally prev_clock follows the clock alone, so an enable rising while the clock is high
    // makes no edge. With quad_by_array and both lists present it follows clock AND enable, and
    // the same event does count as an edge.
    if (!m.switches.quad_by_array || ce == nullptr || ck == nullptr) {
        if (ck != nullptr) {
            reg.prev_clock = ck->value;
        } else if (m.switches.quad_by_array && ce != nullptr) {
            reg.prev_clock = ce->value;
        }
    } else {
        reg.prev_clock = ck->value == 1 && ce->value == 1;
    }
}

// ---- Counter peripherals ------------------------------------------------

bool letters_low(const sim_model& m, std::initializer_list<int> numbers) {
    // Only a driven 'L' counts as low; 'Z' or an input's letter is neither low nor high.
    for (int n : numbers) {
        if (letter_of(m, n) != 'L') return false;
    }
    return true;
}

bool letter_high(const sim_model& m, int number) { return letter_of(m, number) == 'H'; }

// Reads the pin letters left by the previous pass, because evaluate_drivers runs after it. The
// clock values are stored per counter so that a rise counts once however many passes follow.
void clock_counters(sim_model& m) {
    sim_counters& c = m.counters;
    if (m.switches.counter_a) {
        SUITE_CHECK(m.is_signal(26), module_name);
        const int clock = value_of(m.pin(26).list(term_slot::ck));
        const bool rise = clock == 1 && c.a_clock == 0;
        c.a_clock = clock;
        // Six bits: 63 + 1 wraps to 0.
        if (rise && letters_low(m, {25, 26, 28, 29})) c.a = (c.a + 1) & 0x3f;
        if (rise && (letter_high(m, 25) || letter_high(m, 26))) c.a = 0;
    }
    const int clock_level = m.is_signal(m.switches.counter_clock) &&
                            m.run.applied[at(m.switches.counter_clock - 1)] == '1';
    if (m.switches.counter_b) {
        const bool rise = clock_level == 1 && c.b_clock == 0;
        c.b_clock = clock_level;
        if (rise && letters_low(m, {62, 63, 64})) c.b = (c.b + 1) & 0xff;
        // The clear and the load below do not wait for a clock and apply in each pass while their
        // letters hold. Only counting and shifting need the rise.
        if (letter_high(m, 62)) c.b = 0;
        if (letter_high(m, 63) && letter_high(m, 64) && rise) c.b = (c.b << 1) & 0xff;
        if (letter_high(m, 63) && letter_of(m, 64) == 'L') {
            int v = 0;
            // Signal 53 gives the top bit and 46 the lowest, so 'H' on 46 and 48 alone loads 5.
            for (int n = 53; n >= 46; --n) v = v << 1 | letter_high(m, n);
            c.b = v;
        }
    }
    if (m.switches.counter_c) {
        const bool rise = clock_level == 1 && c.c_clock == 0;
        c.c_clock = clock_level;
        if (rise && letters_low(m, {34, 35, 36})) c.c = (c.c + 1) & 0xff;
        if (letter_high(m, 34) && letter_of(m, 35) == 'L' && letter_of(m, 36) == 'L') {
            int v = 0;
            // Fuse 7399 gives the top bit and the values are inverted, so eight fuses at 0 load
            // 0xff.
            for (int f = 7399; f >= 7392; --f) v = v << 1 | !fuse_get(m.fuses, f);
            c.c = v;
        }
        if (letter_of(m, 34) == 'L' && letter_high(m, 35) && letter_of(m, 36) == 'L') {
            int v = 0;
            // The order is opposite to the load of counter b: the lowest number, 37, gives the top
            // bit.
            for (int n = 37; n <= 44; ++n) v = v << 1 | letter_high(m, n);
            c.c = v;
        }
    }
}

void counter_outputs(sim_model& m) {
    const sim_counters& c = m.counters;
    if (m.switches.counter_a) {
        // Bit 0 goes to the lowest signal, so a value of 5 raises signals 55 and 57.
        for (int bit = 0; bit < 6; ++bit) set_level(m, 55 + bit, c.a >> bit & 1, change_pin_level);
    }
    if (m.switches.counter_b) {
        for (int bit = 0; bit < 8; ++bit) set_level(m, 54 + bit, c.b >> bit & 1, change_pin_level);
    }
    if (m.switches.counter_c) {
        for (int bit = 0; bit < 8; ++bit) set_level(m, 68 + bit, c.c >> bit & 1, change_pin_level);
    }
}

// ---- Drivers, outputs and feedback ---------------------------------------

void evaluate_drivers(sim_model& m) {
    for (int i : m.core.drivers) {
        const eval_core::signal_step& step = m.core.steps[at(i)];
        const int n = step.number;
        const sim_pin& p = *step.pin;
        // Output 1 behind an inverting driver gives 'L', and output 0 gives 'H'.
        const bool high = (p.output == 1) != (p.polarity == out_kind::invert);
        char letter = high ? 'H' : 'L';
        const sim_sum* oe = step.oe;
        // A missing enable list means the pin is driven at all times. A disabled pin floats,
        // except with wired 1, where it is low.
        if (oe != nullptr && oe->value == 0) letter = p.wired == 1 ? 'L' : 'Z';
        const char vec = m.run.vec_letters[at(n - 1)];
        // The vector's own letter can win on a wired pin: '1' turns 'L' into 'H' with wired 1, and
        // '0' turns 'H' into 'L' with wired 2.
        if (p.wired == 1 && letter == 'L' && vec == '1') letter = 'H';
        if (p.wired == 2 && letter == 'H' && vec == '0') letter = 'L';
        char& stored = m.run.out_letters[at(n - 1)];
        if (letter != stored) m.run.changed |= change_output_letter;
        stored = letter;
    }
}

// The feedback and pin levels of every signal, with `level` setting one.
template <class Level>
void update_levels(sim_model& m, Level level) {
    sim_run_state& r = m.run;
    for (const eval_core::signal_step& step : m.core.steps) {
        const int n = step.number;
        const sim_pin& p = *step.pin;
        const int state = p.reg != nullptr ? p.reg->state : 0;
        if (p.fbqn >= 1) level(p.fbqn, !state, change_register_feedback);
        if (p.fbq >= 1) level(p.fbq, state, change_register_feedback);
        if (p.fbd >= 1) level(p.fbd, value_of(step.or_sum), change_sum_feedback);
        int t;
        // A driven pin has its own level, a floating one takes what the vector applies, and with
        // any other letter the present level is kept.
        switch (r.out_letters[at(n - 1)]) {
        case 'H': t = 1; break;
        case 'L': t = 0; break;
        case 'Z': t = r.applied[at(n - 1)] == '1'; break;
        default: t = r.levels[at(n - 1)] == '1'; break;
        }
        // With this switch an enabled output feeds back a constant 1, and the signal's own level
        // is left alone.
        if (m.switches.pin_fb_oe && p.fbp >= 1 && active(step.oe)) {
            level(p.fbp, 1, change_forced_level);
        } else {
            if (p.fbp >= 1) level(p.fbp, t, change_pin_level);
            if (step.own_level) level(n, t, change_pin_level);
        }
    }
}

void update_outputs(sim_model& m) {
    counter_outputs(m);
    sim_run_state& r = m.run;
    // Both routes do the same work; the direct one skips the range checks and writes packed words.
    if (m.core.direct) {
        update_levels(m, [&](int n, int v, int bit) { put_level(m, n, v, bit); });
    } else {
        update_levels(m, [&](int n, int v, int bit) { set_level(m, n, v, bit); });
    }
    if (m.switches.function_gen) {
        const struct {
            int pin, reg_signal, column;
        } pairs[] = {{4, 17, 8}, {5, 16, 12}, {6, 15, 16}, {7, 14, 20}};
        // Must follow update_levels, which sets the levels read here and may write the same
        // columns. The four columns hold the ORs of state and pin in true and complement form:
        // state 1 with pin 0 gives 1, 1, 0, 1.
        for (const auto& q : pairs) {
            SUITE_CHECK(m.is_signal(q.reg_signal) && m.pin(q.reg_signal).reg != nullptr,
                        module_name);
            SUITE_CHECK(q.column + 3 <= m.column_count, module_name);
            const int b = m.pin(q.reg_signal).reg->state;
            const int p = level_of(m, q.pin);
            r.columns[at(q.column)] = static_cast<std::uint8_t>(b || p);
            r.columns[at(q.column + 1)] = static_cast<std::uint8_t>(b || !p);
            r.columns[at(q.column + 2)] = static_cast<std::uint8_t>(!b || p);
            r.columns[at(q.column + 3)] = static_cast<std::uint8_t>(!(b && p));
        }
    }
    // sim_set_input writes nothing for a model with blocks, so their columns are filled here from
    // the levels just set.
    for (std::size_t b = 0; b < m.blocks.size(); ++b) {
        const sim_block& block = m.blocks[b];
        auto& columns = r.block_columns[b];
        for (std::size_t e = 0; e < block.selected.size(); ++e) {
            const int v = level_of(m, block.selected[e]);
            const int t = block.true_column[e];
            const int c = block.complement_column[e];
            if (t >= 0 && t <= m.column_count) columns[at(t)] = static_cast<std::uint8_t>(v);
            if (c >= 0 && c <= m.column_count) columns[at(c)] = static_cast<std::uint8_t>(!v);
        }
    }
}

void preload_registers(sim_model& m) {
    for (int n = 1; n <= m.signal_count; ++n) {
        sim_pin& p = m.pin(n);
        const sim_sum* ck = p.list(term_slot::ck);
        if (p.reg == nullptr || ck == nullptr || ck->arr != array_kind::pin ||
            !m.is_signal(ck->num1))
            continue;
        // A 'P' on the pin that clocks the register asks for the preload, so registers with a
        // clock list of another kind are left out.
        if (m.run.vec_letters[at(ck->num1 - 1)] != 'P') continue;
        // The register takes the state that makes its pin show the applied
        // level: the level itself, or its complement behind an inverting
        // driver.
        const bool high = m.run.applied[at(n - 1)] == '1';
        p.reg->state = high != (p.polarity == out_kind::invert);
    }
}

// The order is the path of a signal through the device: columns to terms, sums, registers, pin
// letters, and last the levels and columns the next pass reads.
void evaluate_pass(sim_model& m) {
    eval_core& k = m.core;
    evaluate_terms(m);
    // A sum of terms alone keeps its value while none of its terms changed.
    if (!k.sums_current) {
        for (sim_sum* s : m.run.sums) evaluate_sum(m, *s);
        k.sums_current = true;
    } else {
        for (int i : k.other_sums) evaluate_sum(m, *m.run.sums[at(i)]);
        // Marked by evaluate_terms in this pass. The marks are cleared after both branches, since
        // the full evaluation has covered them too.
        for (int i : k.dirty_sums) evaluate_sum(m, *m.run.sums[at(i)]);
    }
    for (int i : k.dirty_sums) k.dirty[at(i)] = 0;
    k.dirty_sums.clear();
    // Registers run in signal order and set their outputs at once. One that reads the output of a
    // lower signal gets this pass's value, and of a higher one the value of the pass before.
    for (int n : k.registers) evaluate_register(m, n);
    if (m.switches.counter_a || m.switches.counter_b || m.switches.counter_c) clock_counters(m);
    evaluate_drivers(m);
    update_outputs(m);
}

// ---- Settled states -----------------------------------------------------

constexpr std::size_t settled_limit = 4096;

// What state_fields does with each field.
enum class state_op { save, load, diff };

// Saves, loads or compares the state the evaluations of a vector read and
// change, one byte per small value, at `p`; the end of what it wrote or
// read. `fits` turns false on a value outside a byte. A key (saved only)
// leaves out what the rest determines: the terms of an array evaluated on
// the columns it holds, and the sums of terms alone once all are current.
// A comparison (`q` the state after, `p` before) adds the fields that
// changed to `changes`, or sets `changes.full` when the state's shape
// changed (a table sized, the sums made current).
template <state_op Op, bool Key = false>
char* state_fields(sim_model& m, char* p, bool& fits, const char* q = nullptr,
                   eval_core::state_change* changes = nullptr) {
    // One walk serves the three operations, so the field order cannot drift apart between them.
    // State that an evaluation reads or changes has to be added here and counted in state_size;
    // otherwise a recalled vector would leave it stale.
    sim_run_state& r = m.run;
    eval_core& k = m.core;
    const auto step = [&](std::size_t n) {
        p += n;
        if constexpr (Op == state_op::diff) q += n;
    };
    const auto note = [&](void* field, eval_core::field_kind kind, std::uint64_t value) {
        changes->changes.push_back({field, kind, value});
    };
    const auto text = [&](std::string& s) {
        if constexpr (Op == state_op::load) {
            // The length is not stored: the string must have the same size at load as it had at
            // save.
            std::memcpy(s.data(), p, s.size());
        } else if constexpr (Op == state_op::save) {
            std::memcpy(p, s.data(), s.size());
        } else {
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (p[i] != q[i])
                    note(&s[i], eval_core::field_kind::letter, static_cast<unsigned char>(q[i]));
            }
        }
        step(s.size());
    };
    bool ok = true;
    // A small field of the model.
    const auto small = [&](auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        if constexpr (Op == state_op::load) {
            v = static_cast<T>(static_cast<signed char>(*p));
        } else if constexpr (Op == state_op::save) {
            ok &= v >= -128 && v <= 127;
            *p = static_cast<char>(v);
        } else if (*p != *q) {
            const auto value = static_cast<std::uint64_t>(static_cast<signed char>(*q));
            // The width of the field decides how recall_state writes it back, as one byte or as an
            // int.
            if constexpr (sizeof(T) == 1) {
                note(&v, eval_core::field_kind::small, value);
            } else {
                note(&v, eval_core::field_kind::number, value);
            }
        }
        step(1);
    };
    // A value read only (or loaded elsewhere): a change changes the shape.
    const auto fixed = [&](int v) {
        if constexpr (Op == state_op::save) {
            ok &= v >= -128 && v <= 127;
            *p = static_cast<char>(v);
        } else if constexpr (Op == state_op::diff) {
            if (*p != *q) changes->full = true;
        }
        step(1);
    };
    const auto word = [&](std::uint64_t& w) {
        if constexpr (Op == state_op::load) {
            std::memcpy(&w, p, sizeof w);
        } else if constexpr (Op == state_op::save) {
            std::memcpy(p, &w, sizeof w);
        } else if (std::memcmp(p, q, sizeof w) != 0) {
            std::uint64_t value;
            std::memcpy(&value, q, sizeof value);
            note(&w, eval_core::field_kind::word, value);
        }
        step(sizeof w);
    };
    const auto words = [&](std::vector<std::uint64_t>& v) {
        std::uint64_t n = v.size();
        if constexpr (Op == state_op::load) {
            std::memcpy(&n, p, sizeof n);
            v.resize(n);
        } else if constexpr (Op == state_op::save) {
            std::memcpy(p, &n, sizeof n);
        } else {
            // `v` is as after; a table sized on the way changes the shape.
            std::uint64_t before;
            std::memcpy(&before, p, sizeof before);
            if (before != n) {
                changes->full = true;
                // The two images have different lengths here, so each pointer skips its own. For a
                // table that grew from empty to 2 words, p moves 8 bytes and q moves 24.
                p += sizeof n + 8 * before;
                q += sizeof n + 8 * n;
                return;
            }
        }
        step(sizeof n);
        for (std::size_t i = 0; i < n; ++i) word(v[i]);
    };
    text(r.levels);
    text(r.out_letters);
    text(r.applied);
    text(r.vec_letters);
    // evaluate_passes forces a pass on vector 1, so that vector must not share a key with a later
    // one that starts from equal levels.
    fixed(r.vector_number == 1);
    small(r.preload);
    small(r.load_warned);
    small(r.clock_pulse);
    small(r.clock_edge);
    if constexpr (Op == state_op::load) {
        k.sums_current = *p != 0;
        step(1);
    } else {
        fixed(k.sums_current);
    }
    auto address = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.prom_address));
    if constexpr (Op == state_op::diff) {
        // `address` is a local copy, so a recorded change would point at a variable that is gone
        // by the time of recall. A new address therefore stores the whole state.
        if (std::memcmp(p, q, sizeof address) != 0) changes->full = true;
        step(sizeof address);
    } else {
        word(address);
        r.prom_address = static_cast<int>(static_cast<std::int64_t>(address));
    }
    words(k.columns);
    for (std::vector<std::uint64_t>& last : k.last) words(last);
    for (std::int8_t& w : k.written) small(w);
    for (std::size_t i = 0; i < k.used.size(); ++i) {
        // Whether these terms are left out follows from the table sizes already in the key, so a
        // key with them cannot be mistaken for one without.
        if (Key && !k.last[i].empty()) continue;
        for (int t : k.used[i]) small(m.terms[at(t)].value);
    }
    if (Key && k.sums_current) {
        for (int i : k.other_sums) small(r.sums[at(i)]->value);
    } else {
        for (sim_sum* s : r.sums) small(s->value);
    }
    // Only a register's evaluation sets the output of a signal.
    for (int n : k.registers) {
        sim_pin& pin = m.pin(n);
        small(pin.output);
        small(pin.reg->state);
        small(pin.reg->prev_clock);
    }
    fits = ok;
    return p;
}

// The bytes state_fields writes at most.
std::size_t state_size(const sim_model& m) {
    const eval_core& k = m.core;
    const std::size_t words = 8 * (k.columns.size() + 1);
    // Four letters per signal, six single-byte fields, the address, and each word table with its
    // size in front. save_state writes without a bounds check, so a count that is too low would
    // run past its buffer.
    std::size_t n = 4 * at(m.signal_count) + 6 + 8 + words * (1 + k.last.size());
    n += k.written.size() + m.run.sums.size() + 3 * k.registers.size();
    for (const std::vector<int>& used : k.used) n += used.size();
    return n + 1;  // and the passes
}

// Writes the current state (or its key) into `buffer`; false when a value
// did not fit.
template <bool Key = false>
bool save_state(sim_model& m, std::string& buffer) {
    buffer.resize(m.core.state_bytes);
    bool fits = true;
    const char* end = state_fields<state_op::save, Key>(m, buffer.data(), fits);
    // Trimmed to what was written, because a key is shorter than the full state.
    buffer.resize(static_cast<std::size_t>(end - buffer.data()));
    return fits;
}

// The settled state of a vector: its changes, or the whole state.
void recall_state(sim_model& m, eval_core::state_change& stored) {
    if (stored.full) {
        bool fits = true;
        state_fields<state_op::load>(m, stored.state.data(), fits);
    } else {
        // Only the changed fields are stored, so this is valid just for a model in a state with
        // the same key. The pointers lead into the model, whose strings and tables must not have
        // been reallocated since.
        for (const eval_core::field_change& c : stored.changes) {
            switch (c.kind) {
            case eval_core::field_kind::letter:
                *static_cast<char*>(c.field) = static_cast<char>(c.value);
                break;
            case eval_core::field_kind::small:
                *static_cast<std::int8_t*>(c.field) = static_cast<std::int8_t>(c.value);
                break;
            case eval_core::field_kind::number:
                *static_cast<int*>(c.field) = static_cast<int>(static_cast<std::int64_t>(c.value));
                break;
            case eval_core::field_kind::word:
                *static_cast<std::uint64_t*>(c.field) = c.value;
                break;
            }
        }
    }
    m.run.changed = 0;
    m.run.passes = stored.passes;
}

// Passes until the model settles or the pass limit is reached.
void evaluate_passes(sim_model& m) {
    sim_run_state& r = m.run;
    r.changed = 0;
    r.passes = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.signal_count); ++i) {
        if (r.levels[i] != r.applied[i]) r.changed |= change_applied;
        // The levels start again from the vector, which drops the feedback of the last one. The
        // columns are not touched here; update_outputs below brings them and the feedback into
        // line before the first pass.
        r.levels[i] = r.applied[i];
    }
    if (r.vector_number == 1) r.changed |= change_first_vector;
    if (r.preload) preload_registers(m);
    update_outputs(m);
    while (r.changed != 0) {
        // The count goes up before the test, so a limit of 10 allows nine passes and stops at the
        // tenth. If nothing changed at the start, no pass runs and the count stays 0.
        if (++r.passes >= r.pass_limit) break;
        r.changed = 0;
        evaluate_pass(m);
        if (m.options.level == trace_level::detail) rep_pass(m, r.passes, r.changed);
    }
    if (m.options.level == trace_level::clock) rep_pass(m, r.passes, 1);
    if (r.passes >= r.pass_limit) {
        if (m.report != nullptr) {
            std::fprintf(m.report, "\nDevice simulation failed to converge on vector %d\n",
                         r.vector_number);
        }
        fail_vector(m);
    }
}

}  // namespace

std::size_t eval_core::view_hash::operator()(std::string_view s) const {
    // Eight bytes a step, mixed by multiplication.
    constexpr std::uint64_t mix = 0x9E3779B97F4A7C15ull;
    // The length goes in first and the last few bytes singly: 19 bytes take two steps of eight and
    // three of one.
    std::uint64_t h = s.size() * mix;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        h = (h ^ w) * mix;
        h ^= h >> 32;
    }
    for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * mix;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void sim_set_input(sim_model& m, int index, int v) {
    sim_run_state& r = m.run;
    SUITE_CHECK(!r.columns.empty(), module_name);
    SUITE_CHECK(index >= 0 && index < m.signal_count, module_name);
    // `index` counts from 0, unlike signal numbers. From the first evaluation on, a direct model
    // writes only the packed words and r.columns is no longer updated.
    if (m.core.built && m.core.direct) {
        write_columns(m.core, index, v);
        return;
    }
    if (m.core.built && m.core.plain) {
        const std::array<int, 2>& w = m.core.writes[at(index)];
        if (w[0] >= 0) r.columns[at(w[0])] = static_cast<std::uint8_t>(v != 0);
        if (w[1] >= 0) r.columns[at(w[1])] = static_cast<std::uint8_t>(v == 0);
        return;
    }
    const sim_input& in = m.inputs[at(index)];
    const auto valid = [&](int column) { return column >= 0 && column <= m.column_count; };
    const auto b = static_cast<std::uint8_t>(v != 0);
    const auto nb = static_cast<std::uint8_t>(v == 0);
    if (m.switches.quad_by_input || m.switches.quad_by_array) {
        for (int q = 1; q <= 4; ++q) {
            // Array 0 means the input feeds the four quadrants; another number picks the one it
            // feeds.
            if (in.array != 0 && in.array != q) continue;
            auto& columns = r.quadrants[at(q - 1)];
            if (valid(in.norm) && in.norm_used) columns[at(in.norm)] = b;
            if (valid(in.inv) && in.inv_used) columns[at(in.inv)] = nb;
        }
        return;
    }
    if (!m.blocks.empty()) return;
    if (valid(in.norm) && in.norm_used && in.inv != -2) r.columns[at(in.norm)] = b;
    if (valid(in.inv) && in.inv_used) r.columns[at(in.inv)] = nb;
}

// Settles the applied levels once, without a clock step and without using the stored states.
void sim_evaluate(sim_model& m) {
    if (!m.core.built) build_core(m);
    evaluate_passes(m);
}

void sim_evaluate_vector(sim_model& m) {
    if (!m.core.built) build_core(m);
    eval_core& k = m.core;
    // A starting state seen before settles as it did then.
    bool recall = k.recall && m.options.level == trace_level::brief;
    if (recall) {
        recall = save_state<true>(m, k.start);
        const auto it = recall ? k.settled.find(std::string_view(k.start)) : k.settled.end();
        if (it != k.settled.end()) {
            recall_state(m, it->second);
            return;
        }
        // The key leaves out fields that follow from others, but the comparison at the end needs
        // them, so the whole starting state is saved as well.
        recall = save_state(m, k.before);
    }
    const int events = k.events;
    sim_run_state& r = m.run;
    evaluate_passes(m);
    // The vector settles with its data before the clock moves, so that registers see stable inputs
    // at the edge. A pulse also takes the clock back and settles a third time; an edge alone
    // leaves it.
    if (r.clock_pulse || r.clock_edge) {
        vec_clock_edge(m);
        evaluate_passes(m);
        if (r.clock_pulse) {
            vec_clock_return(m);
            evaluate_passes(m);
        }
    }
    // Stored only if nothing was reported or failed on the way, since recall would leave out such
    // messages, and only if the values fit the byte form.
    if (recall && k.events == events && k.settled.size() < settled_limit && save_state(m, k.end)) {
        eval_core::state_change stored;
        stored.passes = r.passes;
        bool fits = true;
        state_fields<state_op::diff>(m, k.before.data(), fits, k.end.data(), &stored);
        if (stored.full) {
            // When the shape changed, the list of changes is incomplete, so it is dropped and the
            // whole end state is kept.
            stored.changes.clear();
            stored.state = k.end;
        }
        k.settled.emplace(k.start, std::move(stored));
    }
}
