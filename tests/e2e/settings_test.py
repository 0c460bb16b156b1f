"""The settings command through the tray menu on a private X server with a real tray
host: "Настройки..." downloads the feed when there is none and opens the dialog
"Настройки" with the feed's cities; OK saves the profile without a restart; switching the
proxy on asks for a restart, and the program ends with code 1 and comes back as exactly
one new instance that downloads through the saved proxy."""

import os
import sys
import time

from e2e_support import PROXY, Session, check, free_port, lock_holder, process_state, run_test, wait_until

DOWNLOAD_DONE = "obtain XML data from Yandex site SUCCESSFULLY"


def write_profile(s, request, proxy_port):
    """The profile without ProxyUse, StartWithSystem or Run lines, so that a save shows."""
    folder = os.path.join(s.config_home, "Tarnwick")
    os.makedirs(folder, exist_ok=True)
    lines = ["[Settings]", "Request=" + request, "Folder=" + s.folder, "PeriodInMin=10",
             "ProxyIP=127.0.0.1", "ProxyPort=%d" % proxy_port, "CityCnt=2", "City0=213", "City1=2"]
    with open(os.path.join(folder, "Korvalen.conf"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def profile(s):
    values = {}
    with open(os.path.join(s.config_home, "Tarnwick", "Korvalen.conf"), encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


def icon_window(s):
    windows = s.program_windows()
    return windows[0] if len(windows) == 1 else None


def open_settings(s, icon):
    s.xdotool("mousemove", "--window", icon, "8", "12", "click", "3")
    check(wait_until(lambda: len(s.program_windows()) > 1, 5), "the right click opened no menu")
    time.sleep(0.3)
    s.xdotool("key", "Up", "Up", "Up", "Return")  # past Exit and Status to "Настройки..."
    dialog = wait_until(lambda: s.xdotool("search", "--onlyvisible", "--name", "^Настройки$"), 10)
    check(dialog, "the settings dialog did not appear")
    s.xdotool("windowactivate", "--sync", dialog[0])
    s.xdotool("windowfocus", "--sync", dialog[0])
    time.sleep(0.5)  # let it paint
    return dialog[0]


def closed(s, window):
    return window not in s.xdotool("search", "--onlyvisible", "--name", "^Настройки$")


def body(argv):
    program, data_dir, artefacts = argv
    with Session(program, data_dir, artefacts, "settings") as s:
        s.start_x()
        url = s.start_feed_server()
        proxy_port = free_port()
        proxy_log = os.path.join(s.root, "proxy.log")
        s.spawn([sys.executable, "-c", PROXY, str(proxy_port), os.path.join(data_dir, "sample-feed.xml"),
                 proxy_log], env=s.base_env(with_display=False))
        write_profile(s, url, proxy_port)
        s.start_tray_host()
        first = s.start_program()
        icon = wait_until(lambda: icon_window(s), 15)
        check(icon, "no tray icon (program %s):\n%s" % (
            "running" if first.poll() is None else "ended with %s" % first.poll(), s.log_text()))

        # 1. No feed yet: the command downloads it, then the dialog lists its cities.
        dialog = open_settings(s, icon)
        s.screenshot("01-settings-dialog")
        check(s.log_text().count(DOWNLOAD_DONE) == 1, "no download before the dialog:\n" + s.log_text())
        check(not os.path.exists(proxy_log), "the download went through the proxy while it is off")
        s.xdotool("key", "Return")  # OK, nothing changed
        check(wait_until(lambda: closed(s, dialog), 5), "OK did not close the dialog")
        # The values reach the file one by one: wait for the whole record.
        expected = {"ProxyUse": "0", "Run": "0", "ProxyPort": str(proxy_port), "CityCnt": "2",
                    "City0": "213", "City1": "2"}
        saved = wait_until(lambda: all(profile(s).get(k) == v for k, v in expected.items()), 5)
        check(saved, "OK did not save the profile: %s" % profile(s))

        # 2. The proxy switched on: warning, the end with code 1, one new instance.
        dialog = open_settings(s, icon)
        # The program answered the menu again: OK did not end it.
        check(first.poll() is None, "the program ended after OK without a restart field changed")
        check(s.city_files() == [], "OK started acquisition: %s" % s.city_files())
        check(s.log_text().count(DOWNLOAD_DONE) == 1, "the feed was downloaded again for the dialog")
        s.xdotool("key", "Tab", "space")  # from the URL box to "Использовать прокси:"
        time.sleep(0.3)
        s.screenshot("02-proxy-switched-on")
        s.xdotool("key", "Return")
        check(wait_until(lambda: closed(s, dialog), 5), "OK did not close the dialog")
        box = wait_until(lambda: s.xdotool("search", "--onlyvisible", "--name", "^Korvalen$"), 5)
        check(box, "no restart warning; profile: %s" % profile(s))
        time.sleep(0.3)
        s.screenshot("03-restart-warning")
        check(first.poll() is None, "the program ended before the warning was closed")
        check(profile(s).get("ProxyUse") == "1", "the proxy setting was not saved before the restart")
        s.xdotool("windowfocus", "--sync", box[0])
        s.xdotool("key", "Return")
        try:
            code = first.wait(timeout=10)
        except Exception:
            code = None
        check(code == 1, "exit code before the restart: %s, expected 1" % code)

        # Every start the program made before it ended is this test's child now, even
        # one that ended at once as a refused second instance.
        started = s.adopted()
        check(len(started) == 1, "instances started by the restart: %s" % started)
        check(process_state(started[0]) not in (None, "Z"), "the new instance ended")
        check(wait_until(lambda: lock_holder() == started[0] or process_state(started[0]) == "Z", 30)
              and lock_holder() == started[0], "the new instance did not take the lock")
        others = started

        icon = wait_until(lambda: icon_window(s), 15)
        check(icon, "the new instance shows no tray icon")
        s.xdotool("mousemove", "--window", icon, "8", "12", "click", "--repeat", "2", "--delay", "80", "1")
        files = wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15)
        check(files, "the new instance wrote no city files: %s" % s.city_files())
        with open(proxy_log) as f:
            requests = f.read().splitlines()
        check(requests and requests[-1].startswith("GET " + url + " HTTP/1.0"),
              "the new instance did not download through the saved proxy: %s" % requests)
        s.screenshot("04-restarted-running")

        os.kill(others[0], 15)
        check(wait_until(lambda: process_state(others[0]) == "Z", 10), "the new instance did not end on SIGTERM")
        _, status = os.waitpid(others[0], 0)
        check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
              "SIGTERM ended the new instance with status %#x" % status)


if __name__ == "__main__":
    run_test(body)
