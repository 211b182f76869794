// morvc/newsop.cpp: cubes and covers of the sum-of-products conversion.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>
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

/// The place of a cube in a cover: cubes stand in ascending order of
/// their ids; a cover can grow at both ends.
using cube_id = std::int64_t;

// One word of two cubes, as may_be_related tests all of them: false when
// they have two opposite positions or literals of their own on both sides.
inline bool word_may_be_related(std::uint64_t x_ones, std::uint64_t x_zeros, std::uint64_t y_ones,
                                std::uint64_t y_zeros) {
    const std::uint64_t opp = (x_ones & y_zeros) | (x_zeros & y_ones);
    if ((opp & (opp - 1)) != 0) return false;
    const std::uint64_t x_set = x_ones | x_zeros;
    const std::uint64_t y_set = y_ones | y_zeros;
    return (x_set & ~y_set) == 0 || (y_set & ~x_set) == 0;
}

// Where the cubes of a cover that may be related to a cube q are found.
// Of two related cubes one lies inside the other, or inside it but for
// one opposite position; on the first positions of the cube (the key) the
// same holds. So a cube that holds q, or q with one literal turned round
// (q'), holds its first point (its '-' taken as '0'); a cube that lies
// inside q' has one of the points of q' as its own first point. Each cube
// is filed under every point of the key it holds and under its first
// point; a cube with many '-' in the key is kept on a list of its own,
// which every lookup reads whole.
class cube_index {
public:
    static constexpr int key_width = 16;
    static constexpr int filed_dashes = 5;  ///< at most 32 points per cube

    /// An index for about `size` cubes: the key has a few points per cube.
    cube_index(int width, std::size_t size)
        : bits_(std::min(
              {width, key_width, std::max(6, static_cast<int>(std::bit_width(size)) + 2)})),
          mask_((std::uint64_t{1} << bits_) - 1),
          holding_(std::size_t{1} << bits_),
          first_(std::size_t{1} << bits_) {}

    /// True when the cover has grown too large for the key.
    [[nodiscard]] bool outgrown(int width, std::size_t size) const {
        return bits_ < std::min(width, key_width) && size > (std::size_t{1} << bits_) / 2;
    }

    /// True when the key holds every position of cubes of this width.
    [[nodiscard]] bool whole(int width) const { return bits_ == width; }

    /// True for a cube kept on the list of its own; a cube that takes a
    /// '-' stays there.
    [[nodiscard]] bool is_wide(const cube& c) const {
        return std::popcount(key_of(c).dashes) > filed_dashes;
    }

    void add(cube_id id, const cube& c) {
        const key k = key_of(c);
        if (std::popcount(k.dashes) > filed_dashes) {
            wide_at_[id] = wide_.size();
            wide_.push_back(id);
            return;
        }
        const entry e{id, none, static_cast<std::uint16_t>(k.ones),
                      static_cast<std::uint16_t>(k.zeros)};
        each_point(k.ones, k.dashes, [&](std::uint64_t point) { link(holding_, point, e); });
        link(first_, k.ones, e);
    }

    void remove(cube_id id, const cube& c) {
        const key k = key_of(c);
        if (std::popcount(k.dashes) > filed_dashes) {
            auto at = wide_at_.find(id);
            SUITE_CHECK(at != wide_at_.end(), "newsop");
            const std::size_t place = at->second;
            wide_at_.erase(at);
            if (place + 1 != wide_.size()) {
                wide_[place] = wide_.back();
                wide_at_[wide_[place]] = place;
            }
            wide_.pop_back();
            return;
        }
        each_point(k.ones, k.dashes, [&](std::uint64_t point) { unlink(holding_, point, id); });
        unlink(first_, k.ones, id);
    }

    /// The cubes kept on the list of their own.
    [[nodiscard]] std::size_t wide_count() const { return wide_.size(); }

    /// The lists a lookup of q reads.
    [[nodiscard]] std::size_t cost(const cube& q) const {
        const key k = key_of(q);
        const auto literals = static_cast<std::size_t>(std::popcount(k.ones | k.zeros));
        return ((1 + literals) << std::popcount(k.dashes)) + wide_.size();
    }

    /// Hands `found` every cube that may be related to q on the key, some
    /// of them more than once, and whether it was tested on the key (false
    /// for the wide cubes).
    template <class F>
    void lookup(const cube& q, F found) const {
        const key k = key_of(q);
        // The lists are read in batches: the heads of a batch and then their
        // second entries are fetched ahead, so their loads overlap.
        std::array<const entry*, 32> batch;
        std::size_t queued = 0;
        auto flush = [&] {
            for (std::size_t i = 0; i < queued; ++i) {
                if (batch[i]->next != none) {
                    __builtin_prefetch(&pool_[static_cast<std::size_t>(batch[i]->next)]);
                }
            }
            for (std::size_t i = 0; i < queued; ++i) {
                for (const entry* e = batch[i];;) {
                    if (word_may_be_related(k.ones, k.zeros, e->ones, e->zeros)) found(e->id, true);
                    if (e->next == none) break;
                    e = &pool_[static_cast<std::size_t>(e->next)];
                }
            }
            queued = 0;
        };
        auto read = [&](const table& t, std::uint64_t point) {
            if ((t.used[point / 64] & (std::uint64_t{1} << (point % 64))) == 0) return;
            batch[queued] = &t.first[point];
            __builtin_prefetch(batch[queued]);
            if (++queued == batch.size()) flush();
        };
        auto around = [&](std::uint64_t first) {  // the first point of q or of a q'
            read(holding_, first);
            if (k.dashes == 0) return;  // inside a point is the point
            std::uint64_t s = k.dashes;
            do {
                read(first_, first | s);
                s = (s - 1) & k.dashes;
            } while (s != 0);
        };
        around(k.ones);
        for (std::uint64_t literals = k.ones | k.zeros; literals != 0; literals &= literals - 1) {
            around(k.ones ^ (literals & (~literals + 1)));
        }
        flush();
        for (cube_id id : wide_) found(id, false);
    }

private:
    static constexpr std::int32_t none = -1;
    struct key {
        std::uint64_t ones, zeros, dashes;
    };
    struct entry {
        cube_id id = 0;
        std::int32_t next = none;
        std::uint16_t ones = 0, zeros = 0;  ///< the cube's key
    };
    // Lists by point: the first entry of each in place, the others in the
    // pool; a bit per point tells the lists in use.
    struct table {
        explicit table(std::size_t points) : first(points), used((points + 63) / 64, 0) {}
        std::vector<entry> first;
        std::vector<std::uint64_t> used;
    };

    [[nodiscard]] key key_of(const cube& c) const {
        const std::uint64_t ones = c.ones(0) & mask_;
        const std::uint64_t zeros = c.zeros(0) & mask_;
        return {ones, zeros, mask_ & ~(ones | zeros)};
    }
    // Every point ones | s for the subsets s of dashes.
    template <class F>
    static void each_point(std::uint64_t ones, std::uint64_t dashes, F f) {
        std::uint64_t s = 0;
        do {
            f(ones | s);
            s = (s - dashes) & dashes;
        } while (s != 0);
    }

    void link(table& t, std::uint64_t point, entry e) {
        std::uint64_t& word = t.used[point / 64];
        const std::uint64_t bit = std::uint64_t{1} << (point % 64);
        if ((word & bit) != 0) {
            std::int32_t at;
            if (free_ != none) {
                at = free_;
                free_ = pool_[static_cast<std::size_t>(at)].next;
            } else {
                at = static_cast<std::int32_t>(pool_.size());
                pool_.emplace_back();
            }
            pool_[static_cast<std::size_t>(at)] = t.first[point];
            e.next = at;
        }
        t.first[point] = e;
        word |= bit;
    }
    void unlink(table& t, std::uint64_t point, cube_id id) {
        entry& first = t.first[point];
        SUITE_CHECK((t.used[point / 64] & (std::uint64_t{1} << (point % 64))) != 0, "newsop");
        std::int32_t at = none;
        if (first.id == id) {
            if (first.next == none) {
                t.used[point / 64] &= ~(std::uint64_t{1} << (point % 64));
                return;
            }
            at = first.next;
            first = pool_[static_cast<std::size_t>(at)];
        } else {
            std::int32_t* link = &first.next;
            while (*link != none && pool_[static_cast<std::size_t>(*link)].id != id) {
                link = &pool_[static_cast<std::size_t>(*link)].next;
            }
            SUITE_CHECK(*link != none, "newsop");
            at = *link;
            *link = pool_[static_cast<std::size_t>(at)].next;
        }
        pool_[static_cast<std::size_t>(at)].next = free_;
        free_ = at;
    }

    int bits_;
    std::uint64_t mask_;
    table holding_;  ///< per point, the cubes holding it
    table first_;    ///< per point, the cubes of which it is the first
    std::vector<entry> pool_;
    std::int32_t free_ = none;
    std::vector<cube_id> wide_;
    std::unordered_map<cube_id, std::size_t> wide_at_;  ///< place of each in wide_
};

// A cover under construction, with what is known of it: its "marked"
// cubes, those that may be related to another of its cubes. Every pair of
// unmarked live cubes is unrelated (compares unrelated). An erased cube is
// only flagged until the cover is finished.
//
// Inserting a cube compares it, in order, with every live cube it may be
// related to (an index finds them once the cover is large); the others
// would compare unrelated and change nothing. Adding a cover inserts its
// cubes one by one with the very comparisons and results of the plain
// scans. When the cover added is the larger one (a sum built a term at a
// time, where each union inserts the new term and then the whole cover
// built so far), the cubes here move in front of it instead, and only the
// cubes that meet one of them or a marked cube are inserted: an unmarked
// cube that nothing touches would be compared only with cubes it is
// unrelated to, and stays as it is in its place. A union then costs about
// the cubes it changes rather than the size of the cover.
class cover_builder {
public:
    /// From this size on, the related cubes are looked up in an index.
    static constexpr std::size_t indexed_size = 48;
    /// Marked cubes that finish always checks (see there).
    static constexpr std::size_t refine_limit = 16;
    /// A cover added to one of fewer than 1/few_in_front its size takes the
    /// other's cubes in front of its own (see add).
    static constexpr std::size_t few_in_front = 8;

    explicit cover_builder(int width) : width_(width) {}

    /// Takes the cubes as they are, as cubes of unknown relations.
    static cover_builder unknown(cover part, int width) {
        cover_builder out(width);
        for (cube& x : part) {
            check_cube(x, width);
            out.append(std::move(x), true);
        }
        return out;
    }
    /// One cube, or none.
    static cover_builder of(std::optional<cube> c, int width) {
        cover_builder out(width);
        if (c) out.append(std::move(*c), false);
        return out;
    }

    [[nodiscard]] std::size_t size() const { return live_; }
    [[nodiscard]] int width() const { return width_; }

    /// Calls f with every live cube, in order.
    template <class F>
    void each(F f) const {
        for (cube_id id = first_id(); id < end_id(); ++id) {
            if (at(id).alive) f(at(id).c);
        }
    }

    /// The live cubes, in order.
    cover take() {
        cover out;
        out.reserve(live_);
        for (cube_id id = first_id(); id < end_id(); ++id) {
            if (at(id).alive) out.push_back(std::move(at(id).c));
        }
        return out;
    }

    /// Appends a cube without comparing it (plain mode).
    void append_plain(cube x) { append(std::move(x), false); }

    /// The cubes of `part` after these (plain mode).
    void concatenate(cover_builder part) {
        if (part.live_ > live_) {
            move_in_front_of(std::move(part));
            return;
        }
        for (cube_id id = part.first_id(); id < part.end_id(); ++id) {
            slot& s = part.at(id);
            if (s.alive) append(std::move(s.c), false);
        }
    }

    /// Inserts x after comparing it with the live cubes, from the first;
    /// it is appended (marked when `marked` or when it changed) unless it
    /// is dropped.
    void insert(cube x, bool marked = false) {
        check_cube(x, width_);
        bool changed = false;
        if (scan(x, first_id(), end_id(), changed)) append(std::move(x), marked || changed);
    }

    /// Inserts the cubes of `part` in order.
    void add(cover_builder part) {
        if (part.live_ == 0) return;
        if (live_ * few_in_front >= part.live_) {
            // Every cube here is marked; an unmarked cube of part is
            // compared with the marked cubes until it changes, then with
            // every cube after that point.
            marked_ = live_ids();
            for (cube_id id = part.first_id(); id < part.end_id(); ++id) {
                slot& s = part.at(id);
                if (!s.alive) continue;
                if (part.is_marked(id)) {
                    insert(std::move(s.c), true);
                } else {
                    insert_unmarked(std::move(s.c));
                }
            }
            return;
        }
        // Few cubes here: they go in front of part's, every one marked, and
        // part's cubes are inserted where they stand.
        const cube_id from = part.first_id();
        const cube_id to = part.end_id();
        const std::vector<cube_id> marked_before = part.live_marks();
        marked_ = move_in_front_of(std::move(part));
        reinsert(from, to, marked_before);
    }

    /// Ends a step of the construction: erased cubes go once they are
    /// many, and a marked cube that is unrelated to every other cube is no
    /// longer marked.
    void finish() {
        std::vector<cube_id> related;
        std::vector<cube_id> near;
        // Many marked cubes stay marked: such a cover would be scanned nearly
        // whole anyway, and looking each up would cost more than it saves.
        const bool refine = lists_current_ || marked_.size() <= refine_limit + live_ / 16;
        for (cube_id id : marked_) {
            if (!at(id).alive) continue;
            if (!refine) {
                related.push_back(id);
                continue;
            }
            // Right after an insertion in place each marked cube has the
            // cubes that may be related to it from its last change on; a
            // cube changed later has them from a later point, this one
            // among them.
            const std::vector<cube_id>* list = &near;
            auto known = lists_current_ ? watches_.find(id) : watches_.end();
            if (known != watches_.end()) {
                list = &known->second.near;
            } else {
                candidates(at(id).c, first_id(), end_id(), near);
            }
            for (cube_id other : *list) {
                if (other != id && at(other).alive &&
                    compare_cubes(at(id).c, at(other).c).how != relation::unrelated) {
                    related.push_back(id);
                    break;
                }
            }
        }
        marked_ = std::move(related);
        watches_.clear();
        lists_current_ = false;
        if (dead_ >= 64 && dead_ > live_) compact();
    }

private:
    struct slot {
        cube c;
        bool alive = false;
    };

    [[nodiscard]] cube_id first_id() const { return -static_cast<cube_id>(front_.size()); }
    [[nodiscard]] cube_id end_id() const { return static_cast<cube_id>(back_.size()); }
    slot& at(cube_id id) {
        return id >= 0 ? back_[static_cast<std::size_t>(id)]
                       : front_[static_cast<std::size_t>(-id - 1)];
    }
    [[nodiscard]] const slot& at(cube_id id) const {
        return id >= 0 ? back_[static_cast<std::size_t>(id)]
                       : front_[static_cast<std::size_t>(-id - 1)];
    }

    [[nodiscard]] bool is_marked(cube_id id) const {
        return std::binary_search(marked_.begin(), marked_.end(), id);
    }
    [[nodiscard]] std::vector<cube_id> live_ids() const {
        std::vector<cube_id> out;
        out.reserve(live_);
        for (cube_id id = first_id(); id < end_id(); ++id) {
            if (at(id).alive) out.push_back(id);
        }
        return out;
    }
    // An unmarked cube of an added cover: while it is unchanged only the
    // marked cubes can touch it (a cube changed in place on the way is
    // marked already); once it changed, every live cube after that point is
    // compared with it.
    void insert_unmarked(cube x) {
        check_cube(x, width_);
        const cube_id end = end_id();
        bool changed = false;
        bool keep = true;
        for (std::size_t k = 0; keep && !changed && k < marked_.size(); ++k) {
            const cube_id i = marked_[k];
            if (!at(i).alive) continue;
            keep = step(x, i, changed);
            if (keep && changed) keep = scan(x, i + 1, end, changed);
        }
        if (keep) append(std::move(x), changed);
    }
    [[nodiscard]] std::vector<cube_id> live_marks() const {
        std::vector<cube_id> out;
        for (cube_id id : marked_) {
            if (at(id).alive) out.push_back(id);
        }
        return out;
    }
    // This cover's live cubes go in front of part's, and part becomes
    // this cover; returns their ids, ascending.
    std::vector<cube_id> move_in_front_of(cover_builder part) {
        cover_builder mine = std::move(*this);
        *this = std::move(part);
        std::vector<cube_id> ids;
        for (cube_id id = mine.end_id(); id-- > mine.first_id();) {
            slot& s = mine.at(id);
            if (s.alive) ids.push_back(prepend(std::move(s.c)));
        }
        std::reverse(ids.begin(), ids.end());
        return ids;
    }

    void mark(cube_id id) {
        auto place = std::lower_bound(marked_.begin(), marked_.end(), id);
        if (place == marked_.end() || *place != id) marked_.insert(place, id);
    }

    void append(cube x, bool marked) {
        lists_current_ = false;
        const cube_id id = end_id();
        back_.push_back({std::move(x), true});
        became_live(id);
        if (marked) marked_.push_back(id);
    }
    cube_id prepend(cube x) {
        lists_current_ = false;
        front_.push_back({std::move(x), true});
        const cube_id id = first_id();
        became_live(id);
        return id;
    }
    void became_live(cube_id id) {
        ++live_;
        if (index_) index_->add(id, at(id).c);
    }
    void erase(cube_id id) {
        slot& s = at(id);
        if (index_) index_->remove(id, s.c);
        s.alive = false;
        --live_;
        ++dead_;
    }
    // Cube id takes '-' at a position, in place.
    void shorten(cube_id id, int position) {
        slot& s = at(id);
        const bool refile = index_ && !index_->is_wide(s.c);
        if (refile) index_->remove(id, s.c);
        s.c.set(position, '-');
        if (refile) index_->add(id, s.c);
    }

    void build_index() {
        index_ = std::make_unique<cube_index>(width_, live_);
        for (cube_id id = first_id(); id < end_id(); ++id) {
            if (at(id).alive) index_->add(id, at(id).c);
        }
    }

    // The live cubes gathered into ids 0, 1, ...; the marks follow.
    void compact() {
        std::vector<slot> kept;
        kept.reserve(live_);
        std::vector<cube_id> marks;
        std::size_t k = 0;
        for (cube_id id = first_id(); id < end_id(); ++id) {
            slot& s = at(id);
            if (!s.alive) continue;
            while (k < marked_.size() && marked_[k] < id) ++k;
            if (k < marked_.size() && marked_[k] == id)
                marks.push_back(static_cast<cube_id>(kept.size()));
            kept.push_back(std::move(s));
        }
        lists_current_ = false;
        front_.clear();
        back_ = std::move(kept);
        marked_ = std::move(marks);
        dead_ = 0;
        index_.reset();
    }

    // The ids in [from, to) of the live cubes that may be related to q, in
    // order.
    // True when the cubes in [from, to) that may be related to q are best
    // looked up in the index: a lookup reads its lists, sorts what it found
    // and reads the wide cubes whole; the range itself is read in order.
    bool use_index(const cube& q, cube_id from, cube_id to) {
        if (live_ >= indexed_size && (!index_ || index_->outgrown(width_, live_))) build_index();
        return index_ && index_->cost(q) < static_cast<std::size_t>(to - from) &&
               index_->wide_count() * 4 < live_;
    }

    void candidates(const cube& q, cube_id from, cube_id to, std::vector<cube_id>& out) {
        out.clear();
        if (from >= to) return;
        if (!use_index(q, from, to)) {
            for (cube_id id = from; id < to; ++id) {
                const slot& s = at(id);
                if (s.alive && may_be_related(q, s.c)) out.push_back(id);
            }
            return;
        }
        // A key of every position has tested the filed cubes whole.
        const bool whole = index_->whole(width_);
        index_->lookup(q, [&](cube_id id, bool filed) {
            if (id >= from && id < to && ((filed && whole) || may_be_related(q, at(id).c))) {
                out.push_back(id);
            }
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    // Compares x with every live cube in [from, to) it may be related to,
    // in order, and acts on each; false when x is dropped. With `full`,
    // the cubes are looked up in the whole cover, and `full` is left with
    // those that may be related to x as it ends.
    bool scan(cube& x, cube_id from, cube_id to, bool& changed,
              std::vector<cube_id>* full = nullptr) {
        if (full == nullptr && from < to && !use_index(x, from, to)) {
            // In order: a change of x holds for the cubes after it.
            for (cube_id id = from; id < to; ++id) {
                const slot& s = at(id);
                if (!s.alive || !may_be_related(x, s.c)) continue;
                bool now = false;
                if (!step(x, id, now)) return false;
                changed = changed || now;
            }
            return true;
        }
        std::vector<cube_id> own;
        std::vector<cube_id>& near = full != nullptr ? *full : own;
        for (;;) {
            if (full != nullptr) {
                candidates(x, first_id(), end_id(), near);
            } else {
                candidates(x, from, to, near);
            }
            bool again = false;
            for (auto it = std::lower_bound(near.begin(), near.end(), from);
                 it != near.end() && *it < to; ++it) {
                const cube_id id = *it;
                if (!at(id).alive) continue;
                bool now = false;
                if (!step(x, id, now)) return false;
                if (now) {
                    // x changed: what follows is looked up anew.
                    changed = true;
                    from = id + 1;
                    again = true;
                    break;
                }
            }
            if (!again) return true;
        }
    }

    // One comparison of x with the live cube id and its consequence; false
    // when x is dropped. `changed` is set when x changes.
    bool step(cube& x, cube_id id, bool& changed) {
        cube& y = at(id).c;
        check_cube(y, width_);
        const comparison c = compare_cubes(x, y);
        switch (c.how) {
        case relation::equal:
        case relation::x_inside_y: return false;  // x adds nothing
        case relation::one_opposite:
            // xy + x!y = x: the pair becomes one cube, y leaves the cover
            x.set(c.opposite, '-');
            changed = true;
            erase(id);
            break;
        case relation::y_inside_x: erase(id); break;
        case relation::y_inside_x_but_one:
            shorten(id, c.opposite);  // x + !x y = x + y
            mark(id);
            touched_.push_back(id);
            break;
        case relation::x_inside_y_but_one:
            x.set(c.opposite, '-');
            changed = true;
            break;
        case relation::unrelated: break;
        }
        return true;
    }

    // The cubes of [from, to) are inserted in order, as if each left the
    // cover and came back at its end; the cubes before `from` are in the
    // cover already, the marked ones in marked_. An unmarked cube is
    // unrelated to every unmarked cube of the range; while it is unchanged
    // only the marked cubes can touch it, so a cube is looked at only when
    // it is marked or a marked cube may be related to it (each marked
    // cube watches the cubes ahead that may be).
    void reinsert(cube_id from, cube_id to, const std::vector<cube_id>& marked_before) {
        watches_.clear();
        using event = std::tuple<cube_id, cube_id, std::uint32_t>;  // at, watcher, version
        std::priority_queue<event, std::vector<event>, std::greater<>> events;
        cube_id position = from;
        // A marked cube watches the cubes ahead that may be related to it.
        auto watch_with = [&](cube_id watcher, std::vector<cube_id> near) {
            watch& w = watches_[watcher];
            ++w.version;
            w.near = std::move(near);
            w.next = static_cast<std::size_t>(
                std::lower_bound(w.near.begin(), w.near.end(), position) - w.near.begin());
            if (w.next < w.near.size()) events.emplace(w.near[w.next], watcher, w.version);
        };
        auto watch_from = [&](cube_id watcher) {
            std::vector<cube_id> near;
            candidates(at(watcher).c, first_id(), end_id(), near);
            watch_with(watcher, std::move(near));
        };
        for (cube_id id : marked_) watch_from(id);
        std::size_t next_marked = 0;
        for (;;) {
            // The next cube to look at: a marked one, or one watched.
            cube_id e = to;
            if (next_marked < marked_before.size()) e = marked_before[next_marked];
            while (!events.empty()) {
                auto [ahead, watcher, version] = events.top();
                watch& w = watches_[watcher];
                if (version != w.version || !at(watcher).alive) {
                    events.pop();
                    continue;
                }
                if (ahead < position) {
                    events.pop();
                    while (w.next < w.near.size() && w.near[w.next] < position) ++w.next;
                    if (w.next < w.near.size()) events.emplace(w.near[w.next], watcher, version);
                    continue;
                }
                e = std::min(e, ahead);
                break;
            }
            if (e >= to) break;
            const bool marked =
                next_marked < marked_before.size() && marked_before[next_marked] == e;
            if (marked) ++next_marked;
            position = e + 1;

            touched_.clear();
            slot& s = at(e);
            cube x = std::move(s.c);
            if (index_) index_->remove(e, x);
            s.alive = false;
            --live_;
            bool changed = false;
            bool keep = true;
            std::vector<cube_id> near;
            if (marked) {
                keep = scan(x, first_id(), e, changed, &near);
            } else {
                for (std::size_t k = 0; keep && !changed && k < marked_.size(); ++k) {
                    const cube_id i = marked_[k];
                    if (!at(i).alive) continue;
                    keep = step(x, i, changed);
                    if (keep && changed) keep = scan(x, i + 1, e, changed, &near);
                }
            }
            if (keep) {
                slot& back = at(e);
                back.c = std::move(x);
                back.alive = true;
                ++live_;
                if (index_) index_->add(e, back.c);
                if (marked || changed) {
                    mark(e);
                    watch_with(e, std::move(near));
                }
            } else {
                ++dead_;
            }
            // Cubes changed in place watch anew.
            for (cube_id id : touched_) {
                if (at(id).alive) watch_from(id);
            }
        }
        lists_current_ = true;
    }

    int width_;
    std::vector<slot> front_;  ///< ids -1, -2, ...
    std::vector<slot> back_;   ///< ids 0, 1, ...
    std::size_t live_ = 0;
    std::size_t dead_ = 0;
    std::vector<cube_id> marked_;   ///< ascending; may hold erased cubes
    std::vector<cube_id> touched_;  ///< cubes changed in place by step
    std::unique_ptr<cube_index> index_;
    /// Of each marked cube after an insertion in place: the cubes that may
    /// be related to it (as it was last changed), and how far they were
    /// watched.
    struct watch {
        std::vector<cube_id> near;
        std::size_t next = 0;
        std::uint32_t version = 0;
    };
    std::unordered_map<cube_id, watch> watches_;
    bool lists_current_ = false;  ///< nothing changed since the last insertion in place
};

cover_builder product_of(morvc_run& run, const cover_builder& first, const cover_builder& second,
                         int width) {
    cover_builder result(width);
    const bool reduced = run.driver.options.reduce_mode != 0;
    first.each([&](const cube& x) {
        check_cube(x, width);
        second.each([&](const cube& y) {
            work_step(run);
            check_cube(y, width);
            cube z = x;
            bool empty = false;
            for (std::size_t k = 0; k < z.words(); ++k) {
                z.ones(k) |= y.ones(k);
                z.zeros(k) |= y.zeros(k);
                empty = empty || (z.ones(k) & z.zeros(k)) != 0;  // '1' against '0'
            }
            if (empty) return;
            if (reduced) {
                result.insert(std::move(z));
            } else {
                result.append_plain(std::move(z));
            }
        });
    });
    if (reduced) result.finish();
    return result;
}

cover_builder union_of(morvc_run& run, cover_builder first, cover_builder second) {
    progress_steps(run, first.size() + second.size());  // a work step per cube
    if (run.driver.options.reduce_mode == 0) {
        first.concatenate(std::move(second));
        return first;
    }
    cover_builder result(first.width());
    result.add(std::move(first));
    result.add(std::move(second));
    result.finish();
    return result;
}

/// How many operands of a chain ahead of the one converted are fetched.
constexpr std::ptrdiff_t operands_ahead = 8;

bool is_and_or(const value_node& node) {
    return node.left != nullptr && node.right != nullptr && (node.op == op_and || node.op == op_or);
}

// The one cube of a leaf's cover, or none (the constant 0).
std::optional<cube> leaf_cube(const value_node& tree, const variable_table& vars) {
    const bool negated = tree.op == op_not && tree.right == nullptr;
    const value_node* leaf = negated ? tree.left : &tree;
    SUITE_CHECK(leaf != nullptr && node_is_leaf(*leaf) && (negated || tree.op == 0), "newsop");
    switch (leaf->kind) {
    case node_kind::signal:
    case node_kind::state:
    case node_kind::state_register: return literal_cube(vars, tree);
    case node_kind::number:
        if ((leaf->number.value != 0) != negated) return new_cube(static_cast<int>(vars.size()));
        return std::nullopt;
    default: assert_fail("cover leaf", "newsop", __LINE__);
    }
}

cover_builder leaf_cover(const value_node& tree, const variable_table& vars) {
    return cover_builder::of(leaf_cube(tree, vars), static_cast<int>(vars.size()));
}

// The cover of a product of leaves (& over leaves) as cover_of builds it,
// without a cover for each operand: one cube, or none. `steps` counts the
// work steps of its products (one for each product of two cubes). False,
// with nothing done, for a tree that holds an OR. As in cover_of, the left
// operands are walked in a loop and only the right ones recurse; `spine`
// holds the operators on the way down (each call leaves it as it found it).
bool product_cube(const value_node& tree, const variable_table& vars, std::optional<cube>& out,
                  std::size_t& steps, std::vector<const value_node*>& spine) {
    const std::size_t base = spine.size();
    const value_node* bottom = &tree;
    while (is_and_or(*bottom)) {
        if (bottom->op != op_and) {
            spine.resize(base);
            return false;
        }
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    std::optional<cube> left = leaf_cube(*bottom, vars);
    for (std::size_t i = spine.size(); i-- > base;) {
        std::optional<cube> right;
        if (!product_cube(*spine[i]->right, vars, right, steps, spine)) {
            spine.resize(base);
            return false;
        }
        if (!left || !right) {
            left.reset();
            continue;
        }
        ++steps;
        bool empty = false;
        for (std::size_t k = 0; k < right->words() && !empty; ++k) {
            right->ones(k) |= left->ones(k);
            right->zeros(k) |= left->zeros(k);
            empty = (right->ones(k) & right->zeros(k)) != 0;  // '1' against '0'
        }
        if (empty) {
            left.reset();
        } else {
            left = std::move(right);
        }
    }
    spine.resize(base);
    out = std::move(left);
    return true;
}

// The cover of a tree: of a & b the product, of a # b the union of the
// operands' covers, the left operand's built first. The equations of one
// output join into a chain ((t1 # t2) # t3) ... as long as the output has
// equations, so the left operands are walked in a loop and only the right
// ones recurse. `products` is the room of product_cube's walks.
cover_builder cover_of(morvc_run& run, const value_node& tree, const variable_table& vars,
                       std::vector<const value_node*>& products) {
    const int width = static_cast<int>(vars.size());
    std::optional<cube> product;
    std::size_t steps = 0;
    if (product_cube(tree, vars, product, steps, products)) {
        progress_steps(run, steps);
        return cover_builder::of(std::move(product), width);
    }
    std::vector<const value_node*> spine;
    const value_node* bottom = &tree;
    while (is_and_or(*bottom)) {
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    cover_builder result = leaf_cover(*bottom, vars);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        // The operands of long chains lie far apart: a few ahead are fetched.
        if (spine.rend() - it > operands_ahead) prefetch_tree((*(it + operands_ahead))->right);
        const value_node& node = **it;
        cover_builder right = cover_of(run, *node.right, vars, products);
        if (node.op == op_and) {
            result = product_of(run, right, result, width);
        } else {
            result = union_of(run, std::move(right), std::move(result));
        }
    }
    return result;
}

}  // namespace

cube::cube(int width)
    : width_(width), words_(static_cast<std::uint32_t>((width + word_bits - 1) / word_bits)) {
    SUITE_CHECK(width >= 0, "newsop");
    if (words_ != 1) far_ = std::make_unique<std::uint64_t[]>(2 * std::size_t{words_});
}

cube::cube(const cube& other)
    : width_(other.width_), words_(other.words_), near_{other.near_[0], other.near_[1]} {
    if (other.far_) {
        far_ = std::make_unique_for_overwrite<std::uint64_t[]>(2 * std::size_t{words_});
        std::copy_n(other.far_.get(), 2 * std::size_t{words_}, far_.get());
    }
}

cube& cube::operator=(const cube& other) {
    if (this != &other) *this = cube(other);
    return *this;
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
    std::vector<const value_node*> products;  // room for the walks of products
    return cover_of(run, tree, vars, products).take();
}

cover cover_product(morvc_run& run, cover first, cover second, int width) {
    return product_of(run, cover_builder::unknown(std::move(first), width),
                      cover_builder::unknown(std::move(second), width), width)
        .take();
}

cover cover_union(morvc_run& run, cover first, cover second, int width) {
    return union_of(run, cover_builder::unknown(std::move(first), width),
                    cover_builder::unknown(std::move(second), width))
        .take();
}

void cover_insert(morvc_run& run, cover& into, cube x, int width) {
    check_cube(x, width);
    if (run.driver.options.reduce_mode == 0) {
        into.push_back(std::move(x));
        return;
    }
    cover_builder result = cover_builder::unknown(std::move(into), width);
    result.insert(std::move(x));
    into = result.take();
}
