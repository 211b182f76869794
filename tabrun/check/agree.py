#!/usr/bin/env python3
"""Checks that the simulations of one design agree along the flow.

Each design (the examples and the *.mrv here) is compiled by morvc into
its PLA <m>.tt1, optimised by tabtrim into <m>.tt2 and copied into <m>.tt3
(the flow's step without a fitter).

A design's own TEST_VECTORS (the compiler's <m>.tmv) are run first. A
combinational design also gets a vector file of every input combination
(<m>-all.tmv), its expected letters worked out here from the .tt1's
logic: the ON-set of each output column, complemented when its polarity
mark is '-', the two halves of an XOR pair joined by XOR.

tabrun: the .tt1, .tt2 and .tt3 of every design pass every vector of each
vector file.

With --burnrun: burnmap maps the .tt3 onto each device the design fits
and writes the .jed with the vectors. burnrun on the .jed (the vectors it
holds), burnrun on the .jed with -ivector and tabrun on the .tt2 must give
the same result on every vector, and every vector must pass. When jedutil
(mame-tools) is installed, the .jed's equations as jedutil decodes them
are run on the same vectors too (a model of the chip written here from
the decoded equations, see chip_results) and must agree. While burnmap or
burnrun is missing, or says it is not built yet, that part is skipped
(exit code 77).
"""
import argparse
import glob
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
ENV = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
ENV.update(SOURCE_DATE_EPOCH="946684800", TZ="UTC", LC_ALL="C")

# The library devices whose pins each design's pin numbers fit.
DEVICES = {
    "decoder": ["P16L8", "P16V8"],
    "mux4": ["P22V10", "G22V10"],
    # arith's parity output is an XOR gate, which no shipped device has
    # (burnmap: Logical Error 5042).
    "arith": [],
    # fbcount's q0 is active high, which the P16R4's registers are not
    # (burnmap: Logical Error 5109).
    "fbcount": ["P22V10", "G22V10", "P16V8"],
    # Counters whose outputs are switched off while they count.
    "cnt16r8": ["P16R8"],
    "cnt16r4": ["P16R4"],
    "cnt16v8": ["P16V8"],
    "cnt20v8": ["P20V8"],
    "cnt22v10": ["P22V10", "G22V10"],
    "tog16v8": ["P16V8"],
    "tog20v8": ["P20V8"],
}

# jedutil's names of the library devices, and the /OE pin that its "OE"
# names.
JEDUTIL = {
    "P16L8": ("PAL16L8", 0),
    "P16R8": ("PAL16R8", 11),
    "P16R4": ("PAL16R4", 11),
    "P16V8": ("GAL16V8", 11),
    "P20V8": ("GAL20V8", 13),
    "P22V10": ("PAL22V10", 0),
    "G22V10": ("GAL22V10", 0),
}
# Devices whose register feedback is /Q whatever the output polarity, so
# that the true column of an active-high register is the complement of
# its pin; on the others it is the pin's level.
FEEDBACK_NOT_Q = {"P22V10", "G22V10"}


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
    pla = {"ilb": [], "ob": [], "terms": [], "pins": {}}
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[:2] == ["#$", "PINS"]:
            for w in words[3:]:
                name, _, pin = w.partition(":")
                pla["pins"][name.rstrip("+-")] = int(pin)
        elif words[0] == ".ilb":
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


def is_combinational(pla):
    return not any(s[1] for s in pla["ilb"]) and not any(s[1] for s in pla["ob"])


def prepare(bin_dir, work, source):
    """Compiles, optimises and copies one design; gives its modules, each
    with its vector files."""
    design = os.path.splitext(os.path.basename(source))[0]
    shutil.copy(source, work)
    run([os.path.join(bin_dir, "morvc"), design], work)
    modules = []
    for m in modules_of(work, design):
        run([os.path.join(bin_dir, "tabtrim"), m + ".tt1"], work)
        shutil.copy(os.path.join(work, m + ".tt2"), os.path.join(work, m + ".tt3"))
        vector_files = [m + ".tmv"] if os.path.exists(os.path.join(work, m + ".tmv")) else []
        pla = read_pla(bin_dir, os.path.join(work, m + ".tt1"))
        if is_combinational(pla):
            with open(os.path.join(work, m + "-all.tmv"), "w", encoding="latin-1") as f:
                f.write(combinational_vectors(pla))
            vector_files.append(m + "-all.tmv")
        if not vector_files:
            raise Failure("%s: a registered module without test vectors" % m)
        modules.append((m, vector_files))
    return modules


def check_tabrun(bin_dir, work, m, vectors):
    for ext in ("tt1", "tt2", "tt3"):
        code, out = run([os.path.join(bin_dir, "tabrun"), "%s.%s" % (m, ext), "-ivector", vectors], work,
                        allowed=(0, 1))
        if code != 0 or not passed_all(out):
            raise Failure("tabrun %s.%s with %s: not every vector passed:\n%s" % (m, ext, vectors, out))
        print("tabrun %s.%s with %s: every vector passed" % (m, ext, vectors))


def program(bin_dir, name):
    path = os.path.join(bin_dir, name)
    if not os.path.exists(path):
        raise Skipped("%s is not built" % name)
    return path


MISMATCH = re.compile(r"^(\S+?)(?: +(\d+),)? +'(.)' found +'(.)' expected$")
CONFLICT = re.compile(r"^(Flip-flop|Synchronous|Asynchronous|Both inputs|K input|Device simulation)")


def report_results(text, pins):
    """Per vector of a simulation report, the set of its faults: (pin, found,
    expected) for every output that differs, or the text of a register
    conflict or a failed convergence. `pins` gives the pin of a name (the
    PLA simulator names signals without their numbers)."""
    results = {}
    current = None
    total = None
    for line in text.splitlines():
        m = re.match(r"^V(\d{4}) ", line) or re.match(r"^Vector (\d+)$", line)
        if m:
            current = int(m.group(1))
            results.setdefault(current, set())
            continue
        m = MISMATCH.match(line)
        if m and current is not None:
            pin = int(m.group(2)) if m.group(2) else pins.get(m.group(1), m.group(1))
            results[current].add((pin, m.group(3), m.group(4)))
            continue
        if CONFLICT.match(line) and current is not None:
            results[current].add(line.strip())
            continue
        m = re.match(r"^(\d+) out of (\d+) vectors passed\.$", line)
        if m:
            total = int(m.group(2))
    if total is None:
        raise Failure("no summary line in the report:\n" + text)
    return {n: frozenset(results.get(n, ())) for n in range(1, total + 1)}


def jedec_vectors(path):
    """The V fields of a JEDEC file, in order: one letter per pin."""
    with open(path, encoding="latin-1") as f:
        text = f.read()
    return [m.group(1) for m in re.finditer(r"\bV\d+ +([^*]*)\*", text)]


def parse_equations(text):
    """jedutil's equations: {(kind, pin): (inverted, terms, registered)},
    kind "out" or "oe"; a term is a list of (name, pin, negated)."""
    if "Equations:" not in text:
        raise Failure("jedutil printed no equations:\n" + text)
    lines = text.split("Equations:", 1)[1].splitlines()
    joined = []
    for line in lines:
        if not line.strip():
            continue
        if line[0].isspace() and joined:
            joined[-1] += " " + line.strip()
        else:
            joined.append(line.strip())
    equations = {}
    for eq in joined:
        m = re.match(r"^(/?)(rf|o)(\d+)(\.oe)? *(:?=) *(.*)$", eq)
        if not m:
            raise Failure("jedutil equation not understood: " + eq)
        inverted, name, pin, oe, op, rhs = m.groups()
        terms = []
        for term in [t for t in rhs.split("+") if t.strip()]:
            literals = []
            for lit in term.split("&"):
                lit = lit.strip()
                neg = lit.startswith("/")
                lit = lit.lstrip("/")
                lm = re.match(r"^(i|o|rf)(\d+)$", lit)
                if lm:
                    literals.append((lm.group(1), int(lm.group(2)), neg))
                elif lit in ("vcc", "OE"):
                    literals.append((lit, 0, neg))
                else:
                    raise Failure("jedutil literal not understood: %s in %s" % (lit, eq))
            terms.append(literals)
        kind = "oe" if oe else "out"
        equations[(kind, int(pin))] = (inverted == "/", terms, op == ":=")
    return equations


def chip_results(equations, device, vectors):
    """Runs the vectors on the chip as jedutil decodes it. A registered
    output keeps S, the level its pin shows while enabled; its feedback
    column carries S (/Q behind the output's inverting stage), or on the
    22V10 /Q, the complement of S for an active-high output. A disabled
    pin that no letter drives floats high (the simulators' -Z value), an
    X reads 0 (their -X value). Results as report_results gives them."""
    oe_pin = JEDUTIL[device][1]
    outputs = sorted({pin for (kind, pin) in equations if kind == "out"})
    registered = {pin for pin in outputs if equations[("out", pin)][2]}
    state = {pin: 0 for pin in registered}

    def letter_level(letter):
        return {"0": 0, "1": 1, "L": 0, "H": 1, "Z": 1, "F": 1, "K": 1}.get(letter, 0)

    def evaluate(terms, level):
        return int(any(all(level(lit) for lit in term) for term in terms))

    def settle(letters):
        drive, enabled = {}, {}
        for _ in range(64):
            def pin_level(pin):
                if enabled.get(pin):
                    return drive[pin]
                return letter_level(letters[pin - 1])

            def literal(lit):
                name, pin, neg = lit
                if name == "vcc":
                    v = 1
                elif name == "OE":
                    v = int(pin_level(oe_pin) == 0)
                elif name == "rf":
                    v = state[pin]
                    if device in FEEDBACK_NOT_Q and not equations[("out", pin)][0]:
                        v = 1 - v
                else:
                    v = pin_level(pin)
                return v != neg

            new_drive, new_enabled = {}, {}
            for pin in outputs:
                inverted, terms, reg = equations[("out", pin)]
                new_drive[pin] = state[pin] if reg else evaluate(terms, literal) ^ inverted
                oe = equations.get(("oe", pin))
                new_enabled[pin] = bool(evaluate(oe[1], literal)) if oe else True
            if (new_drive, new_enabled) == (drive, enabled):
                return drive, enabled, literal
            drive, enabled = new_drive, new_enabled
        raise Failure("the chip model does not settle")

    results = {}
    for number, row in enumerate(vectors, 1):
        letters = list(row)
        if "P" in letters:
            for pin in registered:
                state[pin] = letter_level(letters[pin - 1])
        clocked = "C" in letters
        low = ["0" if c == "C" else c for c in letters]
        drive, enabled, literal = settle(low)
        if clocked:
            nxt = {}
            for pin in registered:
                inverted, terms, _ = equations[("out", pin)]
                nxt[pin] = evaluate(terms, literal) ^ inverted
            state.update(nxt)
            drive, enabled, literal = settle(low)
        faults = set()
        for pin in outputs:
            expected = letters[pin - 1]
            if expected not in "HLZ":
                continue
            found = "Z" if not enabled[pin] else "HL"[1 - drive[pin]]
            if found != expected:
                faults.add((pin, found, expected))
        results[number] = frozenset(faults)
    return results


def differences(runs):
    """The vectors on which the runs (name -> results) differ, or on which
    any of them failed."""
    names = list(runs)
    lines = []
    counts = {name: len(r) for name, r in runs.items()}
    if len(set(counts.values())) != 1:
        lines.append("vector counts differ: %s" % counts)
    for n in sorted(set().union(*[set(r) for r in runs.values()])):
        seen = {name: sorted(map(str, runs[name].get(n, {"(no vector)"}))) for name in names}
        if any(seen[name] for name in names):
            lines.append("vector %d: %s" % (n, "; ".join("%s %s" % (k, v or "passed") for k, v in seen.items())))
    return lines


def check_burnrun(bin_dir, work, m, vectors, jedutil):
    """On each device the design fits: burnrun on burnmap's .jed (the vectors
    it holds), burnrun with -ivector, tabrun on the .tt2 and, with jedutil,
    the chip as jedutil decodes the .jed give the same result on every
    vector, and every vector passes."""
    burnmap, burnrun = program(bin_dir, "burnmap"), program(bin_dir, "burnrun")
    tabrun = os.path.join(bin_dir, "tabrun")
    pins = read_pla(bin_dir, os.path.join(work, m + ".tt2"))["pins"]
    for device in DEVICES.get(m, []):
        base = "%s-%s" % (os.path.splitext(vectors)[0], device.lower())
        jed = base + ".jed"
        code, out = run([burnmap, "-i", m + ".tt3", "-ivector", vectors, "-device", device, "-o", jed], work,
                        allowed=range(256))
        if "not built yet" in out:
            raise Skipped("burnmap: " + out.strip().splitlines()[-1])
        if code != 0:
            raise Failure("burnmap %s on %s failed (exit %d):\n%s" % (m, device, code, out))
        runs = {}
        for name, argv, report in (
                ("burnrun", [burnrun, "-i", jed, "-o", base + ".sim"], base + ".sim"),
                ("burnrun -ivector", [burnrun, "-i", jed, "-ivector", vectors, "-o", base + "-i.sim"],
                 base + "-i.sim"),
                ("tabrun", [tabrun, m + ".tt2", "-ivector", vectors, "-o", base + ".sm2"], base + ".sm2")):
            code, out = run(argv, work, allowed=range(256))
            if "not built yet" in out:
                raise Skipped("%s: %s" % (name, out.strip().splitlines()[-1]))
            if code not in (0, 1):
                raise Failure("%s %s on %s failed (exit %d):\n%s" % (name, m, device, code, out))
            with open(os.path.join(work, report), encoding="latin-1") as f:
                runs[name] = report_results(f.read(), pins)
        oracle = ""
        if jedutil and device in JEDUTIL:
            _, view = run(["jedutil", "-view", jed, JEDUTIL[device][0]], work)
            runs["chip"] = chip_results(parse_equations(view), device, jedec_vectors(os.path.join(work, jed)))
            oracle = " and the chip as jedutil decodes it"
        bad = differences(runs)
        if bad:
            raise Failure("%s on %s with %s: the simulations disagree or fail:\n  %s" %
                          (m, device, vectors, "\n  ".join(bad)))
        print("%s on %s with %s: burnrun on the JEDEC file, burnrun -ivector, tabrun%s: "
              "the same on all %d vectors, every one passed" % (m, device, vectors, oracle, len(runs["tabrun"])))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--burnrun", action="store_true")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    here = os.path.dirname(os.path.abspath(__file__))
    jedutil = shutil.which("jedutil") is not None
    if args.burnrun and not jedutil:
        print("jedutil (mame-tools) is not installed: the chip model is left out")
    sources = sorted(glob.glob(os.path.join(args.source, "examples", "*.mrv"))) + sorted(
        glob.glob(os.path.join(here, "*.mrv")))
    try:
        with tempfile.TemporaryDirectory(prefix="agree-") as work:
            for source in sources:
                for m, vector_files in prepare(bin_dir, work, source):
                    for vectors in vector_files:
                        check_tabrun(bin_dir, work, m, vectors)
                        if args.burnrun:
                            check_burnrun(bin_dir, work, m, vectors, jedutil)
    except Skipped as e:
        print("SKIPPED: the comparison with burnrun needs burnmap's JEDEC writer and burnrun: %s" % e)
        return SKIP
    except Failure as e:
        print("FAILED:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
