"""What the end-to-end tests share: a private network namespace, a private X server, a
tray host, a loopback feed server, a temporary profile, the program itself, screenshots,
and a guarantee that every process started here ends with the test, whichever way the
test ends."""

import ctypes
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)


# A forward proxy for plain HTTP: logs each request line, answers every GET with the feed.
PROXY = r"""
import http.server, sys
port, feed, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
class Proxy(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.requestline + "\n")
        body = open(feed, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", port), Proxy).serve_forever()
"""


def enter_private_network():
    """Moves this process, and so everything it starts, into a network namespace of its
    own with only a loopback interface. The program's single-instance lock is an abstract
    Unix socket, which lives in the network namespace: another test run or the demo on
    this machine can then neither hold this test's lock nor see this test's instances,
    and the loopback ports are private too. The X server is still reached through its
    socket file under /tmp/.X11-unix."""
    if _libc.unshare(_CLONE_NEWNET) != 0:
        raise Failure("no private network namespace: %s" % os.strerror(ctypes.get_errno()))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def _die_with_parent():
    # Runs in the child before exec: the kernel kills it if this test process dies,
    # even by SIGKILL (e.g. a ctest time-out).
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def adopt_orphans():
    """Makes this process the one that inherits every orphan started below it: a program
    the program starts (its restart) then becomes a child of the test, so the test sees
    every such start, including one that ended at once."""
    if _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1) != 0:
        raise Failure("cannot adopt orphans: %s" % os.strerror(ctypes.get_errno()))


def process_state(pid):
    """The one-letter state of a process ('Z' for a zombie), or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def catches_sigterm(pid):
    """Whether the process has its handler for SIGTERM in place: the program arms its
    orderly way out as the last step of its start-up."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except OSError:
        pass
    return False


def wait_until(predicate, timeout, step=0.05):
    """The predicate's first true value, or None when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


def instance_lock_held(name="Korvalen"):
    """Whether some process in this network namespace holds the program's lock (an
    abstract Unix socket)."""
    with open("/proc/net/unix") as f:
        return any(line.split()[-1] == "@" + name for line in f if len(line.split()) >= 8)


def lock_holder(name="Korvalen"):
    """The pid of the process that holds the program's lock in this network namespace,
    or None."""
    with open("/proc/net/unix") as f:
        inodes = {line.split()[6] for line in f
                  if len(line.split()) >= 8 and line.split()[-1] == "@" + name}
    if not inodes:
        return None
    links = {"socket:[%s]" % inode for inode in inodes}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fds = os.listdir("/proc/%s/fd" % entry)
            if any(os.readlink("/proc/%s/fd/%s" % (entry, fd)) in links for fd in fds):
                return int(entry)
        except OSError:
            continue
    return None


class TricklingPeer:
    """A peer that never finishes: it reads what the client sends first, then sends its
    answer a byte at a time, a few every 100 ms, for ever (a wait of the client's runs out
    after 180 ms without news: the pace leaves room for a loaded machine), so that no wait runs out
    and only the download's own deadline (a minute) would end it. `mode` picks the answer:
    "body": a whole head, then the body; "head": a status line, then a head that never
    ends; "tls": a TLS record header that announces 16 KiB of handshake, then its bytes
    (the handshake never completes); "proxy": as "head", to a client that takes it for
    its proxy. Each request's first line is kept in `requests`."""

    ANSWERS = {
        "body": (b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n", b" "),
        "head": (b"HTTP/1.0 200 OK\r\n", b"X"),
        "proxy": (b"HTTP/1.0 200 OK\r\n", b"X"),
        "tls": (b"\x16\x03\x03\x40\x00", b"\x00"),
    }

    def __init__(self, mode):
        self.mode = mode
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.requests = []
        self.bytes_sent = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        first, byte = self.ANSWERS[self.mode]
        try:
            request = connection.recv(65536)
            if self.mode != "tls":
                while b"\r\n\r\n" not in request:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    request += chunk
            self.requests.append(request.split(b"\r\n", 1)[0])
            connection.sendall(first)
            while True:
                connection.sendall(byte)
                self.bytes_sent += 1
                time.sleep(0.03)
        except OSError:
            pass  # the client went away
        finally:
            connection.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One test's world. Use as a context manager; everything it starts is killed on exit."""

    def __init__(self, program, data_dir, artefacts, name):
        self.program = program
        self.data_dir = data_dir
        self.artefacts = os.path.join(artefacts, name)
        os.makedirs(self.artefacts, exist_ok=True)
        self._tmp = tempfile.TemporaryDirectory(prefix="korvalen-e2e-")
        self.root = self._tmp.name
        self.config_home = os.path.join(self.root, "config")
        self.folder = os.path.join(self.root, "out")
        os.makedirs(self.folder)
        self.display = None
        self.port = None
        self._procs = []
        self._logs = []

    def __enter__(self):
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        return self

    def __exit__(self, *exc):
        self.kill_adopted()
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        for log in self._logs:
            log.close()
        self._tmp.cleanup()
        return False

    # --- processes ---------------------------------------------------------------

    def spawn(self, args, env=None, log_name=None, piped=False):
        """Starts a process that ends with the test. Its output goes to the log named, or
        with `piped` its input and output are pipes to the test."""
        out, into = subprocess.DEVNULL, subprocess.DEVNULL
        if log_name:
            out = open(os.path.join(self.artefacts, log_name), "wb")
            self._logs.append(out)
        if piped:
            out, into = subprocess.PIPE, subprocess.PIPE
        errors = subprocess.STDOUT if log_name else subprocess.DEVNULL
        proc = subprocess.Popen(args, env=env, stdout=out, stderr=errors, stdin=into,
                                preexec_fn=_die_with_parent)
        self._procs.append(proc)
        return proc

    def base_env(self, with_display=True):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                            "XDG_CONFIG_HOME", "SESSION_MANAGER")}
        # The status record goes to the test's own folder, never the user's.
        env["XDG_STATE_HOME"] = os.path.join(self.root, "state")
        if with_display:
            env["DISPLAY"] = self.display
        return env

    def start_x(self, tries=3):
        """A private Xvfb on a display number of its choosing. Servers starting side by side
        may pick the same number, and the one that loses the race ends without reporting
        one: another is started then."""
        for _ in range(tries):
            proc, number = self._start_xvfb()
            if number:
                self.display = ":" + number
                return proc
            proc.wait()
        check(False, "Xvfb did not report a display in %d tries" % tries)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=_die_with_parent)
        self._procs.append(proc)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        return proc, number.decode().strip()

    def start_tray_host(self):
        return self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                           "--height", "32"], env=self.base_env())

    def start_feed_server(self):
        self.port = free_port()
        proc = self.spawn([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", str(self.port),
                           "--directory", self.data_dir], env=self.base_env(with_display=False),
                          log_name="feed-server.log")
        url = "http://127.0.0.1:%d/sample-feed.xml" % self.port

        def serving():
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return True
            except OSError:
                return False
        check(wait_until(serving, 10), "the feed server did not come up")
        return url

    def feed_requests(self):
        """The request lines the feed server has logged so far."""
        return [line for line in self.log_text("feed-server.log").splitlines() if '"GET ' in line]

    def write_profile(self, request, cities, run, period=10, proxy_port=None):
        """The profile; with `proxy_port`, downloads go through a proxy on 127.0.0.1 there."""
        folder = os.path.join(self.config_home, "Tarnwick")
        os.makedirs(folder, exist_ok=True)
        lines = ["[Settings]", "Request=" + request, "Folder=" + self.folder, "Run=%d" % int(run),
                 "PeriodInMin=%d" % period, "CityCnt=%d" % len(cities)]
        if proxy_port is not None:
            lines += ["ProxyUse=1", "ProxyIP=127.0.0.1", "ProxyPort=%d" % proxy_port]
        lines += ["City%d=%d" % (i, c) for i, c in enumerate(cities)]
        with open(os.path.join(folder, "Korvalen.conf"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def start_program(self, with_display=True, log_name="korvalen.log"):
        env = self.base_env(with_display)
        env["XDG_CONFIG_HOME"] = self.config_home
        return self.spawn([self.program], env=env, log_name=log_name)

    def kill_adopted(self):
        """Kills and reaps every process that became this test's child without being
        started by it."""
        for pid in self.adopted():
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except OSError:
                pass

    def adopted(self):
        """Pids of the processes that became this test's children without being started
        by it (see adopt_orphans), running or ended and not yet reaped."""
        mine = {proc.pid for proc in self._procs}
        pids = []
        for task in os.listdir("/proc/self/task"):
            try:
                with open("/proc/self/task/%s/children" % task) as f:
                    pids += [int(p) for p in f.read().split()]
            except OSError:
                continue
        return sorted(p for p in pids if p not in mine)

    def log_text(self, log_name="korvalen.log"):
        with open(os.path.join(self.artefacts, log_name), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def city_files(self):
        return sorted(n for n in os.listdir(self.folder) if n.startswith("city"))

    # --- the X display -----------------------------------------------------------

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.base_env(), capture_output=True, text=True)
        return result.stdout.split() if result.returncode == 0 else []

    def program_windows(self):
        return self.xdotool("search", "--onlyvisible", "--class", "korvalen")

    def geometry(self, window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.base_env(),
                             capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def window_type(self, window):
        return subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=self.base_env(),
                              capture_output=True, text=True).stdout

    def screenshot(self, name, window="root"):
        """The whole screen (or one window's own pixels) as a Picture; also kept as
        <artefacts>/<name>.png."""
        ppm = os.path.join(self.root, name + ".ppm")
        subprocess.run(["import", "-window", window, "-depth", "8", ppm], env=self.base_env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        picture = Picture.read_ppm(ppm)
        os.remove(ppm)
        picture.write_png(os.path.join(self.artefacts, name + ".png"))
        return picture


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def read_ppm(path):
        with open(path, "rb") as f:
            data = f.read()
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def share_near(self, box, colour, tolerance=30):
        """The share of the box's pixels within `tolerance` of `colour` on every channel."""
        x0, y0, w, h = box
        hits = 0
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                p = self.pixel(x, y)
                if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                    hits += 1
        return hits / float(w * h)

    def write_png(self, path):
        raw = b"".join(b"\x00" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
                    + chunk(b"IEND", b""))


def run_test(body):
    """Runs body(argv) in a private network namespace and turns its outcome into the
    exit status ctest reads."""
    try:
        enter_private_network()
        adopt_orphans()
        body(sys.argv[1:])
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("PASSED")
