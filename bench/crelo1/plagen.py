#!/usr/bin/env python3
"""Generates PLA files of functions whose minimum is known, and random sparse
PLAs, for the minimiser's benchmarks.

Every generator returns a case: a name, the numbers of inputs and outputs,
the rows (input text, output text) of a type-f PLA, and the known minimum
number of cubes and input literals when there is a formula for it (None
otherwise).

  plagen.py <family> <args...>   writes one PLA as plain text on stdout
  families: parity n | threshold n k | adder n | multiplier n |
            random inputs outputs cubes support literals seed
"""
import itertools
import math
import random
import sys


class Case:
    def __init__(self, name, inputs, outputs, rows, min_cubes=None, min_literals=None):
        self.name = name
        self.inputs = inputs
        self.outputs = outputs
        self.rows = rows
        self.min_cubes = min_cubes
        self.min_literals = min_literals

    def text(self):
        lines = [".i %d" % self.inputs, ".o %d" % self.outputs,
                 ".ilb " + " ".join("x%d" % i for i in range(self.inputs)),
                 ".ob " + " ".join("y%d" % i for i in range(self.outputs)),
                 ".p %d" % len(self.rows)]
        lines += ["%s %s" % row for row in self.rows]
        lines.append(".e")
        return "\n".join(lines) + "\n"


def bits(x, n):
    """Input text of the assignment x: character i is input i."""
    return "".join("1" if (x >> i) & 1 else "0" for i in range(n))


def truth_table_rows(inputs, outputs, fn):
    """One row per input assignment with at least one output on."""
    rows = []
    for x in range(1 << inputs):
        y = fn(x)
        if y:
            rows.append((bits(x, inputs), "".join("1" if (y >> o) & 1 else "0" for o in range(outputs))))
    return rows


def parity(n):
    """Odd parity: every minterm is a prime of its own."""
    rows = truth_table_rows(n, 1, lambda x: bin(x).count("1") & 1)
    return Case("parity%d" % n, n, 1, rows, 1 << (n - 1), n << (n - 1))


def threshold(n, k):
    """At least k of n inputs on: the C(n, k) products of k inputs."""
    rows = truth_table_rows(n, 1, lambda x: 1 if bin(x).count("1") >= k else 0)
    c = math.comb(n, k)
    return Case("threshold%d_%d" % (n, k), n, 1, rows, c, c * k)


def adder(n):
    """a + b for two n-bit numbers (inputs a0.., b0..; outputs s0 .. sn)."""
    mask = (1 << n) - 1
    rows = truth_table_rows(2 * n, n + 1, lambda x: (x & mask) + (x >> n))
    return Case("adder%d" % n, 2 * n, n + 1, rows)


def multiplier(n):
    """a * b for two n-bit numbers (2n outputs)."""
    mask = (1 << n) - 1
    rows = truth_table_rows(2 * n, 2 * n, lambda x: (x & mask) * (x >> n))
    return Case("multiplier%d" % n, 2 * n, 2 * n, rows)


def random_sparse(inputs, outputs, cubes, support, literals, seed):
    """Random cubes as a compiled design has them: each output depends on a
    few inputs (`support` of them), and each cube drives one or two outputs
    with literals/2 to `literals` literals from their supports."""
    rng = random.Random(seed)
    supports = [rng.sample(range(inputs), min(support, inputs)) for _ in range(outputs)]
    rows = []
    for _ in range(cubes):
        outs = {rng.randrange(outputs)}
        if rng.random() < 0.3:
            outs.add(rng.randrange(outputs))
        pool = sorted(set().union(*(supports[o] for o in outs)))
        if len(outs) > 1:
            pool = sorted(set(supports[min(outs)]) & set(supports[max(outs)])) or pool[:literals]
        chosen = rng.sample(pool, min(len(pool), rng.randint(max(2, literals // 2), literals)))
        row = ["-"] * inputs
        for v in chosen:
            row[v] = rng.choice("01")
        rows.append(("".join(row), "".join("1" if o in outs else "0" for o in range(outputs))))
    name = "random%d_%d_%d" % (inputs, outputs, cubes)
    return Case(name, inputs, outputs, rows)


FAMILIES = {
    "parity": (parity, 1),
    "threshold": (threshold, 2),
    "adder": (adder, 1),
    "multiplier": (multiplier, 1),
    "random": (random_sparse, 6),
}


def main(argv):
    if len(argv) < 2 or argv[1] not in FAMILIES:
        sys.stderr.write(__doc__)
        return 2
    fn, nargs = FAMILIES[argv[1]]
    if len(argv) != 2 + nargs:
        sys.stderr.write(__doc__)
        return 2
    sys.stdout.write(fn(*(int(a) for a in argv[2:])).text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
