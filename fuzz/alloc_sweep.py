#!/usr/bin/env python3
"""Fails a program's allocations one at a time and checks how each run ends;
with --signals, ends the runs by signals at chosen moments instead.

Every case folder under --cases holds a file "cmd" and the case's input
files. "cmd" holds commands, one per line ('#' lines are comments, the first
says what the case shows); words are split like a shell's, but no shell
runs, and the first word is a program of the build or on PATH. Every line
but the last prepares the inputs (scramtool, say) and runs once; the last
is the command swept. --case NAME sweeps that case folder alone.

A first run with MORV4_MEM_COUNT set counts the program's allocations, T.
Then the swept command runs with MORV4_MEM_FAIL=N, each time in a fresh
copy of the prepared folder. A run whose allocation N failed must print
"Fatal error: out of memory" as its last output, end with exit code 1,
leave no file that was not there before and change none that was. Every
allocation from 1 to T is failed once when T is at most EVERY_UP_TO; a
larger case has every allocation up to EVERY_UP_TO failed, SAMPLES more
spread over the rest (one in each of SAMPLES equal strides, at an offset
that moves on by a prime step from stride to stride, so the points fall on
every position of a stride), and the last LAST_ONES, since a program's last
steps (its completion line, after its outputs are in place) are where a
failure is most easily mishandled. --part K --parts P runs every P-th of
those allocations from the K-th on (0 <= K < P), so a large case is swept
by several short tests.

With --signals the runs have MORV4_MEM_SIGNAL=N:S instead: signal S is
raised at allocation N, at MOMENTS_PER_SIGNAL moments per signal spread
evenly over 1..T, each run ended by one of SIGNALS in turn. Each such run
must end by that very signal, leave no new file (but those the case's file
"signal_keeps" names, one a line: a listing a failed run keeps) and change
none.

Every run has a TMPDIR of its own, which must be empty again when the run
ends: a program's private working directories go with every failed run.

A case folder may hold a file "open": it names a known fault by which runs
leave outputs behind. Such runs are listed but do not fail the sweep.

A case folder may hold a folder "beside": the swept program then runs as a
copy placed in a private folder with the files of "beside", so the programs
it looks for beside itself are those (its data folder is --data). Their
environment names the build's program folder in ALLOC_SWEEP_BIN, so a
stand-in can hand over to the real program without the settings (and the
sweep fails or signals only the swept program).
"""
import argparse
import concurrent.futures
import errno
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

EVERY_UP_TO = 1700
SAMPLES = 300
SAMPLE_STEP = 7919
LAST_ONES = 3
MOMENTS_PER_SIGNAL = 2
JOBS = 2
OOM_TEXT = b"Fatal error: out of memory\n"
TIME_LIMIT = 120
# Signals that end a program and can be caught. Those a sanitizer takes for
# itself (SIGSEGV, SIGBUS, SIGFPE) are left out.
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
           signal.SIGXFSZ, signal.SIGXCPU, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
           signal.SIGVTALRM, signal.SIGPROF, signal.SIGABRT, signal.SIGILL, signal.SIGTRAP,
           signal.SIGSYS, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX]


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


def sample_points(total):
    """The allocations failed once the last one, `total`, is known."""
    if total <= EVERY_UP_TO:
        return list(range(1, total + 1))
    points = set(range(1, EVERY_UP_TO + 1))
    stride = max((total - EVERY_UP_TO) / SAMPLES, 1.0)
    offset = 0
    for k in range(SAMPLES):
        start = EVERY_UP_TO + 1 + int(k * stride)
        width = max(int((k + 1) * stride) - int(k * stride), 1)
        offset = (offset + SAMPLE_STEP) % width
        points.add(min(start + offset, total))
    points.update(range(max(total - LAST_ONES + 1, 1), total + 1))
    return sorted(points)


def signal_moments(total):
    """(allocation, signal) pairs spread over a run of `total` allocations."""
    count = MOMENTS_PER_SIGNAL * len(SIGNALS)
    return [(1 + (total - 1) * k // max(count - 1, 1), SIGNALS[k % len(SIGNALS)])
            for k in range(count)]


class case_sweep:
    def __init__(self, bin_dir, data_dir, case, signals):
        self.bin_dir = bin_dir
        self.data_dir = data_dir
        self.signals = signals
        self.moved = False
        self.case = case
        self.name = os.path.basename(case)
        self.open_note = None
        if os.path.exists(os.path.join(case, "open")):
            with open(os.path.join(case, "open"), encoding="utf-8") as f:
                self.open_note = f.read().strip()
        self.keeps = set()
        if os.path.exists(os.path.join(case, "signal_keeps")):
            with open(os.path.join(case, "signal_keeps"), encoding="utf-8") as f:
                self.keeps = {l.strip() for l in f if l.strip()}
        self.failures = []
        self.known = []
        self.runs = 0
        self.lock = threading.Lock()

    def prepare(self, top):
        """Copies the inputs into `top`/prepared, runs the set-up lines and
        returns the swept command."""
        prepared = os.path.join(top, "prepared")
        os.mkdir(prepared)
        for n in os.listdir(self.case):
            if n not in ("cmd", "open", "beside", "signal_keeps"):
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

    def note(self, problem, known=False):
        with self.lock:
            (self.known if known else self.failures).append(problem)

    def run(self, top, prepared, before, argv, n, sig=None):
        """Runs with allocation n failing (or signal `sig` raised there);
        returns whether the run met it."""
        with self.lock:
            self.runs += 1
            number = self.runs
        work = os.path.join(top, "run%d" % number)
        shutil.copytree(prepared, work)
        tmp = os.path.join(top, "tmp%d" % number)
        os.mkdir(tmp)
        env = base_env(self.bin_dir, work)
        env.update({"TMPDIR": tmp, "ALLOC_SWEEP_BIN": self.bin_dir})
        if sig is None:
            env["MORV4_MEM_FAIL"] = str(n)
        else:
            env["MORV4_MEM_SIGNAL"] = "%d:%d" % (n, sig)
        if self.moved:
            env["MORV4DATA"] = self.data_dir
        what = "allocation %d" % n if sig is None else "%s at allocation %d" % (
            signal.Signals(sig).name, n)
        try:
            p = run_program(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self.note("%s: no end within %d s" % (what, TIME_LIMIT))
            return True
        after = snapshot(work)
        temporaries = sorted(os.listdir(tmp))
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
        problems = []
        if sig is None:
            if ("mem: allocation %d failed on purpose" % n).encode() not in p.stderr:
                return False
            if p.returncode != 1:
                problems.append("exit code %d" % p.returncode)
            if not p.stdout.endswith(OOM_TEXT):
                problems.append("output ends %r" % p.stdout[-60:])
            keeps = set()
        else:
            if p.returncode >= 0:
                return False
            if p.returncode != -sig:
                problems.append("ended by signal %d" % -p.returncode)
            keeps = self.keeps
        changed = sorted(k for k in before if after.get(k) != before[k])
        if changed:
            problems.append("inputs changed or removed: " + " ".join(changed))
        left = sorted(k for k in after if k not in before and k not in keeps)
        if temporaries:
            problems.append("left in TMPDIR: " + " ".join(temporaries))
        if problems:
            self.note("%s: %s" % (what, "; ".join(problems)))
        if left:
            self.note("%s: left %s" % (what, " ".join(left)), known=bool(self.open_note))
        return True

    def count(self, top, prepared, argv):
        """The number of allocations of a run that meets no failure."""
        work = os.path.join(top, "count")
        shutil.copytree(prepared, work)
        env = base_env(self.bin_dir, work)
        env.update({"MORV4_MEM_COUNT": "1", "TMPDIR": top, "ALLOC_SWEEP_BIN": self.bin_dir})
        if self.moved:
            env["MORV4DATA"] = self.data_dir
        p = run_program(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        shutil.rmtree(work, ignore_errors=True)
        counts = re.findall(rb"mem: (\d+) allocations", p.stderr)
        return int(counts[-1]) if counts else 0

    def sweep(self, pool, part, parts):
        with tempfile.TemporaryDirectory(prefix="alloc-") as top:
            prepared, argv = self.prepare(top)
            before = snapshot(prepared)
            total = self.count(top, prepared, argv)
            if self.signals:
                plan = signal_moments(total) if total > 0 else []
            else:
                plan = [(k, None) for k in sample_points(total)][part::parts]
            met = list(pool.map(lambda m: self.run(top, prepared, before, argv, m[0], m[1]), plan))
            if plan and not any(met):
                self.note("no run met its allocation of %d counted" % total)
            return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--cases", required=True)
    ap.add_argument("--case", help="sweep this case folder alone")
    ap.add_argument("--data", default="", help="the build's data folder, for programs run as copies")
    ap.add_argument("--signals", action="store_true",
                    help="end the runs by signals instead of failed allocations")
    ap.add_argument("--part", type=int, default=0)
    ap.add_argument("--parts", type=int, default=1)
    args = ap.parse_args()
    names = [args.case] if args.case else sorted(os.listdir(args.cases))
    cases = [os.path.join(os.path.abspath(args.cases), c) for c in names
             if os.path.exists(os.path.join(args.cases, c, "cmd"))]
    signals = SIGNALS if args.signals else []
    sweeps = [case_sweep(os.path.abspath(args.bin), os.path.abspath(args.data), c, signals)
              for c in cases]
    with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        totals = [s.sweep(pool, args.part, args.parts) for s in sweeps]
    failed = 0
    for s, total in zip(sweeps, totals):
        print("%s: %d allocations, %d runs" % (s.name, total, s.runs))
        if s.known:
            print("  known, open: " + s.open_note)
        for k in sorted(s.known):
            print("  known: " + k)
        for f in sorted(s.failures):
            print("  FAILED " + f)
        if s.failures or total == 0:
            failed += 1
    print("%d passed, %d failed" % (len(sweeps) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
