/*
 * Checks the equation writer by comparing its whole output text, blanks and line breaks included.
 * Each test describes a small PLA as plain text, has it written in one or more languages and
 * compares the run's buffer with the expected equations. Refused extensions are checked through
 * the return value and the reported messages as well. Because the comparison is exact, a change to
 * spacing, wrapping or output order shows up in several tests at once.
 */
#include "eqnwrite.h"

#include <sstream>

#include "spell_testing.h"

namespace {

class eqnwrite : public spell_fixture {
protected:
    /// The equations of `plain` in `lang` (phase '1'); `ok` as for sections.
    std::string equations(spell_lang lang, const std::string& plain, bool* ok = nullptr,
                          char phase = '1') {
        // The PLA is built anew on each call. Writing may change output records (a .LE becomes
        // .LH), and that must not carry over into the next language.
        pla_handle p = make(plain);
        spell_run run = run_for(lang, *p);
        bool done = write_equations(run, *p, phase);
        if (ok != nullptr) *ok = done;
        return run.eqn;
    }
};

// The row "1-0" reads as A and not C, the row "-11" as B and C, so both a skipped input and a
// negated one occur.
const std::string two_terms =
    ".i 3\n.o 1\n.ilb A B C\n.ob F\n.p 2\n"
    "1-0 1\n-11 1\n.e\n";

// The second term starts on a new line with four blanks, and the OR operator brings its own
// leading blank, hence five before the sign.
TEST_F(eqnwrite, writes_terms_with_the_operators_of_each_language) {
    const struct {
        spell_lang lang;
        std::string text;
    } cases[] = {
        {spell_lang::pds, "\nF = (A * /C\n     + B * C);\n"},
        {spell_lang::none, "\nF = (A & !C\n     # B & C);\n"},
        {spell_lang::morv, "\nF = (A & !C\n     # B & C);\n"},
        {spell_lang::miseqn, "\nF = (A * !C\n     + B * C);\n"},
        {spell_lang::snap, "\nF = (A * /C\n     + B * C);\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(spell_lang_keyword(c.lang));
        EXPECT_EQ(equations(c.lang, two_terms), c.text);
    }
}

// The only term has no literal and drives T alone. T is therefore the constant one, while E has no
// term and is the constant zero. snap uses its digits, as it is not PDS-like, although it shares
// the PDS operators.
TEST_F(eqnwrite, writes_constants_for_empty_and_full_covers) {
    const std::string plain =
        ".i 2\n.o 2\n.ilb A B\n.ob E T\n.p 1\n"
        "-- 01\n.e\n";
    EXPECT_EQ(equations(spell_lang::none, plain), "\nE = (0);\n\nT = (1);\n");
    EXPECT_EQ(equations(spell_lang::pds, plain), "\nE = (GND);\n\nT = (VCC);\n");
    EXPECT_EQ(equations(spell_lang::snap, plain), "\nE = (0);\n\nT = (1);\n");
}

// Q sits on an inverted pin but has no mark of its own, F has a mark, and G has neither. The type
// fr makes the zeros an OFF-set, so the same PLA serves both phases.
TEST_F(eqnwrite, negates_complemented_outputs_and_the_off_set) {
    const std::string plain =
        "#$ PINS 2 Q-:14 F:15\n"
        ".i 2\n.o 3\n.type fr\n.ilb A B\n.ob Q.D F- G\n.p 2\n"
        "1- 110\n0- 001\n.e\n";
    // A .D output of an inverted pin is pin-to-pin in PDS: negated.
    EXPECT_EQ(equations(spell_lang::pds, plain), "\n/Q := (A);\n\n/F = (A);\n\nG = (/A);\n");
    // vrx and act negate the right-hand side.
    EXPECT_EQ(equations(spell_lang::vrx, plain), "\nQ := /(A);\n\nF = /(A);\n\nG = (/A);\n");
    // In phase '0' the mark of F and the OFF-set cancel, so F is written without a NOT, while the
    // unmarked Q and G gain one. Q keeps its .D here and the pin does not matter, since this
    // language is not PDS-like.
    EXPECT_EQ(equations(spell_lang::none, plain, nullptr, '0'),
              "\n!Q.D = (!A);\n\nF = (!A);\n\n!G = (A);\n");
}

// The extension sits on the input, so a refusal happens inside the sum. The text then ends at "(",
// because the lookup comes before the name is written. The act case shows that a warning leaves
// the result true.
TEST_F(eqnwrite, spells_or_refuses_dot_extensions) {
    const struct {
        spell_lang lang;
        std::string ext;  // of input I
        std::string text;
        std::string shown;
        bool ok;
    } cases[] = {
        {spell_lang::pds, ".FB", "\nF = (I);\n", "", true},
        {spell_lang::morv, ".FB", "\nF = (I.FB);\n", "", true},
        {spell_lang::act, ".CE", "\nF = (I.CE);\n",
         "Warning 8006: dot extension .CE is not allowed in ACT PDS\n", true},
        {spell_lang::pds, ".CE", "\nF = (I.CE);\n", "", true},
        {spell_lang::pds, ".FC", "\nF = (",
         "Logical Error 8006: dot extension .FC has no equivalent in PDS\n", false},
        {spell_lang::plus, ".ASYNC", "\nF = (",
         "Logical Error 8006: dot extension .ASYNC has no equivalent in PDS\n", false},
        {spell_lang::snap, ".LE", "\nF = (",
         "Logical Error 8007: dot extension .LE has no equivalent in SNAP\n", false},
        {spell_lang::snap, ".SYNC", "\nF = (",
         "Logical Error 8007: dot extension .SYNC has no equivalent in SNAP\n", false},
        {spell_lang::miseqn, ".BLIF", "\nF = (I.BLIF);\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(spell_lang_keyword(c.lang)) + c.ext);
        bool ok = false;
        std::string plain = ".i 1\n.o 1\n.ilb I" + c.ext + "\n.ob F\n.p 1\n1 1\n.e\n";
        EXPECT_EQ(equations(c.lang, plain, &ok), c.text);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(shown(), c.shown);
    }
}

// The expected text starts with Q.REG, the fourth output of the PLA: equations follow the run's
// order, not the column order. .REG is written with ":=" in all three languages, .STATE only in
// pds; snap spells it .D.
TEST_F(eqnwrite, spells_output_extensions_per_language) {
    const std::string plain =
        ".i 1\n.o 5\n.ilb A\n.ob Q.OE Q.AR Q.C Q.REG Q.STATE\n.p 1\n1 11111\n.e\n";
    EXPECT_EQ(equations(spell_lang::pds, plain),
              "\nQ := (A);\n\nQ.TRST = (A);\n\nQ.RSTF = (A);\n\nQ.CLKF = (A);\n\nQ := (A);\n");
    EXPECT_EQ(equations(spell_lang::snap, plain),
              "\nQ := (A);\n\nQ.OE = (A);\n\nQ.RST = (A);\n\nQ.CLK = (A);\n\nQ.D = (A);\n");
    EXPECT_EQ(equations(spell_lang::morv, plain),
              "\nQ := (A);\n\nQ.OE = (A);\n\nQ.AR = (A);\n\nQ.C = (A);\n\nQ.STATE = (A);\n");
}

// The column reaches 69 after the fourth "&". ECHO_SIGNAL would make it 80, so the break comes
// before that name and after the operator, which leaves a blank at the end of the first line.
TEST_F(eqnwrite, breaks_long_lines_after_column_75) {
    const std::string plain =
        ".i 6\n.o 1\n.ilb ALPHA_SIGNAL BRAVO_SIGNAL CHARLIE_SIGNAL DELTA_SIGNAL ECHO_SIGNAL "
        "FOXTROT\n"
        ".ob OUT\n.p 1\n111111 1\n.e\n";
    EXPECT_EQ(equations(spell_lang::morv, plain),
              "\nOUT = (ALPHA_SIGNAL & BRAVO_SIGNAL & CHARLIE_SIGNAL & DELTA_SIGNAL & \n"
              "      ECHO_SIGNAL & FOXTROT);\n");
}

// The first half is written first even though its column comes second. Languages that join the
// pair put the NOT after the XOR operator, while miseqn and plus write two equations and can
// negate on the left.
TEST_F(eqnwrite, joins_the_halves_of_xor_pairs) {
    // The second half is at index 0; its mark negates it after the operator.
    const std::string pair = ".i 2\n.o 2\n.ilb A B\n.ob P.X2- P.X1\n.p 2\n1- 01\n-1 10\n.e\n";
    EXPECT_EQ(equations(spell_lang::morv, pair), "\nP = (A)\n $ !(B);\n");
    EXPECT_EQ(equations(spell_lang::pds, pair), "\nP = (A)\n :+: /(B);\n");
    EXPECT_EQ(equations(spell_lang::miseqn, pair), "\nP.X1 = (A);\n\n!P.X2 = (B);\n");
    EXPECT_EQ(equations(spell_lang::plus, pair),
              "\nP := P.D1 XOR P.D2\n\nP.D1 = (A);\n\n/P.D2 = (B);\n");
    const std::string enable =
        ".i 2\n.o 2\n.ilb A B\n.ob Q.OE.X1 Q.OE.X2\n.p 2\n1- 10\n-1 01\n.e\n";
    EXPECT_EQ(equations(spell_lang::morv, enable), "\nQ.OE = (A)\n $ (B);\n");

    // A half without its partner is a whole equation; an enable keeps its
    // extension.
    const std::string lone =
        ".i 2\n.o 3\n.ilb A B\n.ob P.X1 R.X2 Q.OE.X1\n.p 2\n1- 101\n-1 010\n.e\n";
    EXPECT_EQ(equations(spell_lang::morv, lone), "\nP = (A);\n\nR = (B);\n\nQ.OE = (A);\n");
    EXPECT_EQ(equations(spell_lang::plus, lone), "\nP = (A);\n\nR = (B);\n\nQ.TRST = (A);\n");
}

// The S and J outputs bring the combined equations, and the separate ones for S, R, J and K
// follow. Only S is on an inverted pin, which shows as "/S" there; K has a blank in that place.
TEST_F(eqnwrite, writes_t_sr_and_jk_flip_flops_as_d_registers) {
    const std::string plain =
        "#$ PINS 3 Q:14 S-:15 K:16\n"
        ".i 2\n.o 5\n.ilb A B\n.ob Q.T S.S S.R K.J K.K\n.p 2\n1- 10101\n-1 01010\n.e\n";
    EXPECT_EQ(equations(spell_lang::pds, plain),
              ";\n;T flip-flop equation converted to D flip-flop...\n"
              "\nQ := Q :+: (A);\n"
              ";\n;SR f/f equation converted to D f/f...\n/S :=(S * /S_R + S_S);\n"
              "\nS_S = (B);\n\nS_R = (A);\n"
              ";\n;JK f/f equation converted to D f/f...\n K :=(K_J * /K + /K_K * K);\n"
              "\nK_J = (B);\n\nK_K = (A);\n");

    // The three terms cover the three plus forms: T without a term, T true for all inputs, and T
    // depending on A. In the first two the sum ends inside the comment.
    const struct {
        std::string terms;
        std::string text;
    } plus_cases[] = {
        {"1- 0\n", "\nQ := Q\n;Note .T is (GND);\n"},
        {"-- 1\n", "\nQ := !Q\n;Note .T is (VCC);\n"},
        {"1- 1\n", "\nQ := Q.D1 XOR Q.D2\n\nQ.D2 = Q\n\nQ.D1 = (A);\n"},
    };
    const std::string notes = ";\n;T flip-flop equation converted to D flip-flop...\n";
    for (const auto& c : plus_cases) {
        SCOPED_TRACE(c.terms);
        std::string t = ".i 2\n.o 1\n.ilb A B\n.ob Q.T\n.p 1\n" + c.terms + ".e\n";
        EXPECT_EQ(equations(spell_lang::plus, t), notes + c.text);
    }
}

TEST_F(eqnwrite, writes_latches_with_their_enable) {
    const std::string plain = ".i 2\n.o 2\n.ilb A G\n.ob Q.D Q.LE\n.p 2\n1- 10\n-1 01\n.e\n";
    // The PLA is kept in a variable here, unlike in the other tests, because its records are
    // examined after the run.
    pla_handle p = make(plain);
    spell_run run = run_for(spell_lang::pds, *p);
    ASSERT_TRUE(write_equations(run, *p, '1'));
    // The .LE enable becomes an active-high .LH, written negated.
    EXPECT_EQ(run.eqn, "\nQ *= (A);\n\n/Q.CLKF = (G);\n");
    EXPECT_EQ((*p->out_signals)[1].ext, pla_ext_lh);
    EXPECT_EQ((*p->out_signals)[1].polarity, pla_pol_minus);
    // The same text in a language that is not PDS-like leaves the enable as .LE, and Q.D stays a
    // plain equation.
    EXPECT_EQ(equations(spell_lang::morv, plain), "\nQ.D = (A);\n\nQ.LE = (G);\n");
}

TEST_F(eqnwrite, writes_comments_in_each_language) {
    const struct {
        spell_lang lang;
        const char* text;
    } cases[] = {
        {spell_lang::none, "Note - x\n"}, {spell_lang::morv, "\"x\n"},
        {spell_lang::pds, ";x\n"},        {spell_lang::plus, ";x\n"},
        {spell_lang::snap, "\"x\"\n"},    {spell_lang::miseqn, "#x\"\n"},
    };
    // write_comment needs only the language and the text buffer, so a bare run without a PLA is
    // enough.
    for (const auto& c : cases) {
        spell_run run;
        run.lang = c.lang;
        write_comment(run, "x");
        EXPECT_EQ(run.eqn, c.text);
    }
}

}  // namespace
