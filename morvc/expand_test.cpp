/*
 * Checks the expansion of equation trees in two ways: by comparing the printed form of the result
 * with an expected text, and by evaluating set operations on all pairs of 3-bit operands against
 * integer arithmetic. Parsed text or hand-built nodes go through expand_node with the expression
 * context set to ctx_equation. Nodes are reference counted, and the helpers that combine or expand
 * trees use up the references they are given. Set elements are stored lowest bit first, so a
 * printed set reads in the reverse of its source order.
 */
#include "expand.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "evalu8.h"
#include "logic_fixture.h"

namespace {

class expand_test : public logic_test {
protected:
    void SetUp() override {
        logic_test::SetUp();
        // sig uses the looked-up symbol without a check, so a signal that is new to a test must be
        // added here.
        declare_all({"a", "b", "c", "d", "x", "y", "a0", "a1", "a2", "b0", "b1", "b2"});
    }
    value_node* sig(const char* name) { return node_hold(symbol_lookup(run, name)->value); }
    // Takes over the caller's reference. expand_node may put another node into n, so the text and
    // the release both use n as it stands after the call.
    std::string expanded(value_node* n) {
        run.expr_context = ctx_equation;
        expand_node(run, n);
        std::string text = show(n);
        value_node_release(n);
        return text;
    }
    std::string expanded(const std::string& text) { return expanded(expression(text)); }
    // An equation node over two parsed sides.
    value_node* equation(const std::string& left, const std::string& right, int code = 2) {
        value_node* l = expression(left);
        value_node* r = expression(right);
        value_node* eq = value_node_new(l, r, code);
        value_node_release(l);
        value_node_release(r);
        return eq;
    }
    // A set of signals, given most significant first as in the source.
    value_node* bits(std::initializer_list<const char*> names) {
        std::vector<value_node*> elements;
        // Inserting at the front turns source order into storage order: {"a1", "a0"} becomes a0,
        // a1, with the lowest bit at index 0.
        for (const char* n : names) elements.insert(elements.begin(), sig(n));
        return set_node(std::move(elements));
    }
    // value_node_new takes its own references, so those to l and r are given back here and calls
    // can be nested. A subtree used twice needs a node_hold for one of the uses.
    value_node* op(int code, value_node* l, value_node* r) {
        value_node* n = value_node_new(l, r, code);
        value_node_release(l);
        value_node_release(r);
        return n;
    }

    // The value of an expanded tree under an assignment of its signals.
    static bool eval(const value_node* n, const std::map<std::string, bool>& v) {
        // A node without a left operand is a leaf. A number counts by its lowest bit, so 2 is
        // false and 3 is true; other leaves are taken as signals, and a name absent from the map
        // throws.
        if (n->left == nullptr) {
            if (n->kind == node_kind::number) return (n->number.value & 1u) != 0;
            return v.at(n->sym->name);
        }
        const bool l = eval(n->left, v);
        // NOT has no right operand, so it must return before the right side is evaluated.
        if (n->op == op_not) return !l;
        const bool r = eval(n->right, v);
        switch (n->op) {
        case op_and: return l && r;
        case op_or: return l || r;
        case op_xor: return l != r;
        case op_xnor: return l == r;
        default: ADD_FAILURE() << "operator " << n->op << " left after expansion"; return false;
        }
    }
    // Checks an expanded two-operand set operation against integer
    // arithmetic on every assignment of a0..a2 and b0..b2.
    void check_sets(int code, int width, const std::function<unsigned(unsigned, unsigned)>& want,
                    bool single) {
        // Element i is named by the prefix and i, so it matches bit i of x or y below. A width
        // above 3 would name signals that are neither declared nor given a value.
        auto make = [&](const char* p) {
            std::vector<value_node*> e;
            for (int i = 0; i < width; ++i)
                e.push_back(sig((std::string(p) + std::to_string(i)).c_str()));
            return set_node(std::move(e));
        };
        value_node* n = op(code, make("a"), make("b"));
        run.expr_context = ctx_equation;
        expand_node(run, n);
        for (unsigned x = 0; x < (1u << width); ++x) {
            for (unsigned y = 0; y < (1u << width); ++y) {
                std::map<std::string, bool> v;
                for (int i = 0; i < 3; ++i) {
                    v["a" + std::to_string(i)] = ((x >> i) & 1u) != 0;
                    v["b" + std::to_string(i)] = ((y >> i) & 1u) != 0;
                }
                const unsigned expect = want(x, y);
                // A comparison must collapse to one Boolean tree; the other operators must leave a
                // set with one tree per bit. The kind is asserted first because eval cannot read a
                // set.
                if (single) {
                    ASSERT_EQ(n->left == nullptr && n->kind == node_kind::set, false);
                    EXPECT_EQ(eval(n, v), expect != 0) << code << " " << x << " " << y;
                } else {
                    ASSERT_EQ(n->kind, node_kind::set);
                    for (int i = 0; i < width; ++i) {
                        EXPECT_EQ(eval(n->elements[static_cast<std::size_t>(i)], v),
                                  ((expect >> i) & 1u) != 0)
                            << code << " " << x << " " << y << " bit " << i;
                    }
                }
            }
        }
        value_node_release(n);
    }
};

// On one bit, sum and difference are both XOR and negation changes nothing, because carries are
// dropped. a < b holds just for a = 0, b = 1, hence !a & b, and >= is the NOT of that tree. a + 1
// + 1 stays !!a: double NOTs are not cancelled at this stage.
TEST_F(expand_test, operators_on_single_signals) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a + b", "(a $ b)"},  {"a - b", "(a $ b)"},           {"a == b", "(a !$ b)"},
        {"a != b", "(a $ b)"}, {"a < b", "(!a & b)"},          {"a >= b", "!(!a & b)"},
        {"a > b", "(!b & a)"}, {"a <= b", "!(!b & a)"},        {"-a", "a"},
        {"a * b", "(a & b)"},  {"a & b # c", "((a & b) # c)"}, {"!a $ b", "(!a $ b)"},
        {"a - 1", "!a"},       {"a + 1 + 1", "!!a"},           {"!(a < b)", "!(!a & b)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expanded(c.in), c.out) << c.in;
        restart();
    }
}

// The lowest bit of 2 is 0, so a & 2 folds to 0; 3 $ a acts as 1 $ a and gives !a. The product a *
// 3 becomes an AND with 1 that stays unfolded, unlike a & 1 written directly.
TEST_F(expand_test, constants_count_by_their_lowest_bit) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a & 1", "a"},   {"a & 0", "0"},   {"a # 1", "1"},   {"a # 0", "a"},
        {"a $ 1", "!a"},  {"a $ 0", "a"},   {"a == 0", "!a"}, {"a == 1", "a"},
        {"a != 1", "!a"}, {"a !$ 0", "!a"}, {"a & 2", "0"},   {"a * 3", "(a & 1)"},
        {"1 & a", "a"},   {"0 # a", "a"},   {"3 $ a", "!a"},  {"(a & 0) # (b & 1)", "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expanded(c.in), c.out) << c.in;
        restart();
    }
}

// A comparison with .X. folds to a constant without x, whereas an assignment keeps .X. as its
// right side.
TEST_F(expand_test, dont_care_constant) {
    EXPECT_EQ(expanded("x == .X."), "T");
    EXPECT_EQ(expanded("x != .X."), "0");
    EXPECT_EQ(expanded(equation("y", ".X.")), "(y = .X.)");
    EXPECT_EQ(expanded("a & !.X."), "a");
}

// Equations come out lowest bit first. A single signal is repeated for each element, while a
// number is split: 2 is binary 10, so b gets 0 and a gets 1. With + 1, bit 0 is b $ 1 = !b, and
// its carry b & 1 = b leads to a $ b.
TEST_F(expand_test, set_assignments_become_sets_of_equations) {
    EXPECT_EQ(expanded(equation("[a, b]", "[c, d]")), "{(b = d), (a = c)}");
    EXPECT_EQ(expanded(equation("[a, b]", "c")), "{(b = c), (a = c)}");
    EXPECT_EQ(expanded(equation("[a, b]", "2")), "{(b = 0), (a = 1)}");
    EXPECT_EQ(expanded(equation("[a, b]", "[c, d] & [1, 0]")), "{(b = 0), (a = c)}");
    // The adder of the parser leaves a carry chain the expansion folds.
    EXPECT_EQ(expanded(equation("[a, b]", "[a, b] + 1")), "{(b = !b), (a = (a $ b))}");
}

TEST_F(expand_test, set_operators_match_integer_arithmetic) {
    // Three elements have no room for a carry: 7 + 1 gives 0, and 2 - 5 wraps around and gives 5.
    const unsigned mask = 7;
    check_sets(
        op_plus, 3, [&](unsigned x, unsigned y) { return (x + y) & mask; }, false);
    check_sets(
        op_minus, 3, [&](unsigned x, unsigned y) { return (x - y) & mask; }, false);
    check_sets(
        op_xor, 3, [](unsigned x, unsigned y) { return x ^ y; }, false);
    check_sets(
        op_less, 3, [](unsigned x, unsigned y) { return x < y ? 1u : 0u; }, true);
    check_sets(
        op_less_equal, 3, [](unsigned x, unsigned y) { return x <= y ? 1u : 0u; }, true);
    check_sets(
        op_greater, 3, [](unsigned x, unsigned y) { return x > y ? 1u : 0u; }, true);
    check_sets(
        op_greater_equal, 3, [](unsigned x, unsigned y) { return x >= y ? 1u : 0u; }, true);
    check_sets(
        op_equal, 3, [](unsigned x, unsigned y) { return x == y ? 1u : 0u; }, true);
    check_sets(
        op_not_equal, 3, [](unsigned x, unsigned y) { return x != y ? 1u : 0u; }, true);
}

TEST_F(expand_test, negation_and_not_of_sets) {
    // Negation inverts the bits and adds 1: bit 0 is !a0 $ 1 = !!a0, and its carry !a0 enters bit
    // 1. For a1 = 0, a0 = 1 both bits become 1, which is -1 in two bits.
    value_node* n = value_node_new(bits({"a1", "a0"}), nullptr, op_negate);
    value_node_release(n->left);                    // the node holds its operand once
    EXPECT_EQ(expanded(n), "{!!a0, (!a1 $ !a0)}");  // NOTs cancel later
    value_node* m = value_node_new(bits({"a1", "a0"}), nullptr, op_not);
    value_node_release(m->left);
    EXPECT_EQ(expanded(m), "{!a0, !a1}");
}

TEST_F(expand_test, set_size_mismatch_is_reported_and_left) {
    value_node* n = op(op_xor, bits({"a1", "a0"}), bits({"b2", "b1", "b0"}));
    EXPECT_EQ(expanded(n), "({a0, a1} $ {b0, b1, b2})");
    EXPECT_NE(screen_text().find("Syntax Error 1036: Cannot compare set with 2 members to one "
                                 "with 3 members.\n"),
              std::string::npos);
}

TEST_F(expand_test, shared_constants_keep_their_value) {
    // A constant's own node is held by every reference; reducing it to its
    // lowest bit must not change the constant.
    symbol* k = symbol_find_or_create(run, "k");
    k->kind = symbol_kind::label;
    // The symbol holds a reference to its value, so the old node is released before the new one
    // replaces it.
    value_node_release(k->value);
    k->value = number_node(num32{6});
    EXPECT_EQ(expanded("a & k"), "0");
    EXPECT_EQ(k->value->number.value, 6u);
}

TEST_F(expand_test, shared_subtrees_are_expanded_once) {
    value_node* shared = expression("a + b");
    // The first parent gets a reference of its own and the second uses up the original, so both
    // point to the same a + b node.
    value_node* left = op(op_and, node_hold(shared), sig("c"));
    value_node* right = op(op_or, shared, sig("d"));
    value_node* both = op(op_or, left, right);
    const int before = run.driver.progress_countdown;
    EXPECT_EQ(expanded(both), "(((a $ b) & c) # ((a $ b) # d))");
    // Every node visit costs one step; the shared sum is entered twice but
    // expanded once.
    EXPECT_LT(before - run.driver.progress_countdown, 40);
}

TEST_F(expand_test, progress_dots_every_thousand_nodes) {
    // The tree has five nodes, so a countdown of 3 runs out during the walk. One dot appears and
    // the counter restarts near 1000, less the few visits that follow.
    run.driver.progress_countdown = 3;
    EXPECT_EQ(expanded("a & b # c"), "((a & b) # c)");
    EXPECT_EQ(screen_text(), ".");
    EXPECT_GT(run.driver.progress_countdown, 990);
}

TEST_F(expand_test, operand_classes) {
    value_node* n = expression("a & b");
    EXPECT_EQ(operand_class(*n), 99);
    EXPECT_EQ(operand_class(*n->left), 7);
    value_node_release(n);
    value_node* s = bits({"a", "b"});
    EXPECT_EQ(operand_class(*s), 6);
    value_node_release(s);
}

}  // namespace
