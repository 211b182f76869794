#!/usr/bin/env python3
"""Results, help and pick lists tried in a terminal as a new user would,
with stubs for the tools: the View items bring their file up to date and
show it under its header line; the error log is titled with the last
program; F1 gives help on the word, the field or its form; the Help menu's
menus reopen where they were left and their pages follow links; F2 offers
the fitter's devices and the selector's criteria; the programmer, its
terminal, the user's editor and a command shell run full screen; a design
or a file that cannot be read is said, not shown empty."""
import os
import sys
import unittest

import harness
from harness import PRESS_F1, choose, file_exit, gone, shows, status

BIN = None
DESIGN = "MODULE cnt\nEND cnt\n"
CATALOGUE = "#$ SOURCEFILE cnt.mrv\n#$ MODULE cnt\n#$ PLAFILE cnt.tt1\n#$ JEDECFILE cnt\n"


def morvc(**files):
    return {"morvc": {"files": dict({"cnt.dmc": CATALOGUE, "cnt.tt1": "tt1\n",
                                     "err.err": "Error 1022: in morvc's log\n"}, **files)}}


class views(unittest.TestCase):
    def test_the_listing_after_a_compile_and_the_error_log_of_the_last_program(self):
        results = morvc(**{"cnt.lst": "MORVC listing of cnt\n"})
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "c", " Compile Options...")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            choose(sh, "M-v", "l", " Listing (.lst)")
            lines = sh.wait_for("MORVC listing of cnt")
            self.assertEqual(lines[0].rstrip(), "Display: cnt.lst     (Esc to quit)")
            self.assertIn(" Morvc ", lines[1])
            # The listing was current after the compile: nothing ran again.
            self.assertEqual([c["argv"] for c in sh.calls()], [["cnt", "-err", "err.err"]])
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-v", "e", " Listing (.lst)")
            lines = sh.wait_for("Error 1022: in morvc's log")
            self.assertEqual(lines[0].rstrip(), "Display: err.err     (Esc to quit)")
            self.assertIn(" MORVC ", lines[1])
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)

    def test_a_failed_update_is_said_and_the_old_file_still_shown(self):
        results = {"tabspell": {"exit": 1}}
        files = {"cnt.mrv": DESIGN, "cnt.tt1": "tt1\n", "cnt.eq1": "old equations\n"}
        with harness.Shell(BIN, ["cnt"], files=files, stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            os.utime(os.path.join(sh.work, "cnt.eq1"), (1000000, 1000000))
            choose(sh, "M-v", "1", " Listing (.lst)")
            sh.wait_for('Error occured during processing flow for file "cnt.eq1".')
            sh.wait_for("File is out of date.")
            sh.keys("Enter")
            lines = sh.wait_for("old equations")
            self.assertIn(" Tabspell ", lines[1])
            sh.keys("Escape")
            sh.wait_for(gone("old equations"))
            self.assertEqual(file_exit(sh), 0)

    def test_your_choice_refuses_an_empty_file_and_print_a_directory(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN, "one": "x"}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-v", "y", " Your Choice...")
            sh.wait_for(" View File ")
            sh.type("one")
            sh.keys("F5")
            sh.wait_for('File "one" is empty')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            os.mkdir(os.path.join(sh.work, "folder"))
            choose(sh, "M-f", "p", " Open...")
            sh.wait_for(" Print ")
            sh.type("folder")
            sh.keys("F5")
            sh.wait_for('File "folder" was not printed: it is a directory.')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            self.assertEqual(sh.calls(), [])
            self.assertEqual(file_exit(sh), 0)


HELP_WITHOUT_FIELDS = """the main help of the test
*How To Get Help
Help on help.  See [[Second Page]] too.
*Second Page
The second page.
*Global Keys
The global keys.
*File Open
Help on the File Open dialog.
*MODULE
Help on MODULE.
*Index Help
How To Get Help
-----
Second Page
"""


class help_pages(unittest.TestCase):
    def test_f1_on_a_field_without_help_shows_its_forms_and_on_a_word_its_topic(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           dev_files={"morvhelp.mnu": HELP_WITHOUT_FIELDS}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("F1")
            sh.wait_for(shows("Help on MODULE.", "The global keys."))
            sh.keys("Escape")
            sh.wait_for(gone("Help on MODULE."))
            choose(sh, "M-f", "o", " Open...")
            sh.wait_for(" Open File ")
            sh.keys("F1")
            lines = sh.wait_for("Help on the File Open dialog.")
            self.assertFalse(any("The global keys." in l for l in lines))
            sh.keys("Escape")
            sh.wait_for(gone("Help on the File Open dialog."))
            sh.wait_for(" Open File ")
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)

    def test_a_help_menu_reopens_where_it_was_left_and_pages_follow_links(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           dev_files={"morvhelp.mnu": HELP_WITHOUT_FIELDS}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-h", "h", " Index")
            lines = sh.wait_for("Help on help.  See Second Page too.")
            self.assertNotIn("[[", "".join(lines))
            sh.keys("Enter")
            sh.wait_for(shows("The second page.", "The global keys."))
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-h", "i", " Index")
            sh.wait_for(" Index Help ")
            self.assertIn("Choose a sub-topic and press enter.", status(sh.screen()))
            sh.keys("Down", "Enter")  # a separator: a beep, the menu stays
            sh.keys("Down", "Enter")
            sh.wait_for("The second page.")
            sh.keys("Escape")
            sh.wait_for(gone("The second page."))
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            # Open again: on the entry chosen last.
            choose(sh, "M-h", "i", " Index")
            sh.wait_for(" Index Help ")
            sh.keys("Enter")
            sh.wait_for("The second page.")
            sh.keys("Escape", "Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)

    def test_the_errors_menu_shows_an_error_topic_of_the_error_help(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-h", "e", " Index")
            sh.wait_for("0012 A file cannot be found or opened")
            sh.keys(*["Down"] * 11, "Enter")
            sh.wait_for("A file was not found in the current folder, along MORV4DEV, MORV4DB")
            sh.keys("Escape", "Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)


FITTER_LOG = "fitting cnt\n$DEVICE P22V10 fit CNT.PLA\n$DEVICE P16V8 nofit\n$DEVICE G22V10 fit\n"
SELECTION = ("*MANUFACTURER\n AMD\n Lattice\n Atmel\n*DEVICE\n P22V10 24 pins\n*SPC\n 1\n"
             "*TECHNOLOGY\n CMOS\n*PACKAGE\n DIP\n*JAMLOAD\n yes\n no\n*ERASEABLE\n yes\n")


class fitter_lists(unittest.TestCase):
    def test_f2_on_the_burnmap_device_lists_the_fitting_devices_and_copies_the_pla(self):
        files = {"cnt.mrv": DESIGN, "cnt.dmc": CATALOGUE, "cnt.fit": FITTER_LOG,
                 "CNT.PLA": "the fitted design\n"}
        with harness.Shell(BIN, ["cnt"], files=files) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "b", " Fuse Map")
            sh.wait_for(" Burnmap Options ")
            self.assertIn("Press F2 for ChipSage Fitter generated list", status(sh.screen()))
            sh.keys("F2")
            lines = sh.wait_for("p22v10     #  CNT.PLA")
            self.assertTrue(any("g22v10" in l for l in lines))
            self.assertFalse(any("p16v8" in l for l in lines))
            self.assertIn("Choose from list.  Press Enter when done", status(lines))
            sh.keys("Enter")
            sh.wait_for('Copied file "CNT.PLA" to "cnt.tt3".')
            sh.wait_for("Device: p22v10")
            self.assertEqual(sh.read("cnt.tt3"), "the fitted design\n")
            sh.keys("F5")
            sh.wait_for(gone(" Burnmap Options "))
            self.assertEqual(file_exit(sh, unsaved=True), 0)

    def test_a_log_naming_a_file_elsewhere_copies_nothing(self):
        files = {"cnt.mrv": DESIGN, "cnt.dmc": CATALOGUE,
                 "cnt.fit": "$DEVICE P22V10 fit ../cnt.pla\n"}
        with harness.Shell(BIN, ["cnt"], files=files) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "b", " Fuse Map")
            sh.wait_for(" Burnmap Options ")
            sh.keys("F2")
            sh.wait_for("#  ../cnt.pla")
            sh.keys("Enter")
            sh.wait_for("only a file of the current")
            sh.keys("Enter")
            lines = sh.wait_for(gone("only a file of the current"))
            self.assertTrue(any("Device:     " in l for l in lines))
            self.assertFalse(any("p22v10" in l for l in lines))
            self.assertFalse(sh.exists("cnt.tt3"))
            sh.keys("Escape")
            self.assertEqual(file_exit(sh), 0)

    def test_select_options_has_chiplist_make_the_menu_and_marks_several(self):
        results = {"chiplist": {"files": {"morvsel.mnu": SELECTION}}}
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN, "cnt.tt2": "tt2\n"},
                           dev_files={"chippick.dbd": "the database\n"},
                           stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            self.assertEqual([(c["name"], c["argv"]) for c in sh.calls()],
                             [("chiplist", ["-silent", "-o", sh.dev + "/morvsel.mnu"])])
            choose(sh, "M-s", "e", " Select Device")
            sh.wait_for(" Select Options ")
            sh.keys("F2")
            lines = sh.wait_for(shows(" AMD", " Lattice", " Atmel"))
            self.assertIn("Choose from list.  Space bar to select, press Enter when done",
                          status(lines))
            sh.keys("Space", "Down", "Down", "Space", "Enter")
            sh.wait_for("Manufacturer: AMD...")
            sh.keys("F5")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-s", "s", " Select Device")
            sh.wait_for(lambda l: "Done with Chippick" in status(l))
            selector = sh.calls()[-1]
            self.assertEqual(selector["name"], "chippick")
            self.assertEqual(selector["argv"][:3], ["cnt.tt2", "-o", "cnt.sel"])
            self.assertIn("-man AMD Atmel", " ".join(selector["argv"]))
            self.assertEqual(file_exit(sh, unsaved=True), 0)



class selector_lists(unittest.TestCase):
    def test_f2_on_the_fit_device_brings_the_selector_list_up_to_date_and_picks(self):
        results = {"chippick": {"files": {"cnt.sel": "P22V10   fits\nG22V10   fits\n"}}}
        files = {"cnt.mrv": DESIGN, "cnt.dmc": CATALOGUE, "cnt.tt1": "tt1\n", "cnt.tt2": "tt2\n"}
        with harness.Shell(BIN, ["cnt"], files=files, stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-s", "o", " Select Device")
            sh.wait_for(" Fit Options ")
            sh.keys("F2")
            sh.wait_for("G22V10   fits")
            self.assertEqual([c["name"] for c in sh.calls()], ["chippick"])
            sh.keys("Down", "Enter")
            sh.wait_for("Device:           g22v10")
            sh.keys("Escape")
            sh.wait_for(gone(" Fit Options "))
            self.assertEqual(file_exit(sh), 0)

    def test_a_menu_without_spc_says_so_once(self):
        menu = SELECTION.replace("*SPC\n 1\n", "")
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           dev_files={"morvsel.mnu": menu}) as sh:
            sh.wait_for('Error finding section "*SPC" in morvsel.mnu')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            for _ in range(2):
                choose(sh, "M-s", "e", " Select Device")
                sh.wait_for(" Select Options ")
                sh.keys("Down", "Down", "F2")
                sh.wait_for(lambda l: "No choice list found - enter data directly" in status(l))
                sh.keys("Escape")
                sh.wait_for(gone(" Select Options "))
            self.assertEqual(file_exit(sh), 0)


class full_screen(unittest.TestCase):
    def test_the_programmer_without_auto_update_runs_plexor_on_the_jed(self):
        files = {"cnt.mrv": DESIGN, "cnt.jed": "fuses\n"}
        with harness.Shell(BIN, ["cnt"], files=files, dev_files={"morvprog.cfg": "port 1\n"}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-d", "a", "Auto Update")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "d", " Fuse Map")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "t", " Fuse Map")
            sh.wait_for(PRESS_F1)
            calls = sh.calls()
            self.assertEqual([(c["name"], c["argv"], c["tty"]) for c in calls],
                             [("plexor", ["cnt.jed"], True),
                              ("burnport", [sh.dev + "/morvprog.cfg"], True)])
            self.assertEqual(file_exit(sh), 0)

    def test_the_users_editor_gets_the_design_as_one_word_and_the_text_comes_back(self):
        results = {"ed": {"files": {"my design.mrv": "MODULE edited\nEND edited\n"}}}
        with harness.Shell(BIN, ["my design"], files={"my design.mrv": DESIGN},
                           stub_results=results, more_env={"SHELL": "{root}/bin/lpr"}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-e", "l", " Delete Line")
            sh.wait_for(" Select Editor ")
            sh.keys("BSpace", "BSpace")
            sh.type("ed -s")
            sh.keys("F5")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-e", "u", " Delete Line")
            sh.wait_for("MODULE edited")
            self.assertEqual([(c["name"], c["argv"]) for c in sh.calls()],
                             [("ed", ["-s", "my design.mrv"])])
            # File DOS Shell: the user's $SHELL.
            choose(sh, "M-f", "d", " Open...")
            sh.wait_for(lambda l: len(sh.calls()) == 2)
            self.assertEqual((sh.calls()[1]["name"], sh.calls()[1]["argv"]), ("lpr", []))
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)


class design_files(unittest.TestCase):
    # Arguments, folders made first, the text shown, whether it is a box,
    # the design then in the editor (a folder that is missing or a file
    # that cannot be read gives way to the default design).
    CASES = [
        (["new"], [], 'New design: "new.mrv" does not exist yet.', False, "new.mrv"),
        (["nowhere/x"], [], 'Directory "nowhere/" not found', True, "untitled.mrv"),
        (["sub.mrv"], ["sub.mrv"], 'Error reading "sub.mrv": it is a directory.', True,
         "untitled.mrv"),
    ]

    def test_a_design_that_gives_no_text_is_said(self):
        for args, dirs, text, box, design in self.CASES:
            with self.subTest(args=args), harness.Shell(BIN, args, dirs=dirs) as sh:
                lines = sh.wait_for(text)
                if box:
                    self.assertTrue(any("Press any key to continue" in l for l in lines))
                    sh.keys("Enter")
                    lines = sh.wait_for(PRESS_F1)
                else:
                    self.assertIn(text, status(lines))
                lines = sh.wait_for(lambda l: (" %s " % design) in l[2])
                self.assertTrue(lines[3].startswith("│ "))  # an empty text
                self.assertEqual(file_exit(sh), 0)


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
