"""Runs the morv4 shell in a detached tmux terminal, as a user would.

A Shell is one run in a fresh folder:
  root/work   the working folder (the case's files are written there)
  root/dev    the folder MORV4DEV names (fixture data files)
  root/bin    stubs under the names of the suite's tools and the outside
              programs (stub.py), first on PATH, so the shell starts no
              real tool (with built_tools, the built programs come next on
              PATH, for the tools that have no stub)
  root/stub   what the stubs do (per program: exit code, files, output)
              and calls.log, where each stub records its call
Its own tmux server (socket in root) holds one pane of the given size that
runs pane.py, which runs morv4 and keeps the pane once morv4 has ended.
Keys go in with send-keys; the screen is read with capture-pane, polled
until it shows what is awaited or a timeout passes (no fixed sleeps).
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Every tool the shell starts and every outside program it looks for.
TOOLS = ["morvc", "tabtrim", "tabspell", "tabrun", "burnmap", "burnrun"]
OUTSIDE = ["tessera", "ovalrun", "chippick", "gatewalk", "lomnet", "plexor",
           "burnport", "chiplist", "ed", "lpr"]
MARKER = "[pane] before the command"


def tmux_missing():
    return shutil.which("tmux") is None


def install_stubs(stub_bin, stub_dir, names, results):
    """Puts stub.py into `stub_bin` under each of `names`, and what each
    stub is to do (results: name -> {"exit", "stdout", "files",
    "read_stdin", "wait", "kill"}) into `stub_dir`."""
    with open(os.path.join(HERE, "stub.py"), encoding="utf-8") as f:
        body = f.read().split("\n", 1)[1]
    for name in names:
        path = os.path.join(stub_bin, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("#!" + sys.executable + "\n" + body)
        os.chmod(path, 0o755)
    for name, result in results.items():
        own = os.path.join(stub_dir, name)
        os.makedirs(os.path.join(own, "files"), exist_ok=True)
        if "exit" in result:
            with open(os.path.join(own, "exit"), "w") as f:
                f.write(str(result["exit"]))
        if "stdout" in result:
            with open(os.path.join(own, "stdout"), "w") as f:
                f.write(result["stdout"])
        if result.get("read_stdin"):
            open(os.path.join(own, "read_stdin"), "w").close()
        if result.get("wait"):
            open(os.path.join(own, "wait"), "w").close()
        if "kill" in result:
            with open(os.path.join(own, "kill"), "w") as f:
                f.write(str(result["kill"]))
        for fname, text in result.get("files", {}).items():
            with open(os.path.join(own, "files", fname), "w", encoding="latin-1") as f:
                f.write(text)


def read_calls(stub_dir):
    """The calls the stubs recorded, in order."""
    path = os.path.join(stub_dir, "calls.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


class Timeout(AssertionError):
    pass


class Shell:
    def __init__(self, bin_dir, args=(), files=None, dev_files=None,
                 stubs=TOOLS + OUTSIDE, stub_results=None, rows=25, cols=80,
                 built_tools=False, more_env=None, dirs=()):
        self.bin_dir = bin_dir
        self.root = tempfile.mkdtemp(prefix="morv4-tmux-")
        self.work = self._dir("work")
        self.dev = self._dir("dev")
        self.stub_bin = self._dir("bin")
        self.stub_dir = self._dir("stub")
        self.socket = os.path.join(self.root, "tmux.sock")
        for name in dirs:
            os.makedirs(os.path.join(self.work, name))
        for name, text in (files or {}).items():
            self.write(name, text)
        for name, text in (dev_files or {}).items():
            with open(os.path.join(self.dev, name), "w", encoding="latin-1") as f:
                f.write(text)
        install_stubs(self.stub_bin, self.stub_dir, stubs, stub_results or {})
        self.status_file = os.path.join(self.root, "status")
        self.pid_file = os.path.join(self.root, "pid")
        # built_tools: the suite's own programs after the stubs on PATH.
        path = [self.stub_bin] + ([bin_dir] if built_tools else []) + ["/usr/bin", "/bin"]
        env = {
            "PATH": os.pathsep.join(path),
            "HOME": self.root,
            "LC_ALL": "C.UTF-8",
            "MORV4DEV": self.dev,
            "STUB_DIR": self.stub_dir,
        }
        # More variables; "{root}" in a value is the run's folder.
        for name, value in (more_env or {}).items():
            env[name] = value.replace("{root}", self.root)
        command = [sys.executable, os.path.join(HERE, "pane.py"), self.status_file,
                   self.pid_file, os.path.join(bin_dir, "morv4"), *args]
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                   "-s", "morv4", "-c", self.work, *command, env=env)

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def _tmux(self, *args, env=None):
        p = subprocess.run(["tmux", "-u", "-S", self.socket, *args], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if p.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (args[0], p.stderr.decode()))
        return p.stdout.decode("utf-8", "replace")

    # ---- the working folder -------------------------------------------------
    def write(self, name, text):
        with open(os.path.join(self.work, name), "w", encoding="latin-1") as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.work, name), encoding="latin-1") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))

    def calls(self):
        return read_calls(self.stub_dir)

    # ---- keys and screen ----------------------------------------------------
    def keys(self, *names):
        """tmux key names: "Escape", "Enter", "M-c", "F1", "C-c", ..."""
        self._tmux("send-keys", "-t", "morv4", *names)

    def type(self, text):
        self._tmux("send-keys", "-t", "morv4", "-l", text)

    def screen(self):
        return self._tmux("capture-pane", "-p", "-t", "morv4").split("\n")

    def flags(self):
        """The terminal modes the pane is in."""
        fmt = "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"
        alt, cursor, keypad, keypad_cursor = self._tmux("display", "-p", "-t", "morv4", fmt).split()
        return {"alternate": alt == "1", "cursor": cursor == "1",
                "keypad": keypad == "1", "keypad_cursor": keypad_cursor == "1"}

    def wait_for(self, test, timeout=10.0):
        """Polls the screen until test(lines) is true (a text: shown on some
        line); returns the lines. Raises Timeout with the last screen."""
        check = test if callable(test) else (lambda lines: any(test in l for l in lines))
        end = time.monotonic() + timeout
        lines = self.screen()
        while not check(lines):
            if time.monotonic() > end:
                raise Timeout("screen never showed %r:\n%s" % (test, "\n".join(lines)))
            time.sleep(0.05)
            lines = self.screen()
        return lines

    # ---- the program ----------------------------------------------------------
    def pid(self, timeout=10.0):
        end = time.monotonic() + timeout
        while not os.path.exists(self.pid_file):
            if time.monotonic() > end:
                raise Timeout("morv4 never started")
            time.sleep(0.02)
        with open(self.pid_file) as f:
            return int(f.read())

    def signal(self, sig=signal.SIGHUP):
        os.kill(self.pid(), sig)

    def wait_exit(self, timeout=10.0):
        """morv4's exit code (negative: the signal that ended it)."""
        end = time.monotonic() + timeout
        while not os.path.exists(self.status_file):
            if time.monotonic() > end:
                raise Timeout("morv4 never ended:\n" + "\n".join(self.screen()))
            time.sleep(0.02)
        with open(self.status_file) as f:
            return int(f.read())

    def close(self):
        try:
            self._tmux("kill-server")
        except (RuntimeError, subprocess.TimeoutExpired):
            pass
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---- What the tests of the shell's screens share ---------------------------

PRESS_F1 = "Press F1 for Help.  Esc or Alt-letter for menu."


def status(lines):
    """The status line of a 25-row screen."""
    return lines[24]


def shows(*texts):
    """A screen test: every text is on some line (a screen being drawn may
    show some of them first)."""
    return lambda lines: all(any(t in l for l in lines) for t in texts)


def gone(text):
    """A screen test: the text is on no line."""
    return lambda lines: not any(text in l for l in lines)


def choose(sh, menu, item, shown):
    """Opens a pull-down by its Alt-letter, waits until it shows `shown`,
    and chooses an item by its letter."""
    sh.keys(menu)
    sh.wait_for(shown)
    sh.keys(item)


def file_exit(sh, unsaved=False):
    """Leaves the shell with File Exit; its exit code. With `unsaved` the
    Exit dialog asks first (the text or the options changed) and is
    answered with Leave."""
    sh.keys("M-f")
    sh.wait_for(" Open...")
    sh.keys("x")
    if unsaved:
        sh.wait_for("the shell anyway?")
        sh.keys("Enter")
    return sh.wait_exit()


def main(test_module):
    """Runs a test module's cases: `--bin DIR` names the built programs;
    exit code 77 (skipped) without tmux."""
    import argparse
    import unittest
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    a, rest = ap.parse_known_args()
    if tmux_missing():
        print("tmux is not installed: the shell's terminal tests are skipped")
        sys.exit(77)
    test_module.BIN = os.path.abspath(a.bin)
    unittest.main(module=test_module, argv=[sys.argv[0]] + rest, verbosity=2)
