#!/usr/bin/env python3
"""The shell's own editor, tried in a terminal as a new user would: typing
into the design and saving it (the file's bytes, the backup, the option
file, the status line), a line longer than the window kept whole, a file
the user may not write, a file changed outside the shell, the ways out
that keep unsaved text, and options that come back in the next run."""
import os
import signal
import sys
import time
import unittest

import harness
from harness import PRESS_F1, choose, file_exit, shows, status

BIN = None
DESIGN = "MODULE cnt\nEND cnt\n"
SAVED = 'Saved file as "cnt.mrv"'


def at(lines, position):
    """The position window at the status line's right shows `position`."""
    return status(lines).rstrip().endswith(position)


def save(sh):
    choose(sh, "M-f", "s", " Save As...")


def newer(sh, name, text):
    """Writes a file as an outside editor would, its time surely after the
    shell's own."""
    sh.write(name, text)
    later = time.time() + 5
    os.utime(os.path.join(sh.work, name), (later, later))


class editing(unittest.TestCase):
    def test_typed_text_is_saved_with_its_backup_and_option_file(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            # End, then Enter splits the line behind the text.
            sh.keys("End")
            sh.wait_for(lambda l: at(l, "0001:011"))
            sh.keys("Enter")
            sh.wait_for(lambda l: at(l, "0002:001"))
            sh.type("q = a & b")
            # Insert mode shows its mark; typing then pushes the text on.
            sh.keys("IC")
            sh.wait_for("│Insert")
            sh.keys("Home")
            sh.type("  ")
            lines = sh.wait_for("│  q = a & b")
            self.assertEqual(lines[5][:12], "│END cnt    ")
            save(sh)
            lines = sh.wait_for(lambda l: SAVED in status(l))
            self.assertEqual(sh.read("cnt.mrv"), "MODULE cnt\n  q = a & b\nEND cnt\n")
            self.assertEqual(sh.read("cnt.sav"), DESIGN)
            self.assertTrue(sh.read("cnt.mop").startswith("CLnon 7\nCLStn 32\n"))
            # Saved: Exit asks nothing.
            self.assertEqual(file_exit(sh), 0)

    def test_a_line_wider_than_the_window_survives_a_load_and_a_save(self):
        long_line = "".join(chr(ord("a") + i % 26) for i in range(200))
        text = "MODULE cnt\n" + long_line + "\nEND cnt\n"
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": text}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("Down", "End")
            sh.wait_for(lambda l: at(l, "0002:201"))
            sh.keys("Up", "End")
            sh.type("x")
            sh.keys("Home")
            sh.wait_for("│MODULE cntx")
            save(sh)
            sh.wait_for(lambda l: SAVED in status(l))
            self.assertEqual(sh.read("cnt.mrv"), "MODULE cntx\n" + long_line + "\nEND cnt\n")
            self.assertEqual(file_exit(sh), 0)

    def test_a_file_that_may_not_be_written_is_said_and_the_text_stays_unsaved(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            os.chmod(os.path.join(sh.work, "cnt.mrv"), 0o444)
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            save(sh)
            sh.wait_for('Could not write to file "cnt.mrv"')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            self.assertEqual(sorted(os.listdir(sh.work)), ["cnt.mop", "cnt.mrv", "cnt.sav"])
            # Still not saved: Exit asks; Cancel stays, Leave leaves.
            sh.keys("M-f")
            sh.wait_for(" Open...")
            sh.keys("x")
            sh.wait_for("the shell anyway?")
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh, unsaved=True), 0)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)



def dialog(sh, letter, title, name, erase=0):
    """A File dialog by its letter, a name typed into it (after `erase`
    Backspaces), F5."""
    sh.keys("M-f")
    sh.wait_for(" Open...")
    sh.keys(letter)
    sh.wait_for(title)
    if erase:
        sh.keys(*["BSpace"] * erase)
    sh.type(name)
    sh.keys("F5")


class files(unittest.TestCase):
    def test_open_merge_and_new_keep_the_text_unless_they_may_drop_it(self):
        other = "MODULE other\nEND other\n"
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN, "other.mrv": other,
                                                "part.inc": "q = a;\n"},
                           dirs=["sub.mrv"]) as sh:
            sh.wait_for(PRESS_F1)
            # A file that cannot be read is said, and the text stays.
            dialog(sh, "o", " Open File ", "sub.mrv")
            sh.wait_for('Error reading "sub.mrv": it is a directory.')
            sh.keys("Enter")
            lines = sh.wait_for(PRESS_F1)
            self.assertIn(" cnt.mrv ", lines[2])
            self.assertTrue(lines[3].startswith("│MODULE cnt "))
            # Merge inserts the file's lines before the cursor line.
            sh.keys("Down")
            dialog(sh, "m", " Merge File ", "part.inc")
            lines = sh.wait_for("│q = a;")
            self.assertEqual([l[:12] for l in lines[3:6]],
                             ["│MODULE cnt ", "│q = a;     ", "│END cnt    "])
            # Unsaved: Open asks; No keeps the text.
            dialog(sh, "o", " Open File ", "other", erase=7)
            sh.wait_for(shows("Open another file anyway", "< Yes >"))
            sh.keys("n")
            lines = sh.wait_for(PRESS_F1)
            self.assertTrue(lines[4].startswith("│q = a;"))
            # Yes drops it: the other design with its backup.
            dialog(sh, "o", " Open File ", "other", erase=5)
            sh.wait_for("Open another file anyway")
            sh.keys("y")
            lines = sh.wait_for("│MODULE other")
            self.assertIn(" other.mrv ", lines[2])
            self.assertEqual(sh.read("other.sav"), other)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            # New: an empty text under the default name.
            choose(sh, "M-f", "n", " Open...")
            lines = sh.wait_for(harness.gone("MODULE other"))
            sh.wait_for(" untitled.mrv ")
            self.assertEqual(file_exit(sh), 0)

    def test_save_as_takes_the_new_name_only_when_the_save_succeeds(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN, "ro.mrv": "old\n"}) as sh:
            os.chmod(os.path.join(sh.work, "ro.mrv"), 0o444)
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            dialog(sh, "a", " Save As ", "nowhere/x")
            sh.wait_for('Directory "nowhere/" not found')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            dialog(sh, "a", " Save As ", "ro", erase=9)
            sh.wait_for('Could not write to file "ro.mrv"')
            sh.keys("Enter")
            lines = sh.wait_for(PRESS_F1)
            self.assertIn(" cnt.mrv ", lines[2])
            self.assertEqual(sh.read("ro.mrv"), "old\n")
            dialog(sh, "a", " Save As ", "new", erase=2)
            sh.wait_for(lambda l: 'Saved file as "new.mrv"' in status(l) and " new.mrv " in l[2])
            self.assertEqual(sh.read("new.mrv"), "xODULE cnt\nEND cnt\n")
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            self.assertTrue(sh.exists("new.mop"))
            # Saved under the new name: Exit asks nothing.
            self.assertEqual(file_exit(sh), 0)


class keys(unittest.TestCase):
    def test_the_editing_keys_reach_their_commands(self):
        text = "MODULE cnt\nq = a;\nEND cnt\n"
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": text}) as sh:
            sh.wait_for(PRESS_F1)
            # Backspace at column 0 joins, Enter splits again.
            sh.keys("Down", "Home", "BSpace")
            lines = sh.wait_for("│MODULE cntq = a;")
            self.assertTrue(at(lines, "0001:011"))
            sh.keys("Enter")
            sh.wait_for(lambda l: at(l, "0002:001") and l[4].startswith("│q = a;"))
            # Tab and Shift-Tab move; in insert mode they add and take blanks.
            sh.keys("Tab")
            sh.wait_for(lambda l: at(l, "0002:009"))
            sh.keys("BTab", "IC", "Tab")
            sh.wait_for("│        q = a;")
            sh.keys("BTab", "DC")
            sh.wait_for(lambda l: l[4].startswith("│ = a; "))
            # Ctrl-R and Ctrl-D: a copy of the line, and the line away.
            sh.keys("C-r")
            # (the status line may show before the rows are drawn again)
            sh.wait_for(lambda l: "One line replicated" in status(l) and
                        l[5].startswith("│ = a; "))
            sh.keys("C-d", "C-d")
            lines = sh.wait_for(lambda l: "One line deleted" in status(l) and
                                l[4].startswith("│END cnt"))
            # Search, then Find Again round from the top and back.
            choose(sh, "M-e", "s", " Find Again")
            sh.wait_for(" Search ")
            sh.type("cnt")
            sh.keys("F5")
            sh.wait_for(lambda l: at(l, "0002:005"))
            sh.keys("C-n")
            sh.wait_for(lambda l: at(l, "0001:008"))
            sh.keys("C-n")
            sh.wait_for(lambda l: at(l, "0002:005"))
            # Ctrl-End and Ctrl-Home.
            sh.keys("C-End")
            sh.wait_for(lambda l: at(l, "0002:008"))
            sh.keys("C-Home")
            sh.wait_for(lambda l: at(l, "0001:001"))
            # A text that is nowhere.
            choose(sh, "M-e", "s", " Find Again")
            sh.wait_for(" Search ")
            sh.keys("BSpace", "BSpace", "BSpace")
            sh.type("xyz")
            sh.keys("F5")
            sh.wait_for(lambda l: 'Couldn\'t find text "xyz"' in status(l))
            # Read-only: typing says so and changes nothing.
            choose(sh, "M-d", "r", " Tabs in Saved Text")
            sh.wait_for(PRESS_F1)
            sh.type("x")
            lines = sh.wait_for(lambda l: "Editor is in read only mode" in status(l))
            self.assertTrue(lines[3].startswith("│MODULE cnt "))
            self.assertEqual(file_exit(sh, unsaved=True), 0)
            self.assertEqual(sh.read("cnt.mrv"), text)

class outside(unittest.TestCase):
    def test_an_outside_edit_is_loaded_before_the_next_compile(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            changed = "MODULE cnt\nTITLE 'outside'\nEND cnt\n"
            newer(sh, "cnt.mrv", changed)
            choose(sh, "M-c", "c", " Compile Options...")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            lines = sh.wait_for("│TITLE 'outside'")
            self.assertEqual([c["name"] for c in sh.calls()], ["morvc"])
            self.assertEqual(sh.read("cnt.mrv"), changed)
            self.assertEqual(file_exit(sh), 0)

    def test_an_outside_edit_of_a_modified_text_asks_which_to_keep(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            newer(sh, "cnt.mrv", "MODULE cnt\nTITLE 'outside'\nEND cnt\n")
            choose(sh, "M-c", "c", " Compile Options...")
            sh.wait_for("was changed outside the editor")
            self.assertEqual(sh.calls(), [])
            # Keep the editor's text: it is saved over the file.
            sh.keys("k")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            self.assertEqual(sh.read("cnt.mrv"), "xODULE cnt\nEND cnt\n")
            # Again, and this time the file is loaded.
            sh.type("y")
            sh.wait_for("│xyDULE cnt")
            newer(sh, "cnt.mrv", "MODULE cnt\nTITLE 'outside'\nEND cnt\n")
            os.utime(os.path.join(sh.work, "cnt.mrv"), (time.time() + 10, time.time() + 10))
            choose(sh, "M-c", "c", " Compile Options...")
            sh.wait_for("was changed outside the editor")
            sh.keys("l")
            sh.wait_for("│TITLE 'outside'")
            self.assertEqual(sh.read("cnt.mrv"), "MODULE cnt\nTITLE 'outside'\nEND cnt\n")
            self.assertEqual(file_exit(sh), 0)


    def test_file_save_and_a_step_without_auto_update_ask_too(self):
        outside_text = "MODULE cnt\nTITLE 'outside'\nEND cnt\n"
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-d", "a", " Tabs in Saved Text")
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            newer(sh, "cnt.mrv", outside_text)
            # File Save: the question; Esc writes nothing.
            save(sh)
            sh.wait_for("was changed outside the editor")
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(sh.read("cnt.mrv"), outside_text)
            # A step made from the source with automatic update off: the
            # same question; the file loaded, the step goes on.
            choose(sh, "M-c", "c", " Compile Options...")
            sh.wait_for("was changed outside the editor")
            sh.keys("l")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            sh.wait_for("│TITLE 'outside'")
            self.assertEqual(sh.read("cnt.mrv"), outside_text)
            # Unchanged text, file changed outside again: Save loads it.
            newer(sh, "cnt.mrv", "MODULE cnt\nEND cnt\n")
            os.utime(os.path.join(sh.work, "cnt.mrv"), (time.time() + 10, time.time() + 10))
            save(sh)
            sh.wait_for(harness.gone("│TITLE 'outside'"))
            self.assertEqual(sh.read("cnt.mrv"), "MODULE cnt\nEND cnt\n")
            self.assertEqual(file_exit(sh), 0)

class endings(unittest.TestCase):
    def test_a_hang_up_leaves_the_unsaved_text_in_a_rescue_copy(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            sh.signal(signal.SIGHUP)
            self.assertNotEqual(sh.wait_exit(), 0)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            self.assertEqual(sh.read("cnt.mrv.rescue"), "xODULE cnt\nEND cnt\n")
            sh.wait_for('The design text that was not saved is in "cnt.mrv.rescue".')

    def test_ctrl_c_in_a_message_box_asks_first_when_the_text_is_not_saved(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.type("x")
            sh.wait_for("│xODULE cnt")
            sh.keys("M-f", "p")
            sh.wait_for(" Print ")
            sh.type("nothing.txt")
            sh.keys("F5")
            sh.wait_for('Can\'t find file "nothing.txt"')
            sh.keys("C-c")
            sh.wait_for(shows("Leave the shell anyway?", "< Yes >", "< No >"))
            sh.keys("n")
            sh.wait_for(harness.gone("Leave the shell anyway?"))
            sh.keys("C-c")
            sh.wait_for("Leave the shell anyway?")
            sh.keys("y")
            self.assertEqual(sh.wait_exit(), 1)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)
            self.assertEqual(sh.read("cnt.mrv.rescue"), "xODULE cnt\nEND cnt\n")


class options(unittest.TestCase):
    def test_options_set_and_saved_are_back_in_the_next_run(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "o", " Compile Options...")
            sh.wait_for(shows(" Compile Options ", "(•) No listing"))
            sh.keys("Down", "Space")
            sh.wait_for("(•) Listing")
            sh.keys("F5")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-d", "t", "│ Tabs in Saved Text")
            sh.wait_for(PRESS_F1)
            save(sh)
            sh.wait_for(lambda l: SAVED in status(l))
            self.assertEqual(file_exit(sh), 0)
            kept = {n: sh.read(n) for n in ("cnt.mrv", "cnt.mop", "morvopt.mnu")}
        self.assertIn("CLStn 7\n", kept["cnt.mop"])
        self.assertIn("DTabs 1\n", kept["morvopt.mnu"])
        with harness.Shell(BIN, ["cnt"], files=kept) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "o", " Compile Options...")
            sh.wait_for(shows(" Compile Options ", "(•) Listing", "( ) No listing"))
            sh.keys("Escape")
            sh.wait_for(PRESS_F1)
            sh.keys("M-d")
            sh.wait_for("│√Tabs in Saved Text")
            sh.keys("Escape", "Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
