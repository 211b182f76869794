// burnrun/regsetup.cpp: register classes and types, feedback paths, clock,
// set, reset and load lists of a driven signal.
#include "regsetup.h"

#include "devfile.h"
#include "devsetup.h"
#include "mem.h"

namespace {

constexpr const char* module_name = "regsetup";

const device_register& conn(const sim_build& b, int n) { return b.record(n).output.reg; }

// For these two classes the type comes from `select_fuses`, and `bypass_fuse` holds the number of
// those fuses instead of a fuse address.
bool selects_type(const device_register& r) { return r.reg_class == reg_M || r.reg_class == reg_I; }

// The two fields hold signal numbers, and a value of 0 or below means that path is not used. The
// answer is meaningful once sim_setup_feedback has run for this signal.
bool has_register_feedback(const sim_pin& p) { return p.fbq > 0 || p.fbqn > 0; }

// The type has to come first because sim_setup_clock reads the register type to choose the clock's
// source.
void registered_steps(sim_build& b, int n) {
    sim_setup_register_type(b, n);
    sim_setup_clock(b, n);
    sim_setup_set_reset(b, n);
    sim_setup_load(b, n);
}

// A fuse value, inverted when `sense` is not 0.
int sensed(const sim_build& b, std::int32_t f, int value, int sense) {
    const int v = b.fuse(f) == value;
    return sense != 0 ? !v : v;
}

// A control list read directly from a signal number, its sign the inversion.
sim_sum& direct_list(sim_build& b, int n, term_slot slot, int node) {
    sim_sum& s = sim_new_list(b, n, slot);
    s.arr = array_kind::pin;
    s.num1 = node < 0 ? -node : node;
    if (node < 0) s.out = out_kind::invert;
    return s;
}

// A node of -1 means the register has no such control, so it cannot stand for an inverted signal
// 1. Sync S fills the `clocked` list; A and E both fill the `at_once` list, but E reads the signal
// directly, without sim_pin_list.
void set_or_reset(sim_build& b, int n, int node, int sync, term_slot clocked, term_slot at_once) {
    if (node == -1) return;
    switch (sync) {
    case sync_S: sim_pin_list(b, n, clocked, node); break;
    case sync_A: sim_pin_list(b, n, at_once, node); break;
    case sync_E: direct_list(b, n, at_once, node); break;
    default: SUITE_CHECK(false, module_name);
    }
}

// The OR list of a JK register whose J input comes from another signal.
void drop_or_list(sim_build& b, int n) {
    if (sim_sum* s = b.m.pin(n).list(term_slot::or_sum)) sim_empty_list(*s);
}

// Kinds L, M, R: register feedback through fbq (or fbqn), or pin feedback.
void switched_feedback(sim_build& b, int n, bool register_feedback) {
    sim_pin& p = b.m.pin(n);
    const device_register& r = conn(b, n);
    p.fbp = n;
    p.fbq = r.feedback_node;
    p.fbqn = r.inverted_feedback_node;
    SUITE_CHECK(b.m.is_signal(p.fbq) || b.m.is_signal(p.fbqn), module_name);
    // A reference, not a copy: it names whichever field holds the register path, with fbq
    // preferred. Setting it to 0 below clears that field, so the columns must be marked while it
    // still holds the signal number.
    int& path = p.fbq > 0 ? p.fbq : p.fbqn;
    if (register_feedback) {
        sim_mark_columns(b, n, 0);
        sim_mark_columns(b, path, 1);
        p.fbp = -1;
    } else {
        sim_mark_columns(b, n, 1);
        sim_mark_columns(b, path, 0);
        path = 0;
    }
}

// Kind F: the feedback chosen by up to three fuses, in six patterns; a
// later pattern overwrites what an earlier one set.
void fuse_feedback(sim_build& b, int n) {
    sim_pin& p = b.m.pin(n);
    const device_pin& dp = b.record(n);
    const std::int32_t f0 = dp.feedback_fuse[0], f1 = dp.feedback_fuse[1], f2 = dp.feedback_fuse[2];
    p.fbd = p.fbq = p.fbqn = 0;
    p.fbp = -1;
    // Pattern one has a separate fuse for sum, register and pin, and a fuse at 1 turns its path
    // on. More than one path can be on.
    if (f0 > 0 && f1 > 0 && f2 > 0 && f0 != f1 && f1 != f2) {
        if (b.fuse(f0) == 1) p.fbd = n;
        if (b.fuse(f1) == 1) p.fbq = n;
        if (b.fuse(f2) == 1) p.fbp = n;
    }
    // Pattern two has two fuses that form a code. Read as (f1, f2), 01 selects the sum, 11 the
    // register and 00 the pin; 10 leaves no feedback.
    if (f0 == f1) {
        SUITE_CHECK(f1 > 0 && f2 > 0, module_name);
        const int a = b.fuse(f1);
        const int c = b.fuse(f2);
        if (a == 0 && c == 1) p.fbd = n;
        if (a == 1 && c == 1) p.fbq = n;
        if (a == 0 && c == 0) p.fbp = n;
    }
    // Pattern three is a single fuse whose sign placement gives the polarity. With f1 = 50 and f2
    // = -50, fuse 50 at 1 selects the register; with the signs swapped, the register needs it at
    // 0.
    if (f1 == -f2) {
        if (f1 > 0) (b.fuse(f1) == 1 ? p.fbq : p.fbp) = n;
        if (f2 > 0) (b.fuse(f2) == 0 ? p.fbq : p.fbp) = n;
    }
    // In pattern four, f2 at 1 selects the pin and hides the other fuse. With f2 at 0, f0 decides
    // between the register (0) and the sum (1).
    if (f0 == -f1 && f0 > 0 && f2 > 0) {
        if (b.fuse(f2) == 1) {
            p.fbp = n;
        } else {
            (b.fuse(f0) == 0 ? p.fbq : p.fbd) = n;
        }
    }
    // In pattern five f0 alone chooses between the register's own feedback node and the pin. The
    // columns of the side that lost are marked 0.
    if (f0 != f1 && f2 == -1) {
        const int node = conn(b, n).feedback_node;
        if (b.fuse(f0) == 0) {
            p.fbq = node;
            sim_mark_columns(b, n, 0);
        } else {
            p.fbp = n;
            sim_mark_columns(b, node, 0);
        }
    }
    // In pattern six f1 at 0 selects the sum. Otherwise f0 is compared with the fuse just before
    // it: equal values select the inverted register output, different ones the pin.
    if (f0 != f1 && f1 == f2) {
        sim_mark_columns(b, n, 1);
        if (b.fuse(f1) == 0) {
            // This changes the model's fuse map itself, so a later read of this fuse sees 0
            // whatever the file said.
            fuse_set(b.m.fuses, f0, 0);
            p.fbd = n;
        } else if (b.fuse(f0) == b.fuse(f0 - 1)) {
            p.fbqn = n;
        } else {
            p.fbp = n;
        }
    }
}

}  // namespace

void sim_setup_register(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    sim_pin& p = b.m.pin(n);
    switch (r.reg_class) {
    case reg_N: p.reg->type = reg_kind::comb; break;
    case reg_Y:
    case reg_B:
        p.bypass = 0;
        sim_setup_feedback(b, n, 1);
        registered_steps(b, n);
        break;
    case reg_P:
    case reg_A:
    case reg_E: {
        // Class E is registered when either of two fuses is 1; with `bypass_fuse` 100 these are
        // 102 and 103. P and A look at the one fuse itself, and `bypass_sense` can flip its
        // meaning.
        const int registered = r.reg_class == reg_E ? (b.fuse(r.bypass_fuse + 2) == 1 ||
                                                       b.fuse(r.bypass_fuse + 3) == 1)
                                                    : sensed(b, r.bypass_fuse, 1, r.bypass_sense);
        p.bypass = !registered;
        sim_setup_feedback(b, n, registered);
        // A bypassed output may still feed its register back into the array, so the register must
        // then be set up as well.
        if (registered || has_register_feedback(p)) registered_steps(b, n);
        break;
    }
    case reg_D:
        p.bypass = 0;
        sim_setup_feedback(b, n, 1);
        registered_steps(b, n);
        // Class D stays registered, and its bypass fuse chooses the feedback instead. This call
        // comes after sim_setup_feedback because it overwrites the feedback fields set there.
        sim_setup_twin_feedback(b, n, sensed(b, r.bypass_fuse, 1, r.bypass_sense));
        break;
    case reg_M:
    case reg_I: {
        // Type C sets `bypass` to 1 inside this call, and the next line depends on that. For the
        // other types `bypass` keeps the value it had on entry.
        sim_setup_register_type(b, n);
        const int registered = p.bypass == 0;
        sim_setup_feedback(b, n, registered);
        if (registered || has_register_feedback(p)) {
            sim_setup_clock(b, n);
            sim_setup_set_reset(b, n);
            sim_setup_load(b, n);
            sim_setup_d_from_pin(b, n);
        } else if (p.fbd > 0) {
            sim_setup_d_from_pin(b, n);
        }
        break;
    }
    default: SUITE_CHECK(false, module_name);
    }
}

// Settles the type in steps where a later one wins: the type code, its alternative when the type
// fuse is 0, the entry chosen by the select fuses, and the f7024 family's fixed code. The type
// then decides which inputs and control lists the register gets.
void sim_setup_register_type(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    sim_pin& p = b.m.pin(n);
    sim_reg& reg = *p.reg;
    int type = r.type_code;
    if (r.type_fuse > 0 && b.fuse(r.type_fuse) == 0) type = r.type_code2;
    if (selects_type(r)) {
        // The cast turns a negative count into a huge one, so the same test catches it.
        SUITE_CHECK(static_cast<std::size_t>(r.bypass_fuse) <= r.select_fuses.size(), module_name);
        std::size_t index = 0;
        for (int i = 0; i < r.bypass_fuse; ++i) {
            // A fuse at 0 sets its bit, and the first fuse is the lowest bit. Three fuses reading
            // 0, 1, 0 give 1 + 4 = index 5.
            if (b.fuse(r.select_fuses[static_cast<std::size_t>(i)]) == 0)
                index += std::size_t{1} << i;
        }
        SUITE_CHECK(index < r.select_types.size(), module_name);
        type = r.select_types[index];
    }
    if (b.family.f7024) type = r.type_code;

    const char initial = b.m.options.power_up;
    // H and L override the device; with any other option its power-up attribute decides.
    reg.power_up = initial == 'H'   ? 1
                   : initial == 'L' ? 0
                                    : (b.d.attributes & device_powers_up_high) != 0;

    // When the J input comes from another signal, this signal's own OR list does not drive it and
    // is emptied below. The test reads `bypass`, so the caller must have settled that first.
    const bool j_elsewhere = p.bypass == 0 && r.input1_node != n && !b.family.f7024;
    switch (type) {
    case type_R:
        reg.type = reg_kind::rsff;
        if (r.input1_node != n) reg.in1 = r.input1_node;
        reg.in2 = r.input2_node;
        break;
    case type_J:
    case type_M:
        reg.type = type == type_J ? reg_kind::jkff : reg_kind::jkdff;
        if (type == type_M) reg.fc = r.mode_node;
        reg.in1 = r.input1_node;
        reg.in2 = r.input2_node;
        if (j_elsewhere) drop_or_list(b, n);
        break;
    case type_T:
        reg.type = reg_kind::tff;
        // For types T and D the second input, when there is one, serves as the clock enable list.
        if (r.input2_node > 0) sim_pin_list(b, n, term_slot::ce, r.input2_node);
        break;
    case type_L:
    case type_V: reg.type = reg_kind::lff; break;
    case type_G: {
        reg.type = reg_kind::gff;
        sim_sum& ce = sim_new_list(b, n, term_slot::ce);
        ce.arr = array_kind::pin;
        ce.num1 = resolve_mux(b, r.input2_node);
        break;
    }
    case type_X:
        reg.type = reg_kind::vxff;
        reg.fc = r.mode_node;
        break;
    case type_A: reg.type = reg_kind::raff; break;
    case type_B:
        reg.type = reg_kind::maxff;
        reg.in2 = r.input2_node;
        break;
    case type_H: reg.type = reg_kind::lhff; break;
    case type_D:
        reg.type = reg_kind::dff;
        if (r.input2_node > 0) sim_pin_list(b, n, term_slot::ce, r.input2_node);
        break;
    case type_C:
        reg.type = reg_kind::comb;
        // This is how a type selection tells sim_setup_register that the macrocell has no
        // register.
        p.bypass = 1;
        break;
    default: SUITE_CHECK(false, module_name);
    }
}

void sim_setup_clock(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    const sim_pin& p = b.m.pin(n);
    // A D register whose alternative type is G takes its clock from the second input node.
    const int node =
        p.reg->type == reg_kind::dff && r.type_code2 == type_G ? r.input2_node : r.clock_node;
    sim_sum& ck = sim_pin_list(b, n, term_slot::ck, node);
    // Only a clock read directly from a device pin can have a partner; product-term clocks and
    // internal signals keep their list as it is.
    if (ck.arr != array_kind::pin || ck.num1 > b.m.device_pin_count) return;
    const device_pin& clock = b.record(ck.num1);
    // A clock pin paired with another: either one clocks the register.
    if ((clock.kind == pin_C || clock.kind == pin_B || clock.kind == pin_K) &&
        clock.clock_number() != ck.num1) {
        ck.arr = array_kind::or2;
        ck.num2 = clock.clock_number();
    }
}

void sim_setup_set_reset(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    set_or_reset(b, n, r.reset_node, r.reset_sync, term_slot::sr, term_slot::ar);
    set_or_reset(b, n, r.preset_node, r.preset_sync, term_slot::sp, term_slot::ap);
}

// Fills at most one of the two load lists. T puts the node in `al` when its sync is A and in `sl`
// for any other sync; E uses `al` with an inverted sense. N requires that neither list exists.
void sim_setup_load(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    const sim_pin& p = b.m.pin(n);
    switch (r.load_flag) {
    case load_N:
        SUITE_CHECK(p.list(term_slot::al) == nullptr && p.list(term_slot::sl) == nullptr,
                    module_name);
        break;
    case load_T:
        sim_new_list(b, n, r.load_sync == sync_A ? term_slot::al : term_slot::sl).num1 =
            r.load_node;
        break;
    case load_E: {
        sim_sum& al = sim_new_list(b, n, term_slot::al);
        al.out = out_kind::invert;
        al.num1 = r.load_node;
        break;
    }
    default: SUITE_CHECK(false, module_name);
    }
    // Done after the switch so that whichever list was made reads its node directly as a signal.
    for (term_slot slot : {term_slot::al, term_slot::sl}) {
        if (sim_sum* s = b.m.pin(n).list(slot)) s->arr = array_kind::pin;
    }
}

// For class I, one state of the type fuse replaces the sum by a direct read of `mode_node`. That
// state is 1 when the alternative type is J and 0 otherwise. The OR list is emptied before it is
// pointed at the signal, and its inversion is dropped.
void sim_setup_d_from_pin(sim_build& b, int n) {
    const device_register& r = conn(b, n);
    if (r.reg_class != reg_I) return;
    if (b.fuse(r.type_fuse) != (r.type_code2 == type_J ? 1 : 0)) return;
    sim_sum* s = b.m.pin(n).list(term_slot::or_sum);
    SUITE_CHECK(s != nullptr, module_name);
    sim_empty_list(*s);
    s->out = out_kind::normal;
    s->arr = array_kind::pin;
    s->num1 = r.mode_node;
}

// Applies to class D with a PIN term whose feedback node is another signal; the rest keep what
// sim_setup_feedback gave them.
void sim_setup_twin_feedback(sim_build& b, int n, int d) {
    const device_register& r = conn(b, n);
    if (r.reg_class != reg_D || b.record(n).output.term_code != term_PIN || r.feedback_node <= 0 ||
        r.feedback_node == n)
        return;
    const int twin = b.record(n).output.alt_pin[0];
    SUITE_CHECK(b.m.is_signal(twin), module_name);
    sim_pin& p = b.m.pin(n);
    sim_pin& t = b.m.pin(twin);
    // If the twin has pin feedback at this moment, this signal takes it over and the twin loses
    // its feedback. The result therefore depends on what has already been set up for the twin.
    if (t.fbp > 0) {
        sim_mark_columns(b, n, 1);
        p.fbp = n;
        t.fbp = t.fbq = t.fbqn = 0;
        sim_mark_columns(b, twin, 0);
    } else {
        sim_mark_columns(b, n, 0);
        p.fbp = 0;
    }
    // With `d` 0 the register is fed back; with any other value both register paths are cleared.
    p.fbq = d == 0 ? r.feedback_node : 0;
    p.fbqn = d == 0 ? r.inverted_feedback_node : 0;
}

// Fills the feedback fields from the pin's kind. `registered` matters to some kinds only: Q, L and
// F go by their fuses alone, and P feeds back its own pin.
void sim_setup_feedback(sim_build& b, int n, int registered) {
    const device_pin& dp = b.record(n);
    const device_register& r = dp.output.reg;
    sim_pin& p = b.m.pin(n);
    // O and D records: register feedback, or for a bypassed macrocell of a
    // type selection the sum.
    const auto register_or_sum = [&](bool sum) {
        if (sum) {
            p.fbd = r.feedback_node > 0 ? r.feedback_node : r.inverted_feedback_node;
            p.fbq = p.fbqn = 0;
        } else {
            p.fbq = r.feedback_node;
            p.fbqn = r.inverted_feedback_node;
        }
    };
    switch (dp.kind) {
    case pin_O: register_or_sum(!registered && selects_type(r)); break;
    case pin_D:
        // Class A with both inputs at -1 is treated like a type selection here, so when bypassed
        // it feeds back the sum.
        register_or_sum(!registered &&
                        (selects_type(r) ||
                         (r.reg_class == reg_A && r.input1_node == -1 && r.input2_node == -1)));
        break;
    case pin_J:
        if (registered) {
            register_or_sum(false);
        } else {
            // The pin fed back is the one named by the feedback node, which need not be this
            // signal.
            p.fbp = r.feedback_node;
        }
        break;
    case pin_P: p.fbp = n; break;
    case pin_Q: register_or_sum(sensed(b, dp.feedback_fuse[1], 0, dp.feedback_sense()) != 0); break;
    case pin_L:
        switched_feedback(b, n, sensed(b, dp.feedback_fuse[1], 1, dp.feedback_sense()) != 0);
        break;
    case pin_M:
        // Register feedback is chosen when the fuse agrees with the macrocell: fuse 1 while
        // registered, or fuse 0 while bypassed, for a sense of 0. The two mixed cases give pin
        // feedback.
        switched_feedback(
            b, n,
            (sensed(b, dp.feedback_fuse[1], 1, dp.feedback_sense()) != 0) == (registered != 0));
        break;
    case pin_R:
        switched_feedback(b, n, registered != 0);
        // With a PIN term and the register fed back under the signal's own number, the alternate
        // pin's columns are marked 0 as well.
        if (registered && dp.output.term_code == term_PIN && r.feedback_node == n)
            sim_mark_columns(b, dp.output.alt_pin[0], 0);
        break;
    case pin_F: fuse_feedback(b, n); break;
    default: SUITE_CHECK(false, module_name);
    }
}
