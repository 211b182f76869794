#!/usr/bin/env python3
"""Runs one end-to-end case folder against the built programs.

A case folder holds:
  cmd          the commands, one per line; '#' lines are comments (the first
               says what the case shows). The first word is a program of the
               build (bin/) or on PATH; words are split like a shell's, but
               no shell runs. A line "stdin <file>" feeds that file to the
               next command.
  expected/transcript
               for every command: "$ " and the command, its standard output,
               its standard error (each line marked "stderr: ") and
               "[exit N]".
  expected/files/<name>
               files the commands must leave in the working folder, compared
               byte for byte.
  expected/files/<name>.plain
               a scrambled PLA file <name> the commands must leave, compared
               as plain text: the built scramtool descrambles <name> (its
               header dropped) and the text must equal <name>.plain. Every
               expected file ending in ".plain" is read this way.
  expected/absent
               names, one per line, that must not exist afterwards.
  anything else: input files, copied into a fresh working folder.

The run has SOURCE_DATE_EPOCH and TZ fixed and MORV4DEV unset. The working
folder's path is shown as "<work>" in the transcript. With E2E_UPDATE=1 the
transcript and the files already under expected/files are rewritten. With
--keep DIR the working folder as the commands left it, and the transcript as
DIR/.transcript, are copied to DIR (tests/snapshot.sh).
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile


def build_env(bin_dir, work):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORV4")}
    env.update({
        "SOURCE_DATE_EPOCH": "946684800",
        "TZ": "UTC",
        "LC_ALL": "C",
        "HOME": work,
        "PATH": bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
    })
    return env


def descramble(bin_dir, path, env):
    """The plain text of scrambled PLA file `path`, and an error or None."""
    p = subprocess.run([os.path.join(bin_dir, "scramtool"), "-d", path, "-"],
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60)
    if p.returncode != 0:
        return b"", "scramtool failed: " + p.stderr.decode("latin-1").strip()
    return p.stdout, None


def run_case(bin_dir, case, keep=None):
    expected_dir = os.path.join(case, "expected")
    update = os.environ.get("E2E_UPDATE") == "1"
    with tempfile.TemporaryDirectory(prefix="e2e-") as work:
        for name in os.listdir(case):
            if name in ("cmd", "expected"):
                continue
            src = os.path.join(case, name)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(work, name))
            else:
                shutil.copy(src, os.path.join(work, name))
        env = build_env(bin_dir, work)
        transcript = []
        stdin_file = None
        with open(os.path.join(case, "cmd"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        for line in lines:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            words = shlex.split(line)
            if words[0] == "stdin":
                stdin_file = os.path.join(work, words[1])
                continue
            prog = os.path.join(bin_dir, words[0])
            argv = [prog if os.path.exists(prog) else words[0]] + words[1:]
            stdin = open(stdin_file, "rb") if stdin_file else subprocess.DEVNULL
            try:
                p = subprocess.run(argv, cwd=work, env=env, stdin=stdin,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=300)
            finally:
                if stdin_file:
                    stdin.close()
                stdin_file = None
            out = p.stdout.decode("latin-1").replace(work, "<work>")
            err = p.stderr.decode("latin-1").replace(work, "<work>")
            transcript.append("$ " + line.strip() + "\n")
            transcript.append(out)
            if out and not out.endswith("\n"):
                transcript.append("\n")
            for e in err.splitlines():
                transcript.append("stderr: " + e + "\n")
            transcript.append("[exit %d]\n" % p.returncode)
        got = "".join(transcript)
        if keep:
            shutil.copytree(work, keep, symlinks=True)
            with open(os.path.join(keep, ".transcript"), "w", encoding="latin-1") as f:
                f.write(got)

        failures = []
        tpath = os.path.join(expected_dir, "transcript")
        if update:
            os.makedirs(expected_dir, exist_ok=True)
            with open(tpath, "w", encoding="latin-1") as f:
                f.write(got)
        else:
            want = open(tpath, encoding="latin-1").read() if os.path.exists(tpath) else None
            if want != got:
                failures.append("transcript differs:\n--- expected\n%s\n--- got\n%s" % (want, got))

        files_dir = os.path.join(expected_dir, "files")
        if os.path.isdir(files_dir):
            for root, _, names in os.walk(files_dir):
                for name in names:
                    want_path = os.path.join(root, name)
                    rel = os.path.relpath(want_path, files_dir)
                    plain = rel.endswith(".plain")
                    if plain:
                        rel = rel[:-len(".plain")]
                    got_path = os.path.join(work, rel)
                    if not os.path.exists(got_path):
                        failures.append("missing output file " + rel)
                        continue
                    if plain:
                        got_bytes, error = descramble(bin_dir, got_path, env)
                        if error:
                            failures.append("file %s: %s" % (rel, error))
                            continue
                    else:
                        got_bytes = open(got_path, "rb").read()
                    if update:
                        open(want_path, "wb").write(got_bytes)
                    elif open(want_path, "rb").read() != got_bytes:
                        failures.append("file %s differs:\n--- got\n%s" %
                                        (rel, got_bytes.decode("latin-1")))
        absent = os.path.join(expected_dir, "absent")
        if os.path.exists(absent):
            for name in open(absent).read().split():
                if os.path.exists(os.path.join(work, name)):
                    failures.append("file %s must not exist" % name)
        return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--case", required=True)
    ap.add_argument("--keep", help="copy the working folder and the transcript here")
    a = ap.parse_args()
    failures = run_case(os.path.abspath(a.bin), os.path.abspath(a.case), a.keep)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
