#!/usr/bin/env python3
"""Writes the device-model outputs of burnmap and burnrun for every device of
data/devices into one folder, so that a change meant to keep them
byte-identical can be checked (as tests/snapshot.sh does for the cases):

  python3 tests/model_dumps.py build/bin /tmp/before    (on the old code)
  python3 tests/model_dumps.py build/bin /tmp/after     (on the new code)
  diff -r /tmp/before /tmp/after

For every device it maps an empty PLA and every module of the designs
(burnmap/tests, burnrun/tests, examples) onto the device with burnmap's model
dump (--a), keeping the console output, the exit code, the load file and the
report. Every load file written, and three load files of pseudo-random fuses
per device, are then simulated by burnrun with its model dumps (--a),
keeping the console output, the exit code and the simulation report. The
source line of a consistency report is shown as "<n>".
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def env_for(bin_dir, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
    env.update({"SOURCE_DATE_EPOCH": "946684800", "TZ": "UTC", "LC_ALL": "C",
                "HOME": work, "PATH": bin_dir + os.pathsep + env.get("PATH", "")})
    return env


def run(bin_dir, args, cwd, env):
    p = subprocess.run([os.path.join(bin_dir, args[0])] + args[1:], cwd=cwd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    text = p.stdout.replace(cwd.encode(), b"<work>")
    # The consistency report names a source line, which any edit moves.
    text = re.sub(rb"Internal error: line \d+", b"Internal error: line <n>", text)
    return text + b"[exit %d]\n" % p.returncode


def keep(src, dst):
    if os.path.exists(src):
        shutil.copyfile(src, dst)


def designs():
    found = []
    for folder in ("burnmap/tests", "burnrun/tests", "examples"):
        for root, _, files in sorted(os.walk(os.path.join(HERE, folder))):
            for f in sorted(files):
                if f.endswith(".mrv"):
                    found.append(os.path.join(root, f))
    return found


def jedec_text(device, fuse_count, bits):
    """A JEDEC file for `device` with fuse values `bits` and both checksums."""
    body = "\x02JEDEC file for: %s\r\n*\r\nQF%d* QV0* F0*\r\n" % (device, fuse_count)
    for start in range(0, fuse_count, 64):
        row = "".join("1" if b else "0" for b in bits[start:start + 64])
        body += "L%d %s*\r\n" % (start, row)
    words = 0
    for k in range(0, fuse_count, 8):
        byte = 0
        for j, b in enumerate(bits[k:k + 8]):
            byte |= b << j
        words += byte
    body += "C%04X*\r\n\x03" % (words & 0xFFFF)
    return body + "%04X\r\n" % (sum(body.encode("latin-1")) & 0xFFFF)


def fuse_count_of(jed):
    text = open(jed, "rb").read().decode("latin-1")
    at = text.find("QF")
    if at < 0:
        return None
    return int(text[at + 2:text.index("*", at)])


def device_title(jed):
    first = open(jed, "rb").read().decode("latin-1").split("\r\n")[0]
    return first.split("JEDEC file for: ")[-1].rsplit(" V", 1)[0].strip()


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    devices = sorted(f[:-4] for f in os.listdir(os.path.join(HERE, "data/devices"))
                     if f.endswith(".dev"))
    work = tempfile.mkdtemp(prefix="model-dumps.")
    env = env_for(bin_dir, work)
    try:
        plas = []
        empty = os.path.join(work, "empty.txt")
        with open(empty, "w") as f:
            f.write("#$ MODULE empty\n#$ JEDECFILE empty\n.i 0\n.o 0\n.p 0\n.e\n")
        run(bin_dir, ["scramtool", "-s", empty, "empty.tt1"], work, env)
        plas.append(os.path.join(work, "empty.tt1"))
        for k, source in enumerate(designs()):
            d = os.path.join(work, "design%02d" % k)
            os.makedirs(d)
            shutil.copy(source, d)
            run(bin_dir, ["morvc", os.path.basename(source)[:-4]], d, env)
            plas += [os.path.join(d, f) for f in sorted(os.listdir(d)) if f.endswith(".tt1")]
        jeds = []
        for pla in plas:
            tag = os.path.relpath(pla, work).replace("/", "_")[:-4]
            for device in devices:
                d = tempfile.mkdtemp(dir=work)
                shutil.copy(pla, d)
                name = "%s__%s" % (tag, device)
                log = run(bin_dir, ["burnmap", os.path.basename(pla), "--a", "-device", device,
                                    "-o", "out.jed", "-report", "out.doc"], d, env)
                open(os.path.join(out, name + ".burnmap"), "wb").write(log)
                keep(os.path.join(d, "out.jed"), os.path.join(out, name + ".jed"))
                keep(os.path.join(d, "out.doc"), os.path.join(out, name + ".doc"))
                if os.path.exists(os.path.join(d, "out.jed")):
                    jeds.append((name, os.path.join(d, "out.jed")))
        # Pseudo-random fuse maps, one device title and fuse count per empty map.
        rng = random.Random(36)
        for name, jed in list(jeds):
            if not name.startswith("empty__"):
                continue
            count = fuse_count_of(jed)
            if count is None or count > 70000:
                continue
            for k in range(3):
                bits = [rng.randint(0, 1) for _ in range(count)]
                path = os.path.join(work, "%s_random%d.jed" % (name, k))
                open(path, "wb").write(jedec_text(device_title(jed), count, bits).encode("latin-1"))
                jeds.append(("%s_random%d" % (name, k), path))
        for name, jed in jeds:
            d = tempfile.mkdtemp(dir=work)
            shutil.copy(jed, os.path.join(d, "in.jed"))
            log = run(bin_dir, ["burnrun", "in.jed", "--a", "-o", "out.sim"], d, env)
            open(os.path.join(out, name + ".burnrun"), "wb").write(log)
            keep(os.path.join(d, "out.sim"), os.path.join(out, name + ".sim"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("model dumps in %s: %d files" % (out, len(os.listdir(out))))


if __name__ == "__main__":
    main()
