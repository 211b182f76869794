// burnmap/variant.cpp: the operating-mode variant choice (variant.h).
#include "variant.h"

#include <optional>
#include <string>

#include "eqnutil.h"
#include "pla.h"
#include "steps.h"
#include "strutil.h"

namespace {

// In the order the choice searches them.
constexpr mode_variant_row rows[] = {
    {"P16V8", "P16V8R", "P16V8C", "P16V8AS", {15, 16}, {12, 19}, 11, 0, 6, 10, 0},
    // The /OE pin of the 24-pin parts is 13, as on their PLCC twins (16).
    {"P20V8", "P20V8R", "P20V8C", "P20V8AS", {18, 19}, {15, 22}, 13, 0, 6, 14, 1},
    {"P20V8LCC", "P20V8RC", "P20V8CC", "P20V8ASC", {21, 23}, {18, 26}, 16, 0, 6, 14, 2},
    {"P16Z8", "P16Z8R", "P16Z8C", "P16Z8AS", {18, 19}, {15, 22}, 13, 0, 6, 14, 3},
    {"P24V10", "P24V10R", "P24V10C", "P24V10S", {0, 0}, {16, 26}, 15, 0, 8, 16, 4},
    {"P20XV10", "P20XVFB", "P20XVIN", "P20XVIN", {0, 0}, {14, 23}, 13, 1, 8, 12, 5},
    {"P20XV10C", "P20XVFBC", "P20XVINC", "P20XVINC", {0, 0}, {17, 27}, 16, 2, 8, 12, 6},
    {"P16V8HD", "P16V8HR", "P16V8HC", "P16V8HS", {16, 19}, {13, 23}, 10, 0, 6, 10, 7},
    {"P16V8HDC", "P16V8HRC", "P16V8HCC", "P16V8HSC", {19, 23}, {16, 27}, 12, 0, 6, 10, 8},
    {"P16VP8", "P16VP8R", "P16VP8C", "P16VP8S", {14, 16}, {11, 19}, 10, 0, 6, 10, 9},
    {"P20VP8", "P20VP8R", "P20VP8C", "P20VP8S", {18, 19}, {15, 22}, 13, 0, 6, 14, 10},
    {"P20VP8LC", "P20VP8RC", "P20VP8CC", "P20VP8SC", {21, 23}, {18, 26}, 16, 0, 6, 14, 11},
    {"P16V8Z", "P16V8ZR", "P16V8ZC", "P16V8ZS", {15, 16}, {12, 19}, 11, 0, 6, 9, 0},
    {"P20V8Z", "P20V8ZR", "P20V8ZC", "P20V8ZS", {18, 19}, {15, 22}, 13, 0, 6, 13, 1},
    {"P20V8ZLC", "P20V8ZRC", "P20V8ZCC", "P20V8ZSC", {21, 23}, {18, 26}, 16, 0, 6, 13, 2},
    {"P3081", "P3081R", "P3081C", "P3081S", {15, 16}, {12, 19}, 11, 0, 6, 10, 0},
};

// The rows above pick a list by its position here, through their `group` column, so reordering or
// inserting lists means renumbering the rows. Rows with the same output pins share a list: P16V8,
// P16V8Z and P3081 all use list 0. Lists of eight pins are padded to ten with zeros.
constexpr std::array<int, 10> groups[] = {
    {12, 13, 14, 15, 16, 17, 18, 19},         {15, 16, 17, 18, 19, 20, 21, 22},
    {18, 19, 20, 21, 23, 24, 25, 26},         {15, 16, 17, 18, 19, 20, 21, 22},
    {16, 17, 18, 19, 20, 22, 23, 24, 25, 26}, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
    {17, 18, 19, 20, 21, 23, 24, 25, 26, 27}, {13, 14, 15, 16, 19, 20, 22, 23},
    {16, 17, 18, 19, 23, 24, 26, 27},         {11, 12, 13, 14, 16, 17, 18, 19},
    {14, 15, 16, 17, 19, 20, 21, 22},         {17, 18, 19, 20, 23, 24, 25, 26},
};

// The 24-pin XV devices have an XOR macrocell mode of their own.
bool is_xv(std::string_view name) { return strncmp_nocase(name, "P20XV10", 7) == 0; }

// The pin of a name in "#$ PINS", 0 when it is not listed there.
int listed_pin(const pla& p, const std::string& name) {
    for (const pla_signal& s : p.pin_signals) {
        if (s.name == name) return s.pin;
    }
    return 0;
}

bool in_group(const mode_variant_row& row, int pin) {
    for (int g : groups[row.group]) {
        // The zero padding must not match, or an input without a pin (0) would count as lying in
        // every group of eight.
        if (g != 0 && g == pin) return true;
    }
    return false;
}

// A PLA output of this name that an input without pin feeds back.
bool is_fed_back_output(const pla& p, const std::string& name) {
    // Needs `out_signals` to be set; mode_variant tests that first. One name can head several
    // columns, such as y.OE and y, so a column with an unsuitable extension does not end the
    // search.
    for (const pla_signal& o : *p.out_signals) {
        if (o.name != name) continue;
        if (o.ext == pla_ext_none || o.ext == pla_ext_q || o.ext == pla_ext_fb ||
            o.ext == pla_ext_pin)
            return true;
    }
    return false;
}

// The terms whose character in output column `column` is `c`.
int terms_with(const pla& p, int column, char c) {
    int count = 0;
    for (int t = 0; t < p.terms; ++t) {
        if (output_is(out_at(p, t, column), c)) ++count;
    }
    return count;
}

// True when pin `pin` takes part, through an input listed on it, in an
// equation whose extension is not `allowed`.
bool pin_used_outside(const pla& p, int pin, int allowed) {
    for (int i = 0; i < p.inputs; ++i) {
        // Being listed on the pin is not enough: the input must be a literal in a term, and that
        // term must belong to an output with another extension. Both signal lists must be set.
        if (listed_pin(p, (*p.in_signals)[static_cast<std::size_t>(i)].name) != pin) continue;
        for (int t = 0; t < p.terms; ++t) {
            if (!is_literal(in_at(p, t, i))) continue;
            for (int c = 0; c < p.outputs; ++c) {
                if (output_is(out_at(p, t, c), '1') &&
                    (*p.out_signals)[static_cast<std::size_t>(c)].ext != allowed) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

const mode_variant_row* mode_variant_find(std::string_view device_name) {
    for (const mode_variant_row& row : rows) {
        // The whole name is compared, so "p20v8" finds P20V8 but never P20V8LCC.
        if (strcmp_nocase(device_name, row.generic) == 0) return &row;
    }
    return nullptr;
}

// The index is not checked; it has to come from a row's `group`.
const std::array<int, 10>& mode_variant_group(int group) { return groups[group]; }

int xv_pins_misused(const pla& p, const mode_variant_row& row) {
    if (!p.in_signals || !p.out_signals) return 0;
    // A clock pin of 0 has to be skipped here: listed_pin also returns 0 for inputs without a
    // record, so they would all pass for the clock.
    if (row.clock_pin != 0 && pin_used_outside(p, row.clock_pin, pla_ext_c)) return 1;
    return pin_used_outside(p, row.oe_pin, pla_ext_oe) ? 1 : 0;
}

// The first listed literal of the first such term decides, in column order. Inputs without a pin
// are passed over, and `pin` keeps its old value when 0 is returned.
int oe_input_pin(const pla& p, int column, int& pin) {
    if (!p.in_signals) return 0;
    for (int t = 0; t < p.terms; ++t) {
        if (!output_is(out_at(p, t, column), '1')) continue;
        for (int i = 0; i < p.inputs; ++i) {
            if (!is_literal(in_at(p, t, i))) continue;
            const int listed = listed_pin(p, (*p.in_signals)[static_cast<std::size_t>(i)].name);
            if (listed != 0) {
                pin = listed;
                return 1;
            }
        }
    }
    return 0;
}

std::optional<std::string> mode_variant(const pla& p, std::string_view device_name) {
    const mode_variant_row* found = mode_variant_find(device_name);
    if (found == nullptr) return std::nullopt;
    const mode_variant_row& row = *found;
    const bool xv = is_xv(device_name);

    int feedback = 0, dedicated = 0;
    bool centre = false, end = false;
    // Each input is counted once. A pin in the output group, or a pinless input named like a
    // fed-back output, is feedback; anything else is dedicated, including pinless inputs with no
    // matching output.
    for (int i = 0; p.in_signals && i < p.inputs; ++i) {
        const std::string& name = (*p.in_signals)[static_cast<std::size_t>(i)].name;
        const int pin = listed_pin(p, name);
        if (pin != 0 && in_group(row, pin)) {
            ++feedback;
            if (pin == row.centre[0] || pin == row.centre[1]) centre = true;
            if (pin == row.end[0] || pin == row.end[1]) end = true;
        } else if (pin == 0 && p.out_signals && is_fed_back_output(p, name)) {
            ++feedback;
        } else {
            ++dedicated;
        }
    }
    // Dedicated inputs beyond the dedicated pins must come in on I/O pins.
    if (dedicated > row.inputs) feedback += dedicated - row.inputs;

    // On P16V8, six group pins and eleven dedicated inputs give 6 + (11 - 10) = 7, above the limit
    // of 6, so registered mode is needed. Rows whose centre pins are 0 never set `centre`; there
    // an end pin alone is enough.
    bool registered =
        feedback > row.max_io_inputs || (centre && end) || (row.centre[0] == 0 && end);
    const bool misused = xv && xv_pins_misused(p, row) != 0;
    bool enable = false;
    // The scan stops once registered mode is certain, so `enable` may then be incomplete; it is
    // read only when `registered` is still false.
    for (int c = 0; p.out_signals && c < p.outputs && !registered; ++c) {
        const int ext = (*p.out_signals)[static_cast<std::size_t>(c)].ext;
        if (ext == pla_ext_d || ext == pla_ext_reg || ext == pla_ext_c) {
            registered = true;
        } else if (ext == pla_ext_oe && !xv) {
            int pin = 0;
            // An .OE column whose terms read no listed pin does not count as an enable, so it
            // leaves the choice unchanged.
            if (oe_input_pin(p, c, pin) == 0) continue;
            enable = true;
            // Both counts must reach 8: a column with 8 terms of '1' and 7 of '0' stays out of
            // registered mode.
            if (pin == row.oe_pin && terms_with(p, c, '1') >= 8 && terms_with(p, c, '0') >= 8)
                registered = true;
        }
    }
    bool complex = false;
    if (!registered) {
        // Centre and end together were settled above, so what reaches the second branch with an
        // enable also reads an end pin, which complex mode excludes.
        if ((enable || centre) && !end) {
            complex = true;
        } else if (!xv && enable) {
            registered = true;
        }
    }
    // This comes last because it overrides everything before it, even a .D equation. The XV rows
    // hold the same name for complex and simple, so a misused pin leads to that entry either way.
    if (misused) registered = false;
    if (registered) return std::string(row.registered);
    return std::string(complex ? row.complex : row.simple);
}
