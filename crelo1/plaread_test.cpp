// Tests of the minimiser's PLA reader.
#include "plaread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <random>

#include "cube.h"
#include "options.h"
#include "test_support.h"

namespace {

using test::read_pla_text;
using test::texts;
using strings = std::vector<std::string>;

// Puts the options back when the scope ends, also when an ASSERT leaves the test early. The
// options are shared by the whole program, so a test that changes copy_comments, kiss or pos and
// lacks this guard would change what later tests read.
struct options_guard {
    minimiser_options saved = crelo1_options();
    ~options_guard() { crelo1_options() = saved; }
};

// One file line can feed two covers, because each output character is sorted by itself. In "1- -1"
// output 0 is '-', giving "1- 10" in the DC-set, and output 1 is '1', giving "1- 01" in the
// ON-set. The line "00 0~" leaves no cube at all, since '0' is dropped under fd and '~' enters no
// cover.
TEST(read_minimiser_pla, sorts_cube_lines_into_the_covers_by_type) {
    // Without .type a file is fd: '1' to the ON-set, '-' to the DC-set,
    // '0' dropped.
    auto r = read_pla_text(".i 2\n.o 2\n01 10\n1- -1\n00 0~\n.e\n");
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(texts(r.pla->F), (strings{"01 10", "1- 01"}));
    EXPECT_EQ(texts(r.pla->D), (strings{"1- 10"}));
    EXPECT_EQ(r.pla->R->count, 0);
    r = read_pla_text(".i 2\n.o 1\n.type fr\n01 1\n1- 0\n00 -\n.e\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"01 1"}));
    // A cover marks the outputs it holds with a set part, so the '0' of "1- 0" shows up as "1- 1"
    // in the OFF-set. The '-' of the third line enters no cover, because the type has no d.
    EXPECT_EQ(texts(r.pla->R), (strings{"1- 1"}));
    EXPECT_EQ(r.pla->D->count, 0);
    // f is 1 and r is 4, so fr gives 5.
    EXPECT_EQ(r.pla->type_bits, 5);
}

// The two flags say whether the caller needs the DC-set and the OFF-set. In the first case 01 is
// ON and 1- is DC, which leaves only 00 for the OFF-set. In the second case 01 is ON and 00 is
// OFF, which leaves 1- for the DC-set.
TEST(read_minimiser_pla, computes_the_missing_sets_by_complement) {
    auto r = read_pla_text(".i 2\n.o 1\n01 1\n1- -\n.e\n", false, true);
    EXPECT_EQ(texts(r.pla->R), (strings{"00 1"}));
    r = read_pla_text(".i 2\n.o 1\n.type fr\n01 1\n00 0\n.e\n", true, false);
    EXPECT_EQ(texts(r.pla->D), (strings{"1- 1"}));
    // With .type r the file gives only the OFF-set, so the ON-set has to be computed. Everything
    // but 00 is covered by 1- and -1, two cubes that overlap in 11.
    r = read_pla_text(".i 2\n.o 1\n.type r\n00 0\n.e\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"1- 1", "-1 1"}));
    // The inputs 10 and 11 are in neither given cover, yet the DC-set stays empty although both
    // flags ask for the missing sets.
    r = read_pla_text(".i 2\n.o 1\n.type fdr\n01 1\n00 0\n.e\n", true, true);
    EXPECT_EQ(r.pla->D->count, 0);  // nothing is computed for fdr
}

TEST(read_minimiser_pla, keeps_records_and_copies_comments_in_order) {
    auto r = read_pla_text(
        "#$ TOOL morvc 1.0\n#$ PINS 3 a b y\n#$ NODES 1 n\n#$ STATEBITS 2 a b\n"
        "#$ STATEBITS 1 b\n#$ DEVICE P22V10\n# comment\n#$ PROPERTY x y\n"
        ".i 2\n.o 1\n.ilb a b\n.ob y\n11 1\n.e\n");
    // Only lines the record has no field for are copied, in file order. PINS, NODES, STATEBITS and
    // DEVICE are kept in the record instead, and the writer puts them out again from there;
    // copying them too would give each of them twice.
    EXPECT_EQ(r.copied, "#$ TOOL morvc 1.0\n# comment\n#$ PROPERTY x y\n");
    EXPECT_EQ(r.pla->pin_names, (strings{"a", "b", "y"}));
    EXPECT_EQ(r.pla->pin_count, 3);
    EXPECT_EQ(r.pla->node_names, (strings{"n"}));
    ASSERT_EQ(r.pla->statebits.size(), 2u);
    EXPECT_EQ(r.pla->statebits[0].names, (strings{"b"}));  // read last, listed first
    EXPECT_EQ(r.pla->statebits[1].names, (strings{"a", "b"}));
    EXPECT_EQ(r.pla->device.value_or(""), "P22V10");
    // Binary input v owns the parts 2v and 2v+1, and its name sits in the second one. Here a is in
    // slot 1 and b in slot 3, and the output parts follow from slot 4.
    EXPECT_EQ(r.pla->part_names[1], "a");
    EXPECT_EQ(r.pla->part_names[3], "b");
    EXPECT_EQ(r.pla->part_names[4], "y");
    options_guard guard;
    // With the option off, neither the "#$ TOOL" record nor the plain comment reaches the copy.
    crelo1_options().copy_comments = 0;
    r = read_pla_text("#$ TOOL morvc\n# comment\n.i 1\n.o 1\n1 1\n.e\n");
    EXPECT_EQ(r.copied, "");
}

TEST(read_minimiser_pla, edge_lines) {
    // A cube line before the sizes is a comment; ".e" ends everything.
    auto r = read_pla_text("01 1\n.i 2\n.o 1\n11 1\n.e\n10 1\n# after\n");
    // The early cube line is copied with a '#' put in front of it, so it stays a comment in the
    // output. Nothing after ".e" is read, so "# after" is missing from the copy.
    EXPECT_EQ(r.copied, "#01 1\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"11 1"}));
    // A "#$" keyword that ends its line takes the next line as its text.
    r = read_pla_text(".i 2\n.o 1\n#$ TOOL\n11 1\n01 1\n.e\n");
    // "11 1" has become the text of the TOOL record, so it is no longer a cube and only "01 1" is
    // left for the ON-set.
    EXPECT_EQ(r.copied, "#$ TOOL 11 1\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"01 1"}));
    // Blanks, '|' and tabs inside cubes; a cube that goes on to the next
    // line and ends with it; a second .i is ignored.
    ::testing::internal::CaptureStderr();
    r = read_pla_text(".i 2\n.o 2\n.i 3\n0 1|1\t0 |\n0\n1 01\n.e\n");
    std::string err = ::testing::internal::GetCapturedStderr();
    // The first cube takes 0 1 1 0 from its line, skipping blanks, bars and the tab. The second
    // starts with the lone 0, takes 1 01 from the next line and ends with that line, which is why
    // it only counts as a warning. The ignored ".i 3" leaves two inputs.
    EXPECT_EQ(texts(r.pla->F), (strings{"01 10", "01 01"}));
    EXPECT_EQ(err,
              "extra .i ignored\n(1) product term(s) span more than one line (warning only)\n");
}

// The cube has 2 + 2 + 3 + 5 = 12 parts. The negative size marks a symbolic variable, whose words
// get parts in the order they first appear: red takes part 4 and blue part 5, the first parts
// after the two binary inputs. ANY sets all three parts of the variable and takes no name slot.
TEST(read_minimiser_pla, reads_multiple_valued_and_symbolic_variables) {
    auto r = read_pla_text(".mv 4 2 -3 5\n00 red 10000\n1- blue 00110\n-1 ANY 00001\n.e\n");
    const cube_desc& cd = cube_desc_state();
    EXPECT_EQ(cd.num_vars, 4);
    EXPECT_EQ(cd.num_binary_vars, 2);
    EXPECT_EQ(cd.size, 12);
    EXPECT_EQ(cd.var_size, (std::vector<int>{2, 2, 3, 5}));
    EXPECT_EQ(texts(r.pla->F), (strings{"00 100 10000", "1- 010 00110", "-1 111 00001"}));
    EXPECT_EQ(r.pla->part_names[4], "red");
    EXPECT_EQ(r.pla->part_names[5], "blue");
    r = read_pla_text(".mv 3 1 4 2\n.label var=1 a b c d\n0 0110 11\n.e\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"0 0110 11"}));
    // Variable 1 follows one binary input, so its four parts are 2 to 5 and the last label, d,
    // lands in slot 5.
    EXPECT_EQ(r.pla->part_names[5], "d");
    // The words a and b use up the two declared parts, so c has none left. EXPECT_EXIT runs the
    // read in a child process, so the exit does not end the test program.
    EXPECT_EXIT(read_pla_text(".mv 3 1 -2 1\n0 a 1\n0 b 1\n0 c 1\n.e\n"),
                ::testing::ExitedWithCode(255),
                "declared size of variable 1 \\(counting from variable 0\\) is too small");
}

// Four variables are declared but three remain, because the next state becomes the front of the
// output variable: 2 state parts + 1 output = 3. The line "0 s0 s1 1" thus reads as present state
// 10 and joined output 01 followed by 1, which is 011. Both state variables must share one
// numbering of the names, or s1 would mean different parts on the two sides.
TEST(read_minimiser_pla, joins_next_state_and_outputs_of_a_kiss_table) {
    options_guard guard;
    auto r = read_pla_text(".kiss\n.mv 4 1 -2 -2 1\n0 s0 s1 1\n1 s1 s0 0\n.e\n");
    ASSERT_EQ(r.status, 1);
    const cube_desc& cd = cube_desc_state();
    EXPECT_EQ(cd.num_vars, 3);
    EXPECT_EQ(cd.var_size[2], 3);
    EXPECT_EQ(texts(r.pla->F), (strings{"0 10 011", "1 01 100"}));
    EXPECT_EQ(r.pla->part_names[4], "s0");  // next state named like present state
    EXPECT_EQ(r.pla->part_names[5], "s1");
    // Each read below starts with the option cleared, so that only the ".kiss" line of its own
    // text can ask for KISS reading. Here the present state has 2 parts and the next state 3,
    // which gives -1 instead of an exit.
    crelo1_options().kiss = 0;
    r = read_pla_text(".kiss\n.mv 4 1 -2 -3 1\n0 s0 s1 1\n.e\n");
    EXPECT_EQ(r.status, -1);
    // State variables that are not symbolic cannot be read as KISS.
    for (const char* text :
         {".kiss\n.i 2\n.o 1\n11 1\n.e\n", ".kiss\n.mv 4 1 2 2 1\n1 10 01 1\n.e\n",
          ".kiss\n.mv 3 1 -2 1\n1 a 1\n.e\n"}) {
        // The three texts have no state variables at all, state variables with positive and so
        // non-symbolic sizes, and a single symbolic variable where two are needed.
        SCOPED_TRACE(text);
        crelo1_options().kiss = 0;
        EXPECT_EXIT(read_pla_text(text), ::testing::ExitedWithCode(1),
                    "\\? crelo1: a KISS state table needs symbolic present and next states");
    }
}

// The first text declares no variable, so the '1' has nothing to belong to. The second declares
// two variables of zero parts and is stopped at its size line, before any cube is read.
TEST(read_minimiser_pla, refuses_lines_of_a_pla_without_variables) {
    // Found by the damaged-input test: this used to loop for ever.
    EXPECT_EXIT(read_pla_text(".mv 0 0\n1 1\n.e\n"), ::testing::ExitedWithCode(1),
                "\\? crelo1: input line #2: '1' is not a value of a variable");
    // Variables of no parts are refused where they are declared.
    EXPECT_EXIT(read_pla_text(".mv 2 0 0 0\n1 1\n.e\n"), ::testing::ExitedWithCode(1),
                "\\? crelo1: variable 0 \\(counting from variable 0\\) of .mv has no parts");
}

TEST(read_minimiser_pla, drops_cubes_that_cover_no_minterm) {
    options_guard guard;
    auto r = read_pla_text(".mv 3 1 2 2\n? 11 10\n1 00 11\n1 01 01\n0 11 -0\n.e\n");
    ASSERT_EQ(r.status, 1);
    // A cube with no part set in some variable covers nothing. '?' leaves the input without a
    // value and 00 does the same to variable 1, so both lines vanish. "0 11 -0" has no '1' among
    // its outputs and enters only the DC-set.
    EXPECT_EQ(texts(r.pla->F), (strings{"1 01 01"}));
    EXPECT_EQ(texts(r.pla->D), (strings{"0 11 10"}));
    // A KISS line whose next state is left open is a line without outputs
    // there, not an empty cube.
    r = read_pla_text(".kiss\n.mv 4 1 -2 -2 1\n1 a - 1\n0 b a 0\n.e\n");
    ASSERT_EQ(r.status, 1);
    // The open next state gives the parts 00, which with output 1 makes 001. That joined part is
    // not empty, so the cube stays.
    EXPECT_EQ(texts(r.pla->F), (strings{"1 10 001", "0 01 100"}));
}

TEST(read_minimiser_pla, fails_without_cube_lines) {
    auto r = read_pla_text("# nothing\n.i 2\n.o 1\n.e\n");
    // The record is handed out even with status -1, so a caller has to look at the status and not
    // at the pointer.
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.pla, nullptr);
    // A constant 0, as a result may be written, is a PLA of its own.
    r = read_pla_text(".i 2\n.o 1\n.p 0\n.e\n");
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.pla->F->count, 0);
}

TEST(read_minimiser_pla, applies_phase_and_pos) {
    auto r = read_pla_text(".i 1\n.o 2\n.phase 01\n1 11\n.e\n");
    // Output 0 negative: its ON-set is the OFF-set the file implies.
    EXPECT_EQ(texts(r.pla->F), (strings{"1 01", "0 10"}));
    // The OFF-set mirrors the ON-set output by output: output 0 is now OFF where the file had it
    // on, at input 1, and output 1 is OFF at input 0.
    EXPECT_EQ(texts(r.pla->R), (strings{"1 10", "0 01"}));
    options_guard guard;
    crelo1_options().pos = 1;
    r = read_pla_text(".i 1\n.o 1\n1 1\n.e\n");
    // With pos set the two covers change places: the file is on at 1, so the ON-set becomes "0 1".
    // The phase is full in the input part and cleared for the output, which prints as "- 0".
    EXPECT_EQ(texts(r.pla->F), (strings{"0 1"}));
    EXPECT_EQ(texts(r.pla->R), (strings{"1 1"}));
    EXPECT_EQ(cube_text1(r.pla->phase), "- 0");
}

TEST(read_minimiser_pla, reads_the_phase_its_covers_were_written_in) {
    // "#.phase" (this program's own line) tells the phase of the covers:
    // they stay as written, the line is not copied.
    auto r = read_pla_text(".i 1\n.o 2\n#.phase 01\n1 11\n.e\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"1 11"}));
    EXPECT_EQ(cube_text1(r.pla->phase), "- 01");
    EXPECT_EQ(r.copied, "");
    ASSERT_NE(r.pla->R, nullptr);
    EXPECT_EQ(texts(r.pla->R), (strings{"0 11"}));
    // A ".phase" asks for other phases: output 0 changes, output 1 stays.
    r = read_pla_text(".i 1\n.o 2\n.phase 11\n#.phase 01\n1 11\n.e\n");
    // Wanted 11 against written 01 differs only in output 0. That output is complemented from 1 to
    // 0, while output 1 keeps its cube.
    EXPECT_EQ(texts(r.pla->F), (strings{"1 01", "0 10"}));
    EXPECT_EQ(cube_text1(r.pla->phase), "- 11");
    // Exchanged covers stand in the opposite phase.
    options_guard guard;
    crelo1_options().pos = 1;
    r = read_pla_text(".i 1\n.o 2\n#.phase 01\n1 11\n.e\n");
    EXPECT_EQ(texts(r.pla->F), (strings{"0 11"}));
    EXPECT_EQ(cube_text1(r.pla->phase), "- 10");
    // Before the sizes the line is a comment like any other.
    crelo1_options().pos = 0;
    // pos has to be off again before this read. With it on the reader would set a phase of its
    // own, and the check for a null phase would fail.
    r = read_pla_text("#.phase 0\n.i 1\n.o 1\n1 1\n.e\n");
    EXPECT_EQ(r.copied, "#.phase 0\n");
    EXPECT_EQ(r.pla->phase, nullptr);
}

TEST(read_minimiser_pla, stops_on_malformed_lines) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {".o 1\n", ".o cannot appear before .i"},
        {".i\n", "error reading .i"},
        {".i -3\n", "cube size is silly, error in .i/.o or .mv"},
        {".i 2\n.o\n", "error reading .o"},
        {".i 2\n.mv 3 1 2\n", "cannot mix .i and .mv"},
        {".mv 3 -1 2\n", "num_binary_vars \\(second field of .mv\\) cannot be negative"},
        {".mv 1 2\n",
         "num_vars \\(1st field of .mv\\) must exceed num_binary_vars \\(2nd field of .mv\\)"},
        {".mv 3 1 2", "error reading .mv"},
        {".type q\n", "unknown type in .type command"},
        {".ilb a\n", "PLA size must be declared before .ilb or .ob"},
        {".label var=0 a\n", "PLA size must be declared before .label"},
        {".i 1\n.o 1\n.label x a b\n", "Error reading labels"},
        {".i 1\n.o 1\n.label var=7 a b\n", "Error reading labels"},
        {".phase 1\n", "PLA size must be declared before .phase"},
        {".i 1\n.o 2\n.sof 12\n", "only 0 or 1 allowed in phase description"},
        {"#$ PINS", "error reading MORV #\\$ PINS"},
        {"#$ NODES", "error reading MORV #\\$ NODES"},
        // Damaged files: every line that cannot be read fails the run.
        {".i 4\n.o 1\n1x0- 1\n.e\n", "input line #3: 'x' is not a value of an input"},
        {".i 2\n.o 1\n11 x\n.e\n", "input line #3: 'x' is not a value of an output"},
        {".mv 3 1 2 1\n1 21 1\n.e\n", "input line #2: '2' is not a value of a variable"},
        {".i 3\n.o 1\n10 1\n.e\n",
         "input line #3: the product term is shorter than the PLA's variables \\(it runs on "
         "into line #4\\)"},
        {".i 2\n.o 3\n11 10\n01 100\n.e\n",
         "input line #3: the product term is shorter than the PLA's variables \\(it runs on "
         "into line #4\\)"},
        {".i 3\n.o 1\n1000 1\n.e\n", "input line #3: the product term is longer than the PLA's"},
        {".i 2\n.o 1\n11 1 1\n.e\n", "input line #3: the product term is longer than the PLA's"},
        {".i 2\n.o 1\n11 1\n10", "input line #4: the file ends inside a product term"},
        {".i four\n.o 1\n1 1\n.e\n", "error reading .i: \"four\" is not a number"},
        {".i 2\n.o 1x\n", "error reading .o: \"1x\" is not a number"},
        {".mv 3 1 two 1\n", "error reading .mv: \"two\" is not a number"},
        {".i 2\n.o 1\n.p many\n", "error reading .p: \"many\" is not a number"},
        {".i 2\n.o 1\n.p 3\n11 1\n.e\n",
         ".p gives 3 product terms, the file holds 1 \\(a cut or damaged file\\)"},
        {".i 3\n.o 1\n.ilb a b\n.ob y\n111 1\n.e\n", ".ilb gives 2 names for 3 inputs"},
        {".i 1\n.o 1\n.ilb a b\n", ".ilb gives 2 names for 1 inputs"},
        {".i 1\n.o 2\n.ob y\n", ".ob gives 1 names for 2 outputs"},
        {".i 1\n.o 2\n.phase 0\n", "only 0 or 1 allowed in phase description"},
        {".i 1\n.o 1\n.phase 01\n", ".phase gives more characters than the PLA has outputs"},
        {".i 1\n.o 1\n#.phase 2\n", "only 0 or 1 allowed in phase description"},
        {".i 1\n.o 1\n#.phase 1\n#.phase 1\n", "a second #.phase line"},
        {"#$ PINS 3 a b\n.i 1\n", "error reading MORV #\\$ PINS: line 1 does not hold a count"},
        {"#$ PINS x a\n", "error reading MORV #\\$ PINS: line 1 does not hold a count"},
        {"#$ STATEBITS 2 a\nb\n", "error reading MORV #\\$ STATEBITS: line 1 does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case runs in a child process, so the sizes one text declares cannot reach the next
        // case.
        EXPECT_EXIT(read_pla_text(c.text), ::testing::ExitedWithCode(1),
                    std::string("\\? crelo1: ") + c.message);
    }
}

}  // namespace

namespace {

// A child ended by a signal has not exited, so a crash fails here whatever its code. 0 is the
// test's own exit after a finished read, 1 comes from minimiser_fatal and 255 from a symbolic
// variable declared too small.
bool ended_as_the_reader_may(int status) {
    if (!WIFEXITED(status)) return false;
    int code = WEXITSTATUS(status);
    return code == 0 || code == 1 || code == 255;
}

// Damaged PLA texts: the reader either reads them or stops with one of its
// own exits; it never crashes (the sanitizer build would report it).
TEST(read_minimiser_pla, survives_damaged_input) {
    // The text holds records, sizes, names, labels, a phase and a symbolic variable together, so
    // that a random change can hit many kinds of line.
    const std::string base =
        "#$ TOOL t\n#$ PINS 3 a b y\n#$ STATEBITS 1 a\n.mv 4 2 -3 2\n.ilb a b\n.ob y z\n"
        ".label var=2 s t u\n.phase 10\n01 s 10\n1- t 01\n-0 u 11\n0 1 ANY ~1\n.e\n";
    const char alphabet[] = "01-~2?.#$ \n|\t9xANY";
    // The fixed seed gives the same 40 texts in each run, so a failure can be repeated.
    std::mt19937 rng(41);
    for (int round = 0; round < 40; ++round) {
        std::string text = base;
        // One to six characters are replaced. Fewer may differ in the end, since a place can be
        // drawn twice or get the character it already had. The sizeof minus 1 keeps the closing
        // null of the alphabet out of the text.
        int changes = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < changes; ++k)
            text[rng() % text.size()] = alphabet[rng() % (sizeof alphabet - 1)];
        SCOPED_TRACE(text);
        // The block has to end in an exit, because EXPECT_EXIT fails when its statement returns. A
        // sanitizer report can also end the process with code 1, which the exit check would
        // accept, so standard error is searched for its name as well.
        EXPECT_EXIT(
            {
                test::read_result r = read_pla_text(text, true, true);
                if (r.status == 1) (void)texts(r.pla->F);
                std::exit(0);
            },
            ended_as_the_reader_may, ::testing::Not(::testing::HasSubstr("Sanitizer")));
    }
}

}  // namespace
