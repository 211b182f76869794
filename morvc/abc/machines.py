#!/usr/bin/env python3
"""Proves the logic of compiled state diagrams with Berkeley ABC.

A bit-level machine's PLA holds the inputs of its flip-flops, not its next
state. Each case compiles a design here with the built morvc, descrambles
one of its PLA files with the built scramtool and turns it into a BLIF
model whose outputs are, for every state bit, the bit's next state computed
from its flip-flop inputs and its present value (D: D; JK: J!Q + !KQ;
T: T $ Q; SR: S + !RQ; clock enable: CE ? D : Q), and the design's other
outputs. ABC's combinational equivalence check compares that model with a
reference written by hand, so one reference proves the machine for every
register type it is compiled with. Signal names are written with '_' for
'.'; an output named like an input (a next state of a symbolic machine)
gets "_next". Only read_blif and cec are used. Without ABC the test is
skipped (exit code 77).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The flip-flop input columns of each register type and the next state,
# as .names rows over (inputs..., present value).
FLIP_FLOPS = {
    "d": (["D"], ["1- 1"]),
    "jk": (["J", "K"], ["1-0 1", "-01 1"]),
    "t": (["T"], ["10 1", "01 1"]),
    "sr": (["S", "R"], ["1-- 1", "-01 1"]),
    "g": (["CE", "D"], ["11- 1", "0-1 1"]),
}

MOORE_BITS = ["q1", "q0"]
MOORE_OUTPUTS = ["z", "c"]

# (design, register type put into it or None, file proved, reference,
#  state bits, other outputs or None for all)
CASES = [
    ("moore.mrv", kind, "moore.tt1", "moore.blif", MOORE_BITS, MOORE_OUTPUTS)
    for kind in ("d", "jk", "t", "sr", "g")
] + [
    # State values with .X. bits: a T bit must not toggle blindly.
    ("wildcard.mrv", kind, "wildcard.tt1", "wildcard.blif", MOORE_BITS, [])
    for kind in ("d", "jk", "t", "sr", "g")
] + [
    ("symbolic.mrv", None, "symbolic.tt1", "symbolic_outputs.blif", [], None),
    ("symbolic.mrv", None, "symbolic.ttx", "symbolic_transitions.blif", [], None),
]


def blif_name(word):
    return word.rstrip("+-").replace(".", "_")


def read_pla(text):
    """Inputs, outputs and cubes of a plain type f PLA text."""
    inputs, outputs, cubes = [], [], []
    for line in text.splitlines():
        words = line.split()
        if not words or line.startswith("#"):
            continue
        if words[0] == ".ilb":
            inputs = [blif_name(w) for w in words[1:]]
        elif words[0] == ".ob":
            outputs = [blif_name(w) for w in words[1:]]
        elif words[0] == ".type" and words[1] != "f":
            raise ValueError("a PLA of type %s" % words[1])
        elif not words[0].startswith("."):
            cubes.append(words)
    return inputs, outputs, cubes


def machine_blif(text, bits, kind, wanted):
    inputs, outputs, cubes = read_pla(text)
    inner = {o: (o + "_next" if o in inputs else o) for o in outputs}
    # A bit whose inputs do not read it is still an input of its next state.
    free = [b + "_Q" for b in bits if b + "_Q" not in inputs]
    lines = [".model machine", ".inputs " + " ".join(inputs + free)]
    shown = []
    if bits:
        shown += [b + "_next" for b in bits]
    shown += [inner[o] for o in outputs if wanted is None or o in wanted]
    lines.append(".outputs " + " ".join(shown))
    for k, o in enumerate(outputs):
        lines.append(".names %s %s" % (" ".join(inputs), inner[o]))
        lines += ["%s 1" % ins for ins, outs in cubes if outs[k] == "1"]
    for b in bits:
        columns, rows = FLIP_FLOPS[kind]
        names = ["%s_%s" % (b, c) for c in columns]
        for n in names:
            if n not in outputs:  # an input never driven stays 0
                lines.append(".names " + n)
        lines.append(".names %s %s_Q %s_next" % (" ".join(names), b, b))
        lines += rows
    lines.append(".end")
    return "\n".join(lines) + "\n"


def run_case(abc, bin_dir, env, case):
    source, kind, proved, reference, bits, wanted = case
    here = os.path.dirname(os.path.abspath(__file__))
    label = "%s (%s)" % (proved, kind) if kind else proved
    with tempfile.TemporaryDirectory(prefix="abc-") as work:
        with open(os.path.join(here, source)) as f:
            design = f.read()
        if kind:
            design = design.replace("'reg_d, buffer'", "'reg_%s, buffer'" % kind)
        with open(os.path.join(work, source), "w") as f:
            f.write(design)
        p = subprocess.run([os.path.join(bin_dir, "morvc"), source], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = p.stdout.decode("latin-1")
        if p.returncode != 0:
            print("%s: morvc failed:\n%s" % (label, out))
            return False
        p = subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", proved, "-"], cwd=work,
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if p.returncode != 0:
            print("%s: scramtool failed: %s" % (label, p.stderr.decode("latin-1")))
            return False
        model = os.path.join(work, "machine.blif")
        with open(model, "w") as f:
            f.write(machine_blif(p.stdout.decode("latin-1"), bits, kind, wanted))
        p = subprocess.run([abc, "-c", "cec %s %s" % (model, os.path.join(here, reference))],
                           cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = p.stdout.decode("latin-1")
        if "Networks are equivalent" not in out:
            print("%s: not equivalent to %s:\n%s" % (label, reference, out))
            return False
        print("%s: equivalent to %s" % (label, reference))
        return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--abc", default="")
    args = ap.parse_args()
    abc = args.abc if args.abc and os.path.exists(args.abc) else shutil.which("berkeley-abc")
    if not abc:
        print("berkeley-abc not found: skipped")
        return SKIP
    env = dict(os.environ, SOURCE_DATE_EPOCH="946684800", TZ="UTC", LC_ALL="C")
    env = {k: v for k, v in env.items() if not k.startswith("MORV4")}
    failed = sum(0 if run_case(abc, args.bin, env, case) else 1 for case in CASES)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
