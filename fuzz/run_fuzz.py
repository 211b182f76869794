#!/usr/bin/env python3
"""Runs every libFuzzer target of a FUZZ=ON build for a while (make fuzz).

Each target runs in its own scratch folder under --work, all at once, for
--seconds, starting from fuzz/corpus/<target>/ and keeping what it adds in
<work>/<target>/corpus (the source tree is never written). Crashes, hangs
and runaway allocations land in <work>/<target>/findings/; every finding
not seen by an earlier run is listed at the end, and the exit code is 1
when there is one. Standard input is closed and the targets' standard
output dropped; their standard error and libFuzzer's reports go to the
target's log.txt. A target's words for the mutations, if any, are in
fuzz/dict/<target>.dict. With --keep-going a target goes on after a finding
(libFuzzer's fork mode), to collect several in one run.

libFuzzer settings: -timeout 10 s per input, -rss_limit_mb 2048 (an
allocation beyond it is a finding), -detect_leaks=0 (a program's exit
leaves its memory to the process, as the programs do by design).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def targets_in(bin_dir):
    return sorted(n[len("fuzz_"):] for n in os.listdir(bin_dir)
                  if n.startswith("fuzz_") and not n.startswith("fuzz_replay_"))


def fuzz_one(bin_dir, work, target, seconds, max_len, keep_going):
    top = os.path.join(work, target)
    corpus = os.path.join(top, "corpus")
    findings = os.path.join(top, "findings")
    scratch = os.path.join(top, "scratch")
    for d in (corpus, findings, scratch):
        os.makedirs(d, exist_ok=True)
    before = set(os.listdir(findings))
    seeds = os.path.join(HERE, "corpus", target)
    cmd = [os.path.join(bin_dir, "fuzz_" + target), corpus, seeds,
           "-max_total_time=%d" % seconds, "-timeout=10", "-rss_limit_mb=2048",
           "-detect_leaks=0", "-close_fd_mask=1", "-print_final_stats=1",
           "-artifact_prefix=" + findings + "/"]
    if max_len:
        cmd.append("-max_len=%d" % max_len)
    words = os.path.join(HERE, "dict", target + ".dict")
    if os.path.exists(words):
        cmd.append("-dict=" + words)
    if keep_going:
        cmd += ["-fork=1", "-ignore_crashes=1", "-ignore_timeouts=1", "-ignore_ooms=1"]
    env = dict(os.environ, TMPDIR=scratch)
    # Fork mode's workers end as processes: no leak check at their exit either.
    env["ASAN_OPTIONS"] = ":".join(o for o in (env.get("ASAN_OPTIONS"), "detect_leaks=0") if o)
    symbolizer = shutil.which("llvm-symbolizer")
    if symbolizer and "ASAN_SYMBOLIZER_PATH" not in env:
        env["ASAN_SYMBOLIZER_PATH"] = symbolizer
    with open(os.path.join(top, "log.txt"), "wb") as log:
        p = subprocess.run(cmd, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                           stdout=log, stderr=subprocess.STDOUT)
    new = sorted(set(os.listdir(findings)) - before)
    return target, p.returncode, [os.path.join(findings, n) for n in new]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the fuzz-bin folder of a FUZZ=ON build")
    ap.add_argument("--work", required=True, help="where corpora, findings and logs go")
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--max-len", type=int, default=0, help="longest input (0: libFuzzer's choice)")
    ap.add_argument("--keep-going", action="store_true",
                    help="go on after a finding (libFuzzer's fork mode) to collect several")
    ap.add_argument("targets", nargs="*", help="targets to run (default: all)")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    work = os.path.abspath(args.work)
    targets = args.targets or targets_in(bin_dir)
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(targets)) as pool:
        results = list(pool.map(
            lambda t: fuzz_one(bin_dir, work, t, args.seconds, args.max_len, args.keep_going),
            targets))
    found = 0
    for target, code, new in results:
        state = "new findings" if new else ("ended with %d" % code if code else "nothing found")
        print("%-16s %ds: %s (log: %s)" % (target, args.seconds, state,
                                           os.path.join(work, target, "log.txt")))
        for n in new:
            print("    " + n)
        found += len(new)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
