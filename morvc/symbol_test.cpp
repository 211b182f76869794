/*
 * Exercises the symbol table directly, without parsing a design: each test fills the fixture's
 * fresh run by hand, setting kinds, attributes and reference counts as a declaration would need
 * them. Hashing comes first because the bucket test relies on a known hash. Later tests cover
 * reporting, derived names, serials and the release of shared value nodes, where the counts set by
 * hand must match the real number of holders. Messages are checked through the fixture's memory
 * file.
 */
#include "symbol.h"

#include <gtest/gtest.h>

#include "test_fixture.h"

namespace {

using symbol_test = front_test;

TEST_F(symbol_test, hash_adds_codes_less_31) {
    // 'a' adds 97 - 31 = 66 and 'b' adds 67, which makes 133 in either order. The next test uses
    // this collision to get two names into one bucket.
    EXPECT_EQ(symbol_hash("ab"), 133);
    EXPECT_EQ(symbol_hash("ba"), 133);
    EXPECT_EQ(symbol_hash(""), 0);
    // The total is 324 - 155 = 169, so this case does not wrap.
    EXPECT_EQ(symbol_hash("Q1.OE"), (81 + 49 + 46 + 79 + 69 - 5 * 31) % 250);
    // Each character adds 1 - 31 = -30; the sum of -60 is lifted by 250 to bucket 190.
    EXPECT_GE(symbol_hash("\x01\x01"), 0);  // never outside the table
}

TEST_F(symbol_test, find_or_create_and_lookup_are_exact) {
    symbol* sig = symbol_find_or_create(run, "Sig");
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(sig->kind, symbol_kind::undeclared);
    ASSERT_NE(sig->value, nullptr);
    EXPECT_EQ(sig->value->kind, node_kind::undefined);
    EXPECT_EQ(sig->value->sym, sig);
    EXPECT_EQ(symbol_find_or_create(run, "Sig"), sig);
    EXPECT_EQ(symbol_lookup(run, "Sig"), sig);
    EXPECT_EQ(symbol_lookup(run, "SIG"), nullptr);
    // Same bucket, insertion order kept.
    symbol* ab = symbol_find_or_create(run, "ab");
    symbol* ba = symbol_find_or_create(run, "ba");
    const auto& bucket = run.symbols.buckets[133];
    // "Sig" hashes to 52 + 74 + 72 = 198, so it does not disturb the count here.
    ASSERT_EQ(bucket.size(), 2u);
    EXPECT_EQ(bucket[0].get(), ab);
    EXPECT_EQ(bucket[1].get(), ba);
}

TEST_F(symbol_test, undefined_names_are_reported_once) {
    symbol* count = symbol_find_or_create(run, "Count");
    count->kind = symbol_kind::label;
    symbol* lower = symbol_find_or_create(run, "count");
    symbol* other = symbol_find_or_create(run, "other");
    report_undefined(run, *lower);
    // The first report set number to 1, which keeps this call silent.
    report_undefined(run, *lower);
    report_undefined(run, *other);
    report_undefined(run, *count);  // declared: nothing
    EXPECT_EQ(screen_text(),
              "Syntax Error 1093: 'count' undefined, maybe 'Count' was meant.\n"
              "Syntax Error 1031: Undefined label 'other'.\n");
    EXPECT_EQ(run.error_count, 2);
    // The search ignores the kind, so the undeclared spelling is found from the declared one too.
    EXPECT_EQ(find_case_variant(run, *count), lower);
}

TEST_F(symbol_test, derived_symbols) {
    symbol* q1 = symbol_find_or_create(run, "Q1");
    symbol* dev = symbol_find_or_create(run, "dev");
    q1->kind = symbol_kind::label;
    q1->value->kind = node_kind::signal;
    q1->attributes = std::make_unique<signal_attributes>();
    q1->attributes->attribute_word = 0x245;
    q1->device = dev;
    // A start other than 1 shows that the serial really comes from the counter.
    run.symbols.serial_counter = 7;

    symbol* oe = derived_symbol(run, *q1->value, 1);
    EXPECT_EQ(oe->name, "Q1.OE");
    EXPECT_EQ(oe->kind, symbol_kind::label);
    EXPECT_EQ(oe->serial, 7);
    EXPECT_EQ(oe->value->kind, node_kind::signal);
    EXPECT_EQ(oe->value->sym, oe);
    ASSERT_NE(oe->attributes, nullptr);
    // .OE starts with a clear attribute word although the base has 0x245; the loop below covers
    // the forms that copy it.
    EXPECT_EQ(oe->attributes->attribute_word, 0);
    EXPECT_EQ(oe->device, dev);
    EXPECT_EQ(derived_symbol(run, *q1->value, 1), oe);
    // Two calls for Q1.OE moved the counter once, from 7 to 8.
    EXPECT_EQ(run.symbols.serial_counter, 8);

    for (int ext : {13, 21, 23, 25}) {
        symbol* d = derived_symbol(run, *q1->value, ext);
        EXPECT_EQ(d->attributes->attribute_word, 0x245) << d->name;
    }
    EXPECT_NE(symbol_lookup(run, "Q1.D"), nullptr);
    EXPECT_NE(symbol_lookup(run, "Q1.PIN"), nullptr);
    EXPECT_NE(symbol_lookup(run, "Q1.REG"), nullptr);
    EXPECT_NE(symbol_lookup(run, "Q1.X1"), nullptr);
    EXPECT_EQ(derived_symbol(run, *q1->value, 22)->attributes->attribute_word, 0);  // .FB
}

TEST_F(symbol_test, serial_index) {
    symbol* a = symbol_find_or_create(run, "a");
    symbol* b = symbol_find_or_create(run, "b");
    symbol_find_or_create(run, "none");
    // b gets serial 1 and a gets 2, against the order of creation, so the index must follow
    // serials. "none" keeps serial 0 and gets no slot.
    symbol_give_serial(run, *b);
    symbol_give_serial(run, *a);
    build_serial_index(run);
    ASSERT_EQ(run.symbols.serial_index.size(), 3u);
    EXPECT_EQ(run.symbols.serial_index[0], b);
    EXPECT_EQ(run.symbols.serial_index[1], a);
    EXPECT_EQ(run.symbols.serial_index[2], nullptr);
}

TEST_F(symbol_test, value_nodes_are_released_by_reference_count) {
    symbol* s = symbol_find_or_create(run, "s");
    s->value->kind = node_kind::signal;
    // A constant whose tree holds the signal's own node twice and a set.
    symbol* c = symbol_find_or_create(run, "c");
    value_node* tree = c->value;
    tree->kind = node_kind::signal;
    tree->op = op_and;
    tree->left = s->value;
    tree->right = new value_node;
    tree->right->kind = node_kind::set;
    tree->right->elements = {s->value, new value_node};
    // Three holders share this node: symbol s, the tree's left side and the set. Bucket 68 with
    // "c" is emptied before bucket 84 with "s", so the set takes refs to 1, the left side takes it
    // to 0, and s frees the node.
    s->value->refs = 2;
    value_node_release(nullptr);
    symbols_release_all(run);  // must free every node once (sanitizer build)
    for (const auto& bucket : run.symbols.buckets) EXPECT_TRUE(bucket.empty());
    EXPECT_EQ(symbol_lookup(run, "s"), nullptr);
}

TEST_F(symbol_test, held_node_survives_a_release) {
    auto* node = new value_node;
    node->refs = 1;
    value_node_release(node);
    // Reading the node is still valid here, since the first release used up the extra hold and
    // freed nothing.
    EXPECT_EQ(node->refs, 0);
    value_node_release(node);  // now freed
}

TEST_F(symbol_test, command_arguments_split_at_commas) {
    const struct {
        const char* text;
        strlist words;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"x", {"x"}},
        {"", {""}},
        {"1,2,", {"1", "2", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // set_command_arguments appends, so the words of the previous case must go first.
        run.symbols.command_arguments.clear();
        set_command_arguments(run, c.text);
        EXPECT_EQ(run.symbols.command_arguments, c.words);
    }
}

}  // namespace
