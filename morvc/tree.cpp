// morvc/tree.cpp: value-node constructors and the equation store.
#include "tree.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "error.h"
#include "mem.h"
#include "run.h"
#include "sections.h"
#include "symbol.h"
#include "token.h"

namespace {

#ifndef SUITE_SANITIZE
// Nodes are kept in blocks of many, each with a list of its free places;
// a block whose nodes are all released goes back (one empty block is
// kept), so that the memory of large trees serves what follows them. The
// pool itself stays to the end of the program: nodes held by other static
// objects may be released after any destructor of its own would have run.
class node_pool {
public:
    void* take() {
        if (open_ == nullptr) open_block(fresh_block());
        block& b = *open_;
        free_node* node = b.free;
        b.free = node->next;
        ++b.live;
        // A full block leaves the list, so the head of the list has a free place whenever there is
        // one.
        if (b.free == nullptr) close_block(b);  // full
        return node;
    }

    void give(void* place) {
        // Nothing but the address is needed to find the block that a place belongs to.
        block& b = block_of(place);
        auto* node = static_cast<free_node*>(place);
        node->next = b.free;
        // Has to be read before the place is linked in, because afterwards the free list is no
        // longer empty.
        const bool was_full = b.free == nullptr;
        b.free = node;
        --b.live;
        // A full block was in no list; it has to be back in one before close_block may unlink it
        // below.
        if (was_full) open_block(&b);
        if (b.live == 0) {
            close_block(b);
            // Keeping one empty block avoids a release and a new allocation each time the node
            // count swings around a block's edge.
            if (spare_ == nullptr) {
                spare_ = &b;
            } else {
                b.~block();
                ::operator delete (&b, std::align_val_t{block_bytes});
            }
        }
    }

private:
    // Laid over a place while no node lives there, so the free list needs no memory of its own.
    struct free_node {
        free_node* next;
    };
    // The header at the start of each block; the nodes follow it. A full block and the spare one
    // are outside the list and have null links.
    struct block {
        free_node* free = nullptr;
        std::size_t live = 0;
        block* prev = nullptr;  ///< in the list of blocks with free places
        block* next = nullptr;
    };
    // Size and alignment at once. It has to stay a power of two, because block_of clears the low
    // address bits.
    static constexpr std::size_t block_bytes = 64 * 1024;
    // The header size rounded up to the alignment of a node: a header of 40 bytes with alignment
    // 16 would put the first node at 48.
    static constexpr std::size_t first_node =
        (sizeof(block) + alignof(value_node) - 1) / alignof(value_node) * alignof(value_node);
    static constexpr std::size_t block_nodes = (block_bytes - first_node) / sizeof(value_node);

    static block& block_of(void* place) {
        const auto at = reinterpret_cast<std::uintptr_t>(place);
        // Blocks start at multiples of 0x10000, so clearing the low 16 bits leads to the header:
        // 0x7f12abcd gives 0x7f120000.
        return *reinterpret_cast<block*>(at & ~(std::uintptr_t{block_bytes} - 1));
    }

    block* fresh_block() {
        if (spare_ != nullptr) {
            // The spare block has all its places in its free list already and can be used as it
            // is.
            block* b = spare_;
            spare_ = nullptr;
            return b;
        }
        void* memory = ::operator new (block_bytes, std::align_val_t{block_bytes});
        auto* b = new (memory) block;
        auto* nodes = static_cast<unsigned char*>(memory) + first_node;
        // Linked from the last place to the first, so that a new block hands out its places in
        // rising order of address.
        for (std::size_t i = block_nodes; i-- > 0;) {
            auto* node = reinterpret_cast<free_node*>(nodes + i * sizeof(value_node));
            node->next = b->free;
            b->free = node;
        }
        return b;
    }
    void open_block(block* b) {
        b->prev = nullptr;
        b->next = open_;
        if (open_ != nullptr) open_->prev = b;
        open_ = b;
    }
    // Works for a block at any position in the list, since a release can empty one in the middle.
    void close_block(block& b) {
        if (b.prev != nullptr) b.prev->next = b.next;
        if (b.next != nullptr) b.next->prev = b.prev;
        if (open_ == &b) open_ = b.next;
        b.prev = b.next = nullptr;
    }

    block* open_ = nullptr;   ///< blocks with free places
    block* spare_ = nullptr;  ///< an empty block kept back
};

node_pool& pool() {
    static auto* nodes = new node_pool;
    return *nodes;
}
#endif

}  // namespace

// Sanitizer builds use the plain allocation, so that a released node stays
// caught.
void* value_node::operator new(std::size_t size) {
#ifdef SUITE_SANITIZE
    return ::operator new(size);
#else
    // The places have the size of value_node, so a larger derived type would not fit.
    SUITE_CHECK(size == sizeof(value_node), "tree");
    return pool().take();
#endif
}

void value_node::operator delete(void* node, std::size_t size) noexcept {
#ifdef SUITE_SANITIZE
    ::operator delete(node, size);
#else
    (void)size;
    if (node != nullptr) pool().give(node);
#endif
}

// Returns its argument, so a hold can be taken inside an assignment or a call; null passes
// through.
value_node* node_hold(value_node* node) {
    if (node != nullptr) ++node->refs;
    return node;
}

value_node* leftmost_leaf(value_node* node) {
    while (node != nullptr && node->left != nullptr) node = node->left;
    return node;
}

std::int32_t node_depth(const value_node* node) {
    if (node == nullptr) return 0;
    // The depth of a plain set is worked out from its elements on each call; set_node does not
    // store one.
    if (node->kind == node_kind::set && node->left == nullptr && node->right == nullptr) {
        std::int32_t deepest = 0;
        for (const value_node* e : node->elements) deepest = std::max(deepest, node_depth(e));
        return deepest;
    }
    return node->depth;
}

// Takes its own holds on both children; the caller keeps the ones it had and releases them when
// they are no longer needed. The right child may be null, as for NOT.
value_node* value_node_new(value_node* left, value_node* right, int op) {
    SUITE_CHECK(left != nullptr, "tree");
    auto* node = new value_node;
    node->kind = left->kind;
    // A number on the left gives no kind of its own when there is a right side: 1 # a takes the
    // kind of a.
    if (left->kind == node_kind::number && right != nullptr) node->kind = right->kind;
    // A node with children is not a set or a special constant itself, even when its left child is
    // one.
    if (node->kind == node_kind::set || node->kind == node_kind::special) {
        node->kind = node_kind::signal;
    }
    node->op = static_cast<std::uint8_t>(op);
    node->left = node_hold(left);
    node->right = node_hold(right);
    node->depth = 1 + std::max(node_depth(left), node_depth(right));
    return node;
}

namespace {

// A copy of the node alone: kind, operator, depth and, for a leaf, its
// value (a set without children copies its elements).
value_node* copy_of_node(const value_node& node) {
    auto* copy = new value_node;
    copy->kind = node.kind;
    copy->op = node.op;
    copy->depth = node.depth;
    if (node.kind == node_kind::set && node.left == nullptr && node.right == nullptr) {
        copy->elements.reserve(node.elements.size());
        // Elements are copied as whole trees, so the copy shares no nodes with the original.
        for (const value_node* e : node.elements) copy->elements.push_back(tree_copy(e));
        return copy;
    }
    // Inner nodes carry no value; their children are attached by tree_copy.
    if (node_is_leaf(node)) {
        switch (node.kind) {
        case node_kind::signal:
        case node_kind::state:
        case node_kind::state_register:
            copy->sym = node.sym;
            copy->number = node.number;  // a state-register stand-in holds 1
            break;
        case node_kind::number: copy->number = node.number; break;
        case node_kind::special: copy->special = node.special; break;
        default: break;
        }
    }
    return copy;
}

bool is_plain_set(const value_node& node) {
    return node.kind == node_kind::set && node.left == nullptr && node.right == nullptr;
}

}  // namespace

value_node* tree_copy(const value_node* node) {
    SUITE_CHECK(node != nullptr, "tree");
    // Left children are copied in a loop, right ones recursively: joined
    // equations make chains down the left as long as there are equations.
    value_node* root = copy_of_node(*node);
    value_node* copy = root;
    // Node and copy go down in step. For ((a # b) # c) # d the loop makes three steps and recurses
    // just for the single leaves d, c and b.
    while (!is_plain_set(*node) && node->left != nullptr) {
        if (node->right != nullptr) copy->right = tree_copy(node->right);
        node = node->left;
        copy->left = copy_of_node(*node);
        copy = copy->left;
    }
    // The node where the loop stopped has no left child but may still have a right one.
    if (!is_plain_set(*node) && node->right != nullptr) copy->right = tree_copy(node->right);
    return root;
}

value_node* number_node(num32 value) {
    auto* node = new value_node;
    node->kind = node_kind::number;
    node->number = value;
    return node;
}

value_node* special_node(int index) {
    auto* node = new value_node;
    node->kind = node_kind::special;
    node->special = index;
    return node;
}

value_node* undefined_node() { return new value_node; }

// Takes over the holds of the elements and adds none.
value_node* set_node(std::vector<value_node*> elements) {
    SUITE_CHECK(elements.size() <= 32, "tree");
    auto* node = new value_node;
    node->kind = node_kind::set;
    node->elements = std::move(elements);
    return node;
}

// Takes over the caller's hold on every path: the equation is either released here or passed on to
// the store.
void submit_equation(morvc_run& run, value_node* node) {
    SUITE_CHECK(node != nullptr && node->left != nullptr && node->right != nullptr, "tree");
    // Once an error has been counted, later equations are still accepted but no longer stored.
    if (run.driver.options.syntax_only != 0 || run.error_count != 0) {
        value_node_release(node);
        return;
    }
    run.expr_context = ctx_equation;
    // Comes before storing, since store_equation handles the case of a set of equations.
    expand_node(run, node);
    store_equation(run, node);
}

namespace {

bool is_symbol_leaf(const value_node& node) {
    return node_is_leaf(node) && node.sym != nullptr &&
           (node.kind == node_kind::signal || node.kind == node_kind::state ||
            node.kind == node_kind::state_register);
}

// The text of a name from its first '.' on ("" when it has none).
std::string_view extension_of(std::string_view name) {
    std::size_t dot = name.find('.');
    // The dot is part of the result, and the first one counts: 'X.REG' gives '.REG' and 'A.B.C'
    // gives '.B.C'.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

equation_list& list_for(morvc_run& run, const value_node& target) {
    module_record& m = *run.driver.module;
    // State equations go to the transitions whatever the don't-care mode is; for other targets the
    // mode selects the list.
    if (target.kind == node_kind::state || target.kind == node_kind::state_register) {
        return m.transitions;
    }
    return run.dcset_mode == 0 ? m.onset : m.onoffset;
}

}  // namespace

void store_equation(morvc_run& run, value_node* node) {
    SUITE_CHECK(node != nullptr && run.driver.module != nullptr, "tree");
    if (node->kind == node_kind::set && node->left == nullptr && node->right == nullptr) {
        // Elements are stored from last to first, so {e0, e1, e2} reaches the list as e2, e1, e0.
        for (auto it = node->elements.rbegin(); it != node->elements.rend(); ++it) {
            // Each call takes over one hold, while the set still has its own until it is released
            // below.
            store_equation(run, node_hold(*it));
        }
        value_node_release(node);
        return;
    }
    SUITE_CHECK(node->left != nullptr, "tree");
    int nots = 0;
    value_node* target = node;
    while (target->left != nullptr) {
        if (target->op == op_not) ++nots;
        target = target->left;
    }
    // An equation written for a special constant has no signal to store it under and is dropped.
    if (target->kind == node_kind::special) {
        value_node_release(node);
        return;
    }
    equation_list& list = list_for(run, *target);
    equation_record record;
    if (run.driver.in_xor_factors != 0) {
        record.xor_factor = node;
    } else {
        // Negated targets go to the positive slot as well; prepare_equation_list sorts them by
        // sign later.
        record.positive = node;
    }
    if (is_symbol_leaf(*target)) record.target = target->sym;
    list.records.push_back(record);
    // Without a symbol there are no attributes to check or mark, but the equation is already in
    // the list.
    if (record.target == nullptr) return;

    symbol& sym = *record.target;
    const bool plain = sym.name.find('.') == std::string::npos;
    signal_attributes* attributes = sym.attributes.get();
    if (attributes != nullptr) {
        int type = attr_register_type(attributes->attribute_word);
        // A plain name with a register type other than COM is reported, yet its equation stays
        // stored.
        if (plain && type != reg_unset && type != reg_com) compiler_message(run, 1083, {sym.name});
        // An odd number of '!' makes the output active low when no level is set: !X = f gives X
        // level NEG. A level set earlier is left alone, and of the extensions only .REG has this
        // effect.
        if (nots % 2 == 1 && attr_level(attributes->attribute_word) == level_unset &&
            (plain || extension_of(sym.name) == ".REG")) {
            set_attr_level(attributes->attribute_word, level_neg);
        }
    }
    if (plain) {
        if (attributes != nullptr) attributes->equation_mark = 1;
        return;
    }
    // An equation for 'X.REG' also counts as one for X, so the mark goes to the name before the
    // dot, provided that it is declared and has attributes.
    symbol* base = symbol_lookup(run, sym.name.substr(0, sym.name.find('.')));
    if (base != nullptr && base->kind != symbol_kind::undeclared && base->attributes != nullptr) {
        base->attributes->equation_mark = 1;
    }
}

equation_list::~equation_list() { release_equation_list(*this); }

// Gives back the list's hold on the equation in each slot.
void release_equation_list(equation_list& list) {
    for (auto it = list.records.rbegin(); it != list.records.rend(); ++it) {
        value_node_release(it->positive);
        value_node_release(it->negative);
        value_node_release(it->xor_factor);
    }
    // Leaves no pointers behind, so the destructor finds nothing to release after an explicit
    // call.
    list.records.clear();
}
