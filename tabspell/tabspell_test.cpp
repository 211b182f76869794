#include "tabspell.h"

#include <algorithm>

#include "spell_testing.h"

namespace {

class driver : public spell_fixture {};

TEST_F(driver, orders_outputs_by_signal) {
    const struct {
        std::string outputs;
        std::vector<int> order;
    } cases[] = {
        // The register equation comes first, then the signal's controls.
        {"Q.C Q.OE Q.D", {2, 0, 1}},
        {"A.OE B A", {1, 2, 0}},
        // An XOR pair stays together, also with its second half at index 0.
        {"P.X2 P.X1 Q", {1, 0, 2}},
        {"Q.OE.X1 Q.C Q.OE.X2 Q.T", {3, 0, 2, 1}},
        // A second half without its first half is written alone.
        {"R.X2 Q", {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        int n = 1 + static_cast<int>(std::count(c.outputs.begin(), c.outputs.end(), ' '));
        std::string plain = ".i 1\n.o " + std::to_string(n) + "\n.ilb A\n.ob " + c.outputs +
                            "\n.p 1\n1 " + std::string(static_cast<std::size_t>(n), '1') + "\n.e\n";
        pla_handle p = make(plain);
        EXPECT_EQ(run_for(spell_lang::none, *p).order, c.order);
    }
}

TEST_F(driver, fixes_names_for_pds_and_snap) {
    const std::string plain =
        "#$ PINS 2 in_a:1 out_b:14\n.i 1\n.o 1\n.ilb in_a\n.ob out_b\n.p 1\n1 1\n.e\n";
    bool ok = false;
    EXPECT_EQ(sections(spell_lang::pds, plain, &ok),
              "\nTITLE NO_NAME\n\n;PINLIST (Highest pin number = 20)\n"
              "      INXA NC NC NC NC NC NC NC NC NC NC NC NC OUTXB NC NC NC NC NC NC \n\n\n"
              "EQUATIONS\n\nOUTXB = (INXA);\n");
    EXPECT_TRUE(ok);
    // plus raises the case of its header texts only.
    std::string plus = sections(spell_lang::plus, "#$ MODULE m_x\n" + plain, &ok);
    EXPECT_NE(plus.find("\nTITLE M_X\n"), std::string::npos);
    EXPECT_NE(plus.find("\nout_b = (in_a);\n"), std::string::npos);
}

TEST_F(driver, refuses_names_that_the_fix_up_makes_equal) {
    const std::string plain = ".i 2\n.o 1\n.ilb A_B AXB\n.ob F\n.p 1\n11 1\n.e\n";
    bool ok = true;
    EXPECT_EQ(sections(spell_lang::snap, plain, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown(), "Logical Error 8011: signal names A_B and AXB are both written as AXB\n");
    // MORV-HDL keeps the names as they are.
    EXPECT_NE(sections(spell_lang::morv, plain, &ok).find("\nF = (A_B & AXB);\n"),
              std::string::npos);
    EXPECT_TRUE(ok);
}

}  // namespace
