// morvc/tree_test.cpp: value-node constructors and the equation store.
#include "tree.h"

#include <gtest/gtest.h>

#include "evalu8.h"
#include "symbol.h"
#include "test_fixture.h"

namespace {

// Every test starts with an empty module, so the record counts and indexes checked below depend
// only on the equations that test stores.
class tree_test : public front_test {
protected:
    void SetUp() override {
        front_test::SetUp();
        run.driver.module = std::make_unique<module_record>();
    }

    // Sets up by hand what a declaration would leave: the kind on the symbol and on its own node,
    // plus an attribute record. The attributes must exist before an equation targets the symbol,
    // because the tests read the level and the equation mark back from there. A second call with
    // the same name would replace them.
    symbol* signal(const std::string& name) {
        symbol* s = symbol_find_or_create(run, name);
        s->kind = symbol_kind::label;
        s->value->kind = node_kind::signal;
        s->attributes = std::make_unique<signal_attributes>();
        return s;
    }
    // The extra hold lets a tree take and later release the symbol's node without freeing the node
    // the symbol itself still points to.
    value_node* ref(symbol* s) { return node_hold(s->value); }
    // Consumes both operands. value_node_new adds a hold to each child, so a fresh number leaf
    // goes from 0 to 1, and the release here brings it back to 0. The new tree is then the only
    // holder, and releasing or storing it settles everything below.
    value_node* equation(value_node* left, value_node* right, int code = assign_plain) {
        value_node* e = value_node_new(left, right, code);
        value_node_release(left);
        value_node_release(right);
        return e;
    }
    // Same hand-over as in equation(), with the operand as left child and no right child.
    value_node* negate(value_node* x) {
        value_node* n = value_node_new(x, nullptr, op_not);
        value_node_release(x);
        return n;
    }
    module_record& module() { return *run.driver.module; }
};

TEST_F(tree_test, new_nodes_take_their_kind_from_the_operands) {
    symbol* a = signal("a");
    value_node* five = number_node(num32{5});
    // Built directly, not through equation(), so that the holds added by value_node_new stay
    // visible: both operands go from 0 to 1. Releasing `n` takes only those holds back, which is
    // why `five` needs its own release afterwards.
    value_node* n = value_node_new(five, a->value, op_and);
    EXPECT_EQ(n->kind, node_kind::signal);  // a number on the left takes the right's kind
    EXPECT_EQ(five->refs, 1);
    EXPECT_EQ(a->value->refs, 1);
    value_node_release(n);
    EXPECT_EQ(five->refs, 0);
    value_node_release(five);

    value_node* s = set_node({number_node(num32{1})});
    // The operator node must not keep the set kind of its operand, since only a real set has
    // elements to walk. The special constant below is checked for the same reason.
    value_node* over_set = value_node_new(s, nullptr, op_not);
    EXPECT_EQ(over_set->kind, node_kind::signal);
    value_node_release(over_set);
    value_node_release(s);
    value_node* x = special_node(special_x);
    value_node* over_special = value_node_new(x, nullptr, op_not);
    EXPECT_EQ(over_special->kind, node_kind::signal);
    value_node_release(over_special);
    value_node_release(x);
}

TEST_F(tree_test, copies_are_deep_and_unshared) {
    symbol* a = signal("a");
    value_node* tree = equation(ref(a), set_node({number_node(num32{3}), special_node(4)}));
    // Pretends there are two further holders, to show that the copy starts at 0 instead of
    // inheriting the count.
    tree->refs = 2;
    value_node* copy = tree_copy(tree);
    EXPECT_EQ(copy->refs, 0);
    EXPECT_EQ(copy->op, assign_plain);
    // The leaf itself is duplicated, but both leaves name the same symbol.
    EXPECT_NE(copy->left, tree->left);
    EXPECT_EQ(copy->left->sym, a);
    ASSERT_EQ(copy->right->elements.size(), 2u);
    EXPECT_NE(copy->right->elements[0], tree->right->elements[0]);
    EXPECT_EQ(copy->right->elements[0]->number.value, 3u);
    EXPECT_EQ(copy->right->elements[1]->special, 4);
    value_node_release(copy);
    // With the count still at 2, the release would only decrement it and the tree would never be
    // freed.
    tree->refs = 0;
    value_node_release(tree);
    EXPECT_EXIT(tree_copy(nullptr), testing::ExitedWithCode(2), "");
}

TEST_F(tree_test, inverted_targets_get_neg) {
    symbol* q = signal("q");
    symbol* a = signal("a");
    // The target is found beneath the NOT: the record names q, and the inversion is kept as the
    // level in its attributes. The stored tree now belongs to the list, so the test does not
    // release it.
    store_equation(run, equation(negate(ref(q)), ref(a)));
    ASSERT_EQ(module().onset.records.size(), 1u);
    EXPECT_EQ(module().onset.records[0].target, q);
    EXPECT_EQ(attr_level(q->attributes->attribute_word), level_neg);
    EXPECT_EQ(q->attributes->equation_mark, 1);

    // .REG takes NEG on its own attributes, .OE does not; both mark the base.
    symbol* r = signal("r");
    // Each extension yields a derived symbol with attributes of its own, found again below under
    // the names r.REG and r.OE.
    value_node* r_reg = apply_extension(run, ref(r), pla_ext_reg);
    value_node* r_oe = apply_extension(run, ref(r), pla_ext_oe);
    store_equation(run, equation(negate(r_reg), ref(a)));
    store_equation(run, equation(negate(r_oe), ref(a)));
    EXPECT_EQ(attr_level(symbol_lookup(run, "r.REG")->attributes->attribute_word), level_neg);
    EXPECT_EQ(attr_level(symbol_lookup(run, "r.OE")->attributes->attribute_word), level_unset);
    EXPECT_EQ(attr_level(r->attributes->attribute_word), level_unset);
    EXPECT_EQ(r->attributes->equation_mark, 1);

    // A polarity already given stays; two NOTs cancel.
    symbol* p = signal("p");
    // The level is given before the equation is stored, so the NOT on the target finds it already
    // set and must not turn it into NEG.
    set_attr_level(p->attributes->attribute_word, level_pos);
    store_equation(run, equation(negate(ref(p)), ref(a)));
    EXPECT_EQ(attr_level(p->attributes->attribute_word), level_pos);
    symbol* t = signal("t");
    store_equation(run, equation(negate(negate(ref(t))), ref(a)));
    EXPECT_EQ(attr_level(t->attributes->attribute_word), level_unset);
}

TEST_F(tree_test, equations_go_to_their_lists) {
    symbol* a = signal("a");
    symbol* b = signal("b");
    symbol* c = signal("c");
    symbol* d = signal("d");
    // A set of equations, element 0 first as the expansion leaves it: the
    // last element is stored first.
    value_node* pair = set_node({equation(ref(b), ref(d)), equation(ref(a), ref(c))});
    store_equation(run, pair);
    ASSERT_EQ(module().onset.records.size(), 2u);
    EXPECT_EQ(module().onset.records[0].target, a);
    EXPECT_EQ(module().onset.records[1].target, b);

    // The mode is read when an equation is stored, so it must be back at 0 before the later
    // equations, which are expected in the onset list.
    run.dcset_mode = 1;
    store_equation(run, equation(ref(a), ref(b)));
    EXPECT_EQ(module().onoffset.records.size(), 1u);
    run.dcset_mode = 0;

    symbol* s = signal("s");
    // Only the kind of the symbol's node changes; the symbol stays a label. That node kind is what
    // sends the equation to the transitions.
    s->value->kind = node_kind::state;
    store_equation(run, equation(ref(s), ref(a)));
    EXPECT_EQ(module().transitions.records.size(), 1u);
    EXPECT_EQ(module().transitions.records[0].target, s);

    // A factor still goes to the onset list, but its tree sits in `xor_factor` and `positive`
    // stays empty, so code walking the list must expect records without a positive tree.
    run.driver.in_xor_factors = 1;
    store_equation(run, equation(ref(c), ref(d)));
    run.driver.in_xor_factors = 0;
    const equation_record& factor = module().onset.records.back();
    EXPECT_EQ(factor.positive, nullptr);
    ASSERT_NE(factor.xor_factor, nullptr);

    // A don't-care target is dropped; a number target is kept without one.
    store_equation(run, equation(special_node(special_x), ref(a)));
    store_equation(run, equation(number_node(num32{1}), ref(a)));
    // Two records from the set, one factor and the number target make 4; the equation with the .X.
    // target adds none.
    ASSERT_EQ(module().onset.records.size(), 4u);
    EXPECT_EQ(module().onset.records.back().target, nullptr);
    release_equation_list(module().onset);
    EXPECT_TRUE(module().onset.records.empty());
}

TEST_F(tree_test, registered_targets_warn) {
    symbol* q = signal("q");
    symbol* x = signal("x");
    set_attr_register_type(q->attributes->attribute_word, reg_d);
    set_attr_polarity(q->attributes->attribute_word, polarity_buffer);
    store_equation(run, equation(ref(q), ref(x)));
    EXPECT_NE(screen_text().find("Warning 1083: Signal q is declared as registered."),
              std::string::npos);
    EXPECT_EQ(run.warning_count, 1);
    // The derived name of a registered signal does not warn.
    store_equation(run, equation(apply_extension(run, ref(q), pla_ext_d), ref(x)));
    EXPECT_EQ(run.warning_count, 1);
}

TEST_F(tree_test, submitted_equations_are_dropped_after_errors_and_under_syntax) {
    symbol* q = signal("q");
    symbol* a = signal("a");
    submit_equation(run, equation(ref(q), ref(a)));
    EXPECT_EQ(module().onset.records.size(), 1u);
    // The context set for the expansion is left in place after the call, not restored.
    EXPECT_EQ(run.expr_context, ctx_equation);

    run.driver.options.syntax_only = 1;
    submit_equation(run, equation(ref(q), ref(a)));
    run.driver.options.syntax_only = 0;
    run.error_count = 1;
    submit_equation(run, equation(ref(q), ref(a)));
    EXPECT_EQ(module().onset.records.size(), 1u);
    // The symbol's own hold is not counted, so the stored equation accounts for the 1. Had the two
    // dropped equations not been released, the count would be 3.
    EXPECT_EQ(q->value->refs, 1);  // held by the one stored equation only
    // The error count is still 1 here, so the exit is reached only if the check for two children
    // comes before the drop after errors.
    EXPECT_EXIT(submit_equation(run, ref(q)), testing::ExitedWithCode(2), "");
}

}  // namespace
