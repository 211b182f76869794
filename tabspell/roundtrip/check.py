#!/usr/bin/env python3
"""Checks that the equations tabspell writes keep the PLA's logic.

MORV-HDL: each design (the examples and the *.mrv here) is compiled by
morvc; tabspell writes every module's PLA back as MORV-HDL, which morvc
compiles again in a fresh folder. Each module's PLA minimised by crelo1
into its ON- and OFF-sets (-Dsofr -ofr, type fr) and the type fr PLAs here
(*.pla, plain text, scrambled by scramtool) are written back the same way.

vrx, act and plus, where an output may be written from its OFF-set: the
equations of each type fr PLA are read back by the small reader below and
compared with the PLA, so a flipped output must keep its function.

Both sides become one function per signal: the ON-set of each output
column, complemented when its polarity mark is '-', the two halves of an
XOR pair joined by XOR. Berkeley ABC's combinational equivalence check
(read_blif, cec only) compares them. Without ABC the test is skipped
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

# Output extensions of the PDS-like languages; registered outputs (":=")
# are keyed by the operator.
PDS_OUT = {"": "", ".OE": ".TRST", ".C": ".CLKF", ".RE": ".RSTF", ".AR": ".RSTF", ".SR": ".RSTF",
           ".PR": ".SETF", ".AP": ".SETF", ".SP": ".SETF", ".CE": ".CE"}
REGISTERED = (".D", ".REG", ".STATE")
# Input extensions the PDS-like languages write as the bare name.
PDS_BARE_IN = ("", ".Q", ".FB", ".PIN", ".D", ".T", ".REG", ".STATE")


class Failure(Exception):
    pass


def run(argv, cwd):
    p = subprocess.run(argv, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if p.returncode != 0:
        raise Failure("%s failed (exit %d):\n%s" % (" ".join(argv), p.returncode, p.stdout.decode("latin-1")))
    return p.stdout.decode("latin-1")


# ---- PLA files ---------------------------------------------------------------

def signal_parts(token):
    """name, extension, .X number and polarity mark of a signal token."""
    token = token.split(":")[0]
    mark = ""
    while token and token[-1] in "+-":
        mark = token[-1] if not mark else mark
        token = token[:-1]
    xnum = 0
    m = re.match(r"(.*)\.X([12])$", token)
    if m:
        token, xnum = m.group(1), int(m.group(2))
    name, _, ext = token.partition(".")
    return name, ("." + ext.upper()) if ext else "", xnum, mark


def read_pla(text):
    pla = {"inputs": [], "outputs": [], "terms": [], "pins": {}, "type": "f"}
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if line.startswith("#$ PINS"):
            for w in words[3:]:
                name, _, _, mark = signal_parts(w)
                pla["pins"].setdefault(name, mark)
        elif words[0] == ".ilb":
            pla["inputs"] = [signal_parts(w)[:2] for w in words[1:]]
        elif words[0] == ".ob":
            pla["outputs"] = [signal_parts(w) for w in words[1:]]
        elif words[0] == ".type":
            pla["type"] = words[1]
        elif line[0] in "01-2":
            pla["terms"].append((words[0], "".join(words[1:])))
    return pla


def column(pla, j):
    """The ON-set of output j as cubes over the PLA's inputs."""
    return [ins for ins, outs in pla["terms"] if outs[j] in "14"]


def role(pla, j):
    name, ext, xnum, _ = pla["outputs"][j]
    other = 2 if xnum == 1 else 1 if xnum == 2 else 0
    found = other and any(o[:3] == (name, ext, other) for o in pla["outputs"])
    return xnum if found else 0


def pla_functions(pla, lang):
    """signal key -> [parts]; a part is (negated, cubes) over input names."""
    names = []
    for name, ext in pla["inputs"]:
        if lang == "morv":
            names.append(name + ext)
        elif ext in PDS_BARE_IN:
            names.append(fix(name, lang))
        else:
            raise Failure("input %s%s is not read back for %s" % (name, ext, lang))
    funcs = {}
    for j, (name, ext, xnum, mark) in enumerate(pla["outputs"]):
        r = role(pla, j)
        neg = mark == "-"
        if lang == "morv":
            key = name + ext
        else:
            # The PDS ':=' is pin-to-pin: a .D register of an inverted pin
            # holds the complement of what the pin shows.
            if ext in (".D", ".STATE") and r != 2 and pla["pins"].get(name) == "-":
                neg = not neg
            if ext in REGISTERED or (lang == "plus" and r):
                key = fix(name, lang) + ":="
            else:
                key = fix(name, lang) + PDS_OUT[ext]
        cubes = [[(names[i], c == "1") for i, c in enumerate(ins) if c in "01"] for ins in column(pla, j)]
        funcs.setdefault(key, []).append((neg, cubes))
    return funcs


def fix(name, lang):
    """The names vrx and act write; plus fixes only its header texts."""
    if lang in ("vrx", "act"):
        return name.replace("_", "X").upper()
    return name


# ---- The PDS reader -----------------------------------------------------------

def read_sop(text):
    """Cubes of "(A * /B\n + C)", "(VCC)" or "(GND)"."""
    body = text.strip()
    if not (body.startswith("(") and body.endswith(")")):
        raise Failure("not a sum of products: %r" % text)
    body = body[1:-1].strip()
    if body == "GND":
        return []
    cubes = []
    for term in body.split("+"):
        term = term.strip()
        if term == "VCC":
            cubes.append([])
            continue
        cube = []
        for lit in term.split("*"):
            lit = lit.strip()
            cube.append((lit.lstrip("/"), not lit.startswith("/")))
        cubes.append(cube)
    return cubes


def read_right(text):
    """[/](sop) -> (negated, cubes)."""
    text = text.strip()
    neg = text.startswith("/")
    return neg, read_sop(text.lstrip("/"))


def read_pds(text):
    """signal key -> [parts] of the equations after "EQUATIONS"."""
    body = text.split("\nEQUATIONS\n", 1)[1]
    body = "\n".join(line for line in body.splitlines() if not line.startswith(";"))
    funcs = {}
    halves = {}
    for statement in body.split(";"):
        statement = " ".join(statement.split())
        if not statement:
            continue
        # plus: "p := p.D1 XOR p.D2" ahead of the halves' own equations.
        m = re.match(r"(/?)(\S+) := \2\.D1 XOR \2\.D2 (.*)$", statement)
        if m:
            halves[m.group(2)] = m.group(1) == "/"
            statement = m.group(3)
        m = re.match(r"(/?)(\S+?) (=|:=|\*=) (.*)$", statement)
        if not m:
            raise Failure("cannot read equation %r" % statement)
        neg, lhs, op, right = m.group(1) == "/", m.group(2), m.group(3), m.group(4)
        parts = [read_right(r) for r in right.split(":+:")]
        parts[0] = (parts[0][0] != neg, parts[0][1])
        h = re.match(r"(\S+)\.D([12])$", lhs)
        if h and h.group(1) in halves:
            key = h.group(1) + ":="
            if h.group(2) == "1" and halves[h.group(1)]:
                parts[0] = (not parts[0][0], parts[0][1])
        else:
            key = lhs + (op if op != "=" else "")
        funcs.setdefault(key, []).extend(parts)
    return funcs


# ---- Equivalence ---------------------------------------------------------------

def write_blif(path, funcs, inputs, keys):
    ids = {name: "i%d" % k for k, name in enumerate(inputs)}
    lines = [".model m", ".inputs " + " ".join(ids[n] for n in inputs),
             ".outputs " + " ".join("o%d" % k for k in range(len(keys)))]
    for k, key in enumerate(keys):
        parts = funcs.get(key, [])
        nodes = []
        for p, (neg, cubes) in enumerate(parts):
            node = "s%d_%d" % (k, p)
            used = sorted({name for cube in cubes for name, _ in cube})
            lines.append(".names " + " ".join([ids[n] for n in used] + [node]))
            for cube in cubes:
                lits = dict(cube)
                row = "".join("1" if lits.get(n) is True else "0" if lits.get(n) is False else "-" for n in used)
                lines.append((row + " 1").strip())
            nodes.append((node, neg))
        lines.append(".names " + " ".join([n for n, _ in nodes] + ["o%d" % k]))
        for values in itertools.product("01", repeat=len(nodes)):
            parity = sum(int(v) ^ int(neg) for v, (_, neg) in zip(values, nodes)) % 2
            if parity:
                lines.append(("".join(values) + " 1").strip())
    lines.append(".end")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def input_names(funcs):
    return {name for parts in funcs.values() for _, cubes in parts for cube in cubes for name, _ in cube}


def equivalent(abc, work, tag, want, got, inputs=()):
    keys = sorted(set(want) | set(got))
    names = sorted(input_names(want) | input_names(got) | set(inputs))
    a, b = os.path.join(work, tag + "_a.blif"), os.path.join(work, tag + "_b.blif")
    write_blif(a, want, names, keys)
    write_blif(b, got, names, keys)
    p = subprocess.run([abc, "-c", "cec %s %s" % (a, b)], cwd=work,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    out = p.stdout.decode("latin-1")
    if "Networks are equivalent" not in out:
        raise Failure("%s: not equivalent:\n%s\nwanted %s\ngot %s" % (tag, out, want, got))


# ---- The checks ------------------------------------------------------------------

def descramble(bin_dir, path, cwd):
    return run([os.path.join(bin_dir, "scramtool"), "-d", path, "-"], cwd)


def morv_round_trip(bin_dir, abc, work, tag, pla_path):
    """tabspell -language morv, then morvc; the new .tt1 against the PLA."""
    want = read_pla(descramble(bin_dir, pla_path, work))
    back = os.path.join(work, "back")
    os.mkdir(back)
    run([os.path.join(bin_dir, "tabspell"), pla_path, "-language", "morv", "-o", "back/back", "-silent"], work)
    run([os.path.join(bin_dir, "morvc"), "back.mrv"], back)
    compiled = glob.glob(os.path.join(back, "*.tt1"))
    if len(compiled) != 1:
        raise Failure("%s: morvc wrote %s" % (tag, compiled))
    got = read_pla(descramble(bin_dir, compiled[0], back))
    inputs = [n + e for n, e in want["inputs"]]
    equivalent(abc, work, tag, pla_functions(want, "morv"), pla_functions(got, "morv"), inputs)


def pds_read_back(bin_dir, abc, work, tag, pla_path, lang):
    """tabspell -language vrx|act|plus, read back, against the PLA."""
    want = read_pla(descramble(bin_dir, pla_path, work))
    run([os.path.join(bin_dir, "tabspell"), pla_path, "-language", lang, "-o", "eq_" + lang, "-silent"], work)
    out = glob.glob(os.path.join(work, "eq_" + lang + ".*"))[0]
    with open(out, encoding="latin-1") as f:
        got = read_pds(f.read())
    equivalent(abc, work, tag + "." + lang, pla_functions(want, lang), got)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--abc", default="")
    ap.add_argument("--source", required=True)
    args = ap.parse_args()
    abc = args.abc if args.abc and os.path.exists(args.abc) else shutil.which("berkeley-abc")
    if not abc:
        print("berkeley-abc not found: skipped")
        return SKIP
    bin_dir = os.path.abspath(args.bin)
    here = os.path.dirname(os.path.abspath(__file__))
    designs = sorted(glob.glob(os.path.join(args.source, "examples", "*.mrv")) +
                     glob.glob(os.path.join(here, "*.mrv")))
    plas = sorted(glob.glob(os.path.join(here, "*.pla")))
    failed = 0

    def check(tag, step):
        nonlocal failed
        with tempfile.TemporaryDirectory(prefix="roundtrip-") as work:
            try:
                step(work)
                print("%s: same logic" % tag)
            except Failure as e:
                print("%s: %s" % (tag, e))
                failed += 1

    for design in designs:
        def compile_design(work, design=design):
            shutil.copy(design, work)
            run([os.path.join(bin_dir, "morvc"), os.path.basename(design)], work)
            for pla in sorted(glob.glob(os.path.join(work, "*.tt1"))):
                module = os.path.basename(pla)
                tag = os.path.basename(design) + ":" + module
                sub = os.path.join(work, module + ".d")
                os.mkdir(sub)
                shutil.copy(pla, sub)
                morv_round_trip(bin_dir, abc, sub, tag, module)
                # The minimiser's per-output ON- and OFF-sets (type fr).
                minimised = os.path.join(work, module + ".fr")
                os.mkdir(minimised)
                shutil.copy(pla, minimised)
                run([os.path.join(bin_dir, "crelo1"), "-Dsofr", "-ofr", module], minimised)
                fr = module[:-1] + "2"
                for lang in ("vrx", "act", "plus"):
                    pds_read_back(bin_dir, abc, minimised, tag + ".fr", fr, lang)
                morv_round_trip(bin_dir, abc, minimised, tag + ".fr.morv", fr)
        check(os.path.basename(design), compile_design)
    for pla in plas:
        def scrambled(work, pla=pla):
            run([os.path.join(bin_dir, "scramtool"), "-s", pla, "fr.tt2"], work)
            return "fr.tt2"
        check(os.path.basename(pla) + ".morv",
              lambda work, s=scrambled: morv_round_trip(bin_dir, abc, work, "morv", s(work)))
        for lang in ("vrx", "act", "plus"):
            check(os.path.basename(pla) + "." + lang,
                  lambda work, s=scrambled, lang=lang: pds_read_back(bin_dir, abc, work, "pds", s(work), lang))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
