"""What the tests of korvalen.exe under Wine share: a Wine prefix of the test's own
inside an end-to-end Session, whose registry holds the program's settings."""
import os
import subprocess

from e2e_support import check

SETTINGS_KEY = r"HKCU\Software\Tarnwick\Korvalen\Settings"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Wine:
    """The test's own prefix and its server, ended with the test."""

    def __init__(self, session):
        self.env = session.base_env()
        self.env.update(WINEPREFIX=os.path.join(session.root, "wine"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC")

    def run(self, args, timeout=300, **env):
        return subprocess.run(args, env=dict(self.env, **env), capture_output=True, timeout=timeout)

    def __enter__(self):
        done = self.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "init-prefix")])
        check(done.returncode == 0, f"the Wine prefix could not be made: {done.stderr!r}")
        return self

    def __exit__(self, *exc):
        self.run(["wineserver", "-k"])
        return False

    def value(self, name):
        """(type, data) of a settings value as `reg query` shows it, or None when absent."""
        done = self.run(["wine", "reg", "query", SETTINGS_KEY, "/v", name])
        for line in done.stdout.decode(errors="replace").splitlines():
            fields = line.split(None, 2)
            if len(fields) >= 2 and fields[0] == name:
                return fields[1], fields[2] if len(fields) > 2 else ""
        return None

    def set_value(self, name, kind, data):
        done = self.run(["wine", "reg", "add", SETTINGS_KEY, "/v", name, "/t", kind, "/d", str(data), "/f"])
        check(done.returncode == 0, f"reg add {name}: {done.stderr!r}")
