"""The program as a screen reader meets it: an e2e session with a private session bus and
the accessibility bus of at-spi2-core on it, the program's Qt bridge switched on, and
helpers that read the program's windows through pyatspi the way an assistive technology
does (names, roles, texts, table cells), waiting for what they read, never sleeping on
a guess. Run under /usr/bin/python3: pyatspi is a system module."""

import os
import signal
import subprocess

from dbus_tray_test import DBusTraySession
from e2e_support import Failure, check, wait_until

A11Y_BUS = "org.a11y.Bus"
_pyatspi = None


def _atspi():
    """pyatspi, imported only once the private buses are in this process's environment:
    libatspi finds the accessibility bus when it is first used."""
    global _pyatspi
    if _pyatspi is None:
        import pyatspi
        _pyatspi = pyatspi
    return _pyatspi


class AtspiSession(DBusTraySession):
    """A DBusTraySession whose programs also see the accessibility bus of at-spi2-core,
    the program among them with Qt's bridge on. Use as a context manager; start_x and
    start_bus first, then start_accessibility, then the tray host and the program."""

    a11y_address = None
    _launcher = None

    def base_env(self, with_display=True):
        env = super().base_env(with_display)
        # Qt's bridge otherwise waits for a screen reader to announce itself.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # Never the user's desktop settings, and never a write into them.
        env["GSETTINGS_BACKEND"] = "memory"
        # The accessibility bus is found through the session bus, as on a desktop. Qt 6.4's
        # bridge given the address directly connects but never registers the application.
        env.pop("AT_SPI_BUS_ADDRESS", None)
        return env

    def start_accessibility(self):
        """The bus launcher on the private session bus, with its accessibility bus up at
        once (the registry is started on it when first asked for), accessibility switched
        on, and this process pointed at it for pyatspi."""
        check(self.bus, "start_bus before start_accessibility")
        env = self.base_env()
        # Its bus's socket goes into the runtime folder: this test's own, not the user's.
        env["XDG_RUNTIME_DIR"] = os.path.join(self.root, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self._launcher = self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                                    env=env, log_name="at-spi-bus-launcher.log")
        reply = wait_until(lambda: self.call(A11Y_BUS, "/org/a11y/bus", "org.a11y.Bus.GetAddress"), 15)
        check(reply, "the accessibility bus launcher did not come up:\n" + self.log_text("at-spi-bus-launcher.log"))
        self.a11y_address = reply.split('"')[1]
        check(self.call(A11Y_BUS, "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                        "string:IsEnabled", "variant:boolean:true") is not None,
              "accessibility could not be switched on")
        enabled = self.call(A11Y_BUS, "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                            "string:org.a11y.Status", "string:IsEnabled") or ""
        check("boolean true" in enabled, "the accessibility bus says it is off: %s" % enabled)
        # pyatspi, in this process, is given the address itself: asking the launcher for it
        # again could go unanswered on a loaded machine, and libatspi then aborts the test.
        # (base_env keeps it from the programs started here, which find it as a desktop's do.)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        os.environ.pop("DISPLAY", None)  # nor the bus named on some other X server's root window
        return self._launcher

    def __exit__(self, *exc):
        # Asked the orderly way, the launcher ends its accessibility bus, and with it the
        # registry; killed, it would leave them to this test's clean-up below.
        if self._launcher is not None and self._launcher.poll() is None:
            self._launcher.send_signal(signal.SIGTERM)
            try:
                self._launcher.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        result = super().__exit__(*exc)
        # Whatever the launcher left running became this test's child when it ended.
        self.kill_adopted()
        return result

    def application(self, app_name="korvalen", timeout=20):
        """The accessible of the running application `app_name`, once it is on the desktop."""
        return wait_for(lambda: next((a for a in children(desktop()) if name(a) == app_name), None), timeout,
                        lambda: "no application %r on the accessibility bus; there are %s" % (
                            app_name, [name(a) for a in children(desktop())]))

    def tray_icon(self, timeout=15):
        """The program's icon once it is docked: its one visible window, of a tray icon's
        size (before it is docked, or while it is docked anew, there is another or none)."""
        def docked():
            windows = self.program_windows()
            if len(windows) != 1:
                return None
            box = self.box_of(windows[0])
            return windows[0] if box and box[2] <= 40 and box[3] <= 40 else None
        return wait_until(docked, timeout)

    def box_of(self, window):
        """The window's geometry, or None when it went away while it was asked for."""
        try:
            return self.geometry(window)
        except KeyError:
            return None

    def choose_in_tray_menu(self, item, presses=20, tries=3):
        """Opens the program's menu with a right click on its docked tray icon, then presses
        Down until the reader announces the menu item `item`, and Enter: the item is found
        by its name wherever it stands. A click a loaded tray host lost is made again."""
        watch = FocusWatch()
        try:
            for _ in range(tries):
                icon = self.tray_icon()
                check(icon, "no docked tray icon; the program's windows: %s" % self.program_windows())
                self.xdotool("mousemove", "--window", icon, "8", "12", "click", "3")
                if wait_until(lambda: len(self.program_windows()) > 1, 5):
                    break
            else:
                self.screenshot("menu-missing")
                raise Failure("the right click opened no menu in %d tries; windows %s" % (
                    tries, [(w, self.box_of(w)) for w in self.program_windows()]))
            heard = []
            for _ in range(presses):
                self.xdotool("key", "Down")
                announced = watch.wait_next(len(watch.events))
                if announced == ("menu item", item):
                    self.xdotool("key", "Return")
                    return
                if announced in heard:
                    break  # round the menu once: the item is not there
                heard.append(announced)
            raise Failure("the menu has no item %r; the reader heard %s" % (item, heard))
        finally:
            watch.close()

    def click(self, accessible, button="1"):
        """A real click of the pointer in the middle of the accessible's box on screen."""
        x, y, width, height = extents(accessible)
        check(width > 0 and height > 0, "%s has no box on screen" % describe(accessible))
        self.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", button)


# --- reading ---------------------------------------------------------------------

def desktop():
    return _atspi().Registry.getDesktop(0)


def refresh(root=None):
    """Forgets what libatspi keeps of `root` (the whole desktop by default) and what it was
    told meanwhile, so that the next read asks the program."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
    (root or desktop()).clearCache()


def children(accessible):
    """The accessible's children that can still be read; a child that went away while
    they were read is left out."""
    found = []
    try:
        count = accessible.childCount
    except Exception:
        return found
    for i in range(count):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(root):
    """The accessible and all below it, depth first, in the program's order."""
    yield root
    for child in children(root):
        yield from walk(child)


def role(accessible):
    """The role as AT-SPI names it: "push button", "text", "list", "table cell", ..."""
    try:
        return accessible.getRoleName()
    except Exception:
        return None


def name(accessible):
    try:
        return accessible.name
    except Exception:
        return None


def states(accessible):
    """The names of its states: {"showing", "focusable", "enabled", ...}."""
    pyatspi = _atspi()
    try:
        return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}
    except Exception:
        return set()


def find_all(root, role_name=None, name_is=None, showing=None):
    """Every accessible under `root` (itself included) of that role and name; either may be
    None for any. With `showing` True only those on screen."""
    return [a for a in walk(root)
            if (role_name is None or role(a) == role_name) and (name_is is None or name(a) == name_is)
            and (showing is None or ("showing" in states(a)) == showing)]


def find(root, role_name=None, name_is=None, showing=None):
    """The only such accessible, or None when there is none; more than one is a failure."""
    found = find_all(root, role_name, name_is, showing)
    check(len(found) <= 1, "%d accessibles with role %r and name %r:\n%s" % (
        len(found), role_name, name_is, "\n".join(describe(a) for a in found)))
    return found[0] if found else None


def text(accessible):
    """The whole content of the accessible's Text interface."""
    face = accessible.queryText()
    return face.getText(0, face.characterCount)


def value(accessible):
    """The current value of the accessible's Value interface (a spin box's number)."""
    return accessible.queryValue().currentValue


def item_names(accessible):
    """The names of the accessible's children, in order: a list's lines."""
    return [name(c) for c in children(accessible)]


def table_size(accessible):
    face = accessible.queryTable()
    return face.nRows, face.nColumns


def column_headers(accessible):
    """The names of the columns' headers of the accessible's Table interface."""
    face = accessible.queryTable()
    headers = [face.getColumnHeader(c) for c in range(face.nColumns)]
    return [name(h) if h is not None else None for h in headers]


def cell(accessible, row, column):
    """The name of one cell of the accessible's Table interface (what a reader says)."""
    return name(accessible.queryTable().getAccessibleAt(row, column))


def table_cells(accessible):
    """Every cell of the accessible's Table interface, a list of rows of cell names."""
    face = accessible.queryTable()
    return [[name(face.getAccessibleAt(r, c)) for c in range(face.nColumns)] for r in range(face.nRows)]


def extents(accessible):
    """(x, y, width, height) of the accessible on the screen."""
    box = accessible.queryComponent().getExtents(_atspi().DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def describe(accessible):
    """One line: role, name, and the states that matter to a reader."""
    shown = sorted(states(accessible) & {"showing", "focused", "enabled", "checked", "selected", "editable"})
    return "[%s] %r %s" % (role(accessible), name(accessible), " ".join(shown))


def tree(root, depth=0):
    """The accessible and all below it, one line each, indented by depth: for failure
    messages and artefacts."""
    lines = ["  " * depth + describe(root)]
    for child in children(root):
        lines.append(tree(child, depth + 1))
    return "\n".join(lines)


class FocusWatch:
    """What a screen reader announces as the keyboard moves: every accessible that gains
    the focus, in order, as (role, name). Popup menus are not children of their application
    in the tree; their items are met this way, as they are by a reader."""

    def __init__(self):
        self.events = []
        _atspi().Registry.registerEventListener(self._on_event, "object:state-changed:focused")

    def _on_event(self, event):
        if event.detail1:
            self.events.append((role(event.source), name(event.source)))

    def close(self):
        _atspi().Registry.deregisterEventListener(self._on_event, "object:state-changed:focused")

    def wait_next(self, seen, timeout=5):
        """The first focus gained after the first `seen` ones, as (role, name)."""
        wait_for(lambda: len(self.events) > seen, timeout,
                 lambda: "no focus moved after %s" % (self.events[seen - 1:] if seen else "the start"))
        return self.events[seen]


# --- waiting ---------------------------------------------------------------------

def wait_for(read, timeout, failure):
    """The first true value `read()` gives, read afresh each time (see refresh, which also
    delivers the events a FocusWatch waits for); a read that fails because an accessible
    went away counts as not yet. When the time is up it is a failure, with `failure` (a
    string, or a function giving one) as its message, and the last such error if any."""
    errors = []

    def attempt():
        refresh()
        try:
            return read()
        except Failure:
            raise
        except Exception as error:  # pyatspi raises GLib errors of many kinds
            errors[:] = [error]
            return None
    found = wait_until(attempt, timeout, step=0.1)
    if not found:
        message = failure() if callable(failure) else failure
        raise Failure(message + ("\n(last read failed: %r)" % errors[0] if errors else ""))
    return found


def window(app, title, timeout=10, role_name=None):
    """The application's top-level window named `title` once it is on screen."""
    def shown():
        return next((w for w in children(app) if name(w) == title and "showing" in states(w)
                     and (role_name is None or role(w) == role_name)), None)
    return wait_for(shown, timeout, lambda: "no window %r; the application shows:\n%s" % (title, tree(app)))


def wait_gone(app, title, timeout=10):
    """Waits until the application shows no top-level window named `title`."""
    wait_for(lambda: not any(name(w) == title and "showing" in states(w) for w in children(app)), timeout,
             lambda: "the window %r stayed; the application shows:\n%s" % (title, tree(app)))


def wait_find(root, role_name, name_is, timeout=10, showing=True):
    """The only accessible of that role and name under `root`, once it is there."""
    return wait_for(lambda: find(root, role_name, name_is, showing), timeout,
                    lambda: "no %r named %r under %s:\n%s" % (role_name, name_is, describe(root), tree(root)))
