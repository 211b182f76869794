#!/usr/bin/env python3
"""Checks the logic of compiled examples with Berkeley ABC.

Each reference <module>.blif here is an equivalent of one example's PLA
written by hand. The example is compiled by the built morvc in a scratch
folder, its <module>.tt1 descrambled by the built scramtool and reduced to
plain PLA text (the "#$" records and ".phase" dropped, '.' in signal names
written '_', polarity marks removed), and ABC's combinational equivalence
check compares it with the reference. The example is then compiled with
-blif and its .tt1 minimised by the built crelo1 into BLIF (.bl1): the
netlist (.xsm) with that model beneath it, read by ABC as one hierarchy,
must be equivalent to the same reference. Only read_pla/read_blif and cec
are used. Without ABC the test is skipped (exit code 77).

A design here with don't cares (ON_OFF_CASES) is checked on its ON/OFF-set
matrix <module>.tt0 (type fr): its ON-set ('1' in an output column) and
its OFF-set ('0') become the outputs <name> and <name>_off of one plain
PLA (the two swapped for a column marked '-', which holds the complement),
so the proof fixes both, and the don't cares are what lies in neither.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# module name -> example source, and whether its -blif netlist is proved:
# the netlist holds no XOR gate, so arith's parity pin is not driven there.
CASES = {"arith": ("arith.mrv", False), "mux4": ("mux.mrv", True),
         "decoder": ("decoder.mrv", True)}
# module name -> design in this folder, checked on <module>.tt0
ON_OFF_CASES = {"sevenseg": "sevenseg.mrv"}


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


def on_off_pla(text):
    """A type fr PLA as a plain PLA of its ON-set and OFF-set outputs."""
    inputs, outputs, cubes = [], [], []
    for line in text.splitlines():
        words = line.split()
        if not words or line.startswith("#") or words[0] in (".phase", ".e"):
            continue
        if words[0] == ".ilb":
            inputs = [w.replace(".", "_") for w in words[1:]]
        elif words[0] == ".ob":
            outputs = [(w.rstrip("+-").replace(".", "_"), w.endswith("-")) for w in words[1:]]
        elif not words[0].startswith("."):
            cubes.append(words)
    names = [n for n, _ in outputs] + [n + "_off" for n, _ in outputs]
    out = [".i %d" % len(inputs), ".o %d" % len(names), ".ilb " + " ".join(inputs),
           ".ob " + " ".join(names), ".p %d" % len(cubes)]
    for ins, outs in cubes:
        # A column marked '-' holds the complement: its '0' is the ON-set.
        marks = [("0", "1") if inverted else ("1", "0") for _, inverted in outputs]
        on = ["1" if c == m[0] else "0" for c, m in zip(outs, marks)]
        off = ["1" if c == m[1] else "0" for c, m in zip(outs, marks)]
        out.append(ins + " " + "".join(on + off))
    out.append(".e")
    return "\n".join(out) + "\n"


def run(cmd, work, env):
    """Exit code and output of a program of the build."""
    p = subprocess.run(cmd, cwd=work, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=120)
    return p.returncode, p.stdout.decode("latin-1")


def check_netlist(abc, bin_dir, env, work, module, source, ref):
    """The -blif netlist over the minimised ON-set, against the reference."""
    for cmd in ([os.path.join(bin_dir, "morvc"), source, "-blif"],
                [os.path.join(bin_dir, "crelo1"), "-oblif", module + ".tt1"]):
        code, out = run(cmd, work, env)
        if code != 0:
            print("%s: %s failed:\n%s" % (module, os.path.basename(cmd[0]), out))
            return False
    net = os.path.join(work, module + "_net.blif")
    with open(net, "w") as f:
        for name in (module + ".xsm", module + ".bl1"):
            with open(os.path.join(work, name)) as part:
                f.write(part.read())
    code, out = run([abc, "-c", "cec %s %s" % (net, ref)], work, env)
    if "Networks are equivalent" not in out:
        print("%s: netlist not equivalent to %s.blif:\n%s" % (module, module, out))
        return False
    print("%s: netlist equivalent" % module)
    return True


def check(abc, bin_dir, env, module, source_dir, source, suffix, convert, netlist=False):
    """Compiles one design and proves <module><suffix> against <module>.blif."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory(prefix="abc-") as work:
        shutil.copy(os.path.join(source_dir, source), work)
        p = subprocess.run([os.path.join(bin_dir, "morvc"), source], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if p.returncode != 0:
            print("%s: morvc failed:\n%s" % (source, p.stdout.decode("latin-1")))
            return False
        p = subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", module + suffix, "-"],
                           cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=60)
        if p.returncode != 0:
            print("%s: scramtool failed: %s" % (module, p.stderr.decode("latin-1")))
            return False
        pla = os.path.join(work, module + ".pla")
        with open(pla, "w") as f:
            f.write(convert(p.stdout.decode("latin-1")))
        ref = os.path.join(here, module + ".blif")
        p = subprocess.run([abc, "-c", "cec %s %s" % (pla, ref)], cwd=work,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = p.stdout.decode("latin-1")
        if "Networks are equivalent" not in out:
            print("%s: not equivalent to %s.blif:\n%s" % (module, module, out))
            return False
        print("%s: equivalent" % module)
        return not netlist or check_netlist(abc, bin_dir, env, work, module, source, ref)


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
    for module, (source, netlist) in CASES.items():
        if not check(abc, args.bin, env, module, args.examples, source, ".tt1", plain_pla, netlist):
            failed += 1
    for module, source in ON_OFF_CASES.items():
        if not check(abc, args.bin, env, module, here, source, ".tt0", on_off_pla):
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
