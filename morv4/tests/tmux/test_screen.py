#!/usr/bin/env python3
"""The shell's first screen and its ways out, tried in a terminal: the
start screen with the design text and the status line, the command-line
answers that never take the screen, a terminal too small, the end after a
hang-up, and a message log that would have truncated the design."""
import signal
import sys
import unittest

import harness

BIN = None
DESIGN = "MODULE cnt\nTITLE 'counter'\n\tq = a & b;\nEND cnt\n"
PRESS_F1 = "Press F1 for Help.  Esc or Alt-letter for menu."


def restored(shell):
    """The terminal is back as it was: the primary screen, which still
    shows the pane's line from before morv4, a visible cursor, no keypad
    modes."""
    flags = shell.flags()
    return (not flags["alternate"] and flags["cursor"] and not flags["keypad"]
            and not flags["keypad_cursor"] and harness.MARKER in shell.screen()[0])


class start_screen(unittest.TestCase):
    def test_shows_the_design_and_the_status_line_and_esc_opens_the_menus(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            lines = sh.wait_for(PRESS_F1)
            self.assertIn("cnt.mrv", lines[2])
            self.assertEqual(lines[3], "│MODULE cnt" + " " * 68 + "│")
            self.assertTrue(lines[5].startswith("│        q = a & b;"))  # the tab expanded
            self.assertTrue(lines[24].startswith(PRESS_F1))
            self.assertTrue(sh.flags()["alternate"])
            # Typing overwrites (insert mode is off) and moves the cursor.
            sh.type("x")
            lines = sh.wait_for("xODULE cnt")
            self.assertTrue(lines[24].rstrip().endswith("0001:002"))
            # Esc leaves the editor for the menus: the File pull-down opens.
            sh.keys("Escape")
            sh.wait_for("Open...")
            sh.keys("Escape")
            sh.wait_for(lambda lines: not any("Open..." in l for l in lines))
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            sh.keys("M-f")
            sh.wait_for("Open...")
            # The text is not saved: Exit asks, and Leave leaves the file.
            sh.keys("x")
            sh.wait_for("the shell anyway?")
            sh.keys("Enter")
            self.assertEqual(sh.wait_exit(), 0)
            self.assertTrue(restored(sh), "\n".join(sh.screen()))
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)

    def test_ctrl_c_in_a_message_box_ends_the_shell(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-f", "p")
            sh.wait_for(" Print ")
            sh.type("nothing.txt")
            sh.keys("F5")
            sh.wait_for('Can\'t find file "nothing.txt"')
            sh.keys("C-c")
            self.assertEqual(sh.wait_exit(), 1)
            self.assertTrue(restored(sh))


class command_line(unittest.TestCase):
    def test_version_usage_and_bad_options_leave_the_terminal_clean(self):
        cases = [
            (["-ver"], ["MORV Design Environment - MORV 4.30"]),
            (["-x"], ["unknown flag -x", "MORV4  MORV Design Environment"]),
            (["-help"], ["Usage: morv4 [input_file[.mrv]] [options]"]),
        ]
        for args, texts in cases:
            with self.subTest(args=args), harness.Shell(BIN, args) as sh:
                self.assertEqual(sh.wait_exit(), 1)
                lines = sh.wait_for(texts[-1])
                for t in texts:
                    self.assertIn(t, lines)
                self.assertTrue(restored(sh))

    def test_a_terminal_under_80_by_25_is_refused(self):
        with harness.Shell(BIN, ["cnt"], rows=20, cols=70) as sh:
            self.assertEqual(sh.wait_exit(), 1)
            sh.wait_for("morv4: the terminal is 70x20; at least 80x25 is needed")
            self.assertTrue(restored(sh))

    def test_a_message_log_naming_the_design_is_refused(self):
        with harness.Shell(BIN, ["-err", "cnt.mrv", "cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            sh.keys("M-f")
            sh.wait_for("Open...")
            sh.keys("x")
            self.assertEqual(sh.wait_exit(), 0)
            sh.wait_for('morv4: the message log "cnt.mrv" is an input file; no log is kept')
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)


class ending(unittest.TestCase):
    def test_hang_up_and_termination_restore_the_terminal(self):
        for sig in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(sig=sig), harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
                sh.wait_for(PRESS_F1)
                sh.signal(sig)
                self.assertEqual(sh.wait_exit(), 128 + sig)
                self.assertTrue(restored(sh), "\n".join(sh.screen()))

    def test_a_users_own_log_and_response_file_stay(self):
        # The shell removes only the error log and response file it made;
        # these it never wrote.
        files = {"cnt.mrv": DESIGN, "err.err": "old log\n", "response.rsp": "old\n"}
        with harness.Shell(BIN, ["cnt"], files=files) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-f")
            sh.wait_for("Open...")
            sh.keys("x")
            self.assertEqual(sh.wait_exit(), 0)
            self.assertEqual(sh.read("err.err"), "old log\n")
            self.assertEqual(sh.read("response.rsp"), "old\n")


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
