// burnmap/polarity.cpp: pin, node and polarity choice.
//
// How a polarity is settled, per output column:
// - the wanted polarity comes from the design's "#$ PINS" mark, else from
//   the device's default for the pin (default_polarity);
// - polarity_allowed checks it against the pin's INV record (fixed true,
//   fixed inverting, programmable) and sets a programmable pin's polarity
//   fuse;
// - the column's phase then says whether the column is programmed as
//   written or complemented, from the column's own mark ('-' means the PLA
//   holds the complement of the signal) and what the cell does;
// - a complemented phase on a PLA without an OFF-set (types f and fd) can
//   only be honoured for a buried node, whose feedback is inverted instead
//   (polarity_mismatch); for a pin it is Logical Error 5107.
#include "polarity.h"

#include "eqnutil.h"
#include "mem.h"
#include "msg.h"
#include "patch1.h"
#include "pla.h"
#include "run.h"

namespace {

// The reference lets callers write the column's pin and mark straight into the PLA. The column is
// used as an index unchecked, so slots, which hold a negative number when empty, must be tested
// before the call.
pla_signal& out_signal(burnmap_run& run, int column) {
    return (*run.p->out_signals)[static_cast<std::size_t>(column)];
}

// Valid once choose_polarities has sized run.phase to the PLA's outputs. '1' programs the column
// as written, '0' complemented.
char& phase_of(burnmap_run& run, int column) { return run.phase[static_cast<std::size_t>(column)]; }

// Types f and fd hold no OFF-set: a column cannot be programmed complemented.
bool lacks_offset(const burnmap_run& run) {
    return run.p->type == pla_type_f || run.p->type == pla_type_fd;
}

// Null covers three cases alike: no signal, no output cell, or a cell without an INV record. A
// non-null result therefore also proves that s and s->out can be dereferenced, which
// default_polarity relies on.
INV* inv_of(SIG* s) { return s != nullptr && s->out != nullptr ? s->out->inv : nullptr; }

// Either both bits 0x8 and 0x10 of the INV record or a term group of type term_XOR is enough. Bit
// 0x8 alone is not.
bool is_xor_capable(const SIG* s) {
    if (s == nullptr || s->out == nullptr) return false;
    const INV* inv = s->out->inv;
    if (inv != nullptr && (inv->poltyp & 0x8) != 0 && (inv->poltyp & 0x10) != 0) return true;
    return s->out->pt != nullptr && s->out->pt->trmtyp == term_XOR;
}

// Bit 0x1 without 0x2 and 0x4: a poltyp of 1 or 9 is a fixed inversion, 3 and 5 are not.
bool is_fixed_inversion(int poltyp) { return (poltyp & 0x1) != 0 && (poltyp & 0x6) == 0; }

// Terms of a column in the given phase: '1' its ON-set, '0' its OFF-set.
int terms_in_phase(burnmap_run& run, int column, char phase) {
    const pla_signal& s = out_signal(run, column);
    return phase == '1' ? s.usage : s.usage_zero;
}

char flipped(char phase) { return phase == '0' ? '1' : '0'; }

// The XOR part of comb_choose and dtl_choose.
void choose_xor_phase(burnmap_run& run, int column, int pin) {
    // A reference, so the new phase is what the caller sees on return.
    char& phase = phase_of(run, column);
    // Without an OFF-set the complement has to come from the XOR. Mode 1 asks for it and the phase
    // goes back to '1', so the callers' later test for a '0' phase no longer sees a mismatch.
    if (lacks_offset(run)) {
        if (phase == '0') {
            xor_choose(run, pin, 1, column);
            phase = '1';
        } else {
            xor_choose(run, pin, 2, column);
        }
    } else if (run.p->type == pla_type_fr) {
        // With both sets at hand the smaller one is programmed and the XOR makes up for the
        // change. With phase '1', 7 ON terms and 3 OFF terms, 3 < 7 gives mode 1 and phase '0'. On
        // a tie the phase stays.
        if (terms_in_phase(run, column, flipped(phase)) < terms_in_phase(run, column, phase)) {
            xor_choose(run, pin, 1, column);
            phase = flipped(phase);
        } else {
            xor_choose(run, pin, 2, column);
        }
    }
}

// The single-literal rule for an equation on a select mux: the literal
// must be a design pin whose signal reaches the array.
bool literal_reaches_mux(burnmap_run& run, int column, int pin) {
    int literal = -1;
    // Kinds 1 and 2 are refused and kinds other than 3 pass at once. For kind 3, literal is used
    // as the index of the input signal to look up.
    const int kind = equation_kind(*run.p, column, '1', &literal);
    if (kind == 1 || kind == 2) return false;
    if (kind != 3) return true;
    const device_model& m = run.model;
    const std::string& name = (*run.p->in_signals)[static_cast<std::size_t>(literal)].name;
    // The search goes on after a record of the right name that fails both tests, so a later record
    // with the same name can still qualify.
    for (const pla_signal& rec : run.p->pin_signals) {
        if (rec.name != name) continue;
        const SIG* s = m.sig(rec.pin);
        if (s != nullptr && s->in != nullptr && s->in->posoff != -1) return true;
        // In this family a literal also passes without an array input, provided the output is
        // below pin_count and the literal's own pin is not 13.
        if (m.fam.fam_mach && m.fam.fam_p29m && pin < m.pin_count && rec.pin != 13) return true;
    }
    return false;
}

// Warnings 5102 and 5103: a register's polarity left to the default.
void warn_polarity_unspecified(int number, const char* sense, bool is_pin, const std::string& name,
                               int extension) {
    // A node's message leaves out the extension, so that argument matters for pins alone.
    if (is_pin) {
        msg_report(msg_warning, number,
                   "Polarity of pin '%s%s' is not specified, set to %s polarity\n", name.c_str(),
                   ext_text(extension), sense);
    } else {
        msg_report(msg_warning, number,
                   "Polarity of node '%s' is not specified, set to %s polarity\n", name.c_str(),
                   sense);
    }
}

}  // namespace

void choose_polarities(burnmap_run& run) {
    // Must come before the loop, since every phase lookup indexes this vector. It also gives '1'
    // to columns that no output record reaches.
    run.phase.assign(static_cast<std::size_t>(run.p->outputs), '1');
    for (output_signal& record : run.lists.outputs) {
        // Pin numbers start at 1 and run up to signal_count, so buried nodes above pin_count pass
        // here. The stricter limit by list kind is in choose_for_signal.
        if (record.pin < 1 || record.pin > run.model.signal_count) {
            msg_report(msg_fatal, 5046, "Invalid pin number assigned to signal %s\n",
                       out_signal(run, record.main).name.c_str());
        }
        choose_for_signal(run, &record, record.pin);
    }
}

// Settles one output record on the given pin. The result is 1 when the pin cannot be an output or
// when a polarity conflict is left in run.conflict, otherwise 0, so a caller cannot tell the two
// failures apart by the result.
int choose_for_signal(burnmap_run& run, output_signal* record, int pin) {
    run.conflict = 0;
    if (record == nullptr) msg_report(msg_internal, 5096, "Cluster has been clobbered\n");
    const device_model& m = run.model;
    // A record of list kind 1 must sit on a device pin, while kind 2 may go up to the last node.
    const bool bad_pin = record->listkind == 1 ? (pin < 1 || pin > m.pin_count)
                                               : (record->listkind == 2 && pin > m.signal_count);
    if (bad_pin) {
        msg_report(msg_fatal, 5097, "Pin %d is an illegal pin assignment for '%s'\n", pin,
                   out_signal(run, record->main).name.c_str());
    }
    if (invalid_output_pin(run, pin) == 1) return 1;
    // After this test the type is f or fr, which is why the choosers below can treat "not f" as a
    // PLA that has an OFF-set.
    if (run.p->type != pla_type_f && run.p->type != pla_type_fr) {
        msg_report(msg_fatal, 5098, "PLA file type is not supported\n");
    }
    pal_choose(run, *record, pin);
    return run.conflict;
}

// The sense is that of the name: 1 means unusable, 0 means usable. The signal is marked
// sigatt_output_seen before its type is examined, so a refused pin carries the mark too.
int invalid_output_pin(burnmap_run& run, int pin) {
    SIG* s = run.model.sig(pin);
    if (s == nullptr) return 1;
    s->sigATT |= sigatt_output_seen;
    if (s->pinty > pinty_ENAPIN) {
        msg_report(msg_internal, 5108, "invalid_output_pin(): bad pinty for pin %d\n", pin - 1);
    }
    // The conditional operator binds more loosely than ||, so the three comparisons together form
    // its condition.
    return s->pinty == pinty_OUTPUT || s->pinty == pinty_INOUT || s->pinty == pinty_SMUX ? 0 : 1;
}

// Handles the record's main column first, because it settles the pin's own polarity, then walks
// the remaining slots, finding each one's node and phase. Throughout, a wanted polarity of 2 means
// not inverted, 1 means inverted and 0 means undecided.
void pal_choose(burnmap_run& run, output_signal& record, int pin) {
    run.conflict = 0;
    device_model& m = run.model;
    pla& p = *run.p;
    SIG* s = m.sig(pin);
    if (s == nullptr || s->out == nullptr)
        msg_report(msg_internal, 5099, "Invalid output pin %d\n", pin);

    const int main = record.slot[slot_main];
    if (main >= 0) {
        if (record.listidx == -1)
            msg_report(msg_internal, 5100, "pal_choose(): bad pin %d index\n", pin);
        pla_signal& ms = out_signal(run, main);
        const std::string name = ms.name;
        int wanted;
        // For list kind 1, listidx points to the pin record that carries the design's mark, which
        // may be 0. The other kinds have no such mark and get 2 or the device default.
        if (record.listkind == 1) {
            wanted = p.pin_signals[static_cast<std::size_t>(record.listidx)].polarity;
        } else if (pin < m.pin_count) {
            wanted = 2;
        } else {
            wanted = default_polarity(run, main, name, ms.ext, pin);
        }
        ms.pin = pin;
        const bool combinatorial = ms.ext == pla_ext_none || ms.ext == pla_ext_reg;
        // An undecided polarity is replaced by the device default, which is 1 or 2. The fam_peel
        // families keep the 0, because peel_choose has a separate path for it that compares term
        // counts.
        if (!m.fam.fam_peel && combinatorial && wanted == 0) {
            wanted = default_polarity(run, main, name, ms.ext, pin);
        }
        // More than a check: for a programmable pin this call also sets the polarity fuse.
        if (polarity_allowed(run, main, pin, wanted) != 0) {
            if (wanted == 2) {
                msg_report(msg_logical, 5109, "%s istype 'BUFFER' is not allowed on pin %d\n",
                           name.c_str(), pin);
            } else {
                msg_report(msg_logical, 5110, "%s istype 'INVERT' is not allowed on pin %d\n",
                           name.c_str(), pin);
            }
        }
        const int x2 = record.slot[slot_main_x2];
        // For extensions other than none and reg, the wanted polarity has done its work in
        // polarity_allowed. The phase is chosen as if 2 were wanted, or in dtl_choose from the
        // column's mark.
        if (!combinatorial) {
            if (m.fam.fam_peel) {
                peel_choose(run, &record, main, pin, 2, related_records(run, pin, false));
            } else if (x2 >= 0) {
                xor_pair_choose(run, &record, pin, main, x2, 2);
            } else {
                dtl_choose(run, &record, main, slot_main, pin);
            }
        } else {
            // Stores the settled value back, so a default chosen above replaces the 0 in the pin
            // record.
            if (record.listkind == 1)
                p.pin_signals[static_cast<std::size_t>(record.listidx)].polarity = wanted;
            if (m.fam.fam_peel) {
                peel_choose(run, &record, main, pin, wanted, related_records(run, pin, false));
            } else if (x2 >= 0) {
                xor_pair_choose(run, &record, pin, main, x2, wanted);
            } else {
                comb_choose(run, &record, main, pin, wanted);
            }
        }
    }

    for (int slot = slot_second; slot < slot_count; ++slot) {
        const int column = record.slot[static_cast<std::size_t>(slot)];
        if (column < 0) continue;
        pla_signal& cs = out_signal(run, column);
        if (slot == slot_pin) {
            // .PIN names a pin's input side; no device signal takes it as an
            // equation.
            msg_report(msg_logical, 5002,
                       "Equation %s.PIN can't be mapped to pin %d; .PIN is an input\n",
                       cs.name.c_str(), pin);
            continue;
        }
        int node = 0, reg_used = 0;
        // For the enable slots node is just the pin, and the special code sends the column on to
        // oe_choose.
        const int code = get_node(run, slot, pin, cs.ext, node, reg_used);
        // Set before the code is examined, so a column skipped below is left uncomplemented.
        phase_of(run, column) = '1';
        if (code != node_ok && code != node_output_enable) continue;
        if (code == node_output_enable) {
            node = oe_choose(run, column, pin);
            // Zero means oe_choose has already settled the phase and there is no separate node to
            // assign, so the column's pin field is left alone.
            if (node == 0) continue;
        }
        const SIG* ns = m.sig(node);
        if (ns != nullptr && ns->pinty == pinty_SMUX) {
            // The literal test is made against the output pin, not the mux node. It has to precede
            // mux_choice, which replaces the node by one of the mux's sources.
            if (!literal_reaches_mux(run, column, pin)) continue;
            node = mux_choice(m, node);
            if (node <= 0) continue;
        }
        cs.pin = node;
        // Looked up again because the mux may have replaced the node.
        ns = m.sig(node);
        // Other node types have no output polarity to settle here and keep phase '1'.
        if (ns != nullptr && (ns->pinty == pinty_OUTPUT || ns->pinty == pinty_INOUT)) {
            dtl_choose(run, &record, column, slot, node);
        }
    }
}

// Translates an equation's slot into the device node that takes it, where code is the equation's
// extension. Results come back in node and reg_used, and the return value says whether the cell
// has the needed part. On a failure node may or may not have been written, so the code must be
// tested first.
int get_node(burnmap_run& run, int slot, int pin, int code, int& node, int& reg_used) {
    SIG* s = run.model.sig(pin);
    if (s == nullptr || s->out == nullptr) return node_no_output;
    if (slot == slot_pin) return node_pin_equation;
    if (slot > slot_plain) {
        msg_report(msg_internal, 5101, "get_node(): illegal extension\n");
        return node_ok;
    }
    const REG* reg = s->out->reg;
    switch (slot) {
    case slot_main:
        node = pin;
        if (code != pla_ext_none) {
            reg_used = 1;
            // An equation with an extension goes to the register's first input node if there is
            // one, otherwise it stays on the pin itself.
            if (reg != nullptr && reg->in1 >= 1) node = reg->in1;
        }
        return node_ok;
    case slot_main_x2:
    case slot_plain: node = pin; return node_ok;
    // Both slots share the register's second input, so a negative in2 refuses either.
    case slot_second:
    case slot_ce:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        if (reg->in2 < 0) return node_no_second_input;
        node = reg->in2;
        return node_ok;
    case slot_clock:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        node = reg->clk;
        return node_ok;
    case slot_preset:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        if (reg->PRE == nullptr) return node_no_preset;
        node = reg->PRE->nod;
        // A sync of 0 refuses .ap and 1 refuses .sp; other combinations pass. The node is already
        // filled in when one of these codes is returned. The reset case below follows the same
        // pattern.
        if (code == pla_ext_ap && reg->PRE->sync == 0) return node_preset_not_async;
        if (code == pla_ext_sp && reg->PRE->sync == 1) return node_preset_not_sync;
        return node_ok;
    case slot_reset:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        if (reg->RE == nullptr) return node_no_reset;
        node = reg->RE->nod;
        if (code == pla_ext_ar && reg->RE->sync == 0) return node_reset_not_async;
        if (code == pla_ext_sr && reg->RE->sync == 1) return node_reset_not_sync;
        return node_ok;
    case slot_fc:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        if (reg->MODE == nullptr) return node_no_mode;
        node = reg->MODE->fcnode;
        return node_ok;
    case slot_oe:
    // The pin is a placeholder: the separate code tells pal_choose to ask oe_choose for the real
    // enable node.
    case slot_oe_x2: node = pin; return node_output_enable;
    case slot_load:
        reg_used = 1;
        if (reg == nullptr) return node_no_register;
        if (reg->LOAD == nullptr) return node_no_load;
        node = reg->LOAD->nod;
        return node_ok;
    default: return node_ok;
    }
}

// Picks 1 (inverted) or 2 (not inverted) from the poltyp bits, the term counts and the column's
// mark. It changes no fuse; polarity_allowed does that with the result.
int default_polarity(burnmap_run& run, int column, const std::string& name, int extension,
                     int pin) {
    const device_model& m = run.model;
    SIG* s = run.model.sig(pin);
    const INV* inv = inv_of(s);
    if (inv == nullptr) return 2;
    const pla_signal& cs = out_signal(run, column);
    int on = cs.usage, off = cs.usage_zero;
    // A minus mark means the PLA holds the complement, so the counts are exchanged to describe the
    // signal itself. A usage of 6 and usage_zero of 2 become on = 2, off = 6.
    if (cs.polarity == pla_pol_minus) std::swap(on, off);
    const bool fr = run.p->type == pla_type_fr;
    const bool mark_negative = cs.polarity == pla_pol_minus;
    const bool registered_ext = s->out->reg != nullptr && extension != pla_ext_none;
    const bool is_pin = pin <= m.pin_count;
    const int p = inv->poltyp;
    // Bit 0x1 clear means the cell offers no inversion to choose by default.
    if ((p & 0x1) == 0) return 2;
    if ((p & 0x2) != 0) {
        if ((p & 0x8) == 0) {
            // Inversion is taken when the OFF-set is strictly smaller; on a tie the pin stays
            // uninverted.
            if (fr) return off < on ? 1 : 2;
            return mark_negative ? 1 : 2;
        }
        if ((p & 0x10) != 0) {
            if (registered_ext) warn_polarity_unspecified(5102, "pos", is_pin, name, extension);
            return 2;
        }
        if (fr) {
            // Bit 0x20 reverses the choice. With on = 5 and off = 3 the result is 1 when the bit
            // is set and 2 when it is clear; on a tie it is 2 and 1.
            if ((p & 0x20) != 0) return off < on ? 1 : 2;
            return off < on ? 2 : 1;
        }
        return mark_negative ? 1 : 2;
    }
    // From here bit 0x2 is clear. Bit 0x4 gives 2, and what remains is the fixed inversion, for
    // which 1 is the one possible answer.
    if ((p & 0x4) != 0) return 2;
    if (registered_ext) warn_polarity_unspecified(5103, "neg", is_pin, name, extension);
    return 1;
}

// Returns 0 when the pin can have the wanted polarity and 1 when it cannot. The refusals come
// before the fuse is written, so a refused request leaves the fuse unchanged.
int polarity_allowed(burnmap_run& run, int column, int pin, int wanted) {
    (void)column;
    // Undecided is accepted without touching the fuse. peel_choose calls again once it has
    // decided.
    if (wanted == 0) return 0;
    SIG* s = run.model.sig(pin);
    INV* inv = inv_of(s);
    if (inv == nullptr) return 1;
    const int p = inv->poltyp;
    if (is_fixed_inversion(p) && wanted == 2) return 1;
    if ((p & 0x1) == 0 && p != pol_EP && wanted == 1) return 1;
    const bool programmable = ((p & 0x1) != 0 && (p & 0x2) != 0) || p == pol_EP;
    if (programmable && inv->inv_aft_fuse >= 0) {
        // Bit 0x4 reverses the meaning of the fuse. For a wanted polarity of 2, poltyp 3 gives a
        // blown fuse and poltyp 7 an intact one.
        const bool blown = ((p & 0x4) == 0 && wanted == 2) || ((p & 0x4) != 0 && wanted == 1);
        run.model.fuses[static_cast<std::size_t>(inv->inv_aft_fuse)].state =
            blown ? fuse_BLOWN : fuse_INTACT;
    }
    if (wanted == 1) s->sigATT |= sigatt_inverted;
    return 0;
}

// Returns the number of the enable node when the enable is a pin of its own (ena_PIN). Otherwise
// it returns 0, with the phase settled here.
int oe_choose(burnmap_run& run, int column, int pin) {
    SIG* s = run.model.sig(pin);
    const ENA* ena = s != nullptr && s->out != nullptr ? s->out->ena : nullptr;
    char& phase = phase_of(run, column);
    if (ena == nullptr) {
        phase = '1';
        return 0;
    }
    switch (ena->enatyp) {
    case ena_PAL:
    case ena_FPLA:
    case ena_PINTerm:
    case ena_PINOff: {
        const bool mark_set = out_signal(run, column).polarity == pla_pol_minus;
        // An inverting enable and a minus mark cancel, so the phase is '1' when both or neither
        // are present. An enainv of 1 with an unmarked column gives '0'.
        phase = (ena->enainv != 0) == mark_set ? '1' : '0';
        return 0;
    }
    case ena_FUSE: phase = '1'; return 0;
    case ena_PIN: return ena->enaNum;
    default: msg_report(msg_internal, 5104, "oe_choose(): bad enable type\n"); return 0;
    }
}

void comb_choose(burnmap_run& run, output_signal* record, int column, int pin, int wanted) {
    SIG* s = run.model.sig(pin);
    char& phase = phase_of(run, column);
    if (inv_of(s) == nullptr) {
        phase = '1';
        return;
    }
    const bool mark_negative = out_signal(run, column).polarity == pla_pol_minus;
    // Two complements cancel: inverted with a minus mark gives '1', as does uninverted without
    // one. Either alone gives '0'.
    phase = (wanted != 1 && !mark_negative) || (wanted == 1 && mark_negative) ? '1' : '0';
    // Comes before the mismatch test, since the XOR can supply the complement and turn a '0' back
    // into '1'.
    if (is_xor_capable(s)) choose_xor_phase(run, column, pin);
    if (phase == '0' && lacks_offset(run)) polarity_mismatch(run, record, column, pin);
}

// Settles a column from its mark and its cell alone, without a wanted polarity. For the main slot
// pal_choose has already handled the output's polarity.
void dtl_choose(burnmap_run& run, output_signal* record, int column, int slot, int node) {
    SIG* s = run.model.sig(node);
    if (s == nullptr) msg_report(msg_internal, 5105, "dtl_choose(): pSIG %d is Null\n", node);
    char& phase = phase_of(run, column);
    const INV* inv = inv_of(s);
    if (inv == nullptr) {
        phase = '1';
        return;
    }
    const bool mark_negative = out_signal(run, column).polarity == pla_pol_minus;
    phase = mark_negative ? '0' : '1';
    if (is_xor_capable(s)) choose_xor_phase(run, column, node);
    // On a fixed inverting cell the phase is the reverse of the mark. This comes last, so it also
    // overrides a phase chosen through the XOR.
    if (slot != slot_main && is_fixed_inversion(inv->poltyp)) phase = mark_negative ? '1' : '0';
    if (phase == '0' && lacks_offset(run)) run.conflict = 1;
    // The conflict may also come from xor_choose, when the cell has no XOR pair to produce the
    // complement.
    if (run.conflict != 0) polarity_mismatch(run, record, column, node);
}

// Fits two equations into the two term groups of an XOR cell, choosing for each its ON-set or
// OFF-set and which group it takes. It relies on A xor B being unchanged when both sides are
// complemented and inverted when one is.
void xor_pair_choose(burnmap_run& run, output_signal* record, int pin, int main_column,
                     int x2_column, int wanted) {
    SIG* s = run.model.sig(pin);
    PT* pt = s != nullptr && s->out != nullptr ? s->out->pt : nullptr;
    // Without a pair of term groups nothing is chosen, and both phases stay as they were.
    if (pt == nullptr || pt->trmtyp != term_XOR || pt->xorpt == nullptr) return;
    const pla_signal& ms = out_signal(run, main_column);
    const pla_signal& xs = out_signal(run, x2_column);
    const int g1 = pt->pterm0, g2 = pt->xorpt->pterm0;
    int on1 = ms.usage, off1 = ms.usage_zero, t = 0;
    if (run.p->type != pla_type_f && ms.polarity == pla_pol_minus) {
        std::swap(on1, off1);
        t = 1;
    }
    int on2 = xs.usage, off2 = xs.usage_zero, u = 0;
    if (xs.polarity == pla_pol_minus) {
        std::swap(on2, off2);
        u = 1;
    }
    phase_of(run, main_column) = '1';
    phase_of(run, x2_column) = '1';
    // e belongs to the x2 column and f to the main one; 1 means ON-set, 2 means OFF-set. These
    // defaults stand when no rule fits.
    struct choice {
        int e = 1, f = 1;
        bool exchange = false;
    } pick;
    // Returns whether the rule was taken, so a chain of || stops at the first fit. The order of
    // the rules is thus their preference, and an arrangement without exchange is tried before its
    // exchanged twin.
    auto rule = [&](bool holds, int e, int f, bool exchange) {
        if (!holds) return false;
        pick = choice{e, f, exchange};
        return true;
    };
    if (run.p->type == pla_type_f) {
        const int sign_main = ms.polarity == pla_pol_minus ? -1 : 1;
        const int sign_x2 = xs.polarity == pla_pol_minus ? -1 : 1;
        const int sign_wanted = wanted == 1 ? -1 : 1;
        // Each minus mark inverts the XOR once, so the product of the signs must equal the wanted
        // sign. Main minus, x2 plus and a wanted polarity of 1 give -1 on both sides and pass.
        if (sign_main * sign_x2 != sign_wanted && ms.ext == pla_ext_reg) {
            polarity_mismatch(run, record, main_column, pin);
            return;
        }
        rule(g1 >= on1 && g2 >= on2, 1, 1, false) || rule(g2 >= on1 && g1 >= on2, 1, 1, true);
    } else if (wanted == 2) {
        // Both ON-sets or both OFF-sets keep the sense. With groups of 4 and 2 terms, ON counts 5
        // and 3 and OFF counts 2 and 2, the first two rules fail and the third takes both
        // OFF-sets.
        rule(g1 >= on1 && g2 >= on2, 1, 1, false) || rule(g2 >= on1 && g1 >= on2, 1, 1, true) ||
            rule(g1 >= off1 && g2 >= off2, 2, 2, false) ||
            rule(g2 >= off1 && g1 >= off2, 2, 2, true);
    } else if (wanted == 1) {
        // Here exactly one of the two equations is complemented, which inverts the XOR's result.
        rule(g1 >= on1 && g2 >= off2, 2, 1, false) || rule(g2 >= on1 && g1 >= off2, 2, 1, true) ||
            rule(g1 >= off1 && g2 >= on2, 1, 2, false) || rule(g2 >= off1 && g1 >= on2, 1, 2, true);
    }
    if (pick.exchange) {
        // The two term groups change places.
        PT* other = pt->xorpt;
        // Swapping the whole structures swaps their links too, which would leave the second group
        // pointing at itself. The next swap puts each link back in its place.
        std::swap(*pt, *other);
        std::swap(pt->xorpt, other->xorpt);
    }
    // The pick speaks of the signal, while the phase speaks of the column as stored. For a main
    // column whose counts were exchanged (t = 1), choosing the ON-set therefore gives '0'.
    phase_of(run, main_column) = (pick.f == 1 && t == 0) || (pick.f == 2 && t == 1) ? '1' : '0';
    phase_of(run, x2_column) = (pick.e == 1 && u == 0) || (pick.e == 2 && u == 1) ? '1' : '0';
}

// Sets up the XOR of a cell for one column: mode 1 asks for an inversion, mode 2 for none.
// Depending on the cell this is done by a fuse of the INV record or by the second term group.
void xor_choose(burnmap_run& run, int pin, int mode, int column) {
    device_model& m = run.model;
    SIG* s = m.sig(pin);
    if (s == nullptr || s->out == nullptr) return;
    PT* pt = s->out->pt;
    const bool xor_pt = pt != nullptr && pt->trmtyp == term_XOR && pt->xorpt != nullptr;
    // Puts the larger term group first. The links are exchanged a second time, as in
    // xor_pair_choose, to keep the pair joined.
    if (xor_pt && pt->pterm0 < pt->xorpt->pterm0) {
        PT* other = pt->xorpt;
        std::swap(*pt, *other);
        std::swap(pt->xorpt, other->xorpt);
    }
    INV* inv = s->out->inv;
    const int p = inv != nullptr ? inv->poltyp : 0;
    const bool no_polarity_fuse =
        ((p & 0x8) != 0 && (p & 0x10) == 0 && (p & 0x20) == 0 && mode == 2) ||
        ((p & 0x8) == 0 && mode == 1);
    if (no_polarity_fuse) {
        if (!xor_pt) {
            // No second group can supply the complement. dtl_choose reads this flag and goes on to
            // polarity_mismatch.
            run.conflict = 1;
            return;
        }
        run.conflict = 0;
        const REG* reg = s->out->reg;
        pla_signal& cs = out_signal(run, column);
        // For a .t equation on a register without regtyp_T the column's mark is set to plus, and
        // the control term is left as it is.
        if (reg != nullptr && (reg->regtyp & regtyp_T) == 0 && cs.ext == pla_ext_t) {
            cs.polarity = pla_pol_plus;
        } else {
            // The XOR's control term fixes the complement: programmed true.
            const int ref = pt->xorpt->stfuse[0];
            // The state test keeps a control term that is already programmed from being counted
            // again in terms_used.
            if (ref >= 0 && m.fuses[static_cast<std::size_t>(ref)].state == fuse_UNPROGRAMMED) {
                m.fuses[static_cast<std::size_t>(ref)].state = fuse_BLOWN;
                ++run.terms_used;
            }
        }
        return;
    }
    // p is 0 when there is no INV record, so the bit tests fail first and inv is not dereferenced.
    if ((p & 0x8) != 0 && (p & 0x10) != 0 && inv->inv_bfr_fuse >= 0) {
        // Bit 0x20 reverses the fuse: mode 2 blows it when the bit is clear, mode 1 when it is
        // set.
        const bool blown = (mode == 2 && (p & 0x20) == 0) || (mode == 1 && (p & 0x20) != 0);
        m.fuses[static_cast<std::size_t>(inv->inv_bfr_fuse)].state =
            blown ? fuse_BLOWN : fuse_INTACT;
    }
    if (mode == 1) s->sigATT |= sigatt_xor_inverted;
}

void peel_choose(burnmap_run& run, output_signal* record, int column, int pin, int wanted,
                 const std::array<int, 3>& related) {
    const pla& p = *run.p;
    char& phase = phase_of(run, column);
    const bool mark_negative = out_signal(run, column).polarity == pla_pol_minus;
    const bool f = p.type == pla_type_f, fr = p.type == pla_type_fr;
    if (wanted == 2 || wanted == 1) {
        // The fuse was already set by pal_choose, so only the phase is left. A minus mark with a
        // wanted 2, or no such mark with a wanted 1, calls for the complement, which type f cannot
        // program and type fr gets from its OFF-set.
        if (f) {
            phase = '1';
            if (mark_negative == (wanted == 2)) polarity_mismatch(run, record, column, pin);
        } else if (fr) {
            phase = mark_negative == (wanted == 2) ? '0' : '1';
        }
        return;
    }
    // No wanted polarity: take the phase that needs the fewer free terms,
    // counting the terms the related cells would have to carry too.
    const pla_signal& cs = out_signal(run, column);
    int on = cs.usage, off = cs.usage_zero;
    for (int k = 0; k < 3; ++k) {
        const int r = related[static_cast<std::size_t>(k)];
        // A negative entry means there is no related cell in that place, and a related record may
        // also lack a main column.
        if (r < 0) continue;
        const int rc = run.lists.outputs[static_cast<std::size_t>(r)].main;
        if (rc < 0) continue;
        phase_of(run, rc) = '1';
        const pla_signal& rs = out_signal(run, rc);
        const int u1 = rs.usage;
        if (term_count_pair(p, column, '1', rc, '1') != u1) on += u1;
        if (k == 0) {
            const int u0 = rs.usage_zero;
            if (term_count_pair(p, column, '0', rc, '1') != u0) off += u0;
        } else if (term_count_pair(p, column, '0', rc, '1') != u1) {
            off += u1;
        }
    }
    const int wanted_now = mark_negative ? 1 : 2;
    if (f) {
        phase = '1';
        // The earlier call from pal_choose had a wanted polarity of 0 and set no fuse, so it is
        // done now.
        polarity_allowed(run, column, pin, wanted_now);
    } else if (fr) {
        if (on <= off) {
            phase = '1';
            polarity_allowed(run, column, pin, wanted_now);
        } else {
            phase = '0';
            // Programming the complement takes the opposite polarity to keep the signal's sense.
            // With 4 ON terms, 2 OFF terms and no minus mark, the phase is '0' and the polarity 1.
            // A tie stays with phase '1'.
            polarity_allowed(run, column, pin, mark_negative ? 2 : 1);
        }
    }
}

// A node that is not a select mux comes back unchanged; for a mux the first source that is a real
// node is returned, or 0 if none is.
int mux_choice(const device_model& m, int node) {
    const SIG* s = m.sig(node);
    if (s == nullptr || s->pinty != pinty_SMUX || s->mux == nullptr) return node;
    const int sources[4] = {s->mux->node1, s->mux->node2, s->mux->node3, s->mux->node4};
    // n fuses select among 2^n sources: one fuse offers node1 and node2. The loop is also limited
    // to the four entries held here.
    const int count = 1 << s->mux->num_fuses;
    for (int k = 0; k < count && k < 4; ++k) {
        if (m.is_node(sources[k])) return sources[k];
    }
    return 0;
}

void polarity_mismatch(burnmap_run& run, output_signal* record, int column, int pin) {
    pla& p = *run.p;
    pla_signal& cs = out_signal(run, column);
    int kind = 0;
    (void)list_of_name(p, cs.name, kind);
    // Any kind but 2 gets the error alone; the column's mark and phase are not changed.
    if (kind != 2) {
        if (pin <= run.model.pin_count) {
            msg_report(msg_logical, 5107, "%s%s can't map to pin %d; wrong polarity\n",
                       cs.name.c_str(), ext_text(cs.ext), pin);
        } else {
            msg_report(msg_logical, 5106, "%s%s can't map to node %d; wrong polarity\n",
                       cs.name.c_str(), ext_text(cs.ext), pin);
        }
        return;
    }
    // A buried node: its feedback is read inverted instead.
    const int fb = feedback_by_name(p, run.lists, cs.name);
    if (fb >= 0) invert_columns(p, run.lists.feedbacks[static_cast<std::size_t>(fb)].col);
    const device_model& m = run.model;
    if (record != nullptr && m.fam.fam_mach && m.fam.fam_p29m && pin < m.pin_count) {
        // Inverting what the register holds makes a preset act as a reset and the reverse, so the
        // two equations change places.
        swap_preset_reset(p, *record);
        msg_report(msg_warning, 5132, "swapping RESET and PRESET terms of signal %s.\n",
                   cs.name.c_str());
    }
    // Mark and phase change together. A column that comb_choose left at '0' becomes '1', so its
    // ON-set is programmed, and the new mark records that the node now carries the opposite sense.
    cs.polarity = cs.polarity == pla_pol_minus ? pla_pol_plus : pla_pol_minus;
    char& phase = phase_of(run, column);
    phase = phase == '0' ? '1' : '0';
}
