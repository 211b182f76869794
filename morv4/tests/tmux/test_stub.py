#!/usr/bin/env python3
"""The stub that stands in for every tool and outside program: it records
its argument vector and the text of its @file, leaves the case's files and
ends with the case's exit code (no terminal needed)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness


class stub(unittest.TestCase):
    def test_records_the_call_writes_the_files_and_exits_with_the_code(self):
        root = tempfile.mkdtemp(prefix="morv4-stub-")
        try:
            bin_dir, stub_dir, work = (os.path.join(root, d) for d in ("bin", "stub", "work"))
            for d in (bin_dir, stub_dir, work):
                os.makedirs(d)
            harness.install_stubs(bin_dir, stub_dir, ["morvc", "tessera"],
                                  {"morvc": {"exit": 3, "stdout": "compiling\n",
                                             "files": {"cnt.dmc": "#$ MODULE cnt\n"}}})
            with open(os.path.join(work, "response.rsp"), "w") as f:
                f.write("-list -err err.err\n")
            env = dict(os.environ, STUB_DIR=stub_dir)
            p = subprocess.run([os.path.join(bin_dir, "morvc"), "cnt.mrv", "@response.rsp"],
                               cwd=work, env=env, stdout=subprocess.PIPE, timeout=60)
            self.assertEqual(p.returncode, 3)
            self.assertEqual(p.stdout, b"compiling\n")
            with open(os.path.join(work, "cnt.dmc")) as f:
                self.assertEqual(f.read(), "#$ MODULE cnt\n")
            q = subprocess.run([os.path.join(bin_dir, "tessera"), "-x"], cwd=work, env=env,
                               timeout=60)
            self.assertEqual(q.returncode, 0)
            calls = harness.read_calls(stub_dir)
            self.assertEqual([c.pop("tty") for c in calls], [False, False])
            self.assertEqual([c.pop("term") for c in calls], [os.environ.get("TERM")] * 2)
            self.assertEqual(calls, [
                {"name": "morvc", "argv": ["cnt.mrv", "@response.rsp"], "cwd": work,
                 "files": {"response.rsp": "-list -err err.err\n"}},
                {"name": "tessera", "argv": ["-x"], "cwd": work, "files": {}},
            ])
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
