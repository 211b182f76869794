#!/usr/bin/env python3
"""Whole runs of the suite's programs on large cases: time and memory per size.

  run_throughput.py --bin <build>/bin [--before <build>/bin] [--only NAME ...]
                    [--quick] [--out results.md]
  run_throughput.py --compare <before>/bin --bin <after>/bin [--quick]

Cases (each at four doubling sizes or more):
- morvc: a TRUTH_TABLE of 2^13 .. 2^16 input codes with 8 outputs;
- burnmap: a 64K x 16 PROM table (27C1024) of 4,095 .. 32,767 terms and the
  full table of 65,536 terms, written as S-records (format 87);
- burnrun, tabrun: an 8-bit counter on a PAL22V10 (counter.mrv) and a
  3-to-8 decoder on a PAL16L8 (examples/decoder.mrv) against 125,000 ..
  1,000,000 vectors, the fuse map (burnrun) and the optimised PLA (tabrun).

Each figure is the user plus system time of the whole run and its largest
resident size, as GNU time (Debian's "time") gives them. With --before the same cases also run on an older build,
side by side. With --compare the outputs of both builds (the .tt1 and .dmc,
the PROM and JEDEC files and the report, the simulation reports, and every
console transcript, the completion line's seconds aside) are compared byte
for byte; the script ends with 1 when any differs. The clock is fixed
(SOURCE_DATE_EPOCH) so the dates agree.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ENV = dict(os.environ, SOURCE_DATE_EPOCH="946684800", TZ="UTC", LC_ALL="C")
TIME = shutil.which("time", path="/usr/bin:/bin") or "/usr/bin/time"  # GNU time


def run(bin_dir, work, program, *args):
    """Runs one program in `work`; (seconds, KB, exit code). GNU time measures
    it: a child forked from this script would count the script's own pages."""
    figures = os.path.join(work, ".time")
    with open(os.path.join(work, program + ".out"), "ab") as out:
        code = subprocess.run([TIME, "-q", "-o", figures, "-f", "%U %S %M",
                               os.path.join(bin_dir, program)] + list(args),
                              cwd=work, env=ENV, stdout=out, stderr=subprocess.STDOUT).returncode
    with open(figures) as f:
        user, system, kb = f.read().split()[-3:]
    os.remove(figures)
    return float(user) + float(system), int(kb), code


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def morvc_cases(quick):
    for n in ((12, 13, 14) if quick else (13, 14, 15, 16)):
        def setup(work, bin_dir, n=n):
            write(os.path.join(work, "tt%d.mrv" % n), cases.truth_table(n))

        yield "morvc", "2^%d rows" % n, 1 << n, setup, [("morvc", "tt%d" % n)], []


def burnmap_cases(quick):
    for terms in ((4095, 8191) if quick else (4095, 8191, 16383, 32767, 65536)):
        def setup(work, bin_dir, terms=terms):
            write(os.path.join(work, "prom.txt"), cases.prom_table(terms))
            subprocess.run([os.path.join(bin_dir, "scramtool"), "-s", "prom.txt", "prom.tt3"],
                           cwd=work, env=ENV, check=True)

        # Compared also as a JEDEC file (brief: fuses only).
        yield "burnmap", "%d terms" % terms, terms, setup, [
            ("burnmap", "prom.tt3", "-format", "87")], [
            ("burnmap", "prom.tt3", "-format", "brief", "-o", "promj")]


# The fuse maps and PLAs of the simulated designs, made by the suite itself.
DESIGNS = {
    "counter": (os.path.join(HERE, "counter.mrv"), ["tabtrim", "counter.tt1"], "P22V10"),
    "decoder": (os.path.join(ROOT, "examples", "decoder.mrv"),
                ["tabtrim", "decoder.tt1", "-reduce", "group", "choose"], "P16L8"),
}


def make_design(work, bin_dir, design):
    source, optimise, device = DESIGNS[design]
    shutil.copy(source, work)
    for command in (["morvc", design], optimise,
                    ["burnmap", design + ".tt2", "-device", device, "-o", design]):
        subprocess.run([os.path.join(bin_dir, command[0])] + command[1:], cwd=work, env=ENV,
                       check=True, stdout=subprocess.DEVNULL)


def sim_cases(quick):
    sizes = (25000, 50000, 100000) if quick else (125000, 250000, 500000, 1000000)
    for design, vectors in (("counter", cases.counter_vectors), ("decoder", cases.decoder_vectors)):
        for program in ("burnrun", "tabrun"):
            for n in sizes:
                def setup(work, bin_dir, design=design, vectors=vectors, n=n):
                    make_design(work, bin_dir, design)
                    write(os.path.join(work, "v.tmv"), vectors(n))

                target = design if program == "burnrun" else design + ".tt2"
                yield ("%s %s" % (program, design), "%d vectors" % n, n, setup,
                       [(program, target, "-ivector", "v", "-o", "report")], [])


GROUPS = {"morvc": morvc_cases, "burnmap": burnmap_cases, "sim": sim_cases}


def measure(bin_dir, case, keep=None):
    """Times the case's commands; with `keep`, also runs the ones only
    compared and copies every file the case made (its design's fuse map and
    PLAs included) to `keep`."""
    name, size, count, setup, commands, compared = case
    work = tempfile.mkdtemp(prefix="throughput.")
    try:
        given = set(os.listdir(work))
        setup(work, bin_dir)
        seconds, kb, code = 0.0, 0, 0
        for command in commands:
            s, k, code = run(bin_dir, work, *command)
            seconds, kb = seconds + s, max(kb, k)
        if keep is not None:
            for command in compared:
                run(bin_dir, work, *command)
            shutil.copytree(work, keep, ignore=lambda d, names: [n for n in names if n in given])
        return seconds, kb, code
    finally:
        shutil.rmtree(work)


def figure(seconds, kb, code, count):
    text = "%.2f s, %.0f MB" % (seconds, kb / 1024)
    if code != 0:
        text += " (exit %d)" % code
    return text


def bench(args):
    rows = []
    for group in args.only or GROUPS:
        for case in GROUPS[group](args.quick):
            name, size, count = case[:3]
            after = measure(args.bin, case)
            row = "| %s | %s | " % (name, size)
            if args.before:
                row += figure(*measure(args.before, case), count) + " | "
            row += figure(*after, count) + " |"
            if name.startswith(("burnrun", "tabrun")) and after[0] > 0:
                row += " %.0f k vectors/s |" % (count / after[0] / 1000)
            print(row, flush=True)
            rows.append(row)
    if args.out:
        head = "| case | size | " + ("before | " if args.before else "") + "time, memory |\n"
        head += "|---|---|" + ("---|" if args.before else "") + "---|\n"
        write(args.out, head + "\n".join(rows) + "\n")
    return 0


def normalised(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".out"):  # console transcript: the completion line's seconds
        data = re.sub(rb"Time: *[0-9]+ *seconds?", b"Time: N seconds", data)
    return data


def compare(args):
    failed = 0
    for group in args.only or GROUPS:
        for case in GROUPS[group](args.quick):
            name, size = case[0], case[1]
            if name == "burnmap" and size.startswith("65536"):
                continue  # the older build refuses a table of 65,536 terms
            root = tempfile.mkdtemp(prefix="compare.")
            try:
                measure(args.compare, case, os.path.join(root, "before"))
                measure(args.bin, case, os.path.join(root, "after"))
                before = sorted(os.listdir(os.path.join(root, "before")))
                after = sorted(os.listdir(os.path.join(root, "after")))
                same = before == after and all(
                    normalised(os.path.join(root, "before", f)) ==
                    normalised(os.path.join(root, "after", f)) for f in before)
                print("%s %s %s: %s" % ("same" if same else "DIFFERENT", name, size,
                                        " ".join(before)), flush=True)
                failed += not same
            finally:
                shutil.rmtree(root)
    return 1 if failed else 0


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", required=True, help="folder of the built programs")
    p.add_argument("--before", help="an older build's programs, run side by side")
    p.add_argument("--compare", help="an older build's programs: compare the outputs")
    p.add_argument("--only", nargs="*", choices=sorted(GROUPS), help="these groups only")
    p.add_argument("--quick", action="store_true", help="smaller sizes")
    p.add_argument("--out", help="also write the table (Markdown) here")
    args = p.parse_args()
    args.bin = os.path.abspath(args.bin)
    for attr in ("before", "compare"):
        if getattr(args, attr):
            setattr(args, attr, os.path.abspath(getattr(args, attr)))
    return compare(args) if args.compare else bench(args)


if __name__ == "__main__":
    sys.exit(main())
