"""With no display at all the program says so once and still acquires on schedule,
without a tray icon; SIGTERM ends it with code 0."""

from e2e_support import Session, check, run_test, wait_until


def body(argv):
    program, data_dir, artefacts = argv
    with Session(program, data_dir, artefacts, "headless") as s:
        url = s.start_feed_server()
        s.write_profile(url, [213, 2, 54], run=True, period=1)
        proc = s.start_program(with_display=False)
        expected = ["city2.txt", "city213.txt", "city54.txt"]
        check(wait_until(lambda: s.city_files() == expected or None, 15),
              "no city files without a display: %s (program ended with %s)" % (s.city_files(), proc.poll()))
        check(proc.poll() is None, "the program ended without a display")
        proc.terminate()
        code = proc.wait(timeout=10)
        check(code == 0, "SIGTERM ended it with code %s" % code)
        log = s.log_text()
        check(log.count("Korvalen - no display, running without a tray icon\n") == 1,
              "the no-display line is missing: %r" % log[:300])
        check("SaveCityInfo #213" in log, "no city was written per the debug channel")


if __name__ == "__main__":
    run_test(body)
