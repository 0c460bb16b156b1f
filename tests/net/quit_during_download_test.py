"""SIGTERM while a download is held up by a peer that never finishes, a byte every 100 ms
(no single wait runs out; the whole download would take its full minute): in the body, in
a head that never ends, in a TLS handshake that never completes, and from a proxy that
never finishes its answer. SIGTERM comes three seconds into the download, when the
program's once-a-second tick is long overdue. The program ends within a few seconds with
code 0, asks the peer nothing more, and the last good city file stays as it was. Like the
end-to-end tests, each case runs in a network namespace of its own.

usage: quit_during_download_test.py KORVALEN DATA_DIR ARTEFACTS [CASE...]"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_support import Session, TricklingPeer, check, free_port, run_test, wait_until  # noqa: E402

LAST_GOOD = "last good text\n"
INTO_THE_DOWNLOAD = 3.0  # seconds from the request to SIGTERM
QUIT_BOUND = 3.0  # seconds from SIGTERM to the end; the goal of 1 s is measured, not tested
# case: (peer mode, URL scheme, through a proxy)
CASES = {
    "trickling_body": ("body", "http", False),
    "endless_head": ("head", "http", False),
    "stalled_tls_handshake": ("tls", "https", False),
    "stalled_proxy": ("proxy", "http", True),
}


def quit_during(program, data_dir, artefacts, case):
    mode, scheme, proxied = CASES[case]
    with Session(program, data_dir, artefacts, "quit_during_download_" + case) as s:
        peer = TricklingPeer(mode)
        if proxied:
            # The proxy is asked for a server nobody serves: only the proxy can answer.
            url, proxy_port = "http://127.0.0.1:%d/export/tv/covid" % free_port(), peer.port
        else:
            url, proxy_port = "%s://127.0.0.1:%d/export/tv/covid" % (scheme, peer.port), None
        s.write_profile(url, [213], run=True, period=1, proxy_port=proxy_port)
        last_good = os.path.join(s.folder, "city213.txt")
        with open(last_good, "w", encoding="utf-8") as f:
            f.write(LAST_GOOD)
        proc = s.start_program(with_display=False)

        check(wait_until(lambda: peer.bytes_sent >= 1, 15),
              "the download never started (the program ended with %s)" % proc.poll())
        check(not wait_until(lambda: proc.poll() is not None, INTO_THE_DOWNLOAD, step=0.05),
              "the program ended during the download with %s" % proc.poll())
        sent = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        ended = wait_until(lambda: proc.poll() is not None, 70, step=0.01)
        took = time.monotonic() - sent
        print("%s: SIGTERM to exit %.0f ms, requests %d" % (case, took * 1000, len(peer.requests)))
        sys.stdout.flush()
        check(ended, "%s: still running %.0f s after SIGTERM" % (case, took))
        check(proc.returncode == 0, "%s: SIGTERM ended it with code %s" % (case, proc.returncode))
        check(took < QUIT_BOUND, "%s: the program took %.2f s to end after SIGTERM" % (case, took))
        check(len(peer.requests) == 1, "%s: the peer was asked %d times: %r" % (case, len(peer.requests), peer.requests))
        check(s.city_files() == ["city213.txt"], "%s: files changed: %s" % (case, s.city_files()))
        with open(last_good, encoding="utf-8") as f:
            check(f.read() == LAST_GOOD, "%s: the last good city file was touched" % case)
        log = s.log_text()
        check("Network level error (42) on step" in log, "%s: the download did not end as cut: %r" % (case, log[-600:]))


def body(argv):
    program, data_dir, artefacts = argv[:3]
    for case in argv[3:] or sorted(CASES):
        quit_during(program, data_dir, artefacts, case)


if __name__ == "__main__":
    run_test(body)
