// burnrun/devsetup.cpp: terms, arrays, inputs, signals and their OR,
// polarity and OE lists, node pruning, shared clusters, switch-matrix
// blocks and the column check.
#include "devsetup.h"

#include <memory>
#include <string>

#include "devfile.h"
#include "devpatch.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "regsetup.h"
#include "simdsply.h"

namespace {

constexpr const char* module_name = "devsetup";

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Array type codes of the device record: R P I W hold product terms.
bool is_and_array(const device_array& a) { return a.artyp >= 1 && a.artyp <= 4; }
constexpr int prom_decoder = 1;

// Output sources (the output part's leading letter T, F, O).
enum source_kind : int { source_terms = 0, source_fixed = 1, source_or_plane = 2 };

// Output term codes (the output letter of the record).
enum term_code : int {
    code_sum = 0,
    code_xor = 1,
    code_select = 3,
    code_pair = 4,
    code_grow = 6,
    code_four = 7,
    code_extra = 8,
    code_copy = 10,
    code_borrow = 11,
    code_six = 12,
    code_two_runs = 13,
    code_shared = 14,
};

// Pin record kinds.
enum pin_kind : int {
    kind_i = 1,
    kind_o = 2,
    kind_p = 3,
    kind_c = 4,
    kind_g = 5,
    kind_v = 6,
    kind_e = 7,
    kind_x = 8,
    kind_k = 9,
    kind_b = 10,
    kind_f = 12,
    kind_s = 13,
    kind_d = 15,
    kind_l = 16,
    kind_r = 17,
    kind_m = 18,
    kind_q = 19,
    kind_j = 23,
};

bool title_is(const device_desc& d, std::string_view t) { return d.title == t; }
bool title_begins(const device_desc& d, std::string_view t) {
    return d.title.compare(0, t.size(), t) == 0;
}

void set_family(sim_build& b) {
    const device_desc& d = b.d;
    sim_family& f = b.family;
    f = sim_family{};
    f.prom = d.kind == 'R';
    f.p16x4 = title_is(d, "P16X4");
    f.e1800 = title_is(d, "E1800");
    f.f507 = title_is(d, "F507");
    f.f20s28 = title_is(d, "F20S28");
    f.f30k12 = title_is(d, "F30K12");
    f.p330 = title_is(d, "P330") || title_is(d, "P331");
    f.p448 =
        title_is(d, "P448") || title_is(d, "P464") || title_is(d, "P448C") || title_is(d, "P464C");
    f.p448z = title_is(d, "P448Z") || title_is(d, "P464Z");
    f.f7024 = title_is(d, "F7024");
    f.p5000 = title_is(d, "P5000") || title_is(d, "P5100");

    sim_switches& s = b.m.switches;
    s = sim_switches{};
    s.quad_by_input = f.e1800;
    s.quad_by_array = f.p5000;
    s.pin_fb_oe = f.p448;
    s.function_gen = f.p16x4;
    s.counter_a = f.f507;
    s.counter_b = f.f20s28;
    s.counter_c = f.f30k12;
    s.hook = f.p330;
}

void build_terms(sim_build& b) {
    sim_model& m = b.m;
    m.terms.clear();
    m.arrays.clear();
    m.column_count = 0;
    int number = 0;
    for (const device_array& a : b.d.arrays) {
        ++number;
        if (!is_and_array(a)) continue;
        sim_array arr;
        arr.type = a.artyp == prom_decoder ? 2 : 1;
        arr.first_term = static_cast<int>(m.terms.size());
        arr.last_term = arr.first_term + a.numPT - 1;
        m.arrays.push_back(arr);
        for (int r = 0; r < a.numPT; ++r) {
            sim_term t;
            t.first_fuse = a.stfuse + static_cast<std::int32_t>(r) * a.inc;
            t.width = a.andinc;
            t.mark = 1;
            t.used = 0;
            t.array = number;
            for (int k = 0; k < t.width; ++k) t.connected += b.fuse(t.first_fuse + k);
            m.terms.push_back(t);
        }
        m.column_count = std::max(m.column_count, static_cast<int>(a.andinc));
    }
}

void build_inputs(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.signal_count; ++n) {
        const device_pin& dp = b.record(n);
        sim_input& in = m.inputs[at(n - 1)];
        switch (dp.kind) {
        case kind_i:
        case kind_p:
        case kind_b:
        case kind_f:
        case kind_d:
        case kind_l:
        case kind_r:
        case kind_m:
        case kind_q:
            in.norm = dp.i1;
            in.inv = dp.i2;
            in.norm_used = in.inv_used = 1;
            in.array = input_quadrant(b, n);
            break;
        case kind_o:
        case kind_g:
        case kind_v:
        case kind_x:
        case kind_k:
        case kind_s:
        case kind_j:
            in.norm = in.inv = -1;
            in.norm_used = in.inv_used = 0;
            in.array = -1;
            break;
        case kind_c:
        case kind_e:
            in.norm = in.inv = -2;
            in.norm_used = in.inv_used = 1;
            in.array = -1;
            break;
        default: SUITE_CHECK(false, module_name);
        }
        if (!b.family.prom)
            SUITE_CHECK(in.norm <= m.column_count && in.inv <= m.column_count, module_name);
    }
}

bool always_false(const sim_model& m, int t) {
    const sim_term& term = m.terms[at(t)];
    return term.connected == term.width;
}

// Appends `count` terms from `first`, skipping `skip` terms after the
// first one, and leaving out always-false terms unless `keep_all`.
int add_run(const sim_build& b, std::vector<int>& list, int first, int count, int skip = 0,
            bool keep_all = false) {
    int added = 0;
    for (int k = 0, t = first; k < count; ++k, ++t) {
        if (k == 1) t += skip;
        SUITE_CHECK(t >= 0 && at(t) < b.m.terms.size(), module_name);
        if (!keep_all && always_false(b.m, t)) continue;
        list.push_back(t);
        ++added;
    }
    return added;
}

// The terms of one or two groups in a list; a second group alone becomes
// the only group; two non-empty groups combine as an XOR when `exclusive`.
void set_groups(sim_sum& s, const std::vector<int>& first, const std::vector<int>& second,
                bool exclusive) {
    s.terms = first;
    s.num1 = static_cast<int>(first.size());
    s.num2 = 0;
    if (first.empty()) {
        s.terms = second;
        s.num1 = static_cast<int>(second.size());
    } else if (!second.empty()) {
        s.terms.insert(s.terms.end(), second.begin(), second.end());
        s.num2 = static_cast<int>(second.size());
        if (exclusive) s.out = out_kind::exor;
    }
}

// FPLA OR plane: the first `count` terms whose fuse at `share` in their row is 1.
void or_plane_terms(const sim_build& b, sim_sum& s, int count, std::int32_t share) {
    s.arr = array_kind::fpla;
    s.share = share;
    s.terms.clear();
    for (int t = 0; t < count; ++t) {
        SUITE_CHECK(at(t) < b.m.terms.size(), module_name);
        if (b.fuse(b.m.terms[at(t)].first_fuse + share) == 1) s.terms.push_back(t);
    }
    s.num1 = static_cast<int>(s.terms.size());
}

int first_cluster(const sim_build& b, int n) { return fuse_to_term(b, b.record(n).out_src_fuse); }
int second_cluster(const sim_build& b, int n) { return fuse_to_term(b, b.record(n).f0); }

// The list of term code `code` for output `dp` of signal `n`; returns the
// room the list has for shared clusters.
int sum_of_products(sim_build& b, int n, const device_pin& dp, sim_sum& s) {
    s.arr = array_kind::list;
    s.stPT1 = fuse_to_term(b, dp.out_src_fuse);
    s.num1 = dp.o1;
    const int start = s.stPT1;
    std::vector<int> one;
    std::vector<int> two;
    int room = dp.o1;
    switch (dp.out_type) {
    case code_sum: add_run(b, one, start, dp.o1); break;
    case code_xor:
        add_run(b, one, start, dp.o1);
        add_run(b, two, start + dp.o1, dp.o2);
        room = dp.o1 + dp.o2;
        break;
    case code_select:
        for (int t = 0; t < dp.o1; ++t) {
            if (b.fuse(dp.f1 + dp.o2 + 2 * t) == 1) add_run(b, one, start + t, 1, 0, true);
        }
        break;
    case code_pair: {
        add_run(b, one, start, dp.o1);
        room = 2 * dp.o1;
        const int f = b.fuse(dp.f1);
        const int g = b.fuse(dp.f1 + 1);
        std::vector<int> more;
        bool join = false;
        bool second = false;
        if (dp.o3 == 0) {
            add_run(b, more, start + dp.o1, dp.o1);
            join = f == 0 && g == 1;
            second = g == 0;
        } else if (b.record(dp.o3).out_type == code_pair) {
            add_run(b, more, first_cluster(b, dp.o3), dp.o1);
            join = f == 0 && g == 1;
            second = f == 1 && g == 0;
        } else {
            add_run(b, more, start + dp.o1, dp.o1);
            join = f == 1;
            second = f == 0;
        }
        if (join) one.insert(one.end(), more.begin(), more.end());
        if (second) two = more;
        break;
    }
    case code_grow: {
        int count = dp.o1;
        if (title_begins(b.d, "P750")) {
            if (b.fuse(dp.f1) == 1) {
                SUITE_CHECK(dp.o3 >= 1, module_name);
                count += dp.o2;
            }
        } else {
            const std::int32_t f = dp.f1 & ~1;
            if (b.fuse(f + 1) == 1 && b.fuse(f) == 0) count -= dp.o2;
            if (b.fuse(f + 1) == 0 && b.fuse(f) == 1) count += dp.o2;
        }
        add_run(b, one, start, count);
        room = dp.o1 + dp.o2;
        break;
    }
    case code_four:
        if (b.fuse(dp.f1) == 1) add_run(b, one, start, dp.o1);
        if (b.fuse(dp.f2) == 1) add_run(b, one, second_cluster(b, n), dp.o1);
        if (b.fuse(dp.f3) == 1) add_run(b, one, second_cluster(b, dp.o4), dp.o1);
        if (b.fuse(dp.f4) == 1) add_run(b, one, first_cluster(b, dp.o3), dp.o1);
        room = 4 * dp.o1;
        break;
    case code_extra: {
        add_run(b, one, start, dp.o1);
        const bool keep = dp.f1 <= 0 || ((b.fuse(dp.f1) == 1) != (dp.o4 != 0));
        if (keep) add_run(b, one, second_cluster(b, n), dp.o2);
        room = dp.o1 + dp.o2;
        break;
    }
    case code_copy:
        s.arr = array_kind::pin;
        s.num1 = dp.o3;
        s.terms.clear();
        return 0;
    case code_borrow:
        add_run(b, one, start, dp.o1);
        if (b.fuse(dp.f1) == 0) add_run(b, one, first_cluster(b, dp.o3), dp.o1);
        room = 2 * dp.o1;
        break;
    case code_six: {
        const int bypass = b.fuse(dp.conn2.select);
        const int own = bypass == 1 || b.fuse(dp.f1) == 1;
        const int neighbour = bypass == 0 || b.fuse(dp.f1) == 1;
        const int p5100 = title_is(b.d, "P5100");
        room = 0;
        if (own) {
            add_run(b, one, start, dp.o1);
            add_run(b, one, second_cluster(b, n), dp.o2, p5100 ? 1 : 0);
        } else {
            s.stPT1 = first_cluster(b, dp.o3);
        }
        room += dp.o1 + dp.o2;
        for (int other : {static_cast<int>(dp.o3), static_cast<int>(dp.o4)}) {
            if (other <= 0) continue;
            const device_pin& q = b.record(other);
            room += q.o1 + q.o2;
            const bool take = other == dp.o3 ? neighbour : b.fuse(dp.f2) == 0;
            if (!take) continue;
            add_run(b, one, first_cluster(b, other), q.o1);
            add_run(b, one, second_cluster(b, other), q.o2);
        }
        break;
    }
    case code_two_runs:
        add_run(b, one, start, dp.o1);
        add_run(b, one, second_cluster(b, n), dp.o2, title_is(b.d, "P5100") && n >= 173 ? 2 : 0);
        room = dp.o1 + dp.o2;
        break;
    case code_shared:
        SUITE_CHECK(dp.o2 >= 0 && dp.o2 < 15, module_name);
        room = (1 << dp.o2) * dp.o1;
        break;
    default: SUITE_CHECK(false, module_name);
    }
    set_groups(s, one, two, true);
    return room;
}

// Step 5: a node that drives a feedback column in place of a pin.
void prune_nodes(sim_build& b) {
    sim_model& m = b.m;
    for (int n = m.device_pin_count + 1; n <= m.signal_count; ++n) {
        sim_pin& p = m.pin(n);
        const sim_sum* oe = p.list(term_slot::oe);
        if (p.kind == 0 || p.reg == nullptr || p.reg->type != reg_kind::comb || oe == nullptr ||
            oe->arr != array_kind::list) {
            continue;
        }
        const bool always_true = oe->num1 >= 1 && m.terms[at(oe->terms[0])].connected == 0;
        if (always_true) {
            const sim_input& own = m.inputs[at(n - 1)];
            const int c = own.norm >= 0 ? own.norm : own.inv;
            for (int k = 1; k <= m.device_pin_count; ++k) {
                sim_input& in = m.inputs[at(k - 1)];
                if ((in.inv == c && in.inv_used) || (in.norm == c && in.norm_used))
                    in.norm_used = in.inv_used = 0;
            }
        } else {
            sim_mark_columns(b, n, 0);
            if (p.list(term_slot::or_sum) != nullptr &&
                p.list(term_slot::or_sum)->arr == array_kind::list) {
                p.slot(term_slot::or_sum).reset();
            }
            p.slot(term_slot::oe).reset();
        }
    }
}

// Step 6: clusters of term code 14 go to the signal their fuses choose.
void share_clusters(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.signal_count; ++n) {
        const device_pin& dp = b.record(n);
        if (m.pin(n).kind == 0 || dp.out_src_kind != source_terms || dp.out_type != code_shared)
            continue;
        const int a = b.fuse(dp.f1);
        int target;
        if (dp.o2 > 1 && b.fuse(dp.f2) == 0) {
            target = a == 0 ? dp.f4 : dp.f3;
        } else {
            target = a == 0 ? dp.f0 : dp.o4;
        }
        if (!m.is_signal(target)) continue;
        sim_sum* receiver = m.pin(target).list(term_slot::or_sum);
        if (receiver == nullptr || receiver->arr != array_kind::list) continue;
        std::vector<int> cluster;
        add_run(b, cluster, fuse_to_term(b, dp.out_src_fuse), dp.o1);
        receiver->terms.insert(receiver->terms.begin() + receiver->num1, cluster.begin(),
                               cluster.end());
        receiver->num1 += static_cast<int>(cluster.size());
        // The receiving list's room decides, whoever sends.
        SUITE_CHECK(receiver->num1 + receiver->num2 <= b.or_room[at(target)], module_name);
    }
}

// Step 7: the switch-matrix blocks.
void build_blocks(sim_build& b) {
    sim_model& m = b.m;
    m.blocks.clear();
    for (const device_group& g : b.d.groups) {
        sim_block block;
        for (const device_group_item& item : g.items) {
            int index = 0;
            for (std::size_t i = 0; i < item.fuses.size(); ++i) {
                if (b.fuse(item.fuses[i]) == 0) index += 1 << i;
            }
            SUITE_CHECK(at(index) < item.values.size(), module_name);
            block.selected.push_back(item.values[at(index)]);
            block.node.push_back(item.d);
            const bool node = m.is_signal(item.d);
            block.true_column.push_back(node ? m.inputs[at(item.d - 1)].norm : -1);
            block.complement_column.push_back(node ? m.inputs[at(item.d - 1)].inv : -1);
        }
        m.blocks.push_back(std::move(block));
    }
}

// Step 10: no two used columns of one quadrant belong to two signals.
void check_columns(const sim_build& b) {
    const sim_model& m = b.m;
    const int count = m.column_count;
    const bool quadrants = m.switches.quad_by_input || m.switches.quad_by_array;
    std::vector<int> owner(at((quadrants ? 5 : 1) * count), 0);
    for (int s = 1; s <= m.signal_count; ++s) {
        const sim_input& in = m.inputs[at(s - 1)];
        const int quadrant = quadrants ? std::max(in.array, 0) : 0;
        const struct {
            int column, used, mark;
        } sides[] = {{in.norm, in.norm_used, s}, {in.inv, in.inv_used, -s}};
        for (const auto& side : sides) {
            if (!side.used || side.column < 0) continue;
            if (side.column >= count)
                msg_report(msg_internal, 6131, "Invalid array offset %d\n", side.column);
            int& slot = owner[at(quadrant * count + side.column)];
            if (slot != 0) {
                msg_report(msg_internal, 6130,
                           "Feedback on pins %d and %d have the same array offset\n", s, slot);
            }
            slot = side.mark;
        }
    }
}

void build_signal(sim_build& b, int n) {
    sim_model& m = b.m;
    const device_pin& dp = b.record(n);
    sim_pin& p = m.pin(n);
    p = sim_pin{};
    p.reg = std::make_unique<sim_reg>();
    switch (dp.kind) {
    case kind_p:
    case kind_d:
    case kind_l:
    case kind_r:
    case kind_m:
    case kind_q: p.fbp = n; [[fallthrough]];
    case kind_o:
    case kind_f:
    case kind_j:
        p.kind = 1;
        sim_setup_or_sum(b, n);
        sim_setup_polarity(b, n);
        sim_setup_enable(b, n);
        sim_setup_register(b, n);
        break;
    case kind_i:
    case kind_c:
    case kind_g:
    case kind_v:
    case kind_e:
    case kind_x:
    case kind_k:
    case kind_b:
    case kind_s: p.kind = 0; break;
    default: SUITE_CHECK(false, module_name);
    }
}

// Feedback fields name signals (or nothing: 0, and -1 for "none").
void check_feedback(const sim_model& m) {
    for (const sim_pin& p : m.pins) {
        for (int f : {p.fbq, p.fbqn, p.fbd, p.fbp})
            SUITE_CHECK(f >= -1 && f <= m.signal_count, module_name);
    }
}

}  // namespace

const device_pin& sim_build::record(int n) const {
    SUITE_CHECK(n >= 1 && at(n) <= d.pins.size(), module_name);
    return d.pins[at(n - 1)];
}

void sim_setup_counts(sim_model& m, const device_desc& d) {
    const int signals = d.pin_count + d.node_count;
    sim_model_size(m, signals, d.pin_count);
    m.fuses.fuse_count = d.fuses;
    m.compared_count = std::min(d.pin_count + d.third_count, signals);
    m.table.vector_count = 0;
    m.part_name = d.title;
}

int input_quadrant(const sim_build& b, int n) {
    if (!b.family.e1800) return 0;
    if ((n >= 2 && n <= 9) || (n >= 261 && n <= 264)) return 1;
    if ((n >= 27 && n <= 34) || (n >= 265 && n <= 268)) return 2;
    if ((n >= 36 && n <= 43) || (n >= 269 && n <= 272)) return 3;
    if ((n >= 61 && n <= 68) || (n >= 273 && n <= 276)) return 4;
    return 0;
}

int fuse_to_term(const sim_build& b, std::int32_t f) {
    int rows = 0;
    for (const device_array& a : b.d.arrays) {
        if (f >= a.stfuse && f <= a.endfuse) {
            SUITE_CHECK(a.inc > 0, module_name);
            return (f - a.stfuse) / a.inc + rows;
        }
        if (is_and_array(a)) rows += a.numPT;
    }
    SUITE_CHECK(false, module_name);
    return 0;
}

int resolve_mux(const sim_build& b, int n) {
    int number = n < 0 ? -n : n;
    bool negative = n < 0;
    // Multiplexers may chain; a chain longer than the signals is a loop.
    for (int depth = 0; b.m.is_signal(number) && b.record(number).kind == kind_s; ++depth) {
        SUITE_CHECK(depth <= b.m.signal_count, module_name);
        const device_pin& dp = b.record(number);
        const bool a = b.fuse(dp.t_fuse1) == 1;
        const bool c = dp.t_fuse2 <= 0 || b.fuse(dp.t_fuse2) == 1;
        const int choice = a && c ? dp.t2 : !a && c ? dp.t3 : a ? dp.t4 : dp.t5;
        if (choice > b.m.signal_count) {
            number = choice;
            break;
        }
        if (choice < 0) negative = !negative;
        number = choice < 0 ? -choice : choice;
    }
    return negative && number > 0 ? -number : number;
}

sim_sum& sim_new_list(sim_build& b, int n, term_slot slot) {
    auto& place = b.m.pin(n).slot(slot);
    SUITE_CHECK(place == nullptr, module_name);
    place = std::make_unique<sim_sum>();
    place->out = out_kind::normal;
    return *place;
}

sim_sum& sim_pin_list(sim_build& b, int n, term_slot slot, int node) {
    sim_sum& s = sim_new_list(b, n, slot);
    int r = resolve_mux(b, node);
    if (r < 0) {
        s.out = out_kind::invert;
        r = -r;
    }
    s.arr = r > b.m.signal_count ? array_kind::pwr : r == 0 ? array_kind::gnd : array_kind::pin;
    s.num1 = r;
    return s;
}

void sim_mark_columns(sim_build& b, int n, int used) {
    SUITE_CHECK(b.m.is_signal(n), module_name);
    sim_input& in = b.m.inputs[at(n - 1)];
    in.norm_used = in.inv_used = used;
}

void sim_empty_list(sim_sum& s) {
    s.terms.clear();
    s.out = out_kind::unused;
    s.arr = array_kind::na;
    s.num1 = s.num2 = 0;
}

void sim_setup_or_sum(sim_build& b, int n) {
    const device_pin& dp = b.record(n);
    sim_sum& s = sim_new_list(b, n, term_slot::or_sum);
    int room = 0;
    switch (dp.out_src_kind) {
    case source_fixed:
        s.arr = b.fuse(dp.out_src_fuse) == 1 ? array_kind::pwr : array_kind::gnd;
        break;
    case source_or_plane:
        if (b.family.prom) {
            s.arr = array_kind::prom;
            s.num1 = dp.o1;
            s.share = dp.out_src_fuse;
        } else {
            or_plane_terms(b, s, dp.o1, dp.out_src_fuse);
        }
        break;
    case source_terms: room = sum_of_products(b, n, dp, s); break;
    default: SUITE_CHECK(false, module_name);
    }
    b.or_room[at(n)] = room;
}

void sim_setup_polarity(sim_build& b, int n) {
    const device_pin& dp = b.record(n);
    sim_pin& p = b.m.pin(n);
    sim_sum* or_list = p.list(term_slot::or_sum);
    SUITE_CHECK(or_list != nullptr, module_name);
    const bool was_xor = or_list->out == out_kind::exor;
    p.polarity = out_kind::normal;
    or_list->out = out_kind::normal;
    const device_option& o = dp.option;
    const auto v = [&] {
        const bool set = b.fuse(o.fuse) == 1;
        return o.flag == 0 ? !set : set;
    };
    switch (o.mode) {
    case 0: break;
    case 1: p.polarity = out_kind::invert; break;
    case 2:
        or_list->out = v() ? out_kind::invert : out_kind::normal;
        p.polarity = out_kind::invert;
        break;
    case 3: or_list->out = v() ? out_kind::normal : out_kind::invert; break;
    case 4: p.polarity = v() ? out_kind::normal : out_kind::invert; break;
    case 5:
        if (b.fuse(o.fuse) == 1 || b.fuse(o.fuse + 2) == 1) p.polarity = out_kind::invert;
        break;
    default: SUITE_CHECK(false, module_name);
    }
    if (was_xor) or_list->out = or_list->out == out_kind::normal ? out_kind::exor : out_kind::nxor;
}

void sim_setup_enable(sim_build& b, int n) {
    const device_pin& dp = b.record(n);
    const device_control& e = dp.control;
    sim_sum& s = sim_new_list(b, n, term_slot::oe);
    s.out = e.invert ? out_kind::invert : out_kind::normal;
    switch (e.mode) {
    case 0: s.arr = array_kind::pwr; break;
    case 1:
        switch (e.src_kind) {
        case source_terms:
            s.arr = array_kind::list;
            s.stPT1 = fuse_to_term(b, e.src_fuse);
            s.terms = {s.stPT1};
            s.num1 = 1;
            break;
        case source_fixed: {
            const bool on = (b.fuse(e.src_fuse) == 1) != (e.invert != 0);
            s.arr = on ? array_kind::pwr : array_kind::gnd;
            s.out = out_kind::normal;
            break;
        }
        case source_or_plane: or_plane_terms(b, s, dp.o1, e.src_fuse); break;
        default: SUITE_CHECK(false, module_name);
        }
        break;
    case 2: {
        int r = resolve_mux(b, e.value);
        if (r < 0) {
            s.out = s.out == out_kind::invert ? out_kind::normal : out_kind::invert;
            r = -r;
        }
        s.arr = r > b.m.signal_count ? array_kind::pwr : r == 0 ? array_kind::gnd : array_kind::pin;
        s.num1 = r;
        break;
    }
    case 4:
        s.arr = array_kind::pinand;
        s.stPT1 = fuse_to_term(b, e.src_fuse);
        s.num1 = 1;
        s.num2 = e.value;
        break;
    default: SUITE_CHECK(false, module_name);
    }
}

void build_sim_model(sim_model& m, const device_desc& d) {
    SUITE_CHECK((d.attributes & 0x10000) == 0, module_name);
    SUITE_CHECK(m.signal_count == d.pin_count + d.node_count && at(m.signal_count) <= d.pins.size(),
                module_name);
    sim_build b(m, d);
    set_family(b);
    m.blocks.clear();
    build_terms(b);
    build_inputs(b);
    b.or_room.assign(at(m.signal_count) + 1, 0);
    for (int n = 1; n <= m.signal_count; ++n) build_signal(b, n);
    prune_nodes(b);
    share_clusters(b);
    if ((d.attributes & device_has_groups) != 0) build_blocks(b);
    sim_device_patches(b);
    check_feedback(m);
    const char debug = m.options.debug;
    if (debug == 'a' || debug == 'b') dump_arrays(m);
    if (debug == 'a' || debug == 'c') dump_signals(m);
    if (!b.family.prom) check_columns(b);
}

void free_sim_model(sim_model& m) {
    m.terms.clear();
    m.arrays.clear();
    m.inputs.clear();
    m.pins.clear();
    m.blocks.clear();
    m.column_count = 0;
}
