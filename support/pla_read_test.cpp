// Tests of the PLA file reader.
#include "pla.h"

#include "exit_catcher.h"
#include "pla_testing.h"

using namespace pla_testing;

namespace {

// Feeds PLA texts to the reader and checks the record it builds, the messages it gives, or the
// exit it ends in. Texts that should load go mostly through read_plain, and shown() then gives the
// messages collected since the last check. Texts that must be refused run in death tests, which
// expect exit code 2 and match a pattern against standard error. The text below is shared by three
// tests: the full read, the read of the records alone, and the cutting of the file at every byte.
// Changing a row or a record here changes the values expected there.
const char* const sample =
    "#$ TOOL VY-MORV 4.30\n"
    "#$ DATE Sat Jan  1 00:00:00 2000\n"
    "#$ TITLE first line\n"
    "#$ TITLE second line\n"
    "#$ PROPERTY p1\n"
    "#$ MODULE cnt\n"
    "#$ DEVICE P22V10\n"
    "#$ JEDECFILE cnt.jed\n"
    "#$ UNKNOWN word\n"
    "#$ PINS 3 clk:1 q0.Q-:14 en\n"
    "#$ NODES 1 n1.FB+\n"
    "#$ FLIPFLOPS 2 q0:REG_D q1:REG_JK\n"
    "#$ STATEBITS 2 q0 q1\n"
    "#$ STATEBITS 1 s\n"
    "# a plain comment\n"
    ".i 3 \n"
    ".o 2 \n"
    ".type fr\n"
    ".ilb clk q0.Q en\n"
    ".ob q0.D q1.OE.X2+\n"
    "#.phase 01\n"
    ".phase 10\n"
    ".p 4\n"
    "01- 10\n"
    "1-0 0-\n"
    "-2- 4~\n"
    "11| 01\n"
    ".e\n";

using pla_read_test = pla_fixture;

// Checks the whole sample field by field. Line texts such as TOOL and TITLE keep their line end,
// while one-word records such as MODULE and DEVICE hold the bare word. The UNKNOWN record must
// pass without a message.
TEST_F(pla_read_test, reads_records_signals_and_terms) {
    pla_handle p = read_plain(sample);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(p->inputs, 3);
    EXPECT_EQ(p->outputs, 2);
    EXPECT_EQ(p->rows, 4);
    EXPECT_EQ(p->terms, 4);
    EXPECT_EQ(p->type, pla_type_fr);
    EXPECT_EQ(p->tool, "VY-MORV 4.30\n");
    EXPECT_EQ(p->date, "Sat Jan  1 00:00:00 2000\n");
    EXPECT_EQ(p->title, "first line\nsecond line\n");
    EXPECT_EQ(p->property, "p1\n");
    EXPECT_EQ(p->module, "cnt");
    EXPECT_EQ(p->device, "P22V10");
    EXPECT_EQ(p->jedecfile, "cnt.jed");
    EXPECT_FALSE(p->fusefile);
    // The counts are asserted rather than expected, so the test stops here instead of indexing
    // entries that do not exist.
    ASSERT_EQ(p->pins, 3);
    EXPECT_EQ(p->pin_signals[0].name, "clk");
    EXPECT_EQ(p->pin_signals[0].pin, 1);
    EXPECT_EQ(p->pin_signals[1].ext, pla_ext_q);
    EXPECT_EQ(p->pin_signals[1].polarity, pla_pol_minus);
    EXPECT_EQ(p->pin_signals[1].pin, 14);
    ASSERT_EQ(p->nodes, 1);
    EXPECT_EQ(p->node_signals[0].ext, pla_ext_fb);
    EXPECT_EQ(p->node_signals[0].polarity, pla_pol_plus);
    ASSERT_EQ(p->flipflops, 2);
    EXPECT_EQ((*p->ff_signals)[1].regtype, pla_reg_jk);
    ASSERT_EQ(p->statebits.size(), 2u);
    // Two STATEBITS lines give two separate groups in file order; the second does not replace or
    // extend the first.
    EXPECT_EQ(p->statebits[0].names, (std::vector<std::string>{"q0", "q1"}));
    EXPECT_EQ(p->statebits[1].names, (std::vector<std::string>{"s"}));
    ASSERT_TRUE(p->out_signals);
    EXPECT_EQ((*p->out_signals)[1].ext, pla_ext_oe);
    EXPECT_EQ((*p->out_signals)[1].xnum, 2);
    // ".phase" and "#.phase" fill different fields, so the sample gives them opposite values to
    // show a mix-up.
    EXPECT_EQ(p->phase, "10");
    EXPECT_EQ(p->hash_phase, "01");
    // Input marks are normalised while reading: '2' and '|' are both stored as '-', so "-2-"
    // becomes "---" and "11|" becomes "11-".
    EXPECT_EQ(p->in_plane, (std::vector<std::string>{"01-", "1-0", "---", "11-"}));
    // In the outputs '4' is stored as '1', so "4~" becomes "1~". The '0' and '-' marks stay as
    // written because the type is fr.
    EXPECT_EQ(p->out_plane, (std::vector<std::string>{"10", "0-", "1~", "01"}));
    // Usage: inputs count 0 and 1, outputs count 1 (and 4) and 0.
    const auto& in = *p->in_signals;
    // Column 0 holds 0, 1, -, 1 and so counts 3; column 1 holds 1, -, -, 1 for 2; column 2 holds
    // only one 0.
    EXPECT_EQ(in[0].usage, 3);
    EXPECT_EQ(in[1].usage, 2);
    EXPECT_EQ(in[2].usage, 1);
    const auto& out = *p->out_signals;
    // Output column 0 holds 1, 0, 1, 0, giving two ones and two zeros. Column 1 holds 0, -, ~, 1,
    // giving one of each, since '-' and '~' are not counted.
    EXPECT_EQ(out[0].usage, 2);
    EXPECT_EQ(out[0].usage_zero, 2);
    EXPECT_EQ(out[1].usage, 1);
    EXPECT_EQ(out[1].usage_zero, 1);
}

// Reads the same text through pla_read_comments, which fills in the "#$" records but leaves the
// dot lines and terms alone. The sizes therefore stay 0 although the text has ".i 3" and ".o 2".
TEST_F(pla_read_test, comments_only) {
    temp_file f = scrambled(sample);
    pla_handle p = pla_read_comments(f.get(), "test.pla");
    EXPECT_EQ(p->inputs, 0);
    EXPECT_EQ(p->outputs, 0);
    EXPECT_EQ(p->terms, 0);
    EXPECT_TRUE(p->in_plane.empty());
    EXPECT_FALSE(p->in_signals);
    // "#.phase" also begins with '#', yet it is not among the records this call keeps.
    EXPECT_FALSE(p->hash_phase);
    EXPECT_EQ(p->pins, 3);
    EXPECT_EQ(p->flipflops, 2);
    EXPECT_EQ(p->statebits.size(), 2u);
    EXPECT_EQ(p->title, "first line\nsecond line\n");
    EXPECT_EQ(p->device, "P22V10");
}

// With type fd an output '0' is stored as '~' and not counted as a zero, so "04" becomes "~1".
// With type fr the '0' is kept and raises usage_zero.
TEST_F(pla_read_test, type_decides_what_an_output_zero_means) {
    pla_handle fd = read_plain(".i 2\n.o 2\n.type fd\n.ilb a b\n.ob x y\n01 04\n.e\n");
    EXPECT_EQ(fd->out_plane[0], "~1");
    EXPECT_EQ((*fd->out_signals)[0].usage_zero, 0);
    EXPECT_EQ((*fd->out_signals)[1].usage, 1);
    pla_handle fr = read_plain(".i 2\n.o 2\n.type fr\n.ilb a b\n.ob x y\n01 0-\n.e\n");
    EXPECT_EQ(fr->out_plane[0], "0-");
    EXPECT_EQ((*fr->out_signals)[0].usage_zero, 1);
    // Checked once at the end, so it covers both reads.
    EXPECT_EQ(shown(), "");
}

// A line end between the input and the output part is tolerated with a warning: "01" and "1~" on
// two lines make one term. A line end inside the input part is a fatal error instead, as the 0086
// cases further down show.
TEST_F(pla_read_test, a_term_over_two_lines_is_one_term_with_a_warning) {
    pla_handle p = read_plain(".i 2\n.o 2\n.ilb a b\n.ob x y\n01\n1~\n10 01\n.e\n");
    EXPECT_EQ(p->terms, 2);
    EXPECT_EQ(p->in_plane[0], "01");
    EXPECT_EQ(p->out_plane[0], "1~");
    // No ".type" line was given, and here too the output '0' is stored as '~'.
    EXPECT_EQ(p->out_plane[1], "~1");
    EXPECT_EQ(shown(), "Warning 0077: product term spans more than one line\n");
}

// The term after ".e" is still read, so two terms are found. Without ".p" the record gets 500
// rows, and without ".phase" the phase is a '1' for each output.
TEST_F(pla_read_test, lines_after_dot_e_are_read_and_default_rows) {
    std::string text = ".i 4\n.o 2\n.ilb a b c d\n.ob x y\n0000 11\n.e\n1111 01\n";
    pla_handle p = read_plain(text);
    EXPECT_EQ(p->terms, 2);
    EXPECT_EQ(p->rows, 500);
    EXPECT_EQ(p->phase, "11");
    // Rows beyond the terms found are filled in as well, with '-' for inputs and '~' for outputs;
    // the last spare row stands for them.
    EXPECT_EQ(p->in_plane[499], "----");
    EXPECT_EQ(p->out_plane[499], "~~");
}

// A full table of a 64K-word PROM: .p is not held to 16 bits.
TEST_F(pla_read_test, a_table_of_65536_terms) {
    std::string text = ".i 16\n.o 1\n.ob x\n.p 65536\n";
    // Builds one term per address, highest bit first, with the lowest bit as the output. Address 5
    // gives "0000000000000101 1".
    for (int a = 0; a < 65536; ++a) {
        for (int k = 15; k >= 0; --k) text += (a >> k & 1) != 0 ? '1' : '0';
        text += (a & 1) != 0 ? " 1\n" : " 0\n";
    }
    text += ".e\n";
    pla_handle p = read_plain(text);
    EXPECT_EQ(p->rows, 65536);
    EXPECT_EQ(p->terms, 65536);
    EXPECT_EQ(p->in_plane[65535], "1111111111111111");
    EXPECT_EQ(p->out_plane[65535], "1");
    // Row 65534 is even, so its output was written as '0' and is stored as '~'. Checking the last
    // two rows shows that neither the count nor the row index wrapped at 16 bits.
    EXPECT_EQ(p->out_plane[65534], "~");
}

// The first value of a repeated line wins and the later ones are dropped with a warning, so ".i 4"
// stands against ".i 7".
TEST_F(pla_read_test, warnings_for_repeated_lines) {
    pla_handle p = read_plain(
        "#.phase 00\n.i 4\n.i 7\n.o 1\n.o 3\n.p 2\n.p 9\n.phase 0\n.phase 1\n#.phase 1\n#.phase "
        "0\n0000 1\n1111 1\n.e\n");
    EXPECT_EQ(p->inputs, 4);
    EXPECT_EQ(p->outputs, 1);
    EXPECT_EQ(p->rows, 2);
    EXPECT_EQ(p->phase, "0");
    // The "#.phase 00" at the top comes before ".o" and is passed over silently, so "#.phase 1" is
    // the first one taken and only the "0" after it is warned about. A plain ".phase" before ".o"
    // is fatal, as the 0073 case shows.
    EXPECT_EQ(p->hash_phase, "1");
    // The messages follow the order of the repeated lines in the text, not their numbers, so 0075
    // comes before 0074.
    EXPECT_EQ(shown(),
              "Warning 0055: Extra .i ignored\n"
              "Warning 0057: Extra .o ignored\n"
              "Warning 0059: Extra .p ignored\n"
              "Warning 0075: Extra .phase ignored\n"
              "Warning 0074: Extra #.phase ignored\n");
}

TEST_F(pla_read_test, title_lines_accumulate_and_an_empty_one_clears_them) {
    pla_handle p = read_plain("#$ TITLE A\n#$ TITLE B\n.e\n");
    EXPECT_EQ(p->title, "A\nB\n");
    p = read_plain("#$ TITLE A\n#$ TITLE B\n#$ TITLE\n.e\n");
    EXPECT_FALSE(p->title);
    // Clearing does not stop later lines from being collected: A is lost, and C starts a new text.
    p = read_plain("#$ TITLE A\n#$ TITLE\n#$ TITLE C\n.e\n");
    EXPECT_EQ(p->title, "C\n");
    // An empty PROPERTY, TOOL or DATE line leaves the text as it was and
    // does not take the next line.
    p = read_plain("#$ PROPERTY a b\n#$ PROPERTY\n#$ DEVICE X\n#$ TOOL\n#$ DATE\n.e\n");
    EXPECT_EQ(p->property, "a b\n");
    EXPECT_EQ(p->device, "X");
    EXPECT_FALSE(p->tool);
    EXPECT_FALSE(p->date);
}

// Overlong texts are cut without failing the read: a title line at 500 characters, TOOL at 20 and
// DATE at 26, with the line end added after the cut.
TEST_F(pla_read_test, line_texts_are_limited) {
    std::string long_line(600, 'x');
    pla_handle p = read_plain("#$ TITLE " + long_line + "\n#$ TITLE more\n#$ TOOL " + long_line +
                              "\n#$ DATE " + long_line + "\n#$ DEVICE D\n.e\n");
    // The second title line is missing too, because the first has already used up the room.
    EXPECT_EQ(p->title, std::string(500, 'x') + "\n");
    EXPECT_EQ(p->tool, std::string(20, 'x') + "\n");
    EXPECT_EQ(p->date, std::string(26, 'x') + "\n");
    // DEVICE follows the cut lines, so a correct value shows that the rest of an overlong line was
    // skipped and not read as a new record.
    EXPECT_EQ(p->device, "D");
    std::string prop;
    for (int i = 0; i < 200; ++i) prop += "#$ PROPERTY " + std::string(99, 'p') + "\n";
    p = read_plain(prop + ".e\n");
    EXPECT_EQ(p->property->size(), 16000u);
    EXPECT_EQ(p->property->back(), '\n');
}

TEST_F(pla_read_test, signal_tokens) {
    // Each row gives a token, the fields expected from it and the message expected. Unknown
    // endings such as ".a" or ":REG_X" give 0 without a message, and of two signs the last wins,
    // so "-+" is plus. Only the name part has a length limit: the extension after an overlong name
    // is still read.
    const struct {
        const char* token;
        const char* name;
        int ext, xnum, polarity, pin, regtype;
        const char* message;
    } cases[] = {
        {"Q1.Q", "Q1", pla_ext_q, 0, 0, 0, 0, ""},
        {"q1.oe-:14", "q1", pla_ext_oe, 0, 1, 14, 0, ""},
        {"A.X2", "A", 0, 2, 0, 0, 0, ""},
        {"S0.STATE+", "S0", pla_ext_state, 0, 2, 0, 0, ""},
        {"F1:REG_JK", "F1", 0, 0, 0, 0, pla_reg_jk, ""},
        {"F1:reg_t", "F1", 0, 0, 0, 0, pla_reg_t, ""},
        {"F1:REG_X", "F1", 0, 0, 0, 0, 0, ""},
        {"!EN", "EN", 0, 0, 0, 0, 0, "Warning 0070: '!' ignored in !EN\n"},
        {"c.reg.x1-+:3", "c", pla_ext_reg, 1, 2, 3, 0, ""},
        {"c.RESET", "c", pla_ext_re, 0, 0, 0, 0, ""},
        {"c.r", "c", pla_ext_r, 0, 0, 0, 0, ""},
        {"c.AS", "c", pla_ext_async, 0, 0, 0, 0, ""},
        {"c.ar", "c", pla_ext_ar, 0, 0, 0, 0, ""},
        {"c.ap", "c", pla_ext_ap, 0, 0, 0, 0, ""},
        {"c.a", "c", 0, 0, 0, 0, 0, ""},
        {"c.BLIF", "c", pla_ext_blif, 0, 0, 0, 0, ""},
        {"c.C", "c", pla_ext_c, 0, 0, 0, 0, ""},
        {"c.CE", "c", pla_ext_ce, 0, 0, 0, 0, ""},
        {"c.CP", "c", pla_ext_cp, 0, 0, 0, 0, ""},
        {"c.D", "c", pla_ext_d, 0, 0, 0, 0, ""},
        {"c.E", "c", pla_ext_oe, 0, 0, 0, 0, ""},
        {"c.F", "c", 0, 0, 0, 0, 0, ""},
        {"c.FC", "c", pla_ext_fc, 0, 0, 0, 0, ""},
        {"c.FB", "c", pla_ext_fb, 0, 0, 0, 0, ""},
        {"c.J", "c", pla_ext_j, 0, 0, 0, 0, ""},
        {"c.K", "c", pla_ext_k, 0, 0, 0, 0, ""},
        {"c.LD", "c", pla_ext_ld, 0, 0, 0, 0, ""},
        {"c.LE", "c", pla_ext_le, 0, 0, 0, 0, ""},
        {"c.LH", "c", pla_ext_lh, 0, 0, 0, 0, ""},
        {"c.PR", "c", pla_ext_pr, 0, 0, 0, 0, ""},
        {"c.PIN", "c", pla_ext_pin, 0, 0, 0, 0, ""},
        {"c.SR", "c", pla_ext_sr, 0, 0, 0, 0, ""},
        {"c.SP", "c", pla_ext_sp, 0, 0, 0, 0, ""},
        {"c.SYNC", "c", pla_ext_sync, 0, 0, 0, 0, ""},
        {"c.S", "c", pla_ext_s, 0, 0, 0, 0, ""},
        {"c.T", "c", pla_ext_t, 0, 0, 0, 0, ""},
        {"c.Z", "c", 0, 0, 0, 0, 0, ""},
        {"c.X1", "c", 0, 1, 0, 0, 0, ""},
        {"c-", "c", 0, 0, 1, 0, 0, ""},
        {"c:COM", "c", 0, 0, 0, 0, pla_reg_com, ""},
        {"abcdefghijklmnopqrstuvwxyz012345678", "abcdefghijklmnopqrstuvwxyz012345678", 0, 0, 0, 0,
         0, ""},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD.oe", "abcdefghijklmnopqrstuvwxyz012345678",
         pla_ext_oe, 0, 0, 0, 0,
         "Warning 0071: Signal 'abcdefghijklmnopqrstuvwxyz012345678'\nwas truncated at 35 "
         "characters\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        std::string token = c.token;
        pla_signal sig;
        // Stale values are planted first. The parser must overwrite pin and ext even when the
        // token has neither, but must leave usage alone.
        sig.pin = 99;
        sig.ext = 5;
        sig.usage = 7;
        pla_parse_signal(token, sig);
        EXPECT_EQ(sig.name, c.name);
        EXPECT_EQ(sig.ext, c.ext);
        EXPECT_EQ(sig.xnum, c.xnum);
        EXPECT_EQ(sig.polarity, c.polarity);
        EXPECT_EQ(sig.pin, c.pin);
        EXPECT_EQ(sig.regtype, c.regtype);
        EXPECT_EQ(sig.usage, 7);
        // Taking the messages in every pass keeps the warning of one token out of the check of the
        // next.
        EXPECT_EQ(shown(), c.message);
    }
    // The parser also writes to the token it is given: the extension is turned into capitals in
    // place while the name keeps its case. Callers must pass a string they can let change.
    std::string token = "q1.oe-:14";
    pla_signal sig;
    pla_parse_signal(token, sig);
    EXPECT_EQ(token, "q1.OE-:14");
}

// Without ".ilb" and ".ob" the signal lists stay unset rather than being filled with made-up
// names, so code using the record has to test for them. The planes are filled as usual.
TEST_F(pla_read_test, a_missing_name_list_still_reads_the_columns) {
    pla_handle p = read_plain(".i 2\n.o 1\n10 1\n01 1\n.e\n");
    EXPECT_FALSE(p->in_signals);
    EXPECT_EQ(p->in_plane[1], "01");
    EXPECT_EQ(p->out_plane[1], "1");
}

TEST(pla_read_death, read_errors_end_the_run) {
    // The messages are regular expressions, hence the escaped '(', ')' and '$'. They are not
    // anchored, so a match anywhere on standard error is enough. The limit on ".p" depends on the
    // width of the table: 32767 rows are refused at 32767 inputs and outputs, while 65536 rows of
    // 17 columns load in the test above.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {".i 2\n01 1\n",
         "Fatal Error 0080: no outputs found in PLA. \\(.o must be declared before terms\\)"},
        {".o 2\n01 1\n", "Fatal Error 0079: no inputs found in PLA"},
        {".i 1\n.o 1\n.p 1\n0 1\n1 1\n", "Fatal Error 0076: Number of terms greater than .p\n"},
        {".i 1\n.o 1\n.type fx\n", "Fatal Error 0062: Unsupported value 'fx' in .type"},
        {".type\n", "Fatal Error 0061: Error reading type in .type\n"},
        {".i", "Fatal Error 0056: Error reading number in .i\n"},
        {".phase 1\n",
         "Fatal Error 0073: no outputs found in PLA. \\(.o must be declared before .phase\\)"},
        {".i 2\n.ilb a", "Fatal Error 0064: Error reading input names in .ilb\n"},
        {".o 2\n.ob a", "Fatal Error 0063: Error reading output names in .ob\n"},
        {"#$ PINS 3 a b\n", "Fatal Error 0066: Error reading input names in #\\$ PINS.\n"},
        {"#$ NODES 1", "Fatal Error 0068: Error reading input names in #\\$ NODES.\n"},
        {"#$ FLIPFLOPS 1", "Fatal Error 0068: Error reading input names in #\\$ FLIPFLOPS.\n"},
        {"#$ STATEBITS 2 a", "Fatal Error 0068: Error reading input names in #\\$ STATEBITS.\n"},
        {"#$ DEVICE", "Fatal Error 0052: Error reading #\\$ 'DEVICE' comment\n"},
        {"#$", "Fatal Error 0051: Error reading comment\n"},
        {"#.", "Fatal Error 0053: Error reading comment\n"},
        {".", "Fatal Error 0054: Error reading dot comment\n"},
        {"#$ PINS 1 a:99999\n", "Fatal Error 0072: Error reading pin number\n"},
        // Counts that are negative or beyond any PLA the suite handles.
        {".i -3\n", "Fatal Error 0056: Error reading number in .i\n"},
        {".i 40000\n", "Fatal Error 0056: Error reading number in .i\n"},
        {".i 99999999999999999999\n", "Fatal Error 0056: Error reading number in .i\n"},
        {".o -1\n", "Fatal Error 0058: Error reading number in .o\n"},
        {".p -5\n", "Fatal Error 0060: Error reading number in .p\n"},
        {".i 32767\n.o 32767\n.p 32767\n0 1\n", "Fatal Error 0060: Error reading number in .p\n"},
        {".p 16777216\n", "Fatal Error 0060: Error reading number in .p\n"},
        {"#$ PINS -2 a\n", "Fatal Error 0065: Error reading number of pin names\n"},
        {"#$ NODES 40000\n", "Fatal Error 0067: Error reading number of node names\n"},
        {"#$ FLIPFLOPS -1\n", "Fatal Error 0067: Error reading number of flipflop names\n"},
        {"#$ STATEBITS -1\n", "Fatal Error 0067: Error reading number of statebits names\n"},
        {"#$ STATEBITS", "Fatal Error 0067: Error reading number of statebits names\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The statement runs in a child process, so an exit there ends one case and the loop goes
        // on.
        EXPECT_EXIT(read_to_stderr(c.text), ::testing::ExitedWithCode(2), c.message);
    }
}

// A scrambled file holding `plain` and then the raw bytes `tail`.
temp_file scrambled_with_tail(const std::string& plain, const std::string& tail) {
    temp_file f = scrambled(plain);
    // The position is set to the end so that the tail follows the scrambled text, and is set back
    // afterwards because the reader starts from the current position.
    std::fseek(f.get(), 0, SEEK_END);
    std::fwrite(tail.data(), 1, tail.size(), f.get());
    std::rewind(f.get());
    return f;
}

TEST(pla_read_death, cut_empty_and_foreign_files_are_refused) {
    const struct {
        const char* name;
        std::string plain;
        std::string tail;  // raw bytes after the scrambled text
        const char* message;
    } cases[] = {
        {"empty", "", "", "^Fatal Error 0083: PLA file 'test.pla' is empty\n$"},
        {"no end line", ".i 1\n.o 1\n.p 1\n1 1\n", "",
         "^Fatal Error 0084: PLA file 'test.pla' ends at line 5 without its end line '.e'\n$"},
        {"cut after a record", "#$ MODULE m\n", "",
         "Fatal Error 0084: PLA file 'test.pla' ends at line 2"},
        {"fewer terms than .p", ".i 1\n.o 1\n.p 3\n1 1\n0 1\n.e\n", "",
         "^Fatal Error 0085: PLA file 'test.pla' line 3: .p declares 3 terms, 2 were found\n$"},
        {"terms with .p 0", ".i 1\n.o 1\n.p 0\n1 1\n.e\n", "",
         "Fatal Error 0085: PLA file 'test.pla' line 3: .p declares 0 terms, 1 were found"},
        {"input part cut by the end", ".i 3\n.o 1\n.p 1\n10", "",
         "^Fatal Error 0086: PLA file 'test.pla' line 4: the term is cut short\n$"},
        {"input part cut by a line end", ".i 3\n.o 1\n.p 2\n10\n011 1\n.e\n", "",
         "^Fatal Error 0086: PLA file 'test.pla' line 4: the term is cut short\n$"},
        {"output part cut by the end", ".i 1\n.o 3\n.p 1\n1 10", "",
         "^Fatal Error 0086: PLA file 'test.pla' line 4: the term is cut short\n$"},
        {"random bytes", ".i 1\n", "\x8f\x10",
         "^Fatal Error 0087: PLA file 'test.pla' line 2: byte 0x8f cannot be in a PLA file\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Redirecting the messages is part of the statement because it has to take effect in the
        // child process, where the reader runs.
        EXPECT_EXIT(
            {
                messages_to_stderr();
                temp_file f = scrambled_with_tail(c.plain, c.tail);
                pla_handle p = pla_read(f.get(), "test.pla");
            },
            ::testing::ExitedWithCode(2), c.message);
    }
    // The records alone need the end line too.
    EXPECT_EXIT(
        {
            messages_to_stderr();
            temp_file f = scrambled("#$ DEVICE P16L8\n.i 1\n");
            pla_handle p = pla_read_comments(f.get(), "test.pla");
        },
        ::testing::ExitedWithCode(2), "^Fatal Error 0084: PLA file 'test.pla' ends at line 3");
    // A directory opens but cannot be read.
    EXPECT_EXIT(
        {
            messages_to_stderr();
            std::FILE* f = std::fopen(".", "r");
            if (f != nullptr) pla_handle p = pla_read(f, "d.tt2");
        },
        ::testing::ExitedWithCode(2), "^Fatal Error 0088: PLA file 'd.tt2' cannot be read\n$");
}

// The minimiser ends covers with don't-care or off-set terms with ".end".
TEST_F(pla_read_test, dot_end_ends_a_file_too) {
    // The text has an on-set and an off-set term. ".p 2" must still agree with the terms found
    // when the file closes with ".end".
    pla_handle p = read_plain(".i 1\n.o 1\n.type fr\n.p 2\n1 1\n0 0\n.end\n");
    EXPECT_EQ(p->terms, 2);
    EXPECT_EQ(shown(), "");
}

// A file cut at any byte is refused, or (cut in its last line end) reads
// as the whole file does.
TEST(pla_read_cuts, every_cut_is_refused_or_reads_the_whole_file) {
    // The whole file is read once and written out again as the reference. Comparing written
    // records covers the many "#$" fields at once, while the two planes are compared directly.
    temp_file whole = scrambled(sample);
    const std::string bytes = raw_of(whole.get());
    // Taking the raw bytes moved the file position, so it is set back before the reader starts.
    std::rewind(whole.get());
    pla_handle full = pla_read(whole.get(), "whole.pla");
    temp_file written(std::tmpfile());
    pla_write_comments(written.get(), *full);
    const std::string full_text = plain_of(written.get());
    int refused = 0;
    // n is the number of bytes kept, from 0, an empty file, to one less than the whole.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        temp_file cut(std::tmpfile());
        std::fwrite(bytes.data(), 1, n, cut.get());
        std::rewind(cut.get());
        // Declared outside the lambda so that the record outlives the call and can be compared
        // below.
        pla_handle p;
        const int code = exit_catcher::exit_code_of([&] { p = pla_read(cut.get(), "cut.pla"); });
        // A code of -1 stands for a read that returned normally; any other code must be the 2 of a
        // fatal error.
        if (code != -1) {
            EXPECT_EQ(code, 2);
            ++refused;
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->in_plane, full->in_plane);
        EXPECT_EQ(p->out_plane, full->out_plane);
        temp_file again(std::tmpfile());
        pla_write_comments(again.get(), *p);
        EXPECT_EQ(plain_of(again.get()), full_text);
    }
    // There are as many cuts as bytes, so at most three of them may be accepted. Without this
    // bound the test would pass even if the reader took shortened files for whole ones that happen
    // to look alike.
    EXPECT_GE(refused, static_cast<int>(bytes.size()) - 3);
}

TEST(pla_read_death, five_hundred_and_first_term_without_p) {
    std::string text = ".i 4\n.o 2\n.ilb a b c d\n.ob x y\n";
    // Without ".p" there are 500 rows, so the 501st term has no place. The text has no ".e"
    // either, but the error comes before the end is reached.
    for (int i = 0; i < 501; ++i) text += "0101 10\n";
    EXPECT_EXIT(read_to_stderr(text), ::testing::ExitedWithCode(2),
                "^Fatal Error 0076: Number of terms greater than .p\n$");
}

// With neither size declared a warning comes first, and the run then ends on the missing inputs,
// not on the missing outputs.
TEST(pla_read_death, no_inputs_and_no_outputs_warns_first) {
    EXPECT_EXIT(read_to_stderr("1 1\n"), ::testing::ExitedWithCode(2),
                "^Warning 0078: Input file is not a correct PLA file.\nFatal Error 0079: ");
}

}  // namespace
