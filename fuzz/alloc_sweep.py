#!/usr/bin/env python3
"""Fails a program's allocations one at a time and checks how each run ends.

Every case folder under --cases holds a file "cmd" and the case's input
files. "cmd" holds commands, one per line ('#' lines are comments, the first
says what the case shows); words are split like a shell's, but no shell
runs, and the first word is a program of the build or on PATH. Every line
but the last prepares the inputs (scramtool, say) and runs once; the last
is the command swept.

The swept command runs with MORV4_MEM_FAIL=N for N = 1, 2, 3, ..., each time
in a fresh copy of the prepared folder. A run whose allocation N failed must
print "Fatal error: out of memory" as its last output, end with exit code 1,
leave no file that was not there before and change none that was. The sweep
stops at the first run in which no allocation failed (the program has fewer
than N). To stay within a few hundred runs in all, N steps by 1 up to
DENSE_UNTIL and then by a sixth of itself, so a run of T allocations takes
about DENSE_UNTIL + 6.5 ln(T / DENSE_UNTIL) runs; once the end is passed,
the last allocation is found by halving the gap, and the last LAST_ONES
allocations are tried too, since a program's last steps (its completion
line, after its outputs are in place) are where a failure is most easily
mishandled.

Every run has a TMPDIR of its own, which must be empty again when the run
ends: a program's private working directories go with every failed run.

A case folder may hold a file "open": it names a known fault by which runs
leave outputs behind. Such runs are listed but do not fail the sweep.

A case folder may hold a folder "beside": the swept program then runs as a
copy placed in a private folder with the files of "beside", so the programs
it looks for beside itself are those (its data folder is --data). Their
environment names the build's
program folder in ALLOC_SWEEP_BIN, so a stand-in can hand over to the real
program without the failure setting (and the sweep fails only the swept
program's allocations).
"""
import argparse
import concurrent.futures
import errno
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

DENSE_UNTIL = 24
LAST_ONES = 3
OOM_TEXT = b"Fatal error: out of memory\n"
TIME_LIMIT = 120


def base_env(bin_dir, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
    env.update({"SOURCE_DATE_EPOCH": "946684800", "TZ": "UTC", "LC_ALL": "C", "HOME": work,
                "PATH": bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")})
    return env


def run_program(argv, **kwargs):
    """subprocess.run, tried again while the program file is busy: a copy
    just made may still be open in a child that another thread forked."""
    for attempt in range(100):
        try:
            return subprocess.run(argv, **kwargs)
        except OSError as e:
            if e.errno != errno.ETXTBSY or attempt == 99:
                raise
            time.sleep(0.02)


def snapshot(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


class case_sweep:
    def __init__(self, bin_dir, data_dir, case):
        self.bin_dir = bin_dir
        self.data_dir = data_dir
        self.moved = False
        self.case = case
        self.name = os.path.basename(case)
        self.open_note = None
        if os.path.exists(os.path.join(case, "open")):
            with open(os.path.join(case, "open"), encoding="utf-8") as f:
                self.open_note = f.read().strip()
        self.failures = []
        self.known = []
        self.runs = 0
        self.tried = set()

    def prepare(self, top):
        """Copies the inputs into `top`/prepared, runs the set-up lines and
        returns the swept command."""
        prepared = os.path.join(top, "prepared")
        os.mkdir(prepared)
        for n in os.listdir(self.case):
            if n not in ("cmd", "open", "beside"):
                shutil.copy(os.path.join(self.case, n), prepared)
        with open(os.path.join(self.case, "cmd"), encoding="utf-8") as f:
            lines = [l for l in f.read().splitlines() if l.strip() and not l.lstrip().startswith("#")]
        env = base_env(self.bin_dir, prepared)
        for line in lines[:-1]:
            p = subprocess.run(shlex.split(line), cwd=prepared, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIME_LIMIT)
            if p.returncode != 0:
                raise RuntimeError("set-up '%s' failed: %s" % (line, p.stdout.decode("latin-1")))
        argv = shlex.split(lines[-1])
        beside = os.path.join(self.case, "beside")
        if os.path.isdir(beside):
            own_bin = os.path.join(top, "bin")
            shutil.copytree(beside, own_bin)
            program = shutil.which(argv[0], path=self.bin_dir)
            if program is None:
                raise RuntimeError("no program %s in %s" % (argv[0], self.bin_dir))
            shutil.copy(program, own_bin)
            for n in os.listdir(own_bin):
                os.chmod(os.path.join(own_bin, n), 0o755)
            argv[0] = os.path.join(own_bin, os.path.basename(program))
            self.moved = True
        return prepared, argv

    def run(self, top, prepared, before, argv, n):
        """Runs with allocation n failing; returns whether it failed."""
        self.runs += 1
        self.tried.add(n)
        work = os.path.join(top, "run%d" % self.runs)
        shutil.copytree(prepared, work)
        tmp = os.path.join(top, "tmp%d" % self.runs)
        os.mkdir(tmp)
        env = base_env(self.bin_dir, work)
        env.update({"MORV4_MEM_FAIL": str(n), "TMPDIR": tmp, "ALLOC_SWEEP_BIN": self.bin_dir})
        if self.moved:
            env["MORV4DATA"] = self.data_dir
        try:
            p = run_program(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self.failures.append("allocation %d: no end within %d s" % (n, TIME_LIMIT))
            return True
        after = snapshot(work)
        temporaries = sorted(os.listdir(tmp))
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
        if ("mem: allocation %d failed on purpose" % n).encode() not in p.stderr:
            return False
        problems = []
        if p.returncode != 1:
            problems.append("exit code %d" % p.returncode)
        if not p.stdout.endswith(OOM_TEXT):
            problems.append("output ends %r" % p.stdout[-60:])
        changed = sorted(k for k in before if after.get(k) != before[k])
        if changed:
            problems.append("inputs changed or removed: " + " ".join(changed))
        left = sorted(k for k in after if k not in before)
        if temporaries:
            problems.append("left in TMPDIR: " + " ".join(temporaries))
        if problems:
            self.failures.append("allocation %d: %s" % (n, "; ".join(problems)))
        if left:
            text = "allocation %d: left %s" % (n, " ".join(left))
            (self.known if self.open_note else self.failures).append(text)
        return True

    def sweep(self):
        with tempfile.TemporaryDirectory(prefix="alloc-") as top:
            prepared, argv = self.prepare(top)
            before = snapshot(prepared)
            n, last_failed = 1, 0
            while self.run(top, prepared, before, argv, n):
                last_failed = n
                n = n + 1 if n < DENSE_UNTIL else n + n // 6
            # The last allocation lies in [last_failed, n).
            lo, hi = last_failed, n
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if self.run(top, prepared, before, argv, mid):
                    lo = mid
                else:
                    hi = mid
            for k in range(max(lo - LAST_ONES + 1, 1), lo):
                if k not in self.tried:
                    self.run(top, prepared, before, argv, k)
            return lo


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--cases", required=True)
    ap.add_argument("--data", default="", help="the build's data folder, for programs run as copies")
    args = ap.parse_args()
    cases = sorted(os.path.join(os.path.abspath(args.cases), c) for c in os.listdir(args.cases)
                   if os.path.exists(os.path.join(args.cases, c, "cmd")))
    sweeps = [case_sweep(os.path.abspath(args.bin), os.path.abspath(args.data), c) for c in cases]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        totals = list(pool.map(lambda s: s.sweep(), sweeps))
    failed = 0
    for s, total in zip(sweeps, totals):
        print("%s: %d allocations, %d runs" % (s.name, total, s.runs))
        if s.known:
            print("  known, open: " + s.open_note)
        for k in s.known:
            print("  known: " + k)
        for f in s.failures:
            print("  FAILED " + f)
        if s.failures or total == 0:
            failed += 1
    print("%d passed, %d failed" % (len(sweeps) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
