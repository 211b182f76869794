/*
 * Device descriptions, read by name or parsed from short texts, go through build_model, and the
 * resulting device_model is compared with facts written out by hand. For the real PAL, GAL and
 * PROM parts the facts are pin, row and column tables, and one loop turns them into fuse numbers
 * and walks the model's signals. A further pass ignores the pin tables and checks that the product
 * terms and inputs together cover the array without gaps or overlaps. The hand-made devices each
 * isolate one build rule, such as node ownership, shared fuse records or a refused register, and
 * the failing cases run as death tests that check the exit code.
 */
#include "devsetup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using burnmap_testing::read_device;
using burnmap_testing::read_device_text;

// ---- The real devices against their fuse-map facts -----------------------------
//
// Each table restates ../shared/devices/<device>.md: the column of every
// input, and per output its rows, enable, polarity, register and the column
// that carries the pin's level back into the array.

struct output_fact {
    // Also the signal number in the model, so it is passed straight to m.sig().
    int pin;
    int oe_row;     ///< -1: enabled by enable_pin
    int first_row;  ///< first sum row
    int terms;
    // True for the 22V10 cells as well: each has a register there, though a fuse can bypass it.
    bool registered;
    int feedback;  ///< true column of the pin level, -1 none
};

// The builders fill this by position in brace lists, so reordering the fields silently changes
// which number lands where. Trailing fields left out of a list keep their defaults.
struct device_fact {
    std::string name;
    // Total for the whole device, so it exceeds rows * columns when configuration or signature
    // fuses follow the array.
    std::int32_t fuses;
    // Row r starts at fuse r * columns; the expected term fuses are computed from this.
    int rows, columns;
    std::map<int, int> inputs;  ///< pin -> true column
    std::vector<output_fact> outputs;
    int enable_pin = 0;         ///< /OE of the registered outputs
    bool programmable = false;  ///< 22V10: S0/S1 per output
};

// PAL16L8/R8/R6/R4: output pin p owns rows 8j .. 8j+7 with j = 19 - p.
device_fact pal16(const std::string& name, const std::set<int>& registered) {
    // 64 rows of 32 columns give 2048 fuses, so nothing follows the array on these parts.
    device_fact f{name, 2048, 64, 32, {}, {}};
    const std::map<int, int> feedback = {{19, 2},  {18, 6},  {17, 10}, {16, 14},
                                         {15, 18}, {14, 22}, {13, 26}, {12, 30}};
    f.inputs = {{2, 0}, {3, 4}, {4, 8}, {5, 12}, {6, 16}, {7, 20}, {8, 24}, {9, 28}};
    if (name == "p16l8") {
        // On p16l8, pins 1 and 11 are ordinary inputs and occupy the column pairs at 2 and 30,
        // which on the registered parts belong to pins 19 and 12.
        f.inputs[1] = 2;
        f.inputs[11] = 30;
    } else {
        // Parts with registers use pin 11 to enable them instead of as an array input.
        f.enable_pin = 11;
    }
    for (int p = 12; p <= 19; ++p) {
        // Pin 17 gives j = 2 and rows 16 to 23. Combinational, row 16 is its enable and 17 to 23
        // are seven sum rows; registered, all eight rows are summed and the enable comes from the
        // pin.
        const int j = 19 - p;
        const bool reg = registered.count(p) != 0;
        int fb = feedback.at(p);
        // The columns of pins 12 and 19 went to inputs 11 and 1, so these two outputs cannot be
        // read back.
        if (name == "p16l8" && (p == 12 || p == 19)) fb = -1;
        f.outputs.push_back(reg ? output_fact{p, -1, 8 * j, 8, true, fb}
                                : output_fact{p, 8 * j, 8 * j + 1, 7, false, fb});
    }
    return f;
}

// PAL20L8/R8/R6/R4: output pin p owns rows 8j .. 8j+7 with j = 22 - p.
device_fact pal20(const std::string& name, const std::set<int>& registered) {
    device_fact f{name, 2560, 64, 40, {}, {}};
    std::map<int, int> feedback;
    // Fourteen inputs and six feedbacks fill the 20 column pairs. Pins 15 and 22 are absent from
    // the feedback map because no pair is left for them.
    if (name == "p20l8") {
        f.inputs = {{2, 0},  {1, 2},  {3, 4},  {23, 6},  {4, 8},   {5, 12},  {6, 16},
                    {7, 20}, {8, 24}, {9, 28}, {10, 32}, {14, 34}, {11, 36}, {13, 38}};
        feedback = {{21, 10}, {20, 14}, {19, 18}, {18, 22}, {17, 26}, {16, 30}};
    } else {
        f.inputs = {{2, 0},  {23, 2}, {3, 4},  {4, 8},   {5, 12},  {6, 16},
                    {7, 20}, {8, 24}, {9, 28}, {10, 32}, {11, 36}, {14, 38}};
        // Two fewer inputs leave room for all eight outputs to feed back. The shared pins keep
        // their columns, but pins 23 and 14 move from 6 and 34 to 2 and 38.
        feedback = {{22, 6}, {21, 10}, {20, 14}, {19, 18}, {18, 22}, {17, 26}, {16, 30}, {15, 34}};
        f.enable_pin = 13;
    }
    for (int p = 15; p <= 22; ++p) {
        const int j = 22 - p;
        // An output missing from the map has no way back into the array, which -1 records.
        const int fb = feedback.count(p) != 0 ? feedback.at(p) : -1;
        const bool reg = registered.count(p) != 0;
        f.outputs.push_back(reg ? output_fact{p, -1, 8 * j, 8, true, fb}
                                : output_fact{p, 8 * j, 8 * j + 1, 7, false, fb});
    }
    return f;
}

// GAL22V10/PAL22V10: an OE row then 8..16 sum rows per output cell.
device_fact v10(const std::string& name, std::int32_t fuses) {
    // 132 rows are ten enable rows, 120 sum rows, and one row each for reset (row 0) and preset
    // (row 131). They take 132 * 44 = 5808 fuses; 20 output configuration fuses bring that to
    // 5828, and a 64-fuse signature to 5892.
    device_fact f{name, fuses, 132, 44, {}, {}};
    f.inputs = {{1, 0},  {2, 4},  {3, 8},  {4, 12},  {5, 16},  {6, 20},
                {7, 24}, {8, 28}, {9, 32}, {10, 36}, {11, 40}, {13, 42}};
    f.programmable = true;
    // Each entry is the previous one plus 1 plus its term count: 1 + 1 + 8 = 10, then 10 + 1 + 10
    // = 21. The last cell ends at row 130, just before the preset row, so a change to either table
    // must be matched in the other.
    const int oe_rows[] = {1, 10, 21, 34, 49, 66, 83, 98, 111, 122};  // pins 23 down to 14
    const int terms[] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
    for (int k = 0; k < 10; ++k) {
        const int p = 23 - k;
        // Feedback columns fall between the input columns, every fourth one: pin 23 has column 2,
        // pin 14 has 2 + 4 * 9 = 38.
        f.outputs.push_back({p, oe_rows[k], oe_rows[k] + 1, terms[k], true, 2 + 4 * k});
    }
    return f;
}

// The sets name the registered outputs; the remaining outputs are combinational. The names are
// also what read_device looks up.
std::vector<device_fact> real_devices() {
    return {
        pal16("p16l8", {}),
        pal16("p16r8", {12, 13, 14, 15, 16, 17, 18, 19}),
        pal16("p16r6", {13, 14, 15, 16, 17, 18}),
        pal16("p16r4", {14, 15, 16, 17}),
        pal20("p20l8", {}),
        pal20("p20r8", {15, 16, 17, 18, 19, 20, 21, 22}),
        pal20("p20r6", {16, 17, 18, 19, 20, 21}),
        pal20("p20r4", {17, 18, 19, 20}),
        v10("p22v10", 5828),
        v10("g22v10", 5892),
    };
}

// The model refers to fuses by index into m.fuses, not by fuse number. This translates an index
// back to the number the tables use, and turns a negative reference into -1, so an absent fuse
// shows up as a mismatch instead of an out-of-range read.
std::int32_t fuse_num(const device_model& m, int ref) {
    return ref >= 0 ? m.fuses[static_cast<std::size_t>(ref)].num : -1;
}

TEST(devsetup, real_devices_match_their_fuse_maps) {
    for (const device_fact& f : real_devices()) {
        // The loops share their assertions, so these traces are what tells a failure's device and
        // pin. A failed ASSERT leaves the whole test, and the devices after it go unchecked.
        SCOPED_TRACE(f.name);
        const device_desc d = read_device(f.name);
        device_model m;
        build_model(m, d);
        ASSERT_EQ(m.total_fuses, f.fuses);
        ASSERT_GE(m.arrays.size(), 1u);
        // The row arithmetic below rests on these four facts: array 0 is the AND array, starts at
        // fuse 0 and has the expected shape.
        EXPECT_EQ(m.arrays[0].artyp, artyp_PAL);
        EXPECT_EQ(m.arrays[0].numPT, f.rows);
        EXPECT_EQ(m.arrays[0].inc, f.columns);
        EXPECT_EQ(m.arrays[0].stfuse, 0);

        for (auto [pin, column] : f.inputs) {
            SCOPED_TRACE("input pin " + std::to_string(pin));
            const SIG* s = m.sig(pin);
            ASSERT_NE(s->in, nullptr);
            // An input drives a column pair: true level on the even column, complement on the next
            // one. Pin 3 of p16l8 has 4 and 5.
            EXPECT_EQ(s->in->posoff, column);
            EXPECT_EQ(s->in->negoff, column + 1);
            EXPECT_EQ(s->out, nullptr);
        }
        for (const output_fact& o : f.outputs) {
            SCOPED_TRACE("output pin " + std::to_string(o.pin));
            const SIG* s = m.sig(o.pin);
            ASSERT_NE(s->out, nullptr);
            const PT* pt = s->out->pt;
            ASSERT_NE(pt, nullptr);
            EXPECT_EQ(pt->trmtyp, term_NORM);
            // For pin 17 of p16l8 the first sum row is 17, so the fuse is 17 * 32 = 544.
            EXPECT_EQ(fuse_num(m, pt->stfuse[0]), o.first_row * f.columns);
            EXPECT_EQ(pt->pterm0, o.terms);

            const ENA* ena = s->out->ena;
            ASSERT_NE(ena, nullptr);
            if (o.oe_row >= 0) {
                // A product term controls the driver: one row, not inverted, directly ahead of the
                // sum rows.
                EXPECT_EQ(ena->enatyp, ena_PAL);
                EXPECT_EQ(ena->enainv, 0);
                ASSERT_NE(ena->enaPT, nullptr);
                EXPECT_EQ(fuse_num(m, ena->enaPT->stfuse[0]), o.oe_row * f.columns);
                EXPECT_EQ(ena->enaPT->pterm0, 1);
            } else {
                EXPECT_EQ(ena->enatyp, ena_PIN);
                EXPECT_EQ(ena->enaNum, f.enable_pin);
                // The shared enable pin is active low, hence the inversion.
                EXPECT_EQ(ena->enainv, 1);
                EXPECT_EQ(m.sig(f.enable_pin)->pinty, pinty_ENAPIN);
            }

            const INV* inv = s->out->inv;
            ASSERT_NE(inv, nullptr);
            const REG* reg = s->out->reg;
            if (f.programmable) {
                // Each 22V10 cell has two adjacent fuses after the array, counted from pin 23. Pin
                // 21 has k = 2, so polarity is fuse 5812 and the register choice is 5813.
                const int k = 23 - o.pin;
                EXPECT_EQ(inv->poltyp, pol_PINV);
                EXPECT_EQ(fuse_num(m, inv->inv_aft_fuse), 5808 + 2 * k);
                ASSERT_NE(reg, nullptr);
                EXPECT_EQ(reg->PRGbypass, RCfuse);
                EXPECT_EQ(fuse_num(m, reg->regcomfus[0]), 5809 + 2 * k);
                EXPECT_EQ(reg->regcomPAT[0], 2);  // S1 intact: registered
                ASSERT_NE(reg->RE, nullptr);
                ASSERT_NE(reg->PRE, nullptr);
                EXPECT_EQ(reg->RE->sync, 1);   // AR acts at once
                EXPECT_EQ(reg->PRE->sync, 0);  // SP acts on the clock
                // Reset and preset are nodes with an output term of their own, reached through the
                // register. Reset is the first row and preset the last, starting at 131 * 44 =
                // 5764.
                EXPECT_EQ(fuse_num(m, m.sig(reg->RE->nod)->out->pt->stfuse[0]), 0);
                EXPECT_EQ(fuse_num(m, m.sig(reg->PRE->nod)->out->pt->stfuse[0]), 131 * 44);
                EXPECT_EQ(s->fb->fbtyp, 3);  // one path: the pin or the register
            } else {
                EXPECT_EQ(inv->poltyp, pol_INV);
                // With no polarity fuse the inversion is fixed, and the signal carries it as an
                // attribute too.
                EXPECT_NE(s->sigATT & sigatt_inverted, 0);
                if (o.registered) {
                    ASSERT_NE(reg, nullptr);
                    EXPECT_EQ(reg->PRGbypass, RCnone);
                } else {
                    EXPECT_EQ(reg, nullptr);
                }
            }
            // Covers the fixed registers and the 22V10 cells alike; pin 1 clocks both.
            if (o.registered) {
                ASSERT_NE(reg, nullptr);
                EXPECT_EQ(reg->regtyp, regtyp_D);
                EXPECT_EQ(reg->clk, 1);
                EXPECT_LT(reg->in2, 0);
                // The register feeds /Q (the pin level of an active-low output)
                // into the true column: posoff is Q.
                ASSERT_NE(reg->QFB, nullptr);
                EXPECT_EQ(reg->QFB->negoff, o.feedback);
                EXPECT_EQ(reg->QFB->posoff, o.feedback + 1);
                const int node = reg->QFB->signum;
                // Register feedback does not belong to the pin's own record. It has a separate
                // node whose parent leads back to the output pin.
                EXPECT_TRUE(m.is_node(node));
                EXPECT_EQ(m.sig(node)->parent, o.pin);
            }
            // A fixed registered output returns only the register, so the pin has no input record
            // and the node alone occupies its columns. A 22V10 cell falls to the next branch,
            // since it can also return the pin.
            if (o.registered && !f.programmable) {
                EXPECT_EQ(s->in, nullptr);
                EXPECT_EQ(s->fb->fbtyp, 9);  // register feedback only
            } else if (o.feedback >= 0) {
                ASSERT_NE(s->in, nullptr);
                EXPECT_EQ(s->in->posoff, o.feedback);
                EXPECT_EQ(s->in->negoff, o.feedback + 1);
                // The 22V10 feedback type was already checked above as 3.
                if (!f.programmable) {
                    EXPECT_EQ(s->fb->fbtyp, 2);
                }
            } else {
                EXPECT_EQ(s->in, nullptr);
                EXPECT_EQ(s->fb, nullptr);
            }
        }
    }
}

// ---- GAL16V8 and GAL20V8 in their three modes ---------------------------------
//
// Restated from ../shared/devices/GAL16V8.md and GAL20V8.md: the inputs'
// columns and the cells' feedback columns of each mode; cell p owns rows
// 8j .. 8j+7 (j counted from the top cell), XOR fuse xor + j and AC1 fuse
// ac1 + j.

struct gal_fact {
    // Its outputs list stays empty. The cells are regular enough to be computed from top, the two
    // fuse bases and the feedback map.
    device_fact f;
    char mode;                    ///< 'R', 'C' or 'S'
    int top;                      ///< pin of the cell with rows 0-7
    std::int32_t xor_fuse, ac1;   ///< first XOR and AC1 fuses
    std::map<int, int> feedback;  ///< cell pin -> true column
    std::set<int> centre;         ///< simple mode: cells that are never inputs
};

std::vector<gal_fact> gal_devices() {
    // These pins are inputs at the same columns in all three modes; the copies below add the pins
    // that vary by mode.
    std::vector<gal_fact> v;
    const std::map<int, int> in16 = {{2, 0},  {3, 4},  {4, 8},  {5, 12},
                                     {6, 16}, {7, 20}, {8, 24}, {9, 28}};
    std::map<int, int> in16c = in16;
    in16c[1] = 2;
    in16c[11] = 30;
    // The last inner value is the enable pin. The total is 2048 array fuses, then 8 + 64 + 72 + 2
    // = 146 more, which makes 2194.
    v.push_back({{"p16v8r", 2194, 64, 32, in16, {}, 11},
                 'R',
                 19,
                 2048,
                 2120,
                 {{19, 2}, {18, 6}, {17, 10}, {16, 14}, {15, 18}, {14, 22}, {13, 26}, {12, 30}},
                 {}});
    // Pins 1 and 11 now take columns 2 and 30, so the outer cells 19 and 12 have no feedback.
    v.push_back({{"p16v8c", 2194, 64, 32, in16c, {}},
                 'C',
                 19,
                 2048,
                 2120,
                 {{18, 6}, {17, 10}, {16, 14}, {15, 18}, {14, 22}, {13, 26}},
                 {}});
    // Pins 1 and 11 stay inputs, but the feedback columns shift outward: pin 19 takes column 6,
    // which is pin 18's in the other modes. The two centre cells are the ones without a way back.
    v.push_back({{"p16v8as", 2194, 64, 32, in16c, {}},
                 'S',
                 19,
                 2048,
                 2120,
                 {{19, 6}, {18, 10}, {17, 14}, {14, 18}, {13, 22}, {12, 26}},
                 {15, 16}});
    const std::map<int, int> in20 = {{2, 0},  {3, 4},  {4, 8},  {5, 12},  {6, 16},
                                     {7, 20}, {8, 24}, {9, 28}, {10, 32}, {11, 36}};
    std::map<int, int> in20r = in20, in20c = in20;
    in20r[23] = 2;
    in20r[14] = 38;
    in20c[1] = 2;
    in20c[23] = 6;
    in20c[14] = 34;
    in20c[13] = 38;
    // The same 146 fuses follow a larger array: 64 * 40 + 146 = 2706.
    v.push_back({{"p20v8r", 2706, 64, 40, in20r, {}, 13},
                 'R',
                 22,
                 2560,
                 2632,
                 {{22, 6}, {21, 10}, {20, 14}, {19, 18}, {18, 22}, {17, 26}, {16, 30}, {15, 34}},
                 {}});
    v.push_back({{"p20v8c", 2706, 64, 40, in20c, {}},
                 'C',
                 22,
                 2560,
                 2632,
                 {{21, 10}, {20, 14}, {19, 18}, {18, 22}, {17, 26}, {16, 30}},
                 {}});
    v.push_back({{"p20v8as", 2706, 64, 40, in20c, {}},
                 'S',
                 22,
                 2560,
                 2632,
                 {{22, 10}, {21, 14}, {20, 18}, {17, 22}, {16, 26}, {15, 30}},
                 {18, 19}});
    return v;
}

TEST(devsetup, gal_modes_match_their_fuse_maps) {
    for (const gal_fact& g : gal_devices()) {
        const device_fact& f = g.f;
        SCOPED_TRACE(f.name);
        const device_desc d = read_device(f.name);
        ASSERT_TRUE(d.strings[0]);
        EXPECT_EQ(*d.strings[0], d.title);  // the fuse library of the mode fuses
        EXPECT_EQ(d.attributes, g.mode == 'R' ? 0x40001u : 0x1u);
        device_model m;
        build_model(m, d);
        ASSERT_EQ(m.total_fuses, f.fuses);
        ASSERT_EQ(m.arrays.size(), 5u);
        const std::int32_t sum_end = f.rows * f.columns - 1;
        // The five ranges must follow each other without a gap. For the 16V8 they are 0-2047,
        // 2048-2055, 2056-2119, 2120-2191 and 2192-2193.
        const struct {
            int artyp;
            std::int32_t first, last;
        } arrays[] = {{artyp_PAL, 0, sum_end},
                      {artyp_ARCH0, g.xor_fuse, g.xor_fuse + 7},
                      {artyp_SIGN, g.xor_fuse + 8, g.xor_fuse + 71},
                      {artyp_ARCH1, g.ac1, g.ac1 + 71},  // AC1 and PTD start blown
                      {artyp_ARCH0, g.ac1 + 72, g.ac1 + 73}};
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(m.arrays[k].artyp, arrays[k].artyp) << k;
            EXPECT_EQ(m.arrays[k].stfuse, arrays[k].first) << k;
            EXPECT_EQ(m.arrays[k].endfuse, arrays[k].last) << k;
        }
        // Checks the table itself: the last range has to end at the device's final fuse.
        EXPECT_EQ(arrays[4].last + 1, f.fuses);
        for (auto [pin, column] : f.inputs) {
            SCOPED_TRACE("input pin " + std::to_string(pin));
            ASSERT_NE(m.sig(pin)->in, nullptr);
            EXPECT_EQ(m.sig(pin)->in->posoff, column);
            EXPECT_EQ(m.sig(pin)->out, nullptr);
        }
        if (g.mode == 'R') {
            EXPECT_EQ(m.sig(1)->pinty, pinty_CLOCK);
            EXPECT_EQ(m.sig(f.enable_pin)->pinty, pinty_ENAPIN);
        }
        for (int j = 0; j < 8; ++j) {
            const int pin = g.top - j;
            SCOPED_TRACE("cell pin " + std::to_string(pin));
            const SIG& s = *m.sig(pin);
            ASSERT_NE(s.out, nullptr);
            const OUT& o = *s.out;
            const bool simple = g.mode == 'S';
            // Simple mode sums all eight rows; the other modes give the first row to the enable.
            // Cell 17 of a 16V8 has j = 2, so its sum starts at 16 * 32 = 512 in simple mode and
            // at 17 * 32 = 544 otherwise.
            EXPECT_EQ(fuse_num(m, o.pt->stfuse[0]), (8 * j + (simple ? 0 : 1)) * f.columns);
            EXPECT_EQ(o.pt->pterm0, simple ? 8 : 7);
            EXPECT_EQ(o.inv->poltyp, pol_PINV);
            EXPECT_EQ(fuse_num(m, o.inv->inv_aft_fuse), g.xor_fuse + j);
            // Centre cells cannot serve as inputs, so there is nothing to switch off and no enable
            // record is expected.
            if (simple && g.centre.count(pin) != 0) {
                EXPECT_EQ(o.ena, nullptr);
            } else if (simple) {
                ASSERT_NE(o.ena, nullptr);
                EXPECT_EQ(o.ena->enatyp, ena_FUSE);
                // In simple mode the AC1 fuse decides whether the cell drives its pin. In
                // registered mode the same fuse chooses the register instead.
                EXPECT_EQ(fuse_num(m, o.ena->enafuse), g.ac1 + j);
            } else {
                ASSERT_NE(o.ena, nullptr);
                EXPECT_EQ(o.ena->enatyp, ena_PAL);
                EXPECT_EQ(fuse_num(m, o.ena->enaPT->stfuse[0]), 8 * j * f.columns);
            }
            // Each cell has a register here, with the AC1 fuse as bypass, and still keeps its
            // enable row and seven terms as in complex mode.
            if (g.mode == 'R') {
                ASSERT_NE(o.reg, nullptr);
                EXPECT_EQ(o.reg->PRGbypass, RCfuse);
                EXPECT_EQ(fuse_num(m, o.reg->regcomfus[0]), g.ac1 + j);
                EXPECT_EQ(o.reg->regcomPAT[0], 2);  // AC1 intact: registered
                EXPECT_EQ(o.reg->clk, 1);
                EXPECT_EQ(o.reg->regtyp, regtyp_D);
            } else {
                EXPECT_EQ(o.reg, nullptr);
            }
            // The pin's level, registered or not, on the cell's own columns.
            const auto fb = g.feedback.find(pin);
            if (fb == g.feedback.end()) {
                EXPECT_EQ(s.in, nullptr);
            } else {
                ASSERT_NE(s.in, nullptr);
                EXPECT_EQ(s.in->posoff, fb->second);
                EXPECT_EQ(s.fb->fbtyp, 2);
            }
        }
    }
}

// Every AND row belongs to exactly one product-term group, and no two pins
// share a column pair.
void every_row_and_column_once(const device_fact& f, const device_model& m) {
    // One slot per row. 0 means unclaimed, which works because signal numbers start at 1.
    std::vector<int> owner(static_cast<std::size_t>(f.rows), 0);
    // An absent term group claims nothing, so callers may pass the enable term of a pin-enabled or
    // fuse-enabled output unchecked.
    auto claim = [&](const PT* pt, int signal) {
        if (pt == nullptr) return;
        const int first = fuse_num(m, pt->stfuse[0]) / f.columns;
        for (int r = first; r < first + pt->pterm0; ++r) {
            // Guards the index into owner. Inside the lambda a failed ASSERT leaves only this
            // claim, and the loop over the signals goes on.
            ASSERT_LT(r, f.rows);
            EXPECT_EQ(owner[static_cast<std::size_t>(r)], 0) << "row " << r << " signal " << signal;
            owner[static_cast<std::size_t>(r)] = signal;
        }
    };
    std::map<int, int> column_owner;
    // Nodes must be included: the 22V10 reset and preset rows belong to nodes, not pins.
    for (int n = 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.out != nullptr) {
            claim(s.out->pt, n);
            if (s.out->ena != nullptr) claim(s.out->ena->enaPT, n);
        }
        if (s.in == nullptr) continue;
        // A register's feedback node stands for its pin's columns.
        const int pin = m.is_node(n) ? s.parent : n;
        // Register feedback has its true and complement columns swapped, so the lower of the two
        // identifies the pair. A pair at 11 and 10 counts as column 10.
        const int column = std::min(s.in->posoff, s.in->negoff);
        EXPECT_EQ(column % 2, 0);
        EXPECT_LT(column, f.columns);
        // emplace keeps the first owner. Meeting the column again is fine only for the same pin,
        // as when a 22V10 pin and its feedback node both name it.
        auto [it, fresh] = column_owner.emplace(column, pin);
        EXPECT_TRUE(fresh || it->second == pin)
            << "column " << column << " of " << pin << " and " << it->second;
    }
    // Overlaps were caught while claiming; this finds rows nobody claimed.
    for (int r = 0; r < f.rows; ++r)
        EXPECT_NE(owner[static_cast<std::size_t>(r)], 0) << "row " << r;
    // With no pair shared between pins, a count of columns / 2 means none is left over. A
    // 32-column array needs 16.
    EXPECT_EQ(static_cast<int>(column_owner.size()), f.columns / 2);
    for (const fuse_record& fr : m.fuses) EXPECT_LT(fr.num, f.fuses);
}

TEST(devsetup, real_devices_use_every_row_once_and_every_column_once) {
    std::vector<device_fact> devices = real_devices();
    // The empty outputs of the GAL facts do no harm, since the check uses only the array's shape
    // and the fuse total.
    for (const gal_fact& g : gal_devices()) devices.push_back(g.f);
    for (const device_fact& f : devices) {
        SCOPED_TRACE(f.name);
        device_model m;
        build_model(m, read_device(f.name));
        every_row_and_column_once(f, m);
    }
}

TEST(devsetup, signature_array_of_the_gal22v10_only) {
    device_model gal, pal;
    build_model(gal, read_device("g22v10"));
    build_model(pal, read_device("p22v10"));
    ASSERT_EQ(gal.arrays.size(), 3u);
    EXPECT_EQ(gal.arrays[2].artyp, artyp_SIGN);
    // 5828 to 5891 is 64 fuses, exactly the difference between the two parts' totals.
    EXPECT_EQ(gal.arrays[2].stfuse, 5828);
    EXPECT_EQ(gal.arrays[2].endfuse, 5891);
    EXPECT_EQ(pal.arrays.size(), 2u);
    EXPECT_EQ(pal.arrays[1].artyp, artyp_ARCH0);
}

// ---- Build rules on small hand-made devices --------------------------------------

// A description of `pins` pin records and `nodes` node records after a
// 64-fuse PAL array of 8 rows of 8 fuses (fuses 64..127 lie outside it).
std::string tiny_device(int pins, int nodes, const std::string& records,
                        const std::string& kind = "PAL", const std::string& array = "0 63 8 8 P") {
    return "\" $Header: tiny.dev,v 1.0 $\"\n\"%%A2\"\n'TINY'\n" + kind + " 128 1 " + array + " 0 " +
           std::to_string(pins) + " " + std::to_string(nodes) + " 0\n" + records + "\n";
}

TEST(devsetup, devices_without_nodes_and_node_adoption) {
    {
        device_model m;
        build_model(m, read_device_text(tiny_device(2, 0, "I 0 1 N O T 8 N N 2 N N")));
        EXPECT_EQ(m.signal_count, 2);
        // A pin is its own parent.
        EXPECT_EQ(m.sig(1)->parent, 1);
        EXPECT_EQ(m.sig(2)->parent, 2);
    }
    // Node 4 is named by pins 1 and 2 (as register feedback); it keeps the
    // first claimant. Node 5 is an H record owned by pin 2 and keeps its
    // owner even when pin 3 names it.
    device_model m;
    build_model(m, read_device_text(tiny_device(3, 2,
                                                "O T 0 N N 2 N Y D 0 -1 4 0 0 -1 S -1 S N "
                                                "O T 16 N N 2 N Y D 0 -1 4 0 0 -1 S -1 S N "
                                                "O T 32 N N 2 N Y D 0 -1 5 0 0 -1 S -1 S N "
                                                "I 2 3 N "
                                                "H T 48 N N 2 N N 2")));
    EXPECT_EQ(m.sig(4)->parent, 1);
    EXPECT_EQ(m.sig(5)->parent, 2);
    EXPECT_EQ(m.sig(5)->pinty, pinty_OUTPUT);
    // Both registers point to the same input record, not to copies, so a change made through one
    // is seen by the other.
    EXPECT_EQ(m.sig(1)->out->reg->QFB, m.sig(4)->in);
    EXPECT_EQ(m.sig(2)->out->reg->QFB, m.sig(4)->in);
}

TEST(devsetup, inverted_feedback_turns_the_shared_input_round) {
    // Pins 1 and 2 take their register feedback from node 3, pin 1 inverted:
    // the node's one input record is turned round for every user.
    device_model m;
    build_model(m, read_device_text(tiny_device(2, 1,
                                                "O T 0 N N 2 N Y D 0 -1 0 3 0 -1 S -1 S N "
                                                "O T 16 N N 2 N Y D 0 -1 3 0 0 -1 S -1 S N "
                                                "I 4 5 N")));
    // The node's record says 4 and 5; after the build the two are exchanged.
    EXPECT_EQ(m.sig(3)->in->posoff, 5);
    EXPECT_EQ(m.sig(3)->in->negoff, 4);
    // Pin 2 asked for no inversion and still sees it, because the record is shared.
    EXPECT_EQ(m.sig(2)->out->reg->QFB->posoff, 5);
}

TEST(devsetup, one_fuse_record_per_fuse_number) {
    // Both outputs name fuse 100 as their polarity fuse.
    device_model m;
    build_model(m, read_device_text(tiny_device(2, 0,
                                                "O T 0 A 100 I N 2 N N "
                                                "O T 16 A 100 N N 2 N N")));
    const int a = m.sig(1)->out->inv->inv_aft_fuse, b = m.sig(2)->out->inv->inv_aft_fuse;
    // Equal indices mean one shared record, while the polarity type stays with each output:
    // inverting for pin 1, normal for pin 2.
    EXPECT_EQ(a, b);
    EXPECT_EQ(m.sig(1)->out->inv->poltyp, pol_PINV);
    EXPECT_EQ(m.sig(2)->out->inv->poltyp, pol_PNORM);
    // Looking up a known fuse returns its index without adding a record.
    EXPECT_EQ(fuse_find_or_add(m, 100), a);
    const int added = fuse_find_or_add(m, 101);
    // An unknown fuse is appended, so indices handed out earlier stay valid.
    EXPECT_EQ(added, static_cast<int>(m.fuses.size()) - 1);
    EXPECT_EQ(m.fuses[static_cast<std::size_t>(added)].state, fuse_UNPROGRAMMED);
}

// The real PROMs: one row per word; each address pin weighs its power of
// two (no complement line) and together they reach every word; each data
// pin's OR-plane fuse is its data bit.
TEST(devsetup, real_proms_match_their_data_sheets) {
    const struct {
        const char* name;
        int words, width;
        std::map<int, int> address_pins;  // pin -> address bit
        std::map<int, int> data_pins;     // pin -> data bit
    } proms[] = {
        {"n82s123",
         32,
         8,
         {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 4}},
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {9, 7}}},
        {"am27c1024",
         65536,
         16,
         {{21, 0},
          {22, 1},
          {23, 2},
          {24, 3},
          {25, 4},
          {26, 5},
          {27, 6},
          {28, 7},
          {29, 8},
          {31, 9},
          {32, 10},
          {33, 11},
          {34, 12},
          {35, 13},
          {36, 14},
          {37, 15}},
         {{19, 0},
          {18, 1},
          {17, 2},
          {16, 3},
          {15, 4},
          {14, 5},
          {13, 6},
          {12, 7},
          {10, 8},
          {9, 9},
          {8, 10},
          {7, 11},
          {6, 12},
          {5, 13},
          {4, 14},
          {3, 15}}},
    };
    for (const auto& f : proms) {
        SCOPED_TRACE(f.name);
        device_model m;
        build_model(m, read_device(f.name));
        ASSERT_EQ(m.arrays.size(), 1u);
        EXPECT_EQ(m.arrays[0].artyp, artyp_PROM);
        EXPECT_EQ(m.arrays[0].numPT, f.words);
        EXPECT_EQ(m.arrays[0].inc, f.width);
        // 32 * 8 = 256 fuses for the small part and 65536 * 16 = 1048576 for the large one.
        EXPECT_EQ(m.total_fuses, f.words * f.width);
        int reach = 0;
        for (int n = 1; n <= m.pin_count; ++n) {
            const SIG& s = *m.sig(n);
            SCOPED_TRACE("pin " + std::to_string(n));
            if (f.address_pins.count(n) != 0) {
                ASSERT_EQ(s.pinty, pinty_INPUT);
                // The offset is a weight in the word address, not a column: address bit 3 adds 8.
                // A negoff of -1 marks the missing complement.
                EXPECT_EQ(s.in->posoff, 1 << f.address_pins.at(n));
                EXPECT_EQ(s.in->negoff, -1);
                reach += s.in->posoff;
            } else if (f.data_pins.count(n) != 0) {
                ASSERT_EQ(s.pinty, pinty_OUTPUT);
                ASSERT_NE(s.out->pt, nullptr);
                EXPECT_EQ(fuse_num(m, s.out->pt->stfuse[0]), f.data_pins.at(n));
            } else {
                // A pin in neither table must be supply, ground, enable or unconnected, so an
                // address or data pin left out of the tables fails here.
                EXPECT_TRUE(s.pinty == pinty_GND || s.pinty == pinty_PWR ||
                            s.pinty == pinty_ENAPIN || s.pinty == pinty_NC);
            }
        }
        // The weights of all address pins add up to the last word: 1 + 2 + 4 + 8 + 16 = 31 for 32
        // words.
        EXPECT_EQ(reach, f.words - 1);
    }
}

TEST(devsetup, prom_outputs_take_array_zero_without_a_search) {
    // Output term fuse 3 is no row start of the PROM array: no search is made.
    device_model m;
    build_model(
        m, read_device_text(tiny_device(2, 0, "I 0 1 N O T 3 N N 1 N N", "PROM", "0 63 16 4 R")));
    EXPECT_EQ(m.arrays[0].artyp, artyp_PROM);
    EXPECT_EQ(m.sig(2)->out->pt->ARRidx, 0);
}

TEST(devsetup, f_record_feedback_layouts) {
    // f0 = 7, f1 = -7, f2 = 9: rule (c).
    device_model m;
    build_model(m, read_device_text(tiny_device(1, 0, "F 0 1 N T 0 N N 2 N N 7 -7 9 .")));
    const FB& fb = *m.sig(1)->fb;
    EXPECT_EQ(fb.fbtyp, 6);
    // Both feedback choices depend on the one fuse f2, so it fills the first two slots and the
    // third stays empty.
    EXPECT_EQ(fuse_num(m, fb.fbfuse[0]), 9);
    EXPECT_EQ(fuse_num(m, fb.fbfuse[1]), 9);
    EXPECT_EQ(fb.fbfuse[2], -1);
    EXPECT_EQ(fb.PAT[0], 1);
    EXPECT_NE(m.sig(1)->sigATT & sigatt_fb_shared_b, 0);
    // The term's feedback reuses the pin's own input record.
    EXPECT_EQ(m.sig(1)->out->pt->ORFB, m.sig(1)->in);
    // f0 = f1 but both absent: rule (b) fails its check.
    const device_desc broken = read_device_text(tiny_device(1, 0, "F 0 1 N T 0 N N 2 N N 0 0 9 ."));
    // The text is parsed before the death test, so the exit has to come from build_model. Code 2
    // is an internal error, and the line number is left open so that edits to the source do not
    // break the match.
    EXPECT_EXIT(
        {
            device_model bad;
            build_model(bad, broken);
        },
        ::testing::ExitedWithCode(2), "Internal error: line [0-9]+ in file 'devsetup'");
}

// Two select fuses at most choose a register's type: a third is a Device
// File Error naming the pin.
TEST(devsetup, register_types_chosen_by_three_select_fuses_are_refused) {
    const device_desc three = read_device_text(
        tiny_device(1, 0, "O T 0 N N 1 N M 3 10 11 12 0 D D D D D D D C 0 -1 0 0 1 -1 S -1 S N"));
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            device_model m;
            build_model(m, three);
        },
        ::testing::ExitedWithCode(1),
        "Device File Error 0045:  Line: 5, pin 1: its register chooses its type by 3 select "
        "fuses; burnmap maps two");
}

TEST(devsetup, xor_outputs_get_a_second_group_after_the_first) {
    device_model m;
    build_model(m, read_device_text(tiny_device(1, 0, "O T 8 N X 2 3 N N")));
    const PT& pt = *m.sig(1)->out->pt;
    ASSERT_NE(pt.xorpt, nullptr);
    // The first group has two rows of 8 fuses from fuse 8, so the second starts at 8 + 16 = 24.
    EXPECT_EQ(fuse_num(m, pt.xorpt->stfuse[0]), 8 + 2 * 8);
    EXPECT_EQ(pt.xorpt->pterm0, 3);
}

TEST(devsetup, fuse_array_index_finds_row_starts) {
    device_model m;
    build_model(m, read_device_text(tiny_device(1, 0, "O T 0 N N 1 N N")));
    // Fuse 16 starts row 2. Fuse 17 lies inside the array but within a row, and 100 lies beyond
    // the array; both end the program, so callers get no error value to test.
    EXPECT_EQ(fuse_array_index(m, 16), 0);
    EXPECT_EXIT(fuse_array_index(m, 17), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(fuse_array_index(m, 100), ::testing::ExitedWithCode(2), "");
}

}  // namespace
