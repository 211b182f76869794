#!/usr/bin/env python3
"""The program of a test pane: prints a marker line, runs the command given
(the shell, in the pane's terminal), writes its process id and then its
exit status (negative: the signal that ended it) into the files named, and
stays, so the pane keeps the last screen and the terminal's modes as the
command left them."""
import os
import subprocess
import sys
import time

MARKER = "[pane] before the command"


def main():
    status_file, pid_file = sys.argv[1], sys.argv[2]
    print(MARKER, flush=True)
    child = subprocess.Popen(sys.argv[3:])
    with open(pid_file + ".tmp", "w") as f:
        f.write(str(child.pid))
    os.replace(pid_file + ".tmp", pid_file)
    code = child.wait()
    with open(status_file + ".tmp", "w") as f:
        f.write(str(code))
    os.replace(status_file + ".tmp", status_file)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
