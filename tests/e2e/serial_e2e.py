#!/usr/bin/env python3
"""Serial numbers end to end: the real quarnel-cli (station and flash) with --serial against quarnel-devsim.

Each case checks what a production line relies on: every board holds its own number where --serial puts it,
the unit log says which number it got from where, and no number is ever given twice, not after a SIGKILL nor
with two stations on one counter. Waits are for events (files, log lines) with generous limits. Usage:

    serial_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import random
import sqlite3
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_e2e import (EEPROM_PAGE, EEPROM_PAGES, EEPROM_START, FLASH_PAGE, FLASH_PAGES, RUN_LIMIT_S,  # noqa: E402
                         Failure, check, run_cases, unit_records)
from station_e2e import EVENT_LIMIT_S, Context, Station  # noqa: E402

SERIAL_AT = 0x3000  # flash page 48: blank in the test firmware, so the number makes it a used page


def counter_next(path):
    with open(path) as f:
        return int(dict(line.split(" ", 1) for line in f.read().split("\n") if line)["next"])


def numbers_of(lines):
    return [rec["serial"]["number"] for rec in lines if rec["serial"]]


def read_log(path):
    """Every board's record: those that ended, then those begun and never ended."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        ended, never_ended = unit_records([json.loads(line) for line in f.read().split("\n")[:-1] if line])
    return ended + never_ended


def wait_for(condition, what, proc=None):
    deadline = time.monotonic() + EVENT_LIMIT_S
    while time.monotonic() < deadline:
        if condition():
            return
        if proc is not None and proc.poll() is not None:
            raise Failure("the station ended before %s (exit %s)\n%s" % (what, proc.returncode,
                                                                         proc.stderr.read()[-4000:]))
        time.sleep(0.05)
    raise Failure("no %s within %d s" % (what, EVENT_LIMIT_S))


# ------------------------------------------------------------------ cases

def case_four_boards_counter(ctx):
    """A station of four boards on a new counter: each board holds its own number at the address, the blank page
    it lies on is written and verified, the log and the summary say so, the counter stands after the last."""
    counter = os.path.join(ctx.workdir, "counter")
    st = Station(ctx, 4)
    res = ctx.run([st.port(i) for i in range(4)], "--log", ctx.log, "--serial", "0x%x:4" % SERIAL_AT,
                  "--serial-counter", counter, "--serial-start", "1000", "--serial-step", "7")
    devices = st.stop()
    check(res.returncode == 0, "the station passes\n%s" % res.stderr[-4000:])
    lines = ctx.log_lines()
    numbers = numbers_of(lines)
    check(sorted(numbers) == [1000, 1007, 1014, 1021], "four numbers, one step apart: %s" % numbers)
    check(counter_next(counter) == 1028, "the counter stands after the last number taken")
    for rec in lines:
        s = rec["serial"]
        check(s["address"] == SERIAL_AT and s["bytes"] == 4 and s["format"] == "le"
              and s["source"] == "counter " + counter, "the record names the number's place and source: %s" % s)
        check(rec["pages_sent"]["flash_write"] == 5 and rec["pages_sent"]["flash_verify"] == 5,
              "the number's page is written and verified: %s" % rec["pages_sent"])
        i = [st.port(k) for k in range(4)].index(rec["port"])
        flash = devices[i][0]
        check(flash[SERIAL_AT:SERIAL_AT + 4] == s["number"].to_bytes(4, "little"),
              "device %d holds its number %d: %s" % (i, s["number"], flash[SERIAL_AT:SERIAL_AT + 4].hex()))
        check(flash[:SERIAL_AT] == ctx.flash[:SERIAL_AT], "device %d holds the file besides" % i)
    summary = ctx.summary(ctx.log)
    check(summary["serial_numbers_spent"] == 4, "the summary counts the numbers spent: %s" % summary)
    # Started again on the same counter, the numbers go on; --serial-start does not reset it.
    st = Station(ctx, 1, link="again")
    res = ctx.run([st.port(0)], "--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", counter,
                  "--serial-start", "1000", "--json")
    devices = st.stop()
    report = json.loads(res.stdout)
    check(res.returncode == 0 and report["boards"][0]["serial"]["number"] == 1028,
          "a second station goes on from the counter: %s" % res.stdout[-2000:])


FORMATS = [
    # (--serial and the options beside it, number, memory, offset in it, bytes expected)
    (("0x%x:4" % SERIAL_AT,), 0x01020304, "flash", SERIAL_AT, bytes([4, 3, 2, 1])),
    (("0x%x:3:be" % SERIAL_AT,), 0x0A0B0C, "flash", SERIAL_AT, bytes([0x0A, 0x0B, 0x0C])),
    (("0x%x:8:ascii" % (EEPROM_START + 3 * EEPROM_PAGE),), 4711, "eeprom", 3 * EEPROM_PAGE, b"00004711"),
    (("0x%x:1" % (FLASH_PAGE - 1), "--serial-over-data"), 0xFE, "flash", FLASH_PAGE - 1, bytes([0xFE])),
]


def case_formats_with_flash(ctx):
    """flash --serial writes each format where it is told, in the flash or the EEPROM, over the file's own data
    too when asked to, and its report names the number."""
    for n, ((placement, *beside), number, memory, offset, expected) in enumerate(FORMATS):
        counter = os.path.join(ctx.workdir, "counter%d" % n)
        st = Station(ctx, 1, link="format%d-" % n)
        res = subprocess.run([ctx.cli, "--port", st.port(0), "--json", "flash", ctx.hex, "--serial", placement,
                              *beside, "--serial-counter", counter, "--serial-start", str(number)],
                             cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
        flash, eeprom, _ = st.stop()[0]
        report = json.loads(res.stdout)
        check(res.returncode == 0 and report["serial"]["number"] == number,
              "%s: flash passes and names the number\n%s" % (placement, res.stderr[-3000:]))
        held = (flash if memory == "flash" else eeprom)[offset:offset + len(expected)]
        check(held == expected, "%s: the %s holds %s, not %s" % (placement, memory, held.hex(), expected.hex()))
        base = ctx.flash if memory == "flash" else ctx.eeprom
        mem = flash if memory == "flash" else eeprom
        check(mem[:offset] == base[:offset] and mem[offset + len(expected):] == base[offset + len(expected):],
              "%s: the rest of the %s is the file's" % (placement, memory))


ERASED_LOOKING = [
    # (--serial, number, memory, offset in it, bytes, its pages (section, page)): numbers whose bytes read as
    # erased memory, on pages the file leaves blank, over memory that held something else
    ("0x%x:2" % SERIAL_AT, 0xFFFF, "flash", SERIAL_AT, 2, [(0, SERIAL_AT // FLASH_PAGE)]),
    ("0x%x:4:be" % (SERIAL_AT + FLASH_PAGE - 2), 0xFFFFFFFF, "flash", SERIAL_AT + FLASH_PAGE - 2, 4,
     [(0, SERIAL_AT // FLASH_PAGE), (0, SERIAL_AT // FLASH_PAGE + 1)]),
    ("0x%x:2:be" % (EEPROM_START + 3 * EEPROM_PAGE), 0xFFFF, "eeprom", 3 * EEPROM_PAGE, 2, [(1, 3)]),
]
HELD_BEFORE = 0x5A  # what every byte of the boards held before the run


def case_erased_looking_number(ctx):
    """A number of 0xFF bytes is written and verified as any other: the board holds it where it held something
    else before, and a device that cannot verify that page fails the run instead of a false OK."""
    preload = {"flash": FLASH_PAGE * FLASH_PAGES, "eeprom": EEPROM_PAGE * EEPROM_PAGES}
    loads = []
    for memory, size in preload.items():
        path = os.path.join(ctx.workdir, memory + ".bin")
        with open(path, "wb") as f:
            f.write(bytes([HELD_BEFORE]) * size)
        loads += ["--load-" + memory, path]
    for n, (placement, number, memory, offset, length, pages) in enumerate(ERASED_LOOKING):
        written = b"\xff" * length
        for mismatch in [None] + pages:
            counter = os.path.join(ctx.workdir, "counter%d-%s" % (n, "ok" if mismatch is None else "%d-%d" % mismatch))
            faults = [] if mismatch is None else ["--verify-mismatch", "%d:%d" % mismatch]
            st = Station(ctx, 1, *loads, *faults, link="erased%d-" % n)
            res = subprocess.run([ctx.cli, "--port", st.port(0), "--json", "flash", ctx.hex, "--serial", placement,
                                  "--serial-counter", counter, "--serial-start", str(number)],
                                 cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
            flash, eeprom, state = st.stop()[0]
            report = json.loads(res.stdout)
            held = (flash if memory == "flash" else eeprom)[offset:offset + len(written)]
            if mismatch is None:
                check(res.returncode == 0 and report["ok"], "%s: flash passes\n%s" % (placement, res.stderr[-3000:]))
                check(held == written, "%s: the %s holds %s where the number belongs, not the number"
                      % (placement, memory, held.hex()))
                step = memory + "_verify"
                check(report["pages_sent"][step] == (4 if memory == "flash" else 1) + len(pages),
                      "%s: the number's pages are verified too: %s" % (placement, report["pages_sent"]))
                check(state["pages_programmed"] == 5 + len(pages),
                      "%s: the number's pages are programmed: %d" % (placement, state["pages_programmed"]))
            else:
                check(res.returncode != 0 and not report["ok"],
                      "%s: a device whose page %d:%d does not verify fails the run (exit %d)"
                      % ((placement,) + mismatch + (res.returncode,)))


def case_list_used_up(ctx):
    """A list of two numbers for three boards: two boards get them in order, the third gets none and nothing, the
    station stops with exit 3 and says why; started again, it refuses before any board."""
    numbers = os.path.join(ctx.workdir, "numbers.txt")
    ctx.write("numbers.txt", "# the lot\n0x100\n\n300\n")
    st = Station(ctx, 3)
    res = ctx.run([st.port(i) for i in range(3)], "--log", ctx.log, "--serial", "0x%x:2:be" % SERIAL_AT,
                  "--serial-list", numbers)
    devices = st.stop()
    lines = ctx.log_lines()
    check(res.returncode == 3 and "used up" in res.stderr, "the end of the list stops the station with 3", res)
    check(sorted(numbers_of(lines)) == [0x100, 300], "both numbers are given once: %s" % numbers_of(lines))
    sources = sorted(rec["serial"]["source"] for rec in lines if rec["serial"])
    check(sources == ["list %s line 2" % numbers, "list %s line 4" % numbers], "the lines are named: %s" % sources)
    without = [rec for rec in lines if not rec["serial"]]
    check(all(rec["outcome"] in ("no_serial_number", "interrupted") for rec in without),
          "a board without a number is not written as if it had one: %s" % without)
    bare = [i for i, (flash, _, state) in enumerate(devices) if flash[SERIAL_AT:SERIAL_AT + 2] == b"\xff\xff"]
    for i in bare:
        check(devices[i][2]["pages_programmed"] == 0, "device %d without a number got no page" % i)
    check(len(bare) == 1, "exactly one board went without a number")
    st = Station(ctx, 1, link="again")
    res = ctx.run([st.port(0)], "--serial", "0x%x:2" % SERIAL_AT, "--serial-list", numbers)
    devices = st.stop()
    check(res.returncode == 3 and "used up" in res.stderr and devices[0][2]["pages_programmed"] == 0,
          "a used-up list refuses at the start", res)


def case_sigkill_mid_board(ctx):
    """A looping station killed with SIGKILL mid-board and started again: the union of the two logs holds no
    number twice, and the number the killed run took is not given again."""
    counter = os.path.join(ctx.workdir, "counter")
    log1, log2 = os.path.join(ctx.workdir, "first.jsonl"), os.path.join(ctx.workdir, "second.jsonl")
    st = Station(ctx, 2, line_timing=True)
    ports = [st.port(0), st.port(1)]
    serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", counter, "--serial-start", "1")
    proc = ctx.start(ports, "--loop", "--log", log1, *serial)
    # Both boards have their numbers and are being written.
    wait_for(lambda: os.path.exists(counter) and counter_next(counter) >= 3, "two numbers taken", proc)
    proc.kill()
    proc.wait(timeout=RUN_LIMIT_S)
    after_kill = counter_next(counter)
    st.stop()
    st = Station(ctx, 2, line_timing=True, link="again")
    res = ctx.run([st.port(0), st.port(1)], "--log", log2, *serial)
    st.stop()
    first, second = read_log(log1), read_log(log2)
    union = numbers_of(first) + numbers_of(second)
    check(res.returncode == 0 and len(numbers_of(second)) == 2, "the second station passes\n%s" % res.stderr[-3000:])
    check(len(union) == len(set(union)), "no number twice in the logs: %s" % union)
    check(all(n >= after_kill for n in numbers_of(second)),
          "the numbers the killed station took are not given again: %s after %d" % (numbers_of(second), after_kill))


def logged_records(path):
    """Every board's record in a JSON-lines log or an SQLite table: those that ended and those begun and never
    ended (a row a begin inserted and no end updated), with --summary's counts of the same log."""
    if not path.endswith(".sqlite"):
        return read_log(path)
    db = sqlite3.connect(path)
    try:
        return [json.loads(r[0]) for r in db.execute("SELECT record FROM units ORDER BY id")]
    finally:
        db.close()


KILLS = 8  # per kind of log


def case_sigkill_loses_no_number(ctx):
    """Stations on one counter and one log killed with SIGKILL again and again while their boards are being
    written (at moments after numbers were taken), each started again, then one left to finish: for a JSON-lines
    log and for an SQLite one, every number the counter gave is in a record, the boards killed mid-run
    are records begun and never ended, a board holds only a number its record names, and --summary counts the
    numbers spent as the counter moved and those boards as interrupted."""
    pick = random.Random(20270105)
    for kind in ("units.jsonl", "units.sqlite"):
        log = os.path.join(ctx.workdir, kind)
        counter = os.path.join(ctx.workdir, kind + ".counter")
        serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", counter, "--serial-start", "100")
        st = Station(ctx, 2, line_timing=True, link=kind + "-bay")
        ports = [st.port(0), st.port(1)]
        killed = 0
        for _ in range(KILLS):
            before = counter_next(counter) if os.path.exists(counter) else 100
            proc = ctx.start(ports, "--log", log, *serial)
            wait_for(lambda: os.path.exists(counter) and counter_next(counter) > before, "a number taken", proc)
            time.sleep(pick.uniform(0, 1.5))  # somewhere in the boards' runs: not an assertion
            if proc.poll() is None:
                proc.kill()
                killed += 1
            proc.communicate(timeout=RUN_LIMIT_S)
        res = ctx.run(ports, "--log", log, *serial)
        devices = st.stop()
        check(res.returncode == 0, "%s: the last station finishes its boards" % kind, res)
        check(killed >= KILLS // 2, "%s: %d of the stations were killed mid-run" % (kind, killed))
        spent = list(range(100, counter_next(counter)))
        records = logged_records(log)
        numbers = sorted(numbers_of(records))
        never_ended = [r for r in records if r.get("event") == "begin"]
        # A number is recorded before the counter moves past it: a kill between the two leaves a begun record
        # of a number the counter gives again, so a number beyond one record is only ever in such a record.
        extra = list(numbers)
        for n in spent:
            if n in extra:
                extra.remove(n)
        begun_numbers = [r["serial"]["number"] for r in never_ended if r.get("serial")]
        check(set(spent) <= set(numbers) and all(n in begun_numbers for n in extra),
              "%s: each number the counter gave (%d) is in a record, and one recorded again only in a record "
              "never ended: %s" % (kind, len(spent), numbers))
        for i, (flash, _, _) in enumerate(devices):
            held = int.from_bytes(flash[SERIAL_AT:SERIAL_AT + 4], "little")
            check(any(r["serial"]["number"] == held and r.get("outcome") == "succeeded" for r in records
                      if r["serial"]), "%s: device %d holds number %d, which its record names" % (kind, i, held))
        s = ctx.summary(log)
        check(s["serial_numbers_spent"] == len(numbers) and s["never_ended"] == len(never_ended)
              and s["outcomes"].get("interrupted", 0) >= len(never_ended) and never_ended,
              "%s: --summary counts %d numbers spent and %d boards interrupted: %s"
              % (kind, len(spent), len(never_ended), s))
        print("  %s: %d kills, %d numbers, %d records never ended" % (kind, killed, len(spent), len(never_ended)))


SHARED_COUNTER = [
    # (how the two stations name the counter, which they reach at "shared/counter"): a name each
    ("by its name", "shared/counter", "shared/counter"),
    ("by links", "a.counter", "b.counter"),
]


def case_two_stations_one_counter(ctx):
    """Two station processes on one counter at once, by its name or by links to it: their numbers are disjoint
    and together the counter's run, and a link stays a link."""
    os.makedirs(os.path.join(ctx.workdir, "shared"), exist_ok=True)
    counter = os.path.join(ctx.workdir, "shared", "counter")
    os.symlink(counter, os.path.join(ctx.workdir, "a.counter"))  # absolute
    os.symlink("a.counter", os.path.join(ctx.workdir, "b.counter"))  # relative, to the other link
    for n, (how, name_a, name_b) in enumerate(SHARED_COUNTER):
        for path in (counter, counter + ".lock"):
            if os.path.exists(path):
                os.remove(path)
        a, b = Station(ctx, 3, link="a%d-" % n), Station(ctx, 3, link="b%d-" % n)
        log_a, log_b = os.path.join(ctx.workdir, "a%d.jsonl" % n), os.path.join(ctx.workdir, "b%d.jsonl" % n)
        # Both create it, under the lock: the one that comes second finds it made.
        procs = [ctx.start([st.port(i) for i in range(3)], "--log", log, "--serial", "0x%x:4" % SERIAL_AT,
                           "--serial-counter", name, "--serial-start", "500")
                 for st, log, name in ((a, log_a, name_a), (b, log_b, name_b))]
        for proc in procs:
            _, err = proc.communicate(timeout=RUN_LIMIT_S)
            check(proc.returncode == 0, "%s: each station passes (exit %s)\n%s" % (how, proc.returncode, err[-3000:]))
        a.stop()
        b.stop()
        na, nb = numbers_of(read_log(log_a)), numbers_of(read_log(log_b))
        check(len(na) == 3 and len(nb) == 3 and not set(na) & set(nb), "%s: disjoint numbers: %s %s" % (how, na, nb))
        check(sorted(na + nb) == list(range(500, 506)) and counter_next(counter) == 506,
              "%s: together the counter's six numbers: %s" % (how, sorted(na + nb)))
        for link in ("a.counter", "b.counter"):
            check(os.path.islink(os.path.join(ctx.workdir, link)), "%s: %s is still a link" % (how, link))


LIST_AFTER_USE = [
    # (what is done, the list at the start, what is done after one board took its number, the next run's exit
    # status, what its stderr says, the number it gives): no number is given twice, and a refusal says why
    ("a number twice", "10\n11\n# again\n10\n", None, 2, "gives 10 twice, on lines 1 and 4", None),
    ("a line inserted at the top", "10\n11\n12\n", lambda path, state: write_text(path, "9\n10\n11\n12\n"), 2,
     "line 1 holds 9 where the 1st number given was 10", None),
    ("the state deleted", "10\n11\n12\n", lambda path, state: os.remove(state), 2, "is missing, but numbers", None),
    ("a number appended", "10\n11\n", lambda path, state: write_text(path, "10\n11\n12\n"), 0, "", 11),
]


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


def case_list_after_use(ctx):
    """A list that would give a number twice is refused before any board with exit 2, saying why: one that holds
    a number twice, or whose state no longer agrees with it after use; a list grown at its end goes on."""
    for n, (what, text, change, status, said, number) in enumerate(LIST_AFTER_USE):
        path = os.path.join(ctx.workdir, "list%d.txt" % n)
        write_text(path, text)
        serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-list", path, "--json")
        if change:
            st = Station(ctx, 1, link="first%d-" % n)
            res = ctx.run([st.port(0)], *serial)
            st.stop()
            check(res.returncode == 0 and json.loads(res.stdout)["boards"][0]["serial"]["number"] == 10,
                  "%s: the first board gets 10\n%s" % (what, res.stderr[-3000:]))
            change(path, path + ".state")
        st = Station(ctx, 1, link="next%d-" % n)
        res = ctx.run([st.port(0)], *serial)
        devices = st.stop()
        check(res.returncode == status and said in res.stderr,
              "%s: exit %d saying %r (%d: %s)" % (what, status, said, res.returncode, res.stderr.strip()[-2000:]))
        if number is None:
            check(devices[0][2]["pages_programmed"] == 0, "%s: no board was written" % what)
        else:
            check(json.loads(res.stdout)["boards"][0]["serial"]["number"] == number,
                  "%s: the next board gets %d: %s" % (what, number, res.stdout[-2000:]))


OVER_DATA = [
    # (command, --serial, --serial-over-data given, exit status): the file gives flash 0x0-0x3ff and EEPROM
    # bytes 0x20-0x23
    ("flash", "0x0:4", False, 2),
    ("station", "0x3fe:4", False, 2),  # its first two bytes on the file's last two
    ("station", "0x%x:2" % (EEPROM_START + EEPROM_PAGE + 3), False, 2),
    ("station", "0x%x:4" % (EEPROM_START + EEPROM_PAGE - 4), True, 0),
    ("flash", "0x0:4", True, 0),
    ("station", "0x3fe:4", True, 0),
    ("station", "0x400:4", False, 0),  # right after the file's data
    ("station", "0x%x:4" % (EEPROM_START + EEPROM_PAGE - 4), False, 0),  # right before
]
OVER_DATA_SAID = "would be written over the firmware file's own data"


def case_over_the_files_data(ctx):
    """A number whose bytes would overwrite the file's own data is refused before the first board with exit 2,
    spending no number and sending no page, unless --serial-over-data asks for it; then the board holds it."""
    for n, (command, placement, over, status) in enumerate(OVER_DATA):
        what = "%s --serial %s%s" % (command, placement, " --serial-over-data" if over else "")
        counter = os.path.join(ctx.workdir, "counter%d" % n)
        write_text(counter, "next 77\nstep 1\n")
        st = Station(ctx, 1, link="over%d-" % n)
        args = [ctx.cli, "--port", st.port(0), "--json", command, ctx.hex, "--serial", placement,
                "--serial-counter", counter, *(["--serial-over-data"] if over else [])]
        res = subprocess.run(args, cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
        flash, eeprom, state = st.stop()[0]
        report = json.loads(res.stdout)
        check(res.returncode == status, "%s: exit %d, not %d\n%s" % (what, status, res.returncode, res.stderr[-3000:]))
        if status != 0:
            check(OVER_DATA_SAID in res.stderr and OVER_DATA_SAID in report["message"],
                  "%s: stderr and the report say why: %s" % (what, res.stderr.strip()[-2000:]))
            check(state["pages_programmed"] == 0, "%s: no page was written" % what)
            check(counter_next(counter) == 77, "%s: no number was spent" % what)
            continue
        address = int(placement.split(":")[0], 16)
        length = int(placement.split(":")[1])
        memory, offset = (eeprom, address - EEPROM_START) if address >= EEPROM_START else (flash, address)
        check(memory[offset:offset + length] == (77).to_bytes(length, "little"),
              "%s: the board holds the number: %s" % (what, memory[offset:offset + length].hex()))
        check(counter_next(counter) == 78, "%s: one number was spent" % what)


def case_outside_the_memories(ctx):
    """A number placed where the device has no memory fails the board with exit 2 before any page, and spends no
    number."""
    counter = os.path.join(ctx.workdir, "counter")
    st = Station(ctx, 1)
    res = ctx.run([st.port(0)], "--log", ctx.log, "--serial", "0x400000:4", "--serial-counter", counter,
                  "--serial-start", "9")
    devices = st.stop()
    lines = ctx.log_lines()
    check(res.returncode == 2 and lines and lines[0]["outcome"] == "serial_outside_memory"
          and "outside the device's memories" in (lines[0]["message"] or ""), "exit 2, and the record says why", res)
    check(devices[0][2]["pages_programmed"] == 0, "nothing was written")
    check(counter_next(counter) == 9 and lines[0]["serial"] is None, "no number was spent")


BAD_USAGE = [
    # (options, what stderr says)
    (["--serial", "0x3000"], "ADDRESS:BYTES"),
    (["--serial", "0x3000:9", "--serial-counter", "c", "--serial-start", "1"], "1 to 8"),
    (["--serial", "0x3000:4:ebcdic", "--serial-counter", "c", "--serial-start", "1"], "none of le, be, ascii"),
    (["--serial", "0x3000:4"], "one source"),
    (["--serial", "0x3000:4", "--serial-counter", "c", "--serial-list", "l"], "one source"),
    (["--serial-counter", "c", "--serial-start", "1"], "need --serial"),
    (["--serial-over-data"], "need --serial"),
    (["--serial", "0x3000:4", "--serial-counter", "missing"], "--serial-start N creates it"),
    (["--serial", "0x3000:1", "--serial-counter", "c", "--serial-start", "256"], "does not fit"),
    (["--serial", "0x3000:2:ascii", "--serial-counter", "c", "--serial-start", "100"], "does not fit"),
    (["--serial", "0x3000:4", "--serial-counter", "c", "--serial-start", "-1"], "no number"),
    (["--serial", "0x3000:4", "--serial-counter", "c", "--serial-step", "0", "--serial-start", "1"], "at least 1"),
    (["--serial", "0x3000:4", "--serial-list", "bad.txt"], "line 2"),
    (["--serial", "0x3000:4", "--serial-list", "l", "--serial-start", "1"], "only to --serial-counter"),
    (["--serial", "0x3000:4", "--serial-counter", "garbage.txt"], "is no counter"),
    (["--serial", "0x3000:4", "--serial-counter", "twice.txt"], "is no counter"),
]


def case_usage(ctx):
    """Bad --serial input is refused with exit 2 before any port is touched, and no counter file is made."""
    ctx.write("bad.txt", "12\nnot a number\n")
    ctx.write("garbage.txt", "hello\n")
    ctx.write("twice.txt", "next 2000\nnext 1000\nstep 1\n")  # which next counts is no reader's guess
    for options in BAD_USAGE:
        args, said = options
        res = subprocess.run([ctx.cli, "--port", "/nonexistent/port", "station", ctx.hex, *args], cwd=ctx.workdir,
                             capture_output=True, text=True, timeout=RUN_LIMIT_S)
        check(res.returncode == 2 and said in res.stderr, "%s: exit 2 saying %r (%d: %s)"
              % (args, said, res.returncode, res.stderr.strip()))
        check(not os.path.exists(os.path.join(ctx.workdir, "c")), "%s: no counter made" % args)
    res = subprocess.run([ctx.cli, "--simulator", "verify", ctx.hex, "--serial", "0x3000:4", "--serial-counter", "c",
                          "--serial-start", "1"], cwd=ctx.workdir, capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and "only to flash and station" in res.stderr, "verify takes no --serial", res)


CASES = {
    "four_boards_counter": case_four_boards_counter,
    "formats_with_flash": case_formats_with_flash,
    "erased_looking_number": case_erased_looking_number,
    "list_used_up": case_list_used_up,
    "sigkill_mid_board": case_sigkill_mid_board,
    "sigkill_loses_no_number": case_sigkill_loses_no_number,
    "two_stations_one_counter": case_two_stations_one_counter,
    "list_after_use": case_list_after_use,
    "over_the_files_data": case_over_the_files_data,
    "outside_the_memories": case_outside_the_memories,
    "usage": case_usage,
}


def main():
    return run_cases(CASES, Context, "quarnel-serial-")


if __name__ == "__main__":
    sys.exit(main())
