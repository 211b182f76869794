#!/usr/bin/env python3
"""The flow from the menus with the suite's own tools, as a new user would
try it: a registered design for a PAL16R8 with test vectors goes from
Compile > Compile to PinFold > Fuse Map (the optimised PLA and the JEDEC
file brought up to date; without a fitter installed the optimised PLA is
copied to the .tt3) to PinFold > Simulate Fuse Map (every vector passes),
and the error log holds the last run's messages; a design with a syntax
error shows the compiler's message and no later step runs."""
import sys
import unittest

import harness
from harness import PRESS_F1, status

BIN = None
SHIFT = """MODULE shift
TITLE 'two-bit shift register'
  chip DEVICE 'P16R8';
  clk PIN 1;
  d PIN 2;
  q0, q1 PIN 19, 18 ISTYPE 'reg';
EQUATIONS
  q0 := d;
  q1 := q0;
TEST_VECTORS ([clk, d] -> [q1, q0])
  [.C., 1] -> [.X., 1];
  [.C., 0] -> [1, 0];
  [.C., 1] -> [0, 1];
  [.C., 1] -> [1, 1];
END shift
"""
BAD = "MODULE bad\n  q PIN 19;\nEQUATIONS\n  q = a &;\nEND bad\n"
# Outside programs stay stubs, the fitter is not installed.
OUTSIDE = [s for s in harness.OUTSIDE if s not in ("tessera", "ovalrun")]


def done(step):
    return lambda lines: ("Done with %s.  Esc to edit." % step) in status(lines)


class real_tools(unittest.TestCase):
    def test_a_registered_design_from_compile_to_the_simulated_fuse_map(self):
        with harness.Shell(BIN, ["shift"], files={"shift.mrv": SHIFT}, stubs=OUTSIDE,
                           built_tools=True) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-c")
            sh.wait_for("Syntax Check")
            sh.keys("c")
            sh.wait_for(done("Morvc"), timeout=30)
            self.assertTrue(sh.exists("shift.tt1") and sh.exists("shift.tmv"))
            sh.keys("M-p")
            sh.wait_for("Burnmap Options...")
            sh.keys("f")
            sh.wait_for(done("Burnmap"), timeout=30)
            self.assertTrue(sh.exists("shift.tt2"))
            self.assertTrue(sh.exists("chip.jed"))  # the catalogue's JEDECFILE
            sh.keys("M-p")
            sh.wait_for("Burnmap Options...")
            sh.keys("s")
            sh.wait_for(done("Burnrun"), timeout=30)
            self.assertIn("4 out of 4 vectors passed.", sh.read("chip.sim"))
            log = sh.read("err.err")
            self.assertIn("BURNRUN", log)
            self.assertNotIn("BURNMAP", log)
            sh.keys("M-f")
            sh.wait_for(" Open...")
            sh.keys("x")
            self.assertEqual(sh.wait_exit(), 0)
            self.assertFalse(sh.exists("err.err"))

    def test_a_syntax_error_shows_the_compilers_message_and_stops(self):
        with harness.Shell(BIN, ["bad"], files={"bad.mrv": BAD}, stubs=OUTSIDE,
                           built_tools=True) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-p")
            sh.wait_for("Burnmap Options...")
            sh.keys("f")
            lines = sh.wait_for("Error occurred: Press any key to continue", timeout=30)
            self.assertTrue(any("Syntax Error 1026: ';' expected." in l for l in lines),
                            "\n".join(lines))
            sh.keys("Enter")
            sh.wait_for(lambda l: "Error occured during Morvc update." in status(l))
            self.assertFalse(sh.exists("bad.tt2"))
            self.assertIn("Syntax Error 1026", sh.read("err.err"))


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
