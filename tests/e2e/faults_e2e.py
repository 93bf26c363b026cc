#!/usr/bin/env python3
"""Faults end to end: the real quarnel-cli against quarnel-devsim processes.

Every case injects one fault (in the device, the cable, the HEX file, the
profile or the port) and checks what the operator sees: the exit status, the
messages, the four result lines, and what the device holds afterwards. Where
the outcome depends on how a busy machine schedules the two processes, the
case accepts each outcome that is honest and checks it in full; the one
outcome never accepted is a success claimed for an image the device does not
hold. Usage:

    faults_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import re
import subprocess
import sys
import threading

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from quarnel_e2e import (DEVICE_GEOMETRY, EEPROM_PAGE, EEPROM_PAGES, EEPROM_START, FLASH_PAGE,  # noqa: E402
                         FLASH_PAGES, Context as BaseContext, Failure, check, firmware_records, image, record,
                         json_report, run_cases, run_cli, unprivileged)

EVENT_LIMIT_S = 120

ALL_OK = ["Flash write : OK", "Eeprom write : OK", "Flash verify : OK", "Eeprom verify : OK"]
NOT_STARTED = ["Flash write : ---", "Eeprom write : ---", "Flash verify : ---", "Eeprom verify : ---"]
NO_ANSWER_MESSAGES = ("Device not respond", "Data transfer error")


# ------------------------------------------------------------------ the image

def firmware():
    """Flash data on pages 0-3 (so that a run has several pages to lose), EEPROM data on page 2."""
    flash = [(addr, [(addr * 3 + i * 7 + 1) & 0xFF for i in range(16)]) for addr in range(0, 4 * FLASH_PAGE, 16)]
    eeprom = [(2 * EEPROM_PAGE, [0xC3, 0x3C, 0x10, 0x20])]
    recs, flash, eeprom = firmware_records(flash, eeprom)
    return recs, image(FLASH_PAGE * FLASH_PAGES, flash), image(EEPROM_PAGE * EEPROM_PAGES, eeprom)


class Context(BaseContext):
    flash_options = ("--connect-timeout", "20")

    def __init__(self, cli, devsim, workdir):
        records, self.flash, self.eeprom = firmware()
        super().__init__(cli, devsim, workdir, records)


# ------------------------------------------------------------------ outcomes

def check_success(ctx, res, memories):
    check(res.status == 0, "exit 0", res)
    check(res.lines()[-4:] == ALL_OK, "the four results are OK", res)
    check(memories is not None and memories[0] == ctx.flash, "a success: the device's flash equals the file", res)
    check(memories[1] == ctx.eeprom, "a success: the device's EEPROM equals the file", res)


def check_no_answer(res):
    check(res.status == 4, "a device that stops answering exits 4", res)
    check(any(m in res.stderr for m in NO_ANSWER_MESSAGES), "\"Device not respond\" or \"Data transfer error\"", res)
    check(res.lines()[-4:] != ALL_OK, "no success is claimed", res)


def check_lost_device_account(res, programmed):
    """A --json run whose device was lost in the flash write: stderr and the report's reason say what was written,
    in the words of an interrupted run, and the pages counted written are the device's acknowledged ones, all of
    which the device holds (the one on its way when it went may be there too)."""
    report = json_report(res, 4)
    written = report["wire"]["pages_acknowledged"]["flash_write"]
    account = "%s: 0 of 4 steps finished, %d %s written, 0 verified" % (
        report["message"], written, "page" if written == 1 else "pages")
    check(report["message"] in NO_ANSWER_MESSAGES, "the report's message is the window's", res)
    check(account in res.stderr, "stderr says what was written: %r" % account, res)
    # A page the device took is on it, and the old firmware may be gone.
    left = "The device is left in its bootloader; the next run writes it again"
    check((left in res.stderr) == (written > 0), "and what it leaves, once a page was written", res)
    check(report["reason"].startswith(account) and (left in report["reason"]) == (written > 0),
          "the report's reason is the same account", res)
    check(programmed in (written, written + 1),
          "the account's %d pages written agree with the %d the device programmed" % (written, programmed), res)


def check_step_failed(res):
    check(res.status == 1, "a failed step exits 1", res)
    check(any(line.endswith(": FALSE") for line in res.lines()), "the failed step shows FALSE", res)
    check("Write failed. Please try again." in res.stderr, "\"Write failed. Please try again.\"", res)


def check_exception(res):
    check(res.status == 5, "a device exception exits 5", res)
    check("Exception code : " in res.stderr, "\"Exception code : ...\"", res)


HONEST_FAILURES = {1: check_step_failed, 4: check_no_answer, 5: check_exception}


def check_honest(ctx, res, memories, allowed):
    """The run either succeeded for real, or ended with one of the allowed failures in full."""
    if res.status == 0 and 0 in allowed:
        check_success(ctx, res, memories)
        return "success"
    check(res.status in allowed and res.status in HONEST_FAILURES,
          "exit status one of %s" % sorted(allowed), res)
    HONEST_FAILURES[res.status](res)
    return "exit %d" % res.status


TRACE_LINE = re.compile(r" main (tx|rx) (.*)$")


def last_unanswered_function(stderr):
    """The function code of the last main-link request the trace shows without a good reply."""
    function = None
    pending = None
    for line in stderr.splitlines():
        m = TRACE_LINE.search(line)
        if not m:
            continue
        if m.group(1) == "tx":
            pending = int(m.group(2).split()[1], 16)
        elif pending is not None:
            if m.group(2).startswith("(no reply)"):
                function = pending
            pending = None
    return function


def check_message_names_the_step(res):
    """A page transfer that fails is "Data transfer error"; a poll, a command or a result read is "Device not respond"."""
    function = last_unanswered_function(res.stderr)
    check(function is not None, "the trace shows the request that got no reply", res)
    expected = "Data transfer error" if function == 0x15 else "Device not respond"
    check(expected in res.stderr, "function 0x%02X failed: the message is \"%s\"" % (function, expected), res)
    return expected


# ------------------------------------------------------------------ cases: the cable

def case_cable_pulled_after_a_page(ctx):
    for pages in (1, 3):
        dev = ctx.device("--hang-up-after-pages", str(pages))
        res = ctx.flash_run(dev.port, "--trace", "--json")
        dev.stop()
        check_no_answer(res)
        check_message_names_the_step(res)
        check_lost_device_account(res, dev.state["pages_programmed"])


def case_cable_pulled_in_a_page_transfer(ctx):
    # On a timed line the device takes tens of milliseconds over each page
    # transfer; the cable comes out as soon as the second one has arrived.
    seen = []
    pulled = threading.Event()

    def watch(line):
        fields = line.split()
        if len(fields) > 3 and fields[1] == "<" and fields[3] == "15":
            seen.append(line)
            if len(seen) == 2:
                dev.kill()
                pulled.set()

    dev = ctx.device(line_timing=True, watch=watch)
    res = ctx.flash_run(dev.port, "--trace")
    check(pulled.wait(EVENT_LIMIT_S), "the device saw a second page transfer", res)
    dev.stop()
    check_no_answer(res)
    print("  message after the cable came out in a transfer: %s" % check_message_names_the_step(res))


# ------------------------------------------------------------------ cases: the device's replies

def case_one_corrupted_reply_in_ten(ctx):
    dev = ctx.device("--corrupt-every", "10")
    res = ctx.flash_run(dev.port, "--json")
    memories = dev.stop()
    check(res.status == 0, "the retries recover: exit 0", res)
    report = json.loads(res.stdout)
    check(set(report["results"].values()) == {"OK"}, "the four results are OK", res)
    check(memories[0] == ctx.flash and memories[1] == ctx.eeprom, "the device holds the file", res)
    wire = report["wire"]
    check(wire["retries"] > 0 and wire["attempts"] > wire["transactions"], "the retries show in the figures", res)
    print("  wire figures: %s" % wire)


# The device's timing faults: (name, device options, allowed exit statuses,
# the status expected on an idle machine). A late, split or noisy reply either
# still reads as the reply, or the run ends with an honest failure.
TIMING_CASES = [
    ("late_within_the_second_look", ["--answer-late", "70"], {0, 4}, 0),
    ("late_past_the_second_look", ["--answer-late", "200"], {0, 4}, 4),
    ("replies_in_two_bursts", ["--split-reply", "40"], {0, 4}, 0),
    ("one_request_in_seven_lost", ["--drop-every", "7"], {0, 4}, 0),
    ("reset_while_programming_short", ["--reset-after-pages", "2", "--reset-silence", "100"], {1, 4, 5}, 1),
    ("reset_while_programming_long", ["--reset-after-pages", "2", "--reset-silence", "300"], {1, 4, 5}, 5),
]


def timing_case(faults, allowed, usual):
    def run(ctx):
        dev = ctx.device(*faults)
        res = ctx.flash_run(dev.port)
        memories = dev.stop()
        outcome = check_honest(ctx, res, memories, allowed)
        note = "" if res.status == usual else " (on an idle machine: exit %d)" % usual
        print("  outcome: %s; stdout %s; stderr %r%s" % (outcome, res.lines()[-4:], res.stderr.strip()[-200:], note))
    return run


def case_garbage_before_every_reply(ctx):
    # An RTU frame is only told by the silence around it: bytes before a reply
    # make the whole frame unreadable, so the device is never found.
    dev = ctx.device("--garbage", "5")
    res = ctx.flash_run(dev.port)
    memories = dev.stop()
    check(res.status == 3, "a device whose replies cannot be read is not found: exit 3", res)
    check("Unable to find the Test board" in res.stderr, "the port search's words", res)
    check(res.lines()[-4:] == NOT_STARTED, "no step ran", res)
    check(memories[0] == b"\xff" * len(ctx.flash), "nothing was written", res)


def case_verify_mismatch_in_one_page(ctx):
    dev = ctx.device("--verify-mismatch", "0:1")
    res = ctx.flash_run(dev.port)
    dev.stop()
    check(res.status == 1, "a page that does not verify exits 1", res)
    check(res.lines()[-4:] == ["Flash write : OK", "Eeprom write : OK", "Flash verify : FALSE", "Eeprom verify : OK"],
          "FALSE for the flash verify only", res)
    check("Write failed. Please try again." in res.stderr, "\"Write failed. Please try again.\"", res)


# ------------------------------------------------------------------ cases: the files

def hex_lines(ctx, mutate):
    lines = list(ctx.records)
    mutate(lines)
    return "\n".join(lines) + ("\n" if lines else "")


def bad_checksum(lines):
    lines[3] = lines[3][:-2] + ("00" if lines[3][-2:] != "00" else "01")


def OUTSIDE_EVERY_SECTION(ctx):
    return "\n".join([record(4, 0, [0x40, 0x00]), record(0, 0, [1, 2, 3, 4]), ":00000001FF"]) + "\n"


# (name, file text, flash options, exit status, text the operator must see, whether the results are all SKIP)
HEX_CASES = [
    ("truncated_in_a_record", lambda ctx: "\n".join(ctx.records)[:300], (), 2,
     "Unknown file format : error -3", False),
    ("bad_checksum", lambda ctx: hex_lines(ctx, bad_checksum), (), 2, "Unknown file format : error -11", False),
    ("records_outside_every_section", OUTSIDE_EVERY_SECTION, (), 2,
     "holds 4 bytes that no memory of the device takes (0x40000000-0x40000003)", False),
    ("records_outside_every_section_written_anyway", OUTSIDE_EVERY_SECTION, ("--allow-unwritten",), 1,
     "The HEX file holds no data for this device. Nothing was written.", True),
    # A file of no known format is refused before any reader runs, with what it starts with.
    ("empty", lambda ctx: "", (), 2, ": the file is empty, which is neither Intel HEX", False),
    ("not_hex_at_all", lambda ctx: "\x00\xff binary \x7f\n" * 20, (), 2,
     ": it starts with the bytes 00 C3 BF 20 62 69 6E 61, which is neither Intel HEX", False),  # \xff in UTF-8
]


def hex_case(text, options, status, message, all_skip):
    def run(ctx):
        path = ctx.write("broken.hex", text(ctx))
        dev = ctx.device()
        res = ctx.flash_run(dev.port, *options, hexfile=path)
        memories = dev.stop()
        check(res.status == status, "exit %d" % status, res)
        check(message in res.stderr, "the operator sees %r" % message, res)
        check(path in res.stderr or all_skip, "the message names the file", res)
        if all_skip:
            check(res.lines()[-4:] == [l.replace("---", "SKIP") for l in NOT_STARTED], "every step shows SKIP", res)
        check(memories[0] == b"\xff" * len(ctx.flash) and memories[1] == b"\xff" * len(ctx.eeprom),
              "nothing was written", res)
    return run


# Profiles with values that are not what their keys take. The device's own
# geometry and identification decide what is written, so each still flashes
# the image in full, or is refused before anything is written.
PROFILE_CASES = [
    ("words_for_numbers", "[Device]\nDevice name=Test board\n[Supported device]\nVendorId=banana\nType=xyz\nModel=0x\n", 0),
    ("out_of_range_numbers", "[Device]\nDevice name=\n[Supported device]\nVendorId=0x5154\nType=999999999999\n"
                             "Model=$$$\n[Bootloader]\nVersion=0x\n", 0),
    ("binary_noise", None, 0),
    ("another_vendor", "[Supported device]\nVendorId=0x1111\n", 3),
]


def profile_case(text, status):
    def run(ctx):
        if text is None:
            noise = bytes((i * 167 + 13) & 0xFF for i in range(600)).replace(b"\x00", b"=")
            ctx.write("setup.ini", b"[Supported device]\n" + noise, "wb")
        else:
            ctx.write("setup.ini", text)
        dev = ctx.device()
        res = ctx.flash_run(dev.port)
        memories = dev.stop()
        if status == 0:
            check_success(ctx, res, memories)
        else:
            check(res.status == status, "exit %d" % status, res)
            check("Unknown Device" in res.stderr, "the mismatch in the window's words", res)
            check(memories[0] == b"\xff" * len(ctx.flash), "nothing was written", res)
    return run


# ------------------------------------------------------------------ cases: the port

def case_port_that_does_not_exist(ctx):
    missing = os.path.join(ctx.workdir, "ttyUSB-gone")
    res = ctx.flash_run(missing)
    check(res.status == 3, "a port that does not exist exits 3", res)
    check(("cannot open %s: device not found" % missing) in res.stderr, "the message names the port", res)
    check("Check that the adapter is plugged in and the path is right." in res.stderr, "and the fix", res)


def case_port_without_permission(ctx):
    dev = ctx.device()
    prefix = unprivileged(ctx.workdir)
    if prefix is None:
        dev.stop()
        print("SKIP port_without_permission: running as root and setpriv cannot drop to nobody")
        return
    if prefix:
        check(os.stat(dev.port).st_mode & 0o006 == 0, "the terminal is closed to other users")
    else:
        os.chmod(dev.port, 0)
    res = ctx.flash_run(dev.port, prefix=prefix)
    memories = dev.stop()
    check(res.status == 3, "a port the user may not open exits 3", res)
    check(("cannot open %s: permission denied" % dev.port) in res.stderr, "the message names the port", res)
    check("Add your user to the dialout group" in res.stderr, "and the fix", res)
    check(memories[0] == b"\xff" * len(ctx.flash), "nothing was written", res)

# ------------------------------------------------------------------ cases: data the device would not get

ERASED_EEPROM_RESULTS = ["Flash write : OK", "Eeprom write : SKIP", "Flash verify : OK", "Eeprom verify : SKIP"]
# The demo board's 64 KiB of flash instead of the test device's 16 KiB.
FLASH_64K = [v if DEVICE_GEOMETRY[i - 1:i] != ["--flash-pages"] else "256" for i, v in enumerate(DEVICE_GEOMETRY)]


def data_records(lines):
    """(address, bytes) of each HEX data record before the first end record, with the upper address applied."""
    upper, found = 0, []
    for line in lines:
        body = bytes.fromhex(line[1:])
        count, address, kind = body[0], (body[1] << 8) | body[2], body[3]
        if count == 0 or kind == 1:
            break
        if kind == 4:
            upper = ((body[4] << 8) | body[5]) << 16
        elif kind == 0:
            found.append((upper + address, body[4:4 + count]))
    return found


def srecord(kind, address, data):
    width = {0: 2, 1: 2, 2: 3, 3: 4, 5: 2, 7: 4, 8: 3, 9: 2}[kind]
    body = bytes([width + len(data) + 1]) + address.to_bytes(width, "big") + bytes(data)
    return "S%d" % kind + (body + bytes([~sum(body) & 0xFF])).hex().upper()


def memories_of(chunks, flash_size=FLASH_PAGE * FLASH_PAGES):
    """The flash and EEPROM a device holds once `chunks` are written into it."""
    flash, eeprom = {}, {}
    for address, data in chunks:
        for i, b in enumerate(data):
            if address + i < flash_size:
                flash[address + i] = b
            else:
                eeprom[address + i - EEPROM_START] = b
    return image(flash_size, flash), image(EEPROM_PAGE * EEPROM_PAGES, eeprom)


def after_end(line, chunks, unreadable=0):
    """The report's entry for the data records `chunks` and `unreadable` lines that look like records but do not
    read as one, after the end record at `line`; records that cannot be read give no address."""
    entry = {"kind": "after_end", "line": line, "records": len(chunks) + unreadable,
             "bytes": sum(len(d) for _, d in chunks), "unreadable": unreadable}
    if chunks:
        entry.update(start=min(a for a, _ in chunks), end=max(a + len(d) for a, d in chunks) - 1)
    return entry


def binary_larger_than_the_flash(ctx):
    # Blank but for its first and last page in the flash and its last 6 KiB,
    # so that a run sends two pages rather than 256.
    data = bytearray(b"\xff" * (70 * 1024))
    for start, length in ((0, FLASH_PAGE), (0x10000 - FLASH_PAGE, FLASH_PAGE), (0x10000, 6 * 1024)):
        data[start:start + length] = bytes((i * 7 + 3) & 0xFF for i in range(start, start + length))
    data = bytes(data)
    return dict(name="big.bin", content=data, options=("--format", "bin", "--address", "0"), geometry=FLASH_64K,
                unwritten=[{"kind": "no_memory", "start": 0x10000, "end": 0x117FF, "bytes": 6144}],
                written=memories_of([(0, data[:0x10000])], 0x10000), results=ERASED_EEPROM_RESULTS)


def hex_records_at_0x10000(ctx):
    extra = [record(4, 0, [0x00, 0x01]), record(0, 0x0000, [0x11] * 16), record(0, 0x0010, [0x22] * 16)]
    return dict(name="beyond.hex", content="\n".join(ctx.records[:-1] + extra + [ctx.records[-1]]) + "\n",
                unwritten=[{"kind": "no_memory", "start": 0x10000, "end": 0x1001F, "bytes": 32}],
                written=(ctx.flash, ctx.eeprom), results=ALL_OK)


def two_hex_files_glued(ctx):
    # cat boot.hex app.hex: the second file's records stand after the first one's end.
    app = [record(0, 0x2000, [0x33] * 16), record(0, 0x2010, [0x44] * 8), ":00000001FF"]
    return dict(name="glued.hex", content="\n".join(ctx.records + app) + "\n",
                unwritten=[after_end(len(ctx.records), data_records(app))],
                written=(ctx.flash, ctx.eeprom), results=ALL_OK)


def stray_end_record_after_line_5(ctx):
    lines = ctx.records[:5] + [":00000001FF"] + ctx.records[5:]
    return dict(name="stray.hex", content="\n".join(lines) + "\n",
                unwritten=[after_end(6, data_records(ctx.records[5:]))],
                written=memories_of(data_records(ctx.records[:5])), results=ERASED_EEPROM_RESULTS)


def srec_with_s9_in_the_middle(ctx):
    chunks = data_records(ctx.records)
    first, rest = chunks[:8], chunks[8:]
    lines = [srecord(0, 0, b"glued")] + [srecord(3, a, d) for a, d in first] + [srecord(9, 0, [])] + \
        [srecord(3, a, d) for a, d in rest] + [srecord(7, 0, [])]
    return dict(name="glued.s19", content="\n".join(lines) + "\n",
                unwritten=[after_end(len(first) + 2, rest)],
                written=memories_of(first), results=ERASED_EEPROM_RESULTS)


def hex_and_srec_glued(ctx):
    # cat firmware.hex app.srec: an S-record part after the HEX file's end record.
    app = [(0x2000, [0x33] * 16), (0x2010, [0x44] * 8)]
    lines = ctx.records + [srecord(0, 0, b"app")] + [srecord(1, a, d) for a, d in app] + [srecord(9, 0, [])]
    return dict(name="glued.hex", content="\n".join(lines) + "\n",
                unwritten=[after_end(len(ctx.records), app)],
                written=(ctx.flash, ctx.eeprom), results=ALL_OK)


def srec_and_hex_glued(ctx):
    # cat firmware.srec app.hex: a HEX part after the S-record file's end record.
    chunks = data_records(ctx.records)
    app = [record(0, 0x2000, [0x33] * 16), record(0, 0x2010, [0x44] * 8), ":00000001FF"]
    lines = [srecord(3, a, d) for a, d in chunks] + [srecord(7, 0, [])] + app
    return dict(name="glued.s19", content="\n".join(lines) + "\n",
                unwritten=[after_end(len(chunks) + 1, data_records(app))],
                written=memories_of(chunks), results=ALL_OK)


def bad_checksums_after_the_end(ctx):
    # Data records of wrong checksums after the end record: what they hold cannot be told, but it is not written.
    broken = [record(0, 0x2000 + 16 * i, [i] * 16)[:-2] + "00" for i in range(3)]
    lines = ctx.records + broken + ["; built 2027-01-05", ""]
    return dict(name="broken.hex", content="\n".join(lines) + "\n",
                unwritten=[after_end(len(ctx.records), [], unreadable=len(broken))],
                written=(ctx.flash, ctx.eeprom), results=ALL_OK)


UNWRITTEN_CASES = [binary_larger_than_the_flash, hex_records_at_0x10000, two_hex_files_glued,
                   stray_end_record_after_line_5, srec_with_s9_in_the_middle, hex_and_srec_glued, srec_and_hex_glued,
                   bad_checksums_after_the_end]


def unwritten_case(make):
    def run(ctx):
        c = make(ctx)
        path = ctx.write(c["name"], c["content"], "wb" if isinstance(c["content"], bytes) else "w")
        options, geometry = c.get("options", ()), c.get("geometry", DEVICE_GEOMETRY)
        flash_pages = int(geometry[geometry.index("--flash-pages") + 1])

        # Refused: exit 2, nothing written, the report lists what would be lost.
        dev = ctx.device(geometry=geometry)
        res = ctx.flash_run(dev.port, "--json", *options, hexfile=path)
        flash, eeprom = dev.stop()
        check(res.status == 2, "a file some of whose data would not be written exits 2", res)
        check(flash == b"\xff" * len(flash) and eeprom == b"\xff" * len(eeprom), "nothing was written", res)
        check("Nothing was written." in res.stderr and path in res.stderr, "the operator is told, with the file", res)
        report = json_report(res)
        check(report["exit_status"] == 2 and report["unwritten"] == c["unwritten"],
              "the report's unwritten list is %r" % c["unwritten"], res)
        check(any(path in w and ("no memory" in w or "end record" in w) for w in report["warnings"]),
              "and a warning says so", res)

        # inspect lists the same and exits 0, its report too.
        res = run_cli(ctx.cli, ["--json", "inspect", *options, "--flash", "0:%d:%d" % (FLASH_PAGE, flash_pages),
                                "--eeprom", "0x%X:%d:%d" % (EEPROM_START, EEPROM_PAGE, EEPROM_PAGES), path],
                      ctx.workdir)
        check(json_report(res)["unwritten"] == c["unwritten"], "inspect's report lists the same", res)
        res = run_cli(ctx.cli, ["inspect", *options, "--flash", "0:%d:%d" % (FLASH_PAGE, flash_pages),
                                "--eeprom", "0x%X:%d:%d" % (EEPROM_START, EEPROM_PAGE, EEPROM_PAGES), path],
                      ctx.workdir)
        check(res.status == 0, "inspect exits 0", res)
        listed = [l for l in res.lines() if l.startswith(("not written: ", "not read: "))]
        check(len(listed) == len(c["unwritten"]), "inspect lists each entry", res)
        for line, entry in zip(listed, c["unwritten"]):
            check(("start" not in entry or ("0x%08X-0x%08X" % (entry["start"], entry["end"])) in line)
                  and str(entry["bytes"]) in line, "inspect names %r" % entry, res)
            check(not entry.get("unreadable") or ("%d that cannot be read" % entry["unreadable"]) in line,
                  "inspect counts the records that cannot be read", res)

        # Allowed: the rest is written and verified.
        dev = ctx.device(geometry=geometry)
        res = ctx.flash_run(dev.port, "--allow-unwritten", *options, hexfile=path)
        memories = dev.stop()
        check(res.status == 0 and res.lines()[-4:] == c["results"], "--allow-unwritten writes the rest", res)
        check(memories == c["written"], "the device holds what the readers take of the file", res)
    return run


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
CASES.update({name: timing_case(f, a, u) for name, f, a, u in TIMING_CASES})
CASES.update({"hex_" + name: hex_case(t, o, s, m, k) for name, t, o, s, m, k in HEX_CASES})
CASES.update({"profile_" + name: profile_case(t, s) for name, t, s in PROFILE_CASES})
CASES.update({"unwritten_" + make.__name__: unwritten_case(make) for make in UNWRITTEN_CASES})


def main():
    return run_cases(CASES, Context, "quarnel-faults-")


if __name__ == "__main__":
    sys.exit(main())
