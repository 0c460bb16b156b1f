"""One instance at a time: a second start ends at once with code 0 and leaves the first
alone; after the first is killed with SIGKILL the next start is not refused; SIGTERM
ends the program the orderly way with code 0."""

import time

from e2e_support import Session, check, instance_lock_held, run_test, wait_until


def ends_within(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except Exception:
        return None


def body(argv):
    program, data_dir, artefacts = argv
    with Session(program, data_dir, artefacts, "instances") as s:
        s.start_x()
        url = s.start_feed_server()
        s.write_profile(url, [213], run=True, period=10)

        first = s.start_program(log_name="first.log")
        check(wait_until(lambda: s.city_files() == ["city213.txt"] or None, 15),
              "the first instance wrote nothing (it ended with %s)" % first.poll())
        check(instance_lock_held(), "the first instance holds no single-instance lock")

        second = s.start_program(log_name="second.log")
        check(ends_within(second, 5) == 0, "the second instance did not end at once with code 0")
        said = [line for line in s.log_text("second.log").splitlines() if "Korvalen" in line]
        check(said == ["Korvalen is already running."],
              "the second instance did not say just why it ended: %r" % s.log_text("second.log"))
        time.sleep(1)
        check(first.poll() is None, "the first instance ended with the second")

        first.kill()
        first.wait()
        check(wait_until(lambda: not instance_lock_held(), 5), "the lock outlived the killed instance")
        third = s.start_program(log_name="third.log")
        time.sleep(2)
        check(third.poll() is None, "the start after SIGKILL was refused (code %s)" % third.poll())

        third.terminate()
        check(ends_within(third, 5) == 0, "SIGTERM did not end the program with code 0")


if __name__ == "__main__":
    run_test(body)
