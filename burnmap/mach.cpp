// burnmap/mach.cpp: MACH devices: the fitter map's switch-matrix and
// steering sections, the default switch matrix, the routes of the input
// columns into the blocks, the reset/preset swap of P29M and MACH215
// devices, the defaults of unused macrocells and the report's
// switch-matrix page.
#include "mach.h"

#include <cctype>
#include <climits>
#include <cstdarg>

#include "architec.h"
#include "array.h"
#include "eqnutil.h"
#include "fusemap.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "platform.h"
#include "run.h"
#include "steps.h"

namespace {

constexpr const char* module_name = "mach";
#define MACH_CHECK(cond) SUITE_CHECK(cond, module_name)

std::size_t at(int i) { return static_cast<std::size_t>(i); }

const pla_signal& in_signal(const burnmap_run& run, int column) {
    return (*run.p->in_signals)[at(column)];
}

const char* pin_or_node(const burnmap_run& run, int n) {
    return n <= run.model.pin_count ? "pin" : "node";
}

void set_state(burnmap_run& run, std::int32_t fuse, bool blown) {
    const int ref = fuse_find_or_add(run.model, fuse);
    run.model.fuses[at(ref)].state = blown ? fuse_BLOWN : fuse_INTACT;
}

// Select or steering fuses for code k: fuse i blown where bit i of k is 1.
template <typename Fuses>
void program_code(burnmap_run& run, const Fuses& fuses, int count, int k) {
    for (int i = 0; i < count; ++i) set_state(run, fuses[at(i)], (k >> i & 1) != 0);
}

// ---- Reading the map -------------------------------------------------------------

// The map's fields as formatted input reads them: a tag is up to two
// characters other than blanks, a number an optional sign and digits.
// Anything else, and the end of the file inside a record, is Fatal Error
// 5077 naming the map and the line it was met on.
class map_reader {
public:
    map_reader(std::FILE* f, const std::string& name) : f_(f), name_(name) { c_ = std::fgetc(f_); }

    // The header of a section: its tag and its record count.
    int header(const char* tag) {
        skip_blanks();
        std::string found;
        while (found.size() < 2 && c_ != EOF && !is_blank(c_)) {
            found += static_cast<char>(c_);
            next();
        }
        if (found.empty()) fail("the file ends where the %s section belongs", tag);
        if (found != tag) fail("'%s' where the tag %s belongs", found.c_str(), tag);
        what_ = std::string("the record count of the ") + tag + " section";
        const int count = number();
        if (count < 0) fail("the %s section's record count %d is below 0", tag, count);
        return count;
    }

    // Names the field read next, for the messages.
    void field(const char* name, const char* section, int record, int count) {
        what_ = std::string("the ") + name + " of " + section + " record " +
                std::to_string(record + 1) + " of " + std::to_string(count);
    }

    int number() {
        skip_blanks();
        if (c_ == EOF) fail("the file ends where %s belongs", what_.c_str());
        std::string text;
        if (c_ == '-' || c_ == '+') {
            text += static_cast<char>(c_);
            next();
        }
        long long value = 0;
        bool digits = false;
        while (c_ != EOF && std::isdigit(c_) != 0) {
            digits = true;
            text += static_cast<char>(c_);
            value = value * 10 + (c_ - '0');
            if (value > INT_MAX)
                fail("the number %s... of %s is too large", text.c_str(), what_.c_str());
            next();
        }
        if (!digits) {
            if (c_ != EOF && !is_blank(c_)) text += static_cast<char>(c_);
            if (text.empty()) fail("the file ends where %s belongs", what_.c_str());
            fail("'%s' where %s, a number, belongs", text.c_str(), what_.c_str());
        }
        return static_cast<int>(text[0] == '-' ? -value : value);
    }

private:
    std::FILE* f_;
    const std::string& name_;
    int c_ = EOF;
    int line_ = 1;
    int last_line_ = 1;  ///< the line of the last character other than a blank
    std::string what_;

    static bool is_blank(int c) { return std::isspace(c) != 0; }

    void next() {
        if (!is_blank(c_)) last_line_ = line_;
        if (c_ == '\n') ++line_;
        c_ = std::fgetc(f_);
    }
    void skip_blanks() {
        while (c_ != EOF && is_blank(c_)) next();
    }

    [[gnu::format(printf, 2, 3)]] [[noreturn]] void fail(const char* format, ...) {
        char text[300];
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // The end of the file is met on the last line that holds anything.
        const int line = c_ == EOF ? last_line_ : line_;
        msg_report(msg_fatal, 5077, "Fitter map '%s', line %d: %s\n", name_.c_str(), line, text);
        platform_exit(2);  // not reached: the fatal message ends the run
    }
};

// ---- The switch-matrix section ---------------------------------------------------

[[noreturn]] void invalid_input(int block, int plb, int input) {
    msg_report(msg_fatal, 5126, "Invalid switch matrix input: Block %d, PLB %d, IN %d\n", block,
               plb, input);
    platform_exit(2);
}

// The feedback record that input `input` carries: the one of its parent
// pin; of two on that pin the second when the first's signal is listed as
// the other kind of signal (a pin for a node input, a node for a pin).
int feedback_of_input(const burnmap_run& run, int input) {
    const device_model& m = run.model;
    const int pin = m.sig(input)->parent;
    int fb = -1;
    if (pin >= 1) {
        int two[2];
        feedbacks_of_pin(run.lists, pin, two);
        if (two[1] >= 0) {
            const feedback_record& first = run.lists.feedbacks[at(two[0])];
            int kind = 0;
            (void)list_of_name(*run.p, in_signal(run, first.first).name, kind);
            const bool node = m.is_node(input);
            fb = (kind == 1 && node) || (kind == 2 && !node) ? two[1] : two[0];
        } else {
            fb = feedback_of_pin(run.lists, pin - 1);
        }
    }
    if (fb < 0) {
        msg_report(msg_fatal, 5127,
                   "Device file error: pin %d is incorrect parent pin of node %d\n", pin, input);
    }
    return fb;
}

// P29M and MACH215: an inverted ('-') signal fed back through a path that
// reads its register the other way round takes its preset terms as reset
// terms and its reset terms as preset terms, once.
void reset_preset_swap(burnmap_run& run, const feedback_record& fb, int column, int kind) {
    pla& p = *run.p;
    const pla_signal& in = in_signal(run, column);
    if (pin_polarity(p, in.name) != pla_pol_minus) return;
    const int r = signal_of_pin(run.lists, fb.pin - 1);
    if (r < 0) return;
    output_signal& record = run.lists.outputs[at(r)];
    const int main = record.slot[slot_main];
    const bool plain_main = main < 0 || (*p.out_signals)[at(main)].ext == pla_ext_none;
    const int ext = in.ext;
    const bool applies = ext == pla_ext_fb || (ext == pla_ext_d && plain_main) ||
                         ((ext == pla_ext_none || ext == pla_ext_pin) && kind == 1) ||
                         (ext != pla_ext_none && ext != pla_ext_pin && ext != pla_ext_fb &&
                          ext != pla_ext_d && kind == 0);
    int& swapped = run.mach.swapped[at(r)];
    if (!applies || swapped != 0) return;
    swapped = 1;
    swap_preset_reset(p, record);
    const std::string& name =
        record.listkind == 1 ? p.pin_signals[at(record.listidx)].name : in.name;
    msg_report(msg_warning, 5132, "swapping RESET and PRESET terms of signal %s.\n", name.c_str());
}

// The route of one SM record, given to the input column of the feedback
// record that it carries.
void add_route(burnmap_run& run, int input, const device_block_entry& plb, int block) {
    const int r = feedback_of_input(run, input);
    const feedback_record& fb = run.lists.feedbacks[at(r)];
    const std::string& name = in_signal(run, fb.first).name;
    const int kind = run.model.is_node(input) ? 1 : 0;
    const mach_route route{block, plb.block_node, kind};
    const int P = fb.col[0], O = fb.col[1], Q = fb.col[2];
    int column = -1;
    bool swap = false;
    if (P >= 0 && Q >= 0) {
        if (O >= 0) {
            msg_report(msg_logical, 5036, "OR feedback is not allowed on %s pin %d\n", name.c_str(),
                       fb.pin);
        }
        column = kind == 1 ? Q : P;
        swap = kind == 1;
    } else if (O >= 0 && P >= 0) {
        column = kind == 1 ? O : P;
    } else if (O >= 0 && Q >= 0) {
        msg_report(msg_logical, 5039, "Too many feedbacks are used on %s pin %d\n", name.c_str(),
                   fb.pin);
        return;
    } else {
        column = Q >= 0 ? Q : P >= 0 ? P : O;
        swap = Q >= 0;
    }
    if (column < 0) return;
    run.mach.routes[at(column)].push_back(route);
    if (swap && run.model.fam.fam_p29m) reset_preset_swap(run, fb, column, kind);
}

// Reads the SM section; the result tells, per block and PLB, whether the
// map chose its input.
std::vector<std::vector<bool>> read_sm_section(burnmap_run& run, map_reader& in) {
    device_model& m = run.model;
    const int count = in.header("SM");
    run.mach.routes.assign(at(run.p->inputs), {});
    std::vector<std::vector<bool>> by_map;
    for (const device_block& b : m.blocks) by_map.emplace_back(b.entries.size(), false);
    for (int i = 0; i < count; ++i) {
        in.field("block", "SM", i, count);
        const int block = in.number();
        in.field("PLB", "SM", i, count);
        const int plb = in.number();
        in.field("input", "SM", i, count);
        const int input = in.number();
        if (block < 0 || at(block) >= m.blocks.size()) invalid_input(block, plb, input);
        device_block& b = m.blocks[at(block)];
        if (plb < 0 || at(plb) >= b.entries.size()) invalid_input(block, plb, input);
        device_block_entry& e = b.entries[at(plb)];
        if (input < 1 || input > m.signal_count) invalid_input(block, plb, input);
        int k = 0;
        while (at(k) < e.choices.size() && e.choices[at(k)] != input) ++k;
        if (at(k) == e.choices.size()) invalid_input(block, plb, input);
        // A PLB carries one input: a route already given through it stays true.
        if (by_map[at(block)][at(plb)] && e.chosen != k + 1) {
            msg_report(msg_fatal, 5126,
                       "Invalid switch matrix input: Block %d, PLB %d, IN %d: the PLB takes IN "
                       "%d already\n",
                       block, plb, input, e.choices[at(e.chosen - 1)]);
        }
        e.chosen = static_cast<std::int16_t>(k + 1);
        program_code(run, e.fuses, e.fuse_count, k);
        by_map[at(block)][at(plb)] = true;
        add_route(run, input, e, block);
    }
    return by_map;
}

// Every PLB the map leaves open takes the first candidate that no other
// PLB of its block has; one the device description chose keeps its choice.
void default_switch_matrix(burnmap_run& run, const std::vector<std::vector<bool>>& by_map) {
    device_model& m = run.model;
    for (std::size_t bi = 0; bi < m.blocks.size(); ++bi) {
        std::vector<device_block_entry>& entries = m.blocks[bi].entries;
        auto taken = [&](int candidate) {
            for (const device_block_entry& other : entries) {
                if (other.chosen > 0 && other.choices[at(other.chosen - 1)] == candidate)
                    return true;
            }
            return false;
        };
        for (std::size_t j = 0; j < entries.size(); ++j) {
            device_block_entry& e = entries[j];
            if (by_map[bi][j]) continue;
            if (e.chosen == 0) {
                std::size_t k = 0;
                while (k < e.choices.size() && taken(e.choices[k])) ++k;
                if (k == e.choices.size()) {
                    msg_report(msg_fatal, 5000, "Can't program default for Block %d, PLB %d\n",
                               static_cast<int>(bi), static_cast<int>(j));
                }
                e.chosen = static_cast<std::int16_t>(k + 1);
            }
            program_code(run, e.fuses, e.fuse_count, e.chosen - 1);
        }
    }
}

// ---- The steering section --------------------------------------------------------

int pterm_of(const PT& pt, int k) {
    const int counts[4] = {pt.pterm0, pt.pterm1, pt.pterm2, pt.pterm3};
    return counts[k];
}
void set_pterm(PT& pt, int k, int n) {
    int* counts[4] = {&pt.pterm0, &pt.pterm1, &pt.pterm2, &pt.pterm3};
    *counts[k] = n;
}

void read_pt_section(burnmap_run& run, map_reader& in) {
    const int count = in.header("PT");
    for (int i = 0; i < count; ++i) {
        in.field("source", "PT", i, count);
        const int source = in.number();
        in.field("destination", "PT", i, count);
        const int destination = in.number();
        mach_steer(run, source, destination);
    }
}

// A macrocell takes its terms from the clusters the map steers to it: one
// with an equation that the map steers none to is a counted error (and its
// own cluster taken as at home), where the mapping would meet a cluster
// that no map has placed.
void check_steered(burnmap_run& run) {
    device_model& m = run.model;
    for (const output_signal& r : run.lists.outputs) {
        SIG* s = m.sig(r.pin);
        if (s == nullptr || s->out == nullptr || s->out->pt == nullptr) continue;
        PT& pt = *s->out->pt;
        const bool terms =
            r.slot[slot_main] >= 0 || r.slot[slot_main_x2] >= 0 || r.slot[slot_plain] >= 0;
        if (pt.trmtyp != term_STEER || !terms) continue;
        msg_report(msg_logical, 5121,
                   "%s %d takes no product terms: the fitter map steers no cluster to it\n",
                   pin_or_node(run, r.pin), r.pin);
        pt.trmtyp = term_NORM;
    }
}

// ---- Unused macrocells -----------------------------------------------------------

// The clock pin an unused register's clock multiplexer defaults to: the
// least used one; on P29M devices device pins alternate between the pin
// and its inverse. 0 on a device without a clock pin.
int default_clock(burnmap_run& run) {
    device_model& m = run.model;
    const int clock = least_used_clock_pin(run);
    if (clock == 0) return 0;
    SIG& c = *m.sig(clock);
    ++c.use_count;
    if (m.fam.fam_p29m) {
        // The first mapping word toggles between the pin and its inverse.
        if (c.mapped_column == 1) {
            c.mapped_column = 0;
            return -clock;
        }
        c.mapped_column = 1;
    }
    return clock;
}

}  // namespace

// ---- Interfaces ------------------------------------------------------------------

void mach_swap_table(burnmap_run& run) {
    // A signal is swapped at most once; a run starts with none swapped.
    run.mach.swapped.assign(run.lists.outputs.size(), 0);
}

void mach_read_map(burnmap_run& run, std::FILE* map, const std::string& name) {
    if (run.mach.swapped.size() != run.lists.outputs.size())
        run.mach.swapped.assign(run.lists.outputs.size(), 0);
    map_reader in(map, name);
    default_switch_matrix(run, read_sm_section(run, in));
    read_pt_section(run, in);
    check_steered(run);
}

void mach_fitter_map(burnmap_run& run) {
    const std::string base =
        run.options.fitter_map ? *run.options.fitter_map : run.p->module.value_or(std::string());
    run.options.fitter_map.reset();
    std::string name;
    std::FILE* map = open_file(base, name, ".fmp", "r");
    mach_read_map(run, map, name);
    close_file(map, name);
}

void mach_steer(burnmap_run& run, int source, int destination) {
    device_model& m = run.model;
    if (m.sig(source) == nullptr || m.sig(destination) == nullptr) {
        msg_report(msg_fatal, 5128, "%d to %d is invalid steering: invalid pin/node\n", source,
                   destination);
    }
    SIG& s = *m.sig(source);
    SIG& d = *m.sig(destination);
    if (s.out == nullptr || s.out->pt == nullptr || d.out == nullptr || d.out->pt == nullptr) {
        msg_report(msg_fatal, 5129, "%d to %d is invalid steering: pin/node has no product terms\n",
                   source, destination);
    }
    PT& sp = *s.out->pt;
    PT& dp = *d.out->pt;
    s.sigATT |= sigatt_output_seen;
    dp.trmtyp = term_NORM;
    const int receivers[4] = {sp.altpin0, sp.altpin1, sp.altpin2, sp.altpin3};
    const int codes = sp.split >= 0 && sp.split <= 2 ? 1 << sp.split : 1;
    int k = 0;
    while (k < codes && receivers[k] != destination) ++k;
    if (k == codes) {
        msg_report(msg_logical, 5121, "%s %d's PT can't be steered to %s %d\n",
                   pin_or_node(run, source), source, pin_or_node(run, destination), destination);
        return;
    }
    program_code(run, sp.altfuse, sp.split, k);
    if (sp.orig_pterm0 != 0) {
        msg_report(msg_logical, 5122, "PT of %s %d has already been steered\n",
                   pin_or_node(run, source), source);
    }
    sp.orig_pterm0 = 1;
    if (source == destination) return;
    // The source's first group moves into the destination's next slot.
    if (sp.groups < 1) {
        msg_report(msg_fatal, 5130, "%d to %d is invalid steering: %d steered more than once\n",
                   source, destination, source);
    }
    if (dp.groups >= 4) {
        msg_report(msg_fatal, 5130,
                   "%d to %d is invalid steering: %s %d takes no more than four clusters\n", source,
                   destination, pin_or_node(run, destination), destination);
    }
    dp.stfuse[dp.groups] = sp.stfuse[0];
    set_pterm(dp, dp.groups, sp.pterm0);
    ++dp.groups;
    --sp.groups;
    for (int g = 0; g < sp.groups; ++g) {
        sp.stfuse[g] = sp.stfuse[g + 1];
        set_pterm(sp, g, pterm_of(sp, g + 1));
    }
    // The slot left free holds no group.
    sp.stfuse[sp.groups] = -1;
    set_pterm(sp, sp.groups, 0);
}

const mach_route* mach_route_to(const burnmap_run& run, int column, int block) {
    if (column < 0 || at(column) >= run.mach.routes.size()) return nullptr;
    for (const mach_route& r : run.mach.routes[at(column)]) {
        if (r.block == block) return &r;
    }
    return nullptr;
}

void mach_unrouted(burnmap_run& run, int column, int block) {
    std::vector<std::vector<bool>>& seen = run.mach.unrouted;
    if (seen.size() <= at(block)) seen.resize(at(block) + 1);
    std::vector<bool>& columns = seen[at(block)];
    if (columns.size() <= at(column)) columns.resize(at(column) + 1, false);
    if (columns[at(column)]) return;
    columns[at(column)] = true;
    msg_report(msg_logical, 5136,
               "Input %s does not reach block %c: the fitter map routes it into no PLB there\n",
               in_signal(run, column).name.c_str(), static_cast<char>('A' + block % 26));
}

IN* mach_route_input(const burnmap_run& run, const mach_route& route) {
    const SIG* node = run.model.sig(route.node);
    MACH_CHECK(node != nullptr && node->in != nullptr);
    return node->in;
}

int mach_output_block(const burnmap_run& run, int column) {
    const pla_signal& cs = (*run.p->out_signals)[at(column)];
    const SIG* s = run.model.sig(pin_of_name(*run.p, cs.name));
    return s != nullptr ? s->extra : 0;
}

void mach_unused_defaults(burnmap_run& run) {
    device_model& m = run.model;
    for (int i = 1; i <= m.signal_count; ++i) {
        const SIG& s = *m.sig(i);
        const bool drives = s.pinty == pinty_OUTPUT || s.pinty == pinty_INOUT;
        const bool cell = !m.is_node(i) || s.nodty == NODEpri;
        if (signal_of_pin(run.lists, i - 1) >= 0 || !drives || !cell || s.out == nullptr ||
            s.out->pt == nullptr)
            continue;
        PT& pt = *s.out->pt;
        if (pt.trmtyp != term_STEER || pt.orig_pterm0 != 0 || pt.stfuse[0] < 0) continue;
        // The cluster's terms all blown, kept at home.
        m.fuses[at(pt.stfuse[0])].state = fuse_BLOWN;
        fuse_record_write(run, pt.stfuse[0], pt.ARRidx, pt.pterm0);
        mach_steer(run, i, i);
    }
    for (int i = 1; i <= m.signal_count; ++i) {
        const SIG& s = *m.sig(i);
        if (s.pinty != pinty_OUTPUT && s.pinty != pinty_INOUT) continue;
        const REG* reg = s.out != nullptr ? s.out->reg : nullptr;
        const SIG* mux = reg != nullptr ? m.sig(reg->clk) : nullptr;
        if (mux == nullptr || mux->pinty != pinty_SMUX || mux->mux == nullptr ||
            mux->mux->fuse1 < 0 || m.fuses[at(mux->mux->fuse1)].state != fuse_UNPROGRAMMED)
            continue;
        const MUX& x = *mux->mux;
        if (m.fam.fam_p29m && !m.is_node(i)) {
            m.fuses[at(x.fuse1)].state = fuse_BLOWN;
            if (x.fuse2 >= 0) m.fuses[at(x.fuse2)].state = fuse_INTACT;
            continue;
        }
        // Without a clock pin the multiplexer keeps the device's default.
        const int clock = default_clock(run);
        if (clock != 0) mux_select_default(run, reg->clk, clock);
    }
}

void mach_matrix_page(burnmap_run& run) {
    report_new_page(run, page_switch_matrix);
    const device_model& m = run.model;
    for (std::size_t b = 0; b < m.blocks.size(); ++b) {
        report_printf(run, "*** Block %c Switch Matrix ***", static_cast<char>('A' + b % 26));
        report_line_end(run, false);
        const std::vector<device_block_entry>& entries = m.blocks[b].entries;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const device_block_entry& e = entries[j];
            const int input = e.chosen > 0 && at(e.chosen - 1) < e.choices.size()
                                  ? e.choices[at(e.chosen - 1)]
                                  : 0;
            report_printf(run, "  PLB%2d    %2d (%2d)", static_cast<int>(j), input, e.chosen - 1);
            report_line_end(run, false);
        }
        report_line_end(run, false);
    }
}

void mach_release(burnmap_run& run) { run.mach = mach_state{}; }
