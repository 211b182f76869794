#!/usr/bin/env python3
"""The menus and dialogs tried in a terminal as a new user would: the
welcome box, the header and the menu bar; Alt-letters open the pull-downs;
the items of outside programs that are missing are greyed; every dialog
opens and closes with OK or Cancel; an option dialog keeps what OK took and
not what Cancel left; File Exit ends the shell; broken menu definition
files under -lang end it with their error."""
import os
import re
import sys
import time
import unittest

import harness
from harness import PRESS_F1, file_exit, shows, status

BIN = None
DESIGN = "MODULE cnt\nEND cnt\n"
NO_FITTER = [s for s in harness.TOOLS + harness.OUTSIDE if s not in ("tessera", "ovalrun")]


def shipped(name):
    with open(os.path.join(BIN, "..", "share", "morv4", name), encoding="latin-1") as f:
        return f.read()


class first_screen(unittest.TestCase):
    def test_welcome_header_bar_and_greyed_fitter_items_then_file_exit(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stubs=NO_FITTER) as sh:
            lines = sh.wait_for("From the design source to the fuse map:")
            self.assertTrue(any("╔" in l for l in lines))
            lines = sh.wait_for(shows(PRESS_F1, "MODULE cnt", "Help"))
            self.assertTrue(lines[0].startswith(" MORV 4.30  Design Environment"))
            self.assertTrue(lines[0].rstrip().endswith("F1 Help   Esc Menus"))  # ESC put in as Esc
            self.assertEqual(lines[1].split(), ["File", "Edit", "View", "Compile", "Optimize", "ChipSage",
                                                "PinFold", "Xfer", "Defaults", "Help"])
            self.assertIn("cnt.mrv", lines[2])
            sh.keys("M-c")
            lines = sh.wait_for(" Compile Options...")
            self.assertIn("Compile the design into PLA files", status(lines))
            # Alt-s from the open pull-down: ChipSage, item 48 renamed.
            sh.keys("M-s")
            lines = sh.wait_for(shows("│ Simulate Optimized     │", " Simulate Options..."))
            self.assertIn("│ Simulate Optimized     │", lines[11])
            sh.keys("Down", "Down")
            sh.wait_for(lambda l: "Criteria of the device selector" in status(l))
            # Down passes over the three greyed fitter items.
            sh.keys("Down")
            sh.wait_for(lambda l: "Simulate the optimized equations" in status(l))
            # A greyed item's letter chooses nothing.
            sh.keys("f")
            sh.keys("Up")
            sh.wait_for(lambda l: "Criteria of the device selector" in status(l))
            sh.keys("Escape", "Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)
            self.assertFalse(sh.exists("err.err"))
            self.assertEqual(sh.calls(), [])

    def test_with_ovalrun_alone_the_fitter_items_stay(self):
        stubs = [s for s in harness.TOOLS + harness.OUTSIDE if s != "tessera"]
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stubs=stubs) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-s")
            lines = sh.wait_for(shows(" Simulate Fitted", " Simulate Options..."))
            self.assertFalse(any("Simulate Optimized" in l for l in lines))
            sh.keys("Down", "Down", "Down")
            sh.wait_for(lambda l: "Fit the optimized design into the device" in status(l))
            sh.keys("Escape", "Escape")
            self.assertEqual(file_exit(sh), 0)


class dialogs(unittest.TestCase):
    # Menu key, item letter, the title in the form's border.
    ALL = [("M-f", "o", " Open File "), ("M-f", "m", " Merge File "), ("M-f", "a", " Save As "),
           ("M-f", "p", " Print "), ("M-e", "s", " Search "), ("M-e", "l", " Select Editor "),
           ("M-v", "y", " View File "), ("M-c", "o", " Compile Options "),
           ("M-c", "p", " Simulate Options "), ("M-o", "p", " Optimize Options "),
           ("M-o", "i", " Simulate Options "), ("M-s", "e", " Select Options "),
           ("M-s", "o", " Fit Options "), ("M-s", "i", " Simulate Options "),
           ("M-p", "b", " Burnmap Options "), ("M-p", "o", " Simulate Options "),
           ("M-p", "u", " Fault Options "), ("M-x", "x", " Translate Options ")]

    def test_every_dialog_opens_and_closes_with_ok_or_cancel(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            for i, (menu, letter, title) in enumerate(self.ALL):
                with self.subTest(title=title):
                    sh.keys(menu)
                    sh.keys(letter)
                    sh.wait_for(shows(title, "Press F1 for Help", "< Cancel >"))
                    # Shift-Tab from the first field reaches Cancel, twice OK.
                    cancel = i % 2 == 0 or title == " Print "
                    sh.keys(*(["BTab"] if cancel else ["BTab", "BTab"]), "Enter")
                    sh.wait_for(lambda l: not any(title in x for x in l))
                    sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)

    def test_an_option_dialog_keeps_an_ok_choice_and_not_a_cancelled_one(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-c")
            sh.wait_for(" Compile Options...")
            sh.keys("o")
            sh.wait_for(shows(" Compile Options ", "(•) No listing", "( ) Listing"))
            sh.keys("Down", "Space")
            sh.wait_for("(•) Listing")
            sh.type("\t\t\t\t")  # to OK
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            sh.keys("M-c", "o")
            sh.wait_for(shows(" Compile Options ", "(•) Listing", "( ) No listing"))
            sh.keys("Down", "Down", "Space")
            sh.wait_for("(•) Expanded listing")
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            sh.keys("M-c", "o")
            sh.wait_for(shows(" Compile Options ", "(•) Listing", "( ) Expanded listing"))
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh, unsaved=True), 0)

    def test_print_sends_the_file_to_the_print_command(self):
        files = {"cnt.mrv": DESIGN, "notes.txt": "first\n\tsecond\n"}
        with harness.Shell(BIN, ["cnt"], files=files, stub_results={"lpr": {"read_stdin": True}}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-f", "p")
            sh.wait_for(" Print ")
            sh.type("nothing.txt")
            sh.keys("F5")
            sh.wait_for('Can\'t find file "nothing.txt"')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            sh.keys("M-f", "p")
            sh.wait_for(" Print ")
            sh.keys(*["BSpace"] * 11)  # the name typed before
            sh.type("notes.txt")
            sh.keys("F5")
            end = time.monotonic() + 10
            while not sh.calls() and time.monotonic() < end:
                time.sleep(0.05)
            self.assertEqual([(c["name"], c["argv"], c["stdin"]) for c in sh.calls()],
                             [("lpr", [], "first\n        second\n")])
            # The result stays on the status line back in the editor.
            sh.wait_for(lambda l: 'File "notes.txt" sent to printer' in status(l))
            self.assertEqual(file_exit(sh), 0)

    def test_defaults_items_carry_their_check_marks(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-d")
            sh.wait_for(shows("│√Auto Update", "│ Tabs in Saved Text"))
            sh.keys("a")  # turns it off and leaves the menus
            sh.wait_for(PRESS_F1)
            sh.keys("M-d")
            sh.wait_for(shows("│ Auto Update", "│ Tabs in Saved Text"))
            sh.keys("Escape", "Escape")
            self.assertEqual(file_exit(sh), 0)


class broken_files(unittest.TestCase):
    def test_a_broken_menu_file_under_lang_ends_the_shell_with_its_error(self):
        menu = shipped("morvmenu.mnu")
        cases = [
            ("*Welcome\nHello\n", 'Fatal Error 0017: Incorrect version of morvmenu.mnu.  Should be "4".'),
            (menu.replace("*File Menu\n1 0 13 25\n", "*File Menu\n1 0 12 25\n"),
             "Fatal Error 0002: Row length of *File Menu section is defined incorrectly: 12!=13"),
            (re.sub(r'" New +"', '" New design text, empty      "', menu),
             'Fatal Error 0003: String " New design text, empty      " in section "*File Menu" too long'),
            (menu.replace("*Exit form\n", "*Exit forms\n"),
             'Fatal Error 0001: Can\'t find "*Exit form" section in menu definition file'),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                self.assertNotEqual(text, menu)
                with harness.Shell(BIN, ["-lang", "bad", "cnt"], files={"cnt.mrv": DESIGN},
                                   dev_files={"badmenu.mnu": text}) as sh:
                    self.assertEqual(sh.wait_exit(), 1)
                    sh.wait_for(lambda lines: message in "".join(lines))


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
