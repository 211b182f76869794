// morvc/newsop.cpp: cubes and covers of the sum-of-products conversion.
#include <algorithm>

#include "mem.h"
#include "parse.h"
#include "run.h"
#include "sop.h"
#include "token.h"

namespace {

void work_step(morvc_run& run) {
    --run.driver.progress_countdown;
    progress_step(run);
}

bool is_literal(char c) { return c == '0' || c == '1'; }

void check_cube(const cube& c, int width) {
    SUITE_CHECK(width > 0 && static_cast<int>(c.size()) == width, "newsop");
}

// How a new cube x stands to a cube y of the cover.
enum class relation {
    equal,
    one_opposite,
    x_inside_y,
    y_inside_x,
    x_inside_y_but_one,
    y_inside_x_but_one,
    unrelated,
};

struct comparison {
    relation how = relation::unrelated;
    std::size_t opposite = 0;  ///< the opposite position, when there is one
};

comparison compare_cubes(const cube& x, const cube& y) {
    int opposite = 0;
    bool x_literal = false;  // x has a literal where y has '-'
    bool y_literal = false;
    comparison result;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const char a = x[i];
        const char b = y[i];
        if (a == b) continue;
        if (is_literal(a) && is_literal(b)) {
            if (++opposite > 1) return result;
            result.opposite = i;
        } else if (is_literal(a)) {
            x_literal = true;
        } else if (is_literal(b)) {
            y_literal = true;
        } else {
            assert_fail("cube character", "newsop", __LINE__);
        }
        if (x_literal && y_literal) return result;
    }
    if (opposite == 0) {
        result.how = x_literal   ? relation::x_inside_y
                     : y_literal ? relation::y_inside_x
                                 : relation::equal;
    } else {
        result.how = x_literal   ? relation::x_inside_y_but_one
                     : y_literal ? relation::y_inside_x_but_one
                                 : relation::one_opposite;
    }
    return result;
}

}  // namespace

bool is_constant_0_table(const variable_table& vars) {
    return vars.size() == 1 && vars[0].what == sop_variable::kind::constant_0;
}

bool is_constant_1_table(const variable_table& vars) {
    return vars.size() == 1 && vars[0].what == sop_variable::kind::constant_1;
}

cube new_cube(int width) {
    SUITE_CHECK(width > 0, "newsop");
    return cube(static_cast<std::size_t>(width), '-');
}

cube literal_cube(const variable_table& vars, const value_node& leaf) {
    const bool negated = leaf.op == op_not;
    const value_node& signal = negated ? *leaf.left : leaf;
    SUITE_CHECK(signal.sym != nullptr && node_is_leaf(signal), "newsop");
    auto at = std::find_if(vars.begin(), vars.end(), [&](const sop_variable& v) {
        return v.what == sop_variable::kind::signal && v.sym == signal.sym;
    });
    SUITE_CHECK(at != vars.end(), "newsop");
    cube c = new_cube(static_cast<int>(vars.size()));
    c[static_cast<std::size_t>(at - vars.begin())] = negated ? '0' : '1';
    return c;
}

cover tree_to_cover(morvc_run& run, const value_node& tree, const variable_table& vars) {
    const int width = static_cast<int>(vars.size());
    if (tree.left != nullptr && tree.right != nullptr && (tree.op == op_and || tree.op == op_or)) {
        cover left = tree_to_cover(run, *tree.left, vars);
        cover right = tree_to_cover(run, *tree.right, vars);
        if (tree.op == op_and) return cover_product(run, std::move(right), std::move(left), width);
        return cover_union(run, std::move(right), std::move(left), width);
    }
    const bool negated = tree.op == op_not && tree.right == nullptr;
    const value_node* leaf = negated ? tree.left : &tree;
    SUITE_CHECK(leaf != nullptr && node_is_leaf(*leaf) && (negated || tree.op == 0), "newsop");
    switch (leaf->kind) {
        case node_kind::signal:
        case node_kind::state:
        case node_kind::state_register:
            return cover{literal_cube(vars, tree)};
        case node_kind::number:
            if ((leaf->number.value != 0) != negated) return cover{new_cube(width)};
            return cover{};
        default:
            assert_fail("cover leaf", "newsop", __LINE__);
    }
}

cover cover_product(morvc_run& run, cover first, cover second, int width) {
    cover result;
    for (const cube& x : first) {
        check_cube(x, width);
        for (const cube& y : second) {
            work_step(run);
            check_cube(y, width);
            cube z = x;
            bool empty = false;
            for (std::size_t i = 0; i < z.size(); ++i) {
                if (y[i] == '-' || y[i] == z[i]) continue;
                if (z[i] == '-') {
                    z[i] = y[i];
                } else {
                    empty = true;  // '1' against '0'
                    break;
                }
            }
            if (!empty) cover_insert(run, result, std::move(z), width);
        }
    }
    return result;
}

cover cover_union(morvc_run& run, cover first, cover second, int width) {
    cover result;
    for (cover* part : {&first, &second}) {
        for (cube& x : *part) {
            work_step(run);
            cover_insert(run, result, std::move(x), width);
        }
    }
    return result;
}

void cover_insert(morvc_run& run, cover& into, cube x, int width) {
    check_cube(x, width);
    if (run.driver.options.reduce_mode == 0) {
        into.push_back(std::move(x));
        return;
    }
    std::size_t i = 0;
    while (i < into.size()) {
        cube& y = into[i];
        check_cube(y, width);
        const comparison c = compare_cubes(x, y);
        switch (c.how) {
            case relation::equal:
            case relation::x_inside_y:
                return;  // x adds nothing
            case relation::one_opposite:
                // xy + x!y = x: the pair becomes one cube, y leaves the cover
                x[c.opposite] = '-';
                into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            case relation::y_inside_x:
                into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            case relation::y_inside_x_but_one:
                y[c.opposite] = '-';  // x + !x y = x + y
                break;
            case relation::x_inside_y_but_one:
                x[c.opposite] = '-';
                break;
            case relation::unrelated:
                break;
        }
        ++i;
    }
    into.push_back(std::move(x));
}
