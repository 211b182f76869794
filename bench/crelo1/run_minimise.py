#!/usr/bin/env python3
"""Runs crelo1 on generated PLAs and records cubes, literals and times.

  run_minimise.py --bin <build>/bin [--out results.md] [--abc] [--quick]

Every case is written as a scrambled .tt1 file (scramtool -s), minimised
with "crelo1 -DPLA" (the heuristic, as the optimiser runs it) and, where the
case is small enough, with "crelo1 -DPLA -S1" (exact); the results are
descrambled and counted. The known minimum is the formula of the family
(parity, threshold functions) or, for the arithmetic families, the exact
result. With --abc every heuristic result is checked for equivalence with
its input by Berkeley ABC (cec). The table goes to standard output and,
with --out, into a Markdown file.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plagen  # noqa: E402


def cases(quick):
    """(case, run exact too)."""
    out = []
    for n in (4, 6, 8, 10):
        out.append((plagen.parity(n), n <= 8))
    for n, k in ((5, 2), (5, 3), (6, 3), (7, 4), (8, 4), (9, 5), (10, 5)):
        out.append((plagen.threshold(n, k), n <= 8))
    for n in (1, 2, 3, 4):
        out.append((plagen.adder(n), True))
    for n in (2, 3):
        out.append((plagen.multiplier(n), True))
    # PLD-sized designs: counters and state machines up to 40 inputs and
    # 1000 cubes.
    for n in (8, 12, 18):
        out.append((plagen.counter(n), False))
    out.append((plagen.fsm(40, 16, 3, 8, 1), False))
    out.append((plagen.fsm(128, 33, 3, 8, 2), False))
    # Random sparse PLAs.
    out.append((plagen.random_blocks(40, 16, 1000, 4, 8, 1), False))
    out.append((plagen.random_blocks(100, 64, 2000, 4, 8, 3), False))
    out.append((plagen.random_blocks(200, 128, 4000, 4, 8, 4), False))
    out.append((plagen.random_windows(24, 8, 300, 12, 8, 1), False))
    if not quick:
        out.append((plagen.random_blocks(400, 256, 8000, 4, 8, 5), False))
        out.append((plagen.random_windows(40, 24, 1000, 14, 8, 2), False))
        out.append((plagen.random_windows(40, 100, 1000, 12, 8, 3), False))
    return out


def run(cmd, cwd, timeout):
    start = time.monotonic()
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return p, time.monotonic() - start


def count(pla_text):
    """Cubes, input literals and output connections of a type-f PLA."""
    cubes = ins = outs = 0
    for line in pla_text.splitlines():
        line = line.strip()
        if not line or line[0] in ".#":
            continue
        inp, out = line.split()
        cubes += 1
        ins += sum(1 for c in inp if c in "01")
        outs += out.count("1")
    return cubes, ins, outs


def minimise(bin_dir, work, name, exact, timeout):
    args = [os.path.join(bin_dir, "crelo1"), "-DPLA"]
    if exact:
        args.append("-S1")
    shutil.copy(os.path.join(work, name + ".tt1"), os.path.join(work, "m.tt1"))
    p, seconds = run(args + ["m.tt1"], work, timeout)
    if p.returncode != 0:
        raise RuntimeError("%s: crelo1 ended with %d: %s" % (name, p.returncode, p.stderr.decode()))
    plain = os.path.join(work, name + (".exact" if exact else ".heur") + ".pla")
    subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", os.path.join(work, "m.tt2"), plain],
                   check=True)
    with open(plain) as f:
        return count(f.read()), seconds, plain


def scramble_case(bin_dir, work, case):
    """Writes the case as <name>.pla and its scrambled <name>.tt1 in work;
    returns the plain file's path."""
    src = os.path.join(work, case.name + ".pla")
    with open(src, "w") as f:
        f.write(case.text())
    subprocess.run([os.path.join(bin_dir, "scramtool"), "-s", src,
                    os.path.join(work, case.name + ".tt1")], check=True)
    return src


def write_table(path, table):
    if path:
        with open(path, "w") as f:
            f.write("\n".join(table) + "\n")


def abc_equivalent(a, b):
    p = subprocess.run(["berkeley-abc", "-c", "cec %s %s" % (a, b)], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
    return b"Networks are equivalent" in p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the build's bin folder")
    ap.add_argument("--out", help="Markdown file for the table")
    ap.add_argument("--abc", action="store_true", help="check results with berkeley-abc")
    ap.add_argument("--quick", action="store_true", help="leave out the largest random PLAs")
    ap.add_argument("--timeout", type=float, default=600, help="seconds per crelo1 run")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin)
    header = ("| case | in | out | input cubes | heuristic cubes / in-lits / out-lits | time s "
              "| exact cubes | time s | known minimum | reached | ABC |")
    table = [header, "|" + "---|" * 11]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="crelo1-bench-") as work:
        for case, exact in cases(a.quick):
            src = scramble_case(bin_dir, work, case)
            try:
                (hc, hi, ho), hs, hplain = minimise(bin_dir, work, case.name, False, a.timeout)
            except subprocess.TimeoutExpired:
                row = "| %s | %d | %d | %d | timeout | > %.0f | - | - | - | - | - |" % (
                    case.name, case.inputs, case.outputs, len(case.rows), a.timeout)
                table.append(row)
                print(row, flush=True)
                continue
            ec = es = "-"
            if exact:
                (ec, _, _), es, _ = minimise(bin_dir, work, case.name, True, a.timeout)
                es = "%.3f" % es
            known = case.min_cubes if case.min_cubes is not None else (ec if exact else None)
            reached = "-" if known is None else ("yes" if hc == known else "no (%d)" % known)
            if known is not None and hc != known:
                failures += 1
            check = "-"
            if a.abc:
                check = "ok" if abc_equivalent(src, hplain) else "DIFFERS"
                if check != "ok":
                    failures += 1
            row = "| %s | %d | %d | %d | %d / %d / %d | %.3f | %s | %s | %s | %s | %s |" % (
                case.name, case.inputs, case.outputs, len(case.rows), hc, hi, ho, hs, ec, es,
                "-" if known is None else known, reached, check)
            table.append(row)
            print(row, flush=True)
    write_table(a.out, table)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
