#!/usr/bin/env python3
"""korvalen.exe, a program of the GUI subsystem, answers --help, --version, --status and a
wrong argument in the console it was started from, with the Linux program's texts and
exit codes.

Each answer is asked for the way a person types it in a console window: a parent with a
console of its own starts the program without handing it any handle (console_parent.exe)
and reads back what appeared in its console. The same answers redirected to a pipe reach
the pipe.

usage: console_answers_test.py LINUX_KORVALEN WINDOWS_KORVALEN CONSOLE_PARENT WINE_RUN
Run inside tests/windows/with-wine-prefix (a Wine prefix and an X display).
"""
import os
import re
import subprocess
import sys
import tempfile

LINUX, WINDOWS, PARENT, WINE_RUN = sys.argv[1:5]

# Argument lists, the Linux state folder holding no status record.
CASES = [["--help"], ["--version"], ["--status"], ["--no-such-option"], ["--version", "--help"]]


def linux_answer(args, state_home):
    env = dict(os.environ, XDG_STATE_HOME=state_home, XDG_RUNTIME_DIR=state_home)
    done = subprocess.run([LINUX] + args, env=env, capture_output=True, timeout=60)
    text = (done.stdout + done.stderr).decode()
    return [line.rstrip() for line in text.splitlines()], done.returncode


def console_answer(args):
    done = subprocess.run([WINE_RUN, PARENT, WINDOWS] + args, capture_output=True, timeout=240)
    lines = done.stdout.decode(errors="replace").splitlines()
    if done.returncode != 0 or not lines or not lines[-1].startswith("exit="):
        raise AssertionError(f"console parent failed ({done.returncode}): {done.stdout!r} {done.stderr!r}")
    text = lines[:-1]
    while text and text[-1] == "":
        text.pop()
    return text, int(lines[-1][len("exit="):])


def local_app_data():
    done = subprocess.run(["wine", "cmd", "/c", "echo %LOCALAPPDATA%"], capture_output=True, timeout=60)
    return done.stdout.decode().strip()


def comparable(lines):
    """Qt's parser offers -? beside -h on Windows, which moves the help's columns; and Qt's
    warnings about Wine's display settings are Wine's, not the answer's."""
    return [" ".join(line.replace("-?, ", "").split()) for line in lines if not line.startswith("qt.qpa.")]


def same_but_status_path(linux_lines, windows_lines, linux_record, windows_record):
    """The status answer names the record's path, which differs by system."""
    return comparable([line.replace(linux_record, windows_record) for line in linux_lines]) == comparable(windows_lines)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as state_home:
        linux_record = os.path.join(state_home, "Korvalen", "status.json")
        for args in CASES:
            want, want_code = linux_answer(args, state_home)
            got, code = console_answer(args)
            if args == ["--status"]:
                found = re.search(r" at (\S+) \(", "\n".join(got))
                windows_record = found.group(1) if found else ""
                expected_dir = local_app_data().replace("\\", "/").lower()
                if not windows_record.replace("\\", "/").lower().startswith(expected_dir + "/korvalen/status.json"):
                    failures.append(f"--status: record {windows_record!r} is not under %LOCALAPPDATA% ({expected_dir})")
                same = same_but_status_path(want, got, linux_record, windows_record)
            else:
                same = comparable(want) == comparable(got)
            if not same or code != want_code:
                failures.append(f"{args}: console showed (exit {code}):\n  " + "\n  ".join(got) +
                                f"\nLinux answers (exit {want_code}):\n  " + "\n  ".join(want))
        piped = subprocess.run([WINE_RUN, WINDOWS, "--version"], capture_output=True, timeout=60)
        want, _ = linux_answer(["--version"], state_home)
        if piped.stdout.decode().splitlines() != want or piped.returncode != 0:
            failures.append(f"--version into a pipe gave {piped.stdout!r}, exit {piped.returncode}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} answers as on Linux")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
