// morvc/symbol.cpp: the symbol table, value-node release and the -args list.
#include "symbol.h"

#include "error.h"
#include "mem.h"
#include "pla.h"
#include "run.h"
#include "token.h"

// This drops one hold on the node. If a tree elsewhere still holds it, the node outlives the
// symbol, and its sym must not be followed any more.
symbol::~symbol() { value_node_release(value); }

int symbol_hash(std::string_view name) {
    int h = 0;
    for (char ch : name) {
        // The remainder takes the sign of the sum, so h stays between -249 and 249 and a single
        // addition at the end is enough to bring it into the table. Signed chars make codes above
        // 127 count as negative.
        h = (h + static_cast<signed char>(ch) - 31) % symbol_bucket_count;
    }
    // Names hold identifier characters and '.', all above 31, so h stays in
    // range; a stray control character must not index outside the table.
    if (h < 0) h += symbol_bucket_count;
    return h;
}

symbol* symbol_lookup(const morvc_run& run, std::string_view name) {
    for (const auto& s : run.symbols.buckets[static_cast<std::size_t>(symbol_hash(name))]) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

symbol* symbol_find_or_create(morvc_run& run, std::string_view name) {
    if (symbol* s = symbol_lookup(run, name)) return s;
    auto created = std::make_unique<symbol>();
    created->name = std::string(name);
    created->value = new value_node;
    created->value->sym = created.get();
    // Taken before the move empties created. The pointer stays good when the bucket grows, because
    // the vector moves the unique_ptr and not the symbol.
    symbol* result = created.get();
    run.symbols.buckets[static_cast<std::size_t>(symbol_hash(name))].push_back(std::move(created));
    return result;
}

// The counter stays one above the last serial given, which build_serial_index relies on for its
// size. A second call on the same symbol replaces its serial and leaves a gap.
void symbol_give_serial(morvc_run& run, symbol& sym) { sym.serial = run.symbols.serial_counter++; }

symbol* derived_symbol(morvc_run& run, const value_node& node, int extension) {
    SUITE_CHECK(node.sym != nullptr, "symbol");
    const symbol& base = *node.sym;
    symbol* derived = symbol_find_or_create(run, base.name + pla_ext_text(extension));
    // A declared name comes back untouched, so repeated calls use up no serials. A name that
    // exists but is still undeclared is filled in below like a new one.
    if (derived->kind != symbol_kind::undeclared) return derived;
    symbol_give_serial(run, *derived);
    derived->kind = symbol_kind::label;
    derived->value->kind = node.kind;
    derived->attributes = std::make_unique<signal_attributes>();
    // The detailed feedback and register forms keep the signal's attributes.
    if (base.attributes != nullptr && (extension == pla_ext_d || extension == pla_ext_pin ||
                                       extension == pla_ext_reg || extension == pla_ext_x1)) {
        derived->attributes->attribute_word = base.attributes->attribute_word;
    }
    derived->device = base.device;
    return derived;
}

symbol* find_case_variant(const morvc_run& run, const symbol& sym) {
    // The whole table is searched because letter case changes the hash: 'C' is 67 and 'c' is 99,
    // so the variants of a name usually lie in different buckets.
    for (const auto& bucket : run.symbols.buckets) {
        for (const auto& s : bucket) {
            if (s.get() != &sym && strcmp_nocase(s->name, sym.name) == 0) return s.get();
        }
    }
    return nullptr;
}

void report_undefined(morvc_run& run, symbol& sym) {
    if (sym.kind != symbol_kind::undeclared || sym.number != 0) return;
    if (const symbol* variant = find_case_variant(run, sym)) {
        compiler_message(run, 1093, {sym.name, variant->name});
    } else {
        compiler_message(run, 1031, {sym.name});
    }
    sym.number = 1;
}

void symbols_release_all(morvc_run& run) {
    // The index holds bare pointers to the symbols, so it goes before they do.
    run.symbols.serial_index.clear();
    for (auto& bucket : run.symbols.buckets) {
        std::vector<std::unique_ptr<symbol>> chain;
        // The swap leaves the bucket empty before the first destructor runs.
        chain.swap(bucket);
        chain.clear();  // each symbol releases what it owns
    }
}

void value_node_release(value_node* node) {
    // Left children in a loop, the rest recursively: joined equations make
    // chains down the left as long as there are equations.
    while (node != nullptr) {
        // refs counts the holders beyond the first: a node with refs 2 is freed by the third
        // release.
        if (node->refs > 0) {
            --node->refs;
            return;
        }
        // Read before the node is deleted. A child pointer that names the node itself is skipped,
        // as following it would release the node again.
        value_node* left = node->left != node ? node->left : nullptr;
        if (node->right != node) value_node_release(node->right);
        // Only sets hold elements; a node whose kind changed keeps none.
        if (!node->elements.empty()) {
            for (auto it = node->elements.rbegin(); it != node->elements.rend(); ++it) {
                value_node_release(*it);
            }
            node->elements.clear();
        }
        node->kind = node_kind::released;
        delete node;
        node = left;
    }
}

void build_serial_index(morvc_run& run) {
    auto& index = run.symbols.serial_index;
    // After serials 1 and 2 the counter is 3, which gives three slots, the last one null. Serials
    // given later are missing until the index is built again.
    index.assign(static_cast<std::size_t>(run.symbols.serial_counter), nullptr);
    for (const auto& bucket : run.symbols.buckets) {
        for (const auto& s : bucket) {
            if (s->serial > 0 && s->serial <= static_cast<std::int32_t>(index.size())) {
                index[static_cast<std::size_t>(s->serial - 1)] = s.get();
            }
        }
    }
}

void set_command_arguments(morvc_run& run, std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            // The last word is appended even when empty, so a text without commas gives one
            // argument and an empty text gives one empty argument.
            run.symbols.command_arguments.emplace_back(text.substr(start));
            return;
        }
        run.symbols.command_arguments.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}
