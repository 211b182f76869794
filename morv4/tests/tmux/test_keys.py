#!/usr/bin/env python3
"""The shell's keys tried in a terminal as a new user would, with stubs for
the tools: Ctrl-B, F4, Alt-F1, F10 and Ctrl-L from any screen, a mouse
click on a form's fields, an Alt-letter that arrives split, a run recorded
with -ko played back with -ki in a fresh folder, and the terminal's own
troubles (a resize below 80x25, TERM=dumb, SIGQUIT)."""
import os
import signal
import sys
import tempfile
import time
import unittest

import harness
from harness import PRESS_F1, shows, gone, status, file_exit
from test_flow import calls, catalogue, tools
from test_screen import restored

BIN = None
DESIGN = "MODULE cnt\nEND cnt\n"
OPTIONS = " Compile Options "


def send_bytes(sh, text):
    sh._tmux("send-keys", "-t", "morv4", "-H", *("%02x" % ord(c) for c in text))


def click(sh, row, col, button=0):
    """A press and release of a mouse button at a cell (from 0), as a
    terminal in SGR mouse mode sends them."""
    for end in "Mm":
        send_bytes(sh, "\x1b[<%d;%d;%d%s" % (button, col + 1, row + 1, end))


def move(sh, row, col):
    """The pointer moved to a cell, no button held, in the X10 form."""
    send_bytes(sh, "\x1b[M%c%c%c" % (32 + 35, 33 + col, 33 + row))


def compile_options(sh):
    sh.keys("M-c", "o")
    return sh.wait_for(shows(OPTIONS, "No listing", "Keep terms unreduced"))


class global_keys(unittest.TestCase):
    def test_ctrl_b_f4_and_alt_f1(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           stub_results=tools(catalogue())) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("C-b")
            sh.wait_for("Available Memory = ")
            sh.keys("Enter")
            sh.wait_for(gone("Available Memory"))
            sh.keys("M-F1")
            self.assertEqual(calls(sh, 1)[0]["name"], "burnport")
            # F4 from an open pull-down: the chain up to the fuse map, then
            # the simulation.
            sh.keys("M-v")
            sh.wait_for("JEDEC File")
            sh.keys("F4")
            names = [c["name"] for c in calls(sh, 6)]
            self.assertEqual(names[0], "burnport")
            self.assertEqual(names[-1], "burnrun", names)
            self.assertIn("burnmap", names)
            # The pull-down stayed.
            sh.wait_for(shows("Done with Burnrun.", "JEDEC File"))
            sh.keys("Escape", "Escape")
            sh.wait_for(gone("JEDEC File"))
            self.assertEqual(file_exit(sh), 0)

    def test_f10_opens_the_menus_and_a_split_alt_letter_is_still_alt(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("F10")
            sh.wait_for("Open...")
            sh.keys("Escape", "Escape")
            sh.wait_for(gone("Open..."))
            sh.wait_for(PRESS_F1)
            # Esc, then the letter 100 ms later as over a slow link.
            sh.keys("Escape")
            time.sleep(0.1)
            sh.keys("c")
            sh.wait_for(" Compile Options...")
            sh.keys("Escape", "Escape")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)


class form_keys(unittest.TestCase):
    def test_clicks_switch_the_current_field_and_ctrl_l_redraws_and_leaves(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            compile_options(sh)
            # Moving the pointer a row down goes to the next field (the
            # click below would leave "No listing" as it is); a left click
            # on a radio button and on the check box switches them.
            move(sh, 7, 20)
            move(sh, 8, 20)
            click(sh, 8, 20)
            sh.wait_for("(•) Listing")
            sh.keys("Down", "Down")
            click(sh, 9, 40)
            sh.wait_for("[X] Keep terms unreduced")
            # A double left click accepts the form, a double right click
            # cancels it.
            time.sleep(0.5)
            click(sh, 8, 20)
            click(sh, 8, 20)
            sh.wait_for(gone(OPTIONS))
            compile_options_shown = compile_options(sh)
            self.assertTrue(any("(•) Listing" in l for l in compile_options_shown))
            sh.keys("Down", "Down", "Space")
            sh.wait_for("(•) Expanded listing")
            time.sleep(0.5)
            click(sh, 8, 20, button=2)
            click(sh, 8, 20, button=2)
            sh.wait_for(gone(OPTIONS))
            lines = compile_options(sh)
            self.assertTrue(any("(•) Listing" in l for l in lines))
            # Text another program wrote over the screen is gone after
            # Ctrl-L, which leaves the form.
            tty = sh._tmux("display", "-p", "-t", "morv4", "#{pane_tty}").strip()
            with open(tty, "w") as f:
                f.write("\x1b[1;1HSCRIBBLE")
            sh.wait_for("SCRIBBLE")
            sh.keys("C-l")
            lines = sh.wait_for(gone(OPTIONS))
            sh.wait_for(gone("SCRIBBLE"))
            self.assertTrue(lines[0].startswith(" MORV 4.30"), lines[0])
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh, unsaved=True), 0)


def run_recorded(bin_dir, args, keys):
    """Runs the shell in a fresh folder with `args`, types `keys` (a list of
    tmux key lists, each sent once the screen shows what precedes it) and
    returns the folder's files and the stubs' calls."""
    with harness.Shell(bin_dir, args, files={"cnt.mrv": DESIGN},
                       stub_results=tools(catalogue())) as sh:
        for wait, send in keys:
            sh.wait_for(wait)
            sh.keys(*send)
        code = sh.wait_exit()
        files = {}
        for name in sorted(os.listdir(sh.work)):
            with open(os.path.join(sh.work, name), "rb") as f:
                files[name] = f.read()
        return code, files, [(c["name"], c["argv"]) for c in sh.calls()], sh.screen()


class recording(unittest.TestCase):
    def test_a_recorded_run_played_back_in_a_fresh_folder_reaches_the_same_files(self):
        keys = [
            (PRESS_F1, ["M-c", "o"]),
            (OPTIONS, ["Down", "Space", "F5"]),
            (gone(OPTIONS), ["M-p", "f"]),
            (lambda l: "Done with Burnmap.  Esc to edit." in status(l), ["M-f"]),
            (" Open...", ["x"]),
            # The options changed and are not saved: Exit asks.
            ("the shell anyway?", ["Enter"]),
        ]
        code, made, made_calls, _ = run_recorded(BIN, ["cnt", "-ko", "run.key"], keys)
        self.assertEqual(code, 0)
        record = made.pop("run.key").decode("latin-1")
        self.assertTrue(record.startswith('"cnt.mrv"\n-46\no\n-80\n32\n-63\n'), record)
        self.assertIn("burnmap", [c[0] for c in made_calls])
        # The played-back run types nothing: the key file ends it too. Its
        # file is written with DOS line ends.
        with harness.Shell(BIN, ["cnt", "-ki", "run.key"],
                           files={"cnt.mrv": DESIGN, "run.key": record.replace("\n", "\r\n")},
                           stub_results=tools(catalogue())) as sh:
            self.assertEqual(sh.wait_exit(), 0)
            played = {}
            for name in sorted(os.listdir(sh.work)):
                if name != "run.key":
                    with open(os.path.join(sh.work, name), "rb") as f:
                        played[name] = f.read()
            self.assertEqual(played, made)
            self.assertEqual([(c["name"], c["argv"]) for c in sh.calls()], made_calls)

    def test_a_recording_naming_an_input_is_refused_and_a_missing_key_file_said(self):
        with harness.Shell(BIN, ["cnt", "-ko", "cnt.mrv", "-ki", "none.key"],
                           files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for('Can\'t find file "none.key"')
            sh.keys("Enter")
            sh.wait_for('The key recording "cnt.mrv" would overwrite an input file')
            sh.keys("Enter")
            sh.wait_for(PRESS_F1)
            self.assertEqual(file_exit(sh), 0)
            self.assertEqual(sh.read("cnt.mrv"), DESIGN)


def wrapped(bin_dir, wrap, env):
    """A morv4 in `wrap` that runs the built one with `env` set."""
    settings = " ".join("%s=%s" % kv for kv in env.items())
    with open(os.path.join(wrap, "morv4"), "w") as f:
        f.write('#!/bin/sh\n%s exec "%s" "$@"\n' % (settings, os.path.join(bin_dir, "morv4")))
    os.chmod(os.path.join(wrap, "morv4"), 0o755)
    return wrap


def reverse_at(line, text):
    """True when `text` on a line captured with its attributes shows in
    reverse video."""
    reverse = False
    at = 0
    end = line.index(text)
    while True:
        start = line.find("\x1b[", at)
        if start < 0 or start >= end:
            return reverse
        stop = start + 2
        while line[stop] in "0123456789;":
            stop += 1
        if line[stop] == "m":
            for code in (line[start + 2:stop] or "0").split(";"):
                if code in ("", "0", "27"):
                    reverse = False
                elif code == "7":
                    reverse = True
        at = stop + 1


class terminal(unittest.TestCase):
    def test_a_resize_below_80x25_asks_for_more_and_back_redraws(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, rows=30, cols=100) as sh:
            lines = sh.wait_for(PRESS_F1)
            self.assertEqual(lines[4], "│END cnt" + " " * 91 + "│")
            sh._tmux("resize-window", "-t", "morv4", "-x", "70", "-y", "20")
            sh.wait_for("Please make it at least 80x25.")
            sh.keys("M-f")  # read and dropped meanwhile
            sh._tmux("resize-window", "-t", "morv4", "-x", "90", "-y", "26")
            lines = sh.wait_for(lambda l: status(l[1:]).startswith(PRESS_F1))
            self.assertEqual(lines[4], "│END cnt" + " " * 81 + "│")
            self.assertEqual(file_exit(sh), 0)

    def test_a_dumb_terminal_is_refused_and_sigquit_gives_the_terminal_back(self):
        with tempfile.TemporaryDirectory() as wrap:
            with harness.Shell(wrapped(BIN, wrap, {"TERM": "dumb"}), ["cnt"]) as sh:
                self.assertEqual(sh.wait_exit(), 1)
                sh.wait_for('morv4: the terminal type "dumb" cannot place the cursor')
                self.assertTrue(restored(sh))
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}) as sh:
            sh.wait_for(PRESS_F1)
            sh.signal(signal.SIGQUIT)
            self.assertEqual(sh.wait_exit(), 128 + signal.SIGQUIT)
            self.assertTrue(restored(sh), "\n".join(sh.screen()))


class terminal_modes(unittest.TestCase):
    def test_a_child_in_the_run_window_gets_no_mouse_reports(self):
        results = tools(catalogue(), morvc={"wait": True, "stdout": "MORVC waiting\n"})
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stub_results=results) as sh:
            mouse = lambda: sh._tmux("display", "-p", "-t", "morv4", "#{mouse_any_flag}").strip()
            sh.wait_for(PRESS_F1)
            self.assertEqual(mouse(), "1")
            sh.keys("M-c", "c")
            sh.wait_for("MORVC waiting")
            self.assertEqual(mouse(), "0")
            sh.keys("C-c")
            sh.wait_for("Error occurred: Press any key to continue")
            self.assertEqual(mouse(), "1")
            sh.keys("Enter")
            self.assertEqual(file_exit(sh), 0)

    def test_without_colours_greyed_items_differ_and_without_utf8_marks_are_plain(self):
        no_fitter = [s for s in harness.TOOLS + harness.OUTSIDE if s not in ("tessera", "ovalrun")]
        with tempfile.TemporaryDirectory() as wrap, harness.Shell(
                wrapped(BIN, wrap, {"TERM": "vt100", "LC_ALL": "C"}), ["cnt"],
                files={"cnt.mrv": DESIGN}, stubs=no_fitter) as sh:
            sh.wait_for(PRESS_F1)
            sh.keys("M-s")
            sh.wait_for(" Simulate Options...")
            lines = sh._tmux("capture-pane", "-e", "-p", "-t", "morv4").split("\n")
            line = lambda text: next(l for l in lines if text in l)
            self.assertTrue(reverse_at(line("uery Devices"), "uery Devices"))
            self.assertFalse(reverse_at(line("Fit Design"), "Fit Design"))
            sh.keys("Escape", "Escape")
            sh.wait_for(gone(" Simulate Options..."))
            compile_options(sh)
            sh.wait_for(shows("(*) No listing", "[ ] Keep terms unreduced"))
            sh.keys("Escape", "Escape", "Escape")
            sh.wait_for(gone(OPTIONS))
            self.assertEqual(file_exit(sh), 0)


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
