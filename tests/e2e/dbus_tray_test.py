"""The program on a D-Bus tray host (the StatusNotifierItem protocol): LXQt's panel with
only its status notifier plugin, under a private X server and a private session bus,
driven with xdotool and watched with dbus-monitor. A single click does nothing; the
panel's own menu (read over D-Bus) shows the items enabled by state and its "Старт"
starts acquisition, "Стоп" stops it; a double click starts it; so do two Activate calls
sent quickly over D-Bus; a ContextMenu call over D-Bus gets its reply at once and opens the
program's own menu at the position it names, far from the pointer, and that menu's "Стоп"
stops acquisition; SIGTERM ends the program with 0."""

import os
import subprocess

from e2e_support import Session, check, run_test, wait_until

PANEL_CONF = """[General]
__userfile__=true
panels=panel1

[panel1]
alignment=-1
hidable=false
iconSize=22
lineCount=1
lockPanel=true
panelSize=32
plugins=statusnotifier
position=Top
width=100
width-percent=true

[statusnotifier]
type=statusnotifier
"""
SNI = "org.kde.StatusNotifierItem"
WATCHER = "org.kde.StatusNotifierWatcher"
GREY = (188, 188, 188)
GREEN = (3, 219, 43)
MENU_BACKGROUND_LIMIT = 235  # menu text is darker than this; the menu's face is lighter


class DBusTraySession(Session):
    """A Session whose processes share a private session bus and run on X11 (xcb)."""

    bus = None

    def base_env(self, with_display=True):
        env = super().base_env(with_display)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def start_bus(self):
        # A socket file, not an abstract address: a program in its own network
        # namespace still reaches it.
        path = os.path.join(self.root, "bus")
        self.spawn(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                    "--address=unix:path=" + path], env=self.base_env())
        self.bus = "unix:path=" + path
        check(wait_until(lambda: self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.GetId") is not None, 10),
              "the private session bus did not come up")

    def call(self, dest, path, method, *args):
        """The printed reply of a method call on the private bus, or None on failure."""
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                                 "--dest=" + dest, path, method, *args],
                                env=self.base_env(), capture_output=True, text=True)
        return result.stdout if result.returncode == 0 else None

    def watcher_property(self, name):
        return self.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                         "string:" + WATCHER, "string:" + name) or ""

    def start_panel(self, log_name="lxqt-panel.log"):
        config = os.path.join(self.root, "panel-config")
        os.makedirs(os.path.join(config, "lxqt"), exist_ok=True)
        with open(os.path.join(config, "lxqt", "panel.conf"), "w") as f:
            f.write(PANEL_CONF)
        env = self.base_env()
        env["XDG_CONFIG_HOME"] = config
        proc = self.spawn(["lxqt-panel"], env=env, log_name=log_name)
        check(wait_until(lambda: "boolean true" in self.watcher_property("IsStatusNotifierHostRegistered"), 15),
              "lxqt-panel registered no StatusNotifier host")
        return proc

    def start_monitor(self):
        self.spawn(["dbus-monitor", "--session",
                    "type='method_call',interface='%s'" % SNI,
                    "type='method_call',interface='com.canonical.dbusmenu'",
                    "type='signal',interface='%s'" % SNI], env=self.base_env(), log_name="dbus-monitor.log")
        # dbus-monitor says when it is listening: its own NameAcquired/NameLost lines.
        check(wait_until(lambda: "NameLost" in self.log_text("dbus-monitor.log"), 10),
              "dbus-monitor did not start")

    def calls(self, member):
        """How many calls or signals named `member` the monitor has seen."""
        return sum(1 for line in self.log_text("dbus-monitor.log").splitlines()
                   if line.startswith(("method call", "signal")) and line.endswith("member=" + member))

    def acquisitions(self):
        return self.log_text().count("Korvalen::SaveCityInfo #213\n")

    def clear_city_files(self):
        for name in self.city_files():
            os.remove(os.path.join(self.folder, name))


def icon_box(s, name):
    """The box of the only thing the panel draws: the program's icon (the rest is black)."""
    picture = s.screenshot(name)
    xs, ys = [], []
    for y in range(0, 32):
        for x in range(0, 200):
            if sum(picture.pixel(x, y)) > 180:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def icon_colour_share(s, box, colour, name):
    return s.screenshot(name).share_near(box, colour)


def menu_rows(picture, box):
    """(centre y, enabled) of the menu's text rows, top to bottom: dark text is enabled,
    grey text disabled. A row is a run of lines holding text-coloured pixels; the
    separator and the border are too thin to count."""
    x0, y0, w, h = box
    rows, current = [], []
    for y in range(y0 + 2, y0 + h - 1):
        inside = y < y0 + h - 2  # one line past the last closes an open row
        darkest = min(sum(picture.pixel(x, y)) // 3 for x in range(x0 + 2, x0 + w - 2)) if inside else 255
        if darkest < MENU_BACKGROUND_LIMIT:
            current.append((y, darkest))
        elif current:
            if len(current) >= 5:
                rows.append(((current[0][0] + current[-1][0]) // 2, min(v for _, v in current) < 80))
            current = []
    return rows


def open_menu(s, centre, name):
    """Right click on the icon; the panel shows the menu it read over D-Bus."""
    known = set(s.xdotool("search", "--onlyvisible", "--class", "lxqt-panel"))
    shown = s.calls("AboutToShow")
    s.xdotool("mousemove", str(centre[0]), str(centre[1]), "click", "3")

    def new_window():
        for w in s.xdotool("search", "--onlyvisible", "--class", "lxqt-panel"):
            if w not in known:
                return w
        return None
    menu = wait_until(new_window, 10)
    check(menu, "the right click opened no menu")
    check(wait_until(lambda: s.calls("AboutToShow") > shown, 5), "the panel did not ask for the menu over D-Bus")
    box = s.geometry(menu)
    rows = wait_until(lambda: (lambda r: r if len(r) == 5 else None)(menu_rows(s.screenshot(name), box)), 5)
    check(rows, "the menu does not show five items")
    return menu, box, rows


def choose(s, menu, box, rows, index):
    events = s.calls("Event")
    s.xdotool("mousemove", str(box[0] + 30), str(rows[index][0]), "click", "1")
    check(wait_until(lambda: s.calls("Event") > events, 5), "the chosen item was not sent over D-Bus")
    check(wait_until(lambda: menu not in s.xdotool("search", "--onlyvisible", "--class", "lxqt-panel"), 5),
          "the menu stayed open")


def menu_at_host_position(s, box, service, at):
    """A host's ContextMenu(x, y) call: the program opens its own menu at (x, y), or as
    near as keeps it on the 800 x 600 screen, whereever the pointer is; its "Стоп" works."""
    s.xdotool("mousemove", "700", "550")
    pointer = s.xdotool("getmouselocation", "--shell")
    check("X=700" in pointer and "Y=550" in pointer, "the pointer did not move: %s" % pointer)
    known = set(s.program_windows())
    # The reply comes while the menu is open: the program does not wait for a choice.
    check(s.call(service, "/StatusNotifierItem", SNI + ".ContextMenu", "int32:%d" % at[0], "int32:%d" % at[1])
          is not None, "ContextMenu over D-Bus got no reply")
    menu = wait_until(lambda: next((w for w in s.program_windows() if w not in known), None), 10)
    check(menu, "ContextMenu opened no menu")
    mbox = s.geometry(menu)
    expected = (min(at[0], 800 - mbox[2]), min(at[1], 600 - mbox[3]))
    check(abs(mbox[0] - expected[0]) <= 2 and abs(mbox[1] - expected[1]) <= 2,
          "the menu opened at %s, not at the host's position %s (pointer at 700, 550)" % (mbox[:2], at))
    rows = wait_until(lambda: (lambda r: r if len(r) == 5 else None)(menu_rows(s.screenshot("06-own-menu"), mbox)), 5)
    check(rows, "the program's menu does not show five items")
    check([enabled for _, enabled in rows] == [False, True, False, True, True],
          "own menu while running: %s, expected Stop, Status and Exit enabled" % rows)
    s.xdotool("mousemove", str(mbox[0] + 30), str(rows[1][0]), "click", "1")  # "Стоп"
    check(wait_until(lambda: menu not in s.program_windows(), 5), "the menu stayed open")
    check(wait_until(lambda: icon_colour_share(s, box, GREY, "07-stopped") > 0.3 or None, 10),
          "the own menu's Стоп did not turn the icon grey")


def body(argv):
    program, data_dir, artefacts = argv
    with DBusTraySession(program, data_dir, artefacts, "dbus_tray") as s:
        s.start_x()
        s.start_bus()
        s.start_panel()
        s.start_monitor()
        url = s.start_feed_server()
        s.write_profile(url, [213, 2], run=False)
        proc = s.start_program()

        items = wait_until(lambda: (lambda v: v if "StatusNotifierItem" in v else None)(
            s.watcher_property("RegisteredStatusNotifierItems")), 15)
        check(items, "the program registered no StatusNotifierItem (ended with %s)" % proc.poll())
        box = wait_until(lambda: icon_box(s, "01-icon"), 10)
        check(box, "the panel shows no icon")
        check(icon_colour_share(s, box, GREY, "01-icon") > 0.3, "the icon is not grey")
        centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)

        # A single click: the panel activates the item once; nothing starts. What would
        # show a start is the next tick's acquisition, so the menu opened after it must
        # still offer "Старт" and no download may have happened by then.
        s.xdotool("mousemove", str(centre[0]), str(centre[1]), "click", "1")
        check(wait_until(lambda: s.calls("Activate") == 1, 5), "the single click sent no Activate")
        menu, mbox, rows = open_menu(s, centre, "02-menu-stopped")
        check([enabled for _, enabled in rows] == [True, False, True, True, True],
              "menu after a single click: %s, expected Start, Settings, Status, Exit enabled" % rows)
        check(s.acquisitions() == 0 and s.city_files() == [], "a single click started acquisition")

        choose(s, menu, mbox, rows, 0)  # "Старт"
        check(wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15),
              "the menu's Старт wrote no city files: %s" % s.city_files())
        check(wait_until(lambda: icon_colour_share(s, box, GREEN, "03-running") > 0.3 or None, 10),
              "the icon did not turn green")
        check(s.acquisitions() == 1, "Старт ran %d acquisitions" % s.acquisitions())

        def stop(name):
            menu, mbox, rows = open_menu(s, centre, name)
            check([enabled for _, enabled in rows] == [False, True, False, True, True],
                  "menu while running: %s, expected Stop, Status and Exit enabled" % rows)
            choose(s, menu, mbox, rows, 1)  # "Стоп"
            check(wait_until(lambda: icon_colour_share(s, box, GREY, name + "-stopped") > 0.3 or None, 10),
                  "Стоп did not turn the icon grey")
            s.clear_city_files()

        stop("04-menu-running")
        activations = s.calls("Activate")
        s.xdotool("mousemove", str(centre[0]), str(centre[1]), "click", "--repeat", "2", "--delay", "80", "1")
        check(wait_until(lambda: s.calls("Activate") == activations + 2, 5),
              "the double click did not reach the program as two Activate calls")
        check(wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15),
              "the double click started no acquisition")
        check(s.acquisitions() == 2, "after the double click: %d acquisitions" % s.acquisitions())

        stop("05-menu-running")
        service = items.split('"')[1].split("/")[0]
        for _ in range(2):
            check(s.call(service, "/StatusNotifierItem", SNI + ".Activate", "int32:0", "int32:0") is not None,
                  "Activate over D-Bus failed")
        check(wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15),
              "two quick Activate calls started no acquisition")
        check(s.acquisitions() == 3, "after two Activate calls: %d acquisitions" % s.acquisitions())

        menu_at_host_position(s, box, service, (150, 300))

        # The panel's menu opens the status window too.
        menu, mbox, rows = open_menu(s, centre, "08-menu-for-status")
        choose(s, menu, mbox, rows, 3)  # "Состояние..."
        check(wait_until(lambda: s.xdotool("search", "--onlyvisible", "--name", "^Состояние$"), 10),
              "the panel's Состояние... opened no status window")
        s.screenshot("09-status-window")

        proc.terminate()
        try:
            code = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "SIGTERM ended the program with %s" % code)


if __name__ == "__main__":
    run_test(body)
