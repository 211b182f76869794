/*
 * Checks the equation file headers by running each writer on a small PLA given as plain text and
 * comparing the whole text it produces, blanks and line breaks included. The fixture reads the
 * PLA, prepares a run for the language and hands both to the writer, which adds to the run's
 * equation text and, for SNAP, to its pin text. Tests that need a device name or a second look at
 * the run set it up themselves. Because the comparisons are exact, any change to a format string
 * or to the wrapping shows up here.
 */
#include "eqnhead.h"

#include "spell_testing.h"

namespace {

// `header` serves tests that need only the text. Through `out` it also hands back a copy of the
// run, for tests that look at more than the equation text.
class eqnhead : public spell_fixture {
protected:
    template <typename Writer>
    std::string header(spell_lang lang, const std::string& plain, Writer write,
                       spell_run* out = nullptr) {
        pla_handle p = make(plain);
        spell_run run = run_for(lang, *p);
        write(run, *p);
        if (out != nullptr) *out = run;
        return run.eqn;
    }
};

TEST_F(eqnhead, writes_the_usage_table_with_and_without_the_off_set) {
    // The three terms give F the column 1, 0, 0 and G.OE the column 0, 1, 0. With type f only the
    // ones count, 1 each; with type fr the zeros count too, 2 each, so the totals are 2 and 4 and
    // the best is 1 + 1 = 2.
    const std::string body = ".ilb A B\n.ob F- G.OE\n.p 3\n11 10\n0- 01\n10 00\n.e\n";
    EXPECT_EQ(header(spell_lang::none, ".i 2\n.o 2\n.type f\n" + body, write_usage_table),
              "\nProduct Term Usage:\n\n"
              "            Terms    Signal                             \n"
              "            -----    ------                             \n"
              "              1     !F                                  \n"
              "              1      G.OE                               \n"
              "\nTotal:        2      (Total assumes no product term sharing)\n");
    EXPECT_EQ(header(spell_lang::none, ".i 2\n.o 2\n.type fr\n" + body, write_usage_table),
              "\nProduct Term Usage:\n\n"
              "          Default  Reverse   Signal                             \n"
              "          Polarity Polarity  Signal                             \n"
              "           ------   ------   ------                             \n"
              "              1        2    !F                                  \n"
              "              1        2     G.OE                               \n"
              "\nTotal:        2        4"
              "\n\nBest Total:      2     (Totals assume no product term sharing)\n");
}

TEST_F(eqnhead, writes_the_pds_pin_list) {
    // Builds a PINS record with n pins P1 to Pn, each numbered by its position.
    auto pins = [](int n) {
        std::string list = "#$ PINS " + std::to_string(n);
        for (int k = 1; k <= n; ++k) list += " P" + std::to_string(k) + ":" + std::to_string(k);
        return list + "\n";
    };
    const std::string cover = ".i 1\n.o 1\n.ilb P1\n.ob P2\n.p 1\n1 1\n.e\n";
    const std::string nodes = "#$ NODES 1 N1:30\n";
    // The first two rows are numbered lists: 18 pins are padded to 20, and a highest pin of 26 is
    // padded to 28, long enough to wrap. The rest are unordered: for plus because B has no number,
    // for pds because of the node, and for vrx and act because of the language.
    const struct {
        spell_lang lang;
        std::string records;
        std::string list;
    } cases[] = {
        {spell_lang::pds, pins(18),
         "\n;PINLIST (Highest pin number = 20)\n"
         "      P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 P11 P12 P13 P14 P15 P16 P17 P18 NC NC \n"},
        {spell_lang::pds, "#$ PINS 2 A:1 B:26\n",
         "\n;PINLIST (Highest pin number = 28)\n"
         "      A NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC NC \n"
         "      NC NC B NC NC \n"},
        {spell_lang::plus, "#$ PINS 2 A:1 B\n",
         "\n;Pins (not in pin number order)\n      A B \n;Nodes\n      \n"},
        {spell_lang::pds, "#$ PINS 2 A:1 B:2\n" + nodes,
         "\n;Pins (not in pin number order)\n      A B \n;Nodes\n      N1 \n"},
        {spell_lang::vrx, "#$ PINS 2 A:1 B:2\n" + nodes,
         "\n;Pins (not in pin number order)\n      A B \n;Nodes\n      N1 \n"},
        {spell_lang::act, "#$ PINS 2 A:1 B:2\n" + nodes,
         "\n;Pins (not in pin number order)\n      A B \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        // The expected title varies because the module name m_1 is fixed up by language: plus
        // keeps the underscore, the other three turn it into X.
        EXPECT_EQ(header(c.lang, c.records + "#$ MODULE m_1\n" + cover, write_pds_header),
                  "\nTITLE " +
                      std::string(c.lang == spell_lang::pds || c.lang == spell_lang::vrx ||
                                          c.lang == spell_lang::act
                                      ? "MX1"
                                      : "M_1") +
                      "\n" + c.list + "\n\n");
    }
}

TEST_F(eqnhead, writes_the_pds_title_and_chip) {
    const std::string plain =
        "#$ TITLE first line\n#$ TITLE second\n#$ JEDECFILE my_chip\n.i 1\n.o 1\n.ilb A\n.ob F\n.p "
        "1\n1 1\n.e\n";
    // The run is filled in by hand because the CHIP line appears only when a device is set. Both
    // names on that line are fixed up: my_chip becomes MYXCHIP and p16l8 becomes P16L8.
    spell_run run;
    run.lang = spell_lang::pds;
    run.device = "p16l8";
    pla_handle p = make(plain);
    write_pds_header(run, *p);
    // With no module the title is NO_NAME, and with no pins the highest number is 0, which selects
    // the unordered form with empty lists. Each title record becomes a comment of its own.
    EXPECT_EQ(run.eqn,
              "\nTITLE NO_NAME\n\nCHIP   MYXCHIP   P16L8;\n"
              "\n;Pins (not in pin number order)\n      \n;Nodes\n      \n"
              "\n;first line\n;second\n\n");
}

TEST_F(eqnhead, passes_plus_properties_through) {
    const std::string plain =
        "#$ PINS 2 A:1 Q:14\n"
        "#$ PROPERTY kelbi equations \"flat\"\n"
        "#$ PROPERTY KELBI keep \"this\"\n"
        "#$ PROPERTY vokmer pass\n"
        "#$ PROPERTY other skipped\n"
        ".i 1\n.o 3\n.ilb A\n.ob Q.J Q.K F\n.p 1\n1 111\n.e\n";
    pla_handle p = make(plain);
    spell_run run = run_for(spell_lang::plus, *p);
    // True because the first kelbi line starts with "equations"; the two lines passed after it do
    // not reset the result. F has no flip-flop extension and so is missing from the emulation
    // nodes.
    EXPECT_TRUE(write_plus_extras(run, *p));
    EXPECT_EQ(run.eqn,
              "\n;Flip Flop Emulation Nodes\n      Q_J Q_K \n\n"
              "\nPIN_ATTRIBUTE EXTERNAL\n      A Q \n\n"
              "equations 'flat'\nkeep 'this'\npass\n\n");

    // Without a PINS record the PIN_ATTRIBUTE section is left out, and a passed line that does not
    // start the equations gives false.
    pla_handle q = make("#$ PROPERTY kelbi keep\n.i 1\n.o 1\n.ilb A\n.ob F\n.p 1\n1 1\n.e\n");
    spell_run other = run_for(spell_lang::plus, *q);
    EXPECT_FALSE(write_plus_extras(other, *q));
    EXPECT_EQ(other.eqn, "\n;Flip Flop Emulation Nodes\n      \n\nkeep\n\n");
}

TEST_F(eqnhead, writes_the_snap_pin_list_and_pin_file) {
    const std::string plain =
        "#$ TITLE pins\n#$ PINS 4 A:1 B:3 Q:14 R:15\n#$ NODES 1 N:30\n"
        ".i 3\n.o 3\n.ilb A B Q\n.ob Q R N\n.p 1\n111 111\n.e\n";
    spell_run run;
    // Q is both an input and an output, hence B; R and the node N are only driven, hence O; A and
    // B are only read, hence I.
    EXPECT_EQ(header(spell_lang::snap, plain, write_snap_header, &run),
              "\"pins\"\n\n@PINLIST\n\n"
              "A                                 I ;\n"
              "B                                 I ;\n"
              "Q                                 B ;\n"
              "R                                 O ;\n"
              "N                                 O ;\n");
    // The pin file skips the unused numbers, and node 30 does not appear since only pins are
    // searched.
    EXPECT_EQ(run.pin, "\nPin1    =A\nPin3    =B\nPin14   =Q\nPin15   =R\n\n");
}

TEST_F(eqnhead, writes_the_morv_header) {
    const std::string plain =
        "#$ MODULE cnt\n#$ TITLE two\n#$ TITLE lines\n#$ JEDECFILE cnt\n"
        "#$ PINS 3 clk:1 q-:14 r+\n#$ NODES 1 n:30\n"
        ".i 1\n.o 1\n.ilb clk\n.ob q\n.p 1\n1 1\n.e\n";
    spell_run run;
    run.lang = spell_lang::morv;
    run.device = "P22V10";
    pla_handle p = make(plain);
    write_morv_header(run, *p);
    // The three pins cover the type rules: clk has no polarity and gets no ISTYPE, q- is inverted,
    // and r+ is buffered but has no number. Pin names are aligned left and node names right.
    EXPECT_EQ(run.eqn,
              "\nMODULE cnt\nTITLE 'two\nlines'\n"
              "    cnt                               DEVICE 'P22V10';\n"
              "    clk                               PIN      1;\n"
              "    q                                 PIN     14 ISTYPE 'invert' ;\n"
              "    r                                 PIN   ISTYPE 'buffer' ;\n\n\n"
              "                                    n NODE    30;\n\n\n");
    // Without any records only the MODULE line is left, as the title, device, pins and nodes are
    // each written only when present.
    EXPECT_EQ(
        header(spell_lang::morv, ".i 1\n.o 1\n.ilb a\n.ob f\n.p 1\n1 1\n.e\n", write_morv_header),
        "\nMODULE no_name\n");
}

TEST_F(eqnhead, writes_the_miseqn_signal_order) {
    const std::string plain = ".i 2\n.o 3\n.ilb A B.FB\n.ob P.X1 P.X2 Q.OE\n.p 1\n11 111\n.e\n";
    // An input keeps its extension, and the two XOR parts of P are told apart by their suffixes.
    EXPECT_EQ(header(spell_lang::miseqn, plain, write_miseqn_header),
              "INORDER = A B.FB ;\nOUTORDER = P.X1 P.X2 Q.OE ;\n");
}

}  // namespace
