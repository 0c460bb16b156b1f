#!/usr/bin/env python3
"""korvalen.exe under Wine, asked to end while a download is held up by a server that
sends its body a byte every 100 ms (the whole download would take its full minute): a few
seconds into the download, WM_CLOSE to its window (taskkill without /f, as a script does)
or its named quit event set (as the setup does). The program ends within a few seconds
with exit code 0, the server is asked nothing more, and the last good city file stays as
it was. Each case has a private network namespace, X display and Wine prefix.

usage: quit_e2e_test.py KORVALEN_EXE WINE_RUN SET_QUIT_EVENT ARTEFACTS_DIR CASE"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_support as e2e  # noqa: E402
from e2e_support import check, wait_until  # noqa: E402
from wine_session import Wine, windows_path  # noqa: E402

EXE, WINE_RUN, SET_QUIT_EVENT, ARTEFACTS, CASE = sys.argv[1:6]
LAST_GOOD = b"last good text\r\n"
INTO_THE_DOWNLOAD = 3.0  # seconds from the request to the quit request
# Seconds from the quit request to the end. Starting taskkill or the event setter under
# Wine takes a good part of it; the program's own share is about what Linux measures.
QUIT_BOUND = 10.0


def ask_to_quit(wine):
    if CASE == "wm_close":
        wine.run(["wine", "taskkill", "/im", "korvalen.exe"], timeout=120)
    elif CASE == "quit_event":
        done = wine.run([WINE_RUN, SET_QUIT_EVENT], timeout=120)
        check(done.returncode == 0, "the program's quit event was not there to set")
    else:
        raise e2e.Failure("unknown case " + CASE)


def body(_):
    with e2e.Session(EXE, ARTEFACTS, ARTEFACTS, "wine_quit_" + CASE) as session:
        session.start_x()
        peer = e2e.TricklingPeer("body")
        with Wine(session) as wine:
            settings = [("Request", "REG_SZ", "http://127.0.0.1:%d/export/tv/covid" % peer.port),
                        ("Folder", "REG_SZ", windows_path(session.folder) + "\\"),
                        ("PeriodInMin", "REG_DWORD", 1), ("Run", "REG_DWORD", 1), ("CityCnt", "REG_DWORD", 1),
                        ("City0", "REG_DWORD", 213)]
            for name, kind, data in settings:
                wine.set_value(name, kind, data)
            last_good = os.path.join(session.folder, "city213.txt")
            with open(last_good, "wb") as f:
                f.write(LAST_GOOD)
            program = session.spawn([WINE_RUN, EXE], env=wine.env, log_name="korvalen.log")

            check(wait_until(lambda: peer.bytes_sent >= 1, 120, step=0.1),
                  "the download never started (korvalen.exe ended with %s)" % program.poll())
            check(not wait_until(lambda: program.poll() is not None, INTO_THE_DOWNLOAD, step=0.05),
                  "korvalen.exe ended during the download with %s" % program.poll())
            asked = time.monotonic()
            ask_to_quit(wine)
            ended = wait_until(lambda: program.poll() is not None, 90, step=0.05)
            took = time.monotonic() - asked
            print("%s: request to exit %.2f s, requests %d" % (CASE, took, len(peer.requests)))
            sys.stdout.flush()
            check(ended, "korvalen.exe still runs %.0f s after the request" % took)
            check(program.returncode == 0, "korvalen.exe ended with %s" % program.returncode)
            check(took < QUIT_BOUND, "korvalen.exe took %.2f s to end" % took)
            check(len(peer.requests) == 1, "the server was asked %d times: %r" % (len(peer.requests), peer.requests))
            check(session.city_files() == ["city213.txt"], "files changed: %s" % session.city_files())
            with open(last_good, "rb") as f:
                check(f.read() == LAST_GOOD, "the last good city file was touched")


if __name__ == "__main__":
    e2e.run_test(body)
