// burnmap/patch1.cpp: the pin check, the term classes and the related-cell
// lookup of the family fix-up stage.
#include "patch1.h"

#include "eqnutil.h"
#include "mem.h"
#include "msg.h"
#include "pla.h"
#include "run.h"

namespace {

// An input column on an AND-array column above this one is local-only on a
// P5000-family device (it reaches only its own quadrant).
constexpr int last_global_column = 79;

// True when input column `i` of the design pin or node `pin` can only feed
// local terms.
bool is_local_only_input(const burnmap_run& run, int i, int pin) {
    const device_model& m = run.model;
    const pla_signal& s = (*run.p->in_signals)[static_cast<std::size_t>(i)];
    const SIG* sig = m.sig(pin);
    if (sig == nullptr) return false;
    if (s.ext == pla_ext_none || s.ext == pla_ext_pin) {
        if (pin <= m.pin_count) return sig->pinty == pinty_INOUT;
        return sig->in != nullptr && sig->in->posoff > last_global_column;
    }
    const REG* reg = sig->out != nullptr ? sig->out->reg : nullptr;
    return reg != nullptr && reg->QFB != nullptr && reg->QFB->posoff > last_global_column;
}

char out_char(const pla& p, int term, int column) {
    return p.out_plane[static_cast<std::size_t>(term)][static_cast<std::size_t>(column)];
}

}  // namespace

void pin_check(burnmap_run& run) {
    const pla& p = *run.p;
    run.term_classes.assign(static_cast<std::size_t>(p.terms), run.model.fam.fam_p5000 ? 1 : 0);
    if (!p.in_signals) return;
    for (int t = 0; t < p.terms; ++t) {
        for (int i = 0; i < p.inputs; ++i) {
            const char c = p.in_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            if (c != '0' && c != '1') continue;
            const std::string& name = (*p.in_signals)[static_cast<std::size_t>(i)].name;
            const int pin = pin_of_name(p, name);
            if (pin < 1 || pin > run.model.signal_count) {
                msg_report(msg_fatal, 5046, "Invalid pin number assigned to signal %s\n", name.c_str());
            }
            if (is_local_only_input(run, i, pin)) run.term_classes[static_cast<std::size_t>(t)] = 0;
        }
    }
}

void premapping_rebuild(burnmap_run& run, int column) {
    const pla& p = *run.p;
    std::vector<int>& list = run.output_term_classes[static_cast<std::size_t>(column)];
    list.clear();
    const char phase = run.phase[static_cast<std::size_t>(column)];
    for (int t = 0; t < p.terms; ++t) {
        if (output_is(out_char(p, t, column), phase)) list.push_back(run.term_classes[static_cast<std::size_t>(t)]);
    }
}

void premapping_pass(burnmap_run& run) {
    run.output_term_classes.assign(static_cast<std::size_t>(run.p->outputs), {});
    for (int c = 0; c < run.p->outputs; ++c) premapping_rebuild(run, c);
}

void premapping_release(burnmap_run& run) {
    run.output_term_classes.clear();
    run.term_classes.clear();
}

int local_term_count(const burnmap_run& run, int column, char c, bool whole_pla) {
    const pla& p = *run.p;
    int count = 0, k = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_char(p, t, column), c)) continue;
        int cls;
        if (whole_pla) {
            cls = run.term_classes[static_cast<std::size_t>(t)];
        } else {
            const auto& list = run.output_term_classes[static_cast<std::size_t>(column)];
            cls = k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : 1;
        }
        ++k;
        if (cls == 0) ++count;
    }
    return count;
}

void make_local(burnmap_run& run, int column, int n) {
    for (int& cls : run.output_term_classes[static_cast<std::size_t>(column)]) {
        if (n <= 0) break;
        if (cls == 1) {
            cls = 0;
            --n;
        }
    }
}

std::array<int, 3> related_records(const burnmap_run& run, int pin, bool skip_own, int current_pin) {
    std::array<int, 3> result{-1, -1, -1};
    const SIG* s = run.model.sig(pin);
    SUITE_CHECK(s != nullptr && s->out != nullptr && s->out->pt != nullptr, "patch1");
    const PT& pt = *s->out->pt;
    const int alt[3] = {pt.altpin0, pt.altpin1, pt.altpin2};
    const auto& outs = run.lists.outputs;
    for (int k = 0; k < 3; ++k) {
        if (alt[k] <= 0) continue;
        for (int r = 0; r < static_cast<int>(outs.size()); ++r) {
            const int rpin = outs[static_cast<std::size_t>(r)].pin;
            if (rpin != alt[k]) continue;
            if (skip_own && k < 2 && rpin == current_pin) continue;
            result[static_cast<std::size_t>(k)] = r;
        }
    }
    return result;
}
