/*
 * Checks which library entry is picked for a generic device, using small PLA texts written inline.
 * The texts are parsed by the shared PLA fixture and passed to mode_variant, and the resulting
 * name is compared. One table covers the separate reasons for a choice, and two further tests sit
 * on either side of a numeric limit by generating designs of adjacent sizes. The last test calls
 * the pin helpers directly, since the entry name alone would not show which pin they found.
 */
#include "variant.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pla_testing.h"
#include "steps.h"

namespace {

// Adds a one-call path from PLA text to entry name to the shared fixture.
class variant : public pla_testing::pla_fixture {
protected:
    std::string chosen(const std::string& device, const std::string& plain) {
        pla_handle p = read_plain(plain);
        EXPECT_TRUE(p);
        // The expectation above records a failure but does not leave the function, so this return
        // keeps a failed parse from being dereferenced.
        if (!p) return "";
        // A device outside the table yields no value; the marker lets the table below expect that
        // like any other result.
        return mode_variant(*p, device).value_or("(none)");
    }
};

// The choice by the way a design uses the pins; each PLA is small: a PINS
// record, the columns and a term or two.
TEST_F(variant, entry_by_pin_use) {
    // Most cases change one pin or extension so that a single rule decides. With e:12, for
    // example, the .OE on pin 2 would give complex mode, but the end pin turns it into P16V8R. In
    // the six-pin case the feedback count equals the P16V8 limit of 6 without exceeding it, and
    // y:15 does not count as a centre input because it is only an output.
    const struct {
        const char* why;
        const char* device;
        const char* pla;
        const char* entry;
    } cases[] = {
        {"combinational outputs, inputs on pins 1 to 9", "P16V8",
         "#$ PINS 4 a:1 b:9 y:19 z:12\n.i 2\n.o 2\n.ilb a b\n.ob y z\n.p 2\n11 10\n0- 01\n.e\n",
         "P16V8AS"},
        {"one .D equation", "p16v8",
         "#$ PINS 3 a:2 q:17 y:19\n.i 1\n.o 2\n.ilb a\n.ob q.D y\n.p 1\n1 11\n.e\n", "P16V8R"},
        {"a .REG and its .C", "P16V8",
         "#$ PINS 3 clk:1 a:2 q:17\n.i 2\n.o 2\n.ilb clk a\n.ob q.REG q.C\n.p 2\n-1 10\n1- "
         "01\n.e\n",
         "P16V8R"},
        {"an .OE on pin 2", "P16V8",
         "#$ PINS 2 a:2 y:18\n.i 1\n.o 2\n.ilb a\n.ob y y.OE\n.p 2\n1 10\n0 01\n.e\n", "P16V8C"},
        {"an .OE on pin 2 and end pin 12 as input", "P16V8",
         "#$ PINS 3 a:2 e:12 y:18\n.i 2\n.o 2\n.ilb a e\n.ob y y.OE\n.p 2\n11 10\n0- 01\n.e\n",
         "P16V8R"},
        {"an .OE on pin 2 and end pin 19 as input", "P16V8",
         "#$ PINS 3 a:2 e:19 y:18\n.i 2\n.o 2\n.ilb a e\n.ob y y.OE\n.p 2\n11 10\n0- 01\n.e\n",
         "P16V8R"},
        {"centre pin 15 as input", "P16V8",
         "#$ PINS 2 c:15 y:18\n.i 1\n.o 1\n.ilb c\n.ob y\n.p 1\n1 1\n.e\n", "P16V8C"},
        {"centre pin 15 and end pin 12 as inputs", "P16V8",
         "#$ PINS 3 c:15 e:12 y:18\n.i 2\n.o 1\n.ilb c e\n.ob y\n.p 1\n11 1\n.e\n", "P16V8R"},
        {"six I/O pins read", "P16V8",
         "#$ PINS 7 a:12 b:13 c:14 d:17 e:18 f:19 y:15\n.i 6\n.o 1\n.ilb a b c d e f\n.ob y\n.p "
         "1\n111111 1\n.e\n",
         "P16V8AS"},
        {"an input without pin feeding back its own output", "P16V8",
         "#$ PINS 1 a:2\n.i 2\n.o 1\n.ilb a y\n.ob y\n.p 1\n11 1\n.e\n", "P16V8AS"},
        {"the 24-pin part's enable on pin 13 (not 14)", "P20V8",
         "#$ PINS 2 oe:13 y:20\n.i 1\n.o 2\n.ilb oe\n.ob y y.OE\n.p 1\n0 11\n.e\n", "P20V8C"},
        {"the 24-pin part: pins 23 and 14 are dedicated inputs", "P20V8",
         "#$ PINS 3 a:23 b:14 y:22\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n", "P20V8AS"},
        {"the 24-pin part's centre pin 19", "P20V8",
         "#$ PINS 2 c:19 y:22\n.i 1\n.o 1\n.ilb c\n.ob y\n.p 1\n1 1\n.e\n", "P20V8C"},
        {"a device outside the table", "E0310",
         "#$ PINS 1 a:2\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n", "(none)"},
        {"P20XV10 with pin 1 in an equation other than a clock", "P20XV10",
         "#$ PINS 3 k:1 a:2 q:20\n.i 2\n.o 1\n.ilb k a\n.ob q.D\n.p 1\n11 1\n.e\n", "P20XVIN"},
        {"P20XV10 with pin 1 as the clock only", "P20XV10",
         "#$ PINS 3 k:1 a:2 q:20\n.i 2\n.o 2\n.ilb k a\n.ob q.D q.C\n.p 2\n-1 10\n1- 01\n.e\n",
         "P20XVFB"},
        {"a device without centre pins and an end pin input", "P24V10",
         "#$ PINS 2 e:16 y:20\n.i 1\n.o 1\n.ilb e\n.ob y\n.p 1\n1 1\n.e\n", "P24V10R"},
    };
    for (const auto& c : cases) {
        // The reason is attached to a failure, and the loop goes on to the remaining cases.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(chosen(c.device, c.pla), c.entry);
    }
}

// An enable of the /OE pin with 8 or more terms of each kind needs the
// registered entry; fewer do not.
TEST_F(variant, many_enable_terms_on_the_oe_pin) {
    // Produces `terms` pairs of rows. The first of a pair puts '1' in the y.OE column and the
    // second '0', so both counts equal `terms`, and .p is twice that. The oe input stands first
    // and is a literal throughout, so pin 11 is the one found.
    auto design = [](int terms) {
        std::string s =
            "#$ PINS 4 oe:11 a:2 b:3 y:18\n.i 3\n.o 2\n.type fr\n.ilb oe a b\n.ob y y.OE\n.p " +
            std::to_string(2 * terms) + "\n";
        for (int k = 0; k < terms; ++k)
            s += "1" + std::string(k % 2 ? "1-" : "-1") + " 11\n0-- 00\n";
        return s + ".e\n";
    };
    // Seven of each is still an ordinary enable, hence complex; eight of each reaches the limit.
    EXPECT_EQ(chosen("P16V8", design(7)), "P16V8C");
    EXPECT_EQ(chosen("P16V8", design(8)), "P16V8R");
}

// Inputs beyond the dedicated input pins come in on I/O pins: with the six
// that simple mode feeds back already in use, one more needs the registered
// entry.
TEST_F(variant, dedicated_inputs_beyond_the_input_pins) {
    // The x inputs have neither a pin record nor an output of their name, so they count as
    // dedicated. The six listed pins already fill the feedback allowance, and y:15 is not read.
    auto design = [](int pinless) {
        std::string pins = "#$ PINS 7 a:12 b:13 c:14 d:17 e:18 f:19 y:15\n", names = "a b c d e f",
                    row = "111111";
        for (int k = 0; k < pinless; ++k) {
            names += " x" + std::to_string(k);
            row += "1";
        }
        return pins + ".i " + std::to_string(6 + pinless) + "\n.o 1\n.ilb " + names +
               "\n.ob y\n.p 1\n" + row + " 1\n.e\n";
    };
    // Ten pinless inputs just fit the ten dedicated pins. The eleventh spills over and makes the
    // feedback count 7.
    EXPECT_EQ(chosen("P16V8", design(10)), "P16V8AS");
    EXPECT_EQ(chosen("P16V8", design(11)), "P16V8R");
}

TEST_F(variant, pins_of_an_oe_column_and_misused_xv_pins) {
    // Every term has one literal and drives one output: a goes to q.D, k to q.C and x to q.OE.
    // Column 0 therefore leads to pin 2, while column 2 reads only the pinless x.
    pla_handle p = read_plain(
        "#$ PINS 3 k:1 a:2 q:20\n.i 3\n.o 3\n.ilb x k a\n.ob q.D q.C q.OE\n.p 3\n"
        "--1 100\n-1- 010\n1-- 001\n.e\n");
    ASSERT_TRUE(p);
    int pin = 0;
    EXPECT_EQ(oe_input_pin(*p, 0, pin), 1);
    EXPECT_EQ(pin, 2);
    EXPECT_EQ(oe_input_pin(*p, 2, pin), 0);  // x has no pin
    const mode_variant_row* row = mode_variant_find("p20xv10");
    ASSERT_NE(row, nullptr);
    // Pin 1 is read by the .C equation alone and no input is listed on pin 13, so neither check
    // objects.
    EXPECT_EQ(xv_pins_misused(*p, *row), 0);
    pla_handle q =
        read_plain("#$ PINS 3 oe:13 a:2 q:20\n.i 2\n.o 1\n.ilb oe a\n.ob q.D\n.p 1\n11 1\n.e\n");
    ASSERT_TRUE(q);
    // Here pin 1 is unused, so the clock check passes and the result comes from pin 13 feeding
    // q.D.
    EXPECT_EQ(xv_pins_misused(*q, *row), 1);
}

}  // namespace
