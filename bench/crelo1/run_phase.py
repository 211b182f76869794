#!/usr/bin/env python3
"""Runs crelo1's output phase assignment on generated PLAs and compares its
cube count with the best single phase.

  run_phase.py --bin <build>/bin [--out results.md] [--quick]

Every case (the families of run_minimise.py) is minimised with every output
positive ("crelo1 -DPLA"), every output negative ("crelo1 -DPLA -epos"),
and with the phase assignment ("crelo1 -Dopo", heuristic leaves, and
"-Dopo -S1", leaves with don't cares and covering). The script ends with
exit code 1 when a phase assignment leaves more cubes than the better
single phase.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_minimise  # noqa: E402


def cubes_of(bin_dir, work, name, args, timeout):
    shutil.copy(os.path.join(work, name + ".tt1"), os.path.join(work, "m.tt1"))
    p, seconds = run_minimise.run([os.path.join(bin_dir, "crelo1")] + args + ["m.tt1"], work, timeout)
    if p.returncode != 0:
        raise RuntimeError("%s: crelo1 %s ended with %d: %s" % (name, " ".join(args), p.returncode,
                                                                p.stderr.decode()))
    plain = os.path.join(work, "m.pla")
    subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", os.path.join(work, "m.tt2"), plain],
                   check=True)
    with open(plain) as f:
        text = f.read()
    phase = next((line.split()[1] for line in text.splitlines() if line.startswith("#.phase ")), "")
    return run_minimise.count(text)[0], seconds, phase.count("0")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the build's bin folder")
    ap.add_argument("--out", help="Markdown file for the table")
    ap.add_argument("--quick", action="store_true", help="leave out the largest random PLAs")
    ap.add_argument("--timeout", type=float, default=600, help="seconds per crelo1 run")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin)
    table = ["| case | in | out | positive | negative | opo (negative outputs) | time s "
             "| opo -S1 (negative outputs) | time s | at most the best |",
             "|" + "---|" * 10]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="crelo1-phase-") as work:
        for case, _ in run_minimise.cases(a.quick):
            run_minimise.scramble_case(bin_dir, work, case)
            try:
                pos = cubes_of(bin_dir, work, case.name, ["-silent", "-DPLA"], a.timeout)[0]
                neg = cubes_of(bin_dir, work, case.name, ["-silent", "-epos", "-DPLA"], a.timeout)[0]
                opo, opo_s, opo_neg = cubes_of(bin_dir, work, case.name, ["-silent", "-Dopo"], a.timeout)
                opo1, opo1_s, opo1_neg = cubes_of(bin_dir, work, case.name, ["-silent", "-Dopo", "-S1"],
                                                  a.timeout)
            except subprocess.TimeoutExpired:
                row = "| %s | %d | %d | timeout | | | | | | |" % (case.name, case.inputs, case.outputs)
                table.append(row)
                print(row, flush=True)
                continue
            best = min(pos, neg)
            ok = opo <= best and opo1 <= best
            failures += 0 if ok else 1
            row = "| %s | %d | %d | %d | %d | %d (%d) | %.2f | %d (%d) | %.2f | %s |" % (
                case.name, case.inputs, case.outputs, pos, neg, opo, opo_neg, opo_s, opo1, opo1_neg,
                opo1_s, "yes" if ok else "NO")
            table.append(row)
            print(row, flush=True)
    run_minimise.write_table(a.out, table)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
