"""The icon on a D-Bus tray host whatever the order in which the host and the program come
up, as at a log-in with autostart: LXQt's panel (a StatusNotifierItem host only) under a
private X server on a private session bus, the program acquiring from its start. For each
order the watcher lists the program's one item, the panel draws it green (running), and a
right click opens the menu with the running state's items enabled. An icon put in place
after the program started says so in one debug line."""

import time

from dbus_tray_test import GREEN, DBusTraySession, icon_box, icon_colour_share, open_menu
from e2e_support import catches_sigterm, check, run_test, wait_until

LATE_LINE = "Korvalen::AddToTray - the icon is in the tray at try "
PANEL_DELAY = 5.0  # seconds between the program's start and the panel's, as at a slow log-in


def panel_first(s):
    s.start_panel()
    return s.start_program(), False


def program_first(s):
    proc = s.start_program()
    started = time.monotonic()
    check(wait_until(lambda: catches_sigterm(proc.pid), 15), "the program did not start")
    # No tray host yet, and the program acquires all the same.
    check(wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15),
          "no city files before the panel came: %s" % s.city_files())
    check(s.watcher_property("RegisteredStatusNotifierItems") == "", "a watcher is there before the panel")
    wait_until(lambda: time.monotonic() - started >= PANEL_DELAY, PANEL_DELAY + 1)
    s.start_panel()
    return proc, True


def panel_restarted(s):
    panel = s.start_panel()
    proc = s.start_program()
    check(wait_until(lambda: item_of(s, proc), 15), "no item before the panel was restarted")
    panel.terminate()
    panel.wait(10)
    check(wait_until(lambda: s.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.NameHasOwner",
                                    "string:org.kde.StatusNotifierWatcher").find("boolean false") >= 0, 10),
          "the watcher outlived the panel")
    s.start_panel(log_name="lxqt-panel-again.log")
    return proc, False


ORDERS = [
    ("panel_first", panel_first),
    ("program_first_panel_5s_later", program_first),
    ("panel_restarted", panel_restarted),
]


def items(s):
    """The object paths the watcher lists, each as service/path."""
    text = s.watcher_property("RegisteredStatusNotifierItems")
    return [part for part in text.split('"') if "/" in part]


def item_of(s, proc):
    """The program's item in the watcher's list: the one whose bus name the program holds."""
    for item in items(s):
        owner = s.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + item.split("/")[0])
        if owner and owner.split()[-1] == str(proc.pid):
            return item
    return None


def check_icon(s, name, proc, late):
    # The host is registered now; the icon follows within about a second.
    check(wait_until(lambda: item_of(s, proc), 5),
          "%s: the watcher lists no item of the program: %s (program ended with %s)"
          % (name, items(s), proc.poll()))
    check(len(items(s)) == 1, "%s: the watcher lists %s, not one item" % (name, items(s)))
    box = wait_until(lambda: icon_box(s, name + "-01-icon"), 10)
    check(box, "%s: the panel shows no icon" % name)
    check(wait_until(lambda: icon_colour_share(s, box, GREEN, name + "-02-running") > 0.3 or None, 5),
          "%s: the icon is not green while the program runs" % name)
    centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)
    menu, _, rows = open_menu(s, centre, name + "-03-menu")
    check([enabled for _, enabled in rows] == [False, True, False, True, True],
          "%s: menu while running: %s, expected Stop, Status and Exit enabled" % (name, rows))
    s.xdotool("key", "Escape")
    check(wait_until(lambda: menu not in s.xdotool("search", "--onlyvisible", "--class", "lxqt-panel"), 5),
          "%s: the menu stayed open" % name)
    lines = s.log_text().count(LATE_LINE)
    check(lines == (1 if late else 0), "%s: %d debug lines about a late icon" % (name, lines))


def body(argv):
    program, data_dir, artefacts = argv
    for name, order in ORDERS:
        with DBusTraySession(program, data_dir, artefacts, "tray_host_order/" + name) as s:
            s.start_x()
            s.start_bus()
            s.start_monitor()
            s.write_profile(s.start_feed_server(), [213, 2], run=True)
            proc, late = order(s)
            check_icon(s, name, proc, late)
            print("%s: passed" % name)


if __name__ == "__main__":
    run_test(body)
