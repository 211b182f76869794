// morvc/newsop.cpp: cubes and covers of the sum-of-products conversion.
#include <algorithm>
#include <bit>
#include <vector>

#include "mem.h"
#include "parse.h"
#include "run.h"
#include "sop.h"
#include "token.h"

namespace {

constexpr int word_bits = 64;

void work_step(morvc_run& run) {
    --run.driver.progress_countdown;
    progress_step(run);
}

void check_cube(const cube& c, int width) {
    SUITE_CHECK(width > 0 && c.width() == width, "newsop");
}

std::uint64_t bit(int position) { return std::uint64_t{1} << (position % word_bits); }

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
    int opposite = 0;  ///< the opposite position, when there is one
};

comparison compare_cubes(const cube& x, const cube& y) {
    comparison result;
    int opposite = 0;
    bool x_literal = false;  // x has a literal where y has '-'
    bool y_literal = false;
    for (std::size_t k = 0; k < x.words(); ++k) {
        const std::uint64_t x_set = x.ones(k) | x.zeros(k);
        const std::uint64_t y_set = y.ones(k) | y.zeros(k);
        const std::uint64_t opp = (x.ones(k) & y.zeros(k)) | (x.zeros(k) & y.ones(k));
        if (opp != 0) {
            opposite += std::popcount(opp);
            if (opposite > 1) return result;
            result.opposite = static_cast<int>(k) * word_bits + std::countr_zero(opp);
        }
        x_literal = x_literal || (x_set & ~y_set) != 0;
        y_literal = y_literal || (y_set & ~x_set) != 0;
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

cube::cube(int width)
    : width_(width), words_(static_cast<std::size_t>((width + word_bits - 1) / word_bits)) {
    SUITE_CHECK(width >= 0, "newsop");
    if (words_ != 1) far_.assign(2 * words_, 0);
}

cube cube::from_text(std::string_view text) {
    cube c(static_cast<int>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) c.set(static_cast<int>(i), text[i]);
    return c;
}

char cube::at(int position) const {
    SUITE_CHECK(position >= 0 && position < width_, "newsop");
    const std::size_t k = static_cast<std::size_t>(position / word_bits);
    if ((ones(k) & bit(position)) != 0) return '1';
    if ((zeros(k) & bit(position)) != 0) return '0';
    return '-';
}

void cube::set(int position, char c) {
    SUITE_CHECK(position >= 0 && position < width_ && (c == '1' || c == '0' || c == '-'), "newsop");
    const std::size_t k = static_cast<std::size_t>(position / word_bits);
    ones(k) &= ~bit(position);
    zeros(k) &= ~bit(position);
    if (c == '1') ones(k) |= bit(position);
    if (c == '0') zeros(k) |= bit(position);
}

bool cube::all_dashes() const {
    for (std::size_t k = 0; k < words_; ++k) {
        if (ones(k) != 0 || zeros(k) != 0) return false;
    }
    return true;
}

std::string cube::text() const {
    std::string out;
    out.reserve(static_cast<std::size_t>(width_));
    for (int i = 0; i < width_; ++i) out += at(i);
    return out;
}

bool is_constant_0_table(const variable_table& vars) {
    return vars.size() == 1 && vars[0].what == sop_variable::kind::constant_0;
}

bool is_constant_1_table(const variable_table& vars) {
    return vars.size() == 1 && vars[0].what == sop_variable::kind::constant_1;
}

cube new_cube(int width) {
    SUITE_CHECK(width > 0, "newsop");
    return cube(width);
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
    c.set(static_cast<int>(at - vars.begin()), negated ? '0' : '1');
    return c;
}

namespace {

// The cover of a literal or a constant.
cover leaf_cover(const variable_table& vars, const value_node& tree) {
    const int width = static_cast<int>(vars.size());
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

}  // namespace

cover tree_to_cover(morvc_run& run, const value_node& tree, const variable_table& vars) {
    const int width = static_cast<int>(vars.size());
    auto is_and_or = [](const value_node& n) {
        return n.left != nullptr && n.right != nullptr && (n.op == op_and || n.op == op_or);
    };
    // The left operands are walked in a loop, the right ones recursively:
    // the equations of one signal are joined into a chain down the left,
    // as long as there are equations.
    std::vector<const value_node*> spine;
    const value_node* bottom = &tree;
    while (is_and_or(*bottom)) {
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    cover result = leaf_cover(vars, *bottom);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        cover right = tree_to_cover(run, *(*it)->right, vars);
        result = (*it)->op == op_and
                     ? cover_product(run, std::move(right), std::move(result), width)
                     : cover_union(run, std::move(right), std::move(result), width);
    }
    return result;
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
            for (std::size_t k = 0; k < z.words(); ++k) {
                z.ones(k) |= y.ones(k);
                z.zeros(k) |= y.zeros(k);
                empty = empty || (z.ones(k) & z.zeros(k)) != 0;  // '1' against '0'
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
                x.set(c.opposite, '-');
                into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            case relation::y_inside_x:
                into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            case relation::y_inside_x_but_one:
                y.set(c.opposite, '-');  // x + !x y = x + y
                break;
            case relation::x_inside_y_but_one:
                x.set(c.opposite, '-');
                break;
            case relation::unrelated:
                break;
        }
        ++i;
    }
    into.push_back(std::move(x));
}
