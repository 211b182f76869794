#include "family.h"

#include <gtest/gtest.h>

#include <string>

#include "patch1.h"
#include "polarity.h"
#include "test_support.h"

namespace {

class family : public burnmap_testing::run_fixture {
protected:
    // Pin 23's enable from select multiplexer 13 (fuses 5000 and, with two
    // fuses, 5001; nodes 5 and 6), its register's clock from pin 1's
    // multiplexer, whose first node is pin 1.
    void give_select_muxes(int fuses) {
        device_model& m = run.model;
        OUT& q = *m.sig(23)->out;
        ASSERT_NE(q.ena, nullptr);
        ASSERT_NE(q.reg, nullptr);
        q.ena->enatyp = ena_PAL;
        q.ena->enaNum = 13;
        SIG& e = *m.sig(13);
        e.pinty = pinty_SMUX;
        e.mux = &m.mux_pool.emplace_back();
        e.mux->num_fuses = fuses;
        e.mux->fuse1 = fuse_find_or_add(m, 5000);
        e.mux->fuse2 = fuses == 2 ? fuse_find_or_add(m, 5001) : -1;
        e.mux->node1 = 5;
        e.mux->node2 = fuses == 2 ? 6 : 0;
        q.reg->clk = 1;
        m.sig(1)->mux = &m.mux_pool.emplace_back();
        m.sig(1)->mux->node1 = 1;
    }
    // A fresh run on a PAL22V10 of the register q on pin 23 (clk pin 1, a
    // pin 2): `columns` names one or two output columns, one row each.
    void set_up_register(const std::string& columns, const std::string& rows) {
        restart();
        const int outputs = columns.find(' ') == std::string::npos ? 1 : 2;
        set_up("p22v10", "#$ PINS 3 clk:1 a:2 q:23\n.i 2\n.o " + std::to_string(outputs) +
                             "\n.type f\n.ilb clk a\n.ob " + columns + "\n.p " +
                             std::to_string(outputs) + "\n" + rows + ".e\n");
    }
    // The fix-ups on the run set up, with the family switch `on` set.
    void fix_with(bool family_switches::*on) {
        run.model.fam.*on = true;
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
    }
    // Up to the fix-ups with the family switch `on` set.
    void fix(const char* device_name, const std::string& pla, bool family_switches::*on) {
        restart();
        set_up(device_name, pla);
        fix_with(on);
    }
};

// F9800: pin 1 may clock registers or feed terms, not both; used only in
// .C equations of registered outputs it is no error.
TEST_F(family, f9800_clock_pin) {
    const std::string head = "#$ PINS 4 clk:1 a:2 q:14 y:23\n.i 2\n.type f\n.ilb clk a\n";
    const struct {
        const char* what;
        const char* body;
        bool error;
    } cases[] = {
        {"only as a clock", ".o 2\n.ob q.REG q.C\n.p 2\n-1 10\n1- 01\n.e\n", false},
        {"only as an input", ".o 1\n.ob y\n.p 1\n11 1\n.e\n", false},
        {"clock and input", ".o 3\n.ob q.REG q.C y\n.p 3\n-1 100\n1- 010\n11 001\n.e\n", true},
        {"clock and a register's data", ".o 2\n.ob q.REG q.C\n.p 2\n11 10\n1- 01\n.e\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fix("p22v10", head + c.body, &family_switches::fam_f9800);
        const std::string text = shown();
        EXPECT_EQ(text.find("Logical Error 5124: Cannot use clock pin 1 as both Input and "
                            "Register Clock.") != std::string::npos,
                  c.error)
            << text;
    }
}

// P20XV (the test device tp20xv, its switch from its title): an output
// with an .X2 equation becomes an XOR cell of two 2-term groups from its
// enable row on, its XOR fuse 1619 - (pin - 14) intact and the enable pin
// 13 its enable.
TEST_F(family, p20xv_xor_cell) {
    fix("tp20xv",
        "#$ PINS 3 a:2 b:3 y:19\n.i 2\n.o 2\n.type f\n.ilb a b\n.ob y.X1 y.X2\n.p 2\n"
        "1- 10\n-1 01\n.e\n",
        &family_switches::fam_p20xv);
    EXPECT_EQ(shown(), "");
    const OUT& y = *run.model.sig(19)->out;
    EXPECT_EQ(y.pt->trmtyp, term_XOR);
    EXPECT_EQ(y.pt->pterm0, 2);
    EXPECT_EQ(run.model.fuses[static_cast<std::size_t>(y.pt->stfuse[0])].num, 20 * 40)
        << "the enable row";
    ASSERT_NE(y.pt->xorpt, nullptr);
    EXPECT_EQ(run.model.fuses[static_cast<std::size_t>(y.pt->xorpt->stfuse[0])].num, 22 * 40);
    EXPECT_EQ(fuse(1619 - 5), fuse_INTACT);
    EXPECT_EQ(y.ena->enatyp, ena_PIN);
    EXPECT_EQ(y.ena->enaNum, 13);
    EXPECT_EQ(y.ena->enainv, 1);
    EXPECT_EQ(y.inv->poltyp, pol_INV);
    EXPECT_EQ(run.model.sig(18)->out->pt->trmtyp, term_NORM) << "no .X2: not an XOR cell";
    EXPECT_EQ(fuse(1619 - 4), fuse_UNPROGRAMMED);
}

}  // namespace

namespace {

// E1800 (on a PAL22V10 model given select multiplexers): the enable of pin
// 23 comes from select multiplexer 13, the register's clock from pin 1's
// multiplexer, whose first node is pin 1. A clock that is the dedicated
// pin keeps the dedicated path, counting both negations (a complemented
// literal on a column marked '-'); any other clock needs the product term.
TEST_F(family, e1800_select_multiplexers) {
    const struct {
        const char* what;
        const char* clock;  // the .C column's name and its term's clk literal
        char literal;
        int fuses;  // of the enable's multiplexer
        int node1, num_fuses, enatyp, ena_num;
    } cases[] = {
        {"the clock pin, two fuses", "q.C", '1', 2, 5, 1, ena_PAL, 0},
        {"its complement on a '-' column", "q.C-", '0', 2, 5, 1, ena_PAL, 0},
        {"its complement: the product term", "q.C", '0', 2, 999, 1, ena_PAL, 0},
        {"the clock pin, one fuse", "q.C", '1', 1, 5, 1, ena_PIN, 5},
        {"its complement, one fuse", "q.C", '0', 1, 5, 1, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        set_up("p22v10", std::string("#$ PINS 3 clk:1 a:2 q:23\n.i 2\n.o 2\n.type f\n.ilb clk "
                                     "a\n.ob q.REG ") +
                             c.clock + "\n.p 2\n-1 10\n" + c.literal + "- 01\n.e\n");
        give_select_muxes(c.fuses);
        device_model& m = run.model;
        const OUT& q = *m.sig(23)->out;
        const SIG& e = *m.sig(13);
        fix_with(&family_switches::fam_e1800);
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(e.mux->node1, c.node1);
        EXPECT_EQ(e.mux->num_fuses, c.num_fuses);
        EXPECT_EQ(e.mux->node2, 0);
        if (c.fuses == 2) {
            EXPECT_EQ(m.fuses[static_cast<std::size_t>(e.mux->fuse1)].num, 5001);
        }
        EXPECT_EQ(q.ena->enatyp, c.enatyp);
        if (c.enatyp == ena_PIN) {
            EXPECT_EQ(q.ena->enaNum, c.ena_num);
            EXPECT_EQ(q.ena->enainv, 0);
        }
    }
}

// E0600 and E0900: no clock, or the dedicated clock pin, keeps the
// dedicated enable path (the multiplexer's first node, active high); any
// other clock needs the multiplexer's product term.
TEST_F(family, e0600_select_multiplexers) {
    const struct {
        const char* what;
        const char* columns;
        const char* rows;
        int enatyp;
    } cases[] = {
        {"no clock", "q.REG", "-1 1\n", ena_PIN},
        {"the clock pin", "q.REG q.C", "-1 10\n1- 01\n", ena_PIN},
        {"another pin", "q.REG q.C", "-1 10\n-1 01\n", 7},
        {"a product", "q.REG q.C", "-1 10\n11 01\n", 7},
    };
    for (bool family_switches::*on : {&family_switches::fam_e0600, &family_switches::fam_e0900}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            set_up_register(c.columns, c.rows);
            give_select_muxes(1);
            fix_with(on);
            EXPECT_EQ(shown(), "");
            const ENA& ena = *run.model.sig(23)->out->ena;
            EXPECT_EQ(ena.enatyp, c.enatyp);
            if (c.enatyp == ena_PIN) {
                EXPECT_EQ(ena.enaNum, 5);
                EXPECT_EQ(ena.enainv, 0);
            }
        }
    }
    // An enable that is no select multiplexer.
    restart();
    set_up("p22v10", "#$ PINS 2 a:2 q:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q.REG\n.p 1\n1 1\n.e\n");
    EXPECT_EXIT(
        {
            pla_testing::messages_to_stderr();
            fix_with(&family_switches::fam_e0600);
        },
        ::testing::ExitedWithCode(2),
        "Internal Error 5055: E0600_fixup\\(\\): OE has to be a select mux");
}

// An enable by a pin and a term (PINTerm): the OE equation may be the pin,
// read in the enable's sense (pin 3 enables while low; named -3 while
// high); the other sense is Logical Error 5054. The enable becomes a
// term enable either way.
TEST_F(family, enable_polarity_check) {
    const struct {
        const char* what;
        char literal;  // of pin 3 (e) in the OE row
        int number;    // the enable's pin number
        bool error;
    } cases[] = {
        {"low enables, !e", '0', 3, false},
        {"low enables, e", '1', 3, true},
        {"high enables, e", '1', -3, false},
        {"high enables, !e", '0', -3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        set_up("p22v10", std::string("#$ PINS 3 a:2 e:3 y:23\n.i 2\n.o 2\n.type f\n.ilb a e\n"
                                     ".ob y y.OE\n.p 2\n1- 10\n-") +
                             c.literal + " 01\n.e\n");
        ENA& ena = *run.model.sig(23)->out->ena;
        ena.enatyp = ena_PINTerm;
        ena.enaNum = c.number;
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
        const std::string text = shown();
        EXPECT_EQ(text.find("Logical Error 5054: Polarity of 'y.OE' pin 23 does not match with "
                            "that of the enable") != std::string::npos,
                  c.error)
            << text;
        EXPECT_EQ(ena.enatyp, ena_PAL);
        EXPECT_NE(run.model.sig(3)->sigATT & 0x100, 0);
    }
}

// A D register with a load node (type 0x28): a .CE equation makes the
// output a load register; so does the dedicated clock, whose enable term
// (node in2) is then always true; another clock takes the load node's
// place and the register becomes a plain D register.
TEST_F(family, load_node) {
    const struct {
        const char* what;
        const char* columns;
        const char* rows;
        int regkind, clk, regtyp;
    } cases[] = {
        {"a .CE equation", "q.REG q.CE", "-1 10\n1- 01\n", regtyp_G, 1, regtyp_D | regtyp_G},
        {"no clock", "q.REG", "-1 1\n", regtyp_D, 1, regtyp_D | regtyp_G},
        {"the clock pin", "q.REG q.C", "-1 10\n1- 01\n", regtyp_G, 1, regtyp_D | regtyp_G},
        {"another clock", "q.REG q.C", "-1 10\n-1 01\n", regtyp_D, 22, regtyp_D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_up_register(c.columns, c.rows);
        REG& reg = *run.model.sig(23)->out->reg;
        reg.regtyp = regtyp_D | regtyp_G;
        reg.clk = 1;
        reg.in2 = 22;
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
        EXPECT_EQ(shown(), "");
        int slot = -1;
        const int r = record_of_column(run, run.lists.outputs[0].slot[slot_main], slot);
        ASSERT_GE(r, 0);
        EXPECT_EQ(run.lists.outputs[static_cast<std::size_t>(r)].regkind, c.regkind);
        EXPECT_EQ(reg.clk, c.clk);
        EXPECT_EQ(reg.regtyp, c.regtyp);
    }
}

// E0310: an EP cell's polarity moves onto its register fuses: the first
// (5000 here), two on for a registered output, one more for an active-high
// output ('+' or no mark).
TEST_F(family, e0310_polarity_fuses) {
    const struct {
        const char* what;
        const char* pin;
        const char* column;
        const char* rows;
        int fuse, poltyp, pattern;
    } cases[] = {
        {"combinational, +", "y+:23", "y", "1 1\n", 5001, pol_NORM, 1},
        {"combinational, no mark", "y:23", "y", "1 1\n", 5001, pol_NORM, 1},
        {"combinational, -", "y-:23", "y", "1 1\n", 5000, pol_INV, 1},
        {"registered, +", "y+:23", "y.REG", "1 1\n", 5003, pol_NORM, 2},
        {"registered, -", "y-:23", "y.REG", "1 1\n", 5002, pol_INV, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        set_up("p22v10", std::string("#$ PINS 2 a:2 ") + c.pin +
                             "\n.i 1\n.o 1\n.type f\n.ilb a\n.ob " + c.column + "\n.p 1\n" +
                             c.rows + ".e\n");
        OUT& y = *run.model.sig(23)->out;
        y.inv->poltyp = pol_EP;
        y.reg->regcomfus[0] = fuse_find_or_add(run.model, 5000);
        fix_with(&family_switches::fam_e0310);
        EXPECT_EQ(run.model.fuses[static_cast<std::size_t>(y.reg->regcomfus[0])].num, c.fuse);
        EXPECT_EQ(y.inv->poltyp, c.poltyp);
        EXPECT_EQ(y.inv->inv_aft_fuse, -1);
        EXPECT_EQ(y.reg->regcomPAT[0], c.pattern);
    }
}

// P3081: on the P3081R a combinational output's inverter fuse moves 8
// fuses on (here 5000 to 5008; a registered output's stays); an I/O pin
// read only as an input (22) gets the fuse 16 after its enable fuse
// (5100) blown. A moved fuse beyond the device is a device message.
TEST_F(family, p3081_fuses) {
    const std::string design =
        "#$ PINS 5 clk:1 a:2 y:23 q:21 z:22\n.i 3\n.o 3\n.type f\n.ilb clk a z\n"
        ".ob y q.REG q.C\n.p 3\n-1- 100\n--1 010\n1-- 001\n.e\n";
    auto prepare = [&](std::int32_t inverter) {
        restart();
        set_up("p22v10", design);
        device_model& m = run.model;
        m.type_name = "P3081R";
        m.sig(23)->out->inv->inv_bfr_fuse = fuse_find_or_add(m, inverter);
        m.sig(21)->out->inv->inv_bfr_fuse = fuse_find_or_add(m, 5050);
        m.sig(22)->out->ena->enafuse = fuse_find_or_add(m, 5100);
    };
    prepare(5000);
    fix_with(&family_switches::fam_p3081);
    EXPECT_EQ(shown(), "");
    const device_model& m = run.model;
    EXPECT_EQ(m.fuses[static_cast<std::size_t>(m.sig(23)->out->inv->inv_bfr_fuse)].num, 5008);
    EXPECT_EQ(m.fuses[static_cast<std::size_t>(m.sig(21)->out->inv->inv_bfr_fuse)].num, 5050);
    EXPECT_EQ(fuse(5116), fuse_BLOWN);

    EXPECT_EXIT(
        {
            prepare(5825);
            pla_testing::messages_to_stderr();
            fix_with(&family_switches::fam_p3081);
        },
        ::testing::ExitedWithCode(1),
        "Device File Error 0047: .*a P3081R device by its title, but the inverter fuse of pin 23 "
        "would be fuse 5833, outside its 5828 fuses");
}

// E1800: a registered output without a clock equation.
TEST_F(family, e1800_register_without_clock) {
    fix("p22v10", "#$ PINS 2 a:2 q:23\n.i 1\n.o 1\n.type f\n.ilb a\n.ob q.REG\n.p 1\n1 1\n.e\n",
        &family_switches::fam_e1800);
    EXPECT_NE(shown().find("Logical Error 5094: q.D requires a clock equation"), std::string::npos);
}

}  // namespace

namespace {

class sv8 : public family {
protected:
    // The SV8 step on `device_name`, each output's second register fuse
    // given as fuse 5000 + pin (the model has it only for SV8 titles).
    void run_sv8(const char* device_name, const std::string& pla, bool to_stderr = false) {
        restart();
        if (to_stderr) pla_testing::messages_to_stderr();
        set_up(device_name, pla);
        device_model& m = run.model;
        for (const output_signal& r : run.lists.outputs) {
            REG* reg = m.sig(r.pin)->out->reg;
            ASSERT_NE(reg, nullptr);
            reg->regcomfus[1] = fuse_find_or_add(m, 5000 + r.pin);
        }
        m.fam.fam_p16sv8 = true;
        pin_check(run);
        choose_polarities(run);
        premapping_pass(run);
        model_fixup(run);
    }
};

const char* const sv8_design =
    "#$ PINS 4 clk:1 a:2 q:23 y:22\n.i 2\n.o 3\n.type f\n.ilb clk a\n.ob q.REG q.C y\n.p 3\n"
    "-1 100\n1- 010\n11 001\n.e\n";

// SV8 on a 24-pin device: a D output is enabled by pin 13 (active low),
// its second register fuse blown; the global fuse 3192 is blown and pins
// 13 and 1 become the enable and clock pins; a combinational output's
// second fuse is intact.
TEST_F(sv8, d_outputs_take_the_enable_pin) {
    run_sv8("p22v10", sv8_design);
    EXPECT_EQ(shown(), "");
    const OUT& q = *run.model.sig(23)->out;
    EXPECT_EQ(q.ena->enatyp, ena_PIN);
    EXPECT_EQ(q.ena->enaNum, 13);
    EXPECT_EQ(q.ena->enainv, 1);
    EXPECT_EQ(fuse(5023), fuse_BLOWN);
    EXPECT_EQ(fuse(5022), fuse_INTACT);
    EXPECT_EQ(fuse(3192), fuse_BLOWN);
    EXPECT_EQ(run.model.sig(13)->pinty, pinty_ENAPIN);
    EXPECT_EQ(run.model.sig(1)->pinty, pinty_CLOCK);
}

// Without D outputs only the second register fuses change.
TEST_F(sv8, without_d_outputs) {
    const std::string comb =
        "#$ PINS 2 a:2 y:22\n.i 1\n.o 1\n.type f\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n";
    set_up("p22v10", comb);
    const int enable_kind = run.model.sig(13)->pinty, clock_kind = run.model.sig(1)->pinty;
    run_sv8("p22v10", comb);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(fuse(5022), fuse_INTACT);
    EXPECT_EQ(fuse(3192), fuse_UNPROGRAMMED);
    EXPECT_EQ(run.model.sig(13)->pinty, enable_kind);
    EXPECT_EQ(run.model.sig(1)->pinty, clock_kind);
}

// On a 20-pin device the global fuse is 2616: a device of 2194 fuses
// carrying an SV8 title ends with a device message naming the fuse.
TEST_F(sv8, global_fuse_outside_the_device) {
    EXPECT_EXIT(
        {
            run_sv8("p16v8r",
                    "#$ PINS 3 clk:1 a:2 q:19\n.i 2\n.o 2\n.type f\n.ilb clk a\n.ob q.REG q.C\n"
                    ".p 2\n-1 10\n1- 01\n.e\n",
                    true);
        },
        ::testing::ExitedWithCode(1),
        "Device File Error 0047: .*an SV8 device by its title, but the global register fuse "
        "would be fuse 2616, outside its 2194 fuses");
}

}  // namespace

namespace {

// P333 (a 28-pin PAL titled P333, each macrocell pin given a feedback
// record): macrocell pins 3, 4, 5, 6, 7, 9, 10, 11, 18, 19, 20, 23-27 in a
// ring, each able to borrow the next one's feedback path.
class p333 : public family {
protected:
    // Pins 1 and 2 inputs, 14 GND, 28 VCC, the others I/O cells of one row.
    static std::string device() {
        std::string records;
        int column = 0, row = 0;
        for (int pin = 1; pin <= 28; ++pin) {
            if (pin == 14) {
                records += "G\n";
            } else if (pin == 28) {
                records += "V\n";
            } else if (pin <= 2) {
                records +=
                    "I " + std::to_string(column) + " " + std::to_string(column + 1) + " N\n";
                column += 2;
            } else {
                records += "P " + std::to_string(column) + " " + std::to_string(column + 1) +
                           " N T " + std::to_string(row * 52) + " N N 1 N N\n";
                column += 2;
                ++row;
            }
        }
        return "'P333'\n2\nPAL\n" + std::to_string(row * 52) + "\n1\n0 " +
               std::to_string(row * 52 - 1) + " " + std::to_string(row) + " 52 P\n0\n28 0 0\n" +
               records;
    }
    void check(const std::string& pla) {
        restart();
        set_up_text(device(), pla);
        device_model& m = run.model;
        for (int pin : {3, 4, 5, 6, 7, 9, 10, 11, 18, 19, 20, 23, 24, 25, 26, 27}) {
            SIG& s = *m.sig(pin);
            if (s.in == nullptr) s.in = &m.in_pool.emplace_back();
            s.in->posoff = 2 * pin;
            s.in->negoff = 2 * pin + 1;
            if (s.fb == nullptr) s.fb = &m.fb_pool.emplace_back();
            s.fb->fbfuse[0] = fuse_find_or_add(m, 6000 + 2 * pin);
            (void)fuse_find_or_add(m, 6001 + 2 * pin);  // its partner
        }
        p333_feedback_check(run);
    }
    // The PLA: outputs on `pins`, read back by the inputs `feedback`.
    static std::string design(const std::string& pins, const std::string& inputs,
                              const std::string& outputs, int n_in, int n_out,
                              const std::string& rows, int n_rows) {
        return "#$ PINS " + pins + "\n.i " + std::to_string(n_in) + "\n.o " +
               std::to_string(n_out) + "\n.type f\n.ilb " + inputs + "\n.ob " + outputs + "\n.p " +
               std::to_string(n_rows) + "\n" + rows + ".e\n";
    }
    int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// Pin 3 wants its pin and its register fed back, pin 4 its register: the
// conflict is raised in each of the two passes; pin 3 takes pin 4's path.
TEST_F(p333, conflict_raised_in_both_passes) {
    check(design("3 a:1 q3:3 q4:4", "a q3 q3.FB q4.FB", "q3 q4", 4, 2,
                 "1--- 10\n-11- 10\n---1 01\n", 3));
    const std::string text = shown();
    EXPECT_EQ(count(text, "Logical Error 5123: Adjacent feedback conflict on pin 4"), 2) << text;
    EXPECT_EQ(count(text, "Logical Error 5000: Two signals need the same feedback path"), 2);
    const SIG& q3 = *run.model.sig(3);
    EXPECT_EQ(q3.in->posoff, 8) << "pin 4's path";
    EXPECT_EQ(q3.fb->fbtyp, fb_0_2_PQ);
    EXPECT_EQ(fuse(6006), fuse_BLOWN);
    EXPECT_EQ(fuse(6007), fuse_INTACT);
    EXPECT_EQ(run.model.sig(4)->fb->fbtyp, fb_0_0_Q);
    EXPECT_EQ(run.model.sig(4)->in->posoff, -1);
}

// The same between the last macrocell (27) and the first (3): raised once,
// in the second pass.
TEST_F(p333, conflict_across_the_ring_raised_once) {
    check(design("3 a:1 q27:27 q3:3", "a q27 q27.FB q3.FB", "q27 q3", 4, 2,
                 "1--- 10\n-11- 10\n---1 01\n", 3));
    const std::string text = shown();
    EXPECT_EQ(count(text, "Logical Error 5123: Adjacent feedback conflict on pin 3"), 1) << text;
    EXPECT_EQ(count(text, "Logical Error 5000:"), 1);
}

}  // namespace
