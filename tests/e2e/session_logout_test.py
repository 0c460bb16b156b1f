"""The end of the desktop session with a real session manager (the X session management
protocol over ICE): the program registers with it, a checkpoint during the session (whose
commit-data request Qt passes on to the program) leaves it running, and at the end of the
session ("save yourself" with shutdown, then "die") it ends the orderly way: code 0, icon
gone, no city file left half-written."""

import os
import queue
import subprocess
import threading

from e2e_support import Session, check, run_test, wait_until


class SessionManager:
    """The test peer: commands go in on its input, what it saw comes out line by line."""

    def __init__(self, s, program):
        self.proc = s.spawn([program], env=s.base_env(with_display=False), piped=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        first = self.next(10)
        check(first and first.startswith("SESSION_MANAGER="), "the session manager did not start: %r" % first)
        self.address = first.split("=", 1)[1]

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.decode().rstrip("\n"))
        self.lines.put(None)

    def next(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def expect(self, wanted, timeout, what):
        """Waits for a line starting with `wanted`, passing over the others; returns it.
        The client's connection closing first is a failure at once: nothing more can come."""
        while True:
            line = self.next(timeout)
            check(line is not None, "%s: the session manager saw no %r, only %s" % (what, wanted, self.seen))
            self.seen.append(line)
            if line.startswith(wanted):
                return line
            check(line != "closed", "%s: the program closed its session before %r: %s" % (what, wanted, self.seen))

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()


def icon_window(s):
    windows = s.program_windows()
    return windows[0] if len(windows) == 1 else None


def body(argv):
    program, data_dir, artefacts, manager_program = argv
    with Session(program, data_dir, artefacts, "session_logout") as s:
        s.start_x()
        s.start_tray_host()
        url = s.start_feed_server()
        s.write_profile(url, [213, 2], run=True, period=1)
        manager = SessionManager(s, manager_program)

        env = s.base_env()
        env["XDG_CONFIG_HOME"] = s.config_home
        env["SESSION_MANAGER"] = manager.address
        proc = s.spawn([program], env=env, log_name="korvalen.log")
        manager.expect("registered", 30, "start-up")
        # The session's own first save of a new client: no reason to end.
        manager.expect("save-done 1", 30, "the first save")
        check(wait_until(lambda: icon_window(s), 15), "no tray icon")
        expected = ["city2.txt", "city213.txt"]
        check(wait_until(lambda: s.city_files() == expected or None, 15), "no city files: %s" % s.city_files())
        published = {name: open(os.path.join(s.folder, name), "rb").read() for name in expected}

        # The desktop's checkpoint saves global data too, so Qt asks the program to commit
        # its data: that is no reason to end. A program that quit on it would not answer
        # the next save; its connection would close instead.
        manager.send("checkpoint")
        manager.expect("save-done 1", 30, "the checkpoint")
        manager.send("save-only")
        manager.expect("save-done 1", 30, "the save after the checkpoint")
        check(proc.poll() is None, "a save during the session ended the program (code %s)" % proc.poll())

        # The end of the session: save yourself with shutdown, then die.
        manager.send("save")
        manager.expect("save-done", 30, "the save at the end of the session")
        manager.send("die")
        try:
            code = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "the end of the session ended the program with code %s, expected 0" % code)
        manager.expect("closed", 10, "the end of the session")
        check(wait_until(lambda: not s.program_windows(), 10), "the icon stayed after the program ended")

        check(s.city_files() == expected, "city files after the end: %s" % s.city_files())
        for name in expected:
            with open(os.path.join(s.folder, name), "rb") as f:
                check(f.read() == published[name], "%s changed or was cut at the end" % name)


if __name__ == "__main__":
    run_test(body)
