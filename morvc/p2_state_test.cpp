#include <gtest/gtest.h>

#include "logic_fixture.h"
#include "pstruct.h"
#include "transfor.h"

namespace {

std::string repeated(const std::string& part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

// Bit-level diagrams over the state bits Q1 and Q0 (Q0 is bit 0 of a
// state value), read through the matrices they give.
class state_diagram_test : public logic_test {
protected:
    void SetUp() override {
        logic_test::SetUp();
        declare_all({"A", "B"});
    }
    symbol* bit(const char* name, int type, int polarity = polarity_buffer) {
        return declare(name, 0, word(0, polarity, type));
    }
    void bits(int type, int polarity = polarity_buffer) {
        bit("Q1", type, polarity);
        bit("Q0", type, polarity);
    }
    /// Reads `text` as a STATE_DIAGRAM section (the keyword is added).
    void diagram(const std::string& text) {
        start("STATE_DIAGRAM " + text);
        next_token(run);
        parse_state_diagram(run);
    }
    std::string matrix(equation_list& list, int mode) {
        if (list.records.empty()) return "none";
        build_serial_index(run);
        pla_handle p = build_pla_matrix(run, list, mode);
        release_equation_list(list);
        return p ? show_pla(*p) : "none";
    }
    std::string onset() { return matrix(module().onset, matrix_onset); }
    std::string onoffset() { return matrix(module().onoffset, matrix_onoffset); }
    std::string transitions() { return matrix(module().transitions, matrix_onset); }
    bool said(const std::string& text) { return screen_text().find(text) != std::string::npos; }
};

// State 1 (Q1 = 0, Q0 = 1) goes to state 2 (Q1 = 1, Q0 = 0) under A: the
// register inputs of each type as the table drives them. After @DCSET an
// input driven to 0 gets an OFF-set term; before, only its declaration.
TEST_F(state_diagram_test, each_register_type_drives_its_inputs_by_the_table) {
    struct {
        int type;
        const char* header;
        const char* state;
        const char* onset;     // without @DCSET
        const char* onoffset;  // after @DCSET
    } cases[] = {
        {reg_d, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.D Q1.D\n110 ~1\n", "i A Q0.Q Q1.Q\no Q0.D Q1.D\n110 01\n"},
        // J of Q0 and K of Q1 are free.
        {reg_jk, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.K Q1.J\n110 11\n", "i A Q0.Q Q1.Q\no Q0.K Q1.J\n110 11\n"},
        {reg_t, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.T Q1.T\n110 11\n", "i A Q0.Q Q1.Q\no Q0.T Q1.T\n110 11\n"},
        {reg_sr, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.S Q0.R Q1.S Q1.R\n110 ~11~\n",
         "i A Q0.Q Q1.Q\no Q0.S Q0.R Q1.S Q1.R\n110 0110\n"},
        {reg_g, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.D Q0.CE Q1.D Q1.CE\n110 ~111\n",
         "i A Q0.Q Q1.Q\no Q0.D Q0.CE Q1.D Q1.CE\n110 0111\n"},
        // REG bits are read at .FB and driven at .REG (an OFF-set term on
        // .REG makes it NEG: its complement is stored).
        {reg_reg, "[Q1, Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q1.FB Q0.FB\no Q0.REG Q1.REG\n101 ~1\n",
         "i A Q1.FB Q0.FB\no Q0.REG- Q1.REG\n101 11\n"},
        // !Q0 in the header: bit 0 is the complement of Q0.
        {reg_d, "[Q1, !Q0]", "STATE 1: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.D Q1.D\n100 11\n", "i A Q0.Q Q1.Q\no Q0.D Q1.D\n100 11\n"},
        // A next bit .X. leaves every input free but S, which stays low.
        {reg_sr, "[Q1, Q0]", "STATE 1: IF A THEN [.X., 0];",  //
         "i A Q0.Q Q1.Q\no Q0.S Q0.R Q1.S\n110 ~1~\n",
         "i A Q0.Q Q1.Q\no Q0.S Q0.R Q1.S\n110 010\n"},
        // A T bit of unknown present value toggles only when it must: Q1
        // goes to 1, so T is driven while Q1 is 0 and held low while it is 1.
        {reg_t, "[Q1, Q0]", "STATE [.X., 1]: IF A THEN 2;",  //
         "i A Q0.Q Q1.Q\no Q0.T Q1.T\n11- 1~\n110 ~1\n",
         "i A Q0.Q Q1.Q\no Q0.T Q1.T\n11- 1~\n110 ~1\n111 ~0\n"},
    };
    for (const auto& c : cases) {
        for (int dcset = 0; dcset <= 1; ++dcset) {
            SCOPED_TRACE(std::string(register_type_name(c.type)) + " " + c.header + " " + c.state +
                         (dcset != 0 ? " after @DCSET" : ""));
            run.dcset_mode = dcset;
            bits(c.type);
            diagram(c.header + std::string(" ") + c.state);
            EXPECT_EQ(run.error_count + run.warning_count, 0) << screen_text();
            if (dcset == 0) {
                EXPECT_EQ(onset(), c.onset);
                EXPECT_EQ(onoffset(), "none");
            } else {
                EXPECT_EQ(onset(), "none");
                EXPECT_EQ(onoffset(), c.onoffset);
            }
            restart();
            new_module();
            declare_all({"A", "B"});
        }
    }
}

TEST_F(state_diagram_test, the_present_state_is_read_where_the_bits_polarity_says) {
    // INVERT bits: read at !.Q, and driven with the complement. State 1
    // (pins Q1 0, Q0 1) has the registers Q1 1, Q0 0; state 2 needs Q1 0,
    // Q0 1.
    bits(reg_d, polarity_invert);
    diagram("[Q1, Q0] STATE 1: GOTO 2;");
    EXPECT_EQ(onset(), "i Q0.Q Q1.Q\no Q0.D Q1.D\n01 1~\n");
    restart();
    new_module();
    // Without a polarity: 1124, taken as BUFFER and read as written.
    bits(reg_d, polarity_unset);
    diagram("[Q1, Q0] STATE 1: GOTO 2;");
    EXPECT_EQ(onset(), "i Q1 Q0\no Q0.D Q1.D\n01 ~1\n");
    EXPECT_TRUE(
        said("Warning 1124: 'INVERT' or 'BUFFER' not specified for 'Q1' - assuming "
             "'BUFFER'.\n"));
    EXPECT_EQ(run.warning_count, 2);
    EXPECT_EQ(attr_polarity(symbol_lookup(run, "Q0")->attributes->attribute_word), polarity_buffer);
}

TEST_F(state_diagram_test, states_guard_their_equations_and_transitions_their_with_clauses) {
    bits(reg_d);
    declare("Z", 14);
    diagram(
        "[Q1, Q0] STATE 0: Z = B; IF A THEN 1 WITH Z = 1; ENDWITH ELSE 2;"
        " STATE 3: CASE A: 0; B: GOTO 1; ENDCASE");
    // Z = B in state 0, and 1 on the way from state 0 to 1; the CASE arms
    // of state 3 overlap: both count.
    EXPECT_EQ(onset(),
              "i A B Q0.Q Q1.Q\no Z Q0.D Q1.D\n"
              "1-00 11~\n"    // state 0 to 1: Z and Q0.D
              "-100 1~~\n"    // Z = B in state 0
              "-111 ~1~\n"    // state 3 to 1 under B (and to 0 under A: no term)
              "0-00 ~~1\n");  // state 0 to 2
    EXPECT_EQ(run.error_count, 0) << screen_text();
}

TEST_F(state_diagram_test, symbolic_machines_fill_the_transitions_list) {
    declare("Z", 14);
    symbol* sreg = symbol_find_or_create(run, "sreg");
    sreg->kind = symbol_kind::label;
    sreg->value->kind = node_kind::state_register;
    sreg->attributes = std::make_unique<signal_attributes>();
    symbol_give_serial(run, *sreg);
    module().state_register = sreg;
    for (const char* name : {"S0", "S1"}) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        s->value->kind = node_kind::state;
        s->attributes = std::make_unique<signal_attributes>();
        s->attributes->declaration_kind = declared_node;
        symbol_give_serial(run, *s);
    }
    diagram(
        "sreg ASYNC_RESET S0 : B; SYNC_RESET S0 : !A;"
        " STATE S0: IF A THEN S1; STATE S1: Z = 1; GOTO S0;");
    EXPECT_EQ(run.error_count, 0) << screen_text();
    EXPECT_EQ(onset(), "i S1.STATE\no Z\n1 1\n");
    // One term per transition: present state and condition in, next state
    // out; the resets drive the register's .ASYNC and .SYNC with the reset
    // state.
    EXPECT_EQ(transitions(),
              "i A B S0.STATE S1.STATE\no sreg.ASYNC S0.STATE sreg.SYNC S1.STATE\n"
              "-1-- 11~~\n"
              "---1 ~1~~\n"
              "0--- ~11~\n"
              "1-1- ~~~1\n");
    EXPECT_TRUE(run.state_bits.empty());
}

TEST_F(state_diagram_test, bit_level_diagrams_record_their_state_bits) {
    bits(reg_d);
    diagram("[Q1, Q0] STATE 0: GOTO 1;");
    ASSERT_EQ(run.state_bits.size(), 1u);
    EXPECT_EQ(run.state_bits[0].names, (std::vector<std::string>{"Q0", "Q1"}));
}

TEST_F(state_diagram_test, errors) {
    struct {
        const char* declare;  // register types of Q1 and Q0: "dd", "dj", "--" (none)
        const char* text;
        const char* message;
    } cases[] = {
        {"dj", "[Q1, Q0] STATE 0: GOTO 1;",
         "Syntax Error 1109: Register type of 'Q1' does not match other set elements.\n"},
        {"dd", "[Q1, Q0] ASYNC_RESET 0: A; STATE 0: GOTO 1;",
         "Syntax Error 1140: State machine reset syntax not supported for non-symbolic\n"},
        {"dd", "[Q1 & Q0] STATE 0: GOTO 1;",
         "Syntax Error 1128: Cannot have operators in state register.\n"},
        {"dd", "[[Q1], Q0] STATE 0: GOTO 1;",
         "Syntax Error 1103: Illegal nested set in state diagram header.\n"},
        {"--", "[Q1, Q0] -> [Q1, Q0] STATE 0: GOTO 1;",
         "Syntax Error 1018: No register type specified for 'Q1' - please use ISTYPE.\n"},
        {"dd", "[Q1, Q0] STATE 0: Q1 = A; 1;", "Syntax Error 1051: GOTO, IF or CASE expected.\n"},
        {"dd", "[Q1, Q0] STATE 0: IF A GOTO 1;", "Syntax Error 1052: THEN expected.\n"},
        {"dd", "[Q1, Q0] STATE 0: CASE A: 1; B: 2; END", "Syntax Error 1017: ENDCASE expected.\n"},
        {"dd", "[Q1, Q0] STATE 0 GOTO 1;", "Syntax Error 1153: ':' expected.\n"},
        {"dd", "[Q1, Q0] STATE 0: CASE A 1; ENDCASE", "Syntax Error 1153: ':' expected.\n"},
        {"dd", "[Q1, Q0] STATE 0: GOTO [1, 0, 1];",
         "Syntax Error 1060: Cannot map set onto a different sized set.\n"},
        {"kk", "[Q1, Q0] STATE 0: GOTO 1;",
         "Syntax Error 1114: 'REG_JKD' attribute not allowed for state registers.\n"},
    };
    auto type_of = [](char c) {
        return c == 'd' ? reg_d : c == 'j' ? reg_jk : c == 'k' ? reg_jkd : reg_unset;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bit("Q1", type_of(c.declare[0]));
        bit("Q0", type_of(c.declare[1]));
        diagram(c.text);
        EXPECT_TRUE(said(c.message)) << screen_text();
        EXPECT_GE(run.error_count, 1);
        restart();
        new_module();
        declare_all({"A", "B"});
    }
}

TEST_F(state_diagram_test, after_an_error_states_are_read_but_nothing_is_stored) {
    bits(reg_d);
    declare("Z", 14);
    diagram("[Q1, Q0] STATE 0: GOTO 1 STATE 1: Z = A; IF B THEN 0; STATE 2: GOTO 3;");
    EXPECT_EQ(run.error_count, 1);
    EXPECT_TRUE(said("Syntax Error 1026: ';' expected.\n"));
    EXPECT_TRUE(module().onset.records.empty());
    EXPECT_EQ(run.tok.code, token_code::end_of_input);
}

TEST_F(state_diagram_test, nesting_beyond_the_limits_is_refused_once) {
    bits(reg_d);
    diagram("[Q1, Q0] STATE 0: " + repeated("IF A THEN\n", 1001) + "1; STATE 1: GOTO 0; EQUATIONS");
    EXPECT_TRUE(said("Syntax Error 1154: IF and CASE statements nested more than 1000 deep.\n"));
    EXPECT_EQ(run.error_count, 1) << screen_text();
    EXPECT_TRUE(is_keyword(run, keyword_id::equations));
    restart();
    new_module();
    declare_all({"A", "B"});
    // A guard grows with the IF statements it stands in: beyond the
    // expression limit, though each condition is within it.
    bits(reg_d);
    std::string chain = "A";
    for (int i = 0; i < expression_depth_max - 5; ++i) chain += i % 20 == 0 ? "\n# B" : " # B";
    diagram("[Q1, Q0] STATE 0: IF " + chain + " THEN\n" + repeated("IF A THEN\n", 10) + "1; END");
    EXPECT_TRUE(said("Syntax Error 1147: Expression nested more than 4000 operators deep.\n"))
        << screen_text();
    EXPECT_EQ(run.error_count, 1);
    EXPECT_TRUE(is_keyword(run, keyword_id::end));
}

}  // namespace
