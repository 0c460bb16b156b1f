#!/usr/bin/env python3
"""The Windows setup from end to end under Wine, in a prefix and a network namespace of
its own: scripts/package windows builds it; it installs with /S; the installed files,
the Start-menu shortcut, the uninstall entry and both programs' version resources and
icons are checked; the installed korvalen-feed.exe writes what the Linux tool writes;
the installed korvalen.exe, configured through the registry, publishes city files from
a loopback feed; a second setup over the running program makes it quit and replaces its
files; the uninstaller removes the program and keeps the settings, the city files, the
status record and another program's start at log-on; a last cycle shows that it ends the
running program and removes a start at log-on naming it, written in other letter case.
The first setup meets a stand-in for a Korvalen without its window, which only the named
quit event reaches.

Needs root (the network namespace) and an X display (DISPLAY, as tests/windows/
with-wine-prefix gives).

usage: setup_test.py WINDOWS_BUILD_TREE LINUX_FEED_TOOL QUIT_LISTENER"""
import functools
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import pe_resources  # noqa: E402
from e2e_support import Failure, check, enter_private_network  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TREE, LINUX_TOOL, QUIT_LISTENER = sys.argv[1:4]
DIST = os.path.join(TREE, "dist")
DATA = os.path.join(ROOT, "data")
CITIES = [213, 2, 54]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvalen"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SETTINGS_KEY = r"HKCU\Software\Tarnwick\Korvalen\Settings"


def step(text):
    print("-- " + text, flush=True)


def wine(*args, timeout=180, check_code=True):
    done = subprocess.run(["wine", *args], capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    if check_code:
        check(done.returncode == 0, "wine %s ended with %d:\n%s" % (" ".join(args), done.returncode,
                                                                     done.stderr.decode(errors="replace")))
    return done


def wait_for_prefix_idle(timeout=90):
    """Waits until every Windows process of the prefix has ended (the uninstaller runs on
    as a copy of itself after the program that was started returns)."""
    try:
        subprocess.run(["wineserver", "-w"], timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("Windows programs still run %d s after the uninstaller started" % timeout)


def unix_path(windows_path):
    return subprocess.run(["winepath", "-u", windows_path], capture_output=True, text=True,
                          check=True).stdout.strip()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def registry(key):
    """{value name: (type, data)} of a key, or None when the key does not exist."""
    done = wine("reg", "query", key, check_code=False)
    if done.returncode != 0:
        # Only a missing key counts as one: a reg that did not run is no answer.
        check(b"Unable to find the specified registry key" in done.stdout,
              "reg query %s ended with %d: %r %r" % (key, done.returncode, done.stdout[-300:], done.stderr[-600:]))
        return None
    values = {}
    for line in done.stdout.decode(errors="replace").splitlines():
        match = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


def reg_add(key, name, kind, data):
    wine("reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f")


def files_of(folder):
    found = {}
    for where, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(where, name)
            found[os.path.relpath(path, folder)] = path
    return found


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def run_setup(setup, *args):
    return wine(setup, "/S", *args, timeout=300, check_code=False).returncode


def uninstall(install_dir_windows):
    # Started by its Windows path, as Windows starts it: the uninstaller takes its folder
    # from the path it was started with.
    done = wine(install_dir_windows + "\\uninstall.exe", "/S", timeout=120, check_code=False)
    check(done.returncode == 0, "uninstall.exe /S ended with %d" % done.returncode)
    wait_for_prefix_idle()


# --- building ---------------------------------------------------------------------

def build_setup():
    step("scripts/package windows " + TREE)
    started = time.monotonic()
    done = subprocess.run([os.path.join(ROOT, "scripts", "package"), "windows", TREE], stdout=subprocess.PIPE,
                          text=True, timeout=1200)
    check(done.returncode == 0, "scripts/package windows failed with %d" % done.returncode)
    setup = done.stdout.strip().splitlines()[-1]
    version = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(ROOT, "debian", "changelog"), "-S",
                              "Version"], capture_output=True, text=True, check=True).stdout.strip()
    check(os.path.basename(setup) == "korvalen-%s-setup.exe" % version and os.path.isfile(setup),
          "scripts/package windows did not end with the setup's path: %r" % setup)
    archive = os.path.join(os.path.dirname(setup), "korvalen-%s-windows.zip" % version)
    listing = subprocess.run(["python3", "-m", "zipfile", "-l", archive], capture_output=True, text=True)
    for name in ("korvalen.exe", "korvalen-feed.exe", "LICENSE.txt", "qt.conf", "platforms/qwindows.dll"):
        check(("korvalen-%s/%s " % (version, name)) in listing.stdout, "the zip lacks %s:\n%s" % (name, listing.stdout))
    print("   built %s in %.0f s" % (setup, time.monotonic() - started))
    return setup, version


# --- what the setup left -----------------------------------------------------------

def check_installed_files(install_dir):
    step("installed files")
    installed, wanted = files_of(install_dir), files_of(DIST)
    check(set(installed) == set(wanted) | {"uninstall.exe"},
          "installed files differ from dist/: extra %s, missing %s" % (
              sorted(set(installed) - set(wanted) - {"uninstall.exe"}), sorted(set(wanted) - set(installed))))
    for name, path in wanted.items():
        check(same_bytes(path, installed[name]), "%s differs from dist/" % name)


def check_shortcut(shortcut, install_dir_windows):
    step("Start-menu shortcut")
    check(os.path.isfile(shortcut), "no shortcut at " + shortcut)
    with open(shortcut, "rb") as f:
        link = f.read()
    check(link[:4] == b"L\0\0\0", "the shortcut is no shell link")
    target = install_dir_windows + "\\korvalen.exe"
    check(target.encode("utf-16-le").lower() in link.lower() or target.encode().lower() in link.lower(),
          "the shortcut does not name %s" % target)


def check_uninstall_entry(install_dir, install_dir_windows, version):
    step("uninstall entry")
    entry = registry(UNINSTALL_KEY)
    check(entry is not None, "no uninstall entry")
    uninstaller = '"%s\\uninstall.exe"' % install_dir_windows
    wanted = {
        "DisplayName": ("REG_SZ", "Korvalen"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", "Tarnwick"),
        "DisplayIcon": ("REG_SZ", install_dir_windows + "\\korvalen.exe,0"),
        "UninstallString": ("REG_SZ", uninstaller),
        "QuietUninstallString": ("REG_SZ", uninstaller + " /S"),
    }
    for name, value in wanted.items():
        check(entry.get(name) == value, "%s is %r, wanted %r" % (name, entry.get(name), value))
    kind, size = entry.get("EstimatedSize", (None, "0"))
    on_disk = sum(os.path.getsize(p) for p in files_of(install_dir).values()) / 1024
    check(kind == "REG_DWORD" and abs(int(size, 16) - on_disk) <= 0.05 * on_disk,
          "EstimatedSize %r KiB, the files take %.0f KiB" % (entry.get("EstimatedSize"), on_disk))


def check_resources(install_dir, version):
    step("version resources and icons")
    numbers = tuple(int(n) for n in version.split(".")) + (0,)
    with open(os.path.join(ROOT, "LICENSE")) as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright"))
    for program in ("korvalen.exe", "korvalen-feed.exe"):
        with open(os.path.join(install_dir, program), "rb") as f:
            found = pe_resources.resources(f.read())
        versions = [data for (kind, _, _), data in found.items() if kind == pe_resources.RT_VERSION]
        check(len(versions) == 1, "%s has %d version resources" % (program, len(versions)))
        file_version, product_version, strings = pe_resources.version_info(versions[0])
        check(file_version == numbers and product_version == numbers,
              "%s: fixed versions %s and %s, wanted %s" % (program, file_version, product_version, numbers))
        for name, value in (("ProductName", "Korvalen"), ("CompanyName", "Tarnwick"), ("ProductVersion", version),
                            ("FileVersion", version), ("OriginalFilename", program)):
            check(strings.get(name) == value, "%s: %s is %r, wanted %r" % (program, name, strings.get(name), value))
        check(strings.get("FileDescription"), "%s has no FileDescription" % program)
        check(copyright_line in strings.get("LegalCopyright", ""),
              "%s: LegalCopyright %r lacks %r" % (program, strings.get("LegalCopyright"), copyright_line))
        groups = {name: data for (kind, name, _), data in found.items() if kind == pe_resources.RT_GROUP_ICON}
        check(min(groups, default=None) == 128, "%s: icon groups %s, wanted 128 first" % (program, sorted(groups)))
        icons = {name: data for (kind, name, _), data in found.items() if kind == pe_resources.RT_ICON}
        group = pe_resources.icon_group(groups[128])
        check({16, 32, 48, 256} <= {w for w, h, _ in group if w == h}, "%s: icon sizes %s" % (program, group))
        for _, _, icon_id in group:
            check(icons.get(icon_id, b"")[:8] == b"\x89PNG\r\n\x1a\n", "%s: icon %d is no PNG" % (program, icon_id))


# --- what the installed programs do ------------------------------------------------

def linux_files(work, feed):
    folder = os.path.join(work, "linux-cities")
    os.makedirs(folder)
    done = subprocess.run([LINUX_TOOL, feed, folder, *map(str, CITIES)], capture_output=True)
    check(done.returncode == 0, "the Linux korvalen-feed failed: %s" % done.stderr)
    return folder


def check_same_city_files(folder, reference, who):
    written = files_of(folder)
    wanted = files_of(reference)
    check(sorted(written) == sorted(wanted), "%s wrote %s, the Linux tool %s" % (who, sorted(written), sorted(wanted)))
    for name in wanted:
        check(same_bytes(written[name], wanted[name]), "%s: %s differs from the Linux tool's" % (who, name))


def check_feed_tool(install_dir, work, reference):
    step("installed korvalen-feed.exe on the sample feed")
    folder = os.path.join(work, "feed-tool-cities")
    os.makedirs(folder)
    wine(os.path.join(install_dir, "korvalen-feed.exe"), os.path.join(DATA, "sample-feed.xml"), folder,
         *map(str, CITIES))
    check_same_city_files(folder, reference, "korvalen-feed.exe")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_feed():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=DATA))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def configure(port, folder):
    """The settings as the settings dialog stores them: texts as REG_SZ, numbers as REG_DWORD."""
    reg_add(SETTINGS_KEY, "Request", "REG_SZ", "http://127.0.0.1:%d/sample-feed.xml" % port)
    reg_add(SETTINGS_KEY, "Folder", "REG_SZ", windows_path(folder))
    # The shortest period: on a loaded machine a download may miss its 180 ms wait for
    # the network, and the next one then comes a minute later, not ten.
    reg_add(SETTINGS_KEY, "PeriodInMin", "REG_DWORD", 1)
    reg_add(SETTINGS_KEY, "Run", "REG_DWORD", 1)
    reg_add(SETTINGS_KEY, "CityCnt", "REG_DWORD", len(CITIES))
    for i, city in enumerate(CITIES):
        reg_add(SETTINGS_KEY, "City%d" % i, "REG_DWORD", city)


PROGRAM_LOGS = []  # each run's debug lines, shown when the test fails


def start_program(install_dir_windows, folder, reference):
    step("installed korvalen.exe publishes from a loopback feed")
    log_path = os.path.join(os.path.dirname(folder), "korvalen-%d.log" % (len(PROGRAM_LOGS) + 1))
    PROGRAM_LOGS.append(log_path)
    with open(log_path, "wb") as log:
        program = subprocess.Popen(["wine", install_dir_windows + "\\korvalen.exe"], stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log)
    wanted = {"city%d.txt" % c for c in CITIES}
    deadline = time.monotonic() + 180
    while not wanted <= set(os.listdir(folder)) and program.poll() is None and time.monotonic() < deadline:
        time.sleep(0.2)
    check(program.poll() is None, "korvalen.exe ended with %s before publishing" % program.returncode)
    check(wanted <= set(os.listdir(folder)), "no city files after 180 s: %s" % os.listdir(folder))
    check_same_city_files(folder, reference, "korvalen.exe")
    status = wine(install_dir_windows + "\\korvalen.exe", "--status", check_code=False)
    check(status.returncode == 0 and status.stdout.startswith(b"KORVALEN OK"),
          "--status: %d %r" % (status.returncode, status.stdout[:200]))
    return program


def ended(program, by):
    """korvalen.exe ended the orderly way, as a quit request ends it (exit code 0), not by
    a crash or being killed."""
    try:
        program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        program.kill()
        raise Failure("korvalen.exe still runs after %s ended" % by)
    check(program.returncode == 0, "korvalen.exe ended with %d while %s ran" % (program.returncode, by))


def install_over_running(setup, install_dir, program):
    step("setup over the running korvalen.exe")
    started = time.monotonic()
    code = run_setup(setup)
    check(code == 0, "the setup over a running Korvalen ended with %d" % code)
    ended(program, "the setup")
    print("   korvalen.exe quit, setup done in %.1f s" % (time.monotonic() - started))
    check(same_bytes(os.path.join(DIST, "korvalen.exe"), os.path.join(install_dir, "korvalen.exe")),
          "korvalen.exe was not replaced")


def start_quit_listener():
    """A stand-in for a running Korvalen that got no window: only the named event asks it."""
    listener = subprocess.Popen(["wine", QUIT_LISTENER], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
    line = listener.stdout.readline()
    check(line.strip() == b"ready", "the quit listener did not start: %r" % line)
    return listener


def install_over_windowless(setup):
    step("setup /S over a Korvalen without its window")
    listener = start_quit_listener()
    code = run_setup(setup)
    try:
        listener.wait(timeout=90)
    except subprocess.TimeoutExpired:
        listener.kill()
    check(listener.returncode == 0, "the setup did not ask through the quit event: %s"
          % listener.stdout.read().decode(errors="replace").strip())
    check(code == 0, "the setup /S failed: %d" % code)


# --- the whole road ----------------------------------------------------------------

def main():
    if not os.environ.get("DISPLAY"):
        raise Failure("no X display (run under tests/windows/with-wine-prefix)")
    enter_private_network()
    with tempfile.TemporaryDirectory() as work:
        os.environ.update(WINEPREFIX=os.path.join(work, "wine"), WINEDEBUG="-all", TZ="UTC",
                          WINEDLLOVERRIDES="mscoree,mshtml=")
        os.environ.pop("WINEPATH", None)
        subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "init-prefix")], check=True)
        try:
            run_road(work)
        except Failure:
            for path in PROGRAM_LOGS:
                with open(path, errors="replace") as log:
                    print("--- %s, last lines:\n%s" % (os.path.basename(path), "".join(log.readlines()[-15:])))
            raise
        finally:
            subprocess.run(["wineserver", "-k"], capture_output=True)


def run_road(work):
    setup, version = build_setup()
    install_over_windowless(setup)
    local = wine("cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
    roaming = wine("cmd", "/c", "echo %APPDATA%").stdout.decode().strip()
    install_dir_windows = local + "\\Programs\\Korvalen"
    install_dir = unix_path(install_dir_windows)
    shortcut = os.path.join(unix_path(roaming), "Microsoft", "Windows", "Start Menu", "Programs", "Korvalen.lnk")
    check_installed_files(install_dir)
    check_shortcut(shortcut, install_dir_windows)
    check_uninstall_entry(install_dir, install_dir_windows, version)
    check_resources(install_dir, version)

    reference = linux_files(work, os.path.join(DATA, "sample-feed.xml"))
    check_feed_tool(install_dir, work, reference)

    server = serve_feed()
    cities = os.path.join(work, "cities")
    os.makedirs(cities)
    configure(server.server_address[1], cities)
    other_program = r"C:\Other\korvalen.exe"
    reg_add(RUN_KEY, "Korvalen", "REG_SZ", other_program)
    # Trailing bytes a program file may carry: it still runs, and tells whether the
    # setup below wrote the file anew.
    with open(os.path.join(install_dir, "korvalen.exe"), "ab") as f:
        f.write(b"an older korvalen.exe")
    program = start_program(install_dir_windows, cities, reference)
    install_over_running(setup, install_dir, program)
    check(registry(SETTINGS_KEY).get("CityCnt") == ("REG_DWORD", "0x%x" % len(CITIES)),
          "the settings changed over the second setup")

    step("uninstall.exe /S")
    uninstall(install_dir_windows)
    check(not os.path.exists(install_dir), "the program folder stays: %s" % sorted(files_of(install_dir)))
    check(not os.path.exists(shortcut), "the shortcut stays")
    check(registry(UNINSTALL_KEY) is None, "the uninstall entry stays")
    settings = registry(SETTINGS_KEY)
    check(settings is not None and settings.get("CityCnt") == ("REG_DWORD", "0x%x" % len(CITIES)),
          "the settings are gone: %r" % settings)
    check_same_city_files(cities, reference, "the city files after uninstalling")
    status = os.path.join(unix_path(local), "Korvalen", "status.json")
    check(os.path.isfile(status), "the status record is gone: " + status)
    check(registry(RUN_KEY).get("Korvalen") == ("REG_SZ", other_program),
          "the start at log-on of another program was touched: %r" % (registry(RUN_KEY).get("Korvalen"),))

    step("setup /S, start at log-on of the installed program, uninstall.exe /S while it runs")
    check(run_setup(setup) == 0, "the setup /S failed the second time")
    reg_add(RUN_KEY, "Korvalen", "REG_SZ", (install_dir_windows + "\\korvalen.exe").upper())
    for name in os.listdir(cities):
        os.remove(os.path.join(cities, name))
    program = start_program(install_dir_windows, cities, reference)
    uninstall(install_dir_windows)
    ended(program, "the uninstaller")
    check("Korvalen" not in registry(RUN_KEY), "the start at log-on of the uninstalled program stays")
    check(not os.path.exists(install_dir), "the program folder stays after the second uninstall")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("FAIL:", failure, flush=True)
        sys.exit(1)
    print("PASS", flush=True)
