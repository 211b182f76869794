// Tests of the PLA file writer.
#include "pla.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform.h"
#include "pla_testing.h"

using namespace pla_testing;

namespace {

using pla_write_test = pla_fixture;

// The record is taken by reference that is not const because writing can change it: a date that
// pla_write fills in stays in p. A second call on the same record therefore starts from what the
// first one left.
std::string written(pla& p) {
    temp_file f(std::tmpfile());
    pla_write(f.get(), p);
    return plain_of(f.get());
}

// The input differs on purpose from the writer's own layout: another TOOL text, no DATE, STATE
// with a tab and ahead of AUXPLA, no .phase line, a '!' before an input name and a '~' in the
// first row. A comparison with the output then shows what the writer normalises and what it keeps.
const char* const source =
    "#$ TOOL other tool\n"
    "#$ TITLE A\n"
    "#$ TITLE B\n"
    "#$ PROPERTY one\n"
    "#$ MODULE m\n"
    "#$ DEVICE P16V8\n"
    "#$ STATE\tsreg\n"
    "#$ AUXPLA m.tt0\n"
    "#$ PINS 3 clk:1 q.Q-:14 e+\n"
    "#$ NODES 1 n.FB\n"
    "#$ FLIPFLOPS 2 q:REG_D r:\n"
    "#$ STATEBITS 2 q r\n"
    ".i 3\n"
    ".o 2\n"
    ".type fd\n"
    ".ilb clk q.Q.X1 !e:5\n"
    ".ob q.D- r.OE+:15\n"
    "#.phase 10\n"
    ".p 3\n"
    "010 1~\n"
    "1-- 01\n"
    "-11 -0\n"
    ".e\n";

TEST_F(pla_write_test, writes_the_whole_file) {
    pla_handle p = read_plain(source);
    // The '!' is dropped with a warning on reading, so !e:5 comes back below as e:5.
    EXPECT_EQ(shown(), "Warning 0070: '!' ignored in !e:5\n");
    (*p->in_signals)[0].regtype = pla_reg_d;  // not written for inputs
    // For type fd the first row's "1~" becomes "10", while the '-' in "-11 -0" stays. A .phase
    // line of 11 is added, and the phase that was read stays in the #.phase line.
    EXPECT_EQ(written(*p),
              "#$ TOOL VY-MORV 4.30\n"
              "#$ DATE Sat Jan  1 00:00:00 2000\n"
              "#$ TITLE A\n"
              "#$ TITLE B\n"
              "#$ PROPERTY one\n"
              "#$ MODULE m\n"
              "#$ DEVICE P16V8\n"
              "#$ AUXPLA m.tt0\n"
              "#$ STATE sreg\n"
              "#$ PINS 3 clk:1 q.Q-:14 e+\n"
              "#$ NODES 1 n.FB\n"
              "#$ FLIPFLOPS 2 q:REG_D r:\n"
              "#$ STATEBITS 2 q r\n"
              ".i 3 \n"
              ".o 2 \n"
              ".type fd\n"
              ".ilb clk q.Q.X1 e:5\n"
              ".ob q.D- r.OE+:15\n"
              ".phase 11\n"
              "#.phase 10\n"
              ".p 3\n"
              "010 10\n"
              "1-- 01\n"
              "-11 -0\n"
              ".e\n");
    // The date became the record's.
    EXPECT_EQ(p->date, "Sat Jan  1 00:00:00 2000\n");
}

TEST_F(pla_write_test, header_comes_from_the_clock) {
    pla_handle p = read_plain(source);
    temp_file f(std::tmpfile());
    pla_write(f.get(), *p);
    // The raw bytes are compared, before any decoding. The expected value comes from a separate
    // reading of the clock, so the match needs both readings to give the same second, as they do
    // when SOURCE_DATE_EPOCH holds a number.
    EXPECT_EQ(raw_of(f.get()).substr(0, 7), crypt_header_bytes(platform_now()));
}

// One record is written again and again with only its type changed, so each difference in the text
// comes from the type. The '~' survives under fr and turns into '0' under fd; the '-' is the same
// in both.
TEST_F(pla_write_test, output_zeros_by_type) {
    pla_handle p = read_plain(".i 1\n.o 2\n.type fr\n.ilb a\n.ob x y\n1 1~\n0 0-\n.e\n");
    std::string fr = written(*p);
    // The line end in front ties the match to whole rows, so a longer row that merely ends the
    // same way does not pass.
    EXPECT_NE(fr.find("\n1 1~\n0 0-\n"), std::string::npos) << fr;
    p->type = pla_type_fd;
    std::string fd = written(*p);
    EXPECT_NE(fd.find("\n1 10\n0 0-\n"), std::string::npos) << fd;
    p->type = pla_type_fdr;
    EXPECT_NE(written(*p).find(".type fdr\n"), std::string::npos);
    // A value that stands for none of the known types gives no .type line at all.
    p->type = 7;
    EXPECT_EQ(written(*p).find(".type"), std::string::npos);
}

TEST_F(pla_write_test, read_write_read_gives_the_same_pla) {
    pla_handle a = read_plain(source);
    std::string first = written(*a);
    pla_handle b = read_plain(first);
    std::string second = written(*b);
    // The dates agree too, because the first write left its date in a and the text carries it on
    // to b.
    EXPECT_EQ(first, second);
    EXPECT_EQ(b->inputs, a->inputs);
    EXPECT_EQ(b->outputs, a->outputs);
    EXPECT_EQ(b->terms, a->terms);
    EXPECT_EQ(b->rows, 3) << "rows become the terms written";
    EXPECT_EQ(b->type, a->type);
    // This is compared with the writer's own text and not with a->tool, which still comes from the
    // source's "other tool" line.
    EXPECT_EQ(b->tool, "VY-MORV 4.30\n");
    EXPECT_EQ(b->date, a->date);
    EXPECT_EQ(b->title, a->title);
    EXPECT_EQ(b->property, a->property);
    EXPECT_EQ(b->module, a->module);
    EXPECT_EQ(b->state, a->state);
    EXPECT_EQ(b->auxpla, a->auxpla);
    EXPECT_EQ(b->hash_phase, a->hash_phase) << "the phase the covers stand in is kept";
    for (int t = 0; t < a->terms; ++t) {
        EXPECT_EQ(b->in_plane[t], a->in_plane[t]);
        EXPECT_EQ(b->out_plane[t], a->out_plane[t]);
    }
    // The flag is false for the input and output columns, whose register types the written file
    // does not carry; pins, nodes and flip-flops are compared with theirs.
    auto same = [](const std::vector<pla_signal>& x, const std::vector<pla_signal>& y,
                   bool regtype) {
        // A failed ASSERT leaves only this lambda, which keeps the loop from indexing past the
        // shorter list; the later calls still run.
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].name, y[i].name);
            EXPECT_EQ(x[i].ext, y[i].ext);
            EXPECT_EQ(x[i].polarity, y[i].polarity);
            EXPECT_EQ(x[i].pin, y[i].pin);
            EXPECT_EQ(x[i].usage, y[i].usage);
            EXPECT_EQ(x[i].usage_zero, y[i].usage_zero);
            if (regtype) {
                EXPECT_EQ(x[i].regtype, y[i].regtype);
            }
        }
    };
    same(*b->in_signals, *a->in_signals, false);
    same(*b->out_signals, *a->out_signals, false);
    // The 1 comes from the name q.Q.X1. It is checked here because the lambda does not compare
    // xnum.
    EXPECT_EQ((*b->in_signals)[1].xnum, 1);
    same(b->pin_signals, a->pin_signals, true);
    same(b->node_signals, a->node_signals, true);
    same(*b->ff_signals, *a->ff_signals, true);
    ASSERT_EQ(b->statebits.size(), 1u);
    EXPECT_EQ(b->statebits[0].names, a->statebits[0].names);
}

// Each line of the title becomes a TITLE record of its own, and a property without a line end is
// given one. A date already set is kept, and an empty device writes no DEVICE record. Comparing
// everything up to ".i" also catches a record too many.
TEST_F(pla_write_test, title_text_with_its_line_ends) {
    pla_handle p = pla_new(1, 1, 0, 0, 1);
    p->title = "A\nB\n";
    p->property = "no final line end";
    p->date = "fixed\n";
    p->device = "";
    std::string text = written(*p);
    EXPECT_EQ(text.substr(0, text.find(".i")),
              "#$ TOOL VY-MORV 4.30\n#$ DATE fixed\n#$ TITLE A\n#$ TITLE B\n"
              "#$ PROPERTY no final line end\n");
}

// Columns pla_new left unnamed are written under their generated names.
TEST_F(pla_write_test, unnamed_columns_get_their_generated_names) {
    // The generated number is the column's position counted from 0; naming input 1 leaves input 0
    // as in0.
    pla_handle p = pla_new(2, 2, 0, 0, 1);
    (*p->in_signals)[1].name = "b";
    std::string text = written(*p);
    EXPECT_NE(text.find(".ilb in0 b\n.ob out0 out1\n"), std::string::npos) << text;
}

// The records alone, written through the scrambler (and read back) or in
// plain text.
std::string comments_of(pla& p, bool plain) {
    temp_file f(std::tmpfile());
    crypt_set_key(nullptr);
    if (plain) {
        pla_write_plain_comments(f.get(), p);
    } else {
        pla_write_comments(f.get(), p);
    }
    std::rewind(f.get());
    // The key is set again, exactly as before the writing, so that reading starts from the same
    // setting.
    crypt_set_key(nullptr);
    std::string text;
    // An int keeps EOF apart from a byte of 0xff.
    int c;
    while ((c = plain ? std::fgetc(f.get()) : crypt_getc(f.get())) != EOF)
        text.push_back(static_cast<char>(c));
    return text;
}

TEST_F(pla_write_test, comments_only) {
    pla_handle p = read_plain(source);
    std::string text = comments_of(*p, false);
    // 21 is the length of the first record with its line end: 8 for "#$ TOOL ", 12 for the text
    // and 1 for the line end.
    EXPECT_EQ(text.substr(0, 21), "#$ TOOL VY-MORV 4.30\n");
    EXPECT_NE(text.find("#$ STATEBITS 2 q r\n"), std::string::npos);
    EXPECT_EQ(text.find(".i"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// The plain form is the scrambled one's text, byte for byte.
TEST_F(pla_write_test, plain_comments_are_the_scrambled_text) {
    pla_handle p = read_plain(source);
    const std::string text = comments_of(*p, true);
    EXPECT_EQ(text, comments_of(*p, false));
    EXPECT_NE(text.find("#$ PINS 3 clk:1 q.Q-:14 e+\n"), std::string::npos) << text;
}

// Writes a PLA whose TITLE holds a character the scrambler cannot carry.
void write_bad(const std::string& path, const char* field) {
    // EXPECT_EXIT matches its pattern against standard error, so the message has to go there.
    messages_to_stderr();
    pla_handle p = pla_new(1, 1, 1, 0, 1);
    if (std::string(field) == "title") p->title = "caf\xe9\n";
    else p->pin_signals[0].name = "n\xff";
    // The partial file stands in the same directory as .bad.tt1.XXXXXX until commit(), which is
    // reached only if pla_write returns.
    output_file out(path);
    pla_write(out.stream(), *p);
    out.commit();
}

bool dir_is_empty(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return true;
    int n = 0;
    while (dirent* e = ::readdir(d)) {
        // Only the two directory links are passed over; other names with a leading dot count, so a
        // leftover temporary file is noticed.
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    }
    ::closedir(d);
    return n == 0;
}

TEST(pla_write_death, a_character_the_scrambler_cannot_carry_leaves_no_file) {
    std::string dir = ::testing::TempDir() + "pla_write_bad";
    ::mkdir(dir.c_str(), 0777);
    std::string path = dir + "/bad.tt1";
    // The statement runs in a child process, whose exit has to remove the partial file; the parent
    // then looks at the directory. The anchors in the pattern demand that the message is all the
    // child prints.
    EXPECT_EXIT(
        write_bad(path, "title"), ::testing::ExitedWithCode(2),
        "^Fatal Error 0082: Character 0xe9 in the TITLE text cannot be written to a PLA file\n$");
    EXPECT_TRUE(dir_is_empty(dir));
    EXPECT_EXIT(
        write_bad(path, "pin"), ::testing::ExitedWithCode(2),
        "^Fatal Error 0082: Character 0xff in a pin name cannot be written to a PLA file\n$");
    EXPECT_TRUE(dir_is_empty(dir));
    ::rmdir(dir.c_str());
}

// A record that would not read back as itself is refused before a byte is
// written: a name with a blank in it would shift every later name, a row
// of the wrong width would move the terms' columns.
TEST(pla_write_death, a_record_that_would_read_back_otherwise_is_refused) {
    // Each entry spoils one field of a record that is otherwise complete. For example, "0" is one
    // character for two inputs, and a pin count of 2 disagrees with the single pin made.
    const struct {
        const char* what;
        void (*spoil)(pla&);
    } cases[] = {
        {"input name of two words", [](pla& p) { (*p.in_signals)[0].name = "a b"; }},
        {"blank pin name", [](pla& p) { p.pin_signals[0].name = " "; }},
        {"short row", [](pla& p) { p.in_plane[0] = "0"; }},
        {"long phase", [](pla& p) { p.phase = "111"; }},
        {"pin count", [](pla& p) { p.pins = 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case keeps one spoiled field from hiding the next.
        pla_handle p = pla_new(2, 1, 1, 0, 1);
        (*p->in_signals)[0].name = "a";
        (*p->in_signals)[1].name = "b";
        (*p->out_signals)[0].name = "y";
        p->pin_signals[0].name = "a";
        c.spoil(*p);
        std::FILE* f = std::tmpfile();
        EXPECT_EXIT(pla_write(f, *p), ::testing::ExitedWithCode(2),
                    "^Internal error: line [0-9]+ in file 'pla'");
        // A forked child shares the file's offset with this process, so bytes it had flushed would
        // move the position seen here.
        EXPECT_EQ(std::ftell(f), 0);
        std::fclose(f);
    }
}

}  // namespace
