#include "sop.h"

#include <gtest/gtest.h>

#include "logic_fixture.h"

namespace {

class sop_test : public logic_test {
protected:
    void SetUp() override {
        logic_test::SetUp();
        declare_all({"A", "B", "C", "D"});
        declare("Y");
        declare("Z", 0, word(0, 0, 0, 1));  // ISTYPE 'xor'
    }

    static std::string show_cover(const variable_table& vars, const cover& c) {
        if (is_constant_0_table(vars)) return "0";
        if (is_constant_1_table(vars)) return "1";
        std::string out;
        for (const cube& k : c) {
            if (!out.empty()) out += " | ";
            std::string product;
            for (std::size_t i = 0; i < k.size(); ++i) {
                if (k[i] == '-') continue;
                if (!product.empty()) product += "&";
                if (k[i] == '0') product += "!";
                product += vars[i].what == sop_variable::kind::signal ? vars[i].sym->name : "k";
            }
            out += product.empty() ? "-" : product;
        }
        return out;
    }
    // The covers of the first equation of `text`, "cover" or "x1 / x2".
    std::string covers(const std::string& text) {
        equations(text);
        std::vector<sop_record> records = sop_convert_list(run, module().onset);
        release_equation_list(module().onset);
        if (records.size() != 1) return "records: " + std::to_string(records.size());
        const sop_record& r = records[0];
        std::string out = show_cover(r.vars1, r.cover1);
        if (r.xor_split != 0) out += " / " + show_cover(r.vars2, r.cover2);
        return out;
    }
};

TEST_F(sop_test, covers_in_reduced_mode) {
    struct {
        const char* equation;
        const char* cover;
    } cases[] = {
        {"Y = A & B # A & !B;", "A"},
        {"Y = A # A & B;", "A"},
        {"Y = A # !A & B;", "B | A"},
        {"Y = !(A & B);", "!B | !A"},
        {"Y = A $ B;", "A&!B | !A&B"},
        {"Y = A !$ B;", "!A&!B | A&B"},
        {"Y = (A # B) & (C # D);", "B&D | A&D | B&C | A&C"},
        {"Y = 0;", "0"},
        {"Y = 1;", "1"},
        {"Y = A & 0;", "0"},
        {"Y = A & !A;", "0"},
        {"Y = A # !A;", "1"},
        {"Y = !!A;", "A"},
        {"Z = A $ B;", "A / B"},
        {"Z = !(A $ B);", "!A / B"},
        {"Z = !(A !$ B);", "A / B"},
        {"Z = A !$ B;", "!A / B"},
        {"Z = A $ 1;", "!A"},  // no XOR left to split
        {"Z = A & B;", "A&B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(covers(c.equation), c.cover) << c.equation;
    }
}

TEST_F(sop_test, retain_keeps_every_cube) {
    run.driver.options.reduce_mode = 0;
    EXPECT_EQ(covers("Y = A & B # A & !B;"), "A&!B | A&B");
    EXPECT_EQ(covers("Y = A # A & B;"), "A&B | A");
    EXPECT_EQ(covers("Y = A # A;"), "A | A");
}

TEST_F(sop_test, insertion_rules) {
    struct {
        cover before;
        const char* x;
        cover after;
    } cases[] = {
        {{"10"}, "10", {"10"}},              // equal
        {{"1-"}, "10", {"1-"}},              // x inside y
        {{"10"}, "11", {"1-"}},              // one opposite: y leaves
        {{"10"}, "1-", {"1-"}},              // y inside x
        {{"01"}, "1-", {"-1", "1-"}},        // y inside x but for one opposite
        {{"1-"}, "01", {"1-", "-1"}},        // x inside y but for one opposite
        {{"10"}, "01", {"10", "01"}},        // unrelated
        {{"11", "01"}, "00", {"11", "0-"}},  // x changes on the way
        {{"-01", "110"}, "100", {"-01", "1-0", "10-"}},
        {{"0-", "11"}, "10", {"0-", "1-", "-0"}},
        // After x took '-' from the second cube, the cube passed is not
        // looked at again: 01 stays beside 1-.
        {{"01", "11"}, "10", {"01", "1-"}},
    };
    for (const auto& c : cases) {
        cover into = c.before;
        cover_insert(run, into, c.x, static_cast<int>(into.front().size()));
        EXPECT_EQ(into, c.after) << c.x;
    }
}

TEST_F(sop_test, products_drop_contradictions) {
    cover p = cover_product(run, {"1-", "0-"}, {"-1", "1-"}, 2);
    // 1- & -1 = 11; 1- & 1- = 1- absorbs 11; 0- & -1 = 01 shortens to -1
    // beside 1-; 0- & 1- is empty.
    EXPECT_EQ(p, (cover{"1-", "-1"}));
    EXPECT_EQ(cover_union(run, {"10"}, {"11"}, 2), (cover{"1-"}));
}

TEST_F(sop_test, records_of_a_list_with_negative_slots) {
    equations("Y = A; Z = B;");
    module().onset.records[1].negative = module().onset.records[1].positive;
    module().onset.records[1].positive = nullptr;
    std::vector<sop_record> records = sop_convert_list(run, module().onset);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].signal->name, "Y");
    EXPECT_EQ(records[0].positive, 1);
    EXPECT_EQ(records[1].signal->name, "Z");
    // The slot keeps its own normalised copy.
    EXPECT_EQ(show(module().onset.records[1].negative), "(Z = B)");
}

TEST_F(sop_test, inverted_targets_are_negative_records) {
    equations("!Y = A; !!Y = B;");
    std::vector<sop_record> records = sop_convert_list(run, module().onset);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].positive, 0);
    EXPECT_EQ(records[1].positive, 1);
}

TEST_F(sop_test, variables_in_walk_order) {
    value_node* n = expression("(B & !A) # (A & 1) # 0");
    variable_table vars = collect_variables(n);
    ASSERT_EQ(vars.size(), 4u);
    EXPECT_EQ(vars[0].sym->name, "B");
    EXPECT_EQ(vars[1].sym->name, "A");
    EXPECT_EQ(vars[2].what, sop_variable::kind::constant_1);
    EXPECT_EQ(vars[3].what, sop_variable::kind::constant_0);
    value_node_release(n);
}

TEST_F(sop_test, normalisation_leaves_not_above_leaves_only) {
    value_node* n = expression("!((A $ B) # !(C & !D))");
    normalize_tree(run, n);
    EXPECT_EQ(show(n), "(((A # !B) & (!A # B)) & (C & !D))");
    value_node_release(n);
}

}  // namespace
