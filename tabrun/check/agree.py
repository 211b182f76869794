#!/usr/bin/env python3
"""Checks that the simulations of one design agree along the flow.

Each design (the examples and the *.mrv here) is compiled by morvc into
its PLA <m>.tt1, optimised by tabtrim into <m>.tt2 and copied into <m>.tt3
(the flow's step without a fitter).

A design without test vectors (the combinational examples) gets a vector
file of every input combination, its expected letters worked out here from
the .tt1's logic: the ON-set of each output column, complemented when its
polarity mark is '-', the two halves of an XOR pair joined by XOR. A
design with TEST_VECTORS keeps the compiler's vector file.

tabrun: the .tt1, .tt2 and .tt3 of every design pass every vector.

With --burnrun: burnmap maps the .tt3 onto each device the design fits
and writes the .jed with the vectors, and burnrun on the .jed passes every
vector too. While burnmap cannot copy vectors into the load file, a copy
of the .tt3 that names no vector file is mapped and burnrun reads the
vector file instead. While burnmap or burnrun is missing, or says it is
not built yet, that part is skipped (exit code 77).
"""
import argparse
import glob
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
ENV = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
ENV.update(SOURCE_DATE_EPOCH="946684800", TZ="UTC", LC_ALL="C")

# The library devices whose pins each design's pin numbers fit.
DEVICES = {
    "decoder": ["P16L8"],
    "mux4": ["P22V10", "G22V10"],
    # arith's parity output is an XOR gate, which no shipped device has
    # (burnmap: Logical Error 5042).
    "arith": [],
    # fbcount's q0 is active high, which the P16R4's registers are not
    # (burnmap: Logical Error 5109).
    "fbcount": ["P22V10", "G22V10"],
}


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


def run(argv, cwd, allowed=(0,)):
    p = subprocess.run(argv, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    out = p.stdout.decode("latin-1")
    if p.returncode not in allowed:
        raise Failure("%s failed (exit %d):\n%s" % (" ".join(argv), p.returncode, out))
    return p.returncode, out


def signal_parts(token):
    """name, extension, .X number and polarity mark of a signal token."""
    token = token.split(":")[0]
    mark = ""
    while token and token[-1] in "+-":
        mark = token[-1] if not mark else mark
        token = token[:-1]
    xnum = 0
    for x in (1, 2):
        if token.upper().endswith(".X%d" % x):
            xnum, token = x, token[:-3]
    name, dot, ext = token.partition(".")
    return name, ("." + ext.upper()) if dot else "", xnum, mark


def read_pla(bin_dir, path):
    text = subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", path, "-"], env=ENV,
                          stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")
    pla = {"ilb": [], "ob": [], "terms": []}
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == ".ilb":
            pla["ilb"] = [signal_parts(w) for w in words[1:]]
        elif words[0] == ".ob":
            pla["ob"] = [signal_parts(w) for w in words[1:]]
        elif words[0][0] in "01-" and len(words) == 2:
            pla["terms"].append((words[0], words[1]))
    return pla


def column_value(pla, k, inputs):
    """The ON-set of output column k for the input levels, complemented by '-'."""
    on = any(out[k] in "14" and all(c == "-" or int(c) == v for c, v in zip(ins, inputs))
             for ins, out in pla["terms"])
    return on != (pla["ob"][k][3] == "-")


def combinational_vectors(pla):
    """A vector file of every input combination, expected letters from the logic."""
    for name, ext, _, _ in pla["ilb"]:
        if ext:
            raise Failure("input %s%s: only combinational designs get generated vectors" % (name, ext))
    outputs = []  # (name, columns joined by XOR)
    for k, (name, ext, xnum, _) in enumerate(pla["ob"]):
        if ext:
            raise Failure("output %s%s: only combinational designs get generated vectors" % (name, ext))
        if xnum == 2:
            continue
        columns = [k]
        if xnum == 1:
            columns += [j for j, o in enumerate(pla["ob"]) if o[0] == name and o[2] == 2]
        outputs.append((name, columns))
    names = [s[0] for s in pla["ilb"]]
    lines = ["S%d;" % (len(names) + len(outputs)), " ".join(names) + " -> " + " ".join(n for n, _ in outputs), "$"]
    for inputs in itertools.product((0, 1), repeat=len(names)):
        letters = ""
        for _, columns in outputs:
            v = False
            for k in columns:
                v ^= column_value(pla, k, inputs)
            letters += "1" if v else "0"
        lines.append("".join(str(v) for v in inputs) + "->" + letters + ";")
    return "\n".join(lines + ["$", ""])


def passed_all(out):
    for line in out.splitlines():
        words = line.split()
        if len(words) >= 5 and words[1:3] == ["out", "of"] and words[4] == "vectors":
            return words[0] == words[3]
    return False


def modules_of(work, design):
    with open(os.path.join(work, design + ".dmc"), encoding="latin-1") as f:
        return [line.split()[2] for line in f if line.startswith("#$ MODULE ")]


def prepare(bin_dir, work, source):
    """Compiles, optimises and copies one design; gives its modules."""
    design = os.path.splitext(os.path.basename(source))[0]
    shutil.copy(source, work)
    run([os.path.join(bin_dir, "morvc"), design], work)
    modules = modules_of(work, design)
    for m in modules:
        run([os.path.join(bin_dir, "tabtrim"), m + ".tt1"], work)
        shutil.copy(os.path.join(work, m + ".tt2"), os.path.join(work, m + ".tt3"))
        if not os.path.exists(os.path.join(work, m + ".tmv")):
            vectors = combinational_vectors(read_pla(bin_dir, os.path.join(work, m + ".tt1")))
            with open(os.path.join(work, m + ".tmv"), "w", encoding="latin-1") as f:
                f.write(vectors)
    return modules


def check_tabrun(bin_dir, work, m):
    for ext in ("tt1", "tt2", "tt3"):
        code, out = run([os.path.join(bin_dir, "tabrun"), "%s.%s" % (m, ext), "-ivector", m + ".tmv"], work,
                        allowed=(0, 1))
        if code != 0 or not passed_all(out):
            raise Failure("tabrun %s.%s: not every vector passed:\n%s" % (m, ext, out))
        print("tabrun %s.%s: every vector passed" % (m, ext))


def program(bin_dir, name):
    path = os.path.join(bin_dir, name)
    if not os.path.exists(path):
        raise Skipped("%s is not built" % name)
    return path


def without_vector_file(bin_dir, work, m):
    """A copy of <m>.tt3 without its VECTORFILE record; gives its name."""
    scramtool = os.path.join(bin_dir, "scramtool")
    text = subprocess.run([scramtool, "-d", m + ".tt3", "-"], cwd=work, env=ENV, stdout=subprocess.PIPE,
                          check=True).stdout
    kept = b"".join(line for line in text.splitlines(True) if not line.startswith(b"#$ VECTORFILE"))
    name = m + "-novec.tt3"
    subprocess.run([scramtool, "-s", "-", name], cwd=work, env=ENV, input=kept, check=True)
    return name


def check_burnrun(bin_dir, work, m):
    """burnmap's .jed of each device the design fits passes every vector in burnrun.

    The vectors travel in the JEDEC file; while burnmap cannot copy them
    there, a copy of the PLA that names no vector file is mapped and
    burnrun reads the vector file."""
    burnmap, burnrun = program(bin_dir, "burnmap"), program(bin_dir, "burnrun")
    for device in DEVICES.get(m, []):
        jed = "%s-%s.jed" % (m, device.lower())
        mapping = ["-device", device, "-o", jed]
        simulate = [burnrun, "-i", jed]
        code, out = run([burnmap, "-i", m + ".tt3", "-ivector", m + ".tmv"] + mapping, work, allowed=range(256))
        if "vectors into the load file is not built yet" in out:
            pla = without_vector_file(bin_dir, work, m)
            code, out = run([burnmap, "-i", pla] + mapping, work, allowed=range(256))
            simulate += ["-ivector", m + ".tmv"]
        if "not built yet" in out:
            raise Skipped("burnmap: " + out.strip().splitlines()[-1])
        if code != 0:
            raise Failure("burnmap %s on %s failed (exit %d):\n%s" % (m, device, code, out))
        code, out = run(simulate, work, allowed=range(256))
        if "not built yet" in out:
            raise Skipped("burnrun: " + out.strip().splitlines()[-1])
        if code != 0 or not passed_all(out):
            raise Failure("burnrun %s on %s: not every vector passed (exit %d):\n%s" % (m, device, code, out))
        print("burnrun %s on %s: every vector passed, as tabrun's" % (m, device))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--burnrun", action="store_true")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    here = os.path.dirname(os.path.abspath(__file__))
    sources = sorted(glob.glob(os.path.join(args.source, "examples", "*.mrv"))) + sorted(
        glob.glob(os.path.join(here, "*.mrv")))
    try:
        with tempfile.TemporaryDirectory(prefix="agree-") as work:
            for source in sources:
                for m in prepare(bin_dir, work, source):
                    check_tabrun(bin_dir, work, m)
                    if args.burnrun:
                        check_burnrun(bin_dir, work, m)
    except Skipped as e:
        print("SKIPPED: the comparison with burnrun needs burnmap's JEDEC writer and burnrun: %s" % e)
        return SKIP
    except Failure as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
