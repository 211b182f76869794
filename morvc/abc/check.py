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
            if netlist and not check_netlist(abc, args.bin, env, work, module, source, ref):
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
