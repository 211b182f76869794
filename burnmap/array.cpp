// burnmap/array.cpp: the fuse array: initial states, the fuse list's
// decisions, and the terms of the PLA programmed into the arrays.
//
// A PAL row is programmed by blowing all its fuses and then leaving
// intact, for every literal of the term, the fuse of the literal's line:
// the true line (posoff) of the column's input source for '1', the
// complement line (negoff) for '0'. An unused row stays all intact, which
// is constant false. An FPLA term takes one row of the AND part, shared by
// every term with the same input part, and connects the row to each output
// it drives through the OR fuse of the output's column.
#include "array.h"

#include <algorithm>

#include "eqnutil.h"
#include "mach.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "platform.h"
#include "run.h"
#include "steps.h"

namespace {

constexpr const char* module_name = "array";
#define ARRAY_CHECK(cond) SUITE_CHECK(cond, module_name)

// Fuses the mapping derives from the device record lie inside the device.
void put(burnmap_run& run, std::int32_t n, bool blown) { ARRAY_CHECK(run.fuse_map.set(n, blown)); }

void put_range(burnmap_run& run, std::int32_t first, std::int32_t count, bool blown) {
    for (std::int32_t k = 0; k < count; ++k) put(run, first + k, blown);
}

std::int32_t fuse_number(const burnmap_run& run, int ref) {
    ARRAY_CHECK(ref >= 0 && ref < static_cast<int>(run.model.fuses.size()));
    return run.model.fuses[static_cast<std::size_t>(ref)].num;
}

int pterm(const PT& pt, int k) {
    const int counts[4] = {pt.pterm0, pt.pterm1, pt.pterm2, pt.pterm3};
    return counts[k];
}

const pla_signal& out_signal(const burnmap_run& run, int column) {
    return (*run.p->out_signals)[static_cast<std::size_t>(column)];
}
const pla_signal& in_signal(const burnmap_run& run, int column) {
    return (*run.p->in_signals)[static_cast<std::size_t>(column)];
}
char phase_of(const burnmap_run& run, int column) {
    return run.phase[static_cast<std::size_t>(column)];
}

void write_signature(burnmap_run& run, const PARR& a) {
    std::optional<std::string>& text = run.options.signature;
    if (!text) return;
    const int chars = static_cast<int>((a.endfuse - a.stfuse + 1) / 8);
    if (static_cast<int>(text->size()) > chars) {
        msg_report(msg_warning, 5057, "Only the first %d signature chars will be programmed\n",
                   chars);
        text->resize(static_cast<std::size_t>(chars));
    }
    // Most significant bit first.
    for (int i = 0; i < static_cast<int>(text->size()); ++i) {
        const auto c = static_cast<unsigned char>((*text)[static_cast<std::size_t>(i)]);
        for (int k = 0; k < 8; ++k) put(run, a.stfuse + 8 * i + 7 - k, (c >> k & 1) != 0);
    }
}

// The row of an FPLA that is always false (intact) or always true (blown),
// taken from sub-block 0 on first use.
std::int32_t constant_row(burnmap_run& run, PARR& a, bool always_true) {
    int& row = always_true ? run.fpla_true_row : run.fpla_false_row;
    if (row < 0) {
        if (a.blkused[0] >= a.blkterms)
            msg_report(msg_fatal, 5059, "Too many terms used, %d max; try group reduction\n",
                       a.numPT);
        row = a.blkused[0]++;
        put_range(run, a.stfuse + row * a.inc, a.andinc, always_true);
    }
    return a.stfuse + row * a.inc;
}

// Writes a fuse-list record that stands for a whole row into the array,
// then leaves it unprogrammed so that it is not written again as a fuse.
void expand_row(burnmap_run& run, int ref, int array) {
    if (ref < 0) return;
    fuse_record& f = run.model.fuses[static_cast<std::size_t>(ref)];
    if (f.state == fuse_UNPROGRAMMED) return;
    ARRAY_CHECK(array >= 0 && array < static_cast<int>(run.model.arrays.size()));
    PARR& a = run.model.arrays[static_cast<std::size_t>(array)];
    switch (a.artyp) {
    case artyp_PAL:
    case artyp_WEIRD: put_range(run, f.num, a.inc, f.state == fuse_BLOWN); break;
    case artyp_FPLA:
        // The record names the output's OR column; the constant comes from
        // the shared row.
        put(run, constant_row(run, a, f.state == fuse_BLOWN) + f.num, false);
        break;
    default: break;
    }
    f.state = fuse_UNPROGRAMMED;
}

// The feedback record of each input column, -1 for none.
std::vector<int> records_of_inputs(const burnmap_run& run) {
    std::vector<int> owner(static_cast<std::size_t>(run.p->inputs), -1);
    const auto& fbs = run.lists.feedbacks;
    for (int r = 0; r < static_cast<int>(fbs.size()); ++r) {
        for (int c : fbs[static_cast<std::size_t>(r)].col) {
            if (c >= 0 && c < run.p->inputs) owner[static_cast<std::size_t>(c)] = r;
        }
    }
    return owner;
}

// MACH devices: the route of an inverted ('-') signal's input reads the
// register the other way round on these paths.
bool mach_lines_turned(const burnmap_run& run, int column, const mach_route& route) {
    const pla& p = *run.p;
    const pla_signal& in = in_signal(run, column);
    if (pin_polarity(p, in.name) != pla_pol_minus) return false;
    switch (in.ext) {
    case pla_ext_fb: return true;
    case pla_ext_d: {
        const int r = signal_of_pin(run.lists, pin_of_name(p, in.name) - 1);
        const int main =
            r >= 0 ? run.lists.outputs[static_cast<std::size_t>(r)].slot[slot_main] : -1;
        return main < 0 || out_signal(run, main).ext == pla_ext_none;
    }
    case pla_ext_none:
    case pla_ext_pin: return route.kind == 1;
    default: return route.kind == 0;
    }
}

// Programs term t into the row that begins at `first`, `width` fuses wide;
// on a MACH device the row belongs to block `block`.
void program_row(burnmap_run& run, std::int32_t first, int width, int t,
                 const std::vector<int>& owner, int block) {
    const pla& p = *run.p;
    put_range(run, first, width, true);
    for (int i = 0; i < p.inputs; ++i) {
        const char c = in_at(p, t, i);
        if (!is_literal(c)) continue;
        IN* src = nullptr;
        bool turned = false;
        if (run.model.fam.fam_mach) {
            if (const mach_route* route = mach_route_to(run, i, block)) {
                src = mach_route_input(run, *route);
                turned = mach_lines_turned(run, i, *route);
            } else {
                mach_unrouted(run, i, block);
            }
        } else if (i < static_cast<int>(run.map.input_source.size())) {
            src = run.map.input_source[static_cast<std::size_t>(i)];
            const int r = owner[static_cast<std::size_t>(i)];
            turned = r >= 0 && run.lists.feedbacks[static_cast<std::size_t>(r)].fb_mark == 1;
        }
        if (src == nullptr) continue;
        int true_line = src->posoff, complement_line = src->negoff;
        if (turned) std::swap(true_line, complement_line);
        const std::string& name = in_signal(run, i).name;
        if (c == '1') {
            if (true_line < 0) {
                msg_report(msg_logical, 5063, "Input %s has no 'uncomplemented' array connection\n",
                           name.c_str());
            } else {
                put(run, first + true_line, false);
            }
        } else if (complement_line < 0) {
            msg_report(msg_logical, 5064, "Input %s has no 'complement' array connection\n",
                       name.c_str());
        } else {
            put(run, first + complement_line, false);
        }
    }
}

// The E1800 quadrant of a pin (0 none); .FB and .Q inputs reach further.
int e1800_quadrant(int pin, bool register_feedback) {
    struct range {
        int from, to, quadrant;
    };
    static constexpr range pins[] = {{2, 9, 1}, {27, 34, 2}, {36, 43, 3}, {61, 68, 4}};
    static constexpr range feedback[] = {{10, 13, 1}, {23, 26, 2}, {44, 47, 3}, {57, 60, 4}};
    for (const range& r : pins) {
        if (pin >= r.from && pin <= r.to) return r.quadrant;
    }
    if (register_feedback) {
        for (const range& r : feedback) {
            if (pin >= r.from && pin <= r.to) return r.quadrant;
        }
    }
    return 0;
}

// E1800: Logical Error 5065 for each input of term t from another quadrant.
bool term_leaves_quadrant(burnmap_run& run, int t, int quadrant) {
    const pla& p = *run.p;
    bool leaves = false;
    for (int i = 0; i < p.inputs; ++i) {
        if (!is_literal(in_at(p, t, i))) continue;
        const pla_signal& in = in_signal(run, i);
        const int q =
            e1800_quadrant(pin_of_name(p, in.name), in.ext == pla_ext_fb || in.ext == pla_ext_q);
        if (q == 0 || q == quadrant) continue;
        msg_report(msg_logical, 5065, "Local feedback %s%s can't be used in quadrant %d\n",
                   in.name.c_str(), ext_text(in.ext), quadrant);
        leaves = true;
    }
    return leaves;
}

// P3081: the row of a non-OE output also connects the output's own line.
void p3081_output_line(burnmap_run& run, const PARR& a, std::int32_t first, int column) {
    const pla_signal& cs = out_signal(run, column);
    if (cs.ext == pla_ext_oe) return;
    int first_output = 0;
    for (int n = 1; n <= run.model.pin_count && first_output == 0; ++n) {
        const int t = run.model.sig(n)->pinty;
        if (t == pinty_OUTPUT || t == pinty_INOUT) first_output = n;
    }
    const int d = cs.pin - first_output;
    const bool registered = cs.ext == pla_ext_d || cs.ext == pla_ext_t || cs.ext == pla_ext_reg;
    put(run, first + (a.andinc - 1) + (registered ? 8 : 16) - d, false);
}

struct term_group {
    std::int32_t first;
    int rows;
};

// Places the column's terms of one class into consecutive rows of its
// groups; returns the terms placed. `regional`: only regional terms, else
// only local ones (every term is local outside the P5000 family).
int place_terms(burnmap_run& run, int a, int column, const std::vector<term_group>& groups,
                bool regional, const std::vector<int>& owner) {
    const pla& p = *run.p;
    const device_model& m = run.model;
    const int block = m.fam.fam_mach ? mach_output_block(run, column) : 0;
    const PARR& arr = m.arrays[static_cast<std::size_t>(a)];
    const std::vector<int>& classes = run.output_term_classes[static_cast<std::size_t>(column)];
    const char ph = phase_of(run, column);
    std::size_t k = 0;
    int used = 0, placed = 0, entry = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_at(p, t, column), ph)) continue;
        const int cls =
            entry < static_cast<int>(classes.size()) ? classes[static_cast<std::size_t>(entry)] : 0;
        ++entry;
        if (regional ? cls != 1 : (m.fam.fam_p5000 && cls == 1)) continue;
        while (k < groups.size() && used >= groups[k].rows) {
            ++k;
            used = 0;
        }
        if (k >= groups.size()) {
            const pla_signal& cs = out_signal(run, column);
            msg_report(msg_internal, 5058, "Too many product terms on pin %s",
                       (cs.name + ext_text(cs.ext)).c_str());
            return placed;
        }
        const std::int32_t row = groups[k].first + static_cast<std::int32_t>(used) * arr.inc;
        if (!regional && m.fam.fam_e1800 && term_leaves_quadrant(run, t, a + 1)) {
            // The row keeps its state; the term still takes it.
        } else {
            program_row(run, row, arr.inc, t, owner, block);
            if (!regional && m.fam.fam_p3081) p3081_output_line(run, arr, row, column);
        }
        ++used;
        ++placed;
    }
    return placed;
}

void program_pal(burnmap_run& run, int a) {
    const pla& p = *run.p;
    const std::vector<int> owner = records_of_inputs(run);
    bool first_column = true;
    std::int32_t previous_first = 0;
    for (int c = 0; c < p.outputs; ++c) {
        const PT* pt = run.map.term_target[static_cast<std::size_t>(c)];
        if (pt == nullptr) continue;
        if (pt->ARRidx == a) {
            std::vector<term_group> groups;
            for (int k = 0; k < pt->groups && k < 4; ++k)
                groups.push_back({fuse_number(run, pt->stfuse[k]), pterm(*pt, k)});
            const std::int32_t first = fuse_number(run, pt->stfuse[0]);
            // Two columns sharing one group count its terms once.
            const bool counts = first_column || first != previous_first;
            const int placed = place_terms(run, a, c, groups, false, owner);
            if (counts) run.terms_used += placed;
            previous_first = first;
            first_column = false;
        } else if (pt->ARRidx2 == a && run.model.fam.fam_p5000) {
            std::vector<term_group> groups;
            for (int k = 0; k < pt->split && k < 4; ++k) {
                groups.push_back({fuse_number(run, pt->split_fuse[k]), pt->split_pterm[k]});
            }
            run.terms_used += place_terms(run, a, c, groups, true, owner);
        }
    }
}

void program_fpla(burnmap_run& run, int a) {
    const pla& p = *run.p;
    device_model& m = run.model;
    PARR& arr = m.arrays[static_cast<std::size_t>(a)];
    const std::vector<int> owner = records_of_inputs(run);
    const bool masks =
        m.fam.fam_fmapl && run.map.term_masks.size() == static_cast<std::size_t>(p.terms);
    auto mask_of = [&](int t) {
        return masks ? run.map.term_masks[static_cast<std::size_t>(t)] : 0;
    };
    // A term shares the row of the first earlier term with its input part.
    std::vector<int> row_of(static_cast<std::size_t>(p.terms), -1),
        canon(static_cast<std::size_t>(p.terms));
    for (int t = 0; t < p.terms; ++t) {
        canon[static_cast<std::size_t>(t)] = t;
        for (int e = 0; e < t; ++e) {
            if (p.in_plane[static_cast<std::size_t>(e)] ==
                    p.in_plane[static_cast<std::size_t>(t)] &&
                mask_of(e) == mask_of(t)) {
                canon[static_cast<std::size_t>(t)] = e;
                break;
            }
        }
    }
    for (int t = 0; t < p.terms; ++t) {
        const int b = mask_of(t);
        ARRAY_CHECK(b >= 0 && b < m.sub_blocks);
        int& row = row_of[static_cast<std::size_t>(canon[static_cast<std::size_t>(t)])];
        for (int c = 0; c < p.outputs; ++c) {
            const PT* pt = run.map.term_target[static_cast<std::size_t>(c)];
            if (pt == nullptr || pt->ARRidx != a || !output_is(out_at(p, t, c), phase_of(run, c)))
                continue;
            if (row < 0) {
                if (arr.blkused[b] >= arr.blkterms) {
                    msg_report(msg_fatal, 5059,
                               "Too many terms used, %d max; try group reduction\n", arr.numPT);
                }
                row = b * arr.blkterms + arr.blkused[b]++;
                program_row(run, arr.stfuse + row * arr.inc, arr.andinc, t, owner, 0);
            }
            put(run, arr.stfuse + row * arr.inc + fuse_number(run, pt->stfuse[0]), false);
        }
    }
    for (int b = 0; b < m.sub_blocks; ++b) {
        run.terms_used += arr.blkused[b];
        if (run.options.powerup_blown != 0) continue;
        // -config ptintact: the rows left over are cut off every output.
        for (int r = arr.blkused[b]; r < arr.blkterms; ++r) {
            put_range(run, arr.stfuse + (b * arr.blkterms + r) * arr.inc + arr.andinc,
                      arr.inc - arr.andinc, false);
        }
    }
}

// The formats 82 and 83 write one byte per word and 16-bit addresses.
void check_prom_format(int format, int width, int words) {
    if (format != 82 && format != 83) return;
    if (width > 8) {
        msg_report(msg_command_line, 5061, "Invalid output type for PROM %d\n", format);
    } else if (words > 0x10000) {
        msg_report(msg_command_line, 5061,
                   "Invalid output type for PROM %d: more than 64K bytes, use 87 or 88\n", format);
    } else {
        return;
    }
    // No load file is written in a format that would lose data.
    msg_close();
    platform_exit(2);
}

// A set of addresses: address a is bit a % 32 of word a / 32.
using address_set = std::vector<std::uint32_t>;

void program_prom(burnmap_run& run, int a) {
    const pla& p = *run.p;
    const device_model& m = run.model;
    const PARR& arr = m.arrays[static_cast<std::size_t>(a)];
    const int width = arr.inc, words = arr.numPT;
    if (width > 16) msg_report(msg_internal, 5060, "Too many bits in PROM word");
    check_prom_format(run.options.format_code, width, words);
    prom_table& table = run.prom;
    table.width = width;
    table.words = words;
    const std::size_t vector_words = static_cast<std::size_t>((words + 31) / 32);
    table.bits.assign(static_cast<std::size_t>(width), address_set(vector_words, ~0u));

    // The addresses of an input's pattern: those with the bit of its
    // weight (its source's true column) set, or clear.
    auto pattern = [&](int weight, bool set) {
        address_set s(vector_words, 0u);
        for (int addr = 0; addr < words; ++addr) {
            if (((addr & weight) != 0) == set)
                s[static_cast<std::size_t>(addr / 32)] |= 1u << (addr % 32);
        }
        return s;
    };
    std::vector<address_set> patterns[2];
    patterns[0].resize(static_cast<std::size_t>(p.inputs));
    patterns[1].resize(static_cast<std::size_t>(p.inputs));

    // The addresses at which each term is true: the AND of its inputs' patterns.
    std::vector<address_set> term_true(static_cast<std::size_t>(p.terms),
                                       address_set(vector_words, ~0u));
    for (int t = 0; t < p.terms; ++t) {
        address_set& set = term_true[static_cast<std::size_t>(t)];
        for (int i = 0; i < p.inputs; ++i) {
            const char c = in_at(p, t, i);
            const IN* src = i < static_cast<int>(run.map.input_source.size())
                                ? run.map.input_source[static_cast<std::size_t>(i)]
                                : nullptr;
            if (!is_literal(c) || src == nullptr || src->posoff <= 0) continue;
            address_set& pat = patterns[c == '1' ? 1 : 0][static_cast<std::size_t>(i)];
            if (pat.empty()) pat = pattern(src->posoff, c == '1');
            for (std::size_t w = 0; w < vector_words; ++w) set[w] &= pat[w];
        }
    }
    for (int c = 0; c < p.outputs; ++c) {
        const PT* pt = run.map.term_target[static_cast<std::size_t>(c)];
        const pla_signal& cs = out_signal(run, c);
        // A word bit is the pin's level: the column's terms in its phase,
        // inverted for a '-' column programmed as written, or for a plain
        // column programmed complemented (a '-' column programmed
        // complemented gives the level as it stands).
        const bool invert = (cs.polarity == pla_pol_minus) != (phase_of(run, c) == '0');
        if (pt == nullptr) {
            // A constant output gives its data bit the constant's level;
            // others keep theirs.
            const int kind = equation_kind(p, c, phase_of(run, c));
            if (kind != 1 && kind != 2) continue;
            const SIG* s = m.sig(cs.pin);
            if (s == nullptr || s->out == nullptr || s->out->pt == nullptr ||
                s->out->pt->stfuse[0] < 0)
                continue;
            const int bit = fuse_number(run, s->out->pt->stfuse[0]);
            const bool high = (kind == 1) != invert;
            if (bit >= 0 && bit < width)
                std::fill(table.bits[static_cast<std::size_t>(bit)].begin(),
                          table.bits[static_cast<std::size_t>(bit)].end(), high ? ~0u : 0u);
            continue;
        }
        const int bit = fuse_number(run, pt->stfuse[0]);
        ARRAY_CHECK(bit >= 0 && bit < width);
        address_set value(vector_words, 0u);
        for (int t = 0; t < p.terms; ++t) {
            if (!output_is(out_at(p, t, c), phase_of(run, c))) continue;
            const address_set& set = term_true[static_cast<std::size_t>(t)];
            for (std::size_t w = 0; w < vector_words; ++w) value[w] |= set[w];
        }
        if (invert) {
            for (std::uint32_t& w : value) w = ~w;
        }
        // Only the PROM's own addresses take the output; the rest of the
        // table's last word stays as it was.
        address_set& out = table.bits[static_cast<std::size_t>(bit)];
        for (std::size_t w = 0; w < vector_words; ++w) {
            const int first = static_cast<int>(w) * 32;
            const std::uint32_t own = words - first >= 32 ? ~0u : (1u << (words - first)) - 1u;
            out[w] = (out[w] & ~own) | (value[w] & own);
        }
    }
    // Addresses the device's input pins cannot reach hold 0.
    std::int64_t highest = 0;
    for (int n = 1; n <= m.pin_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.pinty == pinty_INPUT && s.in != nullptr && s.in->posoff > 0) highest += s.in->posoff;
    }
    for (std::int64_t addr = highest + 1; addr < words; ++addr) {
        for (int bit = 0; bit < width; ++bit) table.put(bit, static_cast<int>(addr), false);
    }
}

}  // namespace

void fuse_array_build(burnmap_run& run) {
    const device_model& m = run.model;
    fuse_bits& f = run.fuse_map;
    f.count = m.total_fuses;
    f.bytes.assign(static_cast<std::size_t>(m.total_fuses / 8 + 1), 0);
    for (const PARR& a : m.arrays) {
        const std::int32_t size = a.endfuse - a.stfuse + 1;
        switch (a.artyp) {
        case artyp_FPLA:
            for (int r = 0; r < a.numPT; ++r)
                put_range(run, a.stfuse + r * a.inc + a.andinc, a.inc - a.andinc, true);
            break;
        case artyp_ARCH1: put_range(run, a.stfuse, size, true); break;
        case artyp_TURBO: put_range(run, a.stfuse, size, run.options.turbo != 0); break;
        case artyp_MISER: put_range(run, a.stfuse, size, run.options.miser != 0); break;
        case artyp_SIGN: write_signature(run, a); break;
        default: break;
        }
    }
}

void fuse_list_apply(burnmap_run& run) {
    device_model& m = run.model;
    run.fpla_false_row = run.fpla_true_row = -1;
    if (m.fam.fam_mach && run.options.powerup_blown != 0) mach_unused_defaults(run);
    for (int n = 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.out == nullptr) continue;
        if (const PT* pt = s.out->pt; pt != nullptr && pt->trmtyp != term_PIN) {
            expand_row(run, pt->stfuse[0], pt->ARRidx);
            if (pt->trmtyp == term_XOR && pt->xorpt != nullptr) {
                const PT& x = *pt->xorpt;
                const std::int32_t first = x.stfuse[0] >= 0 ? fuse_number(run, x.stfuse[0]) : 0;
                expand_row(run, x.stfuse[0], pt->ARRidx);
                // A T register on a D cell: the operand row reads its own feedback.
                if (x.altpin0 >= 1 && x.stfuse[0] >= 0) put(run, first + x.altpin0, false);
            }
        }
        if (const ENA* ena = s.out->ena) {
            switch (ena->enatyp) {
            case ena_PAL:
            case ena_FPLA:
            case ena_PINTerm:
            case ena_PINOff:
                ARRAY_CHECK(ena->enaPT != nullptr);
                expand_row(run, ena->enaPT->stfuse[0], ena->enaPT->ARRidx);
                break;
            case ena_FUSE:
            case ena_PIN:
            case 7: break;
            default: ARRAY_CHECK(!"enable type");
            }
        }
    }
    for (int n = 1; n <= m.signal_count; ++n) {
        const SIG& s = *m.sig(n);
        if (s.pinty != pinty_SMUX || s.mux == nullptr || s.mux->fuse1 < 0) continue;
        fuse_record& f1 = m.fuses[static_cast<std::size_t>(s.mux->fuse1)];
        if (f1.state != fuse_UNPROGRAMMED) continue;
        f1.state = (s.mux->SELdf & 1) != 0 ? fuse_BLOWN : fuse_INTACT;
        if (s.mux->fuse2 >= 0) {
            m.fuses[static_cast<std::size_t>(s.mux->fuse2)].state =
                (s.mux->SELdf & 2) != 0 ? fuse_BLOWN : fuse_INTACT;
        }
    }
    for (const fuse_record& f : m.fuses) {
        if (f.state != fuse_UNPROGRAMMED) put(run, f.num, f.state == fuse_BLOWN);
    }
}

void arrays_program(burnmap_run& run) {
    for (int a = 0; a < static_cast<int>(run.model.arrays.size()); ++a) {
        switch (run.model.arrays[static_cast<std::size_t>(a)].artyp) {
        case artyp_PROM: program_prom(run, a); break;
        case artyp_PAL:
        case artyp_WEIRD: program_pal(run, a); break;
        case artyp_FPLA: program_fpla(run, a); break;
        case artyp_ARCH0:
        case artyp_ARCH1:
        case artyp_TURBO:
        case artyp_MISER:
        case artyp_SIGN: break;
        default: ARRAY_CHECK(!"array type");
        }
    }
}

void prom_to_fuses(burnmap_run& run) {
    const prom_table& t = run.prom;
    for (int addr = 0; addr < t.words; ++addr) {
        for (int bit = t.width - 1; bit >= 0; --bit) {
            put(run, addr * t.width + (t.width - 1 - bit), !t.get(bit, addr));
        }
    }
}

void fuse_record_write(burnmap_run& run, int record, int array, int count) {
    if (record < 0 || array < 0 || array >= static_cast<int>(run.model.arrays.size())) return;
    const fuse_record& f = run.model.fuses[static_cast<std::size_t>(record)];
    const PARR& a = run.model.arrays[static_cast<std::size_t>(array)];
    if (f.state == fuse_UNPROGRAMMED || a.artyp != artyp_PAL) return;
    put_range(run, f.num, count * a.inc, f.state == fuse_BLOWN);
}

void fuse_array_release(burnmap_run& run) { run.fuse_map = fuse_bits{}; }

void prom_table_release(burnmap_run& run) { run.prom = prom_table{}; }
