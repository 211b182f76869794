#!/usr/bin/env python3
"""Runs a table of commands that must each fail without touching a file.

A case folder holds a file "cmd" and the input files. In "cmd", '#' lines
are comments; a line "$ <command>" prepares the folder (it runs once, in
order, and must end with exit code 0 or 1); every other line is one row of
the table: a message number and a command, "<number> <command>", or
"<number> keeps=<name>,... <command>" for a run that by its own rules keeps
those files (the compiler keeps the modules it completed). Words are
split like a shell's, but no shell runs; the first is a program of the
build or on PATH. A word written $'...' takes backslash escapes (\n, \t)
as a shell's does. A last word ">/dev/full" sends the command's standard
output to /dev/full.

Each row runs in a fresh copy of the prepared folder, with a TMPDIR of its
own. It must end with an exit code other than 0 (not by a signal), show
the message ("Error <number>" on standard output or standard error), leave
every file of the folder as it was (also those a failed run must not
replace: the run's inputs), make no new file there (not even a hidden
temporary one) and leave TMPDIR empty.
"""
import argparse
import codecs
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

TIME_LIMIT = 60


def base_env(bin_dir, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
    env.update({"SOURCE_DATE_EPOCH": "946684800", "TZ": "UTC", "LC_ALL": "C", "HOME": work,
                "PATH": bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")})
    return env


def snapshot(folder):
    files = {}
    for root, dirs, names in os.walk(folder):
        for n in names + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            path = os.path.join(root, n)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                files[rel] = "link to " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    files[rel] = f.read()
    return files


def run_row(bin_dir, prepared, before, number, words, keeps, top, k):
    work = os.path.join(top, "row%d" % k)
    shutil.copytree(prepared, work, symlinks=True)
    tmp = os.path.join(top, "tmp%d" % k)
    os.mkdir(tmp)
    env = base_env(bin_dir, work)
    env["TMPDIR"] = tmp
    full = words[-1] == ">/dev/full"
    argv = words[:-1] if full else words
    with open("/dev/full", "wb") if full else open(os.devnull, "wb") as sink:
        p = subprocess.run(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                           stdout=sink if full else subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=TIME_LIMIT)
    text = (p.stdout or b"").decode("latin-1") + p.stderr.decode("latin-1")
    problems = []
    if p.returncode == 0:
        problems.append("exit code 0")
    elif p.returncode < 0:
        problems.append("ended by signal %d" % -p.returncode)
    if ("Error %s" % number) not in text:
        problems.append("no message %s in: %s" % (number, text.strip()[-300:]))
    after = snapshot(work)
    changed = sorted(n for n in before if after.get(n) != before[n])
    if changed:
        problems.append("changed or removed: " + " ".join(changed))
    new = sorted(n for n in after if n not in before and n not in keeps)
    if new:
        problems.append("left: " + " ".join(new))
    if os.listdir(tmp):
        problems.append("left in TMPDIR: " + " ".join(sorted(os.listdir(tmp))))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--case", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    with open(os.path.join(args.case, "cmd"), encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="files-") as top:
        prepared = os.path.join(top, "prepared")
        os.mkdir(prepared)
        for n in os.listdir(args.case):
            if n != "cmd":
                shutil.copy(os.path.join(args.case, n), prepared)
        env = base_env(bin_dir, prepared)
        rows = []
        for line in lines:
            if line.startswith("$ "):
                p = subprocess.run(shlex.split(line[2:]), cwd=prepared, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=TIME_LIMIT)
                if p.returncode not in (0, 1):
                    print("set-up '%s' failed: %s" % (line, p.stdout.decode("latin-1")))
                    return 1
            else:
                number, command = line.split(None, 1)
                words = [codecs.decode(w[1:], "unicode_escape") if w.startswith("$") else w
                         for w in shlex.split(command)]
                keeps = set()
                if words[0].startswith("keeps="):
                    keeps = set(words.pop(0)[len("keeps="):].split(","))
                rows.append((number, words, keeps, line))
        before = snapshot(prepared)
        for k, (number, words, keeps, line) in enumerate(rows):
            problems = run_row(bin_dir, prepared, before, number, words, keeps, top, k)
            if problems:
                failed += 1
                print("FAILED %s\n  %s" % (line, "\n  ".join(problems)))
    print("%d passed, %d failed" % (len(rows) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
