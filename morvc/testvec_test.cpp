/*
 * Feeds short TEST_VECTORS and TRACE sources through the section parser and compares the vector
 * file and the message numbers with the expected ones. The fixture supplies a temporary directory,
 * plain signals, a state register and two states, and its helper takes a source text all the way
 * to the text of the closed file. Tests that need a title, a partition or an earlier owner of the
 * file fill in the run's records by hand before parsing. A source is started and its first token
 * fetched before the parser is called, because the parser works from the current token.
 */
#include "testvec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "logic_fixture.h"
#include "ofile.h"
#include "sections.h"

namespace {

class testvec_test : public logic_test {
protected:
    // Directory of the vector files of one test; SetUp makes a new one and TearDown deletes it
    // with its contents.
    std::string dir;

    void SetUp() override {
        logic_test::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/morvc-testvec-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        signals();
    }
    void TearDown() override {
        logic_test::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Sets node and symbol kinds directly instead of parsing declarations. The second state name
    // has exactly 31 characters, the longest the scanner keeps, so its letter form @name@ takes
    // 33.
    void signals() {
        declare_all({"clk", "rst", "a", "b", "c", "d", "q0", "q1", "q2"});
        symbol* reg = declare("sreg");
        reg->value->kind = node_kind::state_register;
        for (const char* name : {"S1", "state_with_a_name_of_31_chars_x"}) {
            symbol* state = symbol_find_or_create(run, name);
            state->kind = symbol_kind::label;
            state->value->kind = node_kind::state;
        }
    }
    void again() { restart(); }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The module's vector file after the sections of `text`, without its
    // first two header lines.
    std::string vectors(const std::string& text) {
        // The file name must be set before parsing, since the sections are written while they are
        // parsed.
        module().vectors.name = dir + "/m.tmv";
        start(text);
        next_token(run);
        // The parser leaves the token after a section current, so the loop can run through
        // TEST_VECTORS and TRACE sections in any mix. The second argument is 1 for a TRACE
        // section.
        while (is_keyword(run, keyword_id::test_vectors) || is_keyword(run, keyword_id::trace)) {
            parse_test_vectors(run, is_keyword(run, keyword_id::trace) ? 1 : 0);
        }
        // Closed before it is read, as text still buffered in the stream would be absent from the
        // file.
        output_close(run, module().vectors);
        std::string out = read_file(module().vectors.name);
        const std::string head = "#$ TOOL VY-MORV 4.30\n#$ MODULE m\n";
        // Returning the whole text makes the caller's comparison fail and shows what was written
        // instead of the header.
        if (out.compare(0, head.size(), head) != 0) return "bad header: " + out;
        return out.substr(head.size());
    }
};

// Runs one source per case and checks both the file and the reported numbers. In the low-bit case,
// 18 is 10010 in binary and four signals take 0010. With the header !a, 6 has bit 0 clear and its
// complement is written as 1; with ![a, b], 1 is 01 and becomes 10.
TEST_F(testvec_test, sections_write_headers_names_and_letters) {
    const struct {
        const char* text;
        const char* file;
        const char* messages;
    } cases[] = {
        {"TEST_VECTORS 'check reset' ([clk, rst] -> [q1, q0]) [.C., 1] -> [0, 0];",
         "D11\"check reset\nS4;\nclk rst -> q1 q0 \n$\nC1->00;\n$\n", ""},
        // A number against a set gives its low bits, the last element bit 0.
        {"TEST_VECTORS ([a, b, c, d] -> q0) 5 -> 1; 18 -> 0;;",
         "S5;\na b c d -> q0 \n$\n0101->1;\n0010->0;\n$\n", ""},
        {"TEST_VECTORS ([a, .X., b] -> sreg) [1, 0, 1] -> S1;",
         "S3;\na b -> sreg \n$\n11->@S1@;\n$\n", ""},
        // Special constants: each its letter, repeated over a set, and the
        // complement of .C. is .K.; NOT headers take the complement.
        {"TEST_VECTORS ([a, b] -> [q0, q1, q2]) .X. -> [.SV2., .U., .F.]; .P. -> .Z.;",
         "S5;\na b -> q0 q1 q2 \n$\nXX->2UF;\nPP->ZZZ;\n$\n", ""},
        {"TEST_VECTORS (!a -> !q0) 1 -> .C.; 6 -> .B.;", "S2;\na -> q0 \n$\n0->K;\n1->B;\n$\n", ""},
        {"TEST_VECTORS (![a, b] -> q0) 1 -> .D.;", "S3;\na b -> q0 \n$\n10->D;\n$\n", ""},
        // A TRACE statement between vectors closes and reopens the block.
        {"TEST_VECTORS ([a, b] -> q0) 0 -> 0; TRACE (a -> q0); 3 -> 1;",
         "S3;\na b -> q0 \n$\n00->0;\n$\nT2;\na -> q0 \n$\nS3;\na b -> q0 \n$\n11->1;\n$\n", ""},
        {"TRACE ([clk, a] -> [q0]); TRACE (b -> q1)", "T3;\nclk a -> q0 \n$\nT2;\nb -> q1 \n$\n",
         ""},
        // Two sections share the file's header lines.
        {"TEST_VECTORS (a -> q0) 0 -> 1; TEST_VECTORS 'two' (b -> q1) 1 -> 0;",
         "S2;\na -> q0 \n$\n0->1;\n$\nD3\"two\nS2;\nb -> q1 \n$\n1->0;\n$\n", ""},
        // Errors leave the letters that could be formed.
        {"TEST_VECTORS ([a, b] -> q0) [1, 0, 1] -> 1;", "S3;\na b -> q0 \n$\n->1;\n$\n", "1036"},
        {"TEST_VECTORS (a -> q0) [1, 0] -> 1;", "S2;\na -> q0 \n$\n->1;\n$\n", "1057"},
        {"TEST_VECTORS (a -> q0) b -> 1;", "S2;\na -> q0 \n$\n->1;\n$\n", "1032"},
        {"TEST_VECTORS (a & b -> q0) 1 -> 1;", "S1;\n-> q0 \n$\n->1;\n$\n", "1094"},
        {"TEST_VECTORS (a q0) 1 1;", "S2;\na -> q0 \n$\n1->1;\n$\n", "1055 1055"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vectors(c.text), c.file);
        EXPECT_EQ(messages(), c.messages);
        // Each expected file and message list is that of a single source, so the run starts afresh
        // between cases.
        again();
    }
}

// A line end in the title yields a second TITLE line. The second half sends a section to a
// partition with IN and checks that the module's own file stays unwritten.
TEST_F(testvec_test, title_lines_and_partition_files) {
    module().title = "first line\nsecond line";
    module().vectors.name = dir + "/m.tmv";
    start("TEST_VECTORS (a -> q0) 1 -> 1;");
    next_token(run);
    parse_test_vectors(run, 0);
    output_close(run, module().vectors);
    EXPECT_EQ(read_file(dir + "/m.tmv"),
              "#$ TOOL VY-MORV 4.30\n#$ MODULE m\n#$ TITLE first line\n#$ TITLE second line\n"
              "S2;\na -> q0 \n$\n1->1;\n$\n");
    EXPECT_TRUE(module().vectors.written);

    again();
    symbol* part = symbol_find_or_create(run, "p1");
    part->kind = symbol_kind::partition;
    // The module's list owns the record, while the symbol holds a plain pointer to it; both links
    // are needed for the name p1 to lead to the partition's file.
    module().partitions.push_back(std::make_unique<partition_record>());
    partition_record& p = *module().partitions.back();
    p.sym = part;
    p.vectors.name = dir + "/p1.tmv";
    part->partition = &p;
    start("TEST_VECTORS IN p1 (a -> q0) 0 -> 0;");
    next_token(run);
    parse_test_vectors(run, 0);
    release_partition_list(run, module().partitions);
    outputs_commit_finished(run);
    // The path is built from the directory again, so nothing is needed from `p` once the list has
    // been released.
    EXPECT_EQ(read_file(dir + "/p1.tmv"),
              "#$ TOOL VY-MORV 4.30\n#$ MODULE m\n#$ PARTITION p1\nS2;\na -> q0 \n$\n0->0;\n$\n");
    EXPECT_FALSE(module().vectors.written);
}

// A seventh name would bring the column count from 6 * 24 = 144 to 168, so the line end has to
// come before it.
TEST_F(testvec_test, names_wrap_before_column_147) {
    std::string header = "[";
    for (int i = 1; i <= 7; ++i) {
        std::string name = "signal_name_number_" + std::to_string(i);  // 20 characters
        declare(name.c_str());
        header += (i > 1 ? ", " : "") + name;
    }
    header += "]";
    const std::string file = vectors("TEST_VECTORS (" + header + " -> q0) 0 -> 0;");
    // Each name counts its length and 4: six fit before 147.
    const std::string first_line = file.substr(file.find('\n') + 1);
    const std::string names = first_line.substr(0, first_line.find('\n'));
    // The count adds 4 per name but the file holds one blank after each, so the line is 126
    // characters long and not 144.
    EXPECT_EQ(names.size(), 6u * 21u);
    // The two nested searches step over the S line and the first names line; 28 is the length of
    // the expected second one.
    EXPECT_EQ(file.substr(file.find('\n', file.find('\n') + 1) + 1, 28),
              "signal_name_number_7 -> q0 \n");
}

// One state value against 64 state registers needs 64 * 33 = 2112 characters, more than the 1999
// allowed. The cut falls inside the 61st value, since 60 of them take 1980, and the arrow and the
// output value are lost with the rest.
TEST_F(testvec_test, a_line_beyond_the_format_is_cut_and_reported) {
    // 64 state values of 33 characters each.
    std::string half = "[";
    for (int i = 0; i < 32; ++i) half += i > 0 ? ",\n sreg" : "sreg";
    half += "]";
    const std::string file = vectors("TEST_VECTORS ([" + half + ", " + half +
                                     "] -> q0) state_with_a_name_of_31_chars_x -> 1;");
    EXPECT_EQ(messages(), "1148");
    // The first "$" line closes the names, so the vector line begins right behind it.
    const std::size_t start = file.find("$\n") + 2;
    const std::string line = file.substr(start, file.find('\n', start) - start);
    EXPECT_EQ(line.size(), vector_line_max + 1);  // cut at the limit, then ';'
    EXPECT_EQ(line.back(), ';');
}

TEST_F(testvec_test, a_vector_file_of_an_earlier_module_is_not_written_again) {
    // Enters the path as already taken by another module, with the wording the warning is expected
    // to quote.
    run.driver.vector_files.emplace_back(dir + "/m.tmv", "module 'first'");
    module().vectors.name = dir + "/m.tmv";
    start("TEST_VECTORS (a -> q0) 1 -> 1; TEST_VECTORS (a -> q0) 0 -> 0;");
    next_token(run);
    parse_test_vectors(run, 0);
    // No fetch is needed in between: the first call stops with the second TEST_VECTORS as the
    // current token.
    parse_test_vectors(run, 0);
    EXPECT_EQ(messages(), "1149");  // once
    EXPECT_NE(screen_text().find("Warning 1149: Vector file '" + dir +
                                 "/m.tmv' holds the test vectors of module 'first' - those of "
                                 "module 'm' are not written.\n"),
              std::string::npos);
    EXPECT_FALSE(module().vectors.written);
    EXPECT_FALSE(std::filesystem::exists(dir + "/m.tmv"));
}

// Constants inside a set add nothing, and nested sets add up: [[a, b], c] is 2 + 1 = 3.
TEST_F(testvec_test, count_signals_of_headers) {
    const struct {
        const char* header;
        int count;
    } cases[] = {
        {"a", 1}, {"!a", 1}, {"[a, .X., b]", 2}, {"[[a, b], c]", 3}, {"sreg", 1}, {".X.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        start(std::string(c.header) + " ;");
        next_token(run);
        run.expr_context = ctx_signal_only;
        value_node* h = parse_expression(run);
        EXPECT_EQ(count_signals(h), c.count);
        // The parsed tree belongs to the caller and is released here.
        value_node_release(h);
    }
}

}  // namespace
