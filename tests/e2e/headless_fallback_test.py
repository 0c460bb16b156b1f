"""A display that is named but cannot be opened (DISPLAY naming no X server,
WAYLAND_DISPLAY naming no compositor) means running headless on Qt's offscreen
platform after one debug line, as with no display at all: the city files are still
written from the feed, and SIGTERM ends the program with 0."""

import os

from e2e_support import Session, check, run_test, wait_until

EXPECTED = ["city2.txt", "city213.txt", "city54.txt"]


class NamedDisplaySession(Session):
    """A Session whose program is told of a display that is not there."""

    display_env = {}

    def base_env(self, with_display=True):
        env = super().base_env(with_display=False)
        env.update(self.display_env)
        return env


def free_display_number():
    n = 90
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


def run_case(s, name, display_env):
    for f in s.city_files():
        os.remove(os.path.join(s.folder, f))
    s.display_env = display_env
    log = name + ".log"
    proc = s.start_program(log_name=log)
    check(wait_until(lambda: s.city_files() == EXPECTED or None, 20),
          "%s: no city files: %s (program ended with %s)" % (name, s.city_files(), proc.poll()))
    check(proc.poll() is None, "%s: the program ended" % name)
    proc.terminate()
    code = proc.wait(timeout=10)
    check(code == 0, "%s: SIGTERM ended it with code %s" % (name, code))
    text = s.log_text(log)
    lines = [line for line in text.splitlines() if "running without a tray icon" in line]
    check(len(lines) == 1 and lines[0].startswith("Korvalen - cannot open the display"),
          "%s: expected one line saying the display cannot be opened: %r" % (name, text[:500]))
    check("qt.qpa" not in text and "ould not" not in text,
          "%s: Qt's own platform messages were not replaced by the one line: %r" % (name, text[:500]))


def body(argv):
    program, data_dir, artefacts = argv
    with NamedDisplaySession(program, data_dir, artefacts, "headless_fallback") as s:
        url = s.start_feed_server()
        s.write_profile(url, [213, 2, 54], run=True, period=1)
        run_case(s, "x-display-unreachable", {"DISPLAY": free_display_number()})
        run_case(s, "wayland-without-compositor",
                 {"WAYLAND_DISPLAY": "wayland-korvalen-none", "XDG_RUNTIME_DIR": s.root})


if __name__ == "__main__":
    run_test(body)
