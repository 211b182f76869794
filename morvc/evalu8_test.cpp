// morvc/evalu8_test.cpp: the expression parser and the value combination.
#include "evalu8.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "devfile.h"
#include "error.h"
#include "pla.h"
#include "symbol.h"
#include "test_fixture.h"
#include "token.h"

namespace {

// Gives the source spelling of an operator code. The unary minus prints as "neg" so that a tree
// holding op_negate cannot be mistaken for one holding op_minus, and an unknown code prints "?" so
// that the comparison of the texts reports it.
const char* op_text(int op) {
    switch (op) {
    case op_minus: return "-";
    case op_not: return "!";
    case op_plus: return "+";
    case op_times: return "*";
    case op_divide: return "/";
    case op_modulo: return "%";
    case op_or: return "#";
    case op_and: return "&";
    case op_xor: return "$";
    case op_shift_left: return "<<";
    case op_shift_right: return ">>";
    case op_less: return "<";
    case op_less_equal: return "<=";
    case op_greater: return ">";
    case op_greater_equal: return ">=";
    case op_equal: return "==";
    case op_not_equal: return "!=";
    case op_xnor: return "!$";
    case op_negate: return "neg";
    default: return "?";
    }
}

// A readable form: sets in written order, numbers in decimal (T for all
// bits set), operator nodes in parentheses; a tree whose kind is not signal
// carries its kind after a colon.
std::string show(const value_node* n) {
    if (n == nullptr) return "none";
    // The test for a null left child matters: an operator tree can also carry a kind of its own,
    // and such a tree has to print as an operator below.
    if (n->kind == node_kind::set && n->left == nullptr) {
        std::string out = "[";
        // Elements are stored lowest bit first, so the walk runs backwards to restore the written
        // order: for [a, b, c] index 0 holds c and index 2 holds a.
        for (auto it = n->elements.rbegin(); it != n->elements.rend(); ++it) {
            if (it != n->elements.rbegin()) out += ", ";
            out += show(*it);
        }
        return out + "]";
    }
    if (n->kind == node_kind::undefined) return "undef";
    if (n->left == nullptr) {
        switch (n->kind) {
        case node_kind::undefined: return "undef";
        case node_kind::number:
            // True and -1 share the pattern with all bits set, so both print as T; the case "-1"
            // in the table below expects exactly that.
            return n->number.value == 0xFFFFFFFFu ? "T" : std::to_string(n->number.value);
        case node_kind::special: return std::string(".") + special_constant_text(n->special) + ".";
        default:
            // A leaf without a symbol shows its number in angle brackets, which keeps it apart
            // from a real number constant.
            return n->sym != nullptr ? n->sym->name : "<" + std::to_string(n->number.value) + ">";
        }
    }
    // The tag makes a kind visible that the operators alone do not show: "(a == .X.):8" is an
    // operator tree whose kind is number, while a plain "(a == b)" has kind signal.
    std::string tag =
        n->kind == node_kind::signal ? "" : ":" + std::to_string(static_cast<int>(n->kind));
    // A null right child marks a unary node. NOT is handled before the general unary form so that
    // it prints as "!a" and not as "!(a)".
    if (n->right == nullptr && n->op == op_not) return "!" + show(n->left) + tag;
    if (n->right == nullptr) return std::string(op_text(n->op)) + "(" + show(n->left) + ")" + tag;
    return "(" + show(n->left) + " " + op_text(n->op) + " " + show(n->right) + ")" + tag;
}

// Fixture with a module and a stock of declared signals. A test parses a text with parse(),
// compares show() of the tree and the numbers from messages(), and releases the node itself. Tests
// that run many cases call fresh() between them, so that neither symbols nor messages carry over.
class evalu8_test : public front_test {
protected:
    void SetUp() override {
        front_test::SetUp();
        prepare();
    }

    // Declares `name` as a signal on the given pin. An existing symbol is reused, but its
    // attributes are replaced by new ones, so a register type or polarity set earlier is lost;
    // tests set these after this call.
    symbol* signal(const std::string& name, int pin = 0) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        s->value->kind = node_kind::signal;
        s->number = pin;
        s->attributes = std::make_unique<signal_attributes>();
        s->attributes->declaration_kind = declared_pin;
        symbol_give_serial(run, *s);
        return s;
    }
    // Binds `name` to `value` and takes over the caller's hold on it. The symbol's former value is
    // released first, which also lets a test turn one of the stock signals into a constant.
    symbol* constant(const std::string& name, value_node* value) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        value_node_release(s->value);
        s->value = value;
        return s;
    }
    void prepare() {
        run.driver.module = std::make_unique<module_record>();
        for (const char* n : {"a", "b", "c", "d", "e", "q"}) signal(n);
        // There are 41 numbered signals, so a range over declared names can go past the limit of
        // 32 elements, as [a0..a40] does.
        for (int i = 0; i <= 40; ++i) signal("a" + std::to_string(i));
    }
    // The signals have to be declared again after a restart. Symbol pointers taken before this
    // call must not be used after it; look the symbol up again.
    void fresh() {
        restart();
        prepare();
    }

    /// Parses `text` in context `ctx`; the node is the caller's.
    value_node* parse(const std::string& text, int ctx) {
        // The appended semicolon ends the statement for the parser. parse_expression works from
        // the current token, so the first one is read before the call. The context is set here on
        // each parse, so one that a test set earlier for combine_binary has no effect on it.
        start(text + " ;");
        next_token(run);
        run.expr_context = ctx;
        return parse_expression(run);
    }
    /// The numbers of the messages shown so far, in order.
    std::vector<int> messages() {
        std::string text = screen_text();
        std::vector<int> out;
        // Errors and warnings are collected alike, so an expected list names both kinds by number
        // only, in the order they were shown.
        std::regex number(R"((Error|Warning) (\d{4}):)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
             it != std::sregex_iterator(); ++it) {
            out.push_back(std::stoi((*it)[2]));
        }
        return out;
    }
};

// One input with its context, the expected show() text of the tree and the expected message
// numbers.
struct expression_case {
    int ctx;
    const char* text;
    const char* tree;
    std::vector<int> messages;
};

TEST_F(evalu8_test, expressions_parse_and_combine) {
    // In the sets the last written element is bit 0. For [a, b] + 1, b meets bit 0 of the number
    // and a carry of 0, giving ((b $ 1) $ 0); a meets bit 1, which is 0, and the carry out of b.
    // For [a, b, c] # 12, binary 1100, only the low three bits 100 find an element, so a gets 1
    // and b and c get 0. The text 'AB' counts as 65 * 256 + 66 = 16706.
    const expression_case cases[] = {
        // Precedence: relations bind weakest; unary binds tightest.
        {ctx_equation, "a # b & c", "(a # (b & c))", {}},
        {ctx_equation, "a == b # c", "(a == (b # c))", {}},
        {ctx_equation, "-a & b", "(neg(a) & b)", {}},
        {ctx_equation, "!!a", "a", {}},
        {ctx_equation, "- -a", "a", {}},
        {ctx_equation, "a - b + c", "((a - b) + c)", {}},
        {ctx_equation, "(a # b) & c", "((a # b) & c)", {}},
        // Ranges and sets.
        {ctx_equation, "[a0..a3]", "[a0, a1, a2, a3]", {}},
        {ctx_equation, "[3..0]", "[3, 2, 1, 0]", {}},
        {ctx_equation, "[a3..a0, b]", "[a3, a2, a1, a0, b]", {}},
        {ctx_equation, "[a0..a40]", "[a0, a40]", {1099}},
        {ctx_equation, "[a0..b]", "[a0, b]", {1099}},
        {ctx_equation, "[a, b,]", "[a, b]", {1130}},
        {ctx_equation, "[a..]", "[a]", {1131}},
        {ctx_equation, "[a0..a31, b]", "", {1033}},
        // A set compared with a number: c is bit 0.
        {ctx_equation, "[a, b, c] == 5", "(((c == 1) & (b == 0)) & (a == 1))", {}},
        {ctx_equation, "[a, b] != 1", "((b != 1) # (a != 0))", {}},
        // A set plus a number: a ripple-carry adder over the elements.
        {ctx_equation, "[a, b] + 1", "[((a $ 0) $ (((b & 1) # (b & 0)) # 0)), ((b $ 1) $ 0)]", {}},
        {ctx_equation, "[a, b] == [c, d, e]", "undef", {1036}},
        {ctx_equation, "[a, b] * 2", "undef", {1059}},
        // Only the lowest bit of a number stands in each element.
        {ctx_equation, "[a, b] & 2", "[(a & 1), (b & 0)]", {}},
        {ctx_equation, "[a, b, c] # 12", "[(a # 1), (b # 0), (c # 0)]", {}},
        {ctx_evaluate, "[1, 1] & 2", "[1, 0]", {}},
        // Numbers fold whenever both operands are numbers, and in the
        // evaluating contexts.
        {ctx_equation, "2 + 3 * 4", "14", {}},
        {ctx_evaluate, "3 < 5", "T", {}},
        {ctx_evaluate, "7 / 0", "7", {1096}},
        {ctx_evaluate, "7 % 0", "7", {}},
        {ctx_evaluate, "-1", "T", {}},
        {ctx_evaluate, "'AB'", "16706", {}},
        {ctx_evaluate, "a & 1", "undef", {1032, 1046}},
        // Special constants.
        {ctx_equation, ".C.", "undef", {1058}},
        {ctx_vector_values, ".C.", ".C.", {}},
        {ctx_vector_values, "!.C.", ".K.", {}},
        {ctx_vector_values, "!.K.", ".C.", {}},
        {ctx_vector_values, "-.C.", "undef", {1035}},
        {ctx_vector_values, ".C. & 1", "undef", {1035}},
        {ctx_equation, "a & .X.", "a", {}},
        {ctx_equation, ".X. # a", "a", {}},
        {ctx_equation, "a == .X.", "(a == .X.):8", {}},
        {ctx_equation, "a $ .X.", "(a $ .X.):8", {}},
        // A comparison with .X. stands in every element of a set.
        {ctx_equation, "(a == .X.) & [b, c]", "[((a == .X.):8 & b), ((a == .X.):8 & c)]", {}},
        {ctx_evaluate, "5 == .X.", "T", {}},
        {ctx_evaluate, "5 != .X.", "0", {}},
        // Signals in arithmetic.
        {ctx_equation, "a * b", "(a * b)", {}},
        {ctx_equation, "a / b", "(a / b)", {1075}},
        {ctx_equation, "a << 1", "(a << 1)", {1075}},
        // Contexts.
        {ctx_signal_only, "5", "undef", {1047}},
        {ctx_signal_only, "'x'", "undef", {1047}},
        {ctx_declaration_list, "'x'", "undef", {1047}},
        {ctx_signal_only, ".X.", ".X.", {}},
        {ctx_signal_only, ".F.", "undef", {1058}},
        {ctx_equation, "nobody & a", "undef", {1031}},
        {ctx_equation, ";", "undef", {1049}},
        {ctx_equation, "(a", "a", {1037}},
    };
    for (const auto& c : cases) {
        // Each case starts from a new run, because the message list is compared whole and would
        // otherwise include those of the cases before.
        fresh();
        value_node* v = parse(c.text, c.ctx);
        // A case with an empty tree text checks its messages only.
        if (c.tree[0] != '\0') {
            EXPECT_EQ(show(v), c.tree) << c.text;
        }
        EXPECT_EQ(messages(), c.messages) << c.text;
        value_node_release(v);
    }
}

TEST_F(evalu8_test, a_set_holds_at_most_32_elements) {
    // The range alone fills the set with 32 elements, so b and c no longer fit and are dropped,
    // while the elements already taken stay.
    value_node* v = parse("[a0..a31, b, c]", ctx_equation);
    ASSERT_EQ(v->elements.size(), 32u);
    // The first written element sits at the back of the vector as the highest bit, and the last
    // one that fitted at the front.
    EXPECT_EQ(show(v->elements.back()), "a0");
    EXPECT_EQ(show(v->elements.front()), "a31");
    EXPECT_NE(screen_text().find("Maximum of 32 elements in set was exceeded."), std::string::npos);
    value_node_release(v);
}

// Folded set arithmetic agrees with unsigned arithmetic on 3-bit values.
TEST_F(evalu8_test, folded_set_arithmetic_matches_numbers) {
    // Writes a 3-bit value as a set, highest bit first: 6 becomes "[1, 1, 0]".
    auto bits = [](int v) {
        return "[" + std::to_string((v >> 2) & 1) + ", " + std::to_string((v >> 1) & 1) + ", " +
               std::to_string(v & 1) + "]";
    };
    // The inverse of bits(): element i weighs 2^i, so the stored elements 0, 1, 1 of [1, 1, 0]
    // give 2 + 4 = 6. Masking with 1 counts the lowest bit of an element alone.
    auto value_of = [](const value_node* s) {
        int v = 0;
        for (std::size_t i = 0; i < s->elements.size(); ++i) {
            v |= static_cast<int>(s->elements[i]->number.value & 1u) << i;
        }
        return v;
    };
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            struct check {
                const char* op;
                bool truth;
            };
            for (const check& c : {check{"<", x < y}, check{"<=", x <= y}, check{">", x > y},
                                   check{">=", x >= y}, check{"==", x == y}, check{"!=", x != y}}) {
                fresh();
                value_node* v = parse(bits(x) + " " + c.op + " " + bits(y), ctx_evaluate);
                // The kind is asserted first, because the number read in the next check means
                // something only in a number node.
                ASSERT_EQ(v->kind, node_kind::number);
                // A true comparison is all bits set, not 1.
                EXPECT_EQ(v->number.value, c.truth ? 0xFFFFFFFFu : 0u) << x << c.op << y;
                value_node_release(v);
            }
            fresh();
            value_node* sum = parse(bits(x) + " + " + bits(y), ctx_evaluate);
            // The carry out of the highest element is lost, so sums wrap at 8: 5 + 6 = 11 leaves
            // 3.
            EXPECT_EQ(value_of(sum), (x + y) & 7) << x << "+" << y;
            value_node_release(sum);
            fresh();
            // Here the right operand is a plain number, so it also has to be widened to the three
            // elements of the left one. 2 - 5 = -3 wraps to 5.
            value_node* difference = parse(bits(x) + " - " + std::to_string(y), ctx_evaluate);
            EXPECT_EQ(value_of(difference), (x - y) & 7) << x << "-" << y;
            value_node_release(difference);
        }
    }
    EXPECT_TRUE(messages().empty());
}

// A constant keeps its tree; an evaluating context computes it anew.
TEST_F(evalu8_test, constants_fold_where_they_are_evaluated) {
    // In the constant context combine_unary keeps the NOT node instead of folding it, and the node
    // takes kind 9, that of a special constant.
    run.expr_context = ctx_constant;
    constant("k", combine_unary(run, op_not, special_node(1)));  // !.C.
    EXPECT_EQ(show(symbol_lookup(run, "k")->value), "!.C.:9");
    // Using the constant in a test vector context computes the kept NOT, and the complement of .C.
    // is .K.
    value_node* v = parse("k", ctx_vector_values);
    EXPECT_EQ(show(v), ".K.");
    value_node_release(v);

    run.expr_context = ctx_constant;
    // set_node takes its elements lowest bit first, the reverse of the written order, so this set
    // has the value 1.
    constant("w", set_node({number_node(num32{1}), number_node(num32{0})}));  // [0, 1]
    // [0, 1] + 1 gives [1, 0], which equals 2. The adder and the comparison work on the constant's
    // set and must not write into it, as the check after this shows.
    v = parse("w + 1 == 2", ctx_evaluate);
    EXPECT_EQ(show(v), "T");
    value_node_release(v);
    // The stored values are untouched.
    EXPECT_EQ(show(symbol_lookup(run, "w")->value), "[0, 1]");
    EXPECT_TRUE(messages().empty());
}

// A value refused in one use stays intact for the next.
TEST_F(evalu8_test, a_refused_use_leaves_the_constant_alone) {
    constant("five", number_node(num32{5}));
    // Both uses stand in one input, so the second parse goes on from the first semicolon without a
    // restart.
    value_node* first = parse("five ; five", ctx_signal_only);
    EXPECT_EQ(show(first), "undef");
    value_node_release(first);
    EXPECT_EQ(messages(), std::vector<int>{1047});
    // The first parse stopped on the semicolon; this steps over it to the second "five".
    next_token(run);
    run.expr_context = ctx_evaluate;
    value_node* second = parse_expression(run);
    EXPECT_EQ(show(second), "5");
    value_node_release(second);
    // The refused use made its own result undefined, not the node that the symbol holds.
    EXPECT_EQ(show(symbol_lookup(run, "five")->value), "5");
}

TEST_F(evalu8_test, recursive_constant_is_reported) {
    symbol* a = constant("a", undefined_node());
    // The guard holds the name of a constant, and meeting that name in the expression is reported
    // as 1129 instead of being resolved.
    run.recursion_guard = "a";
    value_node* v = parse("a + 1", ctx_constant);
    EXPECT_EQ(show(v), "undef");
    EXPECT_EQ(messages(), std::vector<int>{1129});
    // After the error the parser has skipped the rest, "+ 1", up to the semicolon, so the caller
    // can go on with the next statement.
    EXPECT_EQ(run.tok.code, token_code::semicolon);
    value_node_release(v);
    (void)a;
}

TEST_F(evalu8_test, negated_declarations_and_extensions) {
    symbol* x = signal("x");
    // A signal declared as negated reads as NOT over its name, which the parser adds when it meets
    // the name.
    x->negated = 1;
    symbol* y = signal("y");
    y->negated = 1;
    value_node* v = parse("x", ctx_equation);
    EXPECT_EQ(show(v), "!x");
    value_node_release(v);
    // .OE refers to the uninverted signal, .FB stays behind the NOT.
    v = parse("x.OE", ctx_equation);
    EXPECT_EQ(show(v), "x.OE");
    value_node_release(v);
    v = parse("y.FB", ctx_equation);
    EXPECT_EQ(show(v), "!y.FB");
    value_node_release(v);
    // Every element of a set takes the extension.
    v = parse("[a, b].OE", ctx_equation);
    EXPECT_EQ(show(v), "[a.OE, b.OE]");
    value_node_release(v);
    run.expr_context = ctx_constant;
    // The symbols keep their own holds on these values, so each operand is held once more before
    // it is handed over.
    value_node* both = combine_binary(run, op_and, node_hold(symbol_lookup(run, "a")->value),
                                      node_hold(symbol_lookup(run, "b")->value));
    constant("ab", both);
    v = parse("ab.OE", ctx_equation);
    // An extension needs a signal. On an operator tree or a number it is reported and the operand
    // comes back unchanged.
    EXPECT_EQ(show(v), "(a & b)");
    value_node_release(v);
    v = parse("5.OE", ctx_equation);
    EXPECT_EQ(show(v), "5");
    value_node_release(v);
    // The list covers the whole test: 1094 comes from ab.OE and 1104 from 5.OE, and the parses
    // before them showed nothing.
    EXPECT_EQ(messages(), (std::vector<int>{1094, 1104}));
    // A derived name takes no further extension.
    v = apply_extension(run, node_hold(symbol_lookup(run, "x.OE")->value), pla_ext_c);
    // x.OE has been a symbol of its own since the earlier parse of that text, and asking for .C on
    // it returns the same node.
    EXPECT_EQ(show(v), "x.OE");
    value_node_release(v);
}

// The register type and polarity are set on q before `text` is parsed, since the check of an
// extension depends on both.
struct extension_case {
    int register_type;
    int polarity;
    const char* text;
    const char* tree;
    std::vector<int> messages;
};

TEST_F(evalu8_test, extensions_check_register_type_and_polarity) {
    // .REG stands for the input that fits the register type: T for a T register, S for an SR and J
    // for a JK, each with message 1043. The last row shows that .OE asks for neither a register
    // type nor a polarity.
    const extension_case cases[] = {
        {reg_t, polarity_buffer, "q.REG", "q.T", {1043}},
        {reg_sr, polarity_buffer, "q.REG", "q.S", {1043}},
        {reg_jk, polarity_buffer, "q.REG", "q.J", {1043}},
        {reg_d, polarity_buffer, "q.REG", "q.REG", {}},
        {reg_com, polarity_buffer, "q.D", "q.D", {1053}},
        {reg_com, polarity_buffer, "q.REG", "q.REG", {1053, 1043}},
        {reg_d, polarity_buffer, "q.J", "q.J", {1062}},
        {reg_jk, polarity_buffer, "q.T", "q.T", {1062}},
        {reg_d, polarity_unset, "q.D", "q.D", {1045}},
        {reg_d, polarity_unset, "q.Q", "q.Q", {1050}},
        {reg_unset, polarity_unset, "q.OE", "q.OE", {}},
    };
    for (const auto& c : cases) {
        fresh();
        symbol* q = symbol_lookup(run, "q");
        set_attr_register_type(q->attributes->attribute_word, c.register_type);
        set_attr_polarity(q->attributes->attribute_word, c.polarity);
        value_node* v = parse(c.text, ctx_equation);
        EXPECT_EQ(show(v), c.tree) << c.text << " type " << c.register_type;
        EXPECT_EQ(messages(), c.messages) << c.text << " type " << c.register_type;
        value_node_release(v);
    }
    // .REG on a signal of any other type makes it registered.
    fresh();
    // The restart declared the signals anew, so q has to be looked up again before its attributes
    // are changed.
    symbol* q = symbol_lookup(run, "q");
    set_attr_polarity(q->attributes->attribute_word, polarity_buffer);
    // Only the side effect on the attributes of q counts here, so the tree is released at once.
    value_node_release(parse("q.REG", ctx_equation));
    EXPECT_EQ(attr_register_type(q->attributes->attribute_word), reg_reg);
    // .PIN on a node is refused.
    fresh();
    symbol_lookup(run, "q")->attributes->declaration_kind = declared_node;
    value_node* v = parse("q.PIN", ctx_equation);
    // The refused extension is dropped and the plain signal remains as the value.
    EXPECT_EQ(show(v), "q");
    EXPECT_EQ(messages(), std::vector<int>{1056});
    value_node_release(v);
}

TEST_F(evalu8_test, supply_pins_are_not_inputs) {
    symbol* dev = symbol_find_or_create(run, "dev");
    dev->kind = symbol_kind::device;
    dev->pins = std::make_unique<pin_table>();
    dev->pins->entries.resize(3);
    // Pin n is described by entry n - 1: entry 1 belongs to pin 2, on which g is declared below,
    // and entry 2 to pin 3, the pin of v.
    dev->pins->entries[1].kind_code = pin_G;
    dev->pins->entries[2].kind_code = pin_V;
    run.driver.module->device = dev;
    signal("g", 2);
    signal("v", 3);
    value_node* e = parse("g & v", ctx_equation);
    // Reading the pins in an equation is reported once for each of them, in the order they are
    // written.
    EXPECT_EQ(messages(), (std::vector<int>{1111, 1110}));
    value_node_release(e);
    e = parse("g", ctx_signal_only);
    // The list has not grown, so naming a supply pin where just a signal is expected is accepted.
    EXPECT_EQ(messages(), (std::vector<int>{1111, 1110}));
    value_node_release(e);
}

TEST(evalu8_ranges, names_split_into_prefix_and_numbers) {
    auto r = split_range_names("A0", "A7");
    // The result is dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prefix, "A");
    EXPECT_EQ(r->first, 0u);
    EXPECT_EQ(r->last, 7u);
    r = split_range_names("q10", "q15");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 10u);
    EXPECT_EQ(r->last, 15u);
    // Refused pairs: different prefixes, text after the digits, a name without a number, and the
    // prefixes "ab" and "a", which differ although both names end in a number.
    for (auto [a, b] : {std::pair{"A0", "B7"}, {"A0x", "A7x"}, {"A", "A7"}, {"ab1", "a2"}}) {
        EXPECT_FALSE(split_range_names(a, b)) << a << ".." << b;
    }
    EXPECT_EQ(range_element_name("a", 12), "a12");
}

TEST_F(evalu8_test, widening_and_invalidation) {
    // 5 is binary 0101, so a number spreads its bits over the elements, while a signal is repeated
    // in each of them, as the next case shows.
    value_node* w = widen_to_set(run, number_node(num32{5}), 4);
    EXPECT_EQ(show(w), "[0, 1, 0, 1]");
    value_node_release(w);
    w = widen_to_set(run, node_hold(symbol_lookup(run, "a")->value), 2);
    EXPECT_EQ(show(w), "[a, a]");
    value_node_release(w);
    // An undefined value yields a set without elements, so code that walks the result has to cope
    // with size 0.
    w = widen_to_set(run, undefined_node(), 3);
    EXPECT_TRUE(w->elements.empty());
    value_node_release(w);
    // A width above 32 is an internal error that ends the program with code 2; the death test runs
    // it in a child process so that this test can go on.
    EXPECT_EXIT(widen_to_set(run, number_node(num32{1}), 33), testing::ExitedWithCode(2), "");

    value_node* s = set_node({number_node(num32{1})});
    // A set loses its elements when it is invalidated and becomes undefined.
    invalidate_value(s);
    EXPECT_EQ(s->kind, node_kind::undefined);
    EXPECT_TRUE(s->elements.empty());
    value_node_release(s);
    value_node* a = node_hold(symbol_lookup(run, "a")->value);
    invalidate_value(a);
    EXPECT_EQ(show(a), "a");  // a signal stays a signal
    value_node_release(a);
}

}  // namespace

namespace {

// Random token strings in every context: the parser always returns a
// value and stops at the statement's end unless the error limit abandoned
// the input. Each text is parsed in a child process, since
// a run that passes the error limit ends the program (exit code 1), which
// is a correct end too; an internal error (exit code 2) or a signal is not.
TEST_F(evalu8_test, random_expressions_parse_to_a_value) {
    // k, st and sr are declared in the child below, while "und" never is, so unknown names are
    // covered too.
    static const char* const pieces[] = {
        "a",  "b",  "a0", "a3", "q", "5",  "0",   "'s'", ".X.",  ".C.", "[",  "]",  "(",
        ")",  ",",  "..", "#",  "&", "$",  "!$",  "!",   "-",    "+",   "*",  "/",  "%",
        "<<", ">>", "==", "!=", "<", ">=", ".OE", ".FB", ".REG", "k",   "st", "sr", "und",
    };
    constexpr int piece_count = static_cast<int>(sizeof pieces / sizeof pieces[0]);
    // The seed is fixed, so each run produces the same texts and a failure can be repeated.
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // period.
        return (seed >> 16) & 0x7FFF;
    };
    // The loop relies on the context constants being consecutive from ctx_default to
    // ctx_declaration_list.
    for (int ctx = ctx_default; ctx <= ctx_declaration_list; ++ctx) {
        for (int round = 0; round < 60; ++round) {
            std::string text;
            for (int n = 1 + static_cast<int>(next() % 8); n > 0; --n) {
                text += pieces[next() % piece_count];
                text += ' ';
            }
            // Output still in the buffers would be copied into the child by fork and could be
            // written twice.
            std::fflush(nullptr);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                fresh();
                run.expr_context = ctx_constant;
                // k is a tree kept in the constant context that mixes a signal with a set holding
                // a number and a special constant, so its use in other contexts combines all of
                // these again.
                constant("k", combine_binary(run, op_and, node_hold(symbol_lookup(run, "a")->value),
                                             set_node({number_node(num32{1}), special_node(1)})));
                signal("st")->value->kind = node_kind::state;
                signal("sr")->value->kind = node_kind::state_register;
                // Skips after an error stop at these guards: a '[' or a
                // missing element may each take one ']'.
                value_node* v = parse(text + std::string(16, ']') + " ) ) ; ;", ctx);
                int code = 0;
                if (v == nullptr) code = 3;
                // End of input without passing the error limit means the parser ran over the
                // closing semicolons; past the limit the input is abandoned and this state is
                // expected.
                if (run.error_count <= error_limit && run.tok.code == token_code::end_of_input) {
                    code = 4;
                }
                value_node_release(v);
                // _exit runs no destructors and no fixture code, so the clean-up is called by
                // hand.
                TearDown();
                _exit(code);  // no exit handlers: the parent's test run goes on
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit status, so this has to be checked before the
            // code is read.
            ASSERT_TRUE(WIFEXITED(status)) << text;
            // 0 is a normal end and 1 the error limit. 2, 3 and 4 fail: an internal error, a null
            // value and a parse that ran past the statement.
            EXPECT_LE(WEXITSTATUS(status), 1) << "context " << ctx << ": " << text;
        }
    }
}

}  // namespace
