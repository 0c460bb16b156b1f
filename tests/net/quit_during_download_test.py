"""SIGTERM while a download hangs on a server that trickles a byte every 100 ms (no single
wait runs out, the whole download would take its full minute): the program ends within a
second with code 0, and the last good city file stays as it was. Like the end-to-end tests,
it runs in a network namespace of its own."""

import os
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_support import Session, check, run_test, wait_until  # noqa: E402

LAST_GOOD = "last good text\n"


class TricklingServer:
    """Answers every request with a head, then one body byte every 100 ms for ever."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.bytes_sent = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            connection, _ = self.listener.accept()
            try:
                request = b""
                while b"\r\n\r\n" not in request:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    request += chunk
                connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n")
                while True:
                    connection.sendall(b" ")
                    self.bytes_sent += 1
                    time.sleep(0.1)
            except OSError:
                pass  # the client went away
            finally:
                connection.close()


def body(argv):
    program, data_dir, artefacts = argv
    with Session(program, data_dir, artefacts, "quit_during_download") as s:
        server = TricklingServer()
        s.write_profile("http://127.0.0.1:%d/export/tv/covid" % server.port, [213], run=True, period=1)
        last_good = os.path.join(s.folder, "city213.txt")
        with open(last_good, "w", encoding="utf-8") as f:
            f.write(LAST_GOOD)
        proc = s.start_program(with_display=False)

        check(wait_until(lambda: server.bytes_sent >= 5, 15),
              "the download never started (the program ended with %s)" % proc.poll())
        check(proc.poll() is None, "the program ended during the download")
        sent = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        try:
            code = proc.wait(timeout=10)
        except Exception:
            code = None
        took = time.monotonic() - sent
        print("SIGTERM to exit during a stalled download: %.0f ms" % (took * 1000))
        check(code == 0, "SIGTERM ended it with code %s" % code)
        check(took < 1.0, "the program took %.2f s to end after SIGTERM" % took)

        check(s.city_files() == ["city213.txt"], "files changed: %s" % s.city_files())
        with open(last_good, encoding="utf-8") as f:
            check(f.read() == LAST_GOOD, "the last good city file was touched")
        log = s.log_text()
        check("Network level error (42) on step 41:" in log,
              "the download did not end as cut: %r" % log[-600:])


if __name__ == "__main__":
    run_test(body)
