// burnmap/eqnutil.cpp: output signal records, feedback records, and the PLA
// lookups and plane operations built on them.
#include "eqnutil.h"

#include "mem.h"
#include "msg.h"
#include "pla.h"

namespace {

constexpr const char* module_name = "eqnutil";
#define EQN_CHECK(cond) SUITE_CHECK(cond, module_name)

// A PLA without output signals is treated as having none. The empty vector is static so that the
// returned reference stays valid after the call.
const std::vector<pla_signal>& outputs_of(const pla& p) {
    static const std::vector<pla_signal> none;
    return p.out_signals ? *p.out_signals : none;
}

const std::vector<pla_signal>& inputs_of(const pla& p) {
    static const std::vector<pla_signal> none;
    return p.in_signals ? *p.in_signals : none;
}

char out_char(const pla& p, int term, int column) { return out_at(p, term, column); }
char in_char(const pla& p, int term, int column) { return in_at(p, term, column); }
// Only '0' and '1' make a literal; any other input character, such as '-', leaves the input out of
// the term.
bool uses_input(char c) { return is_literal(c); }

// Serves both sides of the PLA: on an output these extensions mark the signal as registered, on an
// input they select the OR feedback, col[1] of a feedback record.
bool is_register_ext(int ext) {
    return ext == pla_ext_s || ext == pla_ext_j || ext == pla_ext_d || ext == pla_ext_t;
}

// The slot of an output column of a signal with (or without) a register;
// -1 for an extension no equation may have.
int slot_of(const pla_signal& s, bool has_register) {
    // The .X2 mark moves a column to a slot of its own only for main and .OE equations. For the
    // other extensions it is ignored, so q.C with and without .X2 would meet in slot_clock.
    const bool x2 = s.xnum == 2;
    switch (s.ext) {
    case pla_ext_d:
    case pla_ext_t:
    case pla_ext_j:
    case pla_ext_s:
    case pla_ext_reg: return x2 ? slot_main_x2 : slot_main;
    case pla_ext_none:
        // The same plain column changes its slot with its neighbours: in "q.D q" it goes to
        // slot_plain, while a lone "buried" goes to slot_main. The caller must therefore know
        // has_register for the whole signal before it asks for any slot.
        if (has_register) return slot_plain;
        return x2 ? slot_main_x2 : slot_main;
    case pla_ext_r:
    case pla_ext_k: return slot_second;
    case pla_ext_c:
    case pla_ext_cp:
    case pla_ext_le:
    case pla_ext_lh: return slot_clock;
    case pla_ext_pr:
    case pla_ext_ap:
    case pla_ext_sp: return slot_preset;
    case pla_ext_re:
    case pla_ext_ar:
    case pla_ext_sr: return slot_reset;
    case pla_ext_fc: return slot_fc;
    case pla_ext_oe: return x2 ? slot_oe_x2 : slot_oe;
    case pla_ext_ld: return slot_load;
    case pla_ext_ce: return slot_ce;
    case pla_ext_pin: return slot_pin;
    // -1 equals no slot number, so the slot loop in build_signal_record passes over such a column.
    default: return -1;
    }
}

// Wider than the main slots: .R, .K and .PIN also qualify, so a signal can have a main column
// while slot_main is -1.
bool is_main_candidate(int ext) {
    switch (ext) {
    case pla_ext_none:
    case pla_ext_s:
    case pla_ext_j:
    case pla_ext_d:
    case pla_ext_t:
    case pla_ext_reg:
    case pla_ext_r:
    case pla_ext_k:
    case pla_ext_pin: return true;
    default: return false;
    }
}

// Recounts the two usage counts of one output column.
void recount_output(pla& p, int column) {
    pla_signal& s = (*p.out_signals)[static_cast<std::size_t>(column)];
    s.usage = s.usage_zero = 0;
    for (int t = 0; t < p.terms; ++t) {
        const char c = out_char(p, t, column);
        if (output_is(c, '1')) ++s.usage;
        if (c == '0') ++s.usage_zero;
    }
}

// The name a feedback record is known by.
const std::string& feedback_name(const pla& p, const feedback_record& r) {
    // All columns of a record carry the same name, so whichever one is set will do. The check
    // holds because build_feedback_list fills one column before it stores a record.
    int c = r.col[1] >= 0 ? r.col[1] : (r.col[2] >= 0 ? r.col[2] : r.col[0]);
    EQN_CHECK(c >= 0);
    return inputs_of(p)[static_cast<std::size_t>(c)].name;
}

}  // namespace

const char* ext_text(int code) { return pla_ext_text(code); }

// ---- Output signal records --------------------------------------------------

output_signal build_signal_record(pla& p, const std::string& name) {
    // Works in passes over all output columns: find out whether the signal has a register, look
    // for enables, fill the slots, then pick the main column. Each pass needs the complete result
    // of the one before, since the columns of a signal may come in any order.
    const auto& outs = outputs_of(p);
    const int n = static_cast<int>(outs.size());
    output_signal r;
    r.slot.fill(-1);

    bool has_register = false;
    for (const pla_signal& s : outs) {
        if (s.name != name) continue;
        // The >= comparison relies on the order of the extension codes: every code from pla_ext_x1
        // upward is refused, so a new valid extension must be numbered below it.
        if (s.ext == pla_ext_q || s.ext == pla_ext_fb || s.ext >= pla_ext_x1) {
            msg_report(msg_fatal, 100, "invalid extension: %s%s\n", s.name.c_str(),
                       ext_text(s.ext));
        }
        if (is_register_ext(s.ext)) has_register = true;
    }
    // Collected before the slots are filled because the register bit of .D and .REG depends on
    // them, and the enable may stand in a later column. In "r.D r.LE" the .D is met first but must
    // still give 0x10, not 0x8.
    bool has_latch_enable = false, has_clock_enable = false;
    for (const pla_signal& s : outs) {
        if (s.name != name) continue;
        if (s.ext == pla_ext_le || s.ext == pla_ext_lh) has_latch_enable = true;
        if (s.ext == pla_ext_ce) has_clock_enable = true;
    }

    for (int slot = 0; slot < slot_count; ++slot) {
        // Holds up to two columns that compete for this slot, in PLA order; a third one is fatal.
        int found[2] = {-1, -1};
        int count = 0;
        for (int c = 0; c < n; ++c) {
            const pla_signal& s = outs[static_cast<std::size_t>(c)];
            if (s.name != name || slot_of(s, has_register) != slot) continue;
            if (count == 2) {
                msg_report(msg_fatal, 100,
                           "MORV-PLA syntax error! Signal %s has too many extensions!\n",
                           name.c_str());
                break;
            }
            found[count++] = c;
            if (slot == slot_main) {
                if (s.ext == pla_ext_none) {
                    r.regkind = 0;
                } else if (s.ext == pla_ext_d || s.ext == pla_ext_reg) {
                    // A latch enable takes precedence over a clock enable, and with neither the
                    // bit is 0x8. Bits are or-ed, so two different register extensions in
                    // slot_main both leave their mark.
                    r.regkind |= has_latch_enable ? 0x10 : (has_clock_enable ? 0x20 : 0x8);
                } else if (s.ext == pla_ext_s) {
                    r.regkind |= 0x1;
                } else if (s.ext == pla_ext_j) {
                    r.regkind |= 0x2;
                } else if (s.ext == pla_ext_t) {
                    r.regkind |= 0x4;
                }
            }
        }
        if (count == 1) r.slot[static_cast<std::size_t>(slot)] = found[0];
        // Joining rewrites the plane of p, which is why this function takes a non-const PLA. The
        // second column stays in the PLA, but no slot refers to it.
        if (count == 2) r.slot[static_cast<std::size_t>(slot)] = join_columns(p, found);
    }
    // The plain column of a registered signal is not its main equation.
    for (int c = 0; c < n; ++c) {
        const pla_signal& s = outs[static_cast<std::size_t>(c)];
        if (s.name != name || !is_main_candidate(s.ext)) continue;
        if (s.ext == pla_ext_none && has_register) continue;
        // There is no break, so the last candidate in column order wins: for "q.S q.R" main is the
        // .R column.
        r.main = c;
    }
    // listkind is filled through the reference parameter; it tells which of the two lists listidx
    // points into.
    r.listidx = list_of_name(p, name, r.listkind);
    r.pin = pin_of_name(p, name);
    // A signal with only control equations, say .OE and .C, has no candidate. Its first column
    // then stands in, so main is valid for every name that occurs among the outputs.
    if (r.main < 0) {
        for (int c = 0; c < n; ++c) {
            if (outs[static_cast<std::size_t>(c)].name == name) {
                r.main = c;
                break;
            }
        }
    }
    return r;
}

// Gathers the distinct names first, in order of first appearance, and then builds one record for
// each. The old records are cleared, so positions kept in pin_list from an earlier build no longer
// hold and build_pin_list has to run again.
void build_signal_list(pla& p, signal_lists& l) {
    l.outputs.clear();
    std::vector<std::string> names;
    for (const pla_signal& s : outputs_of(p)) {
        bool seen = false;
        for (const std::string& known : names) {
            if (known == s.name) {
                seen = true;
                break;
            }
        }
        if (!seen) names.push_back(s.name);
    }
    for (const std::string& name : names) l.outputs.push_back(build_signal_record(p, name));
}

// Changes the record and the PLA together, so that a later slot_of on these columns agrees with
// the swapped slots. The former extension is not kept: a .PR or .SP column moved to the reset role
// becomes .AR.
void swap_preset_reset(pla& p, output_signal& record) {
    std::swap(record.slot[slot_preset], record.slot[slot_reset]);
    auto& outs = *p.out_signals;
    if (record.slot[slot_preset] >= 0)
        outs[static_cast<std::size_t>(record.slot[slot_preset])].ext = pla_ext_ap;
    if (record.slot[slot_reset] >= 0)
        outs[static_cast<std::size_t>(record.slot[slot_reset])].ext = pla_ext_ar;
}

int join_columns(pla& p, const int pair[2]) {
    // The first column takes the union of both: '1' where either drives the
    // term, else '0' where either holds it in the OFF-set.
    const int a = pair[0], b = pair[1];
    // Where neither column has '1', '4' or '0', the first column keeps its character. Column b is
    // only read, so joining the same pair again gives the same result.
    for (int t = 0; t < p.terms; ++t) {
        std::string& row = p.out_plane[static_cast<std::size_t>(t)];
        const char ca = row[static_cast<std::size_t>(a)], cb = row[static_cast<std::size_t>(b)];
        if (output_is(ca, '1') || output_is(cb, '1')) {
            row[static_cast<std::size_t>(a)] = '1';
        } else if (ca == '0' || cb == '0') {
            row[static_cast<std::size_t>(a)] = '0';
        }
    }
    // The union can raise the '1' count and lower the '0' count of column a, so both are taken
    // afresh from the plane.
    recount_output(p, a);
    return a;
}

// ---- Feedback records -------------------------------------------------------------

void build_feedback_list(const pla& p, signal_lists& l) {
    // Each input column either joins the record that already has its name or starts a new one. The
    // record positions follow the first appearance of each name.
    l.feedbacks.clear();
    const auto& ins = inputs_of(p);
    for (int i = 0; i < static_cast<int>(ins.size()); ++i) {
        const pla_signal& s = ins[static_cast<std::size_t>(i)];
        int kind;
        if (s.ext == pla_ext_none || s.ext == pla_ext_pin) {
            kind = 0;
        } else if (is_register_ext(s.ext)) {
            kind = 1;
        } else if (s.ext == pla_ext_q || s.ext == pla_ext_fb) {
            kind = 2;
        } else {
            msg_report(msg_internal, 101, "invalid dot extension is used as feedback\n");
            return;
        }
        bool stored = false;
        for (feedback_record& r : l.feedbacks) {
            if (feedback_name(p, r) == s.name) {
                // A later column of the same name and kind replaces the earlier one here, for
                // example q.PIN after q. The field first still points to the earliest column.
                r.col[static_cast<std::size_t>(kind)] = i;
                stored = true;
                break;
            }
        }
        if (stored) continue;
        feedback_record r;
        r.col[static_cast<std::size_t>(kind)] = i;
        r.first = i;
        r.pin = pin_of_name(p, s.name);
        l.feedbacks.push_back(r);
    }
}

// Turns the pin numbers of the output records into a direct table, so it needs build_signal_list
// first. Pins count from 1 and the table from 0: pin 14 is entry 13. Pin 0, meaning not listed,
// and pins above signal_count are skipped; if two records share a pin, the later one stays.
void build_pin_list(signal_lists& l, int signal_count) {
    l.pin_list.assign(static_cast<std::size_t>(signal_count > 0 ? signal_count : 0), -1);
    for (int k = 0; k < static_cast<int>(l.outputs.size()); ++k) {
        const int pin = l.outputs[static_cast<std::size_t>(k)].pin;
        if (pin >= 1 && pin <= signal_count) l.pin_list[static_cast<std::size_t>(pin - 1)] = k;
    }
}

// The same table for feedback records, with the same shift by one; it needs build_feedback_list
// first. Where two records share a pin only the later is found here, while feedbacks_of_pin
// returns both.
void build_node_list(signal_lists& l, int signal_count) {
    l.node_list.assign(static_cast<std::size_t>(signal_count > 0 ? signal_count : 0), -1);
    for (int k = 0; k < static_cast<int>(l.feedbacks.size()); ++k) {
        const int pin = l.feedbacks[static_cast<std::size_t>(k)].pin;
        if (pin >= 1 && pin <= signal_count) l.node_list[static_cast<std::size_t>(pin - 1)] = k;
    }
}

// pin_list holds positions in outputs, and node_list positions in feedbacks. Neither is touched
// here, so they must not be used to index the emptied lists.
void release_signal_list(signal_lists& l) { l.outputs.clear(); }
void release_feedback_list(signal_lists& l) { l.feedbacks.clear(); }
void release_pin_list(signal_lists& l) { l.pin_list.clear(); }
void release_node_list(signal_lists& l) { l.node_list.clear(); }

// Takes the pin number less one. An index outside the table gives -1, as does any index once the
// pin list is released.
int signal_of_pin(const signal_lists& l, int i) {
    return i >= 0 && i < static_cast<int>(l.pin_list.size())
               ? l.pin_list[static_cast<std::size_t>(i)]
               : -1;
}

int feedback_of_pin(const signal_lists& l, int i) {
    return i >= 0 && i < static_cast<int>(l.node_list.size())
               ? l.node_list[static_cast<std::size_t>(i)]
               : -1;
}

// The records hold column numbers, not names, so p must have the same inputs as when the feedback
// list was built.
int feedback_by_name(const pla& p, const signal_lists& l, const std::string& name) {
    const auto& ins = inputs_of(p);
    for (int k = 0; k < static_cast<int>(l.feedbacks.size()); ++k) {
        const int first = l.feedbacks[static_cast<std::size_t>(k)].first;
        if (first >= 0 && ins[static_cast<std::size_t>(first)].name == name) return k;
    }
    return -1;
}

// Unlike feedback_of_pin this takes the pin number itself. Records without a listed pin all carry
// 0, so asking for pin 0 would collect those and fail the check at the third.
void feedbacks_of_pin(const signal_lists& l, int pin, int out[2]) {
    out[0] = out[1] = -1;
    int count = 0;
    for (int k = 0; k < static_cast<int>(l.feedbacks.size()); ++k) {
        if (l.feedbacks[static_cast<std::size_t>(k)].pin != pin) continue;
        EQN_CHECK(count < 2);
        out[count++] = k;
    }
}

// ---- Pin lists ---------------------------------------------------------------------

int list_of_name(const pla& p, const std::string& name, int& kind) {
    // "#$ PINS" is searched first, so a name present in both lists resolves to its pin record.
    // kind is set on every path, and the index means nothing without it.
    for (std::size_t k = 0; k < p.pin_signals.size(); ++k) {
        if (p.pin_signals[k].name == name) {
            kind = 1;
            return static_cast<int>(k);
        }
    }
    for (std::size_t k = 0; k < p.node_signals.size(); ++k) {
        if (p.node_signals[k].name == name) {
            kind = 2;
            return static_cast<int>(k);
        }
    }
    kind = 0;
    return -1;
}

int pin_of_name(const pla& p, const std::string& name) {
    int kind = 0;
    const int k = list_of_name(p, name, kind);
    if (kind == 1) return p.pin_signals[static_cast<std::size_t>(k)].pin;
    if (kind == 2) return p.node_signals[static_cast<std::size_t>(k)].pin;
    return 0;
}

// Looks at "#$ PINS" only, so a name found just in "#$ NODES" gives 0, the same as an unknown
// name.
int pin_polarity(const pla& p, const std::string& name) {
    for (const pla_signal& s : p.pin_signals) {
        if (s.name == name) return s.polarity;
    }
    return 0;
}

// ---- Plane queries -----------------------------------------------------------------

int term_count_pair(const pla& p, int a, char ca, int b, char cb) {
    if (a == -1 || b == -1) return 0;
    // For one column the stored count is returned and ca and cb are ignored, so even a query for
    // '0' yields the number of '1' terms.
    if (a == b) return outputs_of(p)[static_cast<std::size_t>(a)].usage;
    EQN_CHECK((ca == '0' || ca == '1') && (cb == '0' || cb == '1'));
    int n = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (output_is(out_char(p, t, a), ca) && output_is(out_char(p, t, b), cb)) ++n;
    }
    return n;
}

int equation_kind(const pla& p, int a, char mark, int* literal, int* polarity) {
    if (a == -1) return 0;
    const bool negative = outputs_of(p)[static_cast<std::size_t>(a)].polarity == pla_pol_minus;
    int e = 0, only = -1;
    bool some_literal = false;
    // One scan counts the terms carrying the mark, remembers the last of them and notes whether
    // any of them has a literal. The remembered term is used below only when the count is exactly
    // 1.
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_char(p, t, a), mark)) continue;
        ++e;
        only = t;
        for (int i = 0; i < p.inputs; ++i) {
            if (uses_input(in_char(p, t, i))) {
                some_literal = true;
                break;
            }
        }
    }
    if (e == 0) return 2;
    if (e > 1) {
        if (some_literal) return 8;
        // A minus mark on the output separates 6 from 5 here and 7 from 4 below. The kinds 1, 2
        // and 8 do not depend on it.
        return negative ? 6 : 5;
    }
    int used = 0, input = -1;
    for (int i = 0; i < p.inputs; ++i) {
        if (uses_input(in_char(p, only, i))) {
            ++used;
            input = i;
        }
    }
    if (used == 0) return 1;
    if (used > 1) return negative ? 7 : 4;
    // literal and polarity are written for kind 3 alone; for any other result the caller's values
    // stay as they were.
    if (literal != nullptr) *literal = input;
    if (polarity != nullptr) {
        int pol = in_char(p, only, input) == '1' ? 1 : 0;
        // The output's minus mark inverts the literal: input character '0' gives 0, and on a
        // column marked '-' it gives 1.
        if (negative) pol = 1 - pol;
        *polarity = pol;
    }
    return 3;
}

// Compares the raw characters, so '1' and '4' differ here although output_is treats them alike.
bool columns_equal(const pla& p, int a, int b) {
    for (int t = 0; t < p.terms; ++t) {
        if (out_char(p, t, a) != out_char(p, t, b)) return false;
    }
    return true;
}

// Counts entries, not terms: one term that uses the input and has the mark in two output columns
// adds 2. The comparison is exact, so a '4' does not count for '1'.
int count_output_marks(const pla& p, int input, char mark) {
    int n = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!uses_input(in_char(p, t, input))) continue;
        for (int o = 0; o < p.outputs; ++o) {
            if (out_char(p, t, o) == mark) ++n;
        }
    }
    return n;
}

// Goes from pin to name through "#$ PINS", then to the first input column with that name whatever
// its extension, then to the first matching term. The minus mark of the output is not applied,
// unlike in equation_kind, and polarity is left alone when the result is false.
bool literal_polarity(const pla& p, int column, int pin, int& polarity, char mark) {
    const std::string* name = nullptr;
    for (const pla_signal& s : p.pin_signals) {
        if (s.pin == pin) {
            name = &s.name;
            break;
        }
    }
    if (name == nullptr) return false;
    const auto& ins = inputs_of(p);
    int input = -1;
    for (int i = 0; i < static_cast<int>(ins.size()); ++i) {
        if (ins[static_cast<std::size_t>(i)].name == *name) {
            input = i;
            break;
        }
    }
    if (input < 0) return false;
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_char(p, t, column), mark) || !uses_input(in_char(p, t, input))) continue;
        polarity = in_char(p, t, input) == '1' ? 1 : 0;
        return true;
    }
    return false;
}

// The argument has the shape of feedback_record::col, so all inputs of one signal can be inverted
// at once. Characters other than '0' and '1' stay. A column given twice would be flipped back.
void invert_columns(pla& p, const std::array<int, 3>& columns) {
    for (int c : columns) {
        if (c < 0) continue;
        for (int t = 0; t < p.terms; ++t) {
            char& x = p.in_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)];
            if (x == '1') {
                x = '0';
            } else if (x == '0') {
                x = '1';
            }
        }
    }
}

// ---- Term sharing -------------------------------------------------------------------

void init_sharing(const pla& p, signal_lists& l) {
    // Must run before share_terms, which needs an entry for column a. Running it again forgets all
    // recorded sharing but does not put removed terms back into the plane.
    l.sharing.assign(static_cast<std::size_t>(p.outputs > 0 ? p.outputs : 0), term_share{});
}

void release_sharing(signal_lists& l) { l.sharing.clear(); }

void share_terms(pla& p, signal_lists& l, int a, char ca, int b, char cb) {
    if (a == b || a == -1 || b == -1) return;
    // Counted before the plane is changed. If it equals b's own stored count, b's terms are a
    // subset of a's; with b in terms 0 and 1 and a in 0 to 2, both numbers are 2. One term of b
    // outside a makes them differ, and nothing is changed.
    const int common = term_count_pair(p, a, ca, b, cb);
    const pla_signal& sb = (*p.out_signals)[static_cast<std::size_t>(b)];
    const int b_terms = cb == '0' ? sb.usage_zero : sb.usage;
    if (common != b_terms) return;
    for (int t = 0; t < p.terms; ++t) {
        std::string& row = p.out_plane[static_cast<std::size_t>(t)];
        if (output_is(row[static_cast<std::size_t>(a)], ca) &&
            output_is(row[static_cast<std::size_t>(b)], cb)) {
            row[static_cast<std::size_t>(a)] = '~';
        }
    }
    pla_signal& sa = (*p.out_signals)[static_cast<std::size_t>(a)];
    // Keeps the stored count in step with the '~' marks without a rescan: in the example above a
    // goes from 3 terms to 1.
    if (ca == '0') {
        sa.usage_zero -= common;
    } else {
        sa.usage -= common;
    }
    EQN_CHECK(a < static_cast<int>(l.sharing.size()));
    term_share& share = l.sharing[static_cast<std::size_t>(a)];
    // A column can take over the terms of at most two others, the size of the shared array.
    EQN_CHECK(share.count < 2);
    share.shared[static_cast<std::size_t>(share.count++)] = b;
}

// Returns a reference into l.sharing, so it must not be kept across init_sharing or
// release_sharing. Entries from count onward are -1.
const std::array<int, 2>& shared_columns(const signal_lists& l, int column, int& count) {
    EQN_CHECK(column >= 0 && column < static_cast<int>(l.sharing.size()));
    const term_share& share = l.sharing[static_cast<std::size_t>(column)];
    count = share.count;
    return share.shared;
}
