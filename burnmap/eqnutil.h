// burnmap/eqnutil.h: the PLA's columns regrouped by signal, and the small
// lookups and plane operations the choice, mapping and fix-up steps share.
//
// A PLA names every equation by a signal name and a dot extension (Q1.D,
// Q1.OE, Q1.C) and every feedback input the same way (Q1.Q, Q1.FB, Q1).
// build_signal_list makes one output signal record per distinct output name,
// holding the column of each of its equations in a fixed slot; build_feedback
// _list one feedback record per distinct input name, holding its input
// columns by kind. Pin numbers and polarity marks come from the "#$ PINS"
// and "#$ NODES" records, matched by name.
//
// Failures: a column with an extension no equation may have, or a third
// column in one slot, is Fatal Error 100; an input extension no feedback
// may have is Internal Error 101 (both end the run, exit 2).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pla.h"

/// Equation slots of an output signal record.
enum eqn_slot : int {
    slot_main = 0,     ///< .D .T .J .S .REG, or the plain name without a register
    slot_main_x2 = 1,  ///< as slot 0 for a column with .X2
    slot_second = 2,   ///< .R .K
    slot_clock = 3,    ///< .C .CP .LE .LH
    slot_preset = 4,   ///< .PR .AP .SP
    slot_reset = 5,    ///< .RE .AR .SR
    slot_fc = 6,       ///< .FC
    slot_oe = 7,       ///< .OE
    slot_oe_x2 = 8,    ///< .OE with .X2
    slot_load = 9,     ///< .LD
    slot_ce = 10,      ///< .CE
    slot_plain = 11,   ///< the plain name of a signal that also has a register
    slot_pin = 12,     ///< .PIN
    slot_count = 13,
};

/// One distinct PLA output name.
struct output_signal {
    std::array<int, slot_count> slot;  ///< PLA output column per slot, -1 when absent
    int pin = 0;                       ///< from "#$ PINS" or "#$ NODES", 0 when not listed
    int regkind = 0;                   ///< register kind bits of the main equation
    int main = -1;                     ///< the main equation's column (see build_signal_record)
    int listidx = -1;                  ///< index in "#$ PINS" or "#$ NODES", -1 in neither
    int listkind = 0;                  ///< 1 "#$ PINS", 2 "#$ NODES", 0 neither
};

/// One distinct PLA input name: col[0] the plain or .PIN input, col[1] the
/// OR feedback (.D .T .J .S), col[2] the register feedback (.Q .FB).
struct feedback_record {
    std::array<int, 3> col{-1, -1, -1};
    int pin = 0;
    int first = -1;   ///< the first input column with this name
    int fb_mark = 0;  ///< set when .Q was mapped onto the pin's single feedback path
};

/// Term sharing between output columns (P2500/P5000/P750 devices).
struct term_share {
    int count = 0;
    std::array<int, 2> shared{-1, -1};
};

/// The lists of one run.
struct signal_lists {
    std::vector<output_signal> outputs;
    std::vector<feedback_record> feedbacks;
    std::vector<int> pin_list;   ///< per signal: the output record on it, -1 none
    std::vector<int> node_list;  ///< per signal: the feedback record on it, -1 none
    std::vector<term_share> sharing;
};

/// The dot-extension text of a code (".OE" ...), "" for 0.
[[nodiscard]] const char* ext_text(int code);

/// One output signal record per distinct output name, in PLA order.
void build_signal_list(pla& p, signal_lists& l);
/// The output signal record of output name `name` (Fatal Error 100 for a
/// .Q, .FB or X-type extension and for a third column in one slot). May
/// merge two columns of one slot into the first (join_columns).
[[nodiscard]] output_signal build_signal_record(pla& p, const std::string& name);
void build_feedback_list(const pla& p, signal_lists& l);
void build_pin_list(signal_lists& l, int signal_count);
void build_node_list(signal_lists& l, int signal_count);
void release_signal_list(signal_lists& l);
void release_feedback_list(signal_lists& l);
void release_pin_list(signal_lists& l);
void release_node_list(signal_lists& l);

/// The output record on signal index i (0-based), or -1.
[[nodiscard]] int signal_of_pin(const signal_lists& l, int i);
/// The feedback record on signal index i (0-based), or -1.
[[nodiscard]] int feedback_of_pin(const signal_lists& l, int i);
/// The feedback record whose first column has this name, or -1.
[[nodiscard]] int feedback_by_name(const pla& p, const signal_lists& l, const std::string& name);
/// The (at most two) feedback records on `pin`, -1 for none; a third is an
/// internal consistency failure.
void feedbacks_of_pin(const signal_lists& l, int pin, int out[2]);

/// The pin of a name in "#$ PINS", else in "#$ NODES", else 0.
[[nodiscard]] int pin_of_name(const pla& p, const std::string& name);
/// Its index there and the list (1 PINS, 2 NODES); -1 and 0 when absent.
[[nodiscard]] int list_of_name(const pla& p, const std::string& name, int& kind);
/// The polarity mark of the name's "#$ PINS" record, 0 when absent.
[[nodiscard]] int pin_polarity(const pla& p, const std::string& name);

/// The number of terms with `ca` ('0' or '1') in column a and `cb` in
/// column b; for a == b the column's count of '1' terms; 0 when either is -1.
[[nodiscard]] int term_count_pair(const pla& p, int a, char ca, int b, char cb);

/// The kind of column a's equation for output character `mark`: 0 none,
/// 1 VCC, 2 GND, 3 a single literal (its input column in `literal`, its
/// polarity in `polarity`), 4 and 7 one term, 8 several terms, 5 and 6
/// several terms without literals.
int equation_kind(const pla& p, int a, char mark, int* literal = nullptr, int* polarity = nullptr);

/// True when the two output columns hold the same character in every term.
[[nodiscard]] bool columns_equal(const pla& p, int a, int b);
/// Over the terms that use input column `input`, the output entries equal
/// to `mark`.
[[nodiscard]] int count_output_marks(const pla& p, int input, char mark);
/// The polarity (1 for '1', else 0) of the input of `pin`'s "#$ PINS" name in
/// the first term with `mark` in output column `column` that uses it; false
/// when there is none.
bool literal_polarity(const pla& p, int column, int pin, int& polarity, char mark);
/// Turns '1' into '0' and '0' into '1' in each input column that is not -1.
void invert_columns(pla& p, const std::array<int, 3>& columns);
/// Exchanges the record's preset and reset columns: the column now in the
/// preset role gets the extension .AP, the one in the reset role .AR.
void swap_preset_reset(pla& p, output_signal& record);
/// Merges column pair[1] into pair[0] (see the source) and returns pair[0].
int join_columns(pla& p, const int pair[2]);

void init_sharing(const pla& p, signal_lists& l);
void release_sharing(signal_lists& l);
/// When every term with cb in column b also has ca in column a, those terms
/// leave column a ('~') and b is recorded as a column shared by a.
void share_terms(pla& p, signal_lists& l, int a, char ca, int b, char cb);
/// The columns shared by `column` and their count.
[[nodiscard]] const std::array<int, 2>& shared_columns(const signal_lists& l, int column,
                                                       int& count);

/// The output character of term t in output column c.
[[nodiscard]] inline char out_at(const pla& p, int t, int c) {
    return p.out_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)];
}
/// The input character of term t in input column i.
[[nodiscard]] inline char in_at(const pla& p, int t, int i) {
    return p.in_plane[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
}
/// True for an input character that makes a literal of the term.
[[nodiscard]] inline bool is_literal(char c) { return c == '0' || c == '1'; }

/// True when the output character `c` counts for `mark` ('4' counts as '1').
[[nodiscard]] inline bool output_is(char c, char mark) {
    return c == mark || (mark == '1' && c == '4');
}
