"""The settings dialog and the city chooser as a screen reader reads them, through the
accessibility bus (AT-SPI) on a private X server with a real tray host: "Настройки..." is
chosen in the tray menu by the name the reader announces for each item the keyboard
reaches; in the dialog each field answers to the text of its label and holds the value of
the profile, the list of cities to its group's title, the buttons and check boxes to their
own texts, and nothing the keyboard reaches is nameless; the same in the city chooser,
opened with "Добавить...", whose list offers every region of the feed; and the folder
chooser behind "...", Qt's own save dialog in the program's language, whose file name field
answers to its label and whose table of files is read cell by cell under its column
headers."""

import os
import re

import atspi_support as at
from e2e_support import catches_sigterm, check, run_test, wait_until
from settings_test import write_profile

PROXY_PORT = 3128  # never reached: the proxy is off in the profile
MENU_ITEM = "Настройки..."
BUTTONS = {"...", "Добавить...", "Удалить", "OK", "Отмена"}
CHECK_BOXES = {"Использовать прокси:", "Начинать работу при запуске программы",
               "Запускать программу при старте системы"}


def keep_tree(s, name, window):
    with open(os.path.join(s.artefacts, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(at.tree(window) + "\n")


def check_names_of_reachable(window):
    """Nothing the keyboard reaches in `window` is nameless: the controls on screen that take
    the focus; a list's lines and a table's cells are read by their content, which may be
    empty (a folder has no size)."""
    reachable = [a for a in at.walk(window) if {"focusable", "showing"} <= at.states(a)
                 and at.role(a) not in ("list item", "table cell")]
    check(len(reachable) >= 3, "%s: the reader finds only %d focusable controls" % (at.name(window), len(reachable)))
    nameless = [at.describe(a) for a in reachable if not (at.name(a) or "").strip()]
    check(not nameless, "%s: controls without a name:\n%s" % (at.name(window), "\n".join(nameless)))


def names_of(window, role_name):
    return sorted(at.name(a) for a in at.find_all(window, role_name))


def check_settings_dialog(s, dialog, url):
    # (role, the name read, the visible label beside it, what the field holds): the reader
    # says the name, then the value. The port's label is a bare colon; its name says more.
    fields = [("text", "URL:", "URL:", url),
              ("text", "Использовать прокси:", "Использовать прокси:", "127.0.0.1"),
              ("text", "Порт прокси:", ":", str(PROXY_PORT)),
              ("spin button", "Период:", "Период:", "10"),
              ("text", "Папка:", "Папка:", s.folder)]
    for role_name, label, _, content in fields:
        field = at.find(dialog, role_name, label)
        check(field, "no %s named %r in the dialog:\n%s" % (role_name, label, at.tree(dialog)))
        check(at.text(field) == content, "the field %r holds %r, expected %r" % (label, at.text(field), content))
    # The label beside each field says the same; the proxy host's is the check box before it.
    labels = set(names_of(dialog, "label")) | set(names_of(dialog, "check box"))
    missing = [visible for _, _, visible, _ in fields if visible not in labels]
    check(not missing, "fields named by no visible label: %s" % missing)
    check(at.value(at.find(dialog, "spin button", "Период:")) == 10, "the period's value is not 10")

    cities = at.find(dialog, "list", "Города:")
    check(cities, "no list named 'Города:':\n" + at.tree(dialog))
    check(at.item_names(cities) == ["Москва (213)", "Санкт-Петербург (2)"],
          "the city list reads %s" % at.item_names(cities))
    check(set(names_of(dialog, "push button")) == BUTTONS, "buttons: %s" % names_of(dialog, "push button"))
    check(set(names_of(dialog, "check box")) == CHECK_BOXES, "check boxes: %s" % names_of(dialog, "check box"))
    check_names_of_reachable(dialog)


def feed_region_lines(data_dir):
    with open(os.path.join(data_dir, "sample-feed.xml"), encoding="utf-8") as f:
        feed = f.read()
    return sorted("%s (%s)" % (title, rid)
                  for rid, title in re.findall(r'<index region-id="(\d+)" region-title="([^"]*)"', feed))


def check_city_chooser(chooser, data_dir):
    cities = at.find(chooser, "list", "Выберите город")
    check(cities, "no list named 'Выберите город':\n" + at.tree(chooser))
    expected = feed_region_lines(data_dir)
    check(len(expected) > 50, "the sample feed names only %d regions" % len(expected))
    check(sorted(at.item_names(cities)) == expected,
          "the chooser offers %d lines, the feed names %d regions" % (len(at.item_names(cities)), len(expected)))
    check(set(names_of(chooser, "push button")) == {"OK", "Cancel"},
          "chooser buttons: %s" % names_of(chooser, "push button"))
    check_names_of_reachable(chooser)


def check_folder_chooser(s, files):
    name = at.find(files, "text", "Имя файла:")
    check(name, "no text named 'Имя файла:':\n" + at.tree(files))
    # The suggestion is the folder followed by "index.txt"; the profile's folder has no "/".
    suggested = os.path.basename(s.folder + "index.txt")
    check(at.text(name) == suggested, "the file name field holds %r, expected %r" % (at.text(name), suggested))
    table = at.find(files, "tree", "Файлы")
    check(table, "no table of files named 'Файлы':\n" + at.tree(files))
    headers = at.column_headers(table)
    check(headers[:2] == ["Имя", "Размер"], "the columns of the files read %s" % headers)
    rows = at.table_cells(table)
    check(at.table_size(table) == (len(rows), len(headers)), "the table's size is not that of its cells")
    # Its filter shows folders and text files, folders first.
    entries = sorted(os.listdir(s.root), key=lambda n: (not os.path.isdir(os.path.join(s.root, n)), n))
    shown = [n for n in entries if os.path.isdir(os.path.join(s.root, n)) or n.endswith(".txt")]
    check([row[0] for row in rows] == shown, "the files listed are %s, expected %s" % ([row[0] for row in rows], shown))
    check(at.cell(table, 0, 0) == rows[0][0], "one cell read alone differs from the same cell in the rows")
    check_names_of_reachable(files)


def body(argv):
    program, data_dir, artefacts = argv
    with at.AtspiSession(program, data_dir, artefacts, "settings_a11y") as s:
        s.start_x()
        s.start_bus()
        s.start_accessibility()
        url = s.start_feed_server()
        write_profile(s, url, PROXY_PORT)
        with open(os.path.join(s.root, "notes.txt"), "w") as f:
            f.write("a file among the folders the folder chooser lists\n")
        s.start_tray_host()
        started = s.start_program()
        icon = s.tray_icon()
        check(icon, "no tray icon (program %s):\n%s" % (
            "running" if started.poll() is None else "ended with %s" % started.poll(), s.log_text()))
        # Start-up is over, the menu ready behind the icon, once the program catches SIGTERM.
        check(wait_until(lambda: catches_sigterm(started.pid), 15), "the program did not finish starting")
        app = s.application("korvalen")

        # The command downloads the feed first: the dialog comes when it is read.
        s.choose_in_tray_menu(MENU_ITEM)
        dialog = at.window(app, "Настройки", timeout=20, role_name="dialog")
        keep_tree(s, "settings-dialog", dialog)
        s.screenshot("01-settings-dialog")
        check_settings_dialog(s, dialog, url)

        s.click(at.find(dialog, "push button", "Добавить..."))
        chooser = at.window(app, "Выберите город", role_name="dialog")
        keep_tree(s, "city-chooser", chooser)
        s.screenshot("02-city-chooser")
        check_city_chooser(chooser, data_dir)

        s.click(at.find(chooser, "push button", "Cancel"))
        at.wait_gone(app, "Выберите город")

        s.click(at.find(dialog, "push button", "..."))
        files = at.window(app, "Сохранить как", role_name="dialog")
        keep_tree(s, "folder-chooser", files)
        s.screenshot("03-folder-chooser")
        check_folder_chooser(s, files)
        s.click(at.find(files, "push button", "Отмена"))
        at.wait_gone(app, "Сохранить как")
        s.click(at.find(dialog, "push button", "Отмена"))
        at.wait_gone(app, "Настройки")
        check(started.poll() is None, "the program ended:\n" + s.log_text())


if __name__ == "__main__":
    run_test(body)
