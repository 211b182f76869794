#!/usr/bin/env python3
"""Replays a fuzz corpus through a target's replay program.

Each input of the corpus folder runs in its own process and working folder
(`<driver> <input>`). It must end with an exit code, never a signal, within
the time limit, with no sanitizer report, and a run that fails must have
said something (a message on standard output or standard error).
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ERROR: UndefinedBehaviorSanitizer")
TIME_LIMIT = 60


def replay(driver, path):
    """The problem with one input, or None."""
    with tempfile.TemporaryDirectory(prefix="replay-") as work:
        env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
        env.update({"TMPDIR": work, "SOURCE_DATE_EPOCH": "946684800", "TZ": "UTC"})
        try:
            p = subprocess.run([driver, path], cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return "no end within %d s" % TIME_LIMIT
    err = p.stderr.decode("latin-1")
    for mark in SANITIZER_MARKS:
        if mark in err:
            return "sanitizer report:\n" + err[-4000:]
    if p.returncode < 0:
        return "ended by signal %d:\n%s" % (-p.returncode, err[-2000:])
    if p.returncode != 0 and not (p.stdout.strip() or p.stderr.strip()):
        return "exit code %d without a message" % p.returncode
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--corpus", required=True)
    args = ap.parse_args()
    corpus = os.path.abspath(args.corpus)
    inputs = sorted(os.path.join(corpus, n) for n in os.listdir(corpus))
    inputs = [i for i in inputs if os.path.isfile(i)]
    if not inputs:
        print("no inputs in " + args.corpus)
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        driver = os.path.abspath(args.driver)
        results = list(pool.map(lambda i: (i, replay(driver, i)), inputs))
    failed = [(i, r) for i, r in results if r is not None]
    for i, r in failed:
        print("%s: %s" % (os.path.basename(i), r))
    print("%d passed, %d failed" % (len(inputs) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
