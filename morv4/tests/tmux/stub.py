#!/usr/bin/env python3
"""Stands in for a tool of the suite or an outside program in the shell's
tmux tests. Installed under the program's name (harness.py does that), it

  - appends one JSON line to $STUB_DIR/calls.log: its name, its argument
    vector, its working folder and the text of every @file argument;
  - with a file $STUB_DIR/<name>/read_stdin, records what it reads on its
    standard input too;
  - copies the files under $STUB_DIR/<name>/files/ into its working folder;
  - prints $STUB_DIR/<name>/stdout when there is one;
  - with $STUB_DIR/<name>/wait, waits until a signal ends it;
  - with $STUB_DIR/<name>/kill, ends by the signal of that number;
  - ends with the exit code in $STUB_DIR/<name>/exit (0 without one).
It records too whether its output is a terminal and the TERM it got.
"""
import json
import os
import shutil
import signal
import sys
import time


def main():
    name = os.path.basename(sys.argv[0])
    case = os.environ["STUB_DIR"]
    record = {"name": name, "argv": sys.argv[1:], "cwd": os.getcwd(), "files": {},
              "tty": os.isatty(1), "term": os.environ.get("TERM")}
    for arg in sys.argv[1:]:
        if arg.startswith("@"):
            try:
                with open(arg[1:], encoding="latin-1") as f:
                    record["files"][arg[1:]] = f.read()
            except OSError:
                record["files"][arg[1:]] = None
    own = os.path.join(case, name)
    if os.path.exists(os.path.join(own, "read_stdin")):
        record["stdin"] = sys.stdin.buffer.read().decode("latin-1")
    with open(os.path.join(case, "calls.log"), "a", encoding="utf-8") as log:
        log.write(json.dumps(record) + "\n")
    files = os.path.join(own, "files")
    if os.path.isdir(files):
        for entry in os.listdir(files):
            shutil.copy(os.path.join(files, entry), entry)
    out = os.path.join(own, "stdout")
    if os.path.exists(out):
        with open(out, encoding="latin-1") as f:
            sys.stdout.write(f.read())
        sys.stdout.flush()
    if os.path.exists(os.path.join(own, "kill")):
        with open(os.path.join(own, "kill")) as f:
            os.kill(os.getpid(), int(f.read()))
    if os.path.exists(os.path.join(own, "wait")):
        while True:
            time.sleep(60)
    code = 0
    if os.path.exists(os.path.join(own, "exit")):
        with open(os.path.join(own, "exit")) as f:
            code = int(f.read().strip() or "0")
    return code


if __name__ == "__main__":
    sys.exit(main())
