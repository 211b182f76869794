#include "sop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

    using texts = std::vector<std::string>;
    static cover cubes(const texts& list) {
        cover c;
        for (const std::string& t : list) c.push_back(cube::from_text(t));
        return c;
    }
    static texts text(const cover& c) {
        texts out;
        for (const cube& k : c) out.push_back(k.text());
        return out;
    }
    static std::string show_cover(const variable_table& vars, const cover& c) {
        if (is_constant_0_table(vars)) return "0";
        if (is_constant_1_table(vars)) return "1";
        std::string out;
        for (const cube& each : c) {
            const std::string k = each.text();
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
        texts before;
        const char* x;
        texts after;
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
        cover into = cubes(c.before);
        cover_insert(run, into, cube::from_text(c.x), into.front().width());
        EXPECT_EQ(text(into), c.after) << c.x;
    }
}

TEST_F(sop_test, cubes_wider_than_a_word) {
    std::string wide(130, '-');
    wide[0] = '1';
    wide[64] = '0';
    wide[129] = '1';
    cube c = cube::from_text(wide);
    EXPECT_EQ(c.width(), 130);
    EXPECT_EQ(c.text(), wide);
    EXPECT_EQ(c.at(64), '0');
    std::string other = wide;
    other[129] = '0';
    cover into{c};
    cover_insert(run, into, cube::from_text(other), 130);
    wide[129] = '-';
    EXPECT_EQ(text(into), texts{wide});  // one opposite position, in the third word
    EXPECT_FALSE(into[0].all_dashes());
    EXPECT_TRUE(cube(70).all_dashes());
    // A copy holds rows of its own.
    cube copy = c;
    copy.set(64, '1');
    EXPECT_EQ(c.at(64), '0');
    c = copy;
    copy.set(0, '-');
    EXPECT_EQ(c.at(64), '1');
    EXPECT_EQ(c.at(0), '1');
}

TEST_F(sop_test, products_drop_contradictions) {
    cover p = cover_product(run, cubes({"1-", "0-"}), cubes({"-1", "1-"}), 2);
    // 1- & -1 = 11; 1- & 1- = 1- absorbs 11; 0- & -1 = 01 shortens to -1
    // beside 1-; 0- & 1- is empty.
    EXPECT_EQ(text(p), (texts{"1-", "-1"}));
    EXPECT_EQ(text(cover_union(run, cubes({"10"}), cubes({"11"}), 2)), (texts{"1-"}));
}

// The insertion rules written out on cube texts, as a model.
std::string model_insert(std::vector<std::string>& cover_texts, std::string x) {
    for (std::size_t i = 0; i < cover_texts.size();) {
        std::string& y = cover_texts[i];
        int opposite = -1;
        int opposites = 0;
        bool x_literal = false;
        bool y_literal = false;
        for (std::size_t p = 0; p < x.size(); ++p) {
            if (x[p] == y[p]) continue;
            if (x[p] != '-' && y[p] != '-') {
                ++opposites;
                opposite = static_cast<int>(p);
            } else if (x[p] != '-') {
                x_literal = true;
            } else {
                y_literal = true;
            }
        }
        const bool unrelated = opposites > 1 || (x_literal && y_literal);
        if (!unrelated && opposites == 0 && !y_literal) return "";  // equal, x inside y
        if (!unrelated && opposites == 0) {                         // y inside x
            cover_texts.erase(cover_texts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!unrelated && !x_literal && !y_literal) {  // one opposite
            x[static_cast<std::size_t>(opposite)] = '-';
            cover_texts.erase(cover_texts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!unrelated && y_literal) y[static_cast<std::size_t>(opposite)] = '-';
        if (!unrelated && x_literal) x[static_cast<std::size_t>(opposite)] = '-';
        ++i;
    }
    cover_texts.push_back(x);
    return x;
}

// A model cover as covers() shows it; `name` gives the signal of a position.
std::string model_shown(const std::vector<std::string>& cover_texts,
                        const std::function<std::string(std::size_t)>& name) {
    std::string shown;
    for (const std::string& c : cover_texts) {
        std::string product;
        for (std::size_t p = 0; p < c.size(); ++p) {
            if (c[p] == '-') continue;
            product += std::string(product.empty() ? "" : "&") + (c[p] == '0' ? "!" : "") + name(p);
        }
        shown += std::string(shown.empty() ? "" : " | ") + (product.empty() ? "-" : product);
    }
    return shown;
}

// Long sums, built a term at a time as the union of each new term with
// the cover so far, give the covers of inserting the cubes one by one.
TEST_F(sop_test, sums_of_many_terms_match_the_one_by_one_insertion) {
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        declare_all({"E", "F"});
        // Terms over the six signals; the variable table follows the order
        // in which the signals first appear.
        std::vector<int> order;
        std::vector<std::vector<std::pair<int, bool>>> terms;
        std::string text = "Y =";
        const int count = 2 + static_cast<int>(next(60));
        for (int t = 0; t < count; ++t) {
            std::vector<std::pair<int, bool>> term;
            for (int v = 0; v < 6; ++v) {
                if (next(3) == 0) continue;
                term.push_back({v, next(2) == 0});
                if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
            }
            if (term.empty()) term.push_back({static_cast<int>(next(6)), false});
            if (std::find(order.begin(), order.end(), term[0].first) == order.end()) {
                order.push_back(term[0].first);
            }
            text += t == 0 ? "\n " : "\n # ";
            for (std::size_t k = 0; k < term.size(); ++k) {
                text += std::string(k > 0 ? " & " : "") + (term[k].second ? "!" : "") +
                        names[term[k].first];
            }
            terms.push_back(term);
        }
        text += ";";
        auto cube_text = [&](const std::vector<std::pair<int, bool>>& term) {
            std::string c(order.size(), '-');
            for (auto [v, negated] : term) {
                const auto at = std::find(order.begin(), order.end(), v) - order.begin();
                c[static_cast<std::size_t>(at)] = negated ? '0' : '1';
            }
            return c;
        };
        // ((t0 # t1) # t2) ...: each union inserts the new term, then the
        // cover of the terms before it.
        std::vector<std::string> expected{cube_text(terms[0])};
        for (std::size_t t = 1; t < terms.size(); ++t) {
            std::vector<std::string> next_cover;
            model_insert(next_cover, cube_text(terms[t]));
            for (const std::string& c : expected) model_insert(next_cover, c);
            expected = next_cover;
        }
        std::string shown =
            model_shown(expected, [&](std::size_t p) { return std::string(names[order[p]]); });
        if (expected.size() == 1 && expected[0] == std::string(order.size(), '-')) shown = "1";
        EXPECT_EQ(covers(text), shown) << text;
        restart();
    }
}

// Random trees of sums and products over many signals, long enough that
// the covers are looked up through their index and sums are built by
// moving the cover so far behind the new term: the covers come out as the
// insertion rules make them one cube at a time.
TEST_F(sop_test, large_covers_match_the_one_by_one_insertion) {
    std::uint32_t seed = 11;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    using model_cover = std::vector<std::string>;
    struct shape {
        int signals, terms, literals, fewer;  ///< literals - (0 .. fewer-1) per term
    } shapes[] = {
        {10, 220, 8, 3}, {12, 160, 9, 3}, {20, 120, 15, 3}, {70, 90, 60, 3}, {16, 200, 15, 12},
    };
    for (const shape& sh : shapes) {
        SCOPED_TRACE(sh.signals);
        std::vector<std::string> names;
        for (int v = 0; v < sh.signals; ++v) {
            names.push_back("V" + std::to_string(v));
            declare(names.back());
        }
        std::vector<int> order;  // the variable table: signals in text order
        auto term = [&](std::string& text) {
            std::vector<int> vars;
            for (int v = 0; v < sh.signals; ++v) vars.push_back(v);
            for (std::size_t i = vars.size(); i > 1; --i) {
                std::swap(vars[i - 1], vars[next(static_cast<std::uint32_t>(i))]);
            }
            vars.resize(static_cast<std::size_t>(
                sh.literals - static_cast<int>(next(static_cast<std::uint32_t>(sh.fewer)))));
            std::vector<std::pair<int, bool>> literals;
            for (std::size_t k = 0; k < vars.size(); ++k) {
                const bool negated = next(2) == 0;
                text += std::string(k == 0       ? ""
                                    : k % 8 == 0 ? "\n & "
                                                 : " & ") +
                        (negated ? "!" : "") + names[static_cast<std::size_t>(vars[k])];
                if (std::find(order.begin(), order.end(), vars[k]) == order.end()) {
                    order.push_back(vars[k]);
                }
                literals.push_back({vars[k], negated});
            }
            return literals;
        };
        // A tree: a long sum, a product of two sums, and a sum of both.
        struct node {
            char op = 0;  // 0 a term, '#' or '&'
            std::vector<std::pair<int, bool>> literals;
            std::unique_ptr<node> left, right;
        };
        std::string text = "Y = ";
        auto sum = [&](int count) {
            auto tree = std::make_unique<node>();
            text += "(";
            tree->literals = term(text);
            for (int t = 1; t < count; ++t) {
                auto joined = std::make_unique<node>();
                joined->op = '#';
                joined->left = std::move(tree);
                joined->right = std::make_unique<node>();
                text += "\n # ";
                joined->right->literals = term(text);
                tree = std::move(joined);
            }
            text += ")";
            return tree;
        };
        // ((long sum) # (sum & sum)) # (sum of half as many terms): the last
        // union adds a cover to one of a size near its own.
        auto inner = std::make_unique<node>();
        inner->op = '#';
        text += "(";
        inner->left = sum(sh.terms);
        text += "\n # (";
        inner->right = std::make_unique<node>();
        inner->right->op = '&';
        inner->right->left = sum(sh.terms / 10);
        text += "\n & ";
        inner->right->right = sum(sh.terms / 8);
        text += "))\n # ";
        auto root = std::make_unique<node>();
        root->op = '#';
        root->left = std::move(inner);
        root->right = sum(sh.terms / 2);
        text += ";";
        // The covers as the tree walk makes them: a union inserts the right
        // operand's cubes and then the left's, a product the products of
        // each right cube with each left cube.
        std::function<model_cover(const node&)> model = [&](const node& n) {
            if (n.op == 0) {
                std::string c(order.size(), '-');
                for (auto [v, negated] : n.literals) {
                    const auto at = std::find(order.begin(), order.end(), v) - order.begin();
                    c[static_cast<std::size_t>(at)] = negated ? '0' : '1';
                }
                return model_cover{c};
            }
            const model_cover left = model(*n.left);
            const model_cover right = model(*n.right);
            model_cover out;
            if (n.op == '#') {
                for (const std::string& c : right) model_insert(out, c);
                for (const std::string& c : left) model_insert(out, c);
                return out;
            }
            for (const std::string& x : right) {
                for (const std::string& y : left) {
                    std::string z = x;
                    bool empty = false;
                    for (std::size_t p = 0; p < z.size(); ++p) {
                        if (y[p] == '-') continue;
                        if (z[p] != '-' && z[p] != y[p]) empty = true;
                        z[p] = y[p];
                    }
                    if (!empty) model_insert(out, z);
                }
            }
            return out;
        };
        const model_cover expected = model(*root);
        const std::string shown = model_shown(
            expected, [&](std::size_t p) { return names[static_cast<std::size_t>(order[p])]; });
        EXPECT_GT(expected.size(), 48u);
        EXPECT_EQ(covers(text), shown);
        restart();
    }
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
