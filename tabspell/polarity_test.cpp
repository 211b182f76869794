/*
 * Runs choose_polarity on small PLAs written as text and compares the marks, extension codes and
 * ON-set terms it leaves behind; the last test calls support_count by itself. The helper condenses
 * the changed PLA into a result, and on the way expects type f and an output plane without any
 * '0'. The tables and texts are built so that inputs and terms point different ways or tie, which
 * shows which of them decides.
 */
#include "polarity.h"

#include "spell_testing.h"

namespace {

class polarity : public spell_fixture {
protected:
    // The outputs' marks and the ON-set columns after choose_polarity.
    struct result {
        std::string marks;                 // one digit per output
        std::string codes;                 // one extension code per output, blank separated
        std::vector<std::string> columns;  // per output, the inputs of its '1' terms
    };

    result choose(const std::string& plain, int mode) {
        pla_handle p = make(plain);
        choose_polarity(*p, mode);
        result r;
        for (std::size_t j = 0; j < p->out_signals->size(); ++j) {
            const pla_signal& s = (*p->out_signals)[j];
            // One character per output works for marks of a single digit; a larger value would
            // give some other character.
            r.marks += static_cast<char>('0' + s.polarity);
            r.codes += (j ? " " : "") + std::to_string(s.ext);
            std::string column;
            for (int t = 0; t < p->terms; ++t) {
                if (p->out_plane[static_cast<std::size_t>(t)][j] == '1') {
                    column +=
                        (column.empty() ? "" : " ") + p->in_plane[static_cast<std::size_t>(t)];
                }
                EXPECT_NE(p->out_plane[static_cast<std::size_t>(t)][j], '0');
            }
            r.columns.push_back(column);
        }
        EXPECT_EQ(p->type, pla_type_f);
        return r;
    }
};

TEST_F(polarity, flips_an_output_whose_off_set_is_smaller) {
    const struct {
        const char* what;
        std::string plain;
        // Mode 0 looks at distinct inputs first and at terms on a tie. With 111 against 0-- and
        // 10-, it flips (3 inputs against 2), while mode 1 keeps the ON-set (1 term against 2).
        int mode;
        // A flip turns 0 into 1 and 1 into 2. F.OE- thus ends at 2 with its OFF-set term, while
        // F.OE+ stays at 2 although it has 2 terms against 1.
        std::string marks;
        std::string column;
    } cases[] = {
        {"fewer inputs in the OFF-set",
         ".i 3\n.o 1\n.type fr\n.ilb A B C\n.ob F\n.p 2\n111 1\n0-- 0\n.e\n", 0, "1", "0--"},
        {"equal inputs, 3 against 2 terms",
         ".i 2\n.o 1\n.type fr\n.ilb A B\n.ob F\n.p 5\n11 1\n10 1\n01 1\n00 0\n0- 0\n.e\n", 0, "1",
         "00 0-"},
        {"equal inputs, 2 against 2 terms",
         ".i 2\n.o 1\n.type fr\n.ilb A B\n.ob F\n.p 4\n11 1\n10 1\n01 0\n00 0\n.e\n", 0, "0",
         "11 10"},
        {"type f keeps every ON-set", ".i 3\n.o 1\n.type f\n.ilb A B C\n.ob F\n.p 1\n111 1\n.e\n",
         0, "0", "111"},
        {"mode 1 weighs terms only",
         ".i 3\n.o 1\n.type fr\n.ilb A B C\n.ob F\n.p 3\n111 1\n0-- 0\n10- 0\n.e\n", 1, "0", "111"},
        {"mode 1 turns an inverted enable",
         ".i 1\n.o 1\n.type fr\n.ilb A\n.ob F.OE-\n.p 2\n1 1\n0 0\n.e\n", 1, "2", "0"},
        {"mode 1 keeps a buffered enable",
         ".i 2\n.o 1\n.type fr\n.ilb A B\n.ob F.OE+\n.p 3\n1- 1\n01 1\n00 0\n.e\n", 1, "2",
         "1- 01"},
        {"a lone first half is plain",
         ".i 3\n.o 1\n.type fr\n.ilb A B C\n.ob F.X1\n.p 3\n111 1\n0-- 0\n10- 0\n.e\n", 0, "1",
         "0-- 10-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        result r = choose(c.plain, c.mode);
        EXPECT_EQ(r.marks, c.marks);
        EXPECT_EQ(r.columns[0], c.column);
    }
}

TEST_F(polarity, turns_registers_into_d_outputs) {
    // Q is on an inverted pin; its second XOR half keeps its mark.
    result r = choose(
        "#$ PINS 2 Q-:14 R-:15\n.i 1\n.o 3\n.ilb A\n.ob Q.REG.X1 Q.REG.X2 R.REG\n.p 1\n1 111\n.e\n",
        0);
    EXPECT_EQ(r.codes, "13 13 13");
    // R sits on an inverted pin as well and has no second half, so its single mark becomes 1.
    EXPECT_EQ(r.marks, "101");
}

TEST_F(polarity, weighs_and_turns_xor_pairs_together) {
    // Both halves are cheaper from their OFF-sets: both flip; then the
    // second half's inversion moves onto the first half.
    const std::string plain =
        ".i 3\n.o 2\n.type fr\n.ilb A B C\n.ob P.X1 P.X2\n.p 4\n"
        "0-- 11\n-0- 11\n--0 11\n111 00\n.e\n";
    result r = choose(plain, 0);
    // Both phases use 3 inputs, so 3 terms against 1 decide. Each mark goes from 0 to 1, and
    // moving the inversion turns both again, to 2.
    EXPECT_EQ(r.marks, "22");
    EXPECT_EQ(r.columns[0], "111");
    EXPECT_EQ(r.columns[1], "111");
    // Mode 1 flips each half by its own term counts: the first half only.
    r = choose(".i 1\n.o 2\n.type fr\n.ilb A\n.ob P.X1 P.X2-\n.p 3\n1 10\n0 11\n- 0~\n.e\n", 1);
    // The first half has 2 terms against 1 and goes from 0 to 1; the second ties at 1 against 1
    // and keeps the 1 of its '-'. Moving that inversion then turns both to 2.
    EXPECT_EQ(r.marks, "22");
    EXPECT_EQ(r.columns[0], "-");
    EXPECT_EQ(r.columns[1], "0");
}

TEST_F(polarity, counts_the_support_of_a_phase) {
    pla_handle p =
        make(".i 3\n.o 2\n.type fr\n.ilb A B C\n.ob F G\n.p 3\n1-0 10\n-1- 01\n--1 00\n.e\n");
    std::string buffer(3, '-');
    EXPECT_EQ(support_count(*p, 0, buffer, '1'), 2);
    EXPECT_EQ(support_count(*p, 1, buffer, '1'), 3);  // earlier marks count
    // The OFF-set of F uses B and C alone; the third input is A, still marked by the first call.
    // The order of these calls therefore matters.
    EXPECT_EQ(support_count(*p, 0, buffer, '0'), 3);
}

}  // namespace
