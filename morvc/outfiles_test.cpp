/*
 * Runs the output step and its writers on small hand-made modules and compares the files and the
 * screen text with what is expected. The fixture moves each test into a new folder, since the file
 * names are relative, and goes back and clears it afterwards. Tests either submit equations and
 * call write_module_outputs, or hand ready-made matrices straight to one writer. Files are read
 * only after outputs_commit_finished has been called. PLA files are read back through pla_testing,
 * the state table and the netlist byte by byte.
 */
#include "outfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "logic_fixture.h"
#include "ofile.h"
#include "pla_testing.h"

namespace {

// Each test writes the module's files in a folder of its own.
class outfiles_test : public logic_test {
protected:
    std::string folder;
    // Stays empty until the old working directory is known, which tells TearDown whether there is
    // one to go back to.
    std::string home;

    void SetUp() override {
        logic_test::SetUp();
        // mkdtemp writes the real name over the six X's, so this must be an array and not a
        // pointer to a literal.
        char buf[] = "/tmp/outfiles-XXXXXX";
        ASSERT_NE(mkdtemp(buf), nullptr);
        folder = buf;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        module_record& m = module();
        m.pla.name = "m.tt1";
        m.aux_pla.name = "m.tt0";
        m.extra_pla.name = "m.ttx";
        m.state_machine.name = "m.fsm";
        m.netlist.name = "m.xsm";
        m.title = "a title";
        m.device_name = "P16V8";
        m.jedec_base = "chip";
        declare_all({"A", "B"});
        declare("X", 14);
        declare("Y", 15);
    }
    void TearDown() override {
        if (!home.empty()) {
            EXPECT_EQ(chdir(home.c_str()), 0);
        }
        // rmdir removes only an empty folder, so a new kind of output file has to be added to this
        // list. Removing a file that a test never wrote just fails, and the result is ignored.
        for (const char* name : {"m.tt1", "m.tt0", "m.ttx", "m.fsm", "m.xsm"}) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
        logic_test::TearDown();
    }
    // An equation stored as the don't-care set would store it.
    void dont_care_equation(const char* target, const char* value) {
        // The two holds are given back once eq is built. eq itself goes to submit_equation and is
        // not released here.
        value_node* l = node_hold(symbol_lookup(run, target)->value);
        value_node* r = node_hold(symbol_lookup(run, value)->value);
        value_node* eq = value_node_new(l, r, assign_plain);
        value_node_release(l);
        value_node_release(r);
        // The mode is on only during the call, so equations submitted later are stored the usual
        // way again.
        run.dcset_mode = 1;
        submit_equation(run, eq);
        run.dcset_mode = 0;
    }
    static std::string plain(const char* name) {
        std::FILE* f = std::fopen(name, "rb");
        // A missing file gives a text that no expected content equals, so the test fails with a
        // readable message and doesn't read from a null stream.
        if (f == nullptr) return "<missing>";
        std::string text = pla_testing::plain_of(f);
        std::fclose(f);
        return text;
    }
    static std::string text_of(const char* name) {
        std::FILE* f = std::fopen(name, "rb");
        if (f == nullptr) return "<missing>";
        std::string text;
        // c is an int so that a byte FF is not taken for EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(f);
        return text;
    }
    // A matrix with the given input and output columns (".STATE" names
    // are states) and rows.
    static pla_handle matrix(const std::vector<std::string>& ins,
                             const std::vector<std::string>& outs,
                             const std::vector<std::pair<std::string, std::string>>& rows) {
        // The sizes passed here must fit the lists, because the code below fills signals and rows
        // by index and adds none.
        pla_handle p = pla_new(static_cast<int>(ins.size()), static_cast<int>(outs.size()), 0, 0,
                               static_cast<int>(rows.size()));
        auto name = [](std::vector<pla_signal>& list, const std::vector<std::string>& names) {
            for (std::size_t k = 0; k < names.size(); ++k) {
                std::string token = names[k];
                pla_parse_signal(token, list[k]);
            }
        };
        name(*p->in_signals, ins);
        name(*p->out_signals, outs);
        for (std::size_t t = 0; t < rows.size(); ++t) {
            p->in_plane[t] = rows[t].first;
            p->out_plane[t] = rows[t].second;
        }
        // A fixed date lets whole files be compared. The line end is part of the stored text.
        p->date = "fixed\n";
        return p;
    }
    // The register gets no bits, so its STATE record ends after the type word.
    void state_register() {
        symbol* reg = symbol_find_or_create(run, "sreg");
        reg->kind = symbol_kind::label;
        reg->value->kind = node_kind::state_register;
        reg->attributes = std::make_unique<signal_attributes>();
        set_attr_register_type(reg->attributes->attribute_word, reg_jkd);
        module().state_register = reg;
    }
    static bool exists(const char* name) {
        std::FILE* f = std::fopen(name, "rb");
        if (f != nullptr) std::fclose(f);
        return f != nullptr;
    }
};

constexpr const char* date = "#$ DATE Sat Jan  1 00:00:00 2000\n";

TEST_F(outfiles_test, onset_and_dont_care_logic_give_tt1_and_tt0) {
    // Together with TZ this pins the DATE record to the text in the constant above. The setting is
    // not undone, so tests that run later in the same process see it too.
    setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    setenv("TZ", "UTC", 1);
    run.state_bits.push_back({{"q1", "q0"}});
    equations("X = A & B;");
    dont_care_equation("Y", "A");
    build_serial_index(run);
    write_module_outputs(run);
    outputs_commit_finished(run);
    // X = A & B is the ON-set matrix, hence the single row "11 1". AUXPLA appears because there is
    // a second matrix.
    EXPECT_EQ(plain("m.tt1"),
              std::string("#$ TOOL VY-MORV 4.30\n") + date +
                  "#$ TITLE a title\n"
                  "#$ MODULE m\n#$ DEVICE P16V8\n#$ JEDECFILE chip\n#$ AUXPLA m.tt0\n"
                  "#$ PINS 4 A B X:14 Y:15\n#$ STATEBITS 2 q1 q0\n"
                  ".i 2 \n.o 1 \n.type f\n.ilb A B\n.ob X\n.phase 1\n.p 1\n11 1\n.e\n");
    // Y = A was submitted in don't-care mode and lands in the second file with A as its only
    // input. Title, device and JEDEC name are absent, as only the first file gets them.
    EXPECT_EQ(plain("m.tt0"),
              std::string("#$ TOOL VY-MORV 4.30\n") + date +
                  "#$ MODULE m\n#$ PINS 4 A B X:14 Y:15\n#$ STATEBITS 2 q1 q0\n"
                  ".i 1 \n.o 1 \n.type fr\n.ilb A\n.ob Y\n.phase 1\n.p 1\n1 1\n.e\n");
    EXPECT_EQ(screen_text(),
              "Creating reduced sum-of-products on-set matrix...\n"
              "Creating reduced sum-of-products on-set/off-set matrix...\n"
              "Creating MORV-PLA file m.tt1...\n"
              "Creating MORV-PLA file m.tt0...\n");
    EXPECT_TRUE(module().pla.written);
    EXPECT_TRUE(module().aux_pla.written);
    // build_matrix released both lists after use.
    EXPECT_TRUE(module().onset.records.empty());
    EXPECT_TRUE(module().onoffset.records.empty());
}

TEST_F(outfiles_test, dont_care_logic_alone_is_the_tt1) {
    run.driver.options.reduce_mode = 0;
    dont_care_equation("Y", "A");
    write_module_outputs(run);
    outputs_commit_finished(run);
    const std::string text = plain("m.tt1");
    // The type "fr" shows that the ON/OFF-set matrix took the place of the ON-set one in m.tt1. No
    // AUXPLA is named, since no second file exists.
    EXPECT_NE(text.find(".type fr\n"), std::string::npos);
    EXPECT_EQ(text.find("#$ AUXPLA"), std::string::npos);
    EXPECT_FALSE(exists("m.tt0"));
    EXPECT_EQ(screen_text(),
              "Creating sum-of-products on-set/off-set matrix...\n"
              "Creating MORV-PLA file m.tt1...\n");
}

TEST_F(outfiles_test, transitions_give_the_ttx) {
    symbol* reg = symbol_find_or_create(run, "sreg");
    reg->kind = symbol_kind::label;
    reg->value->kind = node_kind::state_register;
    module().state_register = reg;
    for (const char* name : {"S0", "S1"}) {
        symbol* s = declare(name, 0, 0, declared_node);
        s->value->kind = node_kind::state;
    }
    equations("X = A;");
    // S1 = S0 & B: a transition (its target is a state).
    value_node* l = node_hold(symbol_lookup(run, "S1")->value);
    // The new node r is released after eq is built, like the hold on l.
    value_node* r =
        value_node_new(symbol_lookup(run, "S0")->value, symbol_lookup(run, "B")->value, op_and);
    value_node* eq = value_node_new(l, r, assign_plain);
    value_node_release(l);
    value_node_release(r);
    submit_equation(run, eq);
    // If the equation had been stored in another list, the checks below would say nothing about
    // transitions, so the test stops here.
    ASSERT_EQ(module().transitions.records.size(), 1u);
    write_module_outputs(run);
    outputs_commit_finished(run);
    EXPECT_NE(plain("m.tt1").find("#$ ONEHOTPLA m.ttx\n"), std::string::npos);
    const std::string ttx = plain("m.ttx");
    EXPECT_NE(ttx.find("#$ MODULE m\n"), std::string::npos);
    // The PLA file names only the register; the state table checked below adds the type word
    // REG_D.
    EXPECT_NE(ttx.find("#$ STATE sreg\n"), std::string::npos);
    EXPECT_NE(ttx.find(".ilb B S0.STATE\n.ob S1.STATE\n"), std::string::npos) << ttx;
    EXPECT_NE(text_of("m.fsm").find("#$ STATE sreg REG_D\n"), std::string::npos);
    EXPECT_NE(screen_text().find("Creating sum-of-products state transition matrix...\n"),
              std::string::npos);
}

// Both forms of the state table. The register's REG_JKD is written as
// REG_D; a term that sets no state output goes to "-".
TEST_F(outfiles_test, state_machine_file_in_both_forms) {
    state_register();
    auto row = [](const char* inputs, const char* present, const char* next) {
        // A line takes 45 characters: one input, two names of 20, three blanks and the newline.
        // The blank before the newline stays because the matrix has no plain outputs.
        char line[64];
        std::snprintf(line, sizeof line, "%s %20s %20s \n", inputs, present, next);
        return std::string(line);
    };
    // In "110" the first character is X and the second marks S0, and the output "1~" marks S1:
    // input 1, from S0 to S1. In "001" X is 0 and S1 is marked, and "~~" marks no next state.
    const std::string rows = row("1", "S0", "S1") + row("0", "S1", "-");
    const struct {
        int blif;
        const char* announced;
        std::string body;
    } cases[] = {
        {0, "Creating MORV-FSM (KISS format) file m.fsm...\n",
         ".kiss\n.mv 4 1 -2 -2 0\n.type fd\n.ilb  X\n.ob \n" + rows + ".e\n"},
        {1, "Creating MORV-FSM (BLIF format) file m.fsm...\n",
         ".model m_fsm\n.inputs  X\n.outputs \n.start_kiss\n.i 1\n.o 0\n.s 2\n" + rows +
             ".end_kiss\n.end\n"},
    };
    std::string announced;
    for (const auto& c : cases) {
        run.driver.options.blif_output = c.blif;
        pla_handle mt = matrix({"X", "S0.STATE", "S1.STATE"}, {"S1.STATE", "S0.STATE"},
                               {{"110", "1~"}, {"001", "~~"}});
        mt->module = "m";
        write_state_machine_file(run, *mt);
        // Committed in each pass, because both cases write the same file name.
        outputs_commit_finished(run);
        EXPECT_EQ(text_of("m.fsm"),
                  "#$ TOOL VY-MORV 4.30\n#$ DATE fixed\n#$ MODULE m\n"
                  "#$ STATE sreg REG_D\n" +
                      c.body);
        announced += c.announced;
    }
    EXPECT_EQ(screen_text(), announced);
}

// The matrices the netlist connects, numbered as the minimiser names its
// BLIF outputs of base.tt1 and base.tt0; only REG and REG_D signals are
// flip-flops; inputs are pins read and not written. The halves of an XOR
// output connect the model's two ports.
TEST_F(outfiles_test, netlist_connects_the_matrices) {
    run.driver.options.blif_output = 1;
    module().property = "p x\n";
    // REG is listed as REG_D, while the type of Z has no flip-flop word, so the count stays at 1.
    // Z has neither mark and so is in neither port list.
    symbol_lookup(run, "X")->attributes->attribute_word = word(level_pos, 0, reg_reg);
    declare("Z", 16, word(level_pos, 0, reg_com));
    // No equations are submitted here, so the marks that sort pins into inputs and outputs are set
    // by hand.
    for (const char* n : {"A", "B"}) symbol_lookup(run, n)->attributes->input_mark = 1;
    for (const char* n : {"X", "Y"}) symbol_lookup(run, n)->attributes->equation_mark = 1;
    // write_netlist reads this index but neither builds nor clears it, so one build serves all
    // three cases.
    build_serial_index(run);
    pla_handle onset = matrix({"A"}, {"X.REG", "P.X1", "P.X2"}, {{"1", "111"}});
    pla_handle onoffset = matrix({"B"}, {"Y"}, {{"1", "0"}});
    const std::string head = "#$ TOOL VY-MORV 4.30\n#$ DATE fixed\n#$ PROPERTY p x\n";
    const std::string ports = "#$ FLIPFLOPS 1 X:REG_D\n.model m\n.inputs A B\n.outputs X Y\n";
    const std::string on = " A=A X.REG=X.REG P.X1=P.X1 P.X2=P.X2";
    // S0.STATE is an input and an output but is connected once, since states are skipped among the
    // outputs.
    pla_handle transitions = matrix({"A", "S0.STATE"}, {"S0.STATE", "X.C"}, {{"11", "11"}});
    const struct {
        pla* onset;
        pla* onoffset;
        pla* transitions;
        std::string subckts;
    } cases[] = {
        {onset.get(), nullptr, nullptr, ".search m.bl1\n.subckt m_bl1" + on + "\n"},
        {nullptr, onoffset.get(), nullptr, ".search m.bl1\n.subckt m_bl1 B=B Y=Y\n"},
        {onset.get(), onoffset.get(), transitions.get(),
         ".search m.bl1\n.subckt m_bl1" + on +
             "\n.search m.bl0\n.subckt m_bl0 B=B Y=Y\n"
             ".search m.fsm\n.subckt m_fsm A=A S0.STATE=S0.STATE X.C=X.C\n"},
    };
    for (const auto& c : cases) {
        write_netlist(run, c.onset, c.onoffset, c.transitions);
        outputs_commit_finished(run);
        // For the case without an ON-set matrix, the step below skips the 8 characters of "#$ DATE
        // " and puts "fixed" over the 24 of the date.
        std::string text = text_of("m.xsm");
        // Without an ON-set matrix the records carry a DATE of their own.
        if (c.onset == nullptr) text.replace(text.find("#$ DATE ") + 8, 24, "fixed");
        EXPECT_EQ(text, head + ports + c.subckts + ".end\n");
    }
    std::string announced;
    for (int i = 0; i < 3; ++i) announced += "Creating MORV-BLIF file m.xsm...\n";
    EXPECT_EQ(screen_text(), announced);
    // The property reached the caller's matrix, which shows that write_netlist changes the matrix
    // it is given.
    EXPECT_EQ(onset->property, "p x\n");
}

TEST_F(outfiles_test, counting_helpers) {
    symbol* x = symbol_lookup(run, "X");
    x->attributes->equation_mark = 1;
    symbol* a = symbol_lookup(run, "A");
    // X and A are unplaced and the second X is placed, which makes 2 unplaced entries. Only X has
    // an equation, so one of the two is an output.
    std::vector<place_record> list{{14, x, 0}, {1, a, 0}, {14, x, 1}};
    EXPECT_EQ(count_entries(list), 3);
    EXPECT_EQ(count_unplaced(list), 2);
    EXPECT_EQ(count_unplaced_outputs(list), 1);
    EXPECT_EQ(count_unplaced_outputs(module().signals), 1);
    EXPECT_EQ(count_partitions(module().partitions), 0);
}

}  // namespace
