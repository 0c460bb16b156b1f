"""`korvalen --status` on a real run, as monitoring would call it: fresh at first, also
with the wall clock stepped back or forward (libfaketime); CRITICAL, naming the cities
and why, once a configured city has gone two periods without a new file; CRITICAL when
the program is stopped with SIGSTOP and two periods pass on the boot clock (a time
namespace), whatever the wall clock says.

Argument after the usual three: the case, "missing_and_blocked" (region 777 is not in
the feed, city2.txt is a directory) or "empty_feed" (a valid, empty isolation-info)."""

import json
import os
import signal
import subprocess
import sys

from e2e_support import Session, check, run_test, wait_until

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
TWO_PERIODS = 120  # seconds, with a period of one minute

CASES = {
    "missing_and_blocked": {
        "cities": [213, 2, 54, 777],
        "feed": None,
        "published": "city213.txt",
        "verdict": "KORVALEN CRITICAL - stale data on air: city2.txt (rename failing: Is a directory), "
                   "city777.txt (not in the feed)",
    },
    "empty_feed": {
        "cities": [213, 2],
        "feed": "<isolation-info/>\n",
        "published": None,
        "verdict": "KORVALEN CRITICAL - stale data on air: city213.txt (not in the feed), "
                   "city2.txt (not in the feed)",
    },
}


def status(s, wall_step=None, boot_ahead=0):
    """Runs `korvalen --status` as the same user; `wall_step` a libfaketime offset of the
    wall clock alone ("-5h"), `boot_ahead` seconds added to the boot clock."""
    env = s.base_env(with_display=False)
    if wall_step:
        env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME=wall_step, FAKETIME_DONT_FAKE_MONOTONIC="1")
        # A sanitizer build refuses to start when another library is preloaded before its
        # runtime; libfaketime only wraps the clock calls, which it may.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    args = [s.program, "--status"]
    if boot_ahead:
        args = ["unshare", "--time", "--boottime", str(boot_ahead), "--monotonic", str(boot_ahead)] + args
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout


def record(s):
    try:
        with open(os.path.join(s.root, "state", "Korvalen", "status.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def body(argv):
    program, data_dir, artefacts, case_name = argv
    case = CASES[case_name]
    with Session(program, data_dir, artefacts, "status_" + case_name) as s:
        if case["feed"] is not None:
            s.data_dir = os.path.join(s.root, "feed")
            os.makedirs(s.data_dir)
            with open(os.path.join(s.data_dir, "sample-feed.xml"), "w") as f:
                f.write(case["feed"])
        url = s.start_feed_server()
        if 2 in case["cities"] and case["published"]:
            os.makedirs(os.path.join(s.folder, "city2.txt", "held"))
        s.write_profile(url, case["cities"], run=True, period=1)
        proc = s.start_program(with_display=False)
        check(wait_until(lambda: (record(s) or {}).get("last_success"), 20),
              "no successful acquisition: %s" % record(s))
        if case["published"]:
            check(case["published"] in s.city_files(), "nothing published: %s" % s.city_files())

        # Fresh, judged on the boot clock: a wall clock stepped either way changes nothing.
        for step in (None, "-5h", "+5h"):
            code, text = status(s, wall_step=step)
            check(code == 0 and text.startswith("KORVALEN OK - running"),
                  "fresh with the wall clock %s: %d %s" % (step or "as it is", code, text))

        # Two periods on, the acquisitions still succeed, but a city's file is stale.
        def critical():
            code, text = status(s)
            return (code, text) if code == 2 else None
        seen = wait_until(critical, TWO_PERIODS + 60, step=1)
        check(seen, "never CRITICAL: %s" % (status(s),))
        first_line = seen[1].splitlines()[0]
        check(first_line == case["verdict"], "verdict: %r\n%s" % (first_line, seen[1]))
        check(proc.poll() is None, "the program ended")

        # Stopped dead: its record no longer changes, and two periods on the boot clock
        # make it CRITICAL, with the wall clock stepped back as well.
        os.kill(proc.pid, signal.SIGSTOP)
        code, text = status(s, wall_step="-5h", boot_ahead=TWO_PERIODS + 70)
        check(code == 2 and "has not written its status for" in text.splitlines()[0],
              "a stopped program: %d %s" % (code, text))
        os.kill(proc.pid, signal.SIGCONT)
        proc.terminate()
        check(proc.wait(timeout=10) == 0, "SIGTERM did not end it orderly")


if __name__ == "__main__":
    run_test(body)
