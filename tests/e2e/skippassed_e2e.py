#!/usr/bin/env python3
"""station --skip-passed end to end: the real quarnel-cli station against quarnel-devsim --count, with both kinds
of log it can look boards up in (a JSON-lines file and an SQLite database).

Each case checks what a line that puts boards through twice relies on: a board that passed with this firmware is
left alone the second time (no page programmed on the device, no number taken), its record and the totals say
"already written", and neither a failed earlier record nor another firmware counts as a pass. Usage:

    skippassed_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_e2e import RUN_LIMIT_S, check, json_report, record, run_cases  # noqa: E402
from station_e2e import PAGES_PER_BOARD, Context, Station, result  # noqa: E402

LOG_KINDS = ["units.jsonl", "units.sqlite"]
SERIAL_AT = 0x3000  # a blank flash page of the test firmware


def counter_next(path):
    with open(path) as f:
        return int(dict(line.split(" ", 1) for line in f.read().split("\n") if line)["next"])


def station(ctx, st, log, *options):
    """A station over every device of st with --json; its report, checked against the schema."""
    res = ctx.run([st.port(i) for i in range(st.count)], "--log", log, "--json", *options)
    return res, json_report(result(res))


def by_serial(report):
    return {b["identification"]["SerialNo"]: b for b in report["boards"]}


def case_passed_boards_are_left_alone(ctx):
    """Two boards written once, then the station again with --skip-passed: no page is programmed the second time,
    no number is taken, the records say already_written with the earlier pass's start, the exit status is 0 and
    the totals and the summary count them apart from passes and failures."""
    for log_name in LOG_KINDS:
        log = os.path.join(ctx.workdir, log_name)
        counter = os.path.join(ctx.workdir, log_name + ".counter")
        serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", counter, "--serial-start", "100")
        st = Station(ctx, 2, link=log_name + "-bay")
        res, first = station(ctx, st, log, *serial)
        check(res.returncode == 0 and first["totals"]["passed"] == 2, "%s: the first station passes" % log_name, res)
        res, second = station(ctx, st, log, "--skip-passed", *serial)
        devices = st.stop()
        check(res.returncode == 0 and second["ok"], "%s: a station of boards already written exits 0" % log_name, res)
        check(second["totals"] == {"boards": 0, "passed": 0, "failed": 0, "already_written": 2},
              "%s: the totals count them apart: %s" % (log_name, second["totals"]))
        earlier = by_serial(first)
        for serial_no, rec in by_serial(second).items():
            check(rec["outcome"] == "already_written" and rec["exit_status"] == 0 and rec["serial"] is None
                  and rec["written_before"] == earlier[serial_no]["start"]
                  and sum(rec["pages_sent"].values()) == 0,
                  "%s: board %d's record says already written: %s" % (log_name, serial_no, rec))
        for i, (_, _, state) in enumerate(devices):
            # The file's pages and the number's, once.
            check(state["pages_programmed"] == PAGES_PER_BOARD + 1,
                  "%s: device %d was written once: %s" % (log_name, i, state))
        check(counter_next(counter) == 102, "%s: no number was taken the second time" % log_name)
        summary = ctx.summary(log)
        check(summary["boards"] == 2 and summary["passed"] == 2 and summary["failed"] == 0
              and summary["already_written"] == 2 and summary["outcomes"]["already_written"] == 2,
              "%s: the summary counts them apart: %s" % (log_name, summary))
        # The text lines say it too.
        st = Station(ctx, 2, link=log_name + "-text")
        res = ctx.run([st.port(0), st.port(1)], "--log", log, "--skip-passed")
        st.stop()
        check(res.returncode == 0 and res.stdout.count("already written (passed with this firmware at") == 2
              and "already written: 2" in res.stdout, "%s: the station's lines say already written" % log_name, res)


def case_other_firmware_is_written(ctx):
    """A board that passed with another firmware is written again with this one."""
    other = ctx.write("other.hex", "\n".join([record(0, 0x0100, [0x11, 0x22, 0x33]), ":00000001FF"]) + "\n")
    for log_name in LOG_KINDS:
        log = os.path.join(ctx.workdir, log_name)
        st = Station(ctx, 2, link=log_name + "-bay")
        res = subprocess.run([ctx.cli, "--port", st.port(0), "--port", st.port(1), "--connect-timeout", "20",
                              "station", other, "--log", log], cwd=ctx.workdir, capture_output=True, text=True,
                             timeout=RUN_LIMIT_S)
        check(res.returncode == 0, "%s: the other firmware is written" % log_name, res)
        res, report = station(ctx, st, log, "--skip-passed")
        devices = st.stop()
        check(res.returncode == 0 and report["totals"]["passed"] == 2 and report["totals"]["already_written"] == 0,
              "%s: this firmware is written on both: %s" % (log_name, report["totals"]), res)
        for i, (flash, _, state) in enumerate(devices):
            check(state["pages_programmed"] == 1 + PAGES_PER_BOARD and flash[:4 * 256] == ctx.flash[:4 * 256],
                  "%s: device %d holds this firmware: %s" % (log_name, i, state))


def case_failed_record_is_no_pass(ctx):
    """A board whose earlier run failed is written again; the one that passed is left alone."""
    for log_name in LOG_KINDS:
        log = os.path.join(ctx.workdir, log_name)
        st = Station(ctx, 2, "--device-option", "1:--fail-flash-verify", link=log_name + "-faulty")
        res, first = station(ctx, st, log)
        st.stop()
        check(res.returncode == 1 and first["totals"]["failed"] == 1, "%s: the second board fails" % log_name, res)
        # The same boards, the fault mended: the same SerialNo words on fresh devices.
        st = Station(ctx, 2, link=log_name + "-mended")
        res, second = station(ctx, st, log, "--skip-passed")
        devices = st.stop()
        outcomes = {serial_no: rec["outcome"] for serial_no, rec in by_serial(second).items()}
        failed_serial = [b["identification"]["SerialNo"] for b in first["boards"] if b["exit_status"] != 0][0]
        check(res.returncode == 0 and outcomes[failed_serial] == "succeeded"
              and sorted(outcomes.values()) == ["already_written", "succeeded"],
              "%s: the failed board is written, the other left alone: %s" % (log_name, outcomes), res)
        programmed = sorted(state["pages_programmed"] for _, _, state in devices)
        check(programmed == [0, PAGES_PER_BOARD], "%s: pages programmed per device: %s" % (log_name, programmed))


# Boards put through more than once before a station with --skip-passed and firmware A, one board each: (name, the
# runs before it as (firmware, the device's options for that run), the options of that board in every run, whether
# the station with --skip-passed leaves the board as written). Each run's board starts with the memories the run
# before left, as the same board in the fixture again.
LATEST_RECORD_CASES = [
    ("passed_with_a", [("a", ())], (), True),
    ("passed_with_b_then_a", [("b", ()), ("a", ())], (), True),
    ("passed_with_a_then_b", [("a", ()), ("b", ())], (), False),
    # B's run ends after its first page: the board holds a page of B among A's.
    ("passed_with_a_then_b_failed_after_a_page", [("a", ()), ("b", ("--hang-up-after-pages", "1"))], (), False),
    # SerialNo words that single out no board.
    ("serial_no_ffff", [("a", ())], ("--ident", "SerialNo=0xFFFF"), False),
    ("serial_no_0", [("a", ())], ("--ident", "SerialNo=0"), False),
    # The same SerialNo on a board of another kind (the profile compares only the vendor).
    ("serial_no_of_another_kind", [("a", ()), ("a", ("--ident", "Model=9"))], (), False),
]


def check_latest_record_decides(ctx, log_of):
    """Only a board's latest record decides whether --skip-passed leaves it alone, and a board its SerialNo cannot
    single out is written again; log_of(name) gives each case's log (a file, or a database URL)."""
    other = firmware_b(ctx)
    for name, runs, board, left_alone in LATEST_RECORD_CASES:
        log = log_of(name)
        flash = None
        for n, (which, options) in enumerate(runs):
            load = ("--load-flash", flash) if flash else ()
            st = Station(ctx, 1, *board, *options, *load, link="%s-%d" % (name, n))
            args = ctx.station_args([st.port(0)], "--log", log)
            args[args.index(ctx.hex)] = ctx.hex if which == "a" else other
            subprocess.run(args, cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
            (held, _, _), = st.stop()
            flash = os.path.join(ctx.workdir, "%s-%d.flash" % (name, n))
            with open(flash, "wb") as f:
                f.write(held)
        st = Station(ctx, 1, *board, "--load-flash", flash, link=name + "-again")
        res, report = station(ctx, st, log, "--skip-passed")
        (held, _, state), = st.stop()
        rec = report["boards"][0] if report["boards"] else None
        if left_alone:
            check(res.returncode == 0 and rec and rec["outcome"] == "already_written"
                  and state["pages_programmed"] == 0, "%s: the board is left alone: %s" % (name, rec), res)
        else:
            check(res.returncode == 0 and rec and rec["outcome"] == "succeeded"
                  and state["pages_programmed"] == PAGES_PER_BOARD and held == ctx.flash,
                  "%s: the board is written again and holds the file: %s %s" % (name, rec, state), res)


def firmware_b(ctx):
    """Another firmware on the same four flash pages."""
    recs = [record(0, addr, [(addr * 7 + i + 1) & 0xFF for i in range(16)]) for addr in range(0, 4 * 256, 16)]
    return ctx.write("b.hex", "\n".join(recs + [":00000001FF"]) + "\n")


def case_latest_record_decides(ctx):
    for log_name in LOG_KINDS:
        check_latest_record_decides(ctx, lambda name: os.path.join(ctx.workdir, name + "-" + log_name))


def case_usage(ctx):
    """--skip-passed without a log to look boards up in is refused before any port is opened; so is a log that
    cannot be read back (a pipe)."""
    res = subprocess.run([ctx.cli, "--port", "/nonexistent/port", "station", ctx.hex, "--skip-passed"],
                         cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and "--skip-passed needs --log" in res.stderr, "without --log: exit 2", res)
    st = Station(ctx, 1)
    res = ctx.run([st.port(0)], "--log", "/dev/stdout", "--skip-passed")
    devices = st.stop()
    check(res.returncode == 6 and "cannot look boards up in /dev/stdout" in res.stderr
          and devices[0][2]["pages_programmed"] == 0, "a log that cannot be read back: exit 6, nothing written", res)


CASES = {
    "passed_boards_are_left_alone": case_passed_boards_are_left_alone,
    "other_firmware_is_written": case_other_firmware_is_written,
    "failed_record_is_no_pass": case_failed_record_is_no_pass,
    "latest_record_decides": case_latest_record_decides,
    "usage": case_usage,
}


def main():
    return run_cases(CASES, Context, "quarnel-skippassed-")


if __name__ == "__main__":
    sys.exit(main())
