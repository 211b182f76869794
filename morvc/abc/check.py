#!/usr/bin/env python3
"""Checks the logic of compiled examples with Berkeley ABC.

Each reference <module>.blif here is an equivalent of one example's PLA
written by hand. The example is compiled by the built morvc in a scratch
folder, its <module>.tt1 descrambled by the built scramtool and reduced to
plain PLA text (the "#$" records and ".phase" dropped, '.' in signal names
written '_', polarity marks removed), and ABC's combinational equivalence
check compares it with the reference. Only read_pla/read_blif and cec are
used. Without ABC the test is skipped (exit code 77).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# module name -> example source
CASES = {"arith": "arith.mrv", "mux4": "mux.mrv", "decoder": "decoder.mrv"}


def plain_pla(text):
    out = []
    for line in text.splitlines():
        if line.startswith("#") or line.startswith(".phase"):
            continue
        if line.startswith(".ilb") or line.startswith(".ob"):
            words = line.split()
            names = [w.rstrip("+-").replace(".", "_") for w in words[1:]]
            line = " ".join([words[0]] + names)
        out.append(line)
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--abc", default="")
    ap.add_argument("--examples", required=True)
    args = ap.parse_args()
    abc = args.abc if args.abc and os.path.exists(args.abc) else shutil.which("berkeley-abc")
    if not abc:
        print("berkeley-abc not found: skipped")
        return SKIP
    here = os.path.dirname(os.path.abspath(__file__))
    env = dict(os.environ, SOURCE_DATE_EPOCH="946684800", TZ="UTC", LC_ALL="C")
    env = {k: v for k, v in env.items() if not k.startswith("MORV4")}
    failed = 0
    for module, source in CASES.items():
        with tempfile.TemporaryDirectory(prefix="abc-") as work:
            shutil.copy(os.path.join(args.examples, source), work)
            p = subprocess.run([os.path.join(args.bin, "morvc"), source], cwd=work, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            if p.returncode != 0:
                print("%s: morvc failed:\n%s" % (source, p.stdout.decode("latin-1")))
                failed += 1
                continue
            p = subprocess.run([os.path.join(args.bin, "scramtool"), "-d", module + ".tt1", "-"],
                               cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=60)
            if p.returncode != 0:
                print("%s: scramtool failed: %s" % (module, p.stderr.decode("latin-1")))
                failed += 1
                continue
            pla = os.path.join(work, module + ".pla")
            with open(pla, "w") as f:
                f.write(plain_pla(p.stdout.decode("latin-1")))
            ref = os.path.join(here, module + ".blif")
            p = subprocess.run([abc, "-c", "cec %s %s" % (pla, ref)], cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            out = p.stdout.decode("latin-1")
            if "Networks are equivalent" not in out:
                print("%s: not equivalent to %s.blif:\n%s" % (module, module, out))
                failed += 1
            else:
                print("%s: equivalent" % module)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
