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

// A negative index becomes a huge size_t here, so a test of the form at(i) < size() also catches
// it.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Array type codes of the device record: R P I W hold product terms.
bool is_and_array(const device_array& a) { return a.code >= array_R && a.code <= array_W; }

bool title_is(const device_desc& d, std::string_view t) { return d.title == t; }
// A title shorter than the prefix compares unequal, so "F980" does not begin with "F9804".
bool title_begins(const device_desc& d, std::string_view t) {
    return d.title.compare(0, t.size(), t) == 0;
}

// Runs before the rest of the build: build_inputs reads family.prom and, through input_quadrant,
// family.e1800, while check_columns reads the quadrant switches. Both structs are reset first, so
// nothing stays from a device built earlier in the same model.
void set_family(sim_build& b) {
    const device_desc& d = b.d;
    sim_family& f = b.family;
    f = sim_family{};
    f.prom = d.kind == device_PROM;
    f.p16x4 = title_is(d, "P16X4");
    f.e1800 = title_is(d, "E1800");
    f.f507 = title_is(d, "F507");
    f.f20s28 = title_is(d, "F20S28");
    f.f30k12 = title_is(d, "F30K12");
    f.p330 = title_is(d, "P330") || title_is(d, "P331");
    // p448 and p448z exclude each other. "P448Z" sets only p448z and so leaves the pin_fb_oe
    // switch off, and a title such as "P448X" sets neither.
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

// Lays the rows of the product-term arrays end to end in m.terms. fuse_to_term counts rows the
// same way, so both must skip the same arrays or term numbers would point at the wrong rows. With
// arrays of 64 and 8 rows, the second one holds terms 64 to 71.
void build_terms(sim_build& b) {
    sim_model& m = b.m;
    m.terms.clear();
    m.arrays.clear();
    m.column_count = 0;
    int number = 0;
    for (const device_array& a : b.d.arrays) {
        // Counts skipped arrays too, so a term's array field is the 1-based position in the device
        // record, not an index into m.arrays.
        ++number;
        if (!is_and_array(a)) continue;
        sim_array arr;
        arr.type = a.code == array_R ? 2 : 1;
        arr.first_term = static_cast<int>(m.terms.size());
        arr.last_term = arr.first_term + a.rows - 1;
        m.arrays.push_back(arr);
        for (int r = 0; r < a.rows; ++r) {
            sim_term t;
            // Rows lie a.columns fuses apart although a term is only and_step wide. Fuses past the
            // AND part of a row are what or_plane_terms reads. With first fuse 0 and 40 columns,
            // row 3 starts at fuse 120.
            t.first_fuse = a.first_fuse + static_cast<std::int32_t>(r) * a.columns;
            t.width = a.and_step;
            t.mark = 1;
            t.used = 0;
            t.array = number;
            for (int k = 0; k < t.width; ++k) t.connected += b.fuse(t.first_fuse + k);
            m.terms.push_back(t);
        }
        m.column_count = std::max(m.column_count, static_cast<int>(a.and_step));
    }
}

// Gives each signal its true and complement column in the AND array. Negative columns mean there
// is none: -1 comes with the used flags off, -2 with them on. check_columns passes over both
// because it tests the sign as well as the flag.
void build_inputs(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.signal_count; ++n) {
        const device_pin& dp = b.record(n);
        sim_input& in = m.inputs[at(n - 1)];
        switch (dp.kind) {
        case pin_I:
        case pin_P:
        case pin_B:
        case pin_F:
        case pin_D:
        case pin_L:
        case pin_R:
        case pin_M:
        case pin_Q:
            in.norm = dp.input.positive_column;
            in.inv = dp.input.negative_column;
            in.norm_used = in.inv_used = 1;
            in.array = input_quadrant(b, n);
            break;
        case pin_O:
        case pin_G:
        case pin_V:
        case pin_X:
        case pin_K:
        case pin_S:
        case pin_J:
            in.norm = in.inv = -1;
            in.norm_used = in.inv_used = 0;
            in.array = -1;
            break;
        case pin_C:
        case pin_E:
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

// A term connected to its whole width ANDs a signal with its own complement and can never be true,
// so add_run may leave it out of a sum without changing the result.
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
        // The gap opens once, after the first term, and moves all later ones: first 10, count 3,
        // skip 2 gives terms 10, 13 and 14.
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
    // num1 and num2 split one vector in two: {4, 5} and {9} become terms {4, 5, 9} with num1 2 and
    // num2 1. An empty group is a constant 0, and 0 XOR x is x, so a lone second group can move to
    // the front as a plain sum.
    s.terms = first;
    s.num1 = static_cast<int>(first.size());
    s.num2 = 0;
    if (first.empty()) {
        s.terms = second;
        s.num1 = static_cast<int>(second.size());
    } else if (!second.empty()) {
        s.terms.insert(s.terms.end(), second.begin(), second.end());
        s.num2 = static_cast<int>(second.size());
        // Only a mark for sim_setup_polarity, which reads it before it overwrites out and then
        // turns it into exor or nxor.
        if (exclusive) s.out = out_kind::exor;
    }
}

// FPLA OR plane: the first `count` terms whose fuse at `share` in their row is 1.
void or_plane_terms(const sim_build& b, sim_sum& s, int count, std::int32_t share) {
    // share is an offset from the start of each row, not a fuse number of its own: for a row that
    // starts at fuse 320, share 36 reads fuse 356.
    s.arr = array_kind::fpla;
    s.share = share;
    s.terms.clear();
    for (int t = 0; t < count; ++t) {
        SUITE_CHECK(at(t) < b.m.terms.size(), module_name);
        if (b.fuse(b.m.terms[at(t)].first_fuse + share) == 1) s.terms.push_back(t);
    }
    s.num1 = static_cast<int>(s.terms.size());
}

// Takes the cluster from the device record and not from the signal's list in the model, so a
// neighbour's terms can be borrowed before that neighbour has been built.
int first_cluster(const sim_build& b, int n) {
    return fuse_to_term(b, b.record(n).output.first_term_fuse);
}
int second_cluster(const sim_build& b, int n) {
    return fuse_to_term(b, b.record(n).output.second_term_fuse);
}

// The groups of one OR list of sums of products, as the output's term code
// makes them: the first group, the second (an XOR operand) and the room the
// list has for clusters that other outputs send (term code 14).
struct sum_groups {
    int start = 0;  ///< the output's first term
    std::vector<int> one;
    std::vector<int> two;
    int room = 0;
};

// Code 1: two groups, one after the other.
void sum_xor(const sim_build& b, const device_output& o, sum_groups& g) {
    add_run(b, g.one, g.start, o.term_count);
    add_run(b, g.two, g.start + o.term_count, o.term_count2);
    g.room = o.term_count + o.term_count2;
}

// Code 3: each term switched in by its own fuse.
void sum_selected(const sim_build& b, const device_output& o, sum_groups& g) {
    // term_count2 is an offset here, not a count, and the select fuses lie two apart: alt_fuse
    // 100, term_count2 1 and t 2 read fuse 105. A selected term stays in the list even if it is
    // always false.
    for (int t = 0; t < o.term_count; ++t) {
        if (b.fuse(o.alt_fuse[0] + o.term_count2 + 2 * t) == 1)
            add_run(b, g.one, g.start + t, 1, 0, true);
    }
}

// Code 4: the own cluster and one more (the next cluster, or a code-4
// neighbour's first), joined or as the second group by two fuses.
void sum_pair(const sim_build& b, const device_output& o, sum_groups& g) {
    // With f and h the two fuses, no neighbour means: 0,1 joins the next cluster, h 0 makes it the
    // XOR operand, 1,1 leaves it out. With a code-4 neighbour, 0,1 joins, 1,0 makes the XOR
    // operand, and equal fuses leave it out. With another neighbour f alone decides, and the next
    // cluster is used either way. Joining and XOR never happen together.
    add_run(b, g.one, g.start, o.term_count);
    g.room = 2 * o.term_count;
    const int f = b.fuse(o.alt_fuse[0]);
    const int h = b.fuse(o.alt_fuse[0] + 1);
    std::vector<int> more;
    bool join = false;
    bool second = false;
    if (o.alt_pin[0] == 0) {
        add_run(b, more, g.start + o.term_count, o.term_count);
        join = f == 0 && h == 1;
        second = h == 0;
    } else if (b.record(o.alt_pin[0]).output.term_code == term_PXOR) {
        add_run(b, more, first_cluster(b, o.alt_pin[0]), o.term_count);
        join = f == 0 && h == 1;
        second = f == 1 && h == 0;
    } else {
        add_run(b, more, g.start + o.term_count, o.term_count);
        join = f == 1;
        second = f == 0;
    }
    if (join) g.one.insert(g.one.end(), more.begin(), more.end());
    if (second) g.two = more;
}

// Code 6: the sum grown or shrunk by the second count.
void sum_grown(const sim_build& b, const device_output& o, sum_groups& g) {
    int count = o.term_count;
    if (title_begins(b.d, "P750")) {
        if (b.fuse(o.alt_fuse[0]) == 1) {
            SUITE_CHECK(o.alt_pin[0] >= 1, module_name);
            count += o.term_count2;
        }
    } else {
        // Clearing the lowest bit finds the even fuse of the pair, so 2121 and 2120 both read
        // fuses 2120 and 2121. With term_count 8 and term_count2 2, the sum has 6 terms for even 0
        // and odd 1, 10 for even 1 and odd 0, and 8 when the two are equal.
        const std::int32_t f = o.alt_fuse[0] & ~1;
        if (b.fuse(f + 1) == 1 && b.fuse(f) == 0) count -= o.term_count2;
        if (b.fuse(f + 1) == 0 && b.fuse(f) == 1) count += o.term_count2;
    }
    add_run(b, g.one, g.start, count);
    g.room = o.term_count + o.term_count2;
}

// Code 7: up to four clusters, each by its fuse.
void sum_clusters(const sim_build& b, int n, const device_output& o, sum_groups& g) {
    // The clusters are the output's own first and second, then the second of alt_pin[1], then the
    // first of alt_pin[0]. The pin indexes run against the fuse indexes: alt_fuse[2] goes with
    // alt_pin[1] and alt_fuse[3] with alt_pin[0].
    if (b.fuse(o.alt_fuse[0]) == 1) add_run(b, g.one, g.start, o.term_count);
    if (b.fuse(o.alt_fuse[1]) == 1) add_run(b, g.one, second_cluster(b, n), o.term_count);
    if (b.fuse(o.alt_fuse[2]) == 1)
        add_run(b, g.one, second_cluster(b, o.alt_pin[1]), o.term_count);
    if (b.fuse(o.alt_fuse[3]) == 1) add_run(b, g.one, first_cluster(b, o.alt_pin[0]), o.term_count);
    g.room = 4 * o.term_count;
}

// Whether the switch of code-8 output `o` takes its neighbour's second
// group: the neighbour is a code-8 output too, and the switch is 1 (0 on a
// cell whose switch reads inverted).
bool takes_second_group(const sim_build& b, const device_output& o) {
    if (o.term_code != term_ELECT || o.alt_fuse[0] <= 0 || o.alt_pin[0] <= 0) return false;
    if (b.record(o.alt_pin[0]).output.term_code != term_ELECT) return false;
    // The inequality works as an XOR. alt_pin[1] holds the inverted-switch flag here and not a
    // signal: fuse 1 with flag 0 takes the group, and so does fuse 0 with flag 1.
    return (b.fuse(o.alt_fuse[0]) == 1) != (o.alt_pin[1] != 0);
}

// Whether another output's switch takes the second group of signal `n`.
bool second_group_lent(const sim_build& b, int n) {
    // Uses the same test as the borrower does in sum_elected, so a group leaves its owner's sum
    // exactly when some other output adds it.
    for (const device_pin& p : b.d.pins) {
        if (p.output.alt_pin[0] == n && takes_second_group(b, p.output)) return true;
    }
    return false;
}

// Code 8: the output's two groups, unless another output's switch takes
// the second, and its neighbour's second group when its own switch takes it.
void sum_elected(const sim_build& b, int n, const device_output& o, sum_groups& g) {
    add_run(b, g.one, g.start, o.term_count);
    if (!second_group_lent(b, n)) add_run(b, g.one, second_cluster(b, n), o.term_count2);
    g.room = o.term_count + o.term_count2;
    if (takes_second_group(b, o)) {
        const int lender = o.alt_pin[0];
        // The borrowed run has the lender's length, which may differ from this output's own
        // term_count2.
        const int count = b.record(lender).output.term_count2;
        add_run(b, g.one, second_cluster(b, lender), count);
        g.room += count;
    }
}

// Code 11: a neighbour's first terms borrowed by a fuse.
void sum_borrowed(const sim_build& b, const device_output& o, sum_groups& g) {
    add_run(b, g.one, g.start, o.term_count);
    // Fuse 0 borrows. The neighbour's own list is not changed here, so both sums may hold the same
    // terms.
    if (b.fuse(o.alt_fuse[0]) == 0) add_run(b, g.one, first_cluster(b, o.alt_pin[0]), o.term_count);
    g.room = 2 * o.term_count;
}

// Code 12: the own two clusters and those of two neighbours, by the
// register's bypass fuse and two more.
void sum_region(const sim_build& b, int n, const device_output& o, sim_sum& s, sum_groups& g) {
    const int bypass = b.fuse(o.reg.bypass_fuse);
    // With alt_fuse[0] at 1 both the own clusters and the first neighbour's are in the sum. At 0
    // the bypass fuse picks one side: 1 the own clusters, 0 the neighbour's. The second neighbour
    // depends on alt_fuse[1] alone and joins at 0.
    const int own = bypass == 1 || b.fuse(o.alt_fuse[0]) == 1;
    const int neighbour = bypass == 0 || b.fuse(o.alt_fuse[0]) == 1;
    const int p5100 = title_is(b.d, "P5100");
    if (own) {
        add_run(b, g.one, g.start, o.term_count);
        add_run(b, g.one, second_cluster(b, n), o.term_count2, p5100 ? 1 : 0);
    } else {
        // The list's start moves to the neighbour's first term because no own term is in it.
        // alt_pin[0] must name a signal in this case, or the check in record fails.
        s.stPT1 = first_cluster(b, o.alt_pin[0]);
    }
    g.room = o.term_count + o.term_count2;
    for (int other : {static_cast<int>(o.alt_pin[0]), static_cast<int>(o.alt_pin[1])}) {
        if (other <= 0) continue;
        const device_pin& q = b.record(other);
        // Room grows by the neighbour's full counts even if its clusters are not taken: it is the
        // size the list may reach, not the size it has.
        g.room += q.output.term_count + q.output.term_count2;
        const bool take = other == o.alt_pin[0] ? neighbour : b.fuse(o.alt_fuse[1]) == 0;
        if (!take) continue;
        add_run(b, g.one, first_cluster(b, other), q.output.term_count);
        add_run(b, g.one, second_cluster(b, other), q.output.term_count2);
    }
}

// Code 13: two runs of terms in one sum.
void sum_two_runs(const sim_build& b, int n, const device_output& o, sum_groups& g) {
    add_run(b, g.one, g.start, o.term_count);
    // On a P5100, signals from 173 up leave out two terms after the first of the second run: a run
    // of 3 from term 40 is 40, 43 and 44.
    add_run(b, g.one, second_cluster(b, n), o.term_count2,
            title_is(b.d, "P5100") && n >= 173 ? 2 : 0);
    g.room = o.term_count + o.term_count2;
}

// The list of output `o` of signal `n` by its term code; returns the room
// the list has for shared clusters.
int sum_of_products(sim_build& b, int n, const device_output& o, sim_sum& s) {
    s.arr = array_kind::list;
    // Looked up for every term code, so first_term_fuse must lie inside some array even where the
    // code does not use it, or the check in fuse_to_term fails.
    s.stPT1 = fuse_to_term(b, o.first_term_fuse);
    s.num1 = o.term_count;
    sum_groups g;
    g.start = s.stPT1;
    g.room = o.term_count;
    switch (o.term_code) {
    case term_NORM: add_run(b, g.one, g.start, o.term_count); break;
    case term_XOR: sum_xor(b, o, g); break;
    case term_SHARE: sum_selected(b, o, g); break;
    case term_PXOR: sum_pair(b, o, g); break;
    case term_JOIN: sum_grown(b, o, g); break;
    case term_ALLOC: sum_clusters(b, n, o, g); break;
    case term_ELECT: sum_elected(b, n, o, g); break;
    case term_PIN:
        // The output copies a pin.
        s.arr = array_kind::pin;
        // num1 is now a signal number, not a term count. Room 0 matches this, as share_clusters
        // sends nothing to a list that is not array_kind::list.
        s.num1 = o.alt_pin[0];
        s.terms.clear();
        return 0;
    case term_POR: sum_borrowed(b, o, g); break;
    case term_REGION: sum_region(b, n, o, s, g); break;
    case term_TWO_RUNS: sum_two_runs(b, n, o, g); break;
    case term_STEER:
        // Filled by the clusters other outputs send (step 6).
        SUITE_CHECK(o.term_count2 >= 0 && o.term_count2 < 15, module_name);
        // term_count2 is an exponent here: 4 terms with term_count2 2 give room for 16. The list
        // itself starts empty, and even the output's own cluster arrives only through
        // share_clusters.
        g.room = (1 << o.term_count2) * o.term_count;
        break;
    default: SUITE_CHECK(false, module_name);
    }
    set_groups(s, g.one, g.two, true);
    return g.room;
}

// Step 5: a node that drives a feedback column in place of a pin.
void prune_nodes(sim_build& b) {
    // A node and a pin may be wired to the same column, and check_columns would report two owners.
    // The node's enable term decides between them: always true keeps the node and switches off the
    // pins on its column, while any other term releases the node's columns and drops its lists.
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
            // The signal keeps kind 1 but has no enable list from here on, so later code must test
            // list(term_slot::oe) for null.
            p.slot(term_slot::oe).reset();
        }
    }
}

// Step 6: clusters of term code 14 go to the signal their fuses choose.
void share_clusters(sim_build& b) {
    sim_model& m = b.m;
    for (int n = 1; n <= m.signal_count; ++n) {
        const device_pin& dp = b.record(n);
        if (m.pin(n).kind == 0 || dp.output.source != source_terms ||
            dp.output.term_code != term_STEER)
            continue;
        // The four target fields hold signal numbers, whatever their names. With term_count2 above
        // 1 and the second fuse at 0, the first fuse chooses alt_fuse[3] at 0 or alt_fuse[2] at 1.
        // Otherwise it chooses second_term_fuse at 0 or alt_pin[1] at 1.
        const int a = b.fuse(dp.output.alt_fuse[0]);
        int target;
        if (dp.output.term_count2 > 1 && b.fuse(dp.output.alt_fuse[1]) == 0) {
            target = a == 0 ? dp.output.alt_fuse[3] : dp.output.alt_fuse[2];
        } else {
            target = a == 0 ? dp.output.second_term_fuse : dp.output.alt_pin[1];
        }
        // A cluster sent to no signal, or to one whose sum is not a term list, is dropped. Nodes
        // whose list prune_nodes removed fall under this, so pruning must come first.
        if (!m.is_signal(target)) continue;
        sim_sum* receiver = m.pin(target).list(term_slot::or_sum);
        if (receiver == nullptr || receiver->arr != array_kind::list) continue;
        std::vector<int> cluster;
        add_run(b, cluster, fuse_to_term(b, dp.output.first_term_fuse), dp.output.term_count);
        // Inserts at the end of the first group so that the XOR operand stays last: {4, 5, 9} with
        // num1 2 and num2 1 receives {20, 21} and becomes {4, 5, 20, 21, 9} with num1 4.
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
    for (const device_block& g : b.d.blocks) {
        sim_block block;
        for (const device_block_entry& item : g.entries) {
            int index = 0;
            for (std::size_t i = 0; i < item.fuses.size(); ++i) {
                // A fuse at 0 sets its bit, the first fuse being the lowest: 0 then 1 gives choice
                // 1, two zeros give choice 3, two ones give choice 0.
                if (b.fuse(item.fuses[i]) == 0) index += 1 << i;
            }
            SUITE_CHECK(at(index) < item.choices.size(), module_name);
            block.selected.push_back(item.choices[at(index)]);
            block.node.push_back(item.block_node);
            const bool node = m.is_signal(item.block_node);
            // The columns are copied at this point, before the device patches run, so a later
            // change to m.inputs does not reach the blocks.
            block.true_column.push_back(node ? m.inputs[at(item.block_node - 1)].norm : -1);
            block.complement_column.push_back(node ? m.inputs[at(item.block_node - 1)].inv : -1);
        }
        m.blocks.push_back(std::move(block));
    }
}

// Step 10: no two used columns of one quadrant belong to two signals.
void check_columns(const sim_build& b) {
    const sim_model& m = b.m;
    const int count = m.column_count;
    const bool quadrants = m.switches.quad_by_input || m.switches.quad_by_array;
    // One slot per column and quadrant, quadrants being numbered 0 to 4. The same column number in
    // two quadrants is no conflict. A slot holds the owner's signal number, negative for its
    // complement column, and 0 while free.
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

// Starts from an empty sim_pin, as sim_new_list refuses a slot already filled. Kinds that fall
// through feed back their own pin, while O, F and J drive an output without that feedback. The sum
// must precede the polarity, which changes the sum's list. Kinds that drive nothing get a register
// object but no lists.
void build_signal(sim_build& b, int n) {
    sim_model& m = b.m;
    const device_pin& dp = b.record(n);
    sim_pin& p = m.pin(n);
    p = sim_pin{};
    p.reg = std::make_unique<sim_reg>();
    switch (dp.kind) {
    case pin_P:
    case pin_D:
    case pin_L:
    case pin_R:
    case pin_M:
    case pin_Q: p.fbp = n; [[fallthrough]];
    case pin_O:
    case pin_F:
    case pin_J:
        p.kind = 1;
        sim_setup_or_sum(b, n);
        sim_setup_polarity(b, n);
        sim_setup_enable(b, n);
        sim_setup_register(b, n);
        break;
    case pin_I:
    case pin_C:
    case pin_G:
    case pin_V:
    case pin_E:
    case pin_X:
    case pin_K:
    case pin_B:
    case pin_S: p.kind = 0; break;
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

// Must run before build_sim_model, which checks signal_count against the same sum of pins and
// nodes and indexes the inputs and pins without sizing them.
void sim_setup_counts(sim_model& m, const device_desc& d) {
    const int signals = d.pin_count + d.node_count;
    sim_model_size(m, signals, d.pin_count);
    m.fuses.fuse_count = d.fuse_count;
    m.compared_count = std::min(d.pin_count + d.third_count, signals);
    m.table.vector_count = 0;
    m.part_name = d.title;
}

// Only the E1800 has quadrants here. Signal 30 is in quadrant 2, and signal 17, outside the listed
// ranges, gets 0, as does every signal of another device.
int input_quadrant(const sim_build& b, int n) {
    if (!b.family.e1800) return 0;
    if ((n >= 2 && n <= 9) || (n >= 261 && n <= 264)) return 1;
    if ((n >= 27 && n <= 34) || (n >= 265 && n <= 268)) return 2;
    if ((n >= 36 && n <= 43) || (n >= 269 && n <= 272)) return 3;
    if ((n >= 61 && n <= 68) || (n >= 273 && n <= 276)) return 4;
    return 0;
}

// The inverse of the row layout in build_terms: in a first array from fuse 0 with 32 columns, fuse
// 288 is term 9. Rows of arrays without product terms are not counted, and a fuse outside every
// array fails the check.
int fuse_to_term(const sim_build& b, std::int32_t f) {
    int rows = 0;
    for (const device_array& a : b.d.arrays) {
        if (f >= a.first_fuse && f <= a.last_fuse) {
            SUITE_CHECK(a.columns > 0, module_name);
            return (f - a.first_fuse) / a.columns + rows;
        }
        if (is_and_array(a)) rows += a.rows;
    }
    SUITE_CHECK(false, module_name);
    return 0;
}

// Follows multiplexer nodes to the signal they select. The result is negative if the path inverts,
// 0 for constant low, and above signal_count for constant high, which callers turn into gnd and
// pwr.
int resolve_mux(const sim_build& b, int n) {
    int number = n < 0 ? -n : n;
    bool negative = n < 0;
    // Multiplexers may chain; a chain longer than the signals is a loop.
    for (int depth = 0; b.m.is_signal(number) && b.record(number).kind == pin_S; ++depth) {
        SUITE_CHECK(depth <= b.m.signal_count, module_name);
        const device_pin& dp = b.record(number);
        const bool a = b.fuse(dp.feedback_fuse[0]) == 1;
        // A multiplexer without a second fuse reads it as 1, so it can only choose between
        // mux_node[0] and mux_node[1].
        const bool c = dp.feedback_fuse[1] <= 0 || b.fuse(dp.feedback_fuse[1]) == 1;
        const int choice = a && c    ? dp.mux_node[0]
                           : !a && c ? dp.mux_node[1]
                           : a       ? dp.mux_node[2]
                                     : dp.mux_node[3];
        if (choice > b.m.signal_count) {
            number = choice;
            break;
        }
        // A negative node number inverts, and two inversions along a chain cancel.
        if (choice < 0) negative = !negative;
        number = choice < 0 ? -choice : choice;
    }
    return negative && number > 0 ? -number : number;
}

// The slot owns the list, so the reference holds until the slot is reset. Anyone replacing a list
// must reset its slot first, or the check fails.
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

// stPT1 and share keep their old values.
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
    switch (dp.output.source) {
    case source_fuse:
        // first_term_fuse changes meaning with the source: here a single fuse, for an FPLA an
        // offset within each row, for a sum of products a fuse inside the first term.
        s.arr = b.fuse(dp.output.first_term_fuse) == 1 ? array_kind::pwr : array_kind::gnd;
        break;
    case source_or_plane:
        if (b.family.prom) {
            s.arr = array_kind::prom;
            s.num1 = dp.output.term_count;
            s.share = dp.output.first_term_fuse;
        } else {
            or_plane_terms(b, s, dp.output.term_count, dp.output.first_term_fuse);
        }
        break;
    case source_terms: room = sum_of_products(b, n, dp.output, s); break;
    default: SUITE_CHECK(false, module_name);
    }
    b.or_room[at(n)] = room;
}

void sim_setup_polarity(sim_build& b, int n) {
    const device_pin& dp = b.record(n);
    sim_pin& p = b.m.pin(n);
    sim_sum* or_list = p.list(term_slot::or_sum);
    SUITE_CHECK(or_list != nullptr, module_name);
    // Saved because out is reset below. The last line brings the XOR back, as nxor where the
    // polarity inverts the sum.
    const bool was_xor = or_list->out == out_kind::exor;
    p.polarity = out_kind::normal;
    or_list->out = out_kind::normal;
    const device_polarity& o = dp.output.polarity;
    const auto v = [&] {
        const bool set = b.fuse(o.fuse) == 1;
        // Flag 0 reads the fuse inverted, so v() is true for fuse 0 with flag 0 and for fuse 1
        // with another flag.
        return o.flag == 0 ? !set : set;
    };
    switch (o.polarity_class) {
    case polarity_N: break;
    case polarity_Y: p.polarity = out_kind::invert; break;
    case polarity_P:
        // Class P inverts at the output in any case and lets the fuse invert the sum as well, so
        // the two cancel when v() is true. Class B inverts only the sum and class A only the
        // output.
        or_list->out = v() ? out_kind::invert : out_kind::normal;
        p.polarity = out_kind::invert;
        break;
    case polarity_B: or_list->out = v() ? out_kind::normal : out_kind::invert; break;
    case polarity_A: p.polarity = v() ? out_kind::normal : out_kind::invert; break;
    case polarity_E:
        if (b.fuse(o.fuse) == 1 || b.fuse(o.fuse + 2) == 1) p.polarity = out_kind::invert;
        break;
    default: SUITE_CHECK(false, module_name);
    }
    if (was_xor) or_list->out = or_list->out == out_kind::normal ? out_kind::exor : out_kind::nxor;
}

void sim_setup_enable(sim_build& b, int n) {
    const device_pin& dp = b.record(n);
    const device_enable& e = dp.output.enable;
    sim_sum& s = sim_new_list(b, n, term_slot::oe);
    s.out = e.inverted ? out_kind::invert : out_kind::normal;
    switch (e.enable_class) {
    case enable_N: s.arr = array_kind::pwr; break;
    case enable_Y:
        switch (e.kind) {
        case source_terms:
            s.arr = array_kind::list;
            s.stPT1 = fuse_to_term(b, e.fuse);
            // The term goes in directly and not through add_run, so an always-false enable stays
            // as a list of one term. An empty list would lose the term that prune_nodes looks at.
            s.terms = {s.stPT1};
            s.num1 = 1;
            break;
        case source_fuse: {
            // The inversion is already worked into the constant, so out goes back to normal or it
            // would count twice: fuse 1 with inverted set gives gnd.
            const bool on = (b.fuse(e.fuse) == 1) != (e.inverted != 0);
            s.arr = on ? array_kind::pwr : array_kind::gnd;
            s.out = out_kind::normal;
            break;
        }
        case source_or_plane: or_plane_terms(b, s, dp.output.term_count, e.fuse); break;
        default: SUITE_CHECK(false, module_name);
        }
        break;
    case enable_E: {
        int r = resolve_mux(b, e.pin);
        if (r < 0) {
            // Flips out instead of setting it, because an inverting path into an enable that is
            // itself inverted gives a plain one.
            s.out = s.out == out_kind::invert ? out_kind::normal : out_kind::invert;
            r = -r;
        }
        s.arr = r > b.m.signal_count ? array_kind::pwr : r == 0 ? array_kind::gnd : array_kind::pin;
        s.num1 = r;
        break;
    }
    case enable_A:
        s.arr = array_kind::pinand;
        // The enable is one term ANDed with a pin: the term is in stPT1 and the pin in num2, while
        // terms stays empty.
        s.stPT1 = fuse_to_term(b, e.fuse);
        s.num1 = 1;
        s.num2 = e.pin;
        break;
    default: SUITE_CHECK(false, module_name);
    }
}

// The order matters. Signals need the terms for their sums, pruning and sharing need all the
// signals' lists, and the patches work on the finished generic model. The feedback and column
// checks follow the patches because these may change both.
void build_sim_model(sim_model& m, const device_desc& d) {
    SUITE_CHECK((d.attributes & device_simulated_outside) == 0, module_name);
    SUITE_CHECK(m.signal_count == d.pin_count + d.node_count && at(m.signal_count) <= d.pins.size(),
                module_name);
    sim_build b(m, d);
    set_family(b);
    // build_blocks runs only for devices with the block attribute, so blocks of an earlier build
    // would otherwise remain.
    m.blocks.clear();
    build_terms(b);
    build_inputs(b);
    // Indexed by signal number from 1, hence the extra entry.
    b.or_room.assign(at(m.signal_count) + 1, 0);
    for (int n = 1; n <= m.signal_count; ++n) build_signal(b, n);
    prune_nodes(b);
    share_clusters(b);
    if ((d.attributes & device_has_blocks) != 0) build_blocks(b);
    sim_device_patches(b);
    check_feedback(m);
    const char debug = m.options.debug;
    if (debug == 'a' || debug == 'b') dump_arrays(m);
    if (debug == 'a' || debug == 'c') dump_signals(m);
    if (!b.family.prom) check_columns(b);
}

// Leaves signal_count as it was although inputs and pins are now empty, so sim_setup_counts must
// size the model again before another build.
void free_sim_model(sim_model& m) {
    m.terms.clear();
    m.arrays.clear();
    m.inputs.clear();
    m.pins.clear();
    m.blocks.clear();
    m.column_count = 0;
}
