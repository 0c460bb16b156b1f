#!/usr/bin/env python3
"""korvalen-feed.exe under Wine writes the very files the Linux korvalen-feed writes.

For a table of feeds and time zones, both tools turn the same feed into city files in
folders of their own; the files must match byte for byte (UTF-16 LE with its mark, CR LF),
the exit codes must match, and a broken feed must end both with 1 and no file written.

usage: feed_parity_test.py LINUX_TOOL WINDOWS_TOOL WINE_RUN DATA_DIR
"""
import os
import subprocess
import sys
import tempfile

LINUX_TOOL, WINDOWS_TOOL, WINE_RUN, DATA = sys.argv[1:5]

# Dates on the edges a time zone moves across: the turn of a day, of a month, of a year,
# and a leap day; a title with characters XML must escape and a line break.
EDGES = """<?xml version="1.0" encoding="UTF-8"?>
<isolation-info>
  <index region-id="7" region-title="Край &quot;Север&quot; &amp; &lt;Юг&gt;" date="2021-01-01T01:30:00+03:00" level="3.1" description="Строка&#10;вторая">
    <hourly-history>
      <hourly date="2020-12-31T23:59:00+03:00" level="2.5"/>
      <hourly date="2020-02-29T02:00:00+03:00" level="0.0"/>
    </hourly-history>
    <daily-history>
      <daily date="2020-03-01T00:00:00+03:00" level="3.0" level-before-isolation="1.2" level-diff="1.8"/>
      <daily date="bad-date" level="4.4"/>
    </daily-history>
  </index>
  <index region-id="-5" region-title="Минус" date="2020-06-30T21:00:00+03:00" level="1"/>
  <index region-id="2147483647" region-title="Край" date="1999-12-31T22:59:59+03:00"/>
</isolation-info>
"""

FEEDS = [  # name, bytes, region ids, exit code both must give
    ("sample", open(os.path.join(DATA, "sample-feed.xml"), "rb").read(), ["213", "2", "54", "999"], 0),
    ("edges", EDGES.encode(), ["7", "-5", "2147483647"], 0),
    ("not_utf8", EDGES.encode().replace("Минус".encode(), b"\xcc\xe8\xed\xf3\xf1"), ["7"], 1),
    ("cut_short", EDGES.encode()[:400], ["7"], 1),
    ("empty", b"", ["7"], 1),
    ("not_xml", b"this is no feed\n", ["7"], 1),
]
ZONES = ["UTC", "Asia/Kolkata", "Pacific/Kiritimati", "America/St_Johns", "Pacific/Pago_Pago"]


PREFIX = None  # a Wine prefix of this test's own, so that ending its server ends no other test's


def run(command, zone):
    env = dict(os.environ, TZ=zone, WINEPREFIX=PREFIX)
    done = subprocess.run(command, env=env, capture_output=True, timeout=120)
    return done.returncode, done.stderr.decode(errors="replace")


def files_of(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def main():
    failures = []
    cases = 0
    global PREFIX
    with tempfile.TemporaryDirectory() as work:
        PREFIX = os.path.join(work, "wine")
        for zone in ZONES:
            # Wine's server keeps the zone it started with: a server of its own for each.
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), capture_output=True)
            for name, feed, regions, expected in FEEDS:
                cases += 1
                case = f"{name} in {zone}"
                base = os.path.join(work, zone.replace("/", "_"), name)
                feed_path = os.path.join(base, "feed.xml")
                # Output folders outside the ANSI code page, as on an operator's machine.
                linux_out, windows_out = os.path.join(base, "титры-linux"), os.path.join(base, "титры-windows")
                for folder in (linux_out, windows_out):
                    os.makedirs(folder)
                with open(feed_path, "wb") as f:
                    f.write(feed)
                linux_code, linux_err = run([LINUX_TOOL, feed_path, linux_out, *regions], zone)
                windows_code, windows_err = run([WINE_RUN, WINDOWS_TOOL, feed_path, windows_out, *regions], zone)
                linux_files, windows_files = files_of(linux_out), files_of(windows_out)
                if (linux_code, windows_code) != (expected, expected):
                    failures.append(f"{case}: exit codes Linux {linux_code}, Windows {windows_code}, "
                                    f"wanted {expected}\n  Linux: {linux_err}\n  Windows: {windows_err}")
                if expected != 0 and (linux_files or windows_files):
                    failures.append(f"{case}: a broken feed left files: {list(linux_files)} {list(windows_files)}")
                if linux_files != windows_files:
                    differ = sorted(n for n in set(linux_files) | set(windows_files)
                                    if linux_files.get(n) != windows_files.get(n))
                    failures.append(f"{case}: files differ: {differ}")
                    for n in differ[:1]:
                        print(f"--- Linux {n}:\n{linux_files.get(n, b'').decode('utf-16', 'replace')}")
                        print(f"--- Windows {n}:\n{windows_files.get(n, b'').decode('utf-16', 'replace')}")
                if expected == 0 and not linux_files:
                    failures.append(f"{case}: no files written at all")
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), capture_output=True)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{cases - len({f.split(':')[0] for f in failures})} passed, {len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
