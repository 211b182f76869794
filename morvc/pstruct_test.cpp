#include "pstruct.h"

#include <gtest/gtest.h>

#include <random>

#include "logic_fixture.h"
#include "outfiles.h"
#include "transfor.h"

namespace {

class pstruct_test : public logic_test {
protected:
    void SetUp() override {
        logic_test::SetUp();
        declare_all({"A", "B", "C"});
        declare("X", 14, word(0, polarity_buffer));
        declare("Y", 15);
        declare("P", 16, word(level_pos));
        declare("N", 17, word(level_neg, polarity_invert));
        declare("Z", 18, word(0, 0, 0, 1));  // ISTYPE 'xor'
    }
    pla_handle last;
    std::string matrix(const std::string& text, int mode = matrix_onset) {
        equations(text);
        build_serial_index(run);
        last = build_pla_matrix(run, module().onset, mode);
        release_equation_list(module().onset);
        return last ? show_pla(*last) : "none";
    }
    bool said(const std::string& text) { return screen_text().find(text) != std::string::npos; }
};

TEST_F(pstruct_test, onset_matrices) {
    struct {
        const char* equations;
        const char* matrix;
    } cases[] = {
        // Equations of one signal are joined; inputs stand in serial order.
        {"X = B; X = A;", "i A B\no X\n1- 1\n-1 1\n"},
        {"X = A & B; Y = A & B # C;", "i A B C\no X Y\n11- 11\n--1 ~1\n"},
        // !Y = A for a Y without polarity: NEG is set, the function
        // complemented twice, the term reads A.
        {"!Y = A;", "i A\no Y-\n1 1\n"},
        {"!P = A;", "i A\no P+\n0 1\n"},
        {"!!X = A;", "i A\no X\n1 1\n"},
        {"P = A; !P = B;", "i A B\no P+\n-0 1\n1- 1\n"},
        // A NEG output gets the complement.
        {"N = A & B;", "i A B\no N-\n-0 1\n0- 1\n"},
        // Constants read no signal: the signals no equation writes are the
        // inputs; outputs that are all 0 keep one term that sets nothing.
        {"X = 1;", "i A B C Y P N Z\no X\n------- 1\n"},
        {"X = 0;", "i A B C Y P N Z\no X\n------- ~\n"},
        {"N = 1;", "i A B C X Y P Z\no N-\n------- ~\n"},
        // XOR outputs: the two inputs of the gate.
        {"Z = A $ B;", "i A B\no Z.X1 Z.X2\n1- 1~\n-1 ~1\n"},
        {"Z = A & B;", "i A B\no Z\n11 1\n"},
        {"Y = A $ B;", "i A B\no Y\n10 1\n01 1\n"},
        // Constant covers: 1 is one term reading nothing, 0 no term.
        {"Y = A; X = 0;", "i A\no Y X\n1 1~\n"},
        {"Y = A; X = A # 1;", "i A\no Y X\n1 1~\n- ~1\n"},
        // Don't-care equations are dropped.
        {"Y = A; X = .X.;", "i A\no Y\n1 1\n"},
        {".X. = A;", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matrix(c.equations), c.matrix) << c.equations;
        restart();
    }
}

TEST_F(pstruct_test, a_neg_xor_output_marks_only_the_half_it_complements) {
    // .X1 holds !A, .X2 holds B: the gate gives !(A $ B), and one mark (an
    // inverting XOR) makes it A $ B again; two marks would cancel.
    declare("W", 19, word(level_neg, 0, 0, 1));
    EXPECT_EQ(matrix("W = A $ B;"), "i A B\no W.X1- W.X2\n0- 1~\n-1 ~1\n");
}

TEST_F(pstruct_test, retain_keeps_the_cubes_apart) {
    run.driver.options.reduce_mode = 0;
    EXPECT_EQ(matrix("Y = A & B # A & !B;"), "i A B\no Y\n10 1\n11 1\n");
}

TEST_F(pstruct_test, onoffset_matrices) {
    EXPECT_EQ(matrix("P = A; !P = B;", matrix_onoffset), "i A B\no P+\n1- 1\n-1 0\n");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->type, pla_type_fr);
    restart();
    // A NEG output (here made so by the inverted target) swaps its ON and
    // OFF equations.
    EXPECT_EQ(matrix("Y = A; !Y = B;", matrix_onoffset), "i A B\no Y-\n-1 1\n1- 0\n");
    restart();
    EXPECT_EQ(matrix("N = A; !N = B;", matrix_onoffset), "i A B\no N-\n-1 1\n1- 0\n");
    restart();
    EXPECT_EQ(matrix("P = A; P = B;", matrix_onoffset), "i A B\no P+\n-1 1\n1- 1\n");
}

TEST_F(pstruct_test, xor_factors_join_the_equations) {
    run.driver.xor_factor_mark = 1;
    equations("Z = A & B; X = C;");
    run.driver.in_xor_factors = 1;
    equations("Z = A;");
    run.driver.in_xor_factors = 0;
    build_serial_index(run);
    last = build_pla_matrix(run, module().onset, matrix_onset);
    ASSERT_TRUE(last);
    // Z = ((A & B) $ A) $ A: the gate's inputs A & !B and A.
    EXPECT_EQ(show_pla(*last), "i A B C\no Z.X1 Z.X2 X\n10- 1~~\n1-- ~1~\n--1 ~~1\n");
}

TEST_F(pstruct_test, signal_records) {
    symbol* f = declare("F", 19, word(0, polarity_invert, reg_d, 0, feed_pin));
    declare("K", 30, word(0, polarity_buffer), declared_node);
    (void)f;
    EXPECT_EQ(matrix("X = F & K; Y.OE = A; X.Q = A;"),
              "i A F.PIN K\no X Y.OE X.REG\n-11 1~~\n1-- ~11\n");
    EXPECT_TRUE(said("Syntax Error 1112: Cannot use .FB or .Q as an output.\n"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pins, 9);
    std::string pins;
    for (const pla_signal& s : last->pin_signals) pins += " " + signal_text(s);
    EXPECT_EQ(pins, " A B C X+:14 Y:15 P:16 N-:17 Z:18 F-:19");
    ASSERT_EQ(last->nodes, 1);
    EXPECT_EQ(signal_text(last->node_signals[0]), "K+:30");
    for (const char* name : {"A", "F", "K"}) {
        EXPECT_EQ(symbol_lookup(run, name)->attributes->input_mark, 1) << name;
    }
    EXPECT_EQ(symbol_lookup(run, "B")->attributes->input_mark, 0);
}

TEST_F(pstruct_test, blif_reads_combinational_feedback_at_the_pin) {
    run.driver.options.blif_output = 1;
    EXPECT_EQ(matrix("Y = A; X = Y # Y.FB;"), "i A Y.PIN Y.FB\no Y X\n1-- 1~\n--1 ~1\n-1- ~1\n");
    EXPECT_TRUE(said("Warning 1138: Substituting Y.PIN for combinational feedback Y.\n"));
}

TEST_F(pstruct_test, mixed_register_equations) {
    declare("Q", 20, word(0, polarity_buffer, reg_d));
    matrix("Q := A; Q.D = B; Q.X1 = C;");
    ASSERT_TRUE(last);
    check_mixed_register_equations(run, *last);
    EXPECT_TRUE(
        said("Logical Error 1097: Cannot mix detailed (.D) and pin-to-pin (:=) "
             "equations for 'Q'.\n"));
}

}  // namespace

namespace {

// Random expressions over four signals: the matrix built from Y = e must
// give Y's function (its complement for a NEG output) in either mode.
class random_matrix_test : public logic_test {
protected:
    std::mt19937 rng{20240601};

    // Boolean operators over signals and the numbers 0 and 1; the
    // arithmetic and relational operators between (negated) signals, where
    // a one-bit reading is the language's (numbers combined with numbers
    // are 32-bit values).
    std::string random_expression(int depth) {
        static const char* const signals[] = {"A", "B", "C", "D"};
        static const char* const boolean[] = {"&", "#", "$", "!$"};
        static const char* const relations[] = {"==", "!=", "+", "-", "<", ">", "<=", ">=", "*"};
        auto literal = [&] { return std::string(rng() % 3 == 0 ? "!" : "") + signals[rng() % 4]; };
        const unsigned pick = rng() % 12;
        if (depth == 0 || pick < 2) return pick == 0 ? (rng() % 2 ? "1" : "0") : literal();
        if (pick < 4) return "!" + random_expression(depth - 1);
        if (pick < 6) {
            return "(" + literal() + " " + relations[rng() % 9] + " " + literal() + ")";
        }
        if (pick == 6) return "-" + literal();
        return "(" + random_expression(depth - 1) + " " + boolean[rng() % 4] + " " +
               random_expression(depth - 1) + ")";
    }
    static bool eval(const value_node* n, unsigned v) {
        if (n->left == nullptr) {
            if (n->kind == node_kind::number) return (n->number.value & 1u) != 0;
            const std::string& name = n->sym->name;
            return ((v >> (name[0] - 'A')) & 1u) != 0;
        }
        const bool a = eval(n->left, v);
        if (n->right == nullptr) return n->op == op_not ? !a : a;  // -a is a in one bit
        const bool b = eval(n->right, v);
        switch (n->op) {
        case op_and:
        case op_times: return a && b;
        case op_or: return a || b;
        case op_xor:
        case op_not_equal:
        case op_plus:
        case op_minus: return a != b;
        case op_xnor:
        case op_equal: return a == b;
        case op_less: return !a && b;
        case op_greater: return a && !b;
        case op_less_equal: return !a || b;
        case op_greater_equal: return a || !b;
        default: ADD_FAILURE() << "operator " << int(n->op); return false;
        }
    }
    // The value of output column `column` of the ON-set matrix for inputs v.
    static bool pla_value(const pla& p, std::size_t column, unsigned v) {
        for (int t = 0; t < p.terms; ++t) {
            const std::string& in = p.in_plane[static_cast<std::size_t>(t)];
            if (p.out_plane[static_cast<std::size_t>(t)][column] != '1') continue;
            bool match = true;
            for (std::size_t i = 0; i < in.size() && match; ++i) {
                const std::string& name = (*p.in_signals)[i].name;
                const bool bit = ((v >> (name[0] - 'A')) & 1u) != 0;
                if (in[i] == '1' && !bit) match = false;
                if (in[i] == '0' && bit) match = false;
            }
            if (match) return true;
        }
        return false;
    }
};

TEST_F(random_matrix_test, matrices_compute_the_written_function) {
    for (int round = 0; round < 300; ++round) {
        const bool neg = round % 3 == 1;
        const bool xor_gate = round % 5 == 2;  // split into .X1 and .X2
        run.driver.options.reduce_mode = round % 4 == 3 ? 0 : 1;
        declare_all({"A", "B", "C", "D"});
        declare("Y", 14, word(neg ? level_neg : level_unset, 0, 0, xor_gate ? 1 : 0));
        const std::string text = random_expression(4);
        value_node* tree = expression(text);
        ASSERT_EQ(run.error_count, 0) << text;
        bool want[16];
        for (unsigned v = 0; v < 16; ++v) want[v] = eval(tree, v) != neg;
        value_node* target = node_hold(symbol_lookup(run, "Y")->value);
        value_node* eq = value_node_new(target, tree, assign_plain);
        value_node_release(target);
        value_node_release(tree);
        submit_equation(run, eq);
        build_serial_index(run);
        // A constant function reads no input: the unwritten signals A to D
        // become the input columns.
        pla_handle p = build_pla_matrix(run, module().onset, matrix_onset);
        ASSERT_TRUE(p) << text;
        for (unsigned v = 0; v < 16; ++v) {
            bool got = pla_value(*p, 0, v);
            if (p->outputs == 2) got = got != pla_value(*p, 1, v);
            EXPECT_EQ(got, want[v]) << text << " at " << v;
        }
        release_equation_list(module().onset);
        restart();
    }
}

}  // namespace

namespace {

// Text in lines of at most 100 characters, as a source holds it.
std::string in_lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 100) out += text.substr(i, 100) + "\n";
    return out;
}

std::string repeated(const std::string& part, int count, const std::string& join = "") {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i > 0 ? join : "") + part;
    return out;
}

class deep_input_test : public pstruct_test {};

TEST_F(deep_input_test, deep_expressions_are_refused_at_their_limits) {
    const struct {
        std::string equation;
        const char* message;
    } cases[] = {
        {"X = " + repeated("A", expression_depth_max + 2, " # ") + ";", "4000 operators deep"},
        {"X = " + repeated("!-", expression_depth_max) + "A;", "4000 operators deep"},
        {"X = " + repeated("(", 50000) + "A" + repeated(")", 50000) + ";", "1000 brackets deep"},
        {"X = " + repeated("[", 50000) + "A" + repeated("]", 50000) + ";", "1000 brackets deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        equations(in_lines(c.equation + " Y = B;"));
        EXPECT_EQ(run.error_count, 1);
        EXPECT_TRUE(said(std::string("Syntax Error 1147: Expression nested more than ") +
                         c.message + ".\n"))
            << screen_text();
        EXPECT_EQ(run.tok.code, token_code::end_of_input);  // the next statement was read
        restart();
    }
}

TEST_F(deep_input_test, just_within_the_limits_an_expression_compiles) {
    const std::string chain = repeated("A # B", expression_depth_max / 2, " # ");
    const std::string nested =
        repeated("(", expression_nesting_max) + "A & C" + repeated(")", expression_nesting_max);
    EXPECT_EQ(matrix(in_lines("X = " + chain + "; Y = " + nested + ";")),
              "i A B C\no X Y\n-1- 1~\n1-- 1~\n1-1 ~1\n");
    EXPECT_EQ(run.error_count, 0) << screen_text();
}

}  // namespace
