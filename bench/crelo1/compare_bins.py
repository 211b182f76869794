#!/usr/bin/env python3
"""Runs two builds of crelo1 on one corpus of PLAs and compares their
results byte for byte.

  compare_bins.py --old <bin> --new <bin> [--jobs n] [--timeout s] [--quick]
                  [--keep dir] [--abc]

The corpus: the cases of run_minimise.py (without its largest PLAs) and
random small PLAs with don't cares, each run with -DPLA, -DPLA -S1 (up to
10 inputs), -Dsof, -Dsofr -ofr, -Dopo, -Dopo -S1 (up to 10 inputs) and
-Decho -ofr. For every run whose descrambled outputs differ the line shows
both cube counts; with --abc a changed -DPLA or -Dsof result is also proved
equivalent to its input by Berkeley ABC (cec). The summary counts identical,
smaller, equal-sized, larger and failed results and the total seconds of
each build. Exit code 1 when a result got larger, failed or differs from
its input.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plagen  # noqa: E402
import run_minimise  # noqa: E402

MODES = [
    (["-DPLA"], None),
    (["-DPLA", "-S1"], 10),
    (["-Dsof"], None),
    (["-Dsofr", "-ofr"], None),
    (["-Dopo"], None),
    (["-Dopo", "-S1"], 10),
    (["-Decho", "-ofr"], None),
]


def random_pla(rng, k):
    """A small random PLA with don't cares: (name, inputs, text)."""
    n = rng.randint(3, 12)
    m = rng.randint(1, 6)
    cubes = rng.randint(3, 60)
    rows = []
    for _ in range(cubes):
        lits = rng.randint(1, n)
        inp = ["-"] * n
        for v in rng.sample(range(n), lits):
            inp[v] = rng.choice("01")
        out = []
        for _ in range(m):
            x = rng.random()
            out.append("1" if x < 0.35 else "-" if x < 0.45 else "0")
        if "1" not in out and "-" not in out:
            out[rng.randrange(m)] = "1"
        rows.append("%s %s" % ("".join(inp), "".join(out)))
    text = ".i %d\n.o %d\n.p %d\n%s\n.e\n" % (n, m, len(rows), "\n".join(rows))
    return "rnd%03d" % k, n, text


def corpus(quick):
    out = []
    for case, _ in run_minimise.cases(True):
        out.append((case.name, case.inputs, case.text()))
    rng = random.Random(47)
    for k in range(60 if quick else 240):
        out.append(random_pla(rng, k))
    return out


def run_one(bin_dir, work, name, text, args, timeout):
    """(cube count or None, plain output text or error, seconds)."""
    d = tempfile.mkdtemp(dir=work)
    try:
        with open(os.path.join(d, "m.pla"), "w") as f:
            f.write(text)
        subprocess.run([os.path.join(bin_dir, "scramtool"), "-s", "m.pla", "m.tt1"], cwd=d,
                       check=True)
        start = time.monotonic()
        try:
            p = subprocess.run([os.path.join(bin_dir, "crelo1"), "-silent"] + args + ["m.tt1"],
                               cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, "timeout", timeout
        seconds = time.monotonic() - start
        if p.returncode != 0:
            return None, "exit %d: %s" % (p.returncode, p.stderr.decode(errors="replace")), seconds
        subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", "m.tt2", "r.pla"], cwd=d,
                       check=True)
        with open(os.path.join(d, "r.pla")) as f:
            result = f.read()
        cubes = sum(1 for line in result.splitlines()
                    if line.strip() and line.strip()[0] not in ".#")
        return cubes, result, seconds
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--keep", help="folder for the inputs and both results of every difference")
    ap.add_argument("--abc", action="store_true")
    a = ap.parse_args()
    old = os.path.abspath(a.old)
    new = os.path.abspath(a.new)
    runs = []
    for name, inputs, text in corpus(a.quick):
        for args, max_inputs in MODES:
            if max_inputs is None or inputs <= max_inputs:
                runs.append((name, text, args))
    counts = {"same": 0, "smaller": 0, "equal size": 0, "larger": 0, "failed": 0}
    seconds = [0.0, 0.0]
    bad = 0
    with tempfile.TemporaryDirectory(prefix="crelo1-cmp-") as work:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            futures = [(r, pool.submit(run_one, old, work, r[0], r[1], r[2], a.timeout),
                        pool.submit(run_one, new, work, r[0], r[1], r[2], a.timeout)) for r in runs]
            for (name, text, args), fo, fn in futures:
                co, ro, so = fo.result()
                cn, rn, sn = fn.result()
                seconds[0] += so
                seconds[1] += sn
                if co is not None and cn is not None and ro == rn:
                    counts["same"] += 1
                    continue
                label = "%s %s" % (name, " ".join(args))
                if cn is None:
                    counts["failed"] += 1
                    bad += 1
                    kind = "FAILED (%s)" % rn.strip()[:200]
                elif co is None:
                    counts["smaller"] += 1
                    kind = "old failed (%s), new %d" % (ro.strip()[:80], cn)
                elif cn < co:
                    counts["smaller"] += 1
                    kind = "smaller %d -> %d" % (co, cn)
                elif cn == co:
                    counts["equal size"] += 1
                    kind = "changed, %d cubes" % cn
                else:
                    counts["larger"] += 1
                    bad += 1
                    kind = "LARGER %d -> %d" % (co, cn)
                if a.abc and cn is not None and args[0] in ("-DPLA", "-Dsof") and "-epos" not in args:
                    with tempfile.TemporaryDirectory(dir=work) as d:
                        src = os.path.join(d, "in.pla")
                        res = os.path.join(d, "out.pla")
                        with open(src, "w") as f:
                            f.write(text)
                        with open(res, "w") as f:
                            f.write(rn)
                        if not run_minimise.abc_equivalent(src, res):
                            bad += 1
                            kind += ", NOT EQUIVALENT"
                        else:
                            kind += ", cec ok"
                if a.keep:
                    base = os.path.join(a.keep, label.replace(" ", "_"))
                    os.makedirs(a.keep, exist_ok=True)
                    with open(base + ".in.pla", "w") as f:
                        f.write(text)
                    for tag, r in (("old", ro), ("new", rn)):
                        with open(base + "." + tag + ".pla", "w") as f:
                            f.write(r)
                print("%s: %s" % (label, kind), flush=True)
    print("%d runs: %s; seconds old %.1f, new %.1f" % (
        len(runs), ", ".join("%s %d" % kv for kv in counts.items()), seconds[0], seconds[1]))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
