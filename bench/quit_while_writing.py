#!/usr/bin/env python3
"""How long the program takes to end after SIGTERM while it writes 100,000 city files
(the target is 1 s), over several runs of the end-to-end scenario:
    bench/quit_while_writing.py build/release/app/korvalen [RUNS]
Run it as root (each run takes a network namespace of its own) on a quiet machine."""

import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import enter_private_network  # noqa: E402
from sigterm_while_writing_test import quit_while_writing  # noqa: E402

TARGET = 1.0


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    enter_private_network()
    with tempfile.TemporaryDirectory(prefix="korvalen-quit-bench.") as artefacts:
        times = [quit_while_writing(program, data_dir, artefacts) for _ in range(runs)]
    print("SIGTERM to end while writing, %d runs: median %.2f s, worst %.2f s (target %.1f s: %s)"
          % (runs, statistics.median(times), max(times), TARGET,
             "met" if max(times) <= TARGET else "NOT met"))


if __name__ == "__main__":
    main()
