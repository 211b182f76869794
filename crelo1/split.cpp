// crelo1/split.cpp: equation splitting.
#include "split.h"

#include <algorithm>
#include <cstdio>

#include "contain.h"
#include "cube.h"
#include "msg.h"
#include "options.h"
#include "outcof.h"
#include "plaread.h"
#include "plawrite.h"

namespace {

// Rounds up for non-negative a and positive b: 7 by 3 gives 2 plus 1 for the remainder, so 3.
std::int32_t ceil_div(std::int32_t a, std::int32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The binary inputs in which the cube has a literal, marked by their part
// 2v in `support`.
void add_cube_support(set support, const_set cube) {
    // A variable is free only when both its parts are present. Marking one part per variable makes
    // the cardinality of a support the number of inputs used.
    const cube_desc& cd = cube_desc_state();
    for (std::int32_t v = 0; v < cd.num_binary_vars; ++v)
        if (!set_contains(cube, 2 * v) || !set_contains(cube, 2 * v + 1))
            set_insert(support, 2 * v);
}

// The supports of the window start .. start + size - 1 and of the rest.
void window_supports(const set_family* cover, std::int32_t start, std::int32_t size, set window,
                     set rest) {
    const std::int32_t n = cube_desc_state().size;
    set_zero(window, n);
    set_zero(rest, n);
    // The window is half-open: start 2 and size 3 take cubes 2, 3 and 4, and the others go to
    // rest.
    for (std::int32_t j = 0; j < cover->count; ++j)
        add_cube_support(start <= j && j < start + size ? window : rest, sf_set(cover, j));
}

// A cube of the layout after the split: the inputs in place, the node
// inputs free, the old outputs 3q higher, the node outputs clear.
set_family* widen_cover(const set_family* cover, std::int32_t inputs, std::int32_t q,
                        std::int32_t new_size) {
    set_family* W = sf_create(cover->count, new_size);
    set c = set_create(new_size);
    const std::int32_t first_out = 2 * inputs;
    for (set p : sf_sets(cover)) {
        set_zero(c, new_size);
        for (std::int32_t i = 0; i < first_out; ++i)
            if (set_contains(p, i)) set_insert(c, i);
        // Both parts of each node input are set, so existing terms do not depend on the nodes.
        for (std::int32_t i = first_out; i < first_out + 2 * q; ++i) set_insert(c, i);
        // The shift of 3q is 2q parts for the node inputs plus q node outputs. With two inputs and
        // q = 1, old output part 4 moves to 7, behind node input parts 4 and 5 and node output
        // part 6.
        for (std::int32_t i = first_out; i < cover->sf_size; ++i)
            if (set_contains(p, i)) set_insert(c, i + 3 * q);
        sf_add(W, c);
    }
    set_free(c);
    return W;
}

// The cube description with q more binary inputs and q more outputs.
void add_node_variables(std::int32_t q) {
    cube_desc& cd = cube_desc_state();
    // The output count is read first, because var_size is refilled with 2 below and only its last
    // entry is then corrected.
    const std::int32_t outputs = cd.var_size[static_cast<std::size_t>(cd.output_var)];
    cube_desc_release();
    cd.num_binary_vars += q;
    cd.num_vars += q;
    cd.var_size.assign(static_cast<std::size_t>(cd.num_vars), 2);
    cd.var_size.back() = outputs + q;
    // The description is shared by the whole program, so sets laid out for the old size no longer
    // fit once this has run.
    cube_desc_setup();
}

// Adds node k to the ON-set: the term that makes it a term of its parent
// output (node input k must be 1), then its own terms, driving node output
// k. Its cover is already in the new layout.
void insert_node(minimiser_pla& pla, const split_node& node, std::int32_t input_var,
                 std::int32_t output_part, std::int32_t q) {
    const cube_desc& cd = cube_desc_state();
    const bool verbose = crelo1_options().verbose_trace != 0;
    set c = new_cube();
    set_assign(c, cd.binary_parts);
    // Dropping part 2v leaves part 2v + 1, the value 1, while all other inputs stay free.
    set_remove(c, 2 * input_var);
    // node.output_part still counts in the old layout, so it needs the same shift as in
    // widen_cover.
    set_insert(c, node.output_part + 3 * q);
    sf_add(pla.F, c);
    if (verbose) {
        std::printf("insert_node: (x = Ti) PLA->F:\n");
        trace_cover(pla.F);
    }
    for (set p : sf_sets(node.cover)) {
        set_assign(c, p);
        // extract_terms took the parent's output out of these terms, so the node output is the
        // only one they drive.
        set_insert(c, output_part);
        sf_add(pla.F, c);
    }
    if (verbose) {
        std::printf("insert_node: (Ti = <expr>)  PLA->F:\n");
        trace_cover(pla.F);
    }
    set_free(c);
}

// The PLA in the layout with the q nodes of the list (newest first).
void rebuild_with_nodes(minimiser_pla& pla, std::vector<split_node>& nodes) {
    cube_desc& cd = cube_desc_state();
    const auto q = static_cast<std::int32_t>(nodes.size());
    msg_report_to(stdout, msg_plain, 0, "\n\tNumber of nodes created = %d\n", q);
    // cd is a reference to the shared description, so the old counts must be saved before
    // add_node_variables changes them.
    const std::int32_t n = cd.num_binary_vars;
    const std::int32_t m = cd.var_size[static_cast<std::size_t>(cd.output_var)];
    const std::int32_t new_size = cd.size + 3 * q;
    // The outputs keep the phase they stand in; the nodes are positive.
    std::vector<bool> negative(static_cast<std::size_t>(m), false);
    // The phase set is laid out for the old size, so its polarities are carried across the change
    // as plain flags.
    for (std::int32_t k = 0; k < m; ++k)
        negative[static_cast<std::size_t>(k)] =
            pla.phase != nullptr && !set_contains(pla.phase, 2 * n + k);
    set_free(pla.phase);
    pla.phase = nullptr;
    auto widen = [&](set_family*& cover) {
        if (cover == nullptr) return;
        set_family* W = widen_cover(cover, n, q, new_size);
        sf_release(cover);
        cover = W;
    };
    // The covers are widened while the description is still the old one, which is why widen_cover
    // is told the new size explicitly.
    widen(pla.F);
    widen(pla.D);
    for (split_node& node : nodes) widen(node.cover);
    // The OFF-set is computed again when an output type asks for it.
    sf_release(pla.R);
    pla.R = nullptr;
    add_node_variables(q);

    // Read after the new setup, this is 2(n + q), the first node output; the old outputs start q
    // parts later.
    const std::int32_t first_out = cd.var_first[static_cast<std::size_t>(cd.output_var)];
    // Node k owns input variable n + k and output part first_out + k, and the naming loop below
    // relies on the same pairing.
    for (std::int32_t k = 0; k < q; ++k)
        insert_node(pla, nodes[static_cast<std::size_t>(k)], n + k, first_out + k, q);
    pla.phase = set_assign(new_cube(), cd.full_cube);
    for (std::int32_t k = 0; k < m; ++k)
        if (negative[static_cast<std::size_t>(k)]) set_remove(pla.phase, first_out + q + k);

    // Names: node k takes its parent's name and a number.
    std::vector<std::string> old_names = std::move(pla.part_names);
    // Parts beyond the stored names read as empty, so a PLA with few or no names needs no special
    // case.
    auto old_name = [&](std::int32_t part) {
        return static_cast<std::size_t>(part) < old_names.size()
                   ? old_names[static_cast<std::size_t>(part)]
                   : std::string();
    };
    // Node inputs and outputs pair by name: a PLA without names gets those
    // the suite's reader gives unnamed columns (in0, ..., out0, ...).
    const bool inputs_named = n == 0 || !old_name(1).empty();
    const bool outputs_named = !old_name(2 * n).empty();
    pla.part_names.assign(static_cast<std::size_t>(cd.size), std::string());
    // Default names go to the odd part of each input only: part 3 becomes "in1", while even parts
    // keep what they had.
    for (std::int32_t i = 0; i < 2 * n; ++i)
        pla.part_names[static_cast<std::size_t>(i)] =
            inputs_named || i % 2 == 0 ? old_name(i) : "in" + std::to_string(i / 2);
    for (std::int32_t k = 0; k < m; ++k)
        pla.part_names[static_cast<std::size_t>(first_out + q + k)] =
            outputs_named ? old_name(2 * n + k) : "out" + std::to_string(k);
    // Nodes of one output sit next to each other in the list, so remembering the last parent is
    // enough to print its heading once.
    std::int32_t previous = -1;
    for (std::int32_t k = 0; k < q; ++k) {
        const split_node& node = nodes[static_cast<std::size_t>(k)];
        // The node still holds its parent's old part number: with three inputs, part 7 is output
        // 1.
        const std::int32_t parent = node.output_part - 2 * n;
        std::string parent_name = old_name(node.output_part);
        if (parent_name.empty()) parent_name = "out" + std::to_string(parent);
        // Numbering goes on from node_count, so names from an earlier split are not used again.
        const std::string name = node_name(parent_name, pla.node_count + k);
        if (node.output_part != previous)
            msg_report_to(stdout, msg_plain, 0, "\t\tOutput %s is now a function of:\n",
                          parent_name.c_str());
        previous = node.output_part;
        msg_report_to(stdout, msg_plain, 0, "\t\t\t%s with %d terms.\n", name.c_str(),
                      static_cast<int>(node.cover->count));
        pla.node_names.push_back(name);
        // The same name on the node's input and output is what ties the two together.
        pla.part_names[static_cast<std::size_t>(2 * (n + k) + 1)] = name;
        pla.part_names[static_cast<std::size_t>(first_out + k)] = name;
    }
    // Advanced only after the loop, which adds k to the old value.
    pla.node_count += q;
    pla.input_name_count = n + q;
    pla.output_name_count = m + q;
}

}  // namespace

// Cuts at the first separator, so "f.1" gives "f"; a name without one is returned whole.
std::string signal_base_name(const std::string& name) {
    return name.substr(0, name.find_first_of(".+:-"));
}

// The suffix goes on the base name: "f.1" with number 3 gives "f__3".
std::string node_name(const std::string& signal, std::int32_t number) {
    return signal_base_name(signal) + "__" + std::to_string(number);
}

void trace_cover(const set_family* cover) {
    for (set p : sf_sets(cover)) std::printf("%s\n", cube_text1(p).c_str());
}

// Compares splitting off windows of maxpt terms with windows of minpt terms. For n = 20, maxpt =
// 8, minpt = 4 the first plan goes 20, 13, 6 (2 nodes, cost 2 * 2 + 2 = 6) and the second 20, 17,
// 14, 11, 8 (4 nodes, cost 4 + 2 = 6). The tie goes to fewer nodes, so 8 is returned with nodes =
// 2. Both limits must exceed 1, or the loops would not shrink the count.
std::int32_t choose_split_size(std::int32_t n, int maxpt, int minpt, std::int32_t& nodes) {
    std::int32_t a = n;
    std::int32_t nodes_a = 0;
    while (a > maxpt) {
        // A split takes maxpt terms away but adds one term that reads the new node.
        a = a - maxpt + 1;
        ++nodes_a;
    }
    const std::int32_t cost_a = nodes_a * ceil_div(maxpt, minpt) + ceil_div(a, minpt);
    std::int32_t b = n;
    std::int32_t nodes_b = 0;
    while (b > maxpt) {
        b = b - minpt + 1;
        ++nodes_b;
    }
    const std::int32_t cost_b = nodes_b + ceil_div(b, minpt);
    const bool plan_a = cost_a < cost_b || (cost_a == cost_b && nodes_a < nodes_b);
    nodes = plan_a ? nodes_a : nodes_b;
    return plan_a ? maxpt : minpt;
}

// Moves the terms start .. start + size - 1 out of cover into a new cover and clears output part p
// in them. The range must lie within cover; the remaining terms keep their order.
set_family* extract_terms(set_family* cover, std::int32_t start, std::int32_t size,
                          std::int32_t p) {
    set_family* W = sf_create(size, cover->sf_size);
    for (std::int32_t j = start; j < start + size; ++j) {
        sf_add(W, sf_set(cover, j));
        // The part is removed from the copy just added to W.
        set_remove(sf_set(W, W->count - 1), p);
    }
    // Closes the gap by copying upwards from the lowest index, so no cube is overwritten before it
    // has been read. With five cubes, start 1 and size 2, cubes 3 and 4 move to places 1 and 2.
    for (std::int32_t j = start + size; j < cover->count; ++j)
        set_assign(sf_set(cover, j - size), sf_set(cover, j));
    cover->count -= size;
    return W;
}

// Scores each window tried by the inputs it shares with the remaining terms minus the inputs it
// has to itself; the lowest score wins. A window on a, b, c against a rest on c, d scores 1 - 2 =
// -1.
set_family* best_term_window(set_family* cover, std::int32_t size, std::int32_t p) {
    const std::int32_t n = cube_desc_state().size;
    set window = set_create(n);
    set rest = set_create(n);
    set common = set_create(n);
    std::int32_t best = 32000;
    std::int32_t best_start = 0;
    for (std::int32_t start = 0; start < cover->count - size; ++start) {
        window_supports(cover, start, size, window, rest);
        const std::int32_t shared = set_cardinality(set_intersect(common, window, rest));
        // With no shared input the window is fully independent of the rest, so the search stops
        // there.
        if (shared == 0) {
            best_start = start;
            break;
        }
        // common is reused as scratch space, which works because shared has already been counted.
        const std::int32_t own = set_cardinality(set_minus(common, window, rest));
        // The strict comparison keeps the earliest window among equal scores.
        if (shared - own < best) {
            best = shared - own;
            best_start = start;
        }
    }
    set_free(window);
    set_free(rest);
    set_free(common);
    return extract_terms(cover, best_start, size, p);
}

std::vector<set_family*> eqi_split(set_family*& cover, std::int32_t size, std::int32_t nodes,
                                   std::int32_t p) {
    const bool verbose = crelo1_options().verbose_trace != 0;
    // The sort replaces the cover, and the reference parameter passes the new pointer back to the
    // caller.
    cover = sf_sorted(cover, order_size_descending);
    if (verbose) {
        std::printf("eqi_split F sorted:\n");
        trace_cover(cover);
    }
    std::vector<set_family*> windows;
    // The parent's terms that read the nodes are not in cover yet: 20 terms less two windows of 8
    // leave 4, and insert_node later brings that to 6.
    for (std::int32_t k = 0; k < nodes && cover->count >= 2; ++k) {
        // The last window may ask for more terms than are left, so the size is capped.
        windows.push_back(best_term_window(cover, std::min(size, cover->count), p));
        if (verbose) {
            std::printf("eqi_split F partitioned:\n");
            trace_cover(cover);
            std::printf("eqi_split T[%d] partitioned:\n", static_cast<int>(k));
            trace_cover(windows.back());
        }
    }
    return windows;
}

bool split_equations(minimiser_pla& pla, int maxpt, int minpt) {
    const cube_desc& cd = cube_desc_state();
    // The output must be the only multiple-valued variable, because the layout code treats every
    // other variable as a two-part input.
    if (cd.output_var < 0 || cd.mv_var_count != 1) {
        std::printf("Can only split on a Boolean PLA.\n");
        std::fflush(stdout);
        return false;
    }
    const auto ov = static_cast<std::size_t>(cd.output_var);
    set full = set_assign(new_cube(), cd.full_cube);
    set_family* F = sf_create(pla.F->count, cd.size);
    std::vector<split_node> nodes;  // newest first
    for (std::int32_t i = 0; i < cd.var_size[ov]; ++i) {
        const std::int32_t p = cd.var_first[ov] + i;
        // T is a cover for this output alone, so a term shared by several outputs is repeated in
        // each of them.
        set_family* T = output_uncofactor(output_cofactor(pla.F, p), p);
        if (T->count > maxpt) {
            std::int32_t count = 0;
            const std::int32_t size = choose_split_size(T->count, maxpt, minpt, count);
            // eqi_split shrinks T as it goes, so what is appended to F below is only the part that
            // stays with the parent.
            for (set_family* window : eqi_split(T, size, count, p))
                nodes.insert(nodes.begin(), split_node{p, window});
        }
        F = sf_append(F, T);
    }
    // Released after the loop, since each output is cut from the old cover.
    sf_release(pla.F);
    pla.F = F;
    // The covers stay in the phase they were read in, so a negative output
    // keeps its phase (every output is positive when the PLA has none).
    if (pla.phase == nullptr) {
        // pla takes over the all-positive set here; in the other branch it is not needed and is
        // freed.
        pla.phase = full;
    } else {
        set_free(full);
    }
    // The new F must already be in pla, because the rebuild widens pla.F and adds the node terms
    // to it.
    if (!nodes.empty()) rebuild_with_nodes(pla, nodes);
    // insert_node copied the terms into the ON-set, so the node covers are still owned by this
    // list.
    for (split_node& node : nodes) sf_release(node.cover);
    return true;
}
