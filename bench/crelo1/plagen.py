#!/usr/bin/env python3
"""Generates PLA files of functions whose minimum is known, and random sparse
PLAs, for the minimiser's benchmarks.

Every generator returns a case: a name, the numbers of inputs and outputs,
the rows (input text, output text) of a type-f PLA, and the known minimum
number of cubes and input literals when there is a formula for it (None
otherwise).

  plagen.py <family> <args...>   writes one PLA as plain text on stdout
  families: parity n | threshold n k | adder n | multiplier n | counter n |
            fsm states inputs branch mealy seed |
            blocks inputs outputs cubes group literals seed |
            windows inputs outputs cubes support literals seed |
            rand inputs outputs cubes literals seed |
            split inputs outputs cubes literals seed |
            sym n low high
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


def counter(n):
    """An n-bit loadable up/down counter with enable, as a PLD design gives
    it: inputs q0.., d0.., load, en, up; outputs the next q0 .. q(n-1)."""
    inputs = 2 * n + 3
    load, en, up = 2 * n, 2 * n + 1, 2 * n + 2
    rows = []

    def cube(literals, o):
        row = ["-"] * inputs
        for v, b in literals:
            row[v] = "1" if b else "0"
        rows.append(("".join(row), "".join("1" if k == o else "0" for k in range(n))))

    for i in range(n):
        cube([(load, 1), (n + i, 1)], i)
        cube([(load, 0), (en, 0), (i, 1)], i)
        cube([(load, 0), (en, 1), (i, 0), (up, 1)] + [(j, 1) for j in range(i)], i)
        cube([(load, 0), (en, 1), (i, 0), (up, 0)] + [(j, 0) for j in range(i)], i)
        for j in range(i):
            cube([(load, 0), (en, 1), (i, 1), (up, 1), (j, 0)], i)
            cube([(load, 0), (en, 1), (i, 1), (up, 0), (j, 1)], i)
    return Case("counter%d" % n, inputs, n, rows)


def fsm(states, inputs, branch, mealy, seed):
    """A random state machine: state bits then `inputs` inputs; every state
    tests `branch` inputs of its own and goes to a random state with random
    Mealy outputs; outputs: the next state bits, then the Mealy outputs."""
    rng = random.Random(seed)
    state_bits = max(1, (states - 1).bit_length())
    n = state_bits + inputs
    m = state_bits + mealy
    rows = []
    for s in range(states):
        tested = rng.sample(range(inputs), branch)
        for combo in range(1 << branch):
            row = ["-"] * n
            for b in range(state_bits):
                row[b] = "1" if (s >> b) & 1 else "0"
            for t, v in enumerate(tested):
                row[state_bits + v] = "1" if (combo >> t) & 1 else "0"
            target = rng.randrange(states)
            outs = ["1" if (target >> b) & 1 else "0" for b in range(state_bits)]
            outs += ["1" if rng.random() < 0.3 else "0" for _ in range(mealy)]
            if "1" in outs:
                rows.append(("".join(row), "".join(outs)))
    return Case("fsm%d_%d" % (states, n), n, m, rows)


def random_blocks(inputs, outputs, cubes, group, literals, seed):
    """Random sparse cubes as separate equations give them: the outputs come
    in groups of `group`, each group depends on its own slice of the inputs;
    a cube has literals/2 to `literals` literals from its slice and drives
    one output, sometimes a second one of its group."""
    rng = random.Random(seed)
    groups = (outputs + group - 1) // group
    width = inputs // groups
    rows = []
    for _ in range(cubes):
        o = rng.randrange(outputs)
        g = o // group
        pool = list(range(g * width, (g + 1) * width))
        chosen = rng.sample(pool, min(len(pool), rng.randint(max(2, literals // 2), literals)))
        row = ["-"] * inputs
        for v in chosen:
            row[v] = rng.choice("01")
        outs = {o}
        if rng.random() < 0.3:
            outs.add(g * group + rng.randrange(min(group, outputs - g * group)))
        rows.append(("".join(row), "".join("1" if k in outs else "0" for k in range(outputs))))
    return Case("blocks%d_%d_%d" % (inputs, outputs, cubes), inputs, outputs, rows)


def random_windows(inputs, outputs, cubes, support, literals, seed):
    """Random sparse cubes whose outputs share inputs: output o depends on a
    window of `support` consecutive inputs, the windows overlapping their
    neighbours; one output per cube."""
    rng = random.Random(seed)
    rows = []
    for c in range(cubes):
        o = c % outputs
        start = (o * (inputs - support)) // max(1, outputs - 1)
        chosen = rng.sample(range(start, start + support), rng.randint(max(2, literals // 2), literals))
        row = ["-"] * inputs
        for v in chosen:
            row[v] = rng.choice("01")
        rows.append(("".join(row), "".join("1" if k == o else "0" for k in range(outputs))))
    return Case("windows%d_%d_%d" % (inputs, outputs, cubes), inputs, outputs, rows)


def random_output(rng, outputs):
    """One output chosen at random."""
    o = rng.randrange(outputs)
    return "".join("1" if k == o else "0" for k in range(outputs))


def random_input(rng, inputs, literals):
    """Input text with `literals` literals (0 or 1) on random inputs."""
    row = ["-"] * inputs
    for v in rng.sample(range(inputs), min(inputs, literals)):
        row[v] = rng.choice("01")
    return row


def random_cubes(inputs, outputs, cubes, literals, seed):
    """Random cubes, each driving one output chosen at random."""
    rng = random.Random(seed)
    rows = [("".join(random_input(rng, inputs, literals)), random_output(rng, outputs))
            for _ in range(cubes)]
    return Case("rand%d_%d_%d" % (inputs, outputs, cubes), inputs, outputs, rows)


def split_cubes(inputs, outputs, cubes, literals, seed):
    """Random cubes as random_cubes makes them, each cut into four pieces on
    two of its don't-care inputs: cubes / 4 cubes cover the function, and
    the pieces come in random order."""
    rng = random.Random(seed)
    rows = []
    while len(rows) < cubes:
        cube = random_input(rng, inputs, literals)
        free = [i for i, c in enumerate(cube) if c == "-"]
        if len(free) < 2:
            continue
        a, b = rng.sample(free, 2)
        outs = random_output(rng, outputs)
        for va, vb in (("0", "0"), ("0", "1"), ("1", "0"), ("1", "1")):
            cube[a], cube[b] = va, vb
            rows.append(("".join(cube), outs))
    rows = rows[:cubes]
    rng.shuffle(rows)
    return Case("split%d_%d_%d" % (inputs, outputs, cubes), inputs, outputs, rows)


def symmetric(n, low, high):
    """One output, on when between low and high of the n inputs are on
    (sym(9, 3, 6) is the published 9sym, whose minimum is 84 cubes)."""
    rows = truth_table_rows(n, 1, lambda x: 1 if low <= bin(x).count("1") <= high else 0)
    return Case("sym%d_%d_%d" % (n, low, high), n, 1, rows)


FAMILIES = {
    "parity": (parity, 1),
    "threshold": (threshold, 2),
    "adder": (adder, 1),
    "multiplier": (multiplier, 1),
    "counter": (counter, 1),
    "fsm": (fsm, 5),
    "blocks": (random_blocks, 6),
    "windows": (random_windows, 6),
    "rand": (random_cubes, 5),
    "split": (split_cubes, 5),
    "sym": (symmetric, 3),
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
