"""Messages at the tray icon on the desktop's real tray hosts. On a D-Bus tray host (LXQt's
panel, StatusNotifierItem) Qt hands the message to the desktop's notification service:
a service of the test's own on the same private session bus gets each as a Notify call,
title and Russian text intact, with the information sign's urgency and the program's time; once
the icon is removed a message is refused. On an X11 tray (trayer, XEmbed) Qt shows a
balloon window of its own at the icon."""

import json
import os
import subprocess

from dbus_tray_test import DBusTraySession
from e2e_support import check, run_test, wait_until

STALE = "Данные в эфире устарели: city99999.txt (нет в ленте)"
FRESH = "Данные в эфире снова свежие"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with the dbus and gi modules


class Driver:
    """The tray icon of tray_message_main, spoken to over its input and output."""

    def __init__(self, session, program, env):
        self.proc = session.spawn([program], env=env, piped=True)

    def line(self):
        return self.proc.stdout.readline().decode().strip()

    def expect(self, answer, what):
        got = self.line()
        check(got == answer, "%s: the tray said %r, not %r (ended with %s)" % (what, got, answer, self.proc.poll()))

    def ask(self, line, answer):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        self.expect(answer, line)

    def show(self, title, text, answer="shown 1"):
        self.ask(title + "\t" + text, answer)


def notify_calls(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def start_notification_service(s):
    record = os.path.join(s.artefacts, "notify-calls.jsonl")
    if os.path.exists(record):
        os.remove(record)
    service = s.spawn([SYSTEM_PYTHON, os.path.join(os.path.dirname(__file__), "notification_service.py"),
                       s.bus, record], env=s.base_env(), piped=True)
    ready = service.stdout.readline().decode().strip()
    check(ready == "ready", "the notification service did not start: %r" % ready)
    return record


def on_dbus_host(program, data_dir, artefacts):
    with DBusTraySession(program, data_dir, artefacts, "tray_message_dbus") as s:
        s.start_x()
        s.start_bus()
        s.start_panel()
        record = start_notification_service(s)
        tray = Driver(s, program, s.base_env())
        tray.expect("added", "the add")
        items = wait_until(lambda: (lambda v: v if "StatusNotifierItem" in v else None)(
            s.watcher_property("RegisteredStatusNotifierItems")), 15)
        check(items, "the icon was not registered with the panel as a StatusNotifierItem")

        for number, text in enumerate([STALE, FRESH], start=1):
            tray.show("Korvalen", text)
            check(wait_until(lambda: len(notify_calls(record)) == number or None, 10),
                  "message %d reached the notification service %d times" % (number, len(notify_calls(record))))
        calls = notify_calls(record)
        for call, text in zip(calls, [STALE, FRESH]):
            check(call["summary"] == "Korvalen", "the title arrived as %r" % call["summary"])
            check(call["body"] == text, "the text arrived as %r, not %r" % (call["body"], text))
            check(call["app_icon"] == "dialog-information", "the sign arrived as %r" % call["app_icon"])
            check(call["expire_timeout"] == 10000, "shown for %d ms, not 10 s" % call["expire_timeout"])
            # Qt gives the information sign the low urgency.
            check(call["hints"].get("urgency") == 0, "urgency %r, not the information's 0" % call["hints"])

        tray.ask("remove", "removed")
        tray.show("Korvalen", FRESH, "shown 0")


def on_x11_tray(program, data_dir, artefacts):
    with DBusTraySession(program, data_dir, artefacts, "tray_message_x11") as s:
        s.start_x()
        s.start_bus()  # a session bus without a D-Bus tray host: Qt takes the X11 tray
        s.start_tray_host()
        env = s.base_env()
        tray = Driver(s, program, env)
        tray.expect("added", "the add")

        def windows():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(tray.proc.pid)],
                                    env=env, capture_output=True, text=True)
            return set(result.stdout.split())
        before = windows()
        tray.show("Korvalen", STALE)
        balloon = wait_until(lambda: windows() - before or None, 10)
        check(balloon, "no balloon window came up at the X11 tray")
        s.screenshot("balloon")
        # trayer sits at the top right of the 800 x 600 screen; the balloon points at it.
        x, y, w, h = s.geometry(balloon.pop())
        check(x + w > 600 and y < 150, "the balloon is at %s, away from the tray" % ((x, y, w, h),))


def body(argv):
    program, data_dir, artefacts = argv
    on_dbus_host(program, data_dir, artefacts)
    on_x11_tray(program, data_dir, artefacts)


if __name__ == "__main__":
    run_test(body)
