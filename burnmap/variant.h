// burnmap/variant.h: the operating-mode variant of a generic device.
//
// Some devices (GAL16V8, GAL20V8 and their kin) stand in the device library
// as one entry per operating mode: registered, complex and simple. A design
// names only the generic device; before the device is read, mode_variant
// (steps.h) looks at how the design uses the pins and picks the entry of
// the mode that suits it:
// - registered mode when the design has a register, clock or an enable of
//   the dedicated /OE pin with too many terms, when it needs more I/O pins
//   as inputs than the other modes feed back, or when it reads both a
//   centre pin and an end pin of the output cells (no other mode feeds both
//   back);
// - complex mode when it has an enable equation or reads a centre pin, and
//   no end pin;
// - simple mode otherwise (an enable equation with an end pin input needs
//   the registered entry, whose combinational cells have enable terms).
// A device that is not in the table is read under its own name.
#pragma once

#include <array>
#include <string_view>

struct pla;

/// One row of the variant table.
struct mode_variant_row {
    std::string_view generic, registered, complex, simple;
    int centre[2];      ///< centre output pins (0: none)
    int end[2];         ///< end output pins
    int oe_pin;         ///< the dedicated /OE pin of the registered mode
    int clock_pin;      ///< 0 none
    int max_io_inputs;  ///< most I/O pins that may serve as inputs
    int inputs;         ///< dedicated input pins
    int group;          ///< index into the output-pin groups
};

/// The variant table's row of a generic device (any case), or none.
[[nodiscard]] const mode_variant_row* mode_variant_find(std::string_view device_name);

/// The output pins of a group (up to ten, 0 after the last).
[[nodiscard]] const std::array<int, 10>& mode_variant_group(int group);

/// 1 when the row's clock pin is used by an equation other than a .C
/// equation, or its OE pin by one other than an .OE equation; else 0.
[[nodiscard]] int xv_pins_misused(const pla& p, const mode_variant_row& row);

/// 1 when a term of output column `column` uses an input whose "#$ PINS"
/// record gives a pin (returned in `pin`); else 0.
[[nodiscard]] int oe_input_pin(const pla& p, int column, int& pin);
