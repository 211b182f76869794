#!/usr/bin/env python3
"""Replays a fuzz corpus through a target's replay program.

Each input of the corpus folder runs in its own process and working folder
(`<driver> <input>`). It must end with an exit code, never a signal, within
the time limit, with no sanitizer report and no internal-error report (a
failed consistency check, which the fuzzing driver aborts on), and a run
that fails must have said something (a message on standard output or
standard error). Memory is
capped at MEMORY_MB (an address-space limit, or under the sanitizers their
own soft limit, which --sanitized selects), and running out of it is a
failure too: a small input that takes that much makes the program allocate
without bound.
"""
import argparse
import concurrent.futures
import os
import resource
import subprocess
import sys
import tempfile

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ERROR: UndefinedBehaviorSanitizer")
TIME_LIMIT = 60
MEMORY_MB = 1024
OUT_OF_MEMORY = b"Fatal error: out of memory"
# The consistency report of assert_fail, written to standard error.
INTERNAL_ERROR = "Internal error: line "


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_MB << 20, MEMORY_MB << 20))


def replay(driver, path, sanitized):
    """The problem with one input, or None."""
    with tempfile.TemporaryDirectory(prefix="replay-") as work:
        env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
        env.update({"TMPDIR": work, "SOURCE_DATE_EPOCH": "946684800", "TZ": "UTC"})
        if sanitized:
            env["ASAN_OPTIONS"] = ":".join(o for o in (
                env.get("ASAN_OPTIONS"), "soft_rss_limit_mb=%d" % MEMORY_MB,
                "allocator_may_return_null=1") if o)
        try:
            p = subprocess.run([driver, path], cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=TIME_LIMIT,
                               preexec_fn=None if sanitized else limit_memory)
        except subprocess.TimeoutExpired:
            return "no end within %d s" % TIME_LIMIT
    err = p.stderr.decode("latin-1")
    for mark in SANITIZER_MARKS:
        if mark in err:
            return "sanitizer report:\n" + err[-4000:]
    if INTERNAL_ERROR in err:
        return "internal error:\n" + err[-2000:]
    if p.returncode < 0:
        return "ended by signal %d:\n%s" % (-p.returncode, err[-2000:])
    if OUT_OF_MEMORY in p.stdout:
        return "ran out of memory (%d MB)" % MEMORY_MB
    if p.returncode != 0 and not (p.stdout.strip() or p.stderr.strip()):
        return "exit code %d without a message" % p.returncode
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--sanitized", action="store_true",
                    help="the driver is built with the sanitizers")
    args = ap.parse_args()
    corpus = os.path.abspath(args.corpus)
    inputs = sorted(os.path.join(corpus, n) for n in os.listdir(corpus))
    inputs = [i for i in inputs if os.path.isfile(i)]
    if not inputs:
        print("no inputs in " + args.corpus)
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        driver = os.path.abspath(args.driver)
        results = list(pool.map(lambda i: (i, replay(driver, i, args.sanitized)), inputs))
    failed = [(i, r) for i, r in results if r is not None]
    for i, r in failed:
        print("%s: %s" % (os.path.basename(i), r))
    print("%d passed, %d failed" % (len(inputs) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
