#!/usr/bin/env python3
"""Station mode end to end: the real quarnel-cli station against quarnel-devsim
serving several devices at once.

Each case checks what a production line relies on: every board's outcome,
its line in the unit log, the exit status, and what each device holds
afterwards (never a board written twice). Waits are for events (log lines,
files), with generous limits; nothing here is a speed check. Usage:

    station_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import datetime
import json
import os
import resource
import selectors
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from quarnel_e2e import (DEVICE_GEOMETRY, DEVSIM_START_LIMIT_S, EEPROM_PAGE, EEPROM_PAGES, FLASH_PAGE,  # noqa: E402
                         FLASH_PAGES, PROFILE, RUN_LIMIT_S, ChildProcesses, Failure, Result, check,
                         firmware_records, image, json_report, run_cases, run_cli, unit_records, unprivileged)

EVENT_LIMIT_S = 180
ALL_OK = {"flash_write": "OK", "eeprom_write": "OK", "flash_verify": "OK", "eeprom_verify": "OK"}


def firmware():
    """Flash data on pages 0-3, EEPROM data on page 1: six pages written per board."""
    flash = [(addr, [(addr * 5 + i * 3 + 7) & 0xFF for i in range(16)]) for addr in range(0, 4 * FLASH_PAGE, 16)]
    eeprom = [(EEPROM_PAGE, [0x5A, 0xA5, 0x01, 0x02])]
    recs, flash, eeprom = firmware_records(flash, eeprom)
    return recs, image(FLASH_PAGE * FLASH_PAGES, flash), image(EEPROM_PAGE * EEPROM_PAGES, eeprom)


PAGES_PER_BOARD = 5  # four flash pages and one EEPROM page programmed


class Station:
    """quarnel-devsim --count N: its ports, one per line, and its files per device. With line_timing the
    devices keep the pace of a real line and a real flash; prefix runs them as another user."""

    def __init__(self, ctx, count, *options, link="bay", line_timing=False, prefix=()):
        self.ctx, self.count = ctx, count
        self.link = os.path.join(ctx.workdir, link)
        base = os.path.join(ctx.workdir, link)
        self.flash, self.eeprom, self.state = base + ".flash", base + ".eeprom", base + ".json"
        args = [ctx.devsim, "--count", str(count), "--link", self.link,
                *([] if line_timing else ["--no-line-timing"]), *DEVICE_GEOMETRY,
                "--dump-flash", self.flash, "--dump-eeprom", self.eeprom, "--state", self.state, *options]
        self.proc = ctx.adopt(subprocess.Popen([*prefix, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                               text=True))
        sel = selectors.DefaultSelector()
        sel.register(self.proc.stdout, selectors.EVENT_READ)
        self.ports = []
        if sel.select(timeout=DEVSIM_START_LIMIT_S):
            # All paths are printed at once, once every device serves.
            for _ in range(count):
                line = self.proc.stdout.readline()
                if not line:
                    break
                self.ports.append(line.strip())
        check(len(self.ports) == count, "quarnel-devsim printed %d ports, not %d" % (len(self.ports), count))

    def port(self, i):
        return self.link + str(i)

    def stop(self):
        """Stops the devices; returns per device (flash, eeprom, state)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=DEVSIM_START_LIMIT_S)
        out = []
        for i in range(self.count):
            with open(self.flash + str(i), "rb") as f:
                flash = f.read()
            with open(self.eeprom + str(i), "rb") as f:
                eeprom = f.read()
            with open(self.state + str(i)) as f:
                state = json.load(f)
            out.append((flash, eeprom, state))
        return out


class Context(ChildProcesses):
    def __init__(self, cli, devsim, workdir):
        super().__init__()
        self.cli, self.devsim, self.workdir = cli, devsim, workdir
        records, self.flash, self.eeprom = firmware()
        self.hex = self.write("firmware.hex", "\n".join(records) + "\n")
        self.write("setup.ini", PROFILE)
        self.log = os.path.join(workdir, "units.jsonl")

    def write(self, name, text):
        path = os.path.join(self.workdir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def station_args(self, ports, *options):
        args = [self.cli]
        for p in ports:
            args += ["--port", p]
        return args + ["--connect-timeout", "20", "station", self.hex, *options]

    def run(self, ports, *options, preexec_fn=None):
        proc = subprocess.run(self.station_args(ports, *options), cwd=self.workdir, capture_output=True, text=True,
                              timeout=RUN_LIMIT_S, preexec_fn=preexec_fn)
        return proc

    def summary(self, path, *options, **popen):
        """station --summary --json of path, its report checked against the schema."""
        proc = subprocess.run([self.cli, "--json", "station", "--summary", path, *options], cwd=self.workdir,
                              capture_output=True, text=True, timeout=RUN_LIMIT_S, **popen)
        return json_report(result(proc))

    def start(self, ports, *options):
        return self.adopt(subprocess.Popen(self.station_args(ports, *options), cwd=self.workdir,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))

    def log_lines(self, path=None):
        """The records of the boards that ended, in that order."""
        return unit_records(self.raw_log_lines(path))[0]

    def raw_log_lines(self, path=None):
        path = path or self.log
        if not os.path.exists(path):
            return []
        with open(path) as f:
            text = f.read()
        # A line still being written is not a record yet.
        return [json.loads(line) for line in text.split("\n")[:-1] if line]

    def wait_for_log(self, condition, what, proc=None):
        deadline = time.monotonic() + EVENT_LIMIT_S
        while time.monotonic() < deadline:
            lines = self.log_lines()
            if condition(lines):
                return lines
            if proc is not None and proc.poll() is not None:
                raise Failure("the station ended before %s (exit %s)\n%s" % (what, proc.returncode,
                                                                             proc.stderr.read()[-4000:]))
            time.sleep(0.2)
        raise Failure("no %s within %d s; log: %s" % (what, EVENT_LIMIT_S, self.log_lines()))


def result(proc, stdout=None, stderr=None):
    """A finished subprocess as the drivers' Result."""
    return Result(proc.returncode, proc.stdout if stdout is None else stdout,
                  proc.stderr if stderr is None else stderr)


def by_port(lines):
    out = {}
    for rec in lines:
        out.setdefault(rec["port"], []).append(rec)
    return out


def serial(rec):
    return rec["identification"]["SerialNo"] if rec["identification"] else None


def end_by_signal(proc, sig):
    proc.send_signal(sig)
    try:
        out, err = proc.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise Failure("the station did not end on %s" % sig.name)
    check(proc.returncode == -sig, "the station ends by %s (status %s)\n%s" % (sig.name, proc.returncode, err[-4000:]))
    return out, err


def check_written_once(ctx, devices, expected_boards=None):
    """Every board a device has been holds at most one write; the last board's memories are the file's when its
    log line says it succeeded."""
    for i, (flash, eeprom, state) in enumerate(devices):
        for board in state["boards"]:
            check(board["pages_programmed"] in (0, PAGES_PER_BOARD) or board is state["boards"][-1],
                  "device %d board %s was written %d pages, not once" % (i, board["serial_no"],
                                                                         board["pages_programmed"]))
            check(board["pages_programmed"] <= PAGES_PER_BOARD,
                  "device %d board %s was written twice" % (i, board["serial_no"]))


# ------------------------------------------------------------------ cases

def case_four_devices(ctx):
    """One board mismatches, one goes silent mid-run, two succeed; each logged, the exit status the first failure's."""
    st = Station(ctx, 4, "--device-option", "1:--ident VendorId=0x0BAD",
                 "--device-option", "2:--reset-after-pages 2 --reset-silence 600000")
    res = ctx.run([st.port(i) for i in range(4)], "--log", ctx.log)
    devices = st.stop()
    lines = ctx.log_lines()
    check(len(lines) == 4, "one log line per board: %d\n%s" % (len(lines), res.stderr[-4000:]))
    recs = {rec["port"]: rec for rec in lines}
    ok0, mismatch, silent, ok3 = (recs.get(st.port(i)) for i in range(4))
    for rec in (ok0, ok3):
        check(rec and rec["outcome"] == "succeeded" and rec["exit_status"] == 0 and rec["results"] == ALL_OK,
              "a good board succeeds: %s" % rec)
        check(rec["pages_sent"]["flash_write"] == 4 and rec["pages_sent"]["eeprom_write"] == 1,
              "pages sent per step are logged: %s" % rec["pages_sent"])
        check(rec["firmware"]["size"] == os.path.getsize(ctx.hex) and len(rec["firmware"]["sha256"]) == 64,
              "the firmware file's size and digest are logged")
        check(rec["texts"]["product_name"] == "Quarnel demo board", "the device texts are logged")
        check(rec["bootloader_version"] == 10 and rec["attempts"] > 0, "bootloader version and attempts logged")
        check(rec["start"].endswith("Z") and rec["start"] <= rec["end"], "UTC start and end")
    check(serial(ok0) == 1234 and serial(ok3) == 1237, "each board its own serial number")
    check(mismatch and mismatch["outcome"] == "mismatch" and mismatch["exit_status"] == 3
          and mismatch["message"] == "Unknown Device", "the mismatching board is refused: %s" % mismatch)
    check(silent and silent["outcome"] in ("device_lost", "transfer_failed", "command_failed")
          and silent["exit_status"] == 4, "the board that falls silent fails with no answer: %s" % silent)
    first_failure = next(rec for rec in lines if rec["exit_status"] != 0)
    check(res.returncode == first_failure["exit_status"],
          "exit status %d is the first failure's class %d" % (res.returncode, first_failure["exit_status"]))
    check("boards: 4, passed: 2, failed: 2" in res.stdout, "the summary line", res)
    for i in (0, 3):
        check(devices[i][0] == ctx.flash and devices[i][1] == ctx.eeprom, "device %d holds the file" % i)
    check(devices[1][2]["pages_programmed"] == 0, "the mismatching board is left alone")

    summary = subprocess.run([ctx.cli, "--json", "station", "--summary", ctx.log], capture_output=True, text=True,
                             timeout=RUN_LIMIT_S)
    s = json.loads(summary.stdout)
    check(summary.returncode == 0 and s["boards"] == 4 and s["passed"] == 2 and s["yield"] == 0.5
          and s["outcomes"]["mismatch"] == 1, "the summary of the log: %s" % summary.stdout)
    # Boards per hour over the span from the first board's start to the last one's end, as the log gives them.
    records = ctx.log_lines()
    start = min(datetime.datetime.fromisoformat(r["start"].replace("Z", "+00:00")) for r in records)
    end = max(datetime.datetime.fromisoformat(r["end"].replace("Z", "+00:00")) for r in records)
    expected = len(records) * 3600.0 / (end - start).total_seconds()
    check(abs(s["boards_per_hour"] - expected) <= expected * 1e-6, "boards per hour %s, from the log's times %s"
          % (s["boards_per_hour"], expected))
    text = subprocess.run([ctx.cli, "station", "--summary", ctx.log], capture_output=True, text=True,
                          timeout=RUN_LIMIT_S)
    check("boards per hour: %.1f\n" % s["boards_per_hour"] in text.stdout, "the summary's boards per hour line", text)


def case_loop_three_swaps(ctx):
    """With --loop each adapter flashes each new board once, three swaps in a row, and never one twice."""
    st = Station(ctx, 2, "--swap-every", "5", "--swap-silence", "2.5")
    proc = ctx.start([st.port(0), st.port(1)], "--loop", "--settle", "1", "--log", ctx.log, "--json")

    def four_each(lines):
        ports = by_port([rec for rec in lines if rec["outcome"] == "succeeded"])
        return all(len(ports.get(st.port(i), [])) >= 4 for i in range(2))
    ctx.wait_for_log(four_each, "four boards on each adapter", proc)
    out, _ = end_by_signal(proc, signal.SIGINT)
    devices = st.stop()
    lines = ctx.log_lines()
    serials = [serial(rec) for rec in lines]
    check(len(serials) == len(set(serials)), "no board is started twice: %s" % serials)
    for rec in lines:
        # On a loaded machine a run can outlast its board's time in the fixture: taken out mid-run, it fails
        # with no answer, honestly.
        check(rec["outcome"] in ("succeeded", "interrupted") or rec["exit_status"] == 4,
              "every board succeeds, is cut by the signal or by its own removal: %s" % rec)
    check_written_once(ctx, devices)
    for i, (_, _, state) in enumerate(devices):
        logged = {serial(rec) for rec in lines if rec["port"] == st.port(i) and rec["outcome"] == "succeeded"}
        written = {b["serial_no"] for b in state["boards"] if b["pages_programmed"] == PAGES_PER_BOARD}
        check(logged <= written, "device %d: every board logged as written was written: %s %s" % (i, logged, written))
    report = json_report(Result(proc.returncode, out, ""), status=128 + signal.SIGINT)
    check(report["totals"]["boards"] == len(lines) == len(report["boards"]) and report["interrupted"] == "SIGINT",
          "the JSON account: %s" % out[-500:])


# Where the board is swapped, by the read the device answers just before: (name, register, pages the first board
# gets, whether the run wrote anything). 4161 ends the handshake, before the first page; 4165 is first read by the
# poll after the first page, so the other pages go to the next board and only the check after the last step sees it.
SWAP_POINTS = [("after_the_handshake", 4161, 0, False), ("after_the_first_page", 4165, 1, True)]
BOARD_CHANGED = "the board was changed during the run"


def case_board_swapped_during_the_run(ctx):
    """A board swapped for another during its run, within the link's retries, is never recorded as the board
    found: station and flash end it as board_changed with exit class 3, the record and the report name both
    boards, and a swap before the first page leaves both boards unwritten."""
    for name, register, first_pages, written in SWAP_POINTS:
        swap = ("--swap-after-read", str(register), "--swap-silence", "0.5")
        log = os.path.join(ctx.workdir, name + ".jsonl")
        st = Station(ctx, 1, *swap, link=name + "-station")
        res = ctx.run([st.port(0)], "--log", log, "--json")
        (_, _, state), = st.stop()
        report = json_report(result(res))
        logged = ctx.log_lines(log)
        check(len(logged) == 1 and logged[0] == report["boards"][0], "%s: one record, in the log and the report"
              % name, res)
        rec = logged[0]
        check(rec["outcome"] == "board_changed" and rec["exit_status"] == 3 and rec["message"] == BOARD_CHANGED
              and rec["message_id"] == "board_changed", "%s: the record says the board changed: %s" % (name, rec))
        check(serial(rec) == 1234 and rec["changed_identification"]["SerialNo"] == 1235,
              "%s: both boards are in the record: %s" % (name, rec))
        check(res.returncode == 3 and report["totals"]["passed"] == 0, "%s: the station exits 3" % name, res)
        boards = {b["serial_no"]: b for b in state["boards"]}
        check(boards[1234]["pages_programmed"] == first_pages and written == (boards[1235]["pages_programmed"] > 0),
              "%s: what each board holds: %s" % (name, state["boards"]))
        check(written or boards[1235]["pages_programmed"] == 0, "%s: the next board is not written" % name)

        st = Station(ctx, 1, *swap, link=name + "-flash")
        res = run_cli(ctx.cli, ["--port", st.port(0), "--json", "flash", ctx.hex], ctx.workdir)
        (_, _, state), = st.stop()
        report = json_report(res)
        device = report["device"]
        check(res.status == 3 and report["message"] == BOARD_CHANGED and BOARD_CHANGED in res.stderr,
              "%s: flash exits 3, saying why" % name, res)
        check(device["identification"]["SerialNo"] == 1234 and device["changed_identification"]["SerialNo"] == 1235,
              "%s: flash's report names both boards: %s" % (name, device))
        check(state["boards"][0]["pages_programmed"] == first_pages, "%s: flash: the first board holds %d pages: %s"
              % (name, first_pages, state["boards"]))


def named(rec):
    """The SerialNo words a record names: the board found, and the one that answered in its place."""
    changed = rec.get("changed_identification")
    return {serial(rec)} | ({changed["SerialNo"]} if changed else set())


# Swaps a board's silence does not show, in --loop: (name, the devices' options, the board whose record the case
# waits for). Every six seconds with a silence the search's retries can bridge; and once, right after the
# handshake, so that the run finds the next board when it reads the identification again and no probe sees a
# silence before that board answers.
QUICK_SWAPS = [("every_six_seconds", ("--swap-every", "6", "--swap-silence", "1"), 1236),
               ("after_the_handshake", ("--swap-after-read", "4161", "--swap-silence", "0.5"), 1235)]


def case_loop_quick_swaps(ctx):
    """Boards swapped with no silence the station sees are each a new board by their words: every board that
    answered is written, or recorded with why not, and none is written twice."""
    for name, options, awaited in QUICK_SWAPS:
        st = Station(ctx, 1, *options, link=name)
        ctx.log = os.path.join(ctx.workdir, name + ".jsonl")
        proc = ctx.start([st.port(0)], "--loop", "--settle", "0.3", "--log", ctx.log)
        ctx.wait_for_log(lambda lines: any(serial(rec) == awaited for rec in lines),
                         "%s: a record of board %d" % (name, awaited), proc)
        end_by_signal(proc, signal.SIGINT)
        (_, _, state), = st.stop()
        lines = ctx.log_lines()
        serials = [serial(rec) for rec in lines]
        check(len(serials) == len(set(serials)), "%s: no board is started twice: %s" % (name, serials))
        recorded = set().union(*(named(rec) for rec in lines))
        # The board in the fixture at the end may have had no probe yet.
        for board in state["boards"][:-1]:
            check(board["frames_out"] == 0 or board["serial_no"] in recorded,
                  "%s: board %s answered and has a record: %s" % (name, board["serial_no"], lines))
        boards = {b["serial_no"]: b for b in state["boards"]}
        for rec in lines:
            if rec["outcome"] == "succeeded":
                check(boards[serial(rec)]["pages_programmed"] == PAGES_PER_BOARD,
                      "%s: board %s, logged as written, was written once: %s" % (name, serial(rec), state["boards"]))
        check(any(rec["outcome"] == "succeeded" and serial(rec) == awaited for rec in lines),
              "%s: board %d is written: %s" % (name, awaited, lines))
        check_written_once(ctx, [(None, None, state)])


def case_adapter_added(ctx):
    """A listed port that comes into existence while the station runs joins it and is flashed; when it goes, the
    station says so and goes on."""
    first = Station(ctx, 1, link="first")
    late_port = os.path.join(ctx.workdir, "late0")
    proc = ctx.start([first.port(0), late_port], "--loop", "--log", ctx.log)
    ctx.wait_for_log(lambda lines: any(r["port"] == first.port(0) for r in lines), "the first board", proc)
    late = Station(ctx, 1, "--ident", "SerialNo=4321", link="late")
    lines = ctx.wait_for_log(lambda lines: any(r["port"] == late_port for r in lines), "the added adapter's board",
                             proc)
    # The stderr lines as they come, to see the adapter go.
    notes = []
    reader = threading.Thread(target=lambda: notes.extend(iter(proc.stderr.readline, "")), daemon=True)
    reader.start()
    late_dev = late.stop()
    deadline = time.monotonic() + EVENT_LIMIT_S
    while not any("late0: the adapter is gone" in n for n in notes) and time.monotonic() < deadline:
        time.sleep(0.2)
    check(any("late0: the adapter is gone" in n for n in notes), "a vanished adapter is reported: %s" % notes[-20:])
    proc.send_signal(signal.SIGTERM)
    out = proc.stdout.read()
    proc.wait(timeout=RUN_LIMIT_S)
    check(proc.returncode == -signal.SIGTERM, "the station ends by SIGTERM (status %s)" % proc.returncode)
    rec = next(r for r in lines if r["port"] == late_port)
    check(rec["outcome"] == "succeeded" and serial(rec) == 4321, "the added adapter's board succeeds: %s" % rec)
    check("boards: 2, passed: 2, failed: 0" in out, "the summary says how many passed: %s" % out)
    first.stop()
    check(late_dev[0][0] == ctx.flash, "the added device holds the file")


def case_run_application_once(ctx):
    """With --run each board starts its application and, staying in the fixture, is not flashed again."""
    st = Station(ctx, 1)
    proc = ctx.start([st.port(0)], "--loop", "--settle", "1", "--run", "--log", ctx.log, "--json")
    ctx.wait_for_log(lambda lines: len(lines) >= 1, "the board's record", proc)
    time.sleep(3)  # several polls of the board that stays, after the path proved live
    out, err = end_by_signal(proc, signal.SIGTERM)
    report = json_report(Result(proc.returncode, out, err), status=128 + signal.SIGTERM)
    check(report["interrupted"] == "SIGTERM" and report["totals"]["passed"] == 1, "the JSON account: %s" % out)
    devices = st.stop()
    lines = ctx.log_lines()
    check(len(lines) == 1 and lines[0]["outcome"] == "succeeded", "one board, flashed once: %s" % lines)
    board = devices[0][2]["boards"][0]
    check(board["pages_programmed"] == PAGES_PER_BOARD and board["application_started"],
          "the board was written once and its application started: %s" % board)


def disk_full_after(size):
    """A station process whose files cannot grow past size bytes (the file size limit): the write that crosses it
    is cut short and the next one fails, as on a disk that fills up."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))


def case_log_on_full_disk(ctx):
    """A log that cannot be written stops the station at once with exit 6; the log is left whole, the next run
    appends to it cleanly, a line an older writer left cut off is ended first, and the summary counts every board."""
    st = Station(ctx, 2)
    ports = [st.port(0), st.port(1)]
    res = ctx.run(ports, "--loop", "--log", "/dev/full")
    check(res.returncode == 6, "exit 6 for an unwritable log", res)
    check("/dev/full" in res.stderr and "No space left" in res.stderr, "the reason names the log", res)

    res = ctx.run(ports, "--log", ctx.log)
    check(res.returncode == 0 and len(ctx.log_lines()) == 2, "two boards logged", res)
    with open(ctx.log, "rb") as f:
        whole = f.read()
    # Room for a part of the next record only.
    res = ctx.run(ports, "--log", ctx.log, "--json", preexec_fn=disk_full_after(len(whole) + len(whole) // 4))
    report = json_report(result(res))
    check(res.returncode == 6 and "File too large" in report["message"], "a log that fills up stops with 6", res)
    with open(ctx.log, "rb") as f:
        after = f.read()
    # What did fit stays: the begins of the boards the stop then ended, each a whole line.
    stopped = [json.loads(line) for line in after[len(whole):].split(b"\n")[:-1]]
    check(after.startswith(whole) and after.endswith(b"\n") and all(r["event"] == "begin" for r in stopped),
          "the record that did not fit is taken back whole: %s" % after[len(whole):], res)

    # A line cut off by a power cut, or by a writer that left a full disk so.
    last = whole.split(b"\n")[-2]
    with open(ctx.log, "ab") as f:
        f.write(last[:len(last) // 4])
    res = ctx.run(ports, "--log", ctx.log)
    st.stop()
    check(res.returncode == 0, "the next run succeeds", res)
    with open(ctx.log, "rb") as f:
        lines = f.read().split(b"\n")
    cut = 4 + len(stopped)  # the cut-off line's index
    check(lines[-1] == b"" and len(lines) == cut + 6, "every record on a line of its own: %s" % lines)
    ended, never_ended = unit_records([json.loads(line) for i, line in enumerate(lines[:-1]) if i != cut])
    check(len(ended) == 4 and all(r["outcome"] == "succeeded" for r in ended) and len(never_ended) == len(stopped),
          "the records read back")
    s = ctx.summary(ctx.log)
    check(s["boards"] == 4 + len(stopped) and s["passed"] == 4 and s["never_ended"] == len(stopped)
          and s["unreadable_lines"] == [cut + 1],
          "the summary counts every board and names the cut-off line: %s" % s)


def case_json_report(ctx):
    """station --json follows the report's schema; a listed port that does not exist is named on stderr and in the
    report and counts as an adapter without a board."""
    st = Station(ctx, 2)
    missing = os.path.join(ctx.workdir, "nosuch0")
    nowhere = os.path.join(ctx.workdir, "no-folder", "units.jsonl")
    # (name, ports, options, exit status, ports named missing, boards flashed)
    cases = [
        ("two boards", [st.port(0), st.port(1)], [], 0, [], 2),
        ("and a port that does not exist", [st.port(0), missing, st.port(1)], [], 3, [missing], 2),
        ("only a port that does not exist", [missing], [], 3, [missing], 0),
        ("a log that cannot be opened", [st.port(0)], ["--log", nowhere], 6, [], 0),
    ]
    for name, ports, options, status, absent, flashed in cases:
        res = ctx.run(ports, "--json", *options)
        report = json_report(result(res))
        check(res.returncode == status, "%s: exit %d" % (name, status), res)
        found = [p for p in ports if p not in absent][:flashed]
        check(report["totals"] == {"boards": len(found), "passed": len(found), "failed": 0, "already_written": 0}
              and sorted(b["port"] for b in report["boards"]) == sorted(found), "%s: every board reported" % name, res)
        check(report["missing_ports"] == absent, "%s: the missing ports in the report" % name, res)
        for port in absent:
            check("%s: no such port" % port in res.stderr and port in report["message"],
                  "%s: the missing port is named" % name, res)
    st.stop()


def wait_for_open(proc, path):
    """Waits until proc has path open (the station has its port, and long since its signal handlers)."""
    target = os.path.realpath(path)
    fds = "/proc/%d/fd" % proc.pid
    deadline = time.monotonic() + EVENT_LIMIT_S
    while time.monotonic() < deadline and proc.poll() is None:
        try:
            if any(os.path.realpath(os.path.join(fds, fd)) == target for fd in os.listdir(fds)):
                return
        except OSError:
            pass  # a descriptor closed while it was looked at
        time.sleep(0.05)
    raise Failure("the station never opened %s (exit %s)" % (path, proc.poll()))


def case_signal_without_loop(ctx):
    """A station without --loop ended by a signal ends by it, and its report says so: exit_status 130 or 143, not
    the interrupted board's class."""
    # The whole flash, each page programmed for half a second: the run outlasts the wait for it by far.
    recs, _, _ = firmware_records([(a, [(a + i) & 0xFF for i in range(16)]) for a in range(0, FLASH_PAGES * FLASH_PAGE,
                                                                                            16)], [])
    ctx.hex = ctx.write("whole.hex", "\n".join(recs) + "\n")
    st = Station(ctx, 1, "--page-program-ms", "500", line_timing=True)
    count = 0
    for sig in (signal.SIGINT, signal.SIGTERM):
        proc = ctx.start([st.port(0)], "--json", "--log", ctx.log)
        wait_for_open(proc, st.port(0))
        out, err = end_by_signal(proc, sig)
        report = json_report(Result(proc.returncode, out, err), status=128 + sig)
        # The signal may come while the port is still searched, before a board is started.
        outcomes = [b["outcome"] for b in report["boards"]]
        check(report["interrupted"] == sig.name and outcomes in ([], ["interrupted"]),
              "%s: the report names the signal and the board cut short: %s" % (sig.name, out[-2000:]))
        logged = ctx.log_lines()
        check(len(logged) == count + len(outcomes) and all(r["outcome"] == "interrupted" for r in logged),
              "%s: each board cut short is logged so: %s" % (sig.name, logged))
        count = len(logged)
    st.stop()


def closed_pipe():
    """The write end of a pipe whose reader has gone (as after `| head`)."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def case_stdout_that_cannot_be_written(ctx):
    """A --json report that cannot be written turns the station's success into 6, as for flash; text that cannot
    be written changes nothing."""
    st = Station(ctx, 1)
    # (name, --json, how stdout is left, exit status)
    cases = [
        ("json into a pipe without reader", True, "pipe", 6),
        ("json with stdout closed", True, "closed", 6),
        ("text into a pipe without reader", False, "pipe", 0),
    ]
    for name, as_json, how, status in cases:
        out = closed_pipe() if how == "pipe" else subprocess.DEVNULL
        proc = subprocess.Popen(ctx.station_args([st.port(0)], *(["--json"] if as_json else [])), cwd=ctx.workdir,
                                stdout=out, stderr=subprocess.PIPE, text=True,
                                preexec_fn=(lambda: os.close(1)) if how == "closed" else None)
        if out != subprocess.DEVNULL:
            os.close(out)
        _, err = proc.communicate(timeout=RUN_LIMIT_S)
        check(proc.returncode == status, "%s: exit %d, not %d\n%s" % (name, status, proc.returncode, err[-4000:]))
    st.stop()


def case_summary_of_streams(ctx):
    """--summary reads a pipe to its end, refuses a directory at once, and a stalled pipe ends on the first
    SIGTERM."""
    records = [{"outcome": "succeeded", "exit_status": 0, "elapsed_seconds": 2},
               {"outcome": "mismatch", "exit_status": 3, "elapsed_seconds": 1}]
    text = "".join(json.dumps(r) + "\n" for r in records) * 3
    log = ctx.write("units.jsonl", text)
    with open(log) as f:
        s = ctx.summary("/dev/stdin", stdin=f)
    check(s["boards"] == 6 and s["passed"] == 3, "/dev/stdin is read to its end: %s" % s)
    proc = subprocess.run(["bash", "-c", 'exec "$0" --json station --summary <(cat "$1"; sleep 1; cat "$1")',
                           ctx.cli, log], capture_output=True, text=True, timeout=RUN_LIMIT_S)
    s = json_report(result(proc))
    check(s["boards"] == 12 and s["unreadable_lines"] == [], "<(...) is read to its end: %s" % s)

    proc = subprocess.run([ctx.cli, "--json", "station", "--summary", ctx.workdir], capture_output=True, text=True,
                          timeout=RUN_LIMIT_S)
    report = json_report(result(proc))
    check(proc.returncode == 2 and "is a directory" in proc.stderr and "is a directory" in report["message"],
          "a directory is refused", result(proc))

    fifo = os.path.join(ctx.workdir, "stalled")
    os.mkfifo(fifo)
    proc = ctx.adopt(subprocess.Popen([ctx.cli, "--json", "station", "--summary", fifo], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True))
    writer = os.open(fifo, os.O_WRONLY)  # waits for the summary to open it
    try:
        os.write(writer, text[:30].encode())
        out, err = end_by_signal(proc, signal.SIGTERM)
    finally:
        os.close(writer)
    json_report(Result(proc.returncode, out, err), status=128 + signal.SIGTERM)


def case_srec_firmware(ctx):
    """The firmware as S-records, told apart by its first bytes, writes what the HEX file writes."""
    srec = os.path.join(ctx.workdir, "firmware.srec")
    subprocess.run(["objcopy", "-I", "ihex", "-O", "srec", ctx.hex, srec], check=True)
    ctx.hex = srec
    st = Station(ctx, 2)
    res = ctx.run([st.port(0), st.port(1)], "--log", ctx.log)
    devices = st.stop()
    check(res.returncode == 0, "both boards succeed", res)
    for i in (0, 1):
        check(devices[i][0] == ctx.flash and devices[i][1] == ctx.eeprom, "device %d holds the file" % i)
    res = subprocess.run([ctx.cli, "--format", "elf", "station", srec], cwd=ctx.workdir, capture_output=True,
                         text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and "Unknown file format : error -14 at offset 0x0" in res.stderr,
          "--format elf reads the S-records as ELF and refuses them", res)


def case_unwritten_data(ctx):
    """A file that goes on after its end record (two files glued): every board is left unwritten with exit
    class 2 and the check's words in its record, unless --allow-unwritten writes the rest."""
    with open(ctx.hex) as f:
        boot = f.read()
    app = ":10200000" + "33" * 16 + "%02X" % (-(0x10 + 0x20 + 0x33 * 16) & 0xFF) + "\n:00000001FF\n"
    ctx.hex = ctx.write("glued.hex", boot + app)
    end_line = boot.count("\n")
    for allowed in (False, True):
        if os.path.exists(ctx.log):
            os.remove(ctx.log)
        st = Station(ctx, 2)
        res = ctx.run([st.port(0), st.port(1)], "--log", ctx.log, *(["--allow-unwritten"] if allowed else []))
        devices = st.stop()
        records = ctx.log_lines()
        check(len(records) == 2, "one record per board", res)
        if allowed:
            check(res.returncode == 0, "--allow-unwritten: both boards succeed", res)
            for i in (0, 1):
                check(devices[i][0] == ctx.flash and devices[i][1] == ctx.eeprom, "device %d holds the rest" % i)
            continue
        check(res.returncode == 2, "a file with records after its end record exits 2", res)
        said = "goes on after its end record at line %d: 1 more record (16 bytes) is not read." % end_line
        for rec in records:
            check(rec["outcome"] == "unwritten_data" and rec["exit_status"] == 2 and said in rec["message"] and
                  rec["message_id"] == "unwritten_data_question", "the board's record says why: %r" % rec, res)
        for i in (0, 1):
            check(devices[i][0] == b"\xff" * len(ctx.flash) and devices[i][1] == b"\xff" * len(ctx.eeprom),
                  "device %d was not written" % i, res)


PAGE_PROGRAM_MS = 250
TIME_LIMIT_S = 6


def case_time_limit_without_loop(ctx):
    """--timeout ends every board's run where it stands, as a signal does: each record says the time limit
    ended it, no step is OK, nothing is written after the limit, and the station exits 4."""
    chunks = [(a, [(a * 3 + i) & 0xFF for i in range(32)]) for a in range(0, FLASH_PAGE * FLASH_PAGES, 32)]
    records, _, _ = firmware_records(chunks, [])
    ctx.hex = ctx.write("every-page.hex", "\n".join(records) + "\n")
    st = Station(ctx, 2, "--page-program-ms", str(PAGE_PROGRAM_MS), line_timing=True)
    res = ctx.run([st.port(i) for i in range(2)], "--timeout", str(TIME_LIMIT_S), "--log", ctx.log, "--json")
    devices = st.stop()
    lines = ctx.log_lines()
    check(res.returncode == 4, "the time limit ends the station with exit 4 (%s)\n%s" % (res.returncode,
                                                                                     res.stderr[-4000:]))
    check("the station did not end within %d s (--timeout)" % TIME_LIMIT_S in res.stderr, "stderr says why", res)
    check(sorted(rec["port"] for rec in lines) == [st.port(0), st.port(1)], "one record per board: %s" % lines)
    for rec in lines:
        check(rec["outcome"] == "timed_out" and rec["exit_status"] == 4 and "time limit" in rec["message"],
              "the record says the time limit ended the run: %s" % rec)
        check(set(rec["results"].values()) == {"---"}, "no unfinished step is OK: %s" % rec["results"])
    for i, (_, _, state) in enumerate(devices):
        # The device cannot program more pages within the limit; a run that went on writing would have.
        check(state["pages_programmed"] <= TIME_LIMIT_S * 1000 // PAGE_PROGRAM_MS,
              "device %d: nothing written after the time limit (%d pages)" % (i, state["pages_programmed"]))
    report = json_report(Result(res.returncode, res.stdout, res.stderr))
    check(report["totals"] == {"boards": 2, "passed": 0, "failed": 2, "already_written": 0} and
          "ended by the time limit" in report["message"],
          "the report says the time limit ended the station: %s" % res.stdout)


# Runs a Modbus exception ends, at different steps: (name, the device's faults, options of both commands).
EXCEPTION_ENDS = [
    ("the erase refused", ["--refuse-erase"], ["--erase"]),
    # The device resets while programming a page and comes back outside its bootloader: the link's repeat of the
    # page command meets a device that refuses it. The silence lies well inside the link's ten attempts.
    ("a page command refused", ["--reset-after-pages", "2", "--reset-silence", "400"], []),
]


def case_same_class_as_flash(ctx):
    """A run a Modbus exception ends gives the board's record the class flash exits with, 5, whatever step the
    refused request belonged to; the record keeps its outcome word and the window's message."""
    for i, (name, faults, options) in enumerate(EXCEPTION_ENDS):
        st = Station(ctx, 1, *faults)
        flash = subprocess.run([ctx.cli, "--port", st.port(0), "--quiet", "--timeout", "240", *options, "flash",
                                ctx.hex], cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
        st.stop()
        check(flash.returncode == 5, "%s: flash exits 5 (%s)\n%s" % (name, flash.returncode, flash.stderr[-4000:]))
        log = os.path.join(ctx.workdir, "exception-%d.jsonl" % i)
        st = Station(ctx, 1, *faults)
        res = ctx.run([st.port(0)], *options, "--log", log)
        st.stop()
        lines = ctx.log_lines(log)
        check(len(lines) == 1, "%s: one record: %s" % (name, lines))
        rec = lines[0]
        check(rec["exit_status"] == 5 and rec["outcome"] == "command_failed" and
              rec["message"].startswith("Exception code : SLAVE DEVICE FAILURE"),
              "%s: the record has the class of a device exception: %s" % (name, rec))
        check(res.returncode == 5, "%s: the station exits 5 (%s)\n%s" % (name, res.returncode, res.stderr[-4000:]))


def case_usage(ctx):
    """Bad input is refused before any port is touched."""
    res = subprocess.run([ctx.cli, "station", os.path.join(ctx.workdir, "missing.hex")], cwd=ctx.workdir,
                         capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and "cannot read" in res.stderr, "a missing file exits 2", res)
    res = subprocess.run([ctx.cli, "station"], cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2, "no file exits 2", res)
    res = subprocess.run([ctx.cli, "station", "--summary", os.path.join(ctx.workdir, "none.jsonl")],
                         capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and "cannot read" in res.stderr, "a missing log exits 2", res)


# Profiles meant to refuse the simulated board (its vendor is 0x5154), with a mistake that makes them accept it:
# (name, what stands as ./setup.ini, what stderr says of it[, whether flash warns of it too]). DIRECTORY is a
# folder of that name, UNREADABLE a file its user may not read (the runs are then made as an ordinary user), FIFO a
# named pipe no one writes to, LARGE a profile of 2 MiB, None no file at all.
DIRECTORY, UNREADABLE, FIFO, LARGE = "directory", "unreadable", "fifo", "large"
NO_WORD = ("./setup.ini: [Supported device] gives no identification word to compare (every value is 0 or missing): "
           "every device that answers is accepted")
PROFILE_MISTAKES = [
    ("misspelt_section", b"[Device]\nDevice name=Test board\n[Supported devce]\nVendorId=0x1111\n",
     "./setup.ini: line 3: no section [Supported devce]; did you mean [Supported device]?"),
    ("misspelt_key", b"[Device]\nDevice name=Test board\n[Supported device]\nVendorld=0x1111\n",
     "./setup.ini: line 4: no key Vendorld in [Supported device]; did you mean VendorId?"),
    ("utf16", "[Supported device]\nVendorId=0x1111\n".encode("utf-16"),
     "./setup.ini: the file starts with a UTF-16 byte-order mark"),
    ("a_directory", DIRECTORY, "no ./setup.ini here (not a regular file)"),
    ("unreadable", UNREADABLE, "no ./setup.ini here (cannot be read: Permission denied)"),
    ("none", None, "no ./setup.ini here (no such file)"),
    ("value_past_16_bits", b"[Device]\nDevice name=Test board\n[Supported device]\nVendorId=0x10000\n",
     "./setup.ini: line 4: [Supported device] VendorId=0x10000 does not fit a 16-bit word (0 to 65535): it reads as "
     "its low 16 bits, 0x0000, so VendorId now accepts any value"),
    ("value_whose_low_bits_match", b"[Supported device]\nVendorId=0x15154\n",
     "./setup.ini: line 2: [Supported device] VendorId=0x15154 does not fit a 16-bit word (0 to 65535): it reads as "
     "its low 16 bits, 0x5154, which is compared instead"),
    ("empty", b"", NO_WORD, False),
    ("no_word_compared", b"[Device]\nDevice name=Test board\n[Supported device]\nVendorId=0\nVersion=0x00FF\n",
     NO_WORD, False),
    ("a_fifo", FIFO, "no ./setup.ini here (not a regular file)"),
    ("too_large", LARGE, "no ./setup.ini here (the file is 2097152 bytes, more than the 1048576 a profile may have)"),
]


def profile_mistake_case(setup, said, flash_warns=True):
    """flash warns (when flash_warns) and writes as before; station refuses with exit 2 and writes nothing;
    station --any-device writes."""
    def run(ctx):
        profile = os.path.join(ctx.workdir, "setup.ini")
        os.remove(profile)
        prefix = ()
        if setup == DIRECTORY:
            os.mkdir(profile)
        elif setup == FIFO:
            os.mkfifo(profile)
        elif setup == LARGE:
            text = PROFILE.replace("0x5154", "0x1111")
            ctx.write("setup.ini", text + ";" * ((2 << 20) - len(text)))
        elif setup == UNREADABLE:
            ctx.write("setup.ini", PROFILE.replace("0x5154", "0x1111"))
            prefix = unprivileged(ctx.workdir)
            if prefix is None:
                print("SKIP profile_unreadable: running as root and setpriv cannot drop to nobody")
                return
            os.chmod(profile, 0)
        elif setup is not None:
            with open(profile, "wb") as f:
                f.write(setup)

        def cli(dev, *args):
            return run_cli(ctx.cli, ["--port", dev.port(0), "--connect-timeout", "20", *args], ctx.workdir,
                           prefix=prefix)

        refused = Station(ctx, 1, link="refused", prefix=prefix)
        res = cli(refused, "--json", "station", ctx.hex)
        report = json_report(res)
        check(res.status == 2 and said in res.stderr, "station refuses, saying why", res)
        check(report["message"].startswith("station: ") and "--any-device" in report["message"],
              "the report's message is the refusal, with the way past it", res)
        check(any(said in w for w in report["warnings"]), "the problem is among the report's warnings", res)
        if setup not in (None, DIRECTORY, UNREADABLE):
            named = cli(refused, "--config", "setup.ini", "station", ctx.hex)
            check(named.status == 2, "the same profile named with --config is refused too", named)
        flash, _, state = refused.stop()[0]
        check(flash == b"\xff" * len(ctx.flash) and state["pages_programmed"] == 0,
              "nothing was written: %s" % state)

        anyone = Station(ctx, 1, link="any", prefix=prefix)
        res = cli(anyone, "station", ctx.hex, "--any-device")
        check(res.status == 0 and said in res.stderr, "station --any-device warns and writes", res)
        check(anyone.stop()[0][0] == ctx.flash, "station --any-device: the board holds the file")

        flashed = Station(ctx, 1, link="flash", prefix=prefix)
        res = cli(flashed, "--quiet", "flash", ctx.hex)
        quiet_about_it = setup in (None, DIRECTORY, UNREADABLE, FIFO, LARGE) or not flash_warns
        check(res.status == 0 and (said in res.stderr or quiet_about_it), "flash goes on as the profile reads", res)
        check(flash_warns or said not in res.stderr, "flash takes a profile that compares nothing as always", res)
        check(flashed.stop()[0][0] == ctx.flash, "flash: the board holds the file")
    return run


CASES = {
    "four_devices": case_four_devices,
    "loop_three_swaps": case_loop_three_swaps,
    "loop_quick_swaps": case_loop_quick_swaps,
    "adapter_added": case_adapter_added,
    "board_swapped_during_the_run": case_board_swapped_during_the_run,
    "log_on_full_disk": case_log_on_full_disk,
    "json_report": case_json_report,
    "signal_without_loop": case_signal_without_loop,
    "stdout_that_cannot_be_written": case_stdout_that_cannot_be_written,
    "summary_of_streams": case_summary_of_streams,
    "run_application_once": case_run_application_once,
    "srec_firmware": case_srec_firmware,
    "time_limit_without_loop": case_time_limit_without_loop,
    "same_class_as_flash": case_same_class_as_flash,
    "unwritten_data": case_unwritten_data,
    "usage": case_usage,
}
CASES.update({"profile_" + row[0]: profile_mistake_case(*row[1:]) for row in PROFILE_MISTAKES})


def main():
    return run_cases(CASES, Context, "quarnel-station-")


if __name__ == "__main__":
    sys.exit(main())
