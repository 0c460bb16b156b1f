"""The program under a private X server with a real tray host, driven with the mouse and
keyboard and checked on screenshots: the icon appears once a tray host exists, shows
grey with the tooltip "Korvalen", a double click starts acquisition (green icon, city
files), the menu enables its items by state, and Exit asks and ends with code 1."""

import time

from e2e_support import Session, catches_sigterm, check, run_test, wait_until

GREY = (188, 188, 188)
GREEN = (3, 219, 43)
MENU_BACKGROUND_LIMIT = 235  # menu text is darker than this; the menu's face is lighter


def icon_window(s):
    windows = s.program_windows()
    return windows[0] if len(windows) == 1 else None


def icon_share(s, window, colour, name):
    x, y, w, h = s.geometry(window)
    return s.screenshot(name).share_near((x, y, w, h), colour)


def wait_for_new_window(s, known, kind, timeout=5):
    def found():
        for w in s.program_windows():
            if w not in known and kind in s.window_type(w):
                return w
        return None
    return wait_until(found, timeout)


def tooltip_height(s, icon):
    """Hovers over the icon and returns the height of the tooltip window that opens."""
    s.xdotool("mousemove", "0", "300")
    time.sleep(0.3)
    s.xdotool("mousemove", "--window", icon, "8", "12")
    time.sleep(0.2)
    s.xdotool("mousemove", "--window", icon, "10", "14")
    tip = wait_for_new_window(s, [icon], "TOOLTIP", timeout=6)
    check(tip, "no tooltip opened over the icon")
    return tip, s.geometry(tip)[3]


def menu_item_states(picture, box):
    """Enabled flags of the menu's text rows, top to bottom: dark text is enabled, grey
    text disabled. A row band is a run of rows holding text-coloured pixels; the
    separator and the border are too thin to count."""
    x0, y0, w, h = box
    darkest = []
    for y in range(y0 + 2, y0 + h - 2):
        darkest.append(min(sum(picture.pixel(x, y)) // 3 for x in range(x0 + 2, x0 + w - 2)))
    bands, current = [], []
    for value in darkest + [255]:
        if value < MENU_BACKGROUND_LIMIT:
            current.append(value)
        elif current:
            if len(current) >= 5:
                bands.append(min(current))
            current = []
    return [value < 80 for value in bands]


def open_menu(s, icon, name):
    s.xdotool("mousemove", "--window", icon, "8", "12", "click", "3")
    menu = wait_for_new_window(s, [icon], "NORMAL")
    check(menu, "the right click opened no menu")
    time.sleep(0.3)  # let it paint
    return menu, menu_item_states(s.screenshot(name), s.geometry(menu))


def body(argv):
    program, data_dir, artefacts = argv
    with Session(program, data_dir, artefacts, "tray_session") as s:
        s.start_x()
        url = s.start_feed_server()
        s.write_profile(url, [213, 2], run=False)
        proc = s.start_program()

        # Start-up is over (the icon was asked for) once the program catches SIGTERM.
        check(wait_until(lambda: catches_sigterm(proc.pid) or proc.poll() is not None, 30)
              and proc.poll() is None, "the program ended without a tray host (code %s)" % proc.poll())
        check(not s.program_windows(), "a window showed before any tray host existed")

        started = time.monotonic()
        s.start_tray_host()
        icon = wait_until(lambda: icon_window(s), 10)
        check(icon, "no icon within 10 s of the tray host's start")
        print("icon docked %.2f s after the tray host started" % (time.monotonic() - started))
        x, y, w, h = s.geometry(icon)
        check(w <= 40 and h <= 40, "the icon window is %dx%d, not a tray icon" % (w, h))

        time.sleep(0.5)
        check(icon_share(s, icon, GREY, "01-docked-grey") > 0.3, "the docked icon is not grey")
        tip, one_line = tooltip_height(s, icon)
        s.screenshot("02-tooltip-stopped")
        check(one_line < 30, "the first tooltip is %d px high, not one line ('Korvalen')" % one_line)

        menu, states = open_menu(s, icon, "03-menu-stopped")
        check(states == [True, False, True, True, True],
              "menu while stopped: %s, expected Start, Settings, Status, Exit enabled" % states)
        s.xdotool("key", "Escape")
        check(wait_until(lambda: menu not in s.program_windows(), 5), "Escape did not close the menu")
        # A command chosen from the menu runs as the menu closes: Settings and Exit would
        # have their window up now.
        check(s.program_windows() == [icon], "closing the menu ran a command: %s" % s.program_windows())

        s.xdotool("mousemove", "--window", icon, "8", "12", "click", "--repeat", "2", "--delay", "80", "1")
        files = wait_until(lambda: s.city_files() == ["city2.txt", "city213.txt"] or None, 15)
        check(files, "no city files after the double click: %s" % s.city_files())
        green = wait_until(lambda: icon_share(s, icon, GREEN, "04-running-green") > 0.3 or None, 10)
        check(green, "the icon did not turn green")
        tip, three_lines = tooltip_height(s, icon)
        s.screenshot("05-tooltip-running")
        check(three_lines > 2 * one_line, "the Running tooltip is %d px high, not three lines" % three_lines)

        menu, states = open_menu(s, icon, "06-menu-running")
        check(states == [False, True, False, True, True],
              "menu while running: %s, expected Stop, Status and Exit enabled" % states)
        s.xdotool("key", "Up", "Return")  # the last item, "Выход"
        box = wait_until(lambda: s.xdotool("search", "--onlyvisible", "--name", "^Korvalen$"), 5)
        check(box, "Exit showed no question")
        time.sleep(0.3)
        s.screenshot("07-exit-question")
        check(proc.poll() is None, "the program ended before the answer")
        s.xdotool("windowfocus", "--sync", box[0])
        s.xdotool("key", "Return")
        try:
            code = proc.wait(timeout=10)
        except Exception:
            code = None
        check(code == 1, "exit code after Exit confirmed: %s, expected 1" % code)
        check(wait_until(lambda: not s.program_windows(), 3), "the icon stayed after the program ended")
        s.screenshot("08-after-exit")


if __name__ == "__main__":
    run_test(body)
