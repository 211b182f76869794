/*
 * Feeds small truth tables to parse_truth_table and compares the equations it adds to the module's
 * onset or onoffset list with their printed form. The fixture declares inputs A and B,
 * combinational Y and Z and registered Q, and each table is parsed against those declarations.
 * Later tests cover the register type written back to a symbol, and recovery after a faulty header
 * or row.
 */
#include <gtest/gtest.h>

#include "logic_fixture.h"
#include "p2.h"

namespace {

class truth_test : public logic_test {
protected:
    // Kept because the parser can rewrite a symbol's register type, which the tests read back
    // afterwards.
    symbol* y = nullptr;
    symbol* q = nullptr;

    void SetUp() override {
        logic_test::SetUp();
        declare_all({"A", "B"});
        y = declare("Y", 14, word(0, 0, reg_com));
        declare("Z", 15, word(0, 0, reg_com));
        q = declare("Q", 16, word(0, polarity_buffer, reg_d));
    }
    /// Reads `text` as a TRUTH_TABLE section (the keyword is added).
    void table(const std::string& text) {
        start("TRUTH_TABLE " + text);
        // parse_sections calls parse_truth_table while the keyword is still the current token, so
        // just one token is read here.
        next_token(run);
        parse_truth_table(run);
    }
    std::string onset() { return show_list(module().onset); }
    std::string onoffset() { return show_list(module().onoffset); }
    bool said(const std::string& text) { return screen_text().find(text) != std::string::npos; }
};

// The row guards compare the input signals with the row's value.
TEST_F(truth_test, ones_give_guarded_terms_and_zeros_declarations_after_onset) {
    // A is the high bit of the set: 2 is binary 10, so its guard is (!B & A).
    table("([A, B] -> Y) 0 -> 0; 1 -> 1; 2 -> 1; 3 -> 0; END");
    EXPECT_EQ(onset(),
              "+ (Y = 0)\n"
              "+ (Y = (B & !A))\n"
              "+ (Y = (!B & A))\n"
              "+ (Y = 0)\n");
    EXPECT_TRUE(module().onoffset.records.empty());
    EXPECT_EQ(run.error_count, 0);
    // END stays the current token, since parse_sections handles it itself.
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
}

TEST_F(truth_test, zeros_are_off_set_terms_after_dcset) {
    run.dcset_mode = 1;
    // The .X. output of row 2 adds no term to either list.
    table("([A, B] -> Y) 0 -> 0; 1 -> 1; 2 -> .X.; 3 -> 0;");
    EXPECT_EQ(onoffset(),
              "+ (!Y = (!B & !A))\n"
              "+ (Y = (B & !A))\n"
              "+ (!Y = (B & A))\n");
    EXPECT_TRUE(module().onset.records.empty());
}

TEST_F(truth_test, registered_outputs_go_to_their_reg_signals) {
    // The .X. input drops A from the guard, leaving B. Output 2 is binary 10 over [Y, Z], so Y
    // takes the guard and Z gets 0; the last set member is listed first.
    table("([A, B] :> Q -> [Y, Z]) [.X., 1] :> 1 -> 2; 0 :> 0 -> [0, 1];");
    EXPECT_EQ(onset(),
              "+ (Q.REG := B)\n"
              "+ (Z = 0)\n"
              "+ (Y = B)\n"
              "+ (Q.REG := 0)\n"
              "+ (Z = (!B & !A))\n"
              "+ (Y = 0)\n");
    EXPECT_EQ(run.warning_count, 0);
}

TEST_F(truth_test, register_kinds_follow_the_header) {
    // A combinational output on :> becomes REG, a registered one on -> COM.
    table("(A :> Y -> Q) 1 :> 1 -> 1;");
    EXPECT_TRUE(said("Warning 1087: Signal 'Y' has not been declared as registered.\n"));
    EXPECT_TRUE(said("Warning 1086: Signal 'Q' has not been declared as combinational.\n"));
    EXPECT_EQ(attr_register_type(y->attributes->attribute_word), reg_reg);
    EXPECT_EQ(attr_register_type(q->attributes->attribute_word), reg_com);
    EXPECT_EQ(onset(), "+ (Y.REG := A)\n+ (Q = A)\n");
    // The first table turned Q into reg_com, while the check below expects reg_d again.
    restart();
    device->pins->device_attributes = 0x20;  // a device that skips the check
    table("(A -> Q) 1 -> 1;");
    EXPECT_FALSE(said("1086"));
    EXPECT_EQ(attr_register_type(q->attributes->attribute_word), reg_d);
}

TEST_F(truth_test, faulty_rows_are_dropped_and_the_table_goes_on) {
    // One error means the good second row parsed without a further message. The table without
    // outputs gives 3: one for its header and one for each row.
    struct {
        const char* text;
        const char* message;
        int errors = 1;
    } cases[] = {
        {"([A, B] :> Q -> Y) 1 -> 1; 2 :> 1 -> 1;", "Syntax Error 1078: ':>' expected.\n"},
        {"([A, B] :> Q -> Y) 1 :> 1; 2 :> 1 -> 1;", "Syntax Error 1055: '->' expected.\n"},
        {"([A, B] -> Y) 1 :> 1; 2 -> 1;", "Syntax Error 1055: '->' expected.\n"},
        {"([A, B] :> Q) 1 :> 1 -> 1; 2 :> 1;", "Syntax Error 1026: ';' expected.\n"},
        {"([A, B] -> Y) 1 -> [1, 0, 1]; 2 -> 1;",
         "Syntax Error 1036: Cannot compare set with 1 members to one with 3 members.\n"},
        {"([A, B] -> Y) 1 -> .C.; 2 -> 1;", "Syntax Error 1058: Special constant not allowed.\n"},
        // Without outputs every row's '->' is refused.
        {"([A, B] Y) 1 -> 1; 2 -> 1;", "Syntax Error 1077: ':>' or '->' expected.\n", 3},
        {"[A, B] -> Y) 1 -> 1; 2 -> 1;", "Syntax Error 1054: '(' expected.\n"},
        {"([A, B] -> Y 1 -> 1; 2 -> 1;", "Syntax Error 1037: ')' expected.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        table(std::string(c.text) + " END");
        EXPECT_TRUE(said(c.message)) << screen_text();
        EXPECT_EQ(run.error_count, c.errors) << screen_text();
        EXPECT_TRUE(is_keyword(run, keyword_id::end));
        // Messages and error count are checked per case, so none may carry over.
        restart();
    }
}

}  // namespace
