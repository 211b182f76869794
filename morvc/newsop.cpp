// morvc/newsop.cpp: cubes and covers of the sum-of-products conversion.
#include <algorithm>
#include <bit>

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
            // Two opposite positions make the cubes unrelated.
            if (opposite != 0 || (opp & (opp - 1)) != 0) return result;
            opposite = 1;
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

// A quick test that passes over most unrelated pairs: false when the
// cubes have two opposite positions or literals of their own on both
// sides; true leaves it to compare_cubes.
inline bool may_be_related(const cube& x, const cube& y) {
    std::uint64_t opposite = 0;
    std::uint64_t x_only = 0;
    std::uint64_t y_only = 0;
    for (std::size_t k = 0; k < x.words(); ++k) {
        const std::uint64_t x_set = x.ones(k) | x.zeros(k);
        const std::uint64_t y_set = y.ones(k) | y.zeros(k);
        const std::uint64_t opp = (x.ones(k) & y.zeros(k)) | (x.zeros(k) & y.ones(k));
        if ((opposite != 0 && opp != 0) || (opp & (opp - 1)) != 0) return false;
        opposite |= opp;
        x_only |= x_set & ~y_set;
        y_only |= y_set & ~x_set;
    }
    return x_only == 0 || y_only == 0;
}

bool are_related(const cube& a, const cube& b) {
    if (!may_be_related(a, b)) return false;
    return compare_cubes(a, b).how != relation::unrelated;
}

// A cover with what is known of it: the positions of its "marked" cubes,
// those that may be related to another of its cubes. Every pair of
// unmarked cubes is unrelated (compares unrelated), so inserting them one
// by one would change none of them.
struct built_cover {
    cover cubes;
    std::vector<std::size_t> marked;  ///< ascending
};

// A cover of which nothing is known: every cube is marked.
built_cover unknown_cover(cover cubes) {
    built_cover out{std::move(cubes), {}};
    out.marked.resize(out.cubes.size());
    for (std::size_t i = 0; i < out.marked.size(); ++i) out.marked[i] = i;
    return out;
}

// A cover under construction in reduced mode. Cubes are kept in insertion
// order; an erased cube is only flagged, so erasing costs nothing, and the
// live cubes are moved together once most are erased. As in built_cover, every pair of unmarked
// live cubes is unrelated: a cube is marked when it changes in place, when it changed while it was
// inserted, when it was marked in the cover it came from, and, when another cover is added, every
// cube that was there before.
//
// add inserts a cover's cubes with the very comparisons and results of
// inserting them one by one. An unchanged, unmarked cube of that cover is
// unrelated to every unmarked cube here, so its scan visits only the
// marked cubes until the cube itself changes; from there on it visits
// every live cube, as the plain scan does. A sum built a term at a time,
// where each union inserts the whole cover built so far behind the new
// term, then costs about the size of the cover per union rather than its
// square, while the covers come out cube for cube as the plain scans make
// them.
class cover_builder {
public:
    /// Marked cubes that finish always checks (see there).
    static constexpr std::size_t refine_limit = 16;

    cover_builder(morvc_run& run, int width) : run_(run), width_(width) {}

    // Inserts the cubes of `part` in order, one work step each.
    void add(built_cover part) {
        marked_.clear();
        for (std::size_t i = 0; i < cubes_.size(); ++i) {
            if (alive_[i] != 0) marked_.push_back(i);
        }
        cubes_.reserve(cubes_.size() + part.cubes.size());
        alive_.reserve(alive_.size() + part.cubes.size());
        std::size_t next_marked = 0;
        for (std::size_t j = 0; j < part.cubes.size(); ++j) {
            work_step(run_);
            cube& x = part.cubes[j];
            const bool x_marked = next_marked < part.marked.size() && part.marked[next_marked] == j;
            if (x_marked) {
                ++next_marked;
                insert(std::move(x), true);
            } else {
                insert_unmarked(std::move(x));
            }
        }
    }

    // Takes the cubes as they are, as cubes of unknown relations.
    void load(cover part) {
        for (cube& x : part) {
            check_cube(x, width_);
            append(std::move(x), true);
        }
    }

    // The plain scan of every live cube, from the first; the cube is
    // appended marked when `marked` or when it changed.
    void insert(cube x, bool marked = false) {
        check_cube(x, width_);
        drop_erased();
        bool changed = false;
        if (scan(x, 0, cubes_.size(), changed)) append(std::move(x), marked || changed);
    }

    // The live cubes, in order.
    cover live_cubes() {
        cover out;
        out.reserve(cubes_.size());
        for (std::size_t i = 0; i < cubes_.size(); ++i) {
            if (alive_[i] != 0) out.push_back(std::move(cubes_[i]));
        }
        return out;
    }

    // The cover built, its erased cubes dropped. When few cubes are marked,
    // a marked cube that is unrelated to every other cube is no longer
    // marked: that check costs the cover's size per marked cube, and pays
    // when the cover is added to another (a sum built a term at a time).
    // Many marked cubes stay marked: such a cover would be scanned nearly
    // whole anyway.
    built_cover finish() {
        std::vector<char> related(cubes_.size(), 0);
        const bool refine = marked_.size() <= refine_limit + cubes_.size() / 16;
        for (std::size_t i : marked_) {
            if (alive_[i] == 0 || related[i] != 0) continue;
            related[i] = 1;
            if (!refine) continue;
            related[i] = 0;
            for (std::size_t j = 0; j < cubes_.size(); ++j) {
                if (j != i && alive_[j] != 0 && are_related(cubes_[i], cubes_[j])) {
                    related[i] = related[j] = 1;
                    break;
                }
            }
        }
        built_cover out;
        out.cubes.reserve(cubes_.size());
        for (std::size_t i = 0; i < cubes_.size(); ++i) {
            if (alive_[i] == 0) continue;
            if (related[i] != 0) out.marked.push_back(out.cubes.size());
            out.cubes.push_back(std::move(cubes_[i]));
        }
        return out;
    }

private:
    // An unmarked cube of an added cover: while it is unchanged only the
    // marked cubes can touch it (a cube changed in place on the way is
    // marked already); once it changed, every live cube after that point
    // is compared with it.
    void insert_unmarked(cube x) {
        check_cube(x, width_);
        drop_erased();
        const std::size_t end = cubes_.size();
        bool changed = false;
        bool keep = true;
        for (std::size_t k = 0; keep && !changed && k < marked_.size(); ++k) {
            const std::size_t i = marked_[k];
            if (alive_[i] == 0) continue;
            keep = step(x, i, changed);
            if (keep && changed) keep = scan(x, i + 1, end, changed);
        }
        if (keep) append(std::move(x), changed);
    }

    // Compares x with every live cube in [from, to) and acts on each;
    // false when x is dropped.
    bool scan(cube& x, std::size_t from, std::size_t to, bool& changed) {
        for (std::size_t i = from; i < to; ++i) {
            if (alive_[i] == 0 || !may_be_related(x, cubes_[i])) continue;
            if (!step(x, i, changed)) return false;
        }
        return true;
    }

    // One comparison of x with the live cube i and its consequence; false
    // when x is dropped. `changed` is set when x changes.
    bool step(cube& x, std::size_t i, bool& changed) {
        cube& y = cubes_[i];
        check_cube(y, width_);
        const comparison c = compare_cubes(x, y);
        switch (c.how) {
        case relation::equal:
        case relation::x_inside_y: return false;  // x adds nothing
        case relation::one_opposite:
            // xy + x!y = x: the pair becomes one cube, y leaves the cover
            x.set(c.opposite, '-');
            changed = true;
            erase(i);
            break;
        case relation::y_inside_x: erase(i); break;
        case relation::y_inside_x_but_one:
            y.set(c.opposite, '-');  // x + !x y = x + y
            mark(i);
            break;
        case relation::x_inside_y_but_one:
            x.set(c.opposite, '-');
            changed = true;
            break;
        case relation::unrelated: break;
        }
        return true;
    }

    void append(cube x, bool changed) {
        cubes_.push_back(std::move(x));
        alive_.push_back(1);
        if (changed) marked_.push_back(cubes_.size() - 1);
    }

    void erase(std::size_t i) {
        alive_[i] = 0;
        ++erased_;
    }

    // Once most cubes are erased, the scans would mostly pass over them:
    // the live ones move together (in order) and the marks follow.
    void drop_erased() {
        if (erased_ < 64 || erased_ * 2 < cubes_.size()) return;
        std::vector<std::size_t> moved_to(cubes_.size());
        std::size_t n = 0;
        for (std::size_t i = 0; i < cubes_.size(); ++i) {
            moved_to[i] = n;
            if (alive_[i] != 0) ++n;
        }
        std::size_t k = 0;
        for (std::size_t i : marked_) {
            if (alive_[i] != 0) marked_[k++] = moved_to[i];
        }
        marked_.resize(k);
        for (std::size_t i = 0; i < cubes_.size(); ++i) {
            if (alive_[i] != 0) cubes_[moved_to[i]] = std::move(cubes_[i]);
        }
        cubes_.resize(n);
        alive_.assign(n, 1);
        erased_ = 0;
    }

    void mark(std::size_t i) {
        auto at = std::lower_bound(marked_.begin(), marked_.end(), i);
        if (at == marked_.end() || *at != i) marked_.insert(at, i);
    }

    morvc_run& run_;
    int width_;
    std::vector<cube> cubes_;
    std::vector<char> alive_;
    std::vector<std::size_t> marked_;  ///< ascending
    std::size_t erased_ = 0;           ///< cubes flagged erased
};

built_cover product_of(morvc_run& run, cover first, cover second, int width) {
    cover_builder result(run, width);
    cover plain;
    const bool reduced = run.driver.options.reduce_mode != 0;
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
            if (empty) continue;
            if (reduced) {
                result.insert(std::move(z));
            } else {
                plain.push_back(std::move(z));
            }
        }
    }
    if (!reduced) return {std::move(plain), {}};  // marks are read in reduced mode only
    return result.finish();
}

built_cover union_of(morvc_run& run, built_cover first, built_cover second, int width) {
    if (run.driver.options.reduce_mode == 0) {
        cover out;
        for (built_cover* part : {&first, &second}) {
            for (cube& x : part->cubes) {
                work_step(run);
                check_cube(x, width);
                out.push_back(std::move(x));
            }
        }
        return {std::move(out), {}};  // marks are read in reduced mode only
    }
    cover_builder result(run, width);
    result.add(std::move(first));
    result.add(std::move(second));
    return result.finish();
}

bool is_and_or(const value_node& node) {
    return node.left != nullptr && node.right != nullptr && (node.op == op_and || node.op == op_or);
}

built_cover leaf_cover(const value_node& tree, const variable_table& vars);

// The cover of a tree: of a & b the product, of a # b the union of the
// operands' covers, the left operand's built first. The equations of one
// output join into a chain ((t1 # t2) # t3) ... as long as the output has
// equations, so the left operands are walked in a loop and only the right
// ones recurse.
built_cover cover_of(morvc_run& run, const value_node& tree, const variable_table& vars) {
    const int width = static_cast<int>(vars.size());
    std::vector<const value_node*> spine;
    const value_node* bottom = &tree;
    while (is_and_or(*bottom)) {
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    built_cover result = leaf_cover(*bottom, vars);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        const value_node& node = **it;
        built_cover right = cover_of(run, *node.right, vars);
        if (node.op == op_and) {
            result = product_of(run, std::move(right.cubes), std::move(result.cubes), width);
        } else {
            result = union_of(run, std::move(right), std::move(result), width);
        }
    }
    return result;
}

built_cover leaf_cover(const value_node& tree, const variable_table& vars) {
    const int width = static_cast<int>(vars.size());
    const bool negated = tree.op == op_not && tree.right == nullptr;
    const value_node* leaf = negated ? tree.left : &tree;
    SUITE_CHECK(leaf != nullptr && node_is_leaf(*leaf) && (negated || tree.op == 0), "newsop");
    switch (leaf->kind) {
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register: return {cover{literal_cube(vars, tree)}, {}};
    case node_kind::number:
        if ((leaf->number.value != 0) != negated) return {cover{new_cube(width)}, {}};
        return {cover{}, {}};
    default: assert_fail("cover leaf", "newsop", __LINE__);
    }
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

cover tree_to_cover(morvc_run& run, const value_node& tree, const variable_table& vars) {
    return cover_of(run, tree, vars).cubes;
}

cover cover_product(morvc_run& run, cover first, cover second, int width) {
    return product_of(run, std::move(first), std::move(second), width).cubes;
}

cover cover_union(morvc_run& run, cover first, cover second, int width) {
    return union_of(run, unknown_cover(std::move(first)), unknown_cover(std::move(second)), width)
        .cubes;
}

void cover_insert(morvc_run& run, cover& into, cube x, int width) {
    check_cube(x, width);
    if (run.driver.options.reduce_mode == 0) {
        into.push_back(std::move(x));
        return;
    }
    cover_builder result(run, width);
    result.load(std::move(into));
    result.insert(std::move(x));
    into = result.live_cubes();
}
