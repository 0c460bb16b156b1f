"""The settings dialog and the city chooser as a screen reader reads them, through the
accessibility bus (AT-SPI) on a private X server with a real tray host: "Настройки..." is
chosen in the tray menu by the name the reader announces for each item the keyboard
reaches; in the dialog each field answers to the text of its label and holds the value of
the profile, the list of cities to its group's title, the buttons and check boxes to their
own texts, and nothing the keyboard reaches is nameless; the same in the city chooser,
opened with "Добавить...", whose list offers every region of the feed."""

import os
import re

import atspi_support as at
from e2e_support import check, run_test, wait_until
from settings_test import icon_window, write_profile

PROXY_PORT = 3128  # never reached: the proxy is off in the profile
MENU_ITEM = "Настройки..."
BUTTONS = {"...", "Добавить...", "Удалить", "OK", "Отмена"}
CHECK_BOXES = {"Использовать прокси:", "Начинать работу при запуске программы",
               "Запускать программу при старте системы"}


def choose_in_tray_menu(s, app, icon, item):
    """Right click on the icon, then Down until the reader announces `item`, then Enter."""
    watch = at.FocusWatch()
    try:
        s.xdotool("mousemove", "--window", icon, "8", "12", "click", "3")
        check(wait_until(lambda: len(s.program_windows()) > 1, 5), "the right click opened no menu")
        for _ in range(8):
            seen = len(watch.events)
            s.xdotool("key", "Down")
            if watch.wait_next(seen) == ("menu item", item):
                s.xdotool("key", "Return")
                return
        raise at.Failure("the menu never reached %r; the reader heard %s" % (item, watch.events))
    finally:
        watch.close()


def keep_tree(s, name, window):
    with open(os.path.join(s.artefacts, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(at.tree(window) + "\n")


def check_names_of_reachable(window):
    """Nothing the keyboard reaches in `window` is nameless."""
    reachable = [a for a in at.walk(window) if "focusable" in at.states(a)]
    check(len(reachable) >= 3, "%s: the reader finds only %d focusable controls" % (at.name(window), len(reachable)))
    nameless = [at.describe(a) for a in reachable if not at.name(a)]
    check(not nameless, "%s: controls without a name:\n%s" % (at.name(window), "\n".join(nameless)))


def names_of(window, role_name):
    return sorted(at.name(a) for a in at.find_all(window, role_name))


def check_settings_dialog(s, dialog, url):
    # (role, the label's text, what the field holds): the reader says the name, then the value.
    fields = [("text", "URL:", url),
              ("text", "Использовать прокси:", "127.0.0.1"),
              ("text", ":", str(PROXY_PORT)),
              ("spin button", "Период:", "10"),
              ("text", "Папка:", s.folder)]
    for role_name, label, content in fields:
        field = at.find(dialog, role_name, label)
        check(field, "no %s named %r in the dialog:\n%s" % (role_name, label, at.tree(dialog)))
        check(at.text(field) == content, "the field %r holds %r, expected %r" % (label, at.text(field), content))
    # The label beside each field says the same; the proxy host's is the check box before it.
    labels = set(names_of(dialog, "label")) | set(names_of(dialog, "check box"))
    missing = [label for _, label, _ in fields if label not in labels]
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


def body(argv):
    program, data_dir, artefacts = argv
    with at.AtspiSession(program, data_dir, artefacts, "settings_a11y") as s:
        s.start_x()
        s.start_bus()
        s.start_accessibility()
        url = s.start_feed_server()
        write_profile(s, url, PROXY_PORT)
        s.start_tray_host()
        started = s.start_program()
        icon = wait_until(lambda: icon_window(s), 15)
        check(icon, "no tray icon (program %s):\n%s" % (
            "running" if started.poll() is None else "ended with %s" % started.poll(), s.log_text()))
        app = s.application("korvalen")

        # The command downloads the feed first: the dialog comes when it is read.
        choose_in_tray_menu(s, app, icon, MENU_ITEM)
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
        s.click(at.find(dialog, "push button", "Отмена"))
        at.wait_gone(app, "Настройки")
        check(started.poll() is None, "the program ended:\n" + s.log_text())


if __name__ == "__main__":
    run_test(body)
