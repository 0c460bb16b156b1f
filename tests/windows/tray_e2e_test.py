#!/usr/bin/env python3
"""korvalen.exe under Wine, end to end: a private network namespace with a loopback feed
server, a private X display with a real XEmbed tray host (trayer), and a Wine prefix of
the test's own whose registry holds the settings.

The icon shows grey (stopped); its right-click menu offers "Настройки..." while
stopped, which opens the settings dialog, whose OK writes the whole record into the
registry with the registry types of each value; a double click on the icon starts
acquisition; the city files
appear byte for byte as the Linux korvalen-feed writes them from the same feed; the icon
turns green; the debugger output channel carries the program's lines, one per call, as a
debugger sees them (debug_capture.exe); a second korvalen.exe ends at once with exit code
0 while the first keeps running; "Состояние..." opens one window "Состояние" whose table
shows the configured cities, which Escape hides while the program runs on; a shell that
announces itself anew while it still holds the icon finds it shown anew and following the
state; after the shell's restart the icon comes back, and while the shell refuses it the
program asks again every second; switching the proxy on asks for a restart, after which a
new instance downloads through the proxy.

usage: tray_e2e_test.py KORVALEN_EXE LINUX_FEED_TOOL WINE_RUN DATA_DIR ARTEFACTS_DIR DEBUG_CAPTURE HOLD_FILE SHELL_RESTART
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import check, wait_until  # noqa: E402
from wine_session import Wine, windows_path  # noqa: E402

EXE, FEED_TOOL, WINE_RUN, DATA, ARTEFACTS, CAPTURE, HOLD, SHELL_RESTART = sys.argv[1:9]
CITIES = [213, 2, 54]
GREY, GREEN, YELLOW = (188, 188, 188), (3, 219, 43), (212, 209, 72)


def tray_icon_box(picture, colour):
    """The box around the pixels of `colour` in the tray host's strip at the top."""
    points = [(x, y) for y in range(0, 40) for x in range(picture.width)
              if all(abs(c - w) <= 12 for c, w in zip(picture.pixel(x, y), colour))]
    if len(points) < 20:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def linux_files(feed):
    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run([FEED_TOOL, feed, out] + [str(c) for c in CITIES], env=dict(os.environ, TZ="UTC"),
                              capture_output=True, timeout=60)
        check(done.returncode == 0, f"the Linux korvalen-feed failed: {done.stderr!r}")
        return {name: open(os.path.join(out, name), "rb").read() for name in sorted(os.listdir(out))}


def click(session, box, *args):
    x, y, w, h = box
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", *args],
                   env=session.base_env(), check=True)


def changed_box(before, after):
    """The box around the pixels that differ between two screenshots."""
    points = [(x, y) for y in range(0, after.height, 2) for x in range(0, after.width, 2)
              if before.pixel(x, y) != after.pixel(x, y)]
    if len(points) < 50:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 2, max(ys) - min(ys) + 2


def dark_text_lines(picture, box):
    """The boxes (x, y, w, h) of the lines of dark text inside a light box (None: the whole
    picture): the enabled items of a menu (a disabled item's text and a separator are
    drawn light grey)."""
    x0, y0, w, h = box or (0, 0, picture.width, picture.height)
    lines, current = [], None
    for y in range(y0, y0 + h):
        xs = [x for x in range(x0, x0 + w) if max(picture.pixel(x, y)) < 90]
        if xs and current is None:
            current = [min(xs), y, max(xs), y]
        elif xs:
            current = [min(current[0], min(xs)), current[1], max(current[2], max(xs)), y]
        elif current is not None:
            lines.append(current)
            current = None
    if current is not None:
        lines.append(current)
    # A mnemonic's underline and the menu's border are lines too thin for text.
    return [(a, b, c - a + 1, d - b + 1) for a, b, c, d in lines if d - b >= 3]


def light_box(picture, box):
    """The box around the light pixels inside `box`: a tooltip or menu without the dark
    screen at its edges, whose every row would otherwise read as text."""
    x0, y0, w, h = box
    points = [(x, y) for y in range(y0, min(y0 + h, picture.height)) for x in range(x0, min(x0 + w, picture.width))
              if min(picture.pixel(x, y)) > 200]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def changed_text(session, before, name):
    """The lines of dark text in what changed on the screen since `before`."""
    picture = session.screenshot(name)
    box = changed_box(before, picture)
    box = box and light_box(picture, box)
    return box and dark_text_lines(picture, box)


def tooltip_lines(session, icon):
    """Rests the pointer on the icon; the lines of text of the tooltip that shows."""
    x, y, w, h = icon
    session.xdotool("mousemove", "400", "300")
    before = [None]

    def no_tooltip():
        # The screen below the tray strip is black but for a tooltip.
        before[0] = session.screenshot("no-tooltip")
        return all(max(before[0].pixel(px, py)) < 60 for py in range(40, 120, 2)
                   for px in range(max(0, x - 200), before[0].width, 2))
    check(wait_until(no_tooltip, 30, step=0.5), "a tooltip stays after the pointer left the icon")
    # Entering the icon is not enough: the tooltip waits for the pointer to move over it.
    session.xdotool("mousemove", str(x + w // 2 - 3), str(y + h // 2))
    session.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
    lines = wait_until(lambda: changed_text(session, before[0], "tooltip"), 30, step=0.5)
    session.xdotool("mousemove", "400", "300")
    return [line for line in lines or [] if line[1] >= y + h]  # below the tray strip


def open_menu(session, icon, before, name):
    """Right-clicks the icon; the enabled items of the menu that appears at the pointer
    (its top at the pointer's height, moved left only as far as the screen's edge asks)."""
    click(session, icon, "3")
    px, py = icon[0] + icon[2] // 2, icon[1] + icon[3] // 2
    menu = [None]

    def menu_shown():
        # The icon's tooltip may show first, below the pointer: only a box at the pointer
        # is the menu.
        picture = session.screenshot(name)
        menu[0] = changed_box(before, picture)
        if menu[0] is None:
            return None
        x, y, w, _ = menu[0]
        return abs(y - py) <= 12 and x <= px <= x + w + 4 and dark_text_lines(picture, menu[0])
    lines = wait_until(menu_shown, 30, step=0.5)
    check(lines, f"no menu at the pointer ({px}, {py}); what changed last: {menu[0]}")
    return lines


def grey_icon_shown(session, name, missing="no grey icon in the tray host"):
    """The box of the grey (stopped) icon and the screenshot it was found in, once shown."""
    found = [None, None]

    def shown():
        found[1] = session.screenshot(name)
        found[0] = tray_icon_box(found[1], GREY)
        return found[0] is not None
    check(wait_until(shown, 120, step=1), missing)
    return found[0], found[1]


def open_settings(session, icon, before, name):
    """"Настройки..." from the menu while stopped (whose four enabled items are "Старт",
    "Настройки...", "Состояние..." and "Выход"; "Стоп" is disabled); the dialog's window."""
    lines = open_menu(session, icon, before, name)
    check(lines and len(lines) == 4, f"the menu while stopped should have 4 enabled items: {lines}")
    click(session, lines[1], "1")
    dialog = wait_until(lambda: session.xdotool("search", "--onlyvisible", "--name", "^Настройки$"), 60, step=0.5)
    check(dialog, "the settings dialog did not open from the menu")
    return dialog[0]


def press_key(session, window, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=session.base_env(), check=True)


def start_by_double_click(session, icon, done):
    # Under load Wine may see the two clicks too far apart; another double click then,
    # never a single one.
    for _ in range(4):
        click(session, icon, "--repeat", "2", "--delay", "120", "1")
        if wait_until(done, 30, step=0.5):
            return True
    return False


def first_framed_box(picture):
    """The box inside the topmost frame as wide as the window (nearly): a frame's top and
    bottom are rows of one colour, unlike the window's background and the white inside."""
    background = picture.pixel(2, picture.height // 2)
    edge = top = left = right = None
    for y in range(picture.height):
        colour = picture.pixel(picture.width // 2, y)
        if colour in (background, (255, 255, 255)) or (edge is not None and colour != edge):
            continue
        xs = [x for x in range(picture.width) if picture.pixel(x, y) == colour]
        if len(xs) < picture.width * 0.9:
            continue
        if edge is None:
            edge, top, left, right = colour, y, min(xs), max(xs)
        elif y > top + 1:
            return left + 1, top + 1, right - left - 1, y - top - 1
    return None


def luminance(colour):
    r, g, b = colour
    return 0.299 * r + 0.587 * g + 0.114 * b


def text_rows(picture, box):
    """The lines of text inside `box`, each as the x ranges of its words' clusters (gaps of
    16 pixels and more part them: a table's cells). Text is told from its row's
    background by brightness, dark on white or white on the selection's colour; the grid
    between the cells is too close to either to count."""
    x0, y0, w, h = box
    ink_rows = []
    for y in range(y0, y0 + h):
        row = [picture.pixel(x, y) for x in range(x0, x0 + w)]
        background = luminance(max(set(row), key=row.count))
        ink_rows.append({x0 + i for i, c in enumerate(row) if abs(luminance(c) - background) > 100})
    lines, current = [], []
    for ink in ink_rows + [set()]:
        if ink:
            current.append(ink)
            continue
        if len(current) >= 4:  # a thinner line is a mark, no text
            xs = sorted(set().union(*current))
            clusters = [[xs[0], xs[0]]]
            for x in xs[1:]:
                if x - clusters[-1][1] >= 16:
                    clusters.append([x, x])
                clusters[-1][1] = x
            lines.append([tuple(c) for c in clusters])
        current = []
    return lines


def status_windows(session):
    return session.xdotool("search", "--onlyvisible", "--name", "^Состояние$")


def running_menu(session, icon, name):
    """The enabled items of the menu while running: "Стоп", "Состояние..." and "Выход"."""
    lines = open_menu(session, icon, session.screenshot(name), "menu-" + name)
    check(lines and len(lines) == 3,
          f"the menu while running should have 3 enabled items (Стоп, Состояние..., Выход): {lines}")
    return lines


def status_window_shows_cities(session, program, icon):
    """"Состояние..." from the menu while running opens the window "Состояние", whose table
    "Города" shows the header and one row per configured city, each with its four cells
    (name, level, time published, state) filled and the names telling the cities apart.
    Escape hides it, and the program runs on and downloads when started anew (Стоп, a double
    click); the item brings the same window back, not a second one."""
    def choose_status(name):
        click(session, running_menu(session, icon, name)[1], "1")
        shown = wait_until(lambda: status_windows(session), 60, step=0.5)
        check(shown and len(shown) == 1, f"Состояние... should show one window named Состояние: {shown}")
        return shown[0]

    def hide_by_escape(window, missing):
        press_key(session, window, "Escape")
        check(wait_until(lambda: not status_windows(session), 30, step=0.5), missing)

    window = choose_status("before-status")
    rows = [None]

    def table_filled():
        picture = session.screenshot("status-window", window)
        box = first_framed_box(picture)
        rows[0] = box and text_rows(picture, box)
        return rows[0] and len(rows[0]) == len(CITIES) + 1 and all(len(row) == 4 for row in rows[0])
    check(wait_until(table_filled, 30, step=0.5),
          f"the table should show a header and {len(CITIES)} rows of 4 cells: {rows[0]}")
    names = {right - left for (left, right), *_ in rows[0][1:]}
    check(len(names) == len(CITIES), f"the table's rows do not name {len(CITIES)} different cities: {rows[0]}")

    hide_by_escape(window, "Escape did not hide the status window")
    check(program.poll() is None, "korvalen.exe ended when its status window was hidden")
    requests = len(session.feed_requests())
    click(session, running_menu(session, icon, "status-hidden")[0], "1")
    check(wait_until(lambda: tray_icon_box(session.screenshot("stopped-for-status"), GREY), 60, step=1),
          "Стоп did not turn the icon grey")

    def downloaded():
        return len(session.feed_requests()) > requests and tray_icon_box(session.screenshot("downloaded"), GREEN)
    check(start_by_double_click(session, icon, downloaded), "no download after the status window was hidden")

    again = choose_status("status-again")
    check(again == window, f"Состояние... again showed another window: {again}, not {window}")
    hide_by_escape(again, "Escape did not hide the status window shown again")


def held_file_waits_for_release(session, wine, served, icon):
    feed = open(os.path.join(served, "sample-feed.xml"), "rb").read()
    changed = feed.replace('level="2.7" description="На улицах'.encode(), 'level="3.9" description="На улицах'.encode())
    check(changed != feed, "the feed has no level to change")
    with open(os.path.join(served, "changed.xml"), "wb") as f:
        f.write(changed)
    want = linux_files(os.path.join(served, "changed.xml"))
    final, temp = (os.path.join(session.folder, "city213." + ext) for ext in ("txt", "tmp"))
    old = open(final, "rb").read()
    check(want["city213.txt"] != old, "the changed feed gives the same file")

    holder = session.spawn([WINE_RUN, HOLD, windows_path(final)], env=wine.env, piped=True)
    check(holder.stdout.readline().strip() == b"held", "hold_file.exe could not open the city file")
    os.replace(os.path.join(served, "changed.xml"), os.path.join(served, "sample-feed.xml"))

    lines = open_menu(session, icon, session.screenshot("running"), "menu-running")
    check(lines and len(lines) == 3,
          f"the menu while running should have 3 enabled items (Стоп, Состояние..., Выход): {lines}")
    click(session, lines[0], "1")
    check(wait_until(lambda: tray_icon_box(session.screenshot("stopped"), GREY), 60, step=1),
          "Стоп did not turn the icon grey")
    check(start_by_double_click(session, icon, lambda: os.path.exists(temp)),
          "the second acquisition wrote no new city213.tmp")
    check(open(final, "rb").read() == old, "the held file was replaced")
    check(wait_until(lambda: tray_icon_box(session.screenshot("working"), YELLOW), 60, step=1),
          "the icon does not show Working while a file waits")

    holder.stdin.write(b"go\n")
    holder.stdin.flush()
    check(holder.stdout.readline().strip() == b"released", "hold_file.exe did not let go")

    def published():
        return not os.path.exists(temp) and open(final, "rb").read() == want["city213.txt"]
    check(wait_until(published, 60, step=0.5), "the new city213.txt was not published once released")


def debug_calls(channel):
    """The debugger-channel calls of the program so far."""
    with open(channel, "rb") as f:
        return f.read().decode("utf-8", errors="replace").split("\x1e")


def announce_and_wait(wine, channel, line, missing):
    """Broadcasts the shell's "TaskbarCreated" and waits for one more debug `line`."""
    before = debug_calls(channel).count(line)
    done = wine.run([WINE_RUN, SHELL_RESTART, "announce"], timeout=120)
    check(done.returncode == 0, "TaskbarCreated could not be broadcast")
    check(wait_until(lambda: debug_calls(channel).count(line) > before, 60, step=0.5),
          f"{missing}: {debug_calls(channel)[-5:]}")


def announced_while_shown(session, wine, channel, icon):
    """The shell announces itself anew while it still holds the icon (as after a change of
    the display's scaling): the program's add is refused as a second one, the icon is
    shown anew at once, and the state follows it on: "Стоп" from its menu turns it grey,
    a double click green again."""
    check(wait_until(lambda: tray_icon_box(session.screenshot("before-announcement"), GREEN), 30, step=1),
          "no green icon before the announcement")
    announce_and_wait(wine, channel, "Korvalen::AddToTray - the notification area still held the icon\n",
                      "the icon the shell still held was not shown anew")
    lines = open_menu(session, icon, session.screenshot("announced"), "menu-after-announcement")
    check(lines and len(lines) == 3,
          f"after the announcement the menu should offer Стоп, Состояние... and Выход: {lines}")
    click(session, lines[0], "1")
    check(wait_until(lambda: tray_icon_box(session.screenshot("stopped-after-announcement"), GREY), 30, step=1),
          "Стоп after the announcement did not turn the icon grey")
    check(start_by_double_click(session, icon, lambda: tray_icon_box(session.screenshot("green-again"), GREEN)),
          "a double click after the announcement did not turn the icon green")


def icon_back_after_shell_restart(session, wine, channel):
    """The program's icon window loses its icon, then hears that the taskbar was created
    again, from a shell that refuses every icon at first: the program asks again every
    second, and the icon is back once the shell takes it."""
    check(wait_until(lambda: tray_icon_box(session.screenshot("before-restart"), GREEN), 30, step=1),
          "no green icon before the shell's restart")
    done = wine.run([WINE_RUN, SHELL_RESTART, "forget", "KorvalenTray"], timeout=120)
    check(done.returncode == 0, "the shell had no icon of the program to forget")
    check(wait_until(lambda: tray_icon_box(session.screenshot("forgotten"), GREEN) is None, 30, step=0.5),
          "the icon stayed in the tray after the shell forgot it")
    refusing = session.spawn([WINE_RUN, SHELL_RESTART, "refuse"], env=wine.env, piped=True)
    check(refusing.stdout.readline().strip() == b"refusing", "no refusing shell in front of the real one")
    announce_and_wait(wine, channel, "Korvalen::AddToTray - the notification area refused the icon\n",
                      "the program did not try to add its icon again")
    check(tray_icon_box(session.screenshot("refused"), GREEN) is None, "the icon shows while the shell refuses it")
    refusing.stdin.write(b"go\n")
    refusing.stdin.flush()
    check(wait_until(lambda: refusing.poll() is not None, 60, step=0.2), "the refusing shell did not go")
    check(wait_until(lambda: tray_icon_box(session.screenshot("after-restart"), GREEN), 60, step=1),
          "the icon did not come back once the shell took it")
    back = [c for c in debug_calls(channel) if c.startswith("Korvalen::AddToTray - the icon is in the tray at try ")]
    check(back and int(back[-1].split("try ")[1].split(":")[0]) >= 2,
          f"the icon came back without a second try: {back}")


def confirm_settings(session, wine, icon, before):
    """The dialog opened from the menu shows the stored address, and its OK writes the
    whole record. The proxy values were never stored: OK must write them too."""
    check(wine.value("ProxyPort") is None, "the proxy port is stored before the dialog ran")
    dialog = open_settings(session, icon, before, "menu")
    session.screenshot("settings")
    # The address shows in its box: in a font without Latin outlines Wine once gave "MS
    # Shell Dlg", the labels still showed but the line edits drew nothing.
    lines = [None]

    def address_shown():
        lines[0] = dark_text_lines(session.screenshot("settings-dialog", dialog), None)
        return len(lines[0]) > 2 and lines[0][1][2] > 150
    check(wait_until(address_shown, 30, step=0.5), f"the address does not show beside its label: {lines[0][:3]}")
    press_key(session, dialog, "Return")
    check(wait_until(lambda: wine.value("ProxyPort") is not None, 60, step=1), "OK wrote no proxy port")
    written = {name: wine.value(name) for name in ("ProxyPort", "ProxyUse", "ProxyIP", "PeriodInMin", "Run", "CityCnt",
                                                   "Folder")}
    want = {"ProxyPort": ("REG_DWORD", "0x1f90"), "ProxyUse": ("REG_DWORD", "0x0"), "ProxyIP": ("REG_SZ", "localhost"),
            "PeriodInMin": ("REG_DWORD", "0xa"), "Run": ("REG_DWORD", "0x0"), "CityCnt": ("REG_DWORD", "0x3"),
            "Folder": ("REG_SZ", windows_path(session.folder) + "\\")}
    check(written == want, f"the dialog's OK wrote {written}, wanted {want}")
    # The dialog lists the cities by name, and saves them in that order.
    cities = sorted(wine.value(f"City{i}") for i in range(len(CITIES)))
    check(cities == sorted(("REG_DWORD", hex(c)) for c in CITIES), f"the dialog's OK wrote the cities {cities}")


def status(wine):
    done = wine.run([WINE_RUN, EXE, "--status"], timeout=180)
    return done.returncode, done.stdout.decode(errors="replace")


def status_while_running_then_quit(session, wine, program, served):
    """--status reads the record the running program keeps under %LOCALAPPDATA%; WM_CLOSE
    (taskkill without /f posts it to the program's windows) ends it the orderly way, with
    the city files whole, and --status then knows it has ended."""
    code, text = status(wine)
    check(code == 0 and text.startswith("KORVALEN OK - running"), f"--status while it runs: {code} {text!r}")
    wine.run(["wine", "taskkill", "/im", "korvalen.exe"], timeout=120)
    check(wait_until(lambda: program.poll() is not None, 60, step=0.2), "korvalen.exe still runs after WM_CLOSE")
    check(program.returncode == 0, f"korvalen.exe ended with {program.returncode} after WM_CLOSE")
    for name, content in linux_files(os.path.join(served, "sample-feed.xml")).items():
        with open(os.path.join(session.folder, name), "rb") as f:
            check(f.read() == content, f"{name} is not whole after the quit")
    code, text = status(wine)
    check(code == 3 and "not running" in text, f"--status after the quit: {code} {text!r}")


def restart_after_proxy_change(session, wine, served):
    """Switching the proxy on in the settings dialog needs a new start: after the warning
    the program ends with code 1 and starts korvalen.exe again, and the new instance
    downloads through the proxy now saved (the dialog's own, localhost:8080)."""
    proxy_log = os.path.join(session.root, "proxy.log")
    session.spawn([sys.executable, "-c", e2e.PROXY, "8080", os.path.join(served, "sample-feed.xml"), proxy_log])
    session.xdotool("mousemove", "400", "300")  # away from the icon: its tooltip is no menu
    program = session.spawn([WINE_RUN, EXE], env=wine.env, log_name="korvalen-before-restart.log")
    icon, before = grey_icon_shown(session, "before-proxy-change")
    dialog = open_settings(session, icon, before, "menu-before-proxy-change")
    # The proxy check box leads the dialog's third line of text (the first two are the
    # group's title and the read-only address).
    rows = dark_text_lines(session.screenshot("before-proxy-check", dialog), None)
    check(len(rows) > 3, f"the dialog shows too few lines of text: {rows}")
    x, y, _, h = rows[2]
    session.xdotool("mousemove", "--window", dialog, str(x + 6), str(y + h // 2), "click", "1")
    check(wait_until(lambda: dark_text_lines(session.screenshot("proxy-checked", dialog), None) != rows,
                     30, step=0.5), "the proxy check box did not change")
    press_key(session, dialog, "Return")
    check(wait_until(lambda: wine.value("ProxyUse") == ("REG_DWORD", "0x1"), 60, step=1),
          f"OK did not save the proxy switched on: {wine.value('ProxyUse')}")
    warning = wait_until(lambda: session.xdotool("search", "--onlyvisible", "--name", "^Korvalen$"), 60, step=0.5)
    check(warning, "no warning that a restart is needed")
    session.screenshot("restart-warning")
    check(program.poll() is None, "the program ended before the warning was closed")
    for name in session.city_files():
        os.remove(os.path.join(session.folder, name))
    press_key(session, warning[0], "Return")
    check(wait_until(lambda: program.poll() is not None, 60, step=0.2), "the program did not end for the restart")
    check(program.returncode == 1, f"the program ended with {program.returncode} for the restart, wanted 1")

    icon, _ = grey_icon_shown(session, "restarted", "no icon of a new instance after the restart")
    want = linux_files(os.path.join(served, "sample-feed.xml"))
    check(start_by_double_click(session, icon, lambda: session.city_files() == sorted(want)),
          f"the new instance published no city files: {session.city_files()}")
    with open(proxy_log) as f:
        requests = f.read().splitlines()
    check(requests and requests[-1].startswith("GET http://127.0.0.1:"),
          f"the new instance did not download through the proxy: {requests}")
    wine.run(["wine", "taskkill", "/im", "korvalen.exe"], timeout=120)
    check(wait_until(lambda: status(wine)[0] == 3, 60, step=1), "the new instance still runs after WM_CLOSE")


def body(_):
    want = linux_files(os.path.join(DATA, "sample-feed.xml"))
    served = tempfile.TemporaryDirectory(prefix="korvalen-feed-")
    shutil.copy(os.path.join(DATA, "sample-feed.xml"), served.name)
    with served, e2e.Session(EXE, served.name, ARTEFACTS, "wine_tray") as session:
        session.start_x()
        session.start_tray_host()
        url = session.start_feed_server()
        with Wine(session) as wine:
            for name, kind, data in [("Request", "REG_SZ", url), ("Folder", "REG_SZ", windows_path(session.folder) + "\\"),
                                     ("PeriodInMin", "REG_DWORD", 10), ("Run", "REG_DWORD", 0),
                                     ("CityCnt", "REG_DWORD", len(CITIES))] + \
                                    [(f"City{i}", "REG_DWORD", c) for i, c in enumerate(CITIES)]:
                wine.set_value(name, kind, data)

            channel = os.path.join(session.root, "debug-channel.txt")
            program = session.spawn([WINE_RUN, CAPTURE, windows_path(channel), EXE], env=wine.env,
                                    log_name="korvalen.log")
            grey, picture = grey_icon_shown(session, "grey")
            check(not session.city_files(), "files were written before acquisition was started")
            confirm_settings(session, wine, grey, picture)

            check(start_by_double_click(session, grey, lambda: session.city_files() == sorted(want)),
                  f"the double click did not publish the city files: {session.city_files()}")
            for name, content in want.items():
                with open(os.path.join(session.folder, name), "rb") as f:
                    check(f.read() == content, f"{name} differs from the Linux korvalen-feed's")
            def green_alone():
                picture = session.screenshot("green")
                return tray_icon_box(picture, GREEN) is not None and \
                    tray_icon_box(picture, GREY) is None and tray_icon_box(picture, YELLOW) is None
            check(wait_until(green_alone, 60, step=1), "the icon did not turn green, or another icon stayed beside it")
            # "Korvalen", "Running", "Last request N sec": the tooltip follows the state.
            lines = tooltip_lines(session, grey)
            check(len(lines) == 3, f"the tooltip while running should have 3 lines: {lines}")

            second = wine.run([WINE_RUN, EXE], timeout=180)
            check(second.returncode == 0, f"a second korvalen.exe ended with {second.returncode}")
            check(program.poll() is None, "the first korvalen.exe ended with the second")
            status_window_shows_cities(session, program, grey)
            held_file_waits_for_release(session, wine, served.name, grey)
            announced_while_shown(session, wine, channel, grey)
            icon_back_after_shell_restart(session, wine, channel)

            status_while_running_then_quit(session, wine, program, served.name)

            calls = debug_calls(channel)
            for city in CITIES:
                check(f"Korvalen::SaveCityInfo #{city}\n" in calls,
                      f"no debugger-channel call 'Korvalen::SaveCityInfo #{city}': {calls[:10]}")
            restart_after_proxy_change(session, wine, served.name)


if __name__ == "__main__":
    e2e.run_test(body)
