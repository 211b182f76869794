#include "outfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "logic_fixture.h"
#include "pla_testing.h"

namespace {

// Each test writes the module's files in a folder of its own.
class outfiles_test : public logic_test {
protected:
    std::string folder;
    std::string home;

    void SetUp() override {
        logic_test::SetUp();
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
        for (const char* name : {"m.tt1", "m.tt0", "m.ttx"}) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
        logic_test::TearDown();
    }
    // An equation stored as the don't-care set would store it.
    void dont_care_equation(const char* target, const char* value) {
        value_node* l = node_hold(symbol_lookup(run, target)->value);
        value_node* r = node_hold(symbol_lookup(run, value)->value);
        value_node* eq = value_node_new(l, r, assign_plain);
        value_node_release(l);
        value_node_release(r);
        run.dcset_mode = 1;
        submit_equation(run, eq);
        run.dcset_mode = 0;
    }
    static std::string plain(const char* name) {
        std::FILE* f = std::fopen(name, "rb");
        if (f == nullptr) return "<missing>";
        std::string text = pla_testing::plain_of(f);
        std::fclose(f);
        return text;
    }
    static bool exists(const char* name) {
        std::FILE* f = std::fopen(name, "rb");
        if (f != nullptr) std::fclose(f);
        return f != nullptr;
    }
};

constexpr const char* date = "#$ DATE Sat Jan  1 00:00:00 2000\n";

TEST_F(outfiles_test, onset_and_dont_care_logic_give_tt1_and_tt0) {
    setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    setenv("TZ", "UTC", 1);
    run.state_bits.push_back({{"q1", "q0"}});
    equations("X = A & B;");
    dont_care_equation("Y", "A");
    build_serial_index(run);
    write_module_outputs(run);
    EXPECT_EQ(plain("m.tt1"),
              std::string("#$ TOOL VY-MORV 4.30\n") + date +
                  "#$ TITLE a title\n"
                  "#$ MODULE m\n#$ DEVICE P16V8\n#$ JEDECFILE chip\n#$ AUXPLA m.tt0\n"
                  "#$ PINS 4 A B X:14 Y:15\n#$ STATEBITS 2 q1 q0\n"
                  ".i 2 \n.o 1 \n.type f\n.ilb A B\n.ob X\n.phase 1\n.p 1\n11 1\n.e\n");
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
    EXPECT_TRUE(module().onset.records.empty());
    EXPECT_TRUE(module().onoffset.records.empty());
}

TEST_F(outfiles_test, dont_care_logic_alone_is_the_tt1) {
    run.driver.options.reduce_mode = 0;
    dont_care_equation("Y", "A");
    write_module_outputs(run);
    const std::string text = plain("m.tt1");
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
    value_node* r =
        value_node_new(symbol_lookup(run, "S0")->value, symbol_lookup(run, "B")->value, op_and);
    value_node* eq = value_node_new(l, r, assign_plain);
    value_node_release(l);
    value_node_release(r);
    submit_equation(run, eq);
    ASSERT_EQ(module().transitions.records.size(), 1u);
    write_module_outputs(run);
    EXPECT_NE(plain("m.tt1").find("#$ ONEHOTPLA m.ttx\n"), std::string::npos);
    const std::string ttx = plain("m.ttx");
    EXPECT_NE(ttx.find("#$ MODULE m\n"), std::string::npos);
    EXPECT_NE(ttx.find("#$ STATE sreg\n"), std::string::npos);
    EXPECT_NE(ttx.find(".ilb B S0.STATE\n.ob S1.STATE\n"), std::string::npos) << ttx;
    EXPECT_NE(screen_text().find("Creating sum-of-products state transition matrix...\n"),
              std::string::npos);
}

TEST_F(outfiles_test, counting_helpers) {
    symbol* x = symbol_lookup(run, "X");
    x->attributes->equation_mark = 1;
    symbol* a = symbol_lookup(run, "A");
    std::vector<place_record> list{{14, x, 0}, {1, a, 0}, {14, x, 1}};
    EXPECT_EQ(count_entries(list), 3);
    EXPECT_EQ(count_unplaced(list), 2);
    EXPECT_EQ(count_unplaced_outputs(list), 1);
    EXPECT_EQ(count_unplaced_outputs(module().signals), 1);
    EXPECT_EQ(count_partitions(module().partitions), 0);
}

}  // namespace
