/*
 * Feeds equation source text to the parser and compares the module's stored equations, printed as
 * text by show_list, with the expected lines. Error cases also look for the message on the screen
 * and check how far reading got. A second fixture gives device pins paired clock and enable pins,
 * then runs the pass that adds implied .C and .OE equations after parsing. The run's error count
 * is shared state: once it is raised, later equations are read but not stored.
 */
#include "p2.h"

#include <gtest/gtest.h>

#include "logic_fixture.h"

namespace {

class p2_test : public logic_test {
protected:
    void SetUp() override {
        logic_test::SetUp();
        declare_all({"A", "B", "C", "D", "E", "X", "Y"});
    }
    std::string onset() { return show_list(module().onset); }
    bool said(const std::string& text) { return screen_text().find(text) != std::string::npos; }
};

// With @DCSET on, the equations must still land in onset and leave onoffset empty. The := form is
// stored on Y.REG, while ENABLE X becomes X.OE.
TEST_F(p2_test, assignments_go_to_the_onset_list_whatever_the_dont_care_mode) {
    run.dcset_mode = 1;
    equations("X = A; Y := B & C; ENABLE X = D;");
    EXPECT_EQ(onset(), "+ (X = A)\n+ (Y.REG := (B & C))\n+ (X.OE = D)\n");
    EXPECT_TRUE(module().onoffset.records.empty());
    EXPECT_EQ(run.dcset_mode, 1);
    EXPECT_EQ(run.warning_count, 1);
    EXPECT_TRUE(said("Warning 1113: ENABLE keyword obsolete - use .OE extension instead.\n"));
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
}

// A set on the right is matched element by element, left to right; the single signal C is given to
// both X and Y.
TEST_F(p2_test, set_assignment_stores_element_equations_in_written_order) {
    equations("[X, Y] = [A, B]; [X, Y] = C;");
    EXPECT_EQ(onset(), "+ (X = A)\n+ (Y = B)\n+ (X = C)\n+ (Y = C)\n");
}

// Each ELSE adds the negation of the conditions before it, so the last branch carries !A & !B. The
// ';' closes the chain, which leaves Y = A without a guard.
TEST_F(p2_test, when_chains_guard_each_branch_by_the_earlier_conditions) {
    equations("WHEN A THEN X = C ELSE WHEN B THEN X = D ELSE X = E; Y = A;");
    EXPECT_EQ(onset(),
              "+ (X = (C & A))\n"
              "+ (X = (D & (!A & B)))\n"
              "+ (X = (E & (!A & !B)))\n"
              "+ (Y = A)\n");
    EXPECT_EQ(run.error_count, 0);
}

// A ';' before ELSE does not end the chain: Y = D still gets !A. The second WHEN starts afresh,
// guarded by B alone.
TEST_F(p2_test, when_branches_may_end_with_semicolons) {
    equations("WHEN A THEN X = C; ELSE Y = D; WHEN B THEN ENABLE Y = E;");
    EXPECT_EQ(onset(), "+ (X = (C & A))\n+ (Y = (D & !A))\n+ (Y.OE = (E & B))\n");
}

// The leftmost element takes the highest bit. 2 is binary 10, so under A X gets 1 (stored as just
// A) and Y gets 0; 1 is binary 01, so X gets 0 and Y gets !A.
TEST_F(p2_test, guarded_numbers_keep_their_bits_in_set_assignments) {
    equations("WHEN A THEN [X, Y] = 2; ELSE [X, Y] = 1;");
    EXPECT_EQ(onset(), "+ (X = A)\n+ (Y = 0)\n+ (X = 0)\n+ (Y = !A)\n");
}

TEST_F(p2_test, when_without_then_skips_to_the_semicolon) {
    equations("WHEN A X = 1; Y = B;");
    EXPECT_TRUE(said("Syntax Error 1052: THEN expected.\n"));
    EXPECT_EQ(run.error_count, 1);
    // After an error nothing more is stored, but the statements are read.
    EXPECT_EQ(onset(), "");
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
}

TEST_F(p2_test, statement_errors) {
    struct {
        const char* text;
        const char* message;
        // Expected list after the error; an equation accepted before it stays.
        const char* stored;
    } cases[] = {
        {"X A; Y = B;", "Syntax Error 1048: '=' or ':=' expected.\n", ""},
        // The equation was stored before its missing ';' was noticed.
        {"X = A Y = B;", "Syntax Error 1026: ';' expected.\n", "+ (X = A)\n"},
        {"X = [A, B];", "Syntax Error 1057: Cannot map set onto a non-set element.\n", ""},
        {"[X, Y] = [A, B, C];", "Syntax Error 1060: Cannot map set onto a different sized set.\n",
         ""},
        {"Z = A;", "Syntax Error 1105: Signal label expected.\n", ""},
    };
    for (const auto& c : cases) {
        equations(c.text);
        EXPECT_TRUE(said(c.message)) << c.text << "\n" << screen_text();
        EXPECT_EQ(onset(), c.stored) << c.text;
        // Without the restart, the first case's error would keep the second from storing X = A.
        restart();
    }
}

TEST_F(p2_test, in_clause_is_refused_and_the_statements_still_read) {
    symbol* p = symbol_find_or_create(run, "P");
    // P is a real partition, so only the refusal of the clause (1132) is expected, not 1123.
    p->kind = symbol_kind::partition;
    run.error_count = 0;
    start("EQUATIONS IN P X = A;");
    next_token(run);
    parse_equations_section(run);
    EXPECT_EQ(screen_text().find("1123"), std::string::npos);
    EXPECT_TRUE(said("Syntax Error 1132: Keyword 'IN' not allowed in this context.\n"));
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
}

// A lone ';' counts as an empty statement, and the closing keyword stays the current token for the
// caller.
TEST_F(p2_test, block_ends_at_a_keyword) {
    equations("X = A; ; Y = B; TEST_VECTORS");
    EXPECT_EQ(onset(), "+ (X = A)\n+ (Y = B)\n");
    EXPECT_TRUE(is_keyword(run, keyword_id::test_vectors));
}

TEST_F(p2_test, register_and_guard_of_state_equations) {
    // The test holds its own references to both nodes and releases them at the end.
    value_node* reg = node_hold(symbol_lookup(run, "E")->value);
    value_node* guard = node_hold(symbol_lookup(run, "D")->value);
    start("X = A; Y = B;");
    next_token(run);
    parse_equation_block(run, equations_of_state, reg, nullptr, guard);
    // Mode 1 takes the register test (E == 1) but no guard.
    EXPECT_EQ(onset(), "+ (X = (A & E))\n+ (Y = (B & E))\n");
    value_node_release(reg);
    value_node_release(guard);
}

class implied_test : public logic_test {
protected:
    symbol* q = nullptr;
    void SetUp() override {
        logic_test::SetUp();
        // Entries are indexed by pin number minus one.
        pin_entry& e = device->pins->entries[13];  // pin 14
        e.paired_pin = 1;
        // The sign carries polarity: -2 yields !oe from pin 2, where the pairing with pin 1 yields
        // plain clk.
        e.linked_number = -2;
        declare("clk", 1);
        declare("oe", 2);
        declare("A", 3);
        q = declare("Q", 14, word(0, polarity_buffer, reg_d));
        declare("R", 15, word(0, 0, reg_com));
        device->pins->entries[14].paired_pin = 1;  // pin 15, combinational
    }
    void add_implied() {
        build_serial_index(run);
        // The .C pass goes first, which fixes the order of the added equations; the index is
        // rebuilt before the .OE pass.
        add_implied_equations(run, pla_ext_c);
        build_serial_index(run);
        add_implied_equations(run, pla_ext_oe);
    }
};

TEST_F(implied_test, clock_and_enable_from_the_dedicated_pins) {
    run.dcset_mode = 1;
    equations("Q := A; R = A;");
    add_implied();
    EXPECT_EQ(show_list(module().onset),
              "+ (Q.REG := A)\n+ (R = A)\n+ (Q.C = clk)\n+ (Q.OE = !oe)\n");
    EXPECT_TRUE(module().onoffset.records.empty());
    EXPECT_NE(screen_text().find("Warning 1139: Adding implied .C equation for output Q.\n"
                                 "Warning 1139: Adding implied .OE equation for output Q.\n"),
              std::string::npos);
    // The don't-care mode of the design is left as it was, for later modules.
    EXPECT_EQ(run.dcset_mode, 1);
}

// A written .LE is enough to keep the implied .C away, just as the written .OE replaces the
// implied one.
TEST_F(implied_test, written_extensions_take_precedence) {
    equations("Q := A; Q.LE = A; Q.OE = A;");
    add_implied();
    EXPECT_EQ(show_list(module().onset), "+ (Q.REG := A)\n+ (Q.LE = A)\n+ (Q.OE = A)\n");
    EXPECT_EQ(run.warning_count, 0);
}

// First no equation exists for Q, so its paired pins add nothing. Then Q2 has an equation, but no
// signal of the new module sits on pin 5 or pin 2.
TEST_F(implied_test, nothing_without_an_equation_or_a_signal_on_the_pin) {
    add_implied();
    EXPECT_TRUE(module().onset.records.empty());
    new_module();
    device->pins->entries[13].paired_pin = 5;  // nothing declared on pin 5
    symbol* sig = declare("Q2", 14, word(0, 0, reg_d));
    declare("B", 3);
    equations("Q2 := B;");
    // Checked before add_implied, so the mark comes from reading the equation itself.
    EXPECT_EQ(sig->attributes->equation_mark, 1);
    add_implied();
    EXPECT_EQ(show_list(module().onset), "+ (Q2.REG := B)\n");
}

}  // namespace
