"""The status window as a screen reader reads it, through the accessibility bus (AT-SPI)
on a private X server with a real tray host: "Состояние..." is chosen in the tray menu by
the name the reader announces; the window's table "Города" holds one row per configured
city, in the settings' order, its cells read under their column headers (the label the city
chooser shows, the level its file on disk has, when it was published, "в эфире" or why not);
"Файл в эфире" holds the selected city's file exactly as it is on disk; "График" describes
its levels; "Журнал" holds the program's debug lines. Two periods after start a city missing
from the feed reads as stale, and the tray's balloon says so. Escape hides the window while
the program goes on."""

import os
import re

import atspi_support as at
from e2e_support import catches_sigterm, check, run_test, wait_until

MENU_ITEM = "Состояние..."
CITIES = [213, 2, 99999]  # 99999 is not in the sample feed
HEADERS = ["Город", "Уровень", "Опубликован", "Состояние"]
STALE_ROW = "устарело: нет в ленте"
ALERT = "Данные в эфире устарели: city99999.txt (нет в ленте)"


def write_profile(s, request):
    folder = os.path.join(s.config_home, "Tarnwick")
    os.makedirs(folder, exist_ok=True)
    lines = ["[Settings]", "Request=" + request, "Folder=" + s.folder, "PeriodInMin=1", "Run=1",
             "CityCnt=%d" % len(CITIES)] + ["City%d=%d" % (i, c) for i, c in enumerate(CITIES)]
    with open(os.path.join(folder, "Korvalen.conf"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def file_on_disk(s, city):
    """The city file as the titling system reads it: UTF-16 LE after its mark, CR LF lines."""
    with open(os.path.join(s.folder, "city%d.txt" % city), "rb") as f:
        data = f.read()
    check(data[:2] == b"\xff\xfe", "city%d.txt does not begin with the UTF-16 LE mark" % city)
    return data[2:].decode("utf-16-le").replace("\r\n", "\n")


def line_of(text, key):
    found = re.search("^%s:(.*)$" % re.escape(key), text, flags=re.M)
    return found.group(1) if found else ""


def feed_titles(data_dir):
    with open(os.path.join(data_dir, "sample-feed.xml"), encoding="utf-8") as f:
        return dict(re.findall(r'<index region-id="(\d+)" region-title="([^"]*)"', f.read()))


def check_rows(s, table, titles):
    check(at.column_headers(table) == HEADERS, "the columns read %s" % at.column_headers(table))
    rows = at.table_cells(table)
    check(at.table_size(table) == (len(CITIES), len(HEADERS)), "the table's size is %s" % (at.table_size(table),))
    for row, city in zip(rows, CITIES[:2]):
        label, level, published, state = row
        on_disk = file_on_disk(s, city)
        check(label == "%s (%d)" % (titles[str(city)], city), "city %d is labelled %r" % (city, label))
        check(level == line_of(on_disk, "main_level"), "city %d shows the level %r, its file %r" % (
            city, level, line_of(on_disk, "main_level")))
        check(re.fullmatch(r"\d\d\.\d\d\.\d{4} \d\d:\d\d(:\d\d)?", published), "published reads %r" % published)
        check(state == "в эфире", "city %d reads %r" % (city, state))
    label, _, _, state = rows[2]
    check(label == "city99999.txt", "the city missing from the feed is labelled %r" % label)
    check(state == "не обновлён: нет в ленте", "the city missing from the feed reads %r" % state)
    return rows


def read_window(s, app, titles):
    window = at.window(app, "Состояние", timeout=10)
    s.screenshot("01-status-window")
    table = at.wait_find(window, "table", "Города")
    check_rows(s, table, titles)
    # The first city is selected: its file as it is on disk now.
    shown = at.wait_find(window, "text", "Файл в эфире")
    check(wait_until(lambda: at.text(shown).replace("\r\n", "\n").rstrip("\n") ==
                     file_on_disk(s, CITIES[0]).rstrip("\n"), 10),
          "the file shown differs from city%d.txt on disk:\n%s" % (CITIES[0], at.text(shown)[:400]))
    # The label above it and the chart itself both answer to the name; the chart is no label.
    charts = [a for a in at.find_all(window, None, "График") if at.role(a) != "label"]
    check(len(charts) == 1, "not one chart named График: %s" % [at.describe(a) for a in charts])
    chart = charts[0]
    description = chart.description or ""
    hourly = line_of(file_on_disk(s, CITIES[0]), "hourly_01_level")
    check(hourly and hourly in description, "the chart's description %r lacks the first hourly level %r" % (
        description[:200], hourly))
    journal = at.wait_find(window, "list", "Журнал")
    lines = wait_for_lines(journal, "Korvalen::SaveCityInfo #213")
    check(lines, "the log does not hold the city file's line: %s" % at.item_names(journal)[:5])
    check(at.find(window, "push button", "Копировать журнал"), "no button to copy the log")
    return window, table


def wait_for_lines(journal, needle):
    return wait_until(lambda: [n for n in at.item_names(journal) if needle in n] or None, 10)


def body(argv):
    program, data_dir, artefacts = argv
    titles = feed_titles(data_dir)
    with at.AtspiSession(program, data_dir, artefacts, "status_window") as s:
        s.start_x()
        s.start_bus()
        s.start_accessibility()
        write_profile(s, s.start_feed_server())
        s.start_tray_host()
        started = s.start_program()
        icon = s.tray_icon()
        check(icon, "no tray icon:\n" + s.log_text())
        check(wait_until(lambda: catches_sigterm(started.pid), 15), "the program did not finish starting")
        check(wait_until(lambda: {"city213.txt", "city2.txt"} <= set(s.city_files()), 30),
              "no city files: %s\n%s" % (s.city_files(), s.log_text()))
        app = s.application("korvalen")

        s.choose_in_tray_menu(MENU_ITEM)
        window, table = read_window(s, app, titles)

        # Two periods of a minute after acquisition was switched on.
        check(wait_until(lambda: at.cell(table, 2, 3) == STALE_ROW, 170, step=1),
              "the missing city never read as stale: %r" % at.cell(table, 2, 3))
        s.screenshot("02-stale")
        # The balloon is a window of its own; the status window's log says the same line.
        balloon = wait_until(lambda: next((w for w in at.children(app)
                                           if at.name(w) != "Состояние" and ALERT in at.tree(w)), None), 20)
        check(balloon, "no message at the icon said %r; the program's windows: %s" % (
            ALERT, [at.name(w) for w in at.children(app)]))

        shown = s.xdotool("search", "--onlyvisible", "--name", "^Состояние$")
        check(len(shown) == 1, "not one window named Состояние on screen: %s" % shown)
        s.xdotool("windowfocus", "--sync", shown[0], "key", "Escape")
        at.wait_gone(app, "Состояние")
        check(started.poll() is None, "the program ended:\n" + s.log_text())


if __name__ == "__main__":
    run_test(body)
