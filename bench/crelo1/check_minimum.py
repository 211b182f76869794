#!/usr/bin/env python3
"""Proves the cube count of an exact result minimal by a count of its own.

  check_minimum.py <plain PLA> <cubes> [--limit s]
  check_minimum.py --bin <build>/bin [--limit s] <plain PLA> ...

For a PLA of up to 10 inputs (type f or fd: "1" an ON-set point, "-" a
don't care) the script lists every prime implicant of the multiple-output
function by brute force over all input cubes (a cube with the outputs
whose ON- and DC-set hold all its points is prime when no cube one literal
larger keeps those outputs), builds the table of ON-set points (point,
output; don't cares left out) and the primes covering each, and finds the smallest number of
primes covering every point by its own branch and bound: essential primes,
dominated points and primes, a bound from points that share no prime, and
a branch on the primes of the point with the fewest. With a cube count it
checks that count; with --bin it runs "crelo1 -DPLA -S1" on each PLA first,
checks that its result covers the ON-set within the ON- and DC-set, and
checks the count of its result. Exit code 1 when a count is not the
minimum, 2 when the search runs past the limit.
"""
import argparse
import itertools
import os
import subprocess
import sys
import tempfile
import time


def read_pla(path):
    """(inputs, outputs, on, dc): on and dc hold one point mask per output."""
    ni = no = None
    cubes = []
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            if line.startswith("."):
                key, *rest = line.split()
                if key == ".i":
                    ni = int(rest[0])
                elif key == ".o":
                    no = int(rest[0])
                elif key == ".type" and rest[0] not in ("f", "fd"):
                    raise SystemExit("%s: only types f and fd are read" % path)
                continue
            parts = line.split()
            cubes.append(("".join(parts[:-1]), parts[-1]))
    if ni is None or no is None or ni > 10:
        raise SystemExit("%s: needs .i (at most 10) and .o" % path)
    on = [0] * no
    dc = [0] * no
    for inp, out in cubes:
        mask = cube_points(inp)
        for o, ch in enumerate(out):
            if ch == "1":
                on[o] |= mask
            elif ch in "-2":
                dc[o] |= mask
    return ni, no, on, dc


def cube_points(text):
    """The points of an input cube ("0", "1", "-" per input) as a bit mask."""
    mask = 0
    free = [i for i, ch in enumerate(text) if ch == "-"]
    base = sum(1 << i for i, ch in enumerate(text) if ch == "1")
    for bits in range(1 << len(free)):
        p = base
        for k, i in enumerate(free):
            if bits >> k & 1:
                p |= 1 << i
        mask |= 1 << p
    return mask


def primes(ni, no, on, dc):
    """Every prime as (input cube text, output mask)."""
    care = [on[o] | dc[o] for o in range(no)]
    outputs = {}
    for cube in itertools.product("01-", repeat=ni):
        text = "".join(cube)
        pts = cube_points(text)
        outs = 0
        for o in range(no):
            if pts & care[o] == pts:
                outs |= 1 << o
        if outs:
            outputs[text] = outs
    result = []
    for text, outs in outputs.items():
        prime = True
        for i, ch in enumerate(text):
            if ch == "-":
                continue
            larger = text[:i] + "-" + text[i + 1:]
            if outputs.get(larger, 0) & outs == outs:
                prime = False
                break
        if prime:
            result.append((text, outs))
    return result


def covering_table(ni, no, on, dc, plist):
    """Rows: one frozenset of prime numbers per (point, output) of the
    ON-set that is not a don't care."""
    rows = set()
    covers = [(cube_points(t), outs) for t, outs in plist]
    for o in range(no):
        for p in range(1 << ni):
            if not (on[o] & ~dc[o]) >> p & 1:
                continue
            rows.add(frozenset(k for k, (pts, outs) in enumerate(covers)
                               if outs >> o & 1 and pts >> p & 1))
    return list(rows)


class Search:
    def __init__(self, deadline):
        self.deadline = deadline

    def reduce(self, rows):
        """(rows, chosen): essentials taken, dominated rows and columns gone."""
        chosen = set()
        while True:
            if any(not r for r in rows):
                return None, chosen
            single = {next(iter(r)) for r in rows if len(r) == 1}
            if single:
                chosen |= single
                rows = [r for r in rows if not r & single]
                continue
            rows = sorted(set(rows), key=len)
            kept = []
            for r in rows:
                if not any(k <= r for k in kept):
                    kept.append(r)
            columns = {}
            for i, r in enumerate(kept):
                for c in r:
                    columns.setdefault(c, set()).add(i)
            gone = set()
            for c, rc in sorted(columns.items(), key=lambda x: (len(x[1]), x[0])):
                for d, rd in columns.items():
                    if d != c and d not in gone and rc <= rd:
                        gone.add(c)
                        break
            changed = len(kept) != len(rows) or gone
            rows = [r - gone for r in kept] if gone else kept
            if not changed:
                return rows, chosen

    @staticmethod
    def disjoint_rows(rows):
        used = set()
        n = 0
        for r in sorted(rows, key=len):
            if not r & used:
                used |= r
                n += 1
        return n

    def minimum(self, rows, limit):
        """The smallest cover size below limit, or None."""
        if time.monotonic() > self.deadline:
            raise TimeoutError
        rows, chosen = self.reduce(rows)
        if rows is None:
            return None
        limit -= len(chosen)
        if limit <= 0:
            return None
        if not rows:
            return len(chosen)
        if self.disjoint_rows(rows) >= limit:
            return None
        best = None
        shortest = min(rows, key=len)
        excluded = set()
        for c in sorted(shortest):
            rest = [r - excluded for r in rows if c not in r]
            found = self.minimum(rest, limit - 1)
            if found is not None:
                best = found + 1
                limit = best
            excluded.add(c)
        return None if best is None else best + len(chosen)


def minimum_cubes(path, seconds):
    ni, no, on, dc = read_pla(path)
    plist = primes(ni, no, on, dc)
    rows = covering_table(ni, no, on, dc, plist)
    search = Search(time.monotonic() + seconds)
    return search.minimum(rows, len(plist) + 1), len(plist), len(rows)


def within(path, result):
    """True when the result holds every ON-set point of the PLA that is not
    a don't care and no point outside its ON- and DC-set, output by output."""
    ni, no, on, dc = read_pla(path)
    rni, rno, ron, rdc = read_pla(result)
    if (rni, rno) != (ni, no):
        return False
    return all(on[o] & ~dc[o] & ~ron[o] == 0 and ron[o] & ~(on[o] | dc[o]) == 0
               for o in range(no))


def crelo1_cubes(bin_dir, path):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([os.path.join(bin_dir, "scramtool"), "-s", path,
                        os.path.join(work, "m.tt1")], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([os.path.join(bin_dir, "crelo1"), "-silent", "-DPLA", "-S1", "m.tt1"],
                       cwd=work, check=True, stdout=subprocess.DEVNULL)
        out = os.path.join(work, "r.pla")
        subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", os.path.join(work, "m.tt2"),
                        out], check=True, stdout=subprocess.DEVNULL)
        if not within(path, out):
            raise SystemExit("%s: the result of crelo1 is not a cover of the PLA" % path)
        with open(out) as f:
            return sum(1 for line in f if line.strip() and line.strip()[0] in "01-")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", help="the build's bin folder: run crelo1 -DPLA -S1 first")
    ap.add_argument("--limit", type=float, default=600, help="seconds per search")
    ap.add_argument("args", nargs="+")
    a = ap.parse_args()
    if a.bin:
        jobs = [(p, None) for p in a.args]
    elif len(a.args) == 2:
        jobs = [(a.args[0], int(a.args[1]))]
    else:
        ap.error("give a PLA and a cube count, or --bin and PLAs")
    status = 0
    for path, claimed in jobs:
        if claimed is None:
            claimed = crelo1_cubes(os.path.abspath(a.bin), path)
        start = time.monotonic()
        try:
            found, nprimes, nrows = minimum_cubes(path, a.limit)
        except TimeoutError:
            print("%s: %d cubes claimed; no answer within %.0f s" % (path, claimed, a.limit))
            status = max(status, 2)
            continue
        ok = found == claimed
        print("%s: %d primes, %d points; minimum %s, claimed %d: %s (%.1f s)" % (
            path, nprimes, nrows, found, claimed, "ok" if ok else "WRONG",
            time.monotonic() - start))
        if not ok:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
