#!/usr/bin/env python3
"""The flow from the menus tried in a terminal as a new user would, with
stubs for the tools: a run item brings its predecessors up to date and runs
each tool in the run window (on a terminal of its own, with " -err
err.err"); a step that is current is not run again; a failure, a signal, a
missing program and Ctrl-C stop the chain with the shell's messages; long
commands go through response.rsp and the journal keeps copies; the shell's
temporary files go on every way out."""
import os
import signal
import sys
import time
import unittest

import harness
from harness import PRESS_F1, choose, file_exit, shows, status

BIN = None
DESIGN = "MODULE cnt\nEND cnt\n"


def catalogue(device="'P16R8'", assigned=False, base="cnt"):
    text = "#$ SOURCEFILE %s.mrv\n#$ MODULE cnt\n" % base
    if device:
        text += "#$ DEVICE %s%s\n" % (device, " ASSIGNED" if assigned else "")
    return text + "#$ PLAFILE cnt.tt1\n#$ JEDECFILE cnt\n"


def tools(catalogue_text, **more):
    """What the stubs of a whole flow write: morvc the catalogue and the
    .tt1, tabtrim the .tt2, the fitter the .tt3 and its log, burnmap the
    fuse map."""
    results = {
        "morvc": {"stdout": "MORVC  compiling\n", "files": {"cnt.dmc": catalogue_text,
                                                             "cnt.tt1": "tt1\n",
                                                             "err.err": "morvc's log\n"}},
        "tabtrim": {"files": {"cnt.tt2": "optimised\n"}},
        "tessera": {"files": {"cnt.tt3": "fitted\n", "cnt.fit": "$DEVICE P16R8 fit\n"}},
        "burnmap": {"files": {"cnt.jed": "fuses\n"}},
    }
    for name, result in more.items():
        results.setdefault(name, {}).update(result)
    return results


def calls(sh, count, timeout=10.0):
    end = time.monotonic() + timeout
    while len(sh.calls()) < count and time.monotonic() < end:
        time.sleep(0.05)
    return sh.calls()


class fuse_map_chain(unittest.TestCase):
    def test_fuse_map_brings_the_chain_up_to_date_then_runs_only_burnmap(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           stub_results=tools(catalogue())) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "f", "Burnmap Options...")
            lines = sh.wait_for(lambda l: "Done with Burnmap.  Esc to edit." in status(l))
            self.assertEqual([(c["name"], c["argv"]) for c in sh.calls()], [
                ("morvc", ["cnt", "-err", "err.err"]),
                ("tabtrim", ["cnt.tt1", "-err", "err.err"]),
                ("tessera", ["cnt.tt2", "-log", "cnt.fit", "-err", "err.err"]),
                ("burnmap", ["cnt.tt3", "-err", "err.err"]),
            ])
            # Each ran on a terminal of its own, the run window's.
            self.assertTrue(all(c["tty"] and c["term"] == "dumb" for c in sh.calls()))
            # The result stays on the status line back in the editor.
            self.assertIn("MODULE cnt", lines[3])
            choose(sh, "M-p", "f", "Burnmap Options...")
            sh.wait_for(lambda l: len(sh.calls()) == 5 and "Done with Burnmap" in status(l))
            self.assertEqual([c["name"] for c in sh.calls()][4:], ["burnmap"])
            self.assertEqual(file_exit(sh), 0)
            # The error log the run made goes with the shell.
            self.assertFalse(sh.exists("err.err"))

    def test_pins_assigned_in_the_source_skip_the_fitter_and_copy_the_tt3(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           stub_results=tools(catalogue(assigned=True))) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-p", "f", "Burnmap Options...")
            sh.wait_for(lambda l: "Done with Burnmap.  Esc to edit." in status(l))
            self.assertEqual([c["name"] for c in sh.calls()], ["morvc", "tabtrim", "burnmap"])
            self.assertEqual(sh.read("cnt.tt3"), "optimised\n")
            self.assertEqual(file_exit(sh), 0)


class failures(unittest.TestCase):
    def test_a_failing_compile_stops_the_chain(self):
        results = tools(catalogue(), morvc={"exit": 1, "stdout": "Error 1022: syntax\n",
                                            "files": {}})
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "c", "Syntax Check")
            sh.wait_for(shows("Error 1022: syntax", "Error occurred: Press any key to continue",
                              " morvc cnt "))
            sh.keys("Enter")
            sh.wait_for(lambda l: "Error occured during Morvc.  Use View-Error.  Esc to edit."
                        in status(l))
            # Under a later step the failed step is named as its update.
            choose(sh, "M-p", "f", "Burnmap Options...")
            sh.wait_for("Error occurred: Press any key to continue")
            sh.keys("Enter")
            # (the status line is 63 columns wide: the last '.' is cut)
            sh.wait_for(lambda l: "Error occured during Morvc update. Use View-Error.  Esc to edit"
                        in status(l))
            self.assertEqual([c["name"] for c in sh.calls()], ["morvc", "morvc"])
            self.assertEqual(file_exit(sh), 0)

    def test_a_program_that_cannot_start_or_ends_by_a_signal_fails(self):
        stubs = [s for s in harness.TOOLS + harness.OUTSIDE if s != "tabtrim"]
        results = tools(catalogue(), tessera={"kill": signal.SIGTERM})
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stubs=stubs,
                           stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-o", "o", "Optimize Options...")
            sh.wait_for("Error: program couldn't execute.")
            sh.keys("Enter")
            sh.wait_for(lambda l: "Error occured during Tabtrim.  Use View-Error." in status(l))
            # The fitter run on its own, ended by a signal.
            sh.write("cnt.tt2", "optimised\n")
            choose(sh, "M-s", "f", "Fit Options...")
            sh.wait_for("Error occurred: Press any key to continue")
            sh.keys("Enter")
            sh.wait_for(lambda l: "Error occured during Fit.  Use View-Error." in status(l))
            self.assertEqual([c["name"] for c in sh.calls()], ["morvc", "tessera"])
            self.assertEqual(file_exit(sh), 0)

    def test_ctrl_c_interrupts_the_tool_and_typed_keys_reach_it(self):
        results = tools(catalogue(), morvc={"wait": True, "stdout": "MORVC waiting\n"})
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stub_results=results) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "c", "Syntax Check")
            sh.wait_for("MORVC waiting")
            sh.type("typed")
            sh.wait_for("typed")  # the terminal echoes it
            sh.keys("C-c")
            sh.wait_for("Error occurred: Press any key to continue")
            sh.keys("Enter")
            sh.wait_for(lambda l: "Error occured during Morvc." in status(l))
            self.assertEqual(file_exit(sh), 0)


class commands(unittest.TestCase):
    def test_a_blank_in_the_design_name_and_long_commands_through_the_journal(self):
        args = "WIDTH=16 DEPTH=1024 NAME=counter_of_many_bits"
        with harness.Shell(BIN, ["-j", "session", "my design"], files={"my design.mrv": DESIGN},
                           stub_results=tools(catalogue(base="my design"))) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "o", "Compile Options...")
            sh.wait_for(" Compile Options ")
            sh.keys("Tab", "Tab", "Tab", "Tab")
            sh.type(args)
            sh.keys("F5")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "c", "Syntax Check")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            choose(sh, "M-c", "s", "Syntax Check")
            sh.wait_for(lambda l: len(sh.calls()) == 2 and "Done with Morvc" in status(l))
            first, second = sh.calls()
            words = "'my design' -args %s -err err.err" % args
            self.assertEqual(first["argv"], ["@session.0"])
            self.assertEqual(first["files"], {"session.0": words + "\n"})
            self.assertEqual(second["argv"], ["@session.1"])
            self.assertEqual(second["files"]["session.1"].split(), words.replace(
                "-args", "-syntax -args").split())
            self.assertEqual(sh.read("session.bat"), ": Start of MORV4 Session\n\n"
                             "morvc @session.0\nmorvc @session.1\n")
            self.assertEqual(file_exit(sh, unsaved=True), 0)
            self.assertFalse(sh.exists("response.rsp"))
            self.assertTrue(sh.exists("session.0") and sh.exists("session.1"))

    def test_without_a_fitter_simulate_optimized_simulates_the_tt2(self):
        stubs = [s for s in harness.TOOLS + harness.OUTSIDE if s not in ("tessera", "ovalrun")]
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN}, stubs=stubs,
                           stub_results=tools(catalogue())) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-s", "m", " Simulate Optimized ")
            sh.wait_for(lambda l: "Done with Tabrun" in status(l))
            self.assertEqual([(c["name"], c["argv"][0]) for c in sh.calls()],
                             [("morvc", "cnt"), ("tabtrim", "cnt.tt1"), ("tabrun", "cnt.tt2")])
            self.assertEqual(file_exit(sh), 0)

    def test_pause_after_steps_waits_for_a_key_after_a_success(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           stub_results=tools(catalogue())) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-d", "p", "Auto Update")
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "s", "Syntax Check")
            sh.wait_for("Paused: Press any key to continue")
            sh.keys("Enter")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            self.assertEqual(file_exit(sh), 0)


class ways_out(unittest.TestCase):
    def test_a_signal_removes_the_files_the_run_made(self):
        with harness.Shell(BIN, ["cnt"], files={"cnt.mrv": DESIGN},
                           stub_results=tools(catalogue())) as sh:
            sh.wait_for(PRESS_F1)
            choose(sh, "M-c", "s", "Syntax Check")
            sh.wait_for(lambda l: "Done with Morvc" in status(l))
            self.assertTrue(sh.exists("err.err"))
            sh.signal(signal.SIGTERM)
            self.assertEqual(sh.wait_exit(), 128 + signal.SIGTERM)
            self.assertFalse(sh.exists("err.err"))

    def test_a_pla_design_turns_auto_update_off_and_the_editor_read_only(self):
        with harness.Shell(BIN, ["cnt.pla"], files={"cnt.pla": ".i 1\n.o 1\n.e\n"}) as sh:
            sh.wait_for(lambda l: "Disabling auto-update for non MORV-HDL file" in status(l))
            sh.keys("M-d")
            sh.wait_for(shows("│ Auto Update", "│√Read Only Editor"))
            sh.keys("Escape", "Escape")
            self.assertEqual(file_exit(sh), 0)


if __name__ == "__main__":
    harness.main(sys.modules[__name__])
