// burnmap/borrow.cpp: product-term borrowing and term splitting, one step
// per term type, and the ring distribution of 5AC312/5AC324 devices.
#include "borrow.h"

#include <string>

#include "devsetup.h"
#include "eqnutil.h"
#include "mem.h"
#include "patch1.h"
#include "pla.h"
#include "run.h"

namespace {

constexpr const char* module_name = "patch1";
#define BORROW_CHECK(cond) SUITE_CHECK(cond, module_name)

PT& own_pt(burnmap_run& run, int pin) { return cell_pt(run, pin); }

char phase_of(const burnmap_run& run, int column) {
    return run.phase[static_cast<std::size_t>(column)];
}

int main_column(const output_signal& record) { return record.slot[slot_main]; }

// The main column of output signal record `r`, -1 for none.
int main_of(const burnmap_run& run, int r) {
    // Two different misses both give -1: a negative record index, tested first because it would
    // index the table out of range, and a record whose main slot holds no column.
    return r >= 0 ? run.lists.outputs[static_cast<std::size_t>(r)].slot[slot_main] : -1;
}

// Shares the output's main column (its phase) with column `other` ('1').
void share_with(burnmap_run& run, int column, int other) {
    share_terms(*run.p, run.lists, column, phase_of(run, column), other, '1');
}

// A steering fuse `offset` fuses from the fuse of `ref`.
int fuse_after(burnmap_run& run, int ref, int offset, int pin, const char* what) {
    // The text names the cell the fuse belongs to, for example "the steering fuse of pin 15", and
    // goes to computed_fuse together with the number. The offset may be negative, as for the
    // second switch of a POR cell.
    const std::string purpose = std::string(what) + " of " +
                                (run.model.is_node(pin) ? "node " : "pin ") + std::to_string(pin);
    return computed_fuse(run, fuse_of(run, ref) + offset, "a device with borrowing terms", purpose);
}

// A new operand group for an XOR output, in the output's array.
PT& new_operand(burnmap_run& run, PT& pt, int first, int terms) {
    // The address of the new element is stored in pt.xorpt below, so the pool must not move its
    // elements as it grows.
    PT& x = run.model.pt_pool.emplace_back();
    x.groups = 1;
    x.ARRidx = pt.ARRidx;
    x.trmtyp = term_XOR;
    x.stfuse[0] = first;
    x.pterm0 = terms;
    pt.xorpt = &x;
    return x;
}

// The array of pointers is local, but the result refers to the member of `pt` itself, so writing
// through it changes the PT. k must be 0 to 3; it is not checked.
int& pterm_at(PT& pt, int k) {
    int* counts[4] = {&pt.pterm0, &pt.pterm1, &pt.pterm2, &pt.pterm3};
    return *counts[k];
}

}  // namespace

// ---- SHARE -------------------------------------------------------------------------

void share_fixup(burnmap_run& run, output_signal& record, int pin) {
    // For these cells pterm0 is a row count, but pterm1 is a distance between steering fuses, not
    // a number of terms. The term type turns to term_NORM before the size test, so an output with
    // too many terms also counts as handled when its partner is fixed later.
    PT& pt = own_pt(run, pin);
    const int main = main_column(record);
    if (main < 0) return;
    pt.trmtyp = term_NORM;
    const int n = terms_needed(run, main);
    if (n > pt.pterm0) return;
    pt.pterm0 = n;
    const device_model& m = run.model;
    const bool ip6 = m.fam.fam_p22ip6;
    std::int32_t start = fuse_of(run, pt.altfuse[0]);
    int offset = 0, stride = 0;
    // Here the two fuses of a row lie pterm1 apart, and successive rows lie one fuse apart. The
    // partner's fuse lies below for signals past the pin count and above for the others: with
    // start 100 and pterm1 8 a pin uses 100/108, then 101/109.
    if (ip6) {
        offset = pin - 1 >= m.pin_count ? -pt.pterm1 : pt.pterm1;
        stride = 1;
    } else {
        // Here the two fuses of a row are adjacent and pterm1 tells which one is the cell's own.
        // With altfuse at fuse 100 and pterm1 1, row 0 keeps 101 intact and blows 100, and row 1
        // uses 103 and 102; with pterm1 0 the roles swap.
        start += pt.pterm1;
        offset = pt.pterm1 == 1 ? -1 : 1;
        stride = 2;
    }
    // The rows of the .R/.K equation follow the main rows (P22IP6).
    const int second = ip6 ? terms_needed(run, record.slot[slot_second]) : 0;
    if (pt.altpin0 > 0) {
        PT& other = cell_pt(run, pt.altpin0);
        // A partner still marked term_SHARE has not been fixed yet. The first cell of the pair
        // thus sets the boundary and the second one finds term_NORM here and leaves its partner
        // alone.
        if (other.trmtyp == term_SHARE) {
            BORROW_CHECK(!m.arrays.empty());
            const int inc = m.arrays[0].inc;
            // The partner gets what is left. If it had 16 rows and this output takes 5, it keeps
            // 11, its first row moves 5 * inc fuses past this cell's first one, and its steering
            // reference moves 5 * stride fuses.
            other.pterm0 -= n + second;
            // A partner left without rows keeps its references: the rows
            // after the pair's last are another cell's, or none.
            if (other.pterm0 > 0) {
                other.stfuse[0] = fuse_after(run, pt.stfuse[0], (n + second) * inc, pt.altpin0,
                                             "the first shared row");
                other.altfuse[0] = fuse_after(run, other.altfuse[0], (n + second) * stride,
                                              pt.altpin0, "the steering fuse");
            }
        }
    }
    // Just the rows taken are steered, the second equation's included. Rows further on are left
    // for the partner's own fix-up.
    for (int row = 0; row < n + second; ++row) {
        set_fuse_state(run,
                       computed_fuse(run, start, "a device with SHARE terms", "a steering fuse"),
                       fuse_INTACT);
        set_fuse_state(run,
                       computed_fuse(run, start + offset, "a device with SHARE terms",
                                     "a partner's steering fuse"),
                       fuse_BLOWN);
        start += stride;
    }
}

// ---- PXOR --------------------------------------------------------------------------

void pxor_fixup(burnmap_run& run, output_signal& record, int pin) {
    // The two steering fuses tell the three results apart: intact/blown for an XOR operand,
    // blown/intact for two joined groups, intact/intact for a single group.
    PT& pt = own_pt(run, pin);
    const int main = main_column(record);
    const int n = terms_needed(run, main);
    const int x = terms_needed(run, record.slot[slot_main_x2]);
    PT* other = pt.altpin0 > 0 ? &cell_pt(run, pt.altpin0) : nullptr;
    // The second group is copied out here, before release_neighbour clears the neighbour's count,
    // so the branches below can release the neighbour and still use its fuse and size.
    const int second_first = other != nullptr ? other->stfuse[0] : pt.stfuse[1];
    const int second_terms = other != nullptr ? other->pterm0 : pt.pterm1;
    auto release_neighbour = [&] {
        if (other == nullptr) return;
        other->pterm0 = 0;
        other->trmtyp = term_NORM;
    };
    // The XOR operand is tested first: when .X2 terms exist, the second group goes to them even if
    // the main equation alone overflows the first group.
    if (x > 0) {
        new_operand(run, pt, second_first, second_terms);
        pt.trmtyp = term_XOR;
        pt.groups = 1;
        release_neighbour();
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        set_fuse_state(run, pt.altfuse[1], fuse_BLOWN);
    } else if (main >= 0 && n > pt.pterm0) {
        pt.groups = 2;
        pt.trmtyp = term_NORM;
        pt.stfuse[1] = second_first;
        pt.pterm1 = second_terms;
        release_neighbour();
        set_fuse_state(run, pt.altfuse[0], fuse_BLOWN);
        set_fuse_state(run, pt.altfuse[1], fuse_INTACT);
    } else {
        // One group is enough, or there is no main column. The neighbour is not released, so it
        // keeps its group for its own output.
        pt.groups = 1;
        pt.trmtyp = term_NORM;
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        set_fuse_state(run, pt.altfuse[1], fuse_INTACT);
    }
}

// ---- POR ---------------------------------------------------------------------------

void por_fixup(burnmap_run& run, output_signal& record, int pin) {
    // Both ways of borrowing copy the neighbour's first fuse and term count before clearing them.
    // A cleared neighbour has pterm0 0, so its rows cannot be counted twice.
    PT& pt = own_pt(run, pin);
    BORROW_CHECK(pt.altpin0 != 0);
    PT& other = cell_pt(run, pt.altpin0);
    const int n = terms_needed(run, main_column(record));
    const int x = terms_needed(run, record.slot[slot_main_x2]);
    // The second switch of a cell lies 4 fuses before its first.
    auto second_switch = [&](PT& cell, int cell_pin) {
        cell.altfuse[1] = fuse_after(run, cell.altfuse[0], -4, cell_pin, "the second switch");
        set_fuse_state(run, cell.altfuse[1], fuse_BLOWN);
    };
    if (x > 0) {
        pt.trmtyp = term_NORM;
        // The cell with the odd pin index of a pair stops here with a plain term type; pin 15
        // (index 14) goes on, pin 16 (index 15) does not.
        if ((pin - 1) % 2 != 0) return;
        new_operand(run, pt, other.stfuse[0], other.pterm0);
        pt.trmtyp = term_XOR;
        pt.groups = 1;
        set_fuse_state(run, pt.altfuse[0], fuse_BLOWN);
        // Four terms are the limit without a cell's second switch. The operand has its terms in
        // the neighbour's rows, so its size decides about the neighbour's switch: n = 3 and x = 6
        // blow the neighbour's second switch but not this cell's.
        if (n > 4) second_switch(pt, pin);
        if (x > 4) second_switch(other, pt.altpin0);
        other.pterm0 = 0;
        other.trmtyp = term_NORM;
        return;
    }
    pt.trmtyp = term_NORM;
    if (n <= pt.pterm0) {
        pt.groups = 1;
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        return;
    }
    // The main equation spills into the neighbour's group. For n = 10 both switches of this cell
    // are blown and the neighbour's are left; from 13 terms on the neighbour's second switch is
    // blown too.
    pt.groups = 2;
    second_switch(pt, pin);
    set_fuse_state(run, pt.altfuse[0], fuse_BLOWN);
    if (n > 12) second_switch(other, pt.altpin0);
    pt.stfuse[1] = other.stfuse[0];
    pt.pterm1 = other.pterm0;
    other.pterm0 = 0;
    other.trmtyp = term_NORM;
}

// ---- JOIN --------------------------------------------------------------------------

void join_fixup(burnmap_run& run, output_signal& record, int pin) {
    // On entry pterm0 is what the cell holds alone and pterm1 what it can add by joining. The
    // result is left in pterm0, since groups stays 1.
    PT& pt = own_pt(run, pin);
    BORROW_CHECK(pt.altpin0 >= 1 && pt.altpin0 <= run.model.signal_count);
    PT& other = cell_pt(run, pt.altpin0);
    pt.groups = 1;
    pt.trmtyp = term_NORM;
    const pla& p = *run.p;
    const int main = main_column(record);
    int n = terms_needed(run, main);
    if (n == 0 && main >= 0) {
        // A constant written in the other polarity: a term without
        // literals in the other polarity makes it true.
        const pla_signal& s = (*p.out_signals)[static_cast<std::size_t>(main)];
        const char own = phase_of(run, main);
        const char opposite = own == '1' ? '0' : '1';
        // usage_zero and usage are the term counts of the two polarities, so this picks the one
        // the output is not written in.
        const int others = own == '1' ? s.usage_zero : s.usage;
        bool constant = false;
        // One term with neither 0 nor 1 among its inputs, such as "--", is enough to prove the
        // constant. The output then counts as needing all terms of that other polarity, which
        // keeps it from passing as an empty one below.
        for (int t = 0; t < p.terms && others > 0 && !constant; ++t) {
            if (!output_is(out_at(p, t, main), opposite)) continue;
            constant =
                p.in_plane[static_cast<std::size_t>(t)].find_first_of("01") == std::string::npos;
        }
        if (constant) n = others;
    }
    const int available = pt.pterm0 + pt.pterm1;
    if (available < n) {
        // Even joined the cell is too small. pterm0 shows the full joined capacity, but no fuse is
        // set and the neighbour keeps its rows.
        pt.pterm0 = available;
        return;
    }
    if (pt.pterm0 < n) {
        const int neighbour = main_of(run, related_records(run, pin, false)[0]);
        // A neighbour that needs no terms hands over its rows and drops to 0. One that has terms
        // keeps them, and its sum is shared instead, so its own output still works.
        if (terms_needed(run, neighbour) == 0) {
            pt.pterm0 += other.pterm0;
            other.pterm0 = 0;
        } else {
            share_with(run, main, neighbour);
        }
        // Intact joins the neighbour and blown separates it. When n is 0 neither state is set.
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
    } else if (n != 0) {
        set_fuse_state(run, pt.altfuse[0], fuse_BLOWN);
    }
}

void join_p2500_fixup(burnmap_run& run, output_signal& record, int pin) {
    PT& pt = own_pt(run, pin);
    const int signals = run.model.signal_count;
    BORROW_CHECK(pt.altpin0 >= 1 && pt.altpin0 <= signals);
    BORROW_CHECK(pt.altpin1 >= 1 && pt.altpin1 <= signals);
    // A cell that names itself as its first neighbour has nothing to borrow, and going on would
    // subtract its own count from itself.
    if (pt.altpin0 == pin) {
        pt.trmtyp = term_NORM;
        return;
    }
    PT& first = cell_pt(run, pt.altpin0);
    PT& second = cell_pt(run, pt.altpin1);
    const std::array<int, 3> related = related_records(run, pin, false);
    const int c0 = main_of(run, related[0]);
    const int c1 = main_of(run, related[1]);
    pt.trmtyp = term_NORM;
    first.trmtyp = term_NORM;
    const int main = main_column(record);
    const int n = terms_needed(run, main);
    // A neighbour without output lends its terms; one with an output its sum.
    auto add_terms = [&](PT& from) {
        pt.pterm0 += from.pterm0;
        from.pterm0 = 0;
    };
    auto join = [&](PT& from, int column) {
        if (column < 0) {
            add_terms(from);
        } else {
            share_with(run, main, column);
        }
    };
    // A D-type register keeps the full pterm0 it came with, so the first neighbour's terms are
    // cleared without being added. The second neighbour joins from 9 terms on; below that
    // altfuse[1] is not set.
    if ((record.regkind & regtyp_D) != 0) {
        first.pterm0 = 0;
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        if (n >= 9) {
            join(second, c1);
            set_fuse_state(run, pt.altfuse[1], fuse_BLOWN);
        }
        return;
    }
    // pterm0 arrives with the first neighbour's terms already counted in, so they are taken out
    // before deciding who joins: 8 with a neighbour of 4 becomes 4. This must come before
    // add_terms, which clears the neighbour's count.
    pt.pterm0 -= first.pterm0;
    // The pair of fuses encodes the reach: blown/intact for the cell alone (up to 4 terms),
    // intact/intact with the first neighbour (5 to 8), intact/blown from 9 terms on.
    if (n < 5) {
        set_fuse_state(run, pt.altfuse[0], fuse_BLOWN);
        set_fuse_state(run, pt.altfuse[1], fuse_INTACT);
    } else if (n <= 8) {
        join(first, c0);
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        set_fuse_state(run, pt.altfuse[1], fuse_INTACT);
    } else {
        if (c0 >= 0 && c1 >= 0) {
            share_with(run, main, c0);
            share_with(run, main, c1);
        } else if (c1 >= 0) {
            share_with(run, main, c1);
            add_terms(first);
        } else if (c0 >= 0) {
            share_with(run, main, c0);
        } else {
            add_terms(first);
            add_terms(second);
        }
        set_fuse_state(run, pt.altfuse[0], fuse_INTACT);
        set_fuse_state(run, pt.altfuse[1], fuse_BLOWN);
    }
}

// ---- ALLOC and the ring ------------------------------------------------------------

void alloc_fixup(burnmap_run& run, output_signal& record, int pin) {
    // The half comes back through the second argument and counts from 1, hence the index half - 1.
    // Nothing is assigned yet, because the distribution must know the columns of the whole ring
    // first.
    int half = 0;
    const int cell = run.model.fam.fam_5ac312 ? Pin2MC(pin, half) : Pin2MC324(pin, half);
    std::vector<ring_node>& ring = run.rings[half - 1];
    BORROW_CHECK(cell >= 0 && cell < static_cast<int>(ring.size()));
    ring[static_cast<std::size_t>(cell)].column = main_column(record);
}

namespace {

// One visit of the ring distribution: node k takes the groups its terms
// need from itself and its two neighbours, where they are free.
void ring_visit(burnmap_run& run, std::vector<ring_node>& ring, int k) {
    // A node has two groups, a (orig_stfuse[0]) and b (orig_stfuse[1]). It can use both of its
    // own, a of `first` and b of `second`; the free flags keep a group from being handed out
    // twice. altfuse 0 and 1 connect its own a and b, 2 the b of `second`, 3 the a of `first`.
    ring_node& node = ring[static_cast<std::size_t>(k)];
    if (node.column < 0) return;
    ring_node& first = ring[static_cast<std::size_t>(node.first)];
    ring_node& second = ring[static_cast<std::size_t>(node.second)];
    PT& own = cell_pt(run, node.pin);
    const PT& f = cell_pt(run, first.pin);
    const PT& s = cell_pt(run, second.pin);
    own.trmtyp = term_NORM;
    const int n = terms_needed(run, node.column);
    // The number of 4-term groups, rounded up: 4 terms give 1, 5 give 2, 9 give (9 + 3) / 4 = 3.
    // No terms, or more than 16, give 0 and leave the PT's groups as they were.
    const int cls = n >= 1 && n <= 16 ? (n + 3) / 4 : 0;
    auto intact = [&](std::initializer_list<int> which) {
        for (int a : which) set_fuse_state(run, own.altfuse[a], fuse_INTACT);
    };
    auto from_first = [&](int slot) {
        // The original fuse and count are read, because a visit to the neighbour may already have
        // rearranged its current ones.
        own.stfuse[slot] = f.orig_stfuse[0];
        pterm_at(own, slot) = f.orig_pterm0;
        first.a_free = false;
    };
    auto from_second = [&](int slot) {
        own.stfuse[slot] = s.orig_stfuse[1];
        pterm_at(own, slot) = s.orig_pterm1;
        second.b_free = false;
    };
    switch (cls) {
    case 1:
        // Group b is preferred. It moves to slot 0, since with groups = 1 that is the slot in use,
        // and the former slot 0 goes to slot 1; the order of these copies keeps either from being
        // lost.
        if (node.b_free) {
            own.groups = 1;
            own.stfuse[1] = own.stfuse[0];
            own.pterm1 = own.pterm0;
            own.stfuse[0] = own.orig_stfuse[1];
            own.pterm0 = own.orig_pterm1;
            intact({1});
            node.b_free = false;
        } else if (node.a_free) {
            own.groups = 1;
            intact({0});
            node.a_free = false;
        } else {
            // With no fitting set of free groups the output gets 0 groups, and no flag or fuse is
            // changed, so later nodes can still take what is free.
            own.groups = 0;
        }
        break;
    case 2:
        // The own b stays in slot 1 and the borrowed a replaces the own a in slot 0. The own a
        // thus stays free for the node that has this one as its `first`.
        if (first.a_free && node.b_free) {
            own.groups = 2;
            from_first(0);
            intact({3, 1});
            node.b_free = false;
        } else if (node.a_free && node.b_free) {
            own.groups = 2;
            intact({0, 1});
            node.a_free = node.b_free = false;
        } else if (node.a_free && second.b_free) {
            own.groups = 2;
            from_second(1);
            intact({0, 2});
            node.a_free = false;
        } else {
            own.groups = 0;
        }
        break;
    case 3:
        // Both own groups are needed either way; the third goes into slot 2, from `first` if its a
        // is free, otherwise from `second`.
        if (first.a_free && node.a_free && node.b_free) {
            own.groups = 3;
            from_first(2);
            intact({0, 1, 3});
            node.a_free = node.b_free = false;
        } else if (node.a_free && node.b_free && second.b_free) {
            own.groups = 3;
            from_second(2);
            intact({0, 1, 2});
            node.a_free = node.b_free = false;
        } else {
            own.groups = 0;
        }
        break;
    case 4:
        // Sixteen terms at most: this takes everything in reach, so one group already given away
        // makes it fail.
        if (first.a_free && node.a_free && node.b_free && second.b_free) {
            own.groups = 4;
            from_first(2);
            from_second(3);
            intact({0, 1, 2, 3});
            node.a_free = node.b_free = false;
        } else {
            own.groups = 0;
        }
        break;
    default: break;  // none, or more than four groups hold
    }
}

// The walk starts at the output with the most terms, while all its choices are still open, since a
// large output has the fewest ways to be placed. On a tie the lowest index wins. `most` starts at
// -1 so that an output with 0 terms can also be a start.
void distribute_half(burnmap_run& run, std::vector<ring_node>& ring) {
    int start = -1, most = -1;
    for (int k = 0; k < static_cast<int>(ring.size()); ++k) {
        const ring_node& node = ring[static_cast<std::size_t>(k)];
        if (node.column < 0) continue;
        // Every ring node is a macrocell the device must describe.
        (void)cell_pt(run, node.pin);
        const int n = terms_needed(run, node.column);
        if (n > most) {
            most = n;
            start = k;
        }
    }
    if (start < 0) return;
    int k = start;
    // The walk ends when it is back at the start, so the `second` links must form a closed ring
    // through that node.
    do {
        ring_visit(run, ring, k);
        k = ring[static_cast<std::size_t>(k)].second;
    } while (k != start);
}

}  // namespace

// Runs after the last alloc_fixup: an output whose column is not yet in its ring node would be
// skipped, and the ring is gone afterwards.
void ring_distribution(burnmap_run& run) {
    for (std::vector<ring_node>& ring : run.rings) {
        distribute_half(run, ring);
        ring_release(ring);
    }
}

// ---- ELECT -------------------------------------------------------------------------

void elect_fixup(burnmap_run& run, output_signal& record, int pin) {
    PT& pt = own_pt(run, pin);
    pt.trmtyp = term_NORM;
    const int n = terms_needed(run, main_column(record));
    PT* other = pt.altpin0 > 0 ? &cell_pt(run, pt.altpin0) : nullptr;
    // A reference of 0 or more means the cell has a switch for its second group. Without one, the
    // last branch below just counts a group more.
    if (pt.altfuse[0] >= 0) {
        // altpin1 set: the switch selects the second group when blown.
        const bool inverted = pt.altpin1 != 0;
        if (n > pt.pterm0 + pt.pterm1) {
            // A neighbour using one group can give up its second, which becomes the third here.
            // With own groups of 4 and 4 terms, n = 9 takes it and n = 8 does not.
            if (other != nullptr && other->groups == 1) {
                pt.stfuse[2] = other->stfuse[1];
                pt.pterm2 = other->pterm1;
                ++pt.groups;
            }
            set_fuse_state(run, pt.altfuse[0], inverted ? fuse_BLOWN : fuse_INTACT);
        } else {
            set_fuse_state(run, pt.altfuse[0], inverted ? fuse_INTACT : fuse_BLOWN);
        }
    } else if (n > pt.pterm0 && other != nullptr && other->groups == 2) {
        // The group's first fuse and size are not written here, so they must already stand in the
        // PT.
        ++pt.groups;
    }
}

// ---- Type 12 -----------------------------------------------------------------------

namespace {

// Group 0 of `giver` (primary and region) into slot k of `taker`.
void take_group(int k, PT* taker, const PT& giver) {
    // The partner is optional, so a null taker is simply passed over.
    if (taker == nullptr) return;
    // Slot 0 leaves the taker's split_pterm[0] as it was, unlike the other slots. A caller that
    // also wants the region count there must copy it itself.
    if (k == 0) {
        taker->stfuse[0] = giver.stfuse[0];
        taker->pterm0 = giver.pterm0;
        taker->split_fuse[0] = giver.split_fuse[0];
        return;
    }
    taker->stfuse[k] = giver.stfuse[0];
    pterm_at(*taker, k) = giver.pterm0;
    taker->split_fuse[k] = giver.split_fuse[0];
    taker->split_pterm[k] = giver.split_pterm[0];
}

void copy_group(const PT& from, PT& to) {
    to.stfuse[0] = from.stfuse[0];
    to.pterm0 = from.pterm0;
    to.split_fuse[0] = from.split_fuse[0];
    to.split_pterm[0] = from.split_pterm[0];
}

}  // namespace

void region_split(burnmap_run& run, PT* pt, int step) {
    if (pt == nullptr || run.model.type_name.rfind("P5100", 0) != 0) return;
    // split is the number of region groups in use. The -1 written after a split marks the PT as
    // done, so a second call on it changes nothing.
    if (pt->split >= 4 || pt->split < 0 || pt->split_pterm[pt->split] == -1) return;
    const int first_count = pt->split_pterm[0];
    const int first_fuse = pt->split_fuse[0];
    // Runs from the top down so that an entry is read before it is overwritten. Counts {4, 3} with
    // split 2 become {3, 1, 3} with split 3: the first group loses one term, which becomes a group
    // of its own, and the old second group moves up.
    for (int k = 3; k >= 1; --k) {
        pt->split_pterm[k] = pt->split_pterm[k - 1];
        pt->split_fuse[k] = pt->split_fuse[k - 1];
    }
    pt->split_pterm[0] = first_count - 1;
    pt->split_pterm[1] = 1;
    pt->split_fuse[1] =
        computed_fuse(run, fuse_of(run, first_fuse) + step, "a P5100 device by its title",
                      "the second part of a region group");
    ++pt->split;
    // With four groups there is no entry left for the mark; the range test at the top then stops a
    // further split.
    if (pt->split < 4) pt->split_pterm[pt->split] = -1;
}

void region_borrow(burnmap_run& run, output_signal& record, int pin, PT& current, PT* partner,
                   bool skip_own, bool no_partner_split) {
    // The attempts go from cheap to costly: one cell, two cells, then all three. A related output
    // that exists is used by sharing its sum; where there is none, the neighbour's groups are
    // taken directly.
    const int main = main_column(record);
    if (main < 0) return;
    const std::array<int, 3> related = related_records(run, pin, skip_own, record.pin);
    const bool c0 = main_of(run, related[0]) >= 0;
    const bool c1 = main_of(run, related[1]) >= 0;
    const bool c2 = main_of(run, related[2]) >= 0;
    const int col0 = main_of(run, related[0]);
    const int col1 = main_of(run, related[1]);
    const int col2 = main_of(run, related[2]);
    PT& n1 = cell_pt(run, current.altpin1);
    PT& n2 = cell_pt(run, current.altpin2);
    current.trmtyp = term_NORM;
    const int f0 = current.altfuse[0], f1 = current.altfuse[1];

    // U and R are the primary and region terms of the three cells together. L counts the output's
    // local terms, which need primary groups, and G the rest, which can go to region groups.
    const int U = current.pterm0 + n1.pterm0 + n2.pterm0;
    const int R = current.split_pterm[0] + n1.split_pterm[0] + n2.split_pterm[0];
    int L = local_term_count(run, main, phase_of(run, main), true);
    int G = terms_needed(run, main) - L;

    auto take_both = [&](int k, const PT& giver) {
        take_group(k, &current, giver);
        take_group(k, partner, giver);
    };
    auto split_both = [&] {
        // The split is skipped for the partner alone when its region groups must stay whole;
        // region_split itself ignores a missing partner and other device types.
        region_split(run, &current, 160);
        if (!no_partner_split) region_split(run, partner, 160);
    };
    auto split_if_regional = [&] {
        if (G >= 2) split_both();
    };
    // Whether the terms fit the primary (P) and region (S) groups of the
    // cells; regional terms beyond the region groups are made local when
    // the primary groups have room for them.
    auto fits = [&](std::initializer_list<const PT*> cells) {
        int P = 0, S = 0;
        for (const PT* c : cells) {
            P += c->pterm0;
            S += c->split_pterm[0];
        }
        // With P = 8, S = 3, L = 6 and G = 5, two regional terms are made local and it fits; with
        // G = 6 it does not. Terms are changed just before a true result, so a failed attempt
        // leaves them untouched for the next, larger one.
        if (L > P) return false;
        if (G <= S) return true;
        if (S + (P - L) < G) return false;
        make_local(run, main, G - S);
        return true;
    };

    // Not even the three primary groups hold the local terms. All three are attached, but nothing
    // is shared or made local and no steering fuse is set.
    if (L > U) {
        current.groups = 3;
        current.split = 3;
        take_both(1, n1);
        take_both(2, n2);
        return;
    }

    const bool registered = record.regkind != 0;
    // A registered output tries its own cell, an output without register the group of the first
    // neighbour, which then replaces its group 0.
    if (registered ? fits({&current}) : fits({&n1})) {
        set_fuse_state(run, f1, fuse_INTACT);
        set_fuse_state(run, f0, fuse_BLOWN);
        if (!registered) {
            take_both(0, n1);
        } else if (!c1) {
            set_fuse_state(run, f0, fuse_INTACT);
            split_if_regional();
        } else {
            split_both();
        }
        return;
    }

    if (fits({&current, &n1})) {
        // With a first related output the sum is shared and this output moves to n1's group. With
        // the second one it shares and stays in its own. With neither, n1 becomes a second group.
        if (c0) {
            share_with(run, main, col0);
            take_both(0, n1);
        } else if (c1) {
            share_with(run, main, col1);
            split_if_regional();
        } else {
            current.groups = 2;
            current.split = 2;
            take_both(1, n1);
            if (no_partner_split && partner != nullptr) copy_group(current, *partner);
            split_if_regional();
        }
        set_fuse_state(run, f1, fuse_INTACT);
        set_fuse_state(run, f0, fuse_INTACT);
        // Comes last, after sharing or make_local may have changed the terms of the column.
        premapping_rebuild(run, main);
        return;
    }

    // Regional terms beyond all three region groups become local if the primary groups have room.
    // With U = 12, L = 6, R = 4 and G = 7, three move, giving L = 9 and G = 4; both counts are
    // updated because the tests below use them.
    if (G > R && G - R <= U - L) {
        make_local(run, main, G - R);
        L += G - R;
        G = R;
    }
    if (current.pterm0 + n1.pterm0 >= L && current.split_pterm[0] + n1.split_pterm[0] >= G) return;
    if (c0 && c2) {
        share_with(run, main, col0);
        share_with(run, main, col2);
        take_both(0, n1);
    } else if (c1 && c2) {
        share_with(run, main, col1);
        share_with(run, main, col2);
        split_if_regional();
    } else if (!c0 && !c1 && c2) {
        share_with(run, main, col2);
        current.groups = 2;
        current.split = 2;
        take_both(1, n1);
        split_if_regional();
    } else if (!c0 && c1 && !c2) {
        share_with(run, main, col1);
        current.groups = 2;
        current.split = 2;
        take_both(1, n2);
        split_if_regional();
    } else if (c0 && !c1 && !c2) {
        share_with(run, main, col0);
        current.groups = 2;
        current.split = 2;
        // The first sum is shared, so n1's group takes the place of the own one and n2's comes
        // second. The region count of slot 0 is copied by hand, as take_group leaves it out.
        for (PT* cell : {&current, partner}) {
            if (cell == nullptr) continue;
            take_group(0, cell, n1);
            cell->split_pterm[0] = n1.split_pterm[0];
            take_group(1, cell, n2);
        }
    } else if (!c0 && !c1 && !c2) {
        current.groups = 3;
        current.split = 3;
        take_both(1, n1);
        take_both(2, n2);
        if (no_partner_split && partner != nullptr) copy_group(current, *partner);
        split_if_regional();
    }
    // A blown f1 marks the reach over three cells; the one-cell and two-cell solutions above keep
    // it intact.
    set_fuse_state(run, f1, fuse_BLOWN);
    set_fuse_state(run, f0, fuse_INTACT);
    premapping_rebuild(run, main);
}
