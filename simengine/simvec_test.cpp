/*
 * Checks the vector engine through its two sources: vector-file text that a helper class feeds to
 * tmv_read from memory, and a table filled with vec_table_store. The vector tests build a small
 * model, make vectors current with vec_next and compare what that leaves in the run state:
 * letters, applied levels, clock switches and the trace list. A model must be complete before a
 * reader is made for it, because the reader's constructor initialises the engine and prepares the
 * text. Faults end the process, so they are checked in death tests.
 */
#include "simvec.h"

#include <vector>

#include "sim_testing.h"

namespace {

using namespace sim_testing;

// Inputs a, b, c and outputs x, y.
sim_model& small_model(model_builder& mb) {
    // Signals are numbered in the order they are added: a, b, c are 1 to 3, x and y are 4 and 5.
    // Trace lists hold these numbers, while the letter and level strings count from 0, so x is 4
    // in a trace but applied[3].
    for (const char* name : {"a", "b", "c"}) mb.input(name);
    for (const char* name : {"x", "y"}) mb.output(name);
    return mb.finish();
}

// Reads the vectors of `text` one by one.
class reader {
public:
    // tmv_read with start 1 only prepares the text and reads no vector, so the first next() makes
    // vector 1 current.
    reader(sim_model& m, const std::string& text) : m_(m), in_(text) {
        sim_init(m_);
        m_.source = vec_source::file;
        tmv_read(m_, in_, 1);
    }
    bool next() { return vec_next(m_) != 0; }
    /// Vector letters, "->", expected letters of the current vector.
    std::string letters() const { return m_.run.vec_letters + "->" + m_.run.exp_letters; }
    /// Every vector's letters until the end.
    std::vector<std::string> all() {
        // The letters are copied right after each next(), since the following vector overwrites
        // them in the run state.
        std::vector<std::string> out;
        while (next()) out.push_back(letters());
        return out;
    }

private:
    // Both must last as long as the reader is used: the model is only referred to, and vec_next is
    // given no stream, so the text has to stay in in_ between the calls.
    sim_model& m_;
    std::istringstream in_;
};

// Adds nothing to engine_test; it gives these tests a suite name of their own.
class simvec_test : public engine_test {};

// Reads every vector of `text` (the vector file "v.tmv" of the small
// model) in a death test that expects `message` and exit code 2.
void expect_fatal(const std::string& text, const char* message) {
    model_builder mb;
    sim_model& m = small_model(mb);
    // The messages quote this name, so the expected texts can hold it.
    m.vector_name = "v.tmv";
    // The statement runs in a child process, so neither the exit nor the redirected stream touches
    // the other tests. Messages go to stderr because a death test matches that stream. The
    // expected text is a regular expression, hence the escaped dollar signs and brackets in the
    // callers' tables.
    EXPECT_EXIT(
        {
            msg_status().message_stream = stderr;
            reader r(m, text);
            r.all();
        },
        testing::ExitedWithCode(2), message);
}

TEST_F(simvec_test, letters_drive_levels_and_set_the_clock_switches) {
    // The -X and -Z values are picked to tell the sources of a level apart: L runs with both at 1
    // and must still give 0, while B runs with X=1 and Z=0 and must give 1, so it follows -X. C
    // and K set both the pulse and the edge switch, U and D the edge alone.
    const struct {
        char letter;
        int unknown, floating;
        char applied, stored;
        int pulse, edge, preload;
    } cases[] = {
        {'0', 0, 1, '0', '0', 0, 0, 0}, {'L', 1, 1, '0', 'L', 0, 0, 0},
        {'1', 0, 1, '1', '1', 0, 0, 0}, {'H', 0, 1, '1', 'H', 0, 0, 0},
        {'C', 0, 1, '0', 'C', 1, 1, 0}, {'K', 0, 1, '1', 'K', 1, 1, 0},
        {'U', 0, 1, '0', 'U', 0, 1, 0}, {'D', 0, 1, '1', 'D', 0, 1, 0},
        {'V', 0, 1, '1', 'D', 0, 1, 0}, {'F', 0, 1, '1', 'F', 0, 0, 0},
        {'Z', 1, 0, '0', 'Z', 0, 0, 0}, {'P', 1, 1, '0', 'P', 0, 0, 1},
        {'X', 0, 1, '0', 'X', 0, 0, 0}, {'X', 1, 1, '1', 'X', 0, 0, 0},
        {'B', 1, 0, '1', 'B', 0, 0, 0}, {'N', 0, 0, '0', 'N', 0, 0, 0},
        {'7', 0, 0, '0', '7', 0, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(1, t.letter) + " X=" + std::to_string(t.unknown) +
                     " Z=" + std::to_string(t.floating));
        // A new model for each case, so that a switch set by one letter cannot carry over into the
        // next.
        model_builder mb;
        sim_model& m = small_model(mb);
        m.options.unknown_value = t.unknown;
        m.options.float_value = t.floating;
        reader r(m, tmv_section("a -> x", {std::string(1, t.letter) + "->."}));
        ASSERT_TRUE(r.next());
        EXPECT_EQ(m.run.applied[0], t.applied);
        EXPECT_EQ(m.run.vec_letters[0], t.stored);
        EXPECT_EQ(m.run.clock_pulse, t.pulse);
        EXPECT_EQ(m.run.clock_edge, t.edge);
        EXPECT_EQ(m.run.preload, t.preload);
        EXPECT_EQ(m.run.applied[1], t.unknown ? '1' : '0')
            << "a signal without a letter takes the -X value";
    }
}

// The output part drives a pin that the input part leaves without a letter,
// as the JEDEC file written from the vector would: 1 and 0 their levels, Z
// and F the -Z value, X and others the -X value. An input letter wins.
TEST_F(simvec_test, output_values_drive_pins_without_an_input_letter) {
    // For "1->ZZ" with X=0 and Z=1, a takes its own 1, b and c stand in neither part and take 0, x
    // and y take the -Z value 1: "10011". The next case swaps the two options and gives "11100",
    // so a mix-up between them would show.
    const struct {
        const char* vector;
        int unknown, floating;
        const char* applied;  // of a, b, c, x, y
    } cases[] = {
        {"0->10", 0, 1, "00010"}, {"1->ZZ", 0, 1, "10011"}, {"1->ZZ", 1, 0, "11100"},
        {"0->XF", 0, 1, "00001"}, {"0->.X", 1, 1, "01111"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.vector);
        model_builder mb;
        sim_model& m = small_model(mb);
        m.options.unknown_value = t.unknown;
        m.options.float_value = t.floating;
        reader r(m, tmv_section("a -> x y", {t.vector}));
        ASSERT_TRUE(r.next());
        EXPECT_EQ(m.run.applied, t.applied);
    }
    // Here x stands in both parts, 0 as input and 1 as expected value. A level of 1 on applied[3]
    // would mean that the output part had overridden the input.
    model_builder mb;
    sim_model& m = small_model(mb);
    reader r(m, tmv_section("x -> x", {"0->1"}));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(m.run.applied[3], '0') << "the input part's letter drives the pin";
}

TEST_F(simvec_test, clock_edge_and_return) {
    model_builder mb;
    sim_model& m = small_model(mb);
    // All five signals are inputs here, so one vector covers the four clock letters plus a steady
    // 1 on y. It starts as "01011"; the edge flips the first four to "10101"; the return takes C
    // back to 0 and K back to 1, giving "01101", while U and D stay where the edge left them.
    reader r(m, tmv_section("a b c x y -> x", {"CKUD1->."}));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(m.run.applied.substr(0, 5), "01011");
    vec_clock_edge(m);
    EXPECT_EQ(m.run.applied.substr(0, 5), "10101");
    vec_clock_return(m);
    EXPECT_EQ(m.run.applied.substr(0, 5), "01101");
}

TEST_F(simvec_test, records_and_sections) {
    model_builder mb;
    sim_model& m = small_model(mb);
    // In S4, "10->H0" puts 1 on a and 0 on b and expects H on x and L on y: an output 0 is kept as
    // L. In S3 the first two names, c and a, are the inputs, so "1V" puts 1 on c and D on a, and Z
    // is expected on y.
    const std::string text =
        "#$ TOOL VY-MORV 4.30\r\n#$ MODULE m\r\n"
        "T2;\r\nb -> y \r\n$\r\n"
        "T1;\r\nc \r\n$\r\n"  // a second T record right after the first
        "D11\"check reset\r\n"
        "S4;\r\na b -> x !y \r\n$\r\n"
        "10->H0;\r\n01->LL;\r\n$\r\n"
        "$\r\n"                   // between sections: a vector without letters
        "S3;\r\nc a y \r\n$\r\n"  // no "->": two inputs as before
        "1V->Z;\r\n$\r\n"
        "S1;\r\na \r\n$\r\n$\r\n";  // no vectors: one vector without letters
    reader r(m, text);
    // V is stored as D.
    EXPECT_EQ(r.all(), (std::vector<std::string>{"10...->...HL", "01...->...LL", ".....->.....",
                                                 "D.1..->....Z", ".....->....."}));
    // Two vectors from S4, one from the lone '$', one from S3 and one from the S1 section without
    // vectors.
    EXPECT_EQ(m.run.vector_count, 5);
    // The last T record wrote the trace list; S records after it do not.
    EXPECT_EQ(m.run.trace, std::vector<int>({3}));
}

TEST_F(simvec_test, descriptions_keep_blanks_and_read_stars_as_blanks) {
    model_builder mb;
    sim_model& m = small_model(mb);
    // D11 counts the 11 characters of the description, the '*' among them. The section has an
    // arrow but no output names, so its vector has an empty output part.
    reader r(m, "D11\"check*reset\nS1;\na -> \n$\n1->;\n$\n");
    ASSERT_TRUE(r.next());
    // Stops the test here if there is no description, since the next line dereferences the
    // optional.
    ASSERT_TRUE(m.reader.description.has_value());
    EXPECT_EQ(*m.reader.description, "check reset");
    EXPECT_EQ(m.run.vec_letters[0], '1');
    EXPECT_FALSE(r.next());
}

TEST_F(simvec_test, trace_list_from_the_file) {
    // Where the arrow stood, the list holds trace_gap: "a b -> x" gives 1, 2, gap, 4. The column
    // q(0) leaves no entry, and its value is a state name between '@' signs. The group st covers
    // the indexes 3 and 4, counted from 0, so its name adds the signals 4 and 5.
    const struct {
        const char* what;
        const char* text;
        std::vector<int> trace;
    } cases[] = {
        {"S names with the place of the arrow",
         "S3;\na b -> x \n$\n00->L;\n$\n",
         {1, 2, trace_gap, 4}},
        {"a state register's column and groups after a name",
         "S3;\na q(0) -> y \n$\n0@x@->L;\n$\n",
         {1, trace_gap, 5}},
        {"the one-hot group name stands for its bits",
         "T2;\na -> st \n$\nS1;\na \n$\n0->;\n$\n",
         {1, trace_gap, 4, 5}},
        {"every T record starts the list afresh",
         "T1;\na \n$\nT1;\nb \n$\nS1;\nc \n$\n->0;\n$\n",
         {2}},
        {"every S record before any T does too", "S1;\na \n$\n->0;\n$\nS1;\nb \n$\n->0;\n$\n", {2}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        model_builder mb;
        sim_model& m = small_model(mb);
        m.one_hot.indexes = {3, 4};
        m.one_hot.name = "st";
        reader r(m, t.text);
        // The list is compared after the last vector, so it shows what later records did to it: a
        // later S replaces the list of an earlier S, but not that of a T.
        r.all();
        EXPECT_EQ(m.run.trace, t.trace);
    }
}

TEST_F(simvec_test, a_group_named_many_times_grows_the_trace_list) {
    model_builder mb;
    sim_model& m = small_model(mb);
    m.one_hot.indexes = {3, 4};
    m.one_hot.name = "st";
    std::string names;
    // Each "st" adds two entries, so 80 names make 160, far more than the model has signals.
    for (int k = 0; k < 80; ++k) names += "st ";
    reader r(m, "T80;\n" + names + "\n$\nS1;\na -> \n$\n0->;\n$\n");
    r.all();
    EXPECT_EQ(m.run.trace.size(), 160u);
}

TEST_F(simvec_test, one_hot_state_names) {
    model_builder mb;
    sim_model& m = small_model(mb);
    m.one_hot.indexes = {3, 4};
    m.one_hot.name = "st";
    // A state name sets its own bit and clears the other: @x@ gives "10" on x and y. As an
    // expected value the set bit becomes H and the clear one L, so @y@ gives "LH". The unknown
    // @nope@ is no error; it leaves both bits without an expected letter, so neither is compared.
    reader r(m, "S2;\nst -> st \n$\n@x@->@y@;\n@y@->@nope@;\n$\n");
    EXPECT_EQ(r.all(), (std::vector<std::string>{"...10->...LH", "...01->....."}));
}

TEST_F(simvec_test, a_section_without_arrow_keeps_the_input_count) {
    model_builder mb;
    sim_model& m = small_model(mb);
    // The first section has two inputs; the second has one name and no
    // arrow, so its vectors still read two input letters.
    reader r(m, "S3;\na b -> x \n$\n11->H;\n$\nS1;\nc \n$\n10->;\n$\n");
    // In "10->;" the 1 goes to c. The 0 has no column and changes nothing, but it must still be
    // consumed, or it would be met where "->" is due.
    EXPECT_EQ(r.all(), (std::vector<std::string>{"11...->...H.", "..1..->....."}));
}

TEST_F(simvec_test, malformed_vectors_are_fatal) {
    const struct {
        const char* vectors;
        const char* message;
    } cases[] = {
        {"11->H;\n1$->H;",
         "^Fatal Error 6035: Reading input part of test vector: '\\$' found in vector 2, "
         "'v.tmv' line 5\n$"},
        {"11H;",
         "^Fatal Error 6037: Reading test vector '->': 'H' found in vector 1, 'v.tmv' "
         "line 4\n$"},
        {"11->$", "Fatal Error 6038: Reading output part of test vector: '\\$' found in vector 1"},
        {"11->HH;", "Fatal Error 6039: Reading test vector ';': 'H' found in vector 1"},
        {"1Q->H;", "^Fatal Error 6043: Illegal vector letter 'Q' in vector 1, 'v.tmv' line 4\n$"},
        {"11->h;", "Fatal Error 6043: Illegal vector letter 'h' in vector 1"},
        {"1\x01->H;", "Fatal Error 6043: Illegal vector letter 0x01 in vector 1"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.vectors);
        expect_fatal(std::string("S3;\na b -> x \n$\n") + t.vectors + "\n$\n", t.message);
    }
}

// Files that are cut, foreign or for another design end the run rather
// than test less than they seem to.
TEST_F(simvec_test, cut_and_foreign_vector_files_are_fatal) {
    const struct {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"another design's names", "S2;\np -> q \n$\n1->1;\n$\n",
         "^Fatal Error 6042: Signal 'p' of the vector file matches no signal: vector 1, 'v.tmv' "
         "line 4\n$"},
        {"a name of the output part", "S2;\na -> q \n$\n1->1;\n$\n",
         "Fatal Error 6042: Signal 'q' of the vector file"},
        {"cut in a vector", "S3;\na b -> x \n$\n11->",
         "^Fatal Error 6044: Vector file 'v.tmv' ends at line 4 inside a vector: it is "
         "cut short.\n$"},
        {"cut in the S record", "S3;\na b",
         "^Fatal Error 6044: Vector file 'v.tmv' ends at line 2 inside an S record: it is cut "
         "short.\n$"},
        {"a huge count", "S999999999;", "Fatal Error 6044: Vector file 'v.tmv' ends at line 1"},
        {"cut in a T record", "T2;\na", "inside a T record"},
        {"cut in a D record", "D20\"short", "inside a D record"},
        {"cut before the section's end", "S2;\na -> x \n$\n1->1;\n",
         "inside a section \\(no closing '\\$'\\)"},
        {"binary",
         "\x7f"
         "ELF\x02",
         "^Fatal Error 6045: 0x7f opens neither a section nor a vector: 'v.tmv' line 1\n$"},
        {"a damaged section header", "S2;\na -> x \n$\n1->1;\n$\nX2;\nb -> y \n$\n0->0;\n$\n",
         "Fatal Error 6045: 'X' opens neither a section nor a vector: 'v.tmv' line 6"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        expect_fatal(t.text, t.message);
    }
}

TEST_F(simvec_test, stored_table) {
    vec_table t;
    vec_table_start(t, 4);
    EXPECT_EQ(t.pin_use, (std::vector<int>{0, 0, 0, 0})) << "marks exist before any vector";
    vec_table_set_slots(t, 3);
    EXPECT_TRUE(vec_table_store(t, 1, "01HC"));
    EXPECT_FALSE(vec_table_store(t, 2, "01H")) << "wrong count";
    EXPECT_TRUE(vec_table_store(t, 2, "XLZD"));
    EXPECT_FALSE(vec_table_store(t, 3, "0000")) << "beyond the QV rows";
    // Rows count from number 0, so storing number 2 makes 3 rows, while the vector count is 2.
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.vector_count, 2);
    // Marks are or-ed over the stored vectors: pin 2 gets 1 and then L and ends with 3. The two
    // refused vectors add nothing.
    EXPECT_EQ(t.pin_use, (std::vector<int>{1, 3, 2, 5}));

    // Without QV the table grows to the vectors it gets, up to the limit.
    vec_table none;
    vec_table_start(none, 2);
    EXPECT_TRUE(vec_table_store(none, 511, "00"));
    EXPECT_TRUE(vec_table_store(none, 3000, "01"));
    EXPECT_EQ(none.rows, 3001);
    EXPECT_EQ(none.vector_count, 3000);
    // The limit itself is still a valid number; one more is refused even without a QV field.
    EXPECT_TRUE(vec_table_store(none, sim_vector_limit, "00"));
    EXPECT_FALSE(vec_table_store(none, sim_vector_limit + 1, "00"));
}

TEST_F(simvec_test, vectors_from_the_table) {
    model_builder mb;
    sim_model& m = small_model(mb);
    vec_table_start(m.table, 5);
    vec_table_store(m.table, 1, "10XHL");
    // Number 2 is left out on purpose. Its row still counts as a vector and holds NUL characters,
    // which is why the expected text is built from a length and not from a literal.
    vec_table_store(m.table, 3, "V0C1Z");
    sim_init(m);
    m.source = vec_source::table;
    std::vector<std::string> got;
    while (vec_next(m)) got.push_back(m.run.vec_letters + "->" + m.run.exp_letters);
    ASSERT_EQ(got.size(), 3u);
    // A table row has one letter per pin, so the output letters appear among the vector letters as
    // well as the expected ones; in a file the two parts stay apart.
    EXPECT_EQ(got[0], "10XHL->...HL");
    EXPECT_EQ(got[1], std::string(5, '\0') + "->..." + std::string(2, '\0'))
        << "a row no V field filled";
    // V becomes D as it does from a file, but the expected digit 1 stays as written.
    EXPECT_EQ(got[2], "D0C1Z->...1Z");
}

TEST_F(simvec_test, find_signal) {
    model_builder mb;
    mb.input("a");
    mb.input("!b");
    mb.output("x");
    sim_model& m = mb.finish();
    // Pin 3 carries signal x, so the device name P3 and the signal name x both lead to 3.
    m.device_pin_names[3] = "P3";
    EXPECT_EQ(sim_find_signal(m, "a"), 1);
    EXPECT_EQ(sim_find_signal(m, "!a"), 1);
    EXPECT_EQ(sim_find_signal(m, "b"), 2);
    EXPECT_EQ(sim_find_signal(m, "x"), 3);
    EXPECT_EQ(sim_find_signal(m, "P3"), 3);
    EXPECT_EQ(sim_find_signal(m, "A"), 0) << "case counts";
    EXPECT_EQ(sim_find_signal(m, ""), 0);
}

}  // namespace
