"""100,000 regions in the feed, every one configured: the program downloads soon after
start, and SIGTERM while it writes the city files ends it orderly, with most files still
unwritten, since the quit request is looked at between files and ends the reading of
the feed; no second download starts. The bound here only tells a program that ends from one that keeps writing;
how fast it ends is measured by bench/quit_while_writing.py."""

import os
import sys
import time

from e2e_support import Session, check, run_test, wait_until

REGIONS = 100_000
FIRST_DOWNLOAD_BOUND = 10  # seconds; the target of 2 s is measured in bench/, not here
# Seconds from SIGTERM to the end. Writing every file takes minutes here; an orderly end
# takes well under a second, but can wait for a disk busy writing back (the kernel holds
# a writer there, and a handled signal does not cut that short).
QUIT_BOUND = 60


def write_feed(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("<isolation-info>\n")
        for region in range(1, REGIONS + 1):
            f.write('<index region-id="%d" region-title="Region %d" level="2.%d" '
                    'date="2020-05-12T14:30:00+03:00"><hourly-history><hourly level="2.1" '
                    'date="2020-05-11T15:00:00+03:00"/></hourly-history></index>\n' % (region, region, region % 10))
        f.write("</isolation-info>\n")


def tmp_files(folder):
    with os.scandir(folder) as entries:
        return sum(1 for e in entries if e.name.endswith(".tmp"))


def quit_while_writing(program, data_dir, artefacts):
    """Runs the program on the big feed, asks it to end once writing is under way, and
    returns the seconds it took to end."""
    with Session(program, data_dir, artefacts, "sigterm_while_writing") as s:
        s.data_dir = os.path.join(s.root, "feed")
        os.makedirs(s.data_dir)
        write_feed(os.path.join(s.data_dir, "sample-feed.xml"))
        url = s.start_feed_server()
        s.write_profile(url, list(range(1, REGIONS + 1)), run=True, period=10)
        proc = s.start_program(with_display=False)
        check(wait_until(lambda: tmp_files(s.folder) >= 1000, FIRST_DOWNLOAD_BOUND + 60, step=0.02),
              "no city files being written (program ended with %s)" % proc.poll())
        written = tmp_files(s.folder)
        check(written < REGIONS, "all %d files were written before the test could ask the program to end" % written)
        asked = time.monotonic()
        proc.terminate()
        ended = wait_until(lambda: proc.poll() is not None, QUIT_BOUND + 30, step=0.01)
        took = time.monotonic() - asked
        # Said at once: removing a hundred thousand files at the end can take minutes.
        print("%s %.2f s after SIGTERM, %d files written when asked" % ("ended" if ended else "still running", took, written))
        sys.stdout.flush()
        check(ended, "still running %.0f s after SIGTERM" % took)
        check(proc.returncode == 0, "SIGTERM ended it with code %s" % proc.returncode)
        check(took <= QUIT_BOUND, "it took %.2f s to end after SIGTERM while writing the files" % took)
        check(tmp_files(s.folder) + len([n for n in s.city_files() if n.endswith(".txt")]) < REGIONS,
              "it wrote every file before it ended")
        check(len(s.feed_requests()) == 1, "the feed was asked for again after SIGTERM: %s" % s.feed_requests())
        return took


def body(argv):
    quit_while_writing(*argv)


if __name__ == "__main__":
    run_test(body)
