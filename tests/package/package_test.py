#!/usr/bin/env python3
"""The Debian package from end to end, as a station's engineer meets it: build it,
check it with lintian, desktop-file-validate and appstreamcli, install it with apt,
run what it installed (korvalen-feed on the sample feed; korvalen headless on a
loopback feed in a private network namespace, with a profile and state of its own,
until its first city file; --version, --help and --status with each exit code), then
purge it and check that nothing of it is left under /usr.

Needs root (it installs into /usr). Usage: package_test.py [--keep-installed]"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SAMPLE_FEED = os.path.join(ROOT, "data", "sample-feed.xml")
DESKTOP_ID = "com.tarnwick.Korvalen"
CITIES = [213, 2, 54]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def step(text):
    print("-- " + text, flush=True)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL, **kwargs)


def wait_until(predicate, timeout, step_s=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step_s)


def installed():
    result = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "korvalen"])
    return result.returncode == 0 and result.stdout == "installed"


def purge():
    result = run(["apt-get", "purge", "-y", "-q", "korvalen"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    check(result.returncode == 0, "apt-get purge failed:\n" + result.stdout + result.stderr)


# --- building and checking the package ----------------------------------------------

def build_package():
    step("scripts/package")
    started = time.monotonic()
    result = subprocess.run([os.path.join(ROOT, "scripts", "package")], stdout=subprocess.PIPE, text=True)
    check(result.returncode == 0, "scripts/package failed with %d" % result.returncode)
    deb = result.stdout.strip().splitlines()[-1]
    check(os.path.isfile(deb) and deb.endswith(".deb"), "scripts/package did not end with a .deb path: %r" % deb)
    print("   built %s in %.0f s" % (deb, time.monotonic() - started))
    return deb


def check_package(deb):
    step("package contents")
    listing = run(["dpkg-deb", "-c", deb]).stdout
    print(listing, end="")
    print("   size: %d bytes (installed size %s KiB)" % (
        os.path.getsize(deb), run(["dpkg-deb", "-f", deb, "Installed-Size"]).stdout.strip()))
    files = [line.split()[-1].lstrip(".") for line in listing.splitlines() if not line.startswith("d")]
    for expected in ["/usr/bin/korvalen", "/usr/bin/korvalen-feed",
                     "/usr/share/applications/%s.desktop" % DESKTOP_ID,
                     "/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID,
                     "/usr/share/icons/hicolor/scalable/apps/korvalen.svg",
                     "/usr/share/man/man1/korvalen.1.gz", "/usr/share/man/man1/korvalen-feed.1.gz",
                     "/usr/share/doc/korvalen/copyright", "/usr/share/doc/korvalen/changelog.gz"]:
        check(expected in files, "the package lacks " + expected)
    check(run(["dpkg-deb", "-f", deb, "Recommends"]).stdout.find("qt6-wayland") >= 0, "qt6-wayland is not recommended")
    dbgsym = [n for n in os.listdir(os.path.dirname(deb)) if n.startswith("korvalen-dbgsym_")]
    check(dbgsym, "no -dbgsym package beside the .deb")

    step("lintian")
    result = run(["lintian", "--info", "--display-info", deb])
    report = result.stdout + result.stderr
    print(report if report.strip() else "   (no tags)", end="" if report.endswith("\n") else "\n")
    with open(os.path.join(os.path.dirname(deb), "lintian.txt"), "w") as f:
        f.write(report)
    errors = [line for line in report.splitlines() if line.startswith("E:")]
    check(not errors, "lintian reports errors:\n" + "\n".join(errors))


# --- the installed programs ----------------------------------------------------------

def check_installed_files():
    step("desktop-file-validate, appstreamcli validate --no-net, man")
    result = run(["desktop-file-validate", "/usr/share/applications/%s.desktop" % DESKTOP_ID])
    check(result.returncode == 0 and not result.stdout.strip(), "desktop-file-validate: " + result.stdout + result.stderr)
    result = run(["appstreamcli", "validate", "--no-net", "/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID])
    check(result.returncode == 0, "appstreamcli validate: " + result.stdout + result.stderr)
    for page in ["korvalen", "korvalen-feed"]:
        result = run(["man", "-w", page])
        check(result.returncode == 0 and result.stdout.strip() == "/usr/share/man/man1/%s.1.gz" % page,
              "man -w %s: %s" % (page, result.stdout + result.stderr))
    for program in ["/usr/bin/korvalen", "/usr/bin/korvalen-feed"]:
        sections = run(["readelf", "-S", "--wide", program]).stdout
        check(".symtab" not in sections and ".debug_info" not in sections, program + " is not stripped")


def check_feed_tool(work):
    step("korvalen-feed on the sample feed")
    result = run(["korvalen-feed", "--help"])
    check(result.returncode == 0 and result.stdout.startswith("usage: korvalen-feed") and not result.stderr,
          "korvalen-feed --help: %d %r %r" % (result.returncode, result.stdout, result.stderr))
    result = run(["korvalen-feed", "--bogus"])
    check(result.returncode == 2 and result.stderr.startswith("usage: korvalen-feed") and not result.stdout,
          "korvalen-feed usage error: %d %r" % (result.returncode, result.stderr))
    out = os.path.join(work, "feed-tool")
    os.makedirs(out)
    result = run(["/usr/bin/korvalen-feed", SAMPLE_FEED, out] + [str(c) for c in CITIES])
    check(result.returncode == 0, "korvalen-feed failed: " + result.stderr)
    check(sorted(os.listdir(out)) == sorted("city%d.txt" % c for c in CITIES), "korvalen-feed wrote %s" % os.listdir(out))


class Program:
    """The installed korvalen, headless, in a network namespace of its own with a loopback
    feed server inside it: its single-instance lock (an abstract socket) and its network
    meet no other Korvalen on this machine."""

    def __init__(self, work, name, request_path, run_on):
        self.home = os.path.join(work, name)
        self.config = os.path.join(self.home, "config")
        self.state = os.path.join(self.home, "state")
        self.folder = os.path.join(self.home, "out")
        os.makedirs(os.path.join(self.config, "Tarnwick"))
        os.makedirs(self.folder)
        port = 8000 + os.getpid() % 1000
        lines = ["[Settings]", "Request=http://127.0.0.1:%d/%s" % (port, request_path), "Folder=" + self.folder,
                 "Run=%d" % int(run_on), "PeriodInMin=1", "CityCnt=%d" % len(CITIES)]
        lines += ["City%d=%d" % (i, c) for i, c in enumerate(CITIES)]
        with open(os.path.join(self.config, "Tarnwick", "Korvalen.conf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.server_pid_file = os.path.join(self.home, "server.pid")
        script = (
            "set -e; ip link set lo up; "
            "python3 -m http.server --bind 127.0.0.1 %d --directory %s >/dev/null 2>&1 & echo $! > %s; "
            "for i in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/%d) 2>/dev/null && break; sleep 0.1; done; "
            "exec /usr/bin/korvalen" % (port, os.path.dirname(SAMPLE_FEED), self.server_pid_file, port))
        self.log = open(os.path.join(self.home, "korvalen.log"), "wb")
        # The namespace's first process becomes korvalen itself (exec), so its pid is ours.
        self.proc = subprocess.Popen(["unshare", "--net", "bash", "-c", script], env=self.env(),
                                     stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=self.config, XDG_STATE_HOME=self.state)
        return env

    def inside(self, args):
        """Runs a command in the program's namespace, beside it."""
        return run(["nsenter", "--net=/proc/%d/ns/net" % self.proc.pid] + args, env=self.env())

    def status_record(self):
        try:
            with open(os.path.join(self.state, "Korvalen", "status.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_for_state(self, state, timeout=30, success=False):
        record = wait_until(lambda: (r := self.status_record()) and r["state"] == state
                            and (r["last_success"] or not success) and r, timeout)
        check(record, "the status record never said %r: %r\n%s" % (state, self.status_record(), self.log_text()))
        return record

    def status(self):
        # Beside the running program in its namespace, where its lock is; once it has
        # ended there is no namespace left, and --status needs none.
        if self.proc.poll() is None:
            result = self.inside(["korvalen", "--status"])
        else:
            result = run(["korvalen", "--status"], env=self.env())
        return result.returncode, result.stdout

    def log_text(self):
        with open(os.path.join(self.home, "korvalen.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            with open(self.server_pid_file) as f:
                os.kill(int(f.read()), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        self.log.close()


def expect_status(program, code, verdict):
    result_code, text = program.status()
    check(result_code == code and text.startswith(verdict),
          "korvalen --status gave %d, expected %d (%s):\n%s" % (result_code, code, verdict, text))
    print("   --status %d: %s" % (result_code, text.splitlines()[0]))


def check_resident_program(work):
    step("korvalen headless on a loopback feed")
    program = Program(work, "fresh", "sample-feed.xml", run_on=True)
    try:
        expected = sorted("city%d.txt" % c for c in CITIES)
        check(wait_until(lambda: sorted(os.listdir(program.folder)) == expected, 60),
              "no city files: %s\n%s" % (os.listdir(program.folder), program.log_text()))
        record = program.wait_for_state("running", success=True)
        check(record["pid"] == program.proc.pid and record["last_success"] and record["version"] == "1.0.0",
              "status record: %r" % record)
        check(all(c["published"] for c in record["cities"]), "cities not published per the record: %r" % record)
        expect_status(program, 0, "KORVALEN OK - running")

        # Answered beside the running instance, in its namespace: no lock taken, no second start.
        result = program.inside(["korvalen", "--version"])
        check(result.returncode == 0 and result.stdout == "korvalen 1.0.0\n", "--version: %r" % (result,))
        result = program.inside(["korvalen", "--help"])
        check(result.returncode == 0 and result.stdout.startswith("Usage: korvalen [options]"), "--help: %r" % (result,))
        result = program.inside(["korvalen", "--bogus"])
        check(result.returncode == 2 and "Usage: korvalen" in result.stderr, "usage error: %r" % (result,))
        check(program.proc.poll() is None, "the running program ended")
        check(program.status_record() == record, "the answers changed the status record")

        program.stop()
        check(program.proc.returncode == 0, "SIGTERM ended korvalen with %s" % program.proc.returncode)
        expect_status(program, 3, "KORVALEN UNKNOWN - not running")
    finally:
        program.stop()

    step("korvalen with a feed that fails, and with acquisition off")
    failing = Program(work, "error", "no-such-feed.xml", run_on=True)
    stopped = Program(work, "stopped", "sample-feed.xml", run_on=False)
    try:
        record = failing.wait_for_state("error")
        check(record["last_error"] and not record["last_success"], "the error: %r" % record)
        expect_status(failing, 2, "KORVALEN CRITICAL - the last acquisition failed")
        stopped.wait_for_state("stopped")
        expect_status(stopped, 1, "KORVALEN WARNING - acquisition stopped by the operator")
    finally:
        failing.stop()
        stopped.stop()


def check_purged(files):
    step("apt-get purge")
    purge()
    left = [f for f in files if f.startswith("/usr/") and os.path.lexists(f) and not os.path.isdir(f)]
    check(not left, "left under /usr after the purge: %s" % left)
    found = run(["find", "/usr", "-path", "/usr/local", "-prune", "-o",
                 "(", "-iname", "*korvalen*", "-o", "-iname", DESKTOP_ID + "*", ")", "-print"]).stdout.split()
    check(not found, "left under /usr after the purge: %s" % found)


def main():
    if os.geteuid() != 0:
        print("SKIPPED: the package test installs into /usr and needs root")
        return 0
    started = time.monotonic()
    try:
        deb = build_package()
        check_package(deb)
        if installed():
            purge()
        step("apt-get install " + deb)
        result = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", deb],
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        check(result.returncode == 0, "apt-get install failed:\n" + result.stdout + result.stderr)
        files = run(["dpkg", "-L", "korvalen"]).stdout.split()
        with tempfile.TemporaryDirectory(prefix="korvalen-package-") as work:
            check_installed_files()
            check_feed_tool(work)
            check_resident_program(work)
        check_purged(files)
    except Failure as failure:
        print("FAILED: %s" % failure)
        if installed():
            purge()
        return 1
    print("PASSED (%.0f s)" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
