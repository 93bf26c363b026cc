#!/usr/bin/env python3
"""End-to-end runs of quarnel-cli against quarnel-devsim on a pseudo-terminal.

Each case starts the simulated device as a process with its faults, runs the
real command line against its port and checks the exit status, the texts and
what the device holds afterwards. Usage:

    cli_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import glob
import json
import os
import pty
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import termios
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from postgres_server import PostgresServer, missing_reason  # noqa: E402
from quarnel_e2e import (EEPROM_PAGE, EEPROM_PAGES, EEPROM_START, FLASH_PAGE, FLASH_PAGES, VENDOR_ID,  # noqa: E402
                         PROFILE, RUN_LIMIT_S, Context as BaseContext, Failure, Result, check, firmware_records, image,
                         json_report, record, run_cases, run_cli, start_cli, unprivileged)

EVENT_LIMIT_S = 120


def firmware_chunks():
    """Flash data on pages 0, 1 and 5 (page 5 partly), EEPROM data on page 2."""
    flash = [(addr, [(addr + i * 7 + 3) & 0xFF for i in range(16)]) for addr in range(0, 2 * FLASH_PAGE, 16)]
    flash.append((5 * FLASH_PAGE + 8, list(range(0x40, 0x50))))
    eeprom = [(2 * EEPROM_PAGE + 4, [0xA5, 0x5A, 0x01, 0x02, 0x03, 0x04])]
    return flash, eeprom


class Context(BaseContext):
    dumps_required = True

    def __init__(self, cli, devsim, workdir):
        records, self.flash, self.eeprom = firmware_records(*firmware_chunks())
        super().__init__(cli, devsim, workdir, records)


ALL_OK = ["Flash write : OK", "Eeprom write : OK", "Flash verify : OK", "Eeprom verify : OK"]
ERASED_FLASH = b"\xff" * (FLASH_PAGE * FLASH_PAGES)


def case_full_flash(ctx):
    dev = ctx.device()
    res = ctx.flash_run(dev.port)
    flash, eeprom = dev.stop()
    check(res.status == 0, "a good run exits 0", res)
    check(res.stdout.splitlines() == ["Flash write : OK", "Eeprom write : OK", "Flash verify : OK",
                                      "Eeprom verify : OK"], "stdout holds the four results", res)
    check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "the device's flash equals the file")
    check(eeprom == image(EEPROM_PAGE * EEPROM_PAGES, ctx.eeprom), "the device's EEPROM equals the file")
    check(not dev.state["application_started"], "without --run the application is not started")


# Good runs whose progress on stderr is read: the pages that travel, of those the step sends. With no
# EEPROM data in the file both EEPROM steps show "SKIP" and draw no bar, also when the window resets its
# bars as it closes after --run.
PROGRESS_ENDS = {"Flash write": "3/3", "Eeprom write": "1/1", "Flash verify": "3/3", "Eeprom verify": "1/1"}
PROGRESS_CASES = [
    ("plain", [], True),
    ("--run", ["--run"], True),
    ("--run without EEPROM data", ["--run"], False),
]


def case_progress_counts_pages_that_travel(ctx):
    # Flash pages 0, 1 and 5 of 64 and EEPROM page 2 of 16 hold data.
    flash_chunks, _ = firmware_chunks()
    flash_only = ctx.write("flash-only.hex", "\n".join(firmware_records(flash_chunks, [])[0]) + "\n")
    for name, options, with_eeprom in PROGRESS_CASES:
        ends = {step: end for step, end in PROGRESS_ENDS.items() if with_eeprom or step.startswith("Flash")}
        dev = ctx.device()
        res = run_cli(ctx.cli, ["--port", dev.port, "--timeout", "240", *options, "flash",
                                ctx.hex if with_eeprom else flash_only], ctx.workdir)
        dev.stop()
        check(res.status == 0, "%s: a good run exits 0" % name, res)
        progress = [l for l in res.stderr.splitlines() if re.match(r"^(Flash|Eeprom) (write|verify) : \d+/\d+ pages", l)]
        for step, end in ends.items():
            lines = [l for l in progress if l.startswith(step + " : ")]
            check(lines and lines[-1].startswith("%s : %s pages" % (step, end)),
                  "%s: %s ends at %s pages" % (name, step, end), res)
            check(all(re.match(r"^%s : \d+/%s pages" % (step, end.split("/")[1]), l) for l in lines),
                  "%s: %s counts of the pages it sends, not of the section's %s" % (name, step, FLASH_PAGES), res)
        check(all(l.split(" : ")[0] in ends for l in progress), "%s: a skipped step draws no bar" % name, res)
        check(not any(" 0/0 pages" in l for l in progress), "%s: no empty bar after the run" % name, res)


def case_run_application_on_a_timed_line(ctx):
    # The device keeps the pace of a real 57600 bit/s line and a real flash.
    dev = ctx.device(line_timing=True)
    res = ctx.flash_run(dev.port, "--run")
    flash, eeprom = dev.stop()
    check(res.status == 0, "a good run with --run exits 0", res)
    # The window resets its labels before it closes; the report keeps the results as the steps ended.
    check(res.lines() == ALL_OK, "the four results of a run that started the application", res)
    check(dev.state["application_started"], "--run starts the application (register 14)", res)
    check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "the device's flash equals the file")
    check(eeprom == image(EEPROM_PAGE * EEPROM_PAGES, ctx.eeprom), "the device's EEPROM equals the file")


def fast_run_against(ctx, device_model):
    """--fast on a timed line with every page in use, against a device that
    drops or keeps a request sent while it programs a page: the memories equal
    the file, and the poll after a page is lost on at most 5 % of the pages."""
    flash_chunks = [(a, [(a * 5 + i) & 0xFF for i in range(32)]) for a in range(0, FLASH_PAGE * FLASH_PAGES, 32)]
    eeprom_chunks = [(a, [(a * 3 + i + 1) & 0xFF for i in range(32)])
                     for a in range(0, EEPROM_PAGE * EEPROM_PAGES, 32)]
    records, flash_bytes, eeprom_bytes = firmware_records(flash_chunks, eeprom_chunks)
    hexfile = ctx.write("every-page.hex", "\n".join(records) + "\n")
    dev = ctx.device("--page-program-ms", "2", *device_model, line_timing=True)
    res = ctx.flash_run(dev.port, "--fast", hexfile=hexfile)
    flash, eeprom = dev.stop()
    check(res.status == 0, "a good run exits 0", res)
    check(flash == image(FLASH_PAGE * FLASH_PAGES, flash_bytes), "the device's flash equals the file")
    check(eeprom == image(EEPROM_PAGE * EEPROM_PAGES, eeprom_bytes), "the device's EEPROM equals the file")
    pages = dev.state["pages_programmed"]
    lost = dev.state["requests_lost_while_busy"]
    check(pages == FLASH_PAGES + EEPROM_PAGES, "every page was programmed once (%d)" % pages)
    check(lost <= 0.05 * pages, "%d polls lost of %d pages: more than 5 %%" % (lost, pages), res)
    return lost


def case_fast_against_a_device_that_drops_requests_while_busy(ctx):
    fast_run_against(ctx, [])


def case_fast_against_a_device_that_keeps_requests_while_busy(ctx):
    lost = fast_run_against(ctx, ["--answer-after-busy"])
    check(lost == 0, "a device that keeps requests loses none")


def case_json_report(ctx):
    # A vendor text in UTF-8 and a model text in Latin-1, as older devices send it.
    dev = ctx.device("--ident", "SerialNo=4321", "--object", "ProductName=Line board",
                     "--object", "VendorName=Ger\u00e4tebau \u20ac", "--object", b"ModelName=Z\xe4hler")
    res = ctx.flash_run(dev.port, "--json", "--trace")
    dev.stop()
    check(res.status == 0, "a good run exits 0", res)
    try:
        report = json.loads(res.stdout)
    except ValueError as e:
        raise Failure("stdout is not one JSON object: %s\n%s" % (e, res.stdout))
    check(report["exit_status"] == 0, "the report carries the exit status", res)
    check(report["results"] == {"flash_write": "OK", "eeprom_write": "OK", "flash_verify": "OK",
                                "eeprom_verify": "OK"}, "the four results", res)
    # Pages 0, 1 and 5 of flash and page 2 of EEPROM hold data.
    pages = {"flash_write": 3, "eeprom_write": 1, "flash_verify": 3, "eeprom_verify": 1}
    check(report["pages_sent"] == pages, "pages sent per step", res)
    check(report["wire"]["pages_acknowledged"] == pages, "page commands acknowledged on the wire", res)
    ident = report["device"]["identification"]
    check(ident["VendorId"] == VENDOR_ID and ident["SerialNo"] == 4321, "identification words", res)
    texts = report["device"]["texts"]
    check(texts["Product name"] == "Line board", "identification texts", res)
    check(texts["Vendor name"] == "Ger\u00e4tebau \u20ac" and texts["Model name"] == "Z\u00e4hler",
          "UTF-8 texts read as UTF-8, others as Latin-1", res)
    check(report["device"]["port"] == dev.port, "the port that answered", res)
    wire = report["wire"]
    check(wire["attempts"] >= wire["transactions"] > 0 and wire["bytes_sent"] > 3 * FLASH_PAGE * 2
          and wire["bytes_received"] > 0, "bytes and attempts on the wire", res)
    check(report["elapsed_seconds"] > 0, "elapsed time", res)
    # The trace goes to stderr and leaves stdout to the one object.
    check(" search tx F7 03 10 10 00 10 " in res.stderr and " main rx F7 10 10 48 00 07 " in res.stderr,
          "--trace shows requests and replies of both links", res)


def case_list_adapters(ctx):
    good = ctx.device()
    other = ctx.device("--ident", "VendorId=0x1111")
    missing = os.path.join(ctx.workdir, "ttyNONE")
    res = run_cli(ctx.cli, ["--port", good.port, "--port", other.port, "--port", missing, "list"], ctx.workdir)
    good.stop()
    other.stop()
    check(res.status == 0, "list exits 0 when a matching device answers", res)
    lines = res.stdout.splitlines()
    check(lines[0].startswith("0  %s  device answers, matches the profile (Test board)" % good.port),
          "the matching device", res)
    check(any(l.startswith("1  %s  device answers, does not match: Unknown Device" % other.port) for l in lines),
          "the mismatching device in the window's words", res)
    check(any(l.startswith("2  %s  cannot be opened" % missing) for l in lines), "the port that cannot be opened", res)
    check("VendorId=0x1111" in res.stdout and "VendorId=0x5154" in res.stdout, "the identification words", res)
    res = run_cli(ctx.cli, ["list"], ctx.workdir, env_ports="")
    check(res.status == 3 and "no adapter" in res.stdout, "an empty list says so and exits 3", res)
    # The identification texts, read as the handshake reads them and decoded as the window decodes them
    # (UTF-8 when valid, Latin-1 otherwise); --trace shows the frames.
    dev = ctx.device("--object", "ProductName=Line board", "--object", os.fsdecode(b"VendorName=Caf\xe9 Ltd"))
    res = run_cli(ctx.cli, ["--port", dev.port, "--trace", "list"], ctx.workdir)
    json_res = run_cli(ctx.cli, ["--port", dev.port, "--json", "list"], ctx.workdir)
    dev.stop()
    check(res.status == 0 and "Product name : Line board" in res.stdout, "list prints the texts", res)
    check(" list tx F7 03 10 10 00 10 " in res.stderr and " list tx F7 2B 0E 02 00 " in res.stderr,
          "--trace shows list's requests", res)
    texts = json_report(json_res)["adapters"][0]["texts"]
    check(texts["Product name"] == "Line board" and texts["Vendor name"] == "Caf\u00e9 Ltd",
          "the report carries the texts", json_res)


def case_demo(ctx):
    res = run_cli(ctx.cli, ["--no-line-timing", "--quiet", "demo"], ctx.workdir)
    check(res.status == 0, "the demo exits 0", res)
    check("Simulated flash  : equals the file" in res.stdout and "Simulated eeprom : equals the file" in res.stdout,
          "the demo checks the simulated memories against the file", res)


def case_bad_checksum(ctx):
    bad = os.path.join(ctx.workdir, "bad.hex")
    lines = list(ctx.records)
    lines[2] = lines[2][:-2] + ("00" if lines[2][-2:] != "00" else "01")
    with open(bad, "w") as f:
        f.write("\n".join(lines) + "\n")
    dev = ctx.device()
    res = ctx.flash_run(dev.port, hexfile=bad)
    state = dev.stop()
    check(res.status == 2, "a file with a bad checksum exits 2", res)
    check("Unknown file format : error -11" in res.stderr and "line 3" in res.stderr,
          "the error names the reader's code and the line", res)
    check(state[0] == ERASED_FLASH, "nothing was written")
    ins = run_cli(ctx.cli, ["inspect", bad, "--flash", "0:256:64", "--eeprom", "0x810000:32:16"], ctx.workdir)
    check(ins.status == 2 and "error -11 at line 3" in ins.stderr, "inspect names the failing line", ins)


def case_inspect(ctx):
    res = run_cli(ctx.cli, ["inspect", ctx.hex, "--flash", "0:256:64", "--eeprom", "0x810000:32:16:3"], ctx.workdir)
    check(res.status == 0, "inspect of a good file exits 0", res)
    check("flash  : start 0x00000000, 64 pages of 256 bytes, kind 1: 528 data bytes, 3 pages would be sent: 0-1, 5"
          in res.stdout, "flash pages", res)
    # Kind 3 sends every page.
    check("16 pages would be sent: 0-15" in res.stdout and "6 data bytes" in res.stdout, "EEPROM of kind 3", res)
    # The geometry the device reports, when none is given.
    dev = ctx.device()
    res = run_cli(ctx.cli, ["--port", dev.port, "--trace", "inspect", ctx.hex], ctx.workdir)
    flash, _ = dev.stop()
    check(" inspect tx F7 03 11 10 00 0D " in res.stderr, "--trace shows inspect's requests", res)
    check(res.status == 0 and ("geometry from the device on " + dev.port) in res.stdout, "geometry from the device", res)
    check("eeprom : start 0x00810000, 16 pages of 32 bytes, kind 1: 6 data bytes, 1 page would be sent: 2"
          in res.stdout, "EEPROM pages with the device's geometry", res)
    check(flash == ERASED_FLASH, "inspect writes nothing")
    # A geometry too large to hold in memory is refused, not attempted.
    res = run_cli(ctx.cli, ["inspect", ctx.hex, "--flash", "0:65535:65535", "--eeprom", "0:1:1"], ctx.workdir)
    check(res.status == 2 and "larger than" in res.stderr, "a huge geometry is refused with a reason", res)


def case_written_twice(ctx):
    """Records that give the same bytes twice: the later wins, the run succeeds, and the warnings say how many."""
    twice = ctx.write("twice.hex", "\n".join([record(0, 0, [1] * 16), record(0, 8, [2] * 16), ":00000001FF"]) + "\n")
    said = "8 bytes of the firmware file %s are given more than once; the later record wins." % twice
    dev = ctx.device()
    res = ctx.flash_run(dev.port, "--json", hexfile=twice)
    flash, _ = dev.stop()
    report = json_report(res)
    check(res.status == 0 and said in report["warnings"] and report["unwritten"] == [], "a warning, no refusal", res)
    check(flash[:24] == bytes([1] * 8 + [2] * 16), "the later record wins", res)
    res = run_cli(ctx.cli, ["inspect", twice, "--flash", "0:256:64", "--eeprom", "0x810000:32:16"], ctx.workdir)
    check(res.status == 0 and "written twice: 8 bytes; the later record wins" in res.stdout, "inspect says it", res)


def case_no_adapter(ctx):
    res = run_cli(ctx.cli, ["--quiet", "flash", ctx.hex], ctx.workdir, env_ports="")
    check(res.status == 3, "no adapter exits 3", res)
    check("Unable to find the Test board" in res.stderr, "the port search's words", res)
    missing = os.path.join(ctx.workdir, "ttyNONE")
    res = ctx.flash_run(missing)
    check(res.status == 3 and ("cannot open " + missing) in res.stderr, "a port that cannot be opened is named", res)
    # A port another program holds: named as busy, and the search finds nothing.
    import fcntl
    dev = ctx.device()
    holder = os.open(dev.port, os.O_RDWR | os.O_NOCTTY)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        res = ctx.flash_run(dev.port)
    finally:
        os.close(holder)
        dev.stop()
    check(res.status == 3 and ("cannot open %s: port is busy" % dev.port) in res.stderr
          and ("Another program holds " + dev.port) in res.stderr, "a busy port is named with the next step", res)


def run_that_writes_nothing(ctx, device_options, *run_options, hexfile=None):
    """A flash run against a device started with `device_options`, which must leave the device's flash erased."""
    dev = ctx.device(*device_options)
    res = ctx.flash_run(dev.port, *run_options, hexfile=hexfile)
    flash, _ = dev.stop()
    check(flash == ERASED_FLASH, "nothing was written", res)
    return res


def case_mismatching_device(ctx):
    res = run_that_writes_nothing(ctx, ["--ident", "VendorId=0x1111"])
    check(res.status == 3, "a device of another vendor exits 3", res)
    check("warning: Unknown Device" in res.stderr, "the mismatch in the window's words", res)


def case_german_locale_stays_english(ctx):
    """The windows speak the locale's language; the command line, which
    scripts read, stays English in every locale."""
    saved = dict(os.environ)
    os.environ.update(LANG="de_DE.UTF-8", LC_ALL="", LC_MESSAGES="", LANGUAGE="")
    try:
        res = run_that_writes_nothing(ctx, ["--ident", "VendorId=0x1111"])
    finally:
        os.environ.clear()
        os.environ.update(saved)
    check(res.status == 3, "a device of another vendor exits 3", res)
    check("warning: Unknown Device" in res.stderr, "the message in English", res)
    check("Port: " in res.stderr and "Profile: " in res.stderr and "Ger\u00e4t" not in res.stderr,
          "its details in English", res)


def case_bootloader_refused(ctx):
    res = run_that_writes_nothing(ctx, ["--report-bootloader-version", "11"])
    check(res.status == 3, "a bootloader version above 10 exits 3", res)
    check("The current quarnel version not supported this device" in res.stderr, "the window's message", res)


def case_bootloader_not_running(ctx):
    res = run_that_writes_nothing(ctx, ["--boot-flag", "0"], "--connect-timeout", "3")
    check(res.status == 3, "a device that never enters its bootloader exits 3", res)
    check("bootloader does not run" in res.stderr, "the cause is named", res)


def case_device_exception(ctx):
    # The device resets while programming a page and comes back outside its
    # bootloader; the link's repeat of the page command then meets a device
    # that refuses it with an exception. The silence lies well inside the
    # link's ten attempts and well beyond its first.
    dev = ctx.device("--reset-after-pages", "2", "--reset-silence", "400")
    res = ctx.flash_run(dev.port)
    dev.stop()
    check(res.status == 5, "an exception answer exits 5", res)
    check("Exception code : SLAVE DEVICE FAILURE" in res.stderr, "the window's message with the exception text", res)


def case_hang_up(ctx):
    dev = ctx.device("--hang-up-after-pages", "2")
    res = ctx.flash_run(dev.port)
    dev.stop()
    check(res.status == 4, "a device that hangs up mid-run exits 4", res)
    check("Device not respond" in res.stderr or "Data transfer error" in res.stderr, "the window's message", res)


def case_result_register_fails(ctx):
    dev = ctx.device("--fail-eeprom-write")
    res = ctx.flash_run(dev.port)
    dev.stop()
    check(res.status == 1, "a failing result register exits 1", res)
    lines = res.stdout.splitlines()
    check(lines[:3] == ["Flash write : OK", "Eeprom write : FALSE", "Flash verify : OK"],
          "the failing step shows FALSE and the run goes on", res)
    check("Write failed. Please try again." in res.stderr, "the window's report", res)


def case_nothing_for_device(ctx):
    empty = os.path.join(ctx.workdir, "elsewhere.hex")
    with open(empty, "w") as f:
        f.write("\n".join([record(4, 0, [0x40, 0x00]), record(0, 0, [1, 2, 3, 4]), ":00000001FF"]) + "\n")
    clears = []

    def watch(line):
        fields = line.split()
        # A write of the result registers 4165-4166.
        if len(fields) > 5 and fields[1] == "<" and fields[3] in ("06", "10") and fields[4:6] == ["10", "45"]:
            clears.append(line)

    # Its bytes are data no memory takes: refused before any step, unless allowed.
    res = run_that_writes_nothing(ctx, [], hexfile=empty)
    check(res.status == 2, "a file whose data no memory takes exits 2", res)
    check("holds 4 bytes that no memory of the device takes (0x40000000-0x40000003)" in res.stderr and
          "Nothing was written." in res.stderr, "the file check's words", res)
    dev = ctx.device(watch=watch)
    res = ctx.flash_run(dev.port, "--allow-unwritten", hexfile=empty)
    dev.stop()
    check(res.status == 1, "a file with nothing for the device, written anyway, exits 1 (all SKIP)", res)
    # Each step clears the results before it finds nothing to send; the requests
    # queued when the run ends still reach the device, as from the window.
    check(len(clears) == 4, "the four steps' result clears reach the device, not %d" % len(clears), res)
    check(all(line.endswith(": SKIP") for line in res.stdout.splitlines()) and res.stdout.strip(),
          "every step shows SKIP", res)

    # Bytes in both windows, all 0xFF: blank pages are not sent, so nothing is
    # written either, and that is no success.
    blank = os.path.join(ctx.workdir, "blank.hex")
    with open(blank, "w") as f:
        f.write("\n".join([record(0, 0, [0xFF] * 16), record(4, 0, [0x00, 0x81]), record(0, 0, [0xFF] * 8),
                           ":00000001FF"]) + "\n")
    res = run_that_writes_nothing(ctx, [], hexfile=blank)
    check(res.status == 1, "a file of blank bytes only exits 1", res)
    check("The HEX file holds no data for this device. Nothing was written." in res.stderr, "the window's message", res)


def case_section_too_large(ctx):
    # A device whose descriptor reports a page beyond the 16384-byte buffer:
    # refused before any image of it is made, as a refusal before writing.
    res = run_that_writes_nothing(ctx, ["--report-geometry", "0:16386:65535"])
    check(res.status == 3, "a section too large to transfer exits 3", res)
    check("The device reports section 0 (65535 pages of 16386 bytes), which is larger than this tool can transfer. "
          "Nothing was written." in res.stderr, "the window's message", res)


def case_file_changed_during_the_run(ctx):
    # The file is replaced while the flash write step runs: the next step reads
    # another file, so what would be verified is not what was written.
    # Three pages that take the device a while to program each.
    records, _, _ = firmware_records([(page * FLASH_PAGE, [page + 1] * 32) for page in range(3)], [])
    hexfile = ctx.write("changing.hex", "\n".join(records) + "\n")
    changed = threading.Event()

    def watch(line):
        fields = line.split()
        # The first page command: the flash write step is under way.
        if len(fields) > 5 and fields[1] == "<" and fields[3:6] == ["10", "10", "48"] and not changed.is_set():
            other = hexfile + ".new"
            with open(other, "w") as f:
                f.write(record(0, 0, [1, 2, 3, 4]) + "\n:00000001FF\n")
            os.replace(other, hexfile)
            changed.set()

    dev = ctx.device("--page-program-ms", str(PAGE_PROGRAM_MS), line_timing=True, watch=watch)
    res = run_cli(ctx.cli, ["--port", dev.port, "--json", "flash", hexfile], ctx.workdir)
    dev.stop()
    check(changed.is_set(), "the file was replaced during the run", res)
    check(res.status == 1, "a file that changed during the run exits 1", res)
    report = json_report(res, 1)
    check(report["reason"].startswith("the firmware file changed during the run"), "the reason names the file", res)
    check("changed during the run. It was not verified; write it again." in res.stderr, "the window's message", res)


def linked_firmware(ctx):
    """The test firmware as a linker writes it: one PT_LOAD segment per run of
    bytes at its physical address (EEPROM at 0x00810000, as an AVR linker
    places it) and a .bss-like segment with no file bytes. Big-endian when the
    cross linker is there, else the host's 32-bit ELF."""
    for ld, objcopy, emulation, fmt in (("powerpc-linux-gnu-ld", "powerpc-linux-gnu-objcopy", "elf32ppc",
                                         "elf32-powerpc"), ("ld", "objcopy", "elf_i386", "elf32-i386")):
        if shutil.which(ld) and shutil.which(objcopy):
            break
    else:
        raise Failure("no linker and objcopy to make the ELF firmware (scripts/install-deps.sh installs them)")
    runs = {}  # start address -> bytes, for every run of consecutive bytes
    for base, memory in ((0, ctx.flash), (EEPROM_START, ctx.eeprom)):
        for offset in sorted(memory):
            address = base + offset
            start = next((s for s, b in runs.items() if s + len(b) == address), None)
            if start is None:
                runs[address] = bytearray()
                start = address
            runs[start].append(memory[offset])
    script = ["SECTIONS {"]
    objects = []
    for n, (start, data) in enumerate(sorted(runs.items())):
        name = "run%d" % n
        ctx.write(name + ".bin", bytes(data), "wb")
        subprocess.run([shutil.which(objcopy), "-I", "binary", "-O", fmt, "--rename-section", ".data=." + name,
                        name + ".bin", name + ".o"], cwd=ctx.workdir, check=True)
        objects.append(name + ".o")
        script.append("  .%s 0x%x : AT(0x%x) { *(.%s) }" % (name, start, start, name))
    script += ["  .bss 0x800100 (NOLOAD) : { . += 256; }", "  /DISCARD/ : { *(*) }", "}"]
    ctx.write("link.ld", "\n".join(script) + "\n")
    subprocess.run([shutil.which(ld), "-m", emulation, "-z", "max-page-size=0x100", "-T", "link.ld", "-o",
                    "firmware.elf", *objects], cwd=ctx.workdir, check=True, stderr=subprocess.DEVNULL)
    return os.path.join(ctx.workdir, "firmware.elf"), objcopy


def case_other_formats(ctx):
    elf, objcopy = linked_firmware(ctx)
    srec = os.path.join(ctx.workdir, "firmware.srec")
    subprocess.run([shutil.which(objcopy), "-O", "srec", elf, srec], check=True)
    flash_image = image(FLASH_PAGE * FLASH_PAGES, ctx.flash)
    eeprom_image = image(EEPROM_PAGE * EEPROM_PAGES, ctx.eeprom)
    # Told apart by their first bytes, ELF and S-records write what the HEX file writes.
    for path in (ctx.hex, elf, srec):
        dev = ctx.device()
        res = ctx.flash_run(dev.port, hexfile=path)
        flash, eeprom = dev.stop()
        check(res.status == 0, "%s: a good run exits 0" % os.path.basename(path), res)
        check(flash == flash_image and eeprom == eeprom_image,
              "%s: the device holds what the HEX file holds" % os.path.basename(path), res)
    # A raw binary of the flash alone, placed with --address; the EEPROM gets
    # nothing from it.
    binary = bytes(flash_image[:6 * FLASH_PAGE])
    bin_path = ctx.write("firmware.bin", binary, "wb")
    dev = ctx.device()
    res = ctx.flash_run(dev.port, "--format", "bin", "--address", "0", hexfile=bin_path)
    flash, eeprom = dev.stop()
    check(res.status == 0 and res.stdout.splitlines()[1] == "Eeprom write : SKIP", "a binary flashes its section", res)
    check(flash == flash_image and eeprom == b"\xff" * len(eeprom_image), "the binary lands at its address", res)
    # inspect reads every format as the run does.
    geometry = ["--flash", "0:256:64", "--eeprom", "0x810000:32:16"]
    plans = []
    for args in ([ctx.hex], [elf], [srec], ["--format", "elf", elf]):
        res = run_cli(ctx.cli, ["inspect", *args, *geometry], ctx.workdir)
        check(res.status == 0, "inspect %s exits 0" % " ".join(args), res)
        plans.append(res.stdout.splitlines()[1:])
    check(all(p == plans[0] for p in plans), "inspect shows the same plan for every format", plans)
    res = run_cli(ctx.cli, ["--json", "inspect", elf, *geometry], ctx.workdir)
    check(json.loads(res.stdout)["format"] == "elf", "inspect names the format it read", res)


def file_reads(trace_path, path):
    """(opens, bytes read) of `path` in an `strace -f -y` transcript of its opens and reads. A call that
    another thread interrupts stands on two lines ("<unfinished ...>", then "<... read resumed>")."""
    start = re.compile(r"^(\d+)\s+(openat|open|read|pread64)\((.*?)(?:\) += (-?\d+)| <unfinished \.\.\.>)")
    resumed = re.compile(r"^(\d+)\s+<\.\.\. (?:openat|open|read|pread64) resumed>.*\) += (-?\d+)")
    opens, read_bytes, pending = 0, 0, {}
    with open(trace_path) as f:
        for line in f:
            m = start.match(line)
            if m and m.group(4) is None:
                pending[m.group(1)] = (m.group(2), m.group(3))
                continue
            if m:
                name, args, result = m.group(2), m.group(3), int(m.group(4))
            else:
                m = resumed.match(line)
                if not m or m.group(1) not in pending:
                    continue
                (name, args), result = pending.pop(m.group(1)), int(m.group(2))
            if result < 0:
                continue
            if name.startswith("open") and '"%s"' % path in args:
                opens += 1
            elif not name.startswith("open") and args.split(",")[0].endswith("<%s>" % path):
                read_bytes += result
    return opens, read_bytes


def strace_prefix(trace):
    """The prefix that traces a program's opens and reads into `trace`, or None when strace cannot run here."""
    strace = shutil.which("strace")
    if strace is None or subprocess.run([strace, "-o", os.devnull, "true"], capture_output=True).returncode != 0:
        return None
    # The leak checker of a sanitizer build cannot run under ptrace: the traced run goes without it.
    asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS"), "detect_leaks=0") if o)
    return ("env", "ASAN_OPTIONS=" + asan, strace, "-f", "-qq", "-y", "-e", "trace=open,openat,read,pread64", "-o",
            trace)


def case_inspect_reads_the_file_once(ctx):
    """inspect opens and reads its firmware file once, whatever the format: the format, the check of every
    record, both sections and the check of the file whole all look at the same bytes."""
    trace = os.path.join(ctx.workdir, "strace.txt")
    prefix = strace_prefix(trace)
    if prefix is None:
        print("SKIP inspect_reads_the_file_once: strace is missing or cannot trace here")
        return
    elf, objcopy = linked_firmware(ctx)
    srec = os.path.join(ctx.workdir, "firmware.srec")
    subprocess.run([shutil.which(objcopy), "-O", "srec", elf, srec], check=True)
    binary = ctx.write("firmware.bin", bytes(image(FLASH_PAGE * FLASH_PAGES, ctx.flash)[:6 * FLASH_PAGE]), "wb")
    geometry = ["--flash", "0:256:64", "--eeprom", "0x810000:32:16"]
    for args, path in (([], ctx.hex), ([], srec), ([], elf), (["--format", "bin", "--address", "0"], binary)):
        res = run_cli(ctx.cli, ["--json", *args, "inspect", path, *geometry], ctx.workdir, prefix=prefix)
        check(res.status == 0 and json.loads(res.stdout)["sections"], "inspect %s exits 0" % path, res)
        opens, read_bytes = file_reads(trace, os.path.realpath(path))
        check(opens == 1, "inspect opens %s once, not %d times" % (os.path.basename(path), opens), res)
        check(read_bytes == os.path.getsize(path),
              "inspect reads %s once: %d bytes of %d" % (os.path.basename(path), read_bytes, os.path.getsize(path)))


def case_flash_reads_the_file_once_a_step(ctx):
    """A write run reads its firmware file six times, each time whole: the check before any port is opened,
    the check of the file whole against the device's sections, and each of the four steps, which takes the
    digest that tells a file changed during the run from the very bytes it loads its section from."""
    trace = os.path.join(ctx.workdir, "strace.txt")
    prefix = strace_prefix(trace)
    if prefix is None:
        print("SKIP flash_reads_the_file_once_a_step: strace is missing or cannot trace here")
        return
    dev = ctx.device()
    res = ctx.flash_run(dev.port, prefix=prefix)
    flash, eeprom = dev.stop()
    check(res.status == 0, "a good run exits 0", res)
    opens, read_bytes = file_reads(trace, os.path.realpath(ctx.hex))
    check(opens == 6, "the run opens the file 6 times, not %d" % opens, res)
    check(read_bytes == 6 * os.path.getsize(ctx.hex),
          "each open reads the file once: %d bytes for 6 x %d" % (read_bytes, os.path.getsize(ctx.hex)))


def case_format_choice(ctx):
    notes = ctx.write("notes.txt", "Release notes\n")
    dev = ctx.device()
    res = ctx.flash_run(dev.port, hexfile=notes)
    flash, eeprom = dev.stop()
    check(res.status == 2 and "cannot tell the format of %s: it starts with \"Release notes\"" % notes in res.stderr
          and "--format hex|srec|elf|bin" in res.stderr, "a file of no known format names what it starts with", res)
    check(flash == b"\xff" * len(flash) and eeprom == b"\xff" * len(eeprom), "nothing was written", res)
    # A forced reader reads what it is told: the HEX file as S-records is refused at its first line.
    res = run_cli(ctx.cli, ["--format", "srec", "inspect", ctx.hex, "--flash", "0:256:64", "--eeprom", "0:1:1"],
                  ctx.workdir)
    check(res.status == 2 and "Unknown file format : error -12 at line 1 of" in res.stderr, "--format srec", res)
    for args, error in ((["--format", "ihex", "inspect", ctx.hex], "--format: unknown format 'ihex'"),
                        (["--format", "bin", "inspect", ctx.hex], "--format bin needs --address"),
                        (["--address", "0x100", "inspect", ctx.hex], "--address places a raw binary"),
                        (["--format", "bin", "--address", "0x1g", "inspect", ctx.hex], "--address '0x1g' is not"),
                        (["--format", "elf", "list"], "--format applies only to flash, verify, inspect, station and package")):
        res = run_cli(ctx.cli, args, ctx.workdir)
        check(res.status == 2 and ("error: " + error) in res.stderr, "%s is a usage error" % " ".join(args), res)


def case_usage(ctx):
    res = run_cli(ctx.cli, ["flash"], ctx.workdir)
    check(res.status == 2, "a missing file argument exits 2", res)
    res = run_cli(ctx.cli, ["flash", os.path.join(ctx.workdir, "absent.hex")], ctx.workdir)
    check(res.status == 2 and "no such file" in res.stderr, "a missing file exits 2 and says so", res)
    res = run_cli(ctx.cli, ["--config", os.path.join(ctx.workdir, "typo.ini"), "flash", ctx.hex], ctx.workdir)
    check(res.status == 2 and "typo.ini: no such file" in res.stderr, "a profile named but missing exits 2", res)
    # Time limits that are no limit, or none at all, are refused with a short reason.
    for option in ("--timeout", "--connect-timeout"):
        for value, reason in (("nan", "not a number"), ("inf", "not a number"), ("1e400", "not a number"),
                              ("0", "not above 0"), ("-5", "not above 0"), ("1e9", "more than a week")):
            res = run_cli(ctx.cli, [option, value, "flash", ctx.hex], ctx.workdir)
            check(res.status == 2 and reason in res.stderr and len(res.stderr) < 200,
                  "%s %s is refused: %s" % (option, value, reason), res)
    res = run_cli(ctx.cli, ["--help"], ctx.workdir)
    check(res.status == 0 and "Exit status:" in res.stdout, "--help documents the exit statuses", res)
    # --run and --fast shape a write: before or after flash they are taken (the
    # file check then fails on its own), with a command that writes nothing
    # they are a usage error instead of a silent no-op.
    absent = os.path.join(ctx.workdir, "absent.hex")
    for args in (["--run", "--fast", "flash", absent], ["flash", absent, "--run", "--fast"],
                 ["--fast", "flash", "--run", absent]):
        res = run_cli(ctx.cli, args, ctx.workdir)
        check(res.status == 2 and "no such file" in res.stderr and "applies only" not in res.stderr,
              "%s is taken" % " ".join(args), res)
    for args, error in ((["--run", "list"], "--run applies only to flash and station"),
                        (["verify", absent, "--run"], "--run applies only to flash and station"),
                        (["start", "--run"], "--run applies only to flash and station"),
                        (["list", "--fast"], "--fast applies only to flash, verify, start, erase and station"),
                        (["--fast", "inspect", absent], "--fast applies only to flash, verify, start, erase and station"),
                        (["demo", "--run"], "--run applies only to flash and station"),
                        (["--format", "srec", "start"], "--format applies only to flash, verify, inspect, station and package")):
        res = run_cli(ctx.cli, args, ctx.workdir)
        check(res.status == 2 and ("error: " + error) in res.stderr, "%s is a usage error" % " ".join(args), res)
    # --settle is refused with one reason, before or after station.
    for args in (["--settle", "-1", "station", ctx.hex], ["station", "--settle", "-1", ctx.hex],
                 ["station", ctx.hex, "--settle=-1"]):
        res = run_cli(ctx.cli, args, ctx.workdir)
        check(res.status == 2 and "'-1' is below 0 seconds" in res.stderr and "not expected" not in res.stderr
              and len(res.stderr) < 200, "%s: one clear reason" % " ".join(args), res)
    for value, reason in (("nan", "not a number of seconds"), ("1e9", "more than a week")):
        res = run_cli(ctx.cli, ["--settle", value, "station", ctx.hex], ctx.workdir)
        check(res.status == 2 and reason in res.stderr, "--settle %s: %s" % (value, reason), res)
    res = run_cli(ctx.cli, ["--settle", "3", "flash", absent], ctx.workdir)
    check(res.status == 2 and "--settle applies only to station" in res.stderr, "--settle with flash", res)
    # Each command's --help shows the common options it takes, and not the others.
    for command, shown, hidden in HELP_CASES:
        res = run_cli(ctx.cli, [command, "--help"], ctx.workdir)
        listed = set(re.findall(r"^  (?:-\w,)?(--[\w-]+)", res.stdout, re.M))
        check(res.status == 0 and set(shown) <= listed and not set(hidden) & listed,
              "%s --help lists %s and not %s (it lists %s)" % (command, shown, hidden, sorted(listed)), res)
        check("Exit status:" in res.stdout, "%s --help ends with the exit status table" % command, res)
    res = run_cli(ctx.cli, ["verify"], ctx.workdir)
    check(res.status == 2 and "FIRMWARE" in res.stderr, "verify without a file exits 2 and names what is missing", res)


# (command, common options its --help must list, options it must not list).
HELP_CASES = [
    ("flash", ["--port", "--config", "--json", "--trace", "--quiet", "--run", "--fast", "--timeout", "--format",
               "--serial", "--serial-list"], ["--settle", "--flash"]),
    ("verify", ["--port", "--config", "--json", "--fast", "--format", "--connect-timeout"],
     ["--run", "--settle", "--serial"]),
    ("start", ["--port", "--config", "--json", "--fast", "--connect-timeout"], ["--run", "--format", "--settle"]),
    ("erase", ["--port", "--config", "--json", "--fast", "--timeout"], ["--run", "--format", "--erase", "--verify-all"]),
    ("list", ["--port", "--config", "--json", "--trace"],
     ["--run", "--fast", "--timeout", "--format", "--serial", "--serial-counter", "--serial-over-data"]),
    ("inspect", ["--port", "--config", "--json", "--format", "--address", "--flash"], ["--run", "--fast", "--serial"]),
    ("demo", ["--config", "--json", "--timeout", "--firmware"], ["--port", "--run", "--fast", "--format"]),
    ("station", ["--port", "--config", "--json", "--run", "--fast", "--settle", "--loop", "--log", "--serial",
                 "--serial-counter"], ["--flash"]),
]


# The widest help line a terminal shows without wrapping it.
HELP_WIDTH = 80


def help_commands(ctx, words=()):
    """Every command's words under `words`, read from its own --help."""
    res = run_cli(ctx.cli, [*words, "--help"], ctx.workdir)
    listing = res.stdout.split("Subcommands:\n", 1)[1].split("\n\n", 1)[0] if "Subcommands:\n" in res.stdout else ""
    found = []
    for name in re.findall(r"^  (\S+)", listing, re.M):
        found.append((*words, name))
        found.extend(help_commands(ctx, (*words, name)))
    return found


def case_help_is_one_line_an_entry(ctx):
    # --help is a table of contents: each option, positional and command one
    # summary line (after its name, or under a name too long for the column);
    # the long explanations are the manual page's.
    for words in [()] + help_commands(ctx):
        res = run_cli(ctx.cli, [*words, "--help"], ctx.workdir)
        check(res.status == 0, "%s --help exits 0" % " ".join(words), res)
        name = " ".join(words) or "quarnel-cli"
        under_long_name = False  # the line before was a name too long for the column
        for line in res.stdout.split("\nExit status:", 1)[0].splitlines():
            if line.startswith("   "):
                check(under_long_name, "%s --help: a second line under an entry: %r" % (name, line), res)
                under_long_name = False
            else:
                under_long_name = line.startswith("  ") and not re.match(r"^  \S.*? {2,}\S", line)
            if line.startswith("  "):
                check(len(line) <= HELP_WIDTH, "%s --help: %r is wider than %d columns" % (name, line, HELP_WIDTH),
                      res)
    # The manual page is written from the help with QUARNEL_HELP=manual: there each
    # entry is its long text, on one line too.
    res = run_cli(ctx.cli, ["flash", "--help"], ctx.workdir, prefix=("env", "QUARNEL_HELP=manual"))
    check(res.status == 0 and "the length its request implies is in with a good CRC" in res.stdout
          and "nothing is written, exit status 2" in res.stdout,
          "flash --help for the manual gives the long texts", res)


# ------------------------------------------------------------------ the process's surroundings

def closed_pipe():
    """The write end of a pipe whose reader has gone (as after `| head`)."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def close_standard(*fds):
    return lambda: [os.close(fd) for fd in fds]


# How stdout and stderr are left to the program, whether the run asks for
# --json, the HEX file (None: the good one) and the exit status wanted.
# Text that cannot be written never changes the status; a --json report that
# cannot be written turns a success into 6 and leaves a failure's own status.
OUTPUT_CASES = [
    ("stdout and stderr closed", "closed", "closed", False, None, 0),
    ("stderr into a pipe without reader", "pipe", "pipe", False, None, 0),
    ("json into a pipe without reader", "pipe", "devnull", True, None, 6),
    ("json with stdout closed", "closed", "devnull", True, None, 6),
    ("json with stdout closed, file missing", "closed", "devnull", True, "absent.hex", 2),
    ("json into a pipe without reader, bad file", "pipe", "pipe", True, "bad", 2),
]


def case_output_that_cannot_be_written(ctx):
    bad = ctx.write("bad.hex", ":0400000001020304FF\n")
    for name, out, err, json_report, hexfile, status in OUTPUT_CASES:
        dev = ctx.device()
        closing = [fd for fd, how in ((1, out), (2, err)) if how == "closed"]
        streams = {}
        for key, how in (("stdout", out), ("stderr", err)):
            streams[key] = closed_pipe() if how == "pipe" else subprocess.DEVNULL
        file = {None: ctx.hex, "bad": bad}.get(hexfile, os.path.join(ctx.workdir, hexfile or ""))
        args = ["--port", dev.port, *(["--json"] if json_report else []), "flash", file]
        proc = start_cli(ctx.cli, args, ctx.workdir, preexec_fn=close_standard(*closing) if closing else None,
                         **streams)
        for fd in streams.values():
            if fd != subprocess.DEVNULL:
                os.close(fd)
        code = proc.wait(timeout=RUN_LIMIT_S)
        flash, _ = dev.stop()
        check(code >= 0, "%s: the program ends by itself, not by signal %d" % (name, -code))
        check(code == status, "%s: exit %d, not %d" % (name, status, code))
        if status in (0, 6):
            check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "%s: the run went to its end" % name)
        # Text on a port that took a standard descriptor's number would reach the device as frames.
        check(dev.state["bad_frames"] == 0, "%s: no text reached the device" % name)


def case_ports_left_as_found(ctx):
    # A terminal given as port keeps its rate, echo and line editing, whatever the command did with it.
    for command in (["list"], ["--connect-timeout", "5", "flash", ctx.hex]):
        master, slave = pty.openpty()
        try:
            attrs = termios.tcgetattr(slave)
            attrs[3] |= termios.ECHO | termios.ICANON
            attrs[4] = attrs[5] = termios.B38400
            termios.tcsetattr(slave, termios.TCSANOW, attrs)
            before = termios.tcgetattr(slave)
            res = run_cli(ctx.cli, ["--port", os.ttyname(slave), "--quiet", "--timeout", "60", *command], ctx.workdir)
            check(res.status == 3, "%s: nothing answers on a plain terminal" % command[-1], res)
            check(termios.tcgetattr(slave) == before, "%s: the terminal's settings are restored" % command[-1], res)
        finally:
            os.close(slave)
            os.close(master)


def case_next_user_gets_the_port(ctx):
    # An ordinary user's run that ends in any way leaves the simulated device's port to the next one.
    prefix = unprivileged(ctx.workdir)
    if prefix is None:
        print("SKIP next_user_gets_the_port: running as root and setpriv cannot drop to nobody")
        return
    for ending in ("normal end", "SIGKILL"):
        paging = threading.Event()
        released = threading.Event()

        def watch(line):
            fields = line.split()
            if len(fields) > 5 and fields[1] == "<" and fields[3:6] == ["10", "10", "48"]:
                paging.set()
            if "port released by a host that ended" in line:
                released.set()

        dev = ctx.device(watch=watch, prefix=prefix)
        if ending == "normal end":
            res = ctx.flash_run(dev.port, prefix=prefix)
            check(res.status == 0, "%s: the first run succeeds" % ending, res)
        else:
            proc = start_cli(ctx.cli, ["--port", dev.port, "--quiet", "flash", ctx.hex], ctx.workdir, prefix=prefix,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            check(paging.wait(EVENT_LIMIT_S), "%s: the first run writes pages" % ending)
            proc.send_signal(signal.SIGKILL)
            proc.wait(timeout=RUN_LIMIT_S)
            # The device notices that the host has gone on its next look at the terminal.
            check(released.wait(EVENT_LIMIT_S), "%s: the device lets the port go" % ending)
        res = ctx.flash_run(dev.port, prefix=prefix)
        flash, _ = dev.stop()
        check(res.status == 0, "%s: the next run of the same user gets the port" % ending, res)
        check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "%s: and writes the device" % ending)


# ------------------------------------------------------------------ reasons that point the right way

def not_serial_ports(ctx):
    plain = ctx.write("plain-file", "x")
    loop = os.path.join(ctx.workdir, "loop-a")
    os.symlink(os.path.join(ctx.workdir, "loop-b"), loop)
    os.symlink(loop, os.path.join(ctx.workdir, "loop-b"))
    return [("a directory", ctx.workdir), ("a regular file", plain), ("/dev/null", "/dev/null"),
            ("/dev/zero", "/dev/zero"), ("a symlink loop", loop)]


# Profiles the reader takes, but not as they look: (name, bytes, what the warning names).
ODD_PROFILES = [
    ("a comment after a value", b"[Supported device]\nVendorId=0x1234 ; vendor\n",
     "[Supported device] VendorId=0x1234 ; vendor is not a number: it reads as 0, so VendorId now accepts any value"),
    ("a hex suffix", b"[Supported device]\nType=1234h\n", "Type=1234h is not a number"),
    ("no LF line ends", b"[Supported device]\rVendorId=0x5154\r", "has no LF line ends"),
    ("a misspelt key", b"[Supported device]\nVendorld=0x5154\n",
     "line 2: no key Vendorld in [Supported device]; did you mean VendorId?"),
]

# Profiles that are no text at all: named with --config they are refused as an unreadable one is.
NOT_TEXT_PROFILES = [
    ("UTF-16", "[Supported device]\nVendorId=0x5154\n".encode("utf-16"), "starts with a UTF-16 byte-order mark"),
    ("UTF-32", "[Supported device]\nVendorId=0x5154\n".encode("utf-32"), "starts with a UTF-32 byte-order mark"),
    ("NUL bytes", b"[Supported device]\nVendorId=0x5154\0\n", "holds NUL bytes"),
]


def case_reasons_that_point_the_right_way(ctx):
    for name, port in not_serial_ports(ctx):
        res = ctx.flash_run(port)
        check(res.status == 3 and ("cannot open %s: not a serial port" % port) in res.stderr,
              "%s as port: not a serial port" % name, res)
    for name, config in (("/dev/null", "/dev/null"), ("a directory", ctx.workdir)):
        res = run_cli(ctx.cli, ["--config", config, "flash", ctx.hex], ctx.workdir)
        check(res.status == 2 and ("--config %s: not a regular file" % config) in res.stderr,
              "%s as --config: not a regular file" % name, res)
    for name, data, warning in ODD_PROFILES:
        path = ctx.write("odd.ini", data, "wb")
        res = run_cli(ctx.cli, ["--config", path, "--json", "inspect", ctx.hex, "--flash", "0:256:64",
                                "--eeprom", "0x810000:32:16"], ctx.workdir)
        check(res.status == 0 and warning in res.stderr, "%s: the warning names it" % name, res)
        check(path in res.stderr and any(warning in w for w in json_report(res)["warnings"]),
              "%s: with the file's name, also in the report" % name, res)
    for name, data, reason in NOT_TEXT_PROFILES:
        path = ctx.write("odd.ini", data, "wb")
        res = run_cli(ctx.cli, ["--config", path, "--json", "inspect", ctx.hex, "--flash", "0:256:64",
                                "--eeprom", "0x810000:32:16"], ctx.workdir)
        check(res.status == 2 and ("--config %s: not a text file" % path) in res.stderr and reason in res.stderr,
              "%s as --config: refused, the reason named" % name, res)
        check(reason in json_report(res)["message"], "%s as --config: the reason in the report" % name, res)
    # Root reads every file: what an unreadable profile does is seen as an ordinary user.
    prefix = unprivileged(ctx.workdir)
    if prefix is None:
        print("SKIP reasons_that_point_the_right_way (unreadable profiles): setpriv cannot drop to nobody")
        return
    os.chmod(os.path.join(ctx.workdir, "setup.ini"), 0)
    explicit = run_cli(ctx.cli, ["--config", "setup.ini", "flash", ctx.hex], ctx.workdir, env_ports="", prefix=prefix)
    default = run_cli(ctx.cli, ["flash", ctx.hex], ctx.workdir, env_ports="", prefix=prefix)
    os.chmod(os.path.join(ctx.workdir, "setup.ini"), 0o644)
    check(explicit.status == 2 and "--config setup.ini: cannot be read" in explicit.stderr,
          "an unreadable --config is a usage error, never \"accept every device\"", explicit)
    check(default.status == 3 and "no ./setup.ini here (cannot be read" in default.stderr
          and "the profile's defaults accept every device" in default.stderr,
          "an unreadable default profile gets the warning of a missing one", default)


def case_firmware_that_is_not_a_file(ctx):
    # Every reader opens its file the same way: a named pipe is refused at once (never waited on for a
    # writer), and the reason says what the path is, whatever --format names.
    fifo = os.path.join(ctx.workdir, "pipe.fw")
    os.mkfifo(fifo)
    paths = [("a named pipe", fifo, "it is not a regular file"), ("/dev/zero", "/dev/zero", "it is not a regular file"),
             ("a directory", ctx.workdir, "it is a directory"),
             ("a missing file", os.path.join(ctx.workdir, "missing.fw"), "no such file")]
    for name, path, reason in paths:
        for forced in ([], ["--format", "hex"], ["--format", "srec"], ["--format", "elf"],
                       ["--format", "bin", "--address", "0"]):
            for command in ("inspect", "flash"):
                res = run_cli(ctx.cli, [*forced, "--json", command, path], ctx.workdir, env_ports="")
                what = "%s %s %s" % (command, " ".join(forced) or "(detected)", name)
                check(res.status == 2 and ("cannot read %s: %s" % (path, reason)) in res.stderr,
                      "%s: exit 2 with the reason" % what, res)
                check(json_report(res)["exit_status"] == 2, "%s: the report says so" % what, res)


def case_paths_that_are_not_utf8(ctx):
    # Linux paths are bytes: a HEX file, a profile and a port whose names are no valid UTF-8 all work.
    hexfile = os.path.join(ctx.workdir.encode(), b"fw\xff.hex")
    config = os.path.join(ctx.workdir.encode(), b"board\xe9.ini")
    with open(ctx.hex, "rb") as src, open(hexfile, "wb") as dst:
        dst.write(src.read())
    with open(os.path.join(ctx.workdir, "setup.ini"), "rb") as src, open(config, "wb") as dst:
        dst.write(src.read())
    dev = ctx.device()
    port = os.path.join(ctx.workdir.encode(), b"tty\xfd")
    os.symlink(dev.port, port)
    env = dict(os.environ)
    env.pop("QUARNEL_PORTS", None)
    proc = subprocess.run([ctx.cli, "--port", port, "--config", config, "--quiet", "flash", hexfile], cwd=ctx.workdir,
                          env=env, capture_output=True, timeout=RUN_LIMIT_S)
    res = Result(proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace"))
    check(res.status == 0 and res.lines() == ALL_OK, "the run with such names succeeds", res)
    # The station takes the same names, and writes and sums up a unit log named so too.
    log = os.path.join(ctx.workdir.encode(), b"units\xfe.jsonl")
    proc = subprocess.run([ctx.cli, "--port", port, "--config", config, "--quiet", "--connect-timeout", "20",
                           "station", hexfile, "--log", log], cwd=ctx.workdir, env=env, capture_output=True,
                          timeout=RUN_LIMIT_S)
    flash, _ = dev.stop()
    station = Result(proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace"))
    check(station.status == 0, "the station with such names succeeds", station)
    proc = subprocess.run([ctx.cli, "--json", "station", "--summary", log], cwd=ctx.workdir, env=env,
                          capture_output=True, timeout=RUN_LIMIT_S)
    summary = json.loads(proc.stdout) if proc.returncode == 0 else {}
    check(summary.get("boards") == 1 and summary.get("passed") == 1, "and its log sums up: one board, passed",
          Result(proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")))
    check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "and writes the file", res)


# ------------------------------------------------------------------ names from outside

GEOMETRY_OPTIONS = ["--flash", "0:256:64", "--eeprom", "0x810000:32:16"]


def run_bytes(ctx, args, env_ports=None):
    """quarnel-cli with arguments as bytes; its output read back byte for byte (surrogateescape)."""
    env = dict(os.environ)
    env.pop("QUARNEL_PORTS", None)
    if env_ports is not None:
        env["QUARNEL_PORTS"] = env_ports
    proc = subprocess.run([ctx.cli, *args], cwd=ctx.workdir, env=env, capture_output=True, timeout=RUN_LIMIT_S)
    if proc.returncode < 0:
        raise Failure("quarnel-cli died of signal %d" % -proc.returncode)
    res = Result(proc.returncode, proc.stdout.decode(errors="surrogateescape"),
                 proc.stderr.decode(errors="surrogateescape"))
    res.raw_stdout = proc.stdout
    return res


def forged_lines(text):
    """Lines of `text` that read as a result line or a message the program did not write."""
    return [line for line in text.splitlines() if line.startswith("Flash write : OK") or line.startswith("FORGED")]


# (name, the file's name as bytes, how the program shows it). A name that could forge a line, move the
# terminal's cursor or hide its bytes is shown in bash's $'...' form; the others as they are.
HOSTILE_NAMES = [
    ("a forged result line", b"fw\nFlash write : OK.hex", "$'{dir}/fw\\nFlash write : OK.hex'"),
    ("a carriage return and a tab", b"fw\rFORGED\t.hex", "$'{dir}/fw\\rFORGED\\t.hex'"),
    ("a terminal escape", b"fw\x1b[2K\x1b[1GFORGED.hex", "$'{dir}/fw\\e[2K\\e[1GFORGED.hex'"),
    ("a byte that is not UTF-8", b"fw\xff.hex", "$'{dir}/fw\\xff.hex'"),
    ("a direction override", "fw\u202exeh.hex".encode(), "$'{dir}/fw\\u202exeh.hex'"),
    ("a quote and a backslash with a line break", b"it's\\\nFORGED.hex", "$'{dir}/it\\'s\\\\\\nFORGED.hex'"),
    ("blanks and quotes alone", b"my fw's file.hex", "{dir}/my fw's file.hex"),
]


def case_hostile_names_are_quoted(ctx):
    # A file whose name holds a line break and "Flash write : OK" printed whole would add a result line
    # to what a script reads; a name that is not UTF-8 would make the JSON report invalid.
    with open(ctx.hex, "rb") as f:
        good = f.read()
    after_end = good + b":10000000000102030405060708090A0B0C0D0E0F78\n"  # a record after the end record
    for name, file_name, shown_form in HOSTILE_NAMES:
        shown = shown_form.format(dir=ctx.workdir)
        path = os.path.join(ctx.workdir.encode(), file_name)
        with open(path, "wb") as f:
            f.write(after_end)
        res = run_bytes(ctx, ["inspect", path, *GEOMETRY_OPTIONS])
        check(res.status == 0 and res.lines()[0].startswith(shown + " (Intel HEX"),
              "%s: inspect's heading shows the name as %s" % (name, shown), res)
        check(not forged_lines(res.stdout) and not forged_lines(res.stderr),
              "%s: no line of inspect's output is forged by the name" % name, res)
        with open(path, "wb") as f:
            f.write(b":10000000ZZ\n")
        res = run_bytes(ctx, ["--quiet", "flash", path])
        check(res.status == 2 and ("at line 1 of %s (" % shown) in res.stderr and not forged_lines(res.stderr)
              and not forged_lines(res.stdout), "%s: the refusal of the file names it as %s" % (name, shown), res)
        os.unlink(path)
        res = run_bytes(ctx, ["--json", "flash", path])
        # JSON holds only Unicode: strict UTF-8, no lone surrogates; a name that is not UTF-8 is in the quoted form.
        try:
            report = json.loads(res.raw_stdout.decode("utf-8", errors="strict"))
        except ValueError as e:
            raise Failure("%s: the report is no valid UTF-8 JSON: %s\n%s" % (name, e, res))
        check(b"\\udc" not in res.raw_stdout.lower(), "%s: the report holds no lone surrogate" % name, res)
        check(report["exit_status"] == 2 and ("cannot read %s: no such file" % shown) in report["reason"],
              "%s: the report's reason names the missing file as stderr does" % name, res)
        check(("cannot read %s: no such file" % shown) in res.stderr, "%s: and so does stderr" % name, res)
    # The path keys of the report follow the same rule.
    path = os.path.join(ctx.workdir.encode(), b"fw\xfe.hex")
    with open(path, "wb") as f:
        f.write(good)
    res = run_bytes(ctx, ["--json", "inspect", path, *GEOMETRY_OPTIONS])
    report = json.loads(res.raw_stdout.decode("utf-8", errors="strict"))
    check(report["file"] == "$'%s/fw\\xfe.hex'" % ctx.workdir, "the report's file key is in the quoted form", res)


def case_device_texts_are_quoted(ctx):
    # The board's own texts (Read Device Identification) are the device's to choose: one with a line break
    # and a result line in it is quoted in list's lines, and kept as it is in the JSON.
    product = "Board\nFlash write : OK"
    dev = ctx.device("--object", "ProductName=" + product, "--object", "VendorName=Q\x1b[2J")
    res = run_cli(ctx.cli, ["--port", dev.port, "list"], ctx.workdir)
    check(res.status == 0 and "Product name : $'Board\\nFlash write : OK'" in res.stdout
          and "Vendor name : $'Q\\e[2J'" in res.stdout, "list quotes the device's texts", res)
    check(not forged_lines(res.stdout) and "\x1b" not in res.stdout, "and no line of list is forged by them", res)
    res = run_cli(ctx.cli, ["--port", dev.port, "--json", "list"], ctx.workdir)
    report = json_report(res)
    texts = report["adapters"][0]["texts"]
    check(texts.get("Product name") == product, "the JSON keeps the device's text as it is: %s" % texts, res)
    # A port's name is quoted as a file's is: one that names the device, and one that names nothing.
    port = os.path.join(ctx.workdir, "tty\nFlash write : OK")
    os.symlink(dev.port, port)
    shown = "$'%s/tty\\nFlash write : OK'" % ctx.workdir
    res = run_cli(ctx.cli, ["--port", port, "list"], ctx.workdir)
    check(res.status == 0 and res.lines()[0].startswith("0  %s  device answers" % shown)
          and not forged_lines(res.stdout), "list quotes the port's name", res)
    res = run_cli(ctx.cli, ["--port", port + "-gone", "--quiet", "--connect-timeout", "2", "flash", ctx.hex],
                  ctx.workdir)
    check(res.status == 3 and ("cannot open %s-gone'" % shown[:-1]) in res.stderr and not forged_lines(res.stderr)
          and res.lines() == ["Flash write : ---", "Eeprom write : ---", "Flash verify : ---", "Eeprom verify : ---"],
          "flash quotes the port it cannot open, and stdout holds only its four results", res)
    # The report names a port that is not UTF-8 in the quoted form, as it names files.
    port = os.path.join(ctx.workdir.encode(), b"tty\xfd")
    os.symlink(dev.port, port)
    res = run_bytes(ctx, ["--port", port, "--quiet", "--json", "flash", ctx.hex])
    report = json.loads(res.raw_stdout.decode("utf-8", errors="strict"))
    check(report["exit_status"] == 0 and report["device"]["port"] == "$'%s/tty\\xfd'" % ctx.workdir,
          "the report's port is in the quoted form", res)
    res = run_bytes(ctx, ["--port", port, "inspect", ctx.hex])
    check(res.status == 0 and ("geometry from the device on $'%s/tty\\xfd')" % ctx.workdir) in res.stdout,
          "inspect names the port the same way", res)
    dev.stop()


def case_names_beginning_with_a_dash(ctx):
    # "flash -dash.hex" is no option; CLI11 alone said "FIRMWARE is required". The name goes after "--".
    dash = ctx.write("-dash.hex", open(ctx.hex).read())
    for args in (["flash", "-dash.hex"], ["flash", ctx.hex, "-dash.hex"], ["inspect", "-dash.hex"]):
        res = run_cli(ctx.cli, args, ctx.workdir)
        check(res.status == 2 and "unknown option '-dash.hex'" in res.stderr
              and "a file name that begins with '-' is given after '--'" in res.stderr
              and ("quarnel-cli %s -- '-dash.hex'" % args[0]) in res.stderr,
              "%s: says that the name goes after --" % " ".join(args), res)
        report = json_report(run_cli(ctx.cli, ["--json", *args], ctx.workdir))
        check("given after '--'" in report["message"], "%s: and so does the report" % " ".join(args))
    res = run_cli(ctx.cli, ["list", "-x"], ctx.workdir)
    check(res.status == 2 and "unknown option '-x'" in res.stderr and "--'" not in res.stderr,
          "a command without a file only names the unknown option", res)
    # Options keep their values, also values that begin with a dash, and -q bunched.
    res = run_cli(ctx.cli, ["-qq", "inspect", "--", "-dash.hex", *GEOMETRY_OPTIONS], ctx.workdir)
    check(res.status == 2, "after --, options are operands too", res)
    res = run_cli(ctx.cli, ["inspect", *GEOMETRY_OPTIONS, "--", "-dash.hex"], ctx.workdir)
    check(res.status == 0 and res.lines()[0].startswith(dash + " (Intel HEX"), "inspect -- -dash.hex reads it", res)
    dev = ctx.device()
    res = ctx.flash_run(dev.port, hexfile="--")
    check(res.status == 2, "flash -- alone has no file", res)
    res = run_cli(ctx.cli, ["--port", dev.port, "--quiet", "flash", "--", "-dash.hex"], ctx.workdir)
    flash, _ = dev.stop()
    check(res.status == 0 and res.lines() == ALL_OK, "flash -- -dash.hex writes it", res)
    check(flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash), "and the device holds the file")


# (name, device faults, the command's arguments ("{numbers}": a serial list whose state cannot be written,
# its temporary file being on a full device), exit status, what stderr's error says and the message does not).
# The report's reason is stderr's error line; its message the outcome's few words.
STDERR_REASON_CASES = [
    ("flash, a list's state on a full disk", [],
     ["--serial", "0x3F00:2", "--serial-list", "{numbers}", "flash", "{hex}"], 3, "No space left on device",
     "no serial number could be taken for the board"),
    ("station, no board answers", ["--never-answer"], ["--connect-timeout", "2", "station", "{hex}"], 3,
     "name the ports with --port", "no board answered on any adapter"),
]


def case_reason_carries_the_system_error(ctx):
    numbers = ctx.write("numbers.txt", "100\n101\n")
    os.symlink("/dev/full", numbers + ".state.tmp")
    for name, faults, args, status, said, message in STDERR_REASON_CASES:
        dev = ctx.device(*faults)
        args = [a.format(numbers=numbers, hex=ctx.hex) for a in args]
        res = run_cli(ctx.cli, ["--port", dev.port, "--quiet", "--json", *args], ctx.workdir)
        dev.stop()
        report = json_report(res)
        errors = [line[len("error: "):] for line in res.stderr.splitlines() if line.startswith("error: ")]
        check(report["exit_status"] == status and errors and said in errors[0],
              "%s: ends with %s and stderr's error says %r" % (name, status, said), res)
        check(report["reason"] == errors[0], "%s: the report's reason is stderr's error: %r" % (name, report["reason"]),
              res)
        check(report["message"] == message, "%s: and its message the outcome's words" % name, res)


def case_long_items_are_cut(ctx):
    # A 20 MB line of a serial list was echoed whole in its error, and a huge device name in every message.
    numbers = os.path.join(ctx.workdir, "numbers.txt")
    with open(numbers, "w") as f:
        f.write("1" * (20 << 20) + "x\n")
    res = run_cli(ctx.cli, ["--quiet", "--serial", "0x7F00:2", "--serial-list", numbers, "flash", ctx.hex],
                  ctx.workdir)
    check(res.status == 2 and ("line 1: \"%s...(20971521 bytes in all)\" is no number" % ("1" * 80)) in res.stderr,
          "the list's line is cut, with its length", res)
    check(max(len(line) for line in res.stderr.splitlines()) < 400, "and no line of stderr is longer", res)
    res = run_cli(ctx.cli, ["--timeout", "9" * 100000, "list"], ctx.workdir)
    check(res.status == 2 and ("'%s...(100000 bytes in all)' is not a number of seconds" % ("9" * 80)) in res.stderr
          and max(len(line) for line in res.stderr.splitlines()) < 400, "an option's value is cut too", res)
    name = "D" * 100000
    ctx.write("setup.ini", PROFILE.replace("Device name=Test board", "Device name=" + name))
    res = run_cli(ctx.cli, ["--port", os.path.join(ctx.workdir, "no-port"), "--quiet", "--json", "flash", ctx.hex],
                  ctx.workdir)
    report = json_report(res)
    cut = "D" * 80 + "...(100000 bytes in all)"
    check(res.status == 3 and ("Unable to find the %s" % cut) in res.stderr and name not in res.stderr,
          "the device name is cut in the messages", res)
    check(name not in res.stdout and cut in report["message"], "and in the report", res)


# ------------------------------------------------------------------ the service commands

VERIFY_OK = ["Flash verify : OK", "Eeprom verify : OK"]
VERIFY_NOT_RUN = ["Flash verify : ---", "Eeprom verify : ---"]
PAGES_IN_FILE = 4  # flash pages 0, 1 and 5, EEPROM page 2

# (name, device options, the exit status of a flash of the file before (None: no flash), command and its arguments ("{hex}": the good file,
# "{empty}": one with nothing for the device), exit status, stdout lines, what stderr says).
# Whatever the command, nothing is programmed: the device holds afterwards what it held before.
SERVICE_CASES = [
    ("verify after a write", [], 0, ["verify", "{hex}"], 0, VERIFY_OK, None),
    ("verify on a fresh device", [], None, ["verify", "{hex}"], 1, ["Flash verify : FALSE", "Eeprom verify : FALSE"],
     "Verify failed: the device does not hold the image of the file."),
    # The device's verify of page 1 fails, also in the write's own verify step.
    ("verify, one page differs", ["--verify-mismatch", "0:1"], 1, ["verify", "{hex}"], 1,
     ["Flash verify : FALSE", "Eeprom verify : OK"], "Verify failed"),
    ("verify a file with nothing for the device", [], None, ["verify", "{empty}"], 1,
     ["Flash verify : SKIP", "Eeprom verify : SKIP"], "Nothing was verified."),
    ("verify, bootloader too new", ["--report-bootloader-version", "11"], None, ["verify", "{hex}"], 3,
     VERIFY_NOT_RUN, "The current quarnel version not supported this device"),
    ("verify, another vendor", ["--ident", "VendorId=0x1111"], None, ["verify", "{hex}"], 3, VERIFY_NOT_RUN,
     "Unknown Device"),
    ("verify, --fast", [], 0, ["--fast", "verify", "{hex}"], 0, VERIFY_OK, None),
    ("start", [], None, ["start"], 0, ["Goto app. : acknowledged"], None),
    ("start after a write", [], 0, ["--fast", "start"], 0, ["Goto app. : acknowledged"], None),
    ("start, not in its bootloader", ["--boot-flag", "0"], None, ["--connect-timeout", "2", "start"], 3, [],
     "bootloader does not run"),
    ("start, another vendor", ["--ident", "VendorId=0x1111"], None, ["start"], 3, [], "Unknown Device"),
    # erase leaves the EEPROM as it was and the flash blank, once the device answers again.
    ("erase after a write", ["--erase-ms", "300"], 0, ["erase"], 0, ["EraseAll : flash erased"],
     "flash erased; the device answered again"),
    ("erase, --fast", ["--erase-ms", "300"], 0, ["--fast", "erase"], 0, ["EraseAll : flash erased"], None),
    ("erase, another vendor", ["--ident", "VendorId=0x1111"], None, ["erase"], 3, [], "Unknown Device"),
]


def case_service_commands(ctx):
    empty = ctx.write("elsewhere.hex", "\n".join([record(4, 0, [0x40, 0x00]), record(0, 0, [1, 2, 3, 4]),
                                                  ":00000001FF"]) + "\n")
    written = (image(FLASH_PAGE * FLASH_PAGES, ctx.flash), image(EEPROM_PAGE * EEPROM_PAGES, ctx.eeprom))
    erased = (ERASED_FLASH, b"\xff" * (EEPROM_PAGE * EEPROM_PAGES))
    for name, faults, write_first, command, status, lines, said in SERVICE_CASES:
        args = [a.format(hex=ctx.hex, empty=empty) for a in command]
        for json_run in (False, True):
            what = "%s%s" % (name, " (--json)" if json_run else "")
            dev = ctx.device(*faults)
            if write_first is not None:
                check(ctx.flash_run(dev.port).status == write_first, "%s: the write before it exits %d" %
                      (what, write_first))
            res = run_cli(ctx.cli, ["--port", dev.port, "--timeout", "240", *(["--json"] if json_run else []),
                                    "--trace", *args], ctx.workdir)
            memories = dev.stop()
            state = dev.state
            check(res.status == status, "%s: exit %d" % (what, status), res)
            flashed = write_first is not None
            erasing = command[-1] == "erase" and status == 0
            expected = (erased[0], written[1] if flashed else erased[1]) if erasing else written if flashed else erased
            check(memories == expected, "%s: the memories are as they were%s" %
                  (what, ", the flash erased" if erasing else ""), res)
            check(state["pages_programmed"] == (PAGES_IN_FILE if flashed else 0)
                  and state["flash_erases"] == (1 if erasing else 0),
                  "%s: nothing was programmed, and erased only by erase" % what, res)
            check(state["application_started"] == (command[-1] == "start" and status == 0),
                  "%s: the application runs only after a start that was acknowledged" % what, res)
            if said:
                check(said in res.stderr, "%s: stderr says %r" % (what, said), res)
            check("Write failed. Please try again." not in res.stderr and "Write successful" not in res.stderr,
                  "%s: no word of a write" % what, res)
            if not json_run:
                check(res.lines() == lines, "%s: stdout holds %r" % (what, lines), res)
                continue
            report = json_report(res)
            if command[-2:-1] == ["verify"] and status in (0, 1):
                check(report["results"] == dict(zip(("flash_verify", "eeprom_verify"), (l.split(" : ")[1] for l in lines))),
                      "%s: the report holds the two verify results alone" % what, res)
            named = {"start": ("Goto app.", 14), "erase": ("EraseAll", 20558)}.get(command[-1])
            if named:
                check((report["command"]["name"], report["command"]["register"]) == named
                      and report["command"]["acknowledged"] == (status == 0), "%s: the report names the command" % what,
                      res)
                check("results" not in report, "%s: and no step results" % what, res)
            if command[-1] == "erase":
                check(report["command"]["answered_again"] == (status == 0), "%s: and the device answered again" % what,
                      res)
            if status == 0:
                tx = {"start": " main tx F7 10 00 0E 00 01 02 00 01 ",
                      "erase": " main tx F7 10 50 4E 00 01 02 00 20 "}.get(command[-1], " main tx F7 10 10 48 00 07 0E 00 04 ")
                check(tx in res.stderr, "%s: --trace shows the command's requests" % what, res)


def case_service_commands_interrupted(ctx):
    # verify on a timed line is stopped by SIGINT once it verifies pages; start, against a device that never
    # enters its bootloader, by SIGTERM while it waits for acceptance.
    every_page = [(a, [(a + i) & 0xFF for i in range(32)]) for a in range(0, FLASH_PAGE * FLASH_PAGES, 32)]
    big = ctx.write("every-page.hex", "\n".join(firmware_records(every_page, [])[0]) + "\n")
    # erase, against a device that stays silent for a minute after the erase, by SIGTERM while it waits.
    # The signal goes once the device has seen `count_needed` requests starting with `request`, received
    # ("<") or, while it erases, ignored ("!").
    cases = [("verify", ["--fast", "verify", big], [], signal.SIGINT, ("<", ["10", "10", "48"]), 2,
              "interrupted (SIGINT): ", "verify steps finished"),
             ("start", ["start"], ["--boot-flag", "0"], signal.SIGTERM, ("<", ["03", "10", "20"]), 2,
              "terminated (SIGTERM): ", "\"Goto app.\" was not acknowledged"),
             ("erase", ["erase"], ["--erase-ms", "60000"], signal.SIGTERM, ("!", ["03", "10", "45"]), 1,
              "terminated (SIGTERM): ", "\"EraseAll\" was acknowledged")]
    for name, args, faults, signo, request, count_needed, prefix, account in cases:
        seen = threading.Event()
        count = []

        def watch(line, request=request, count_needed=count_needed):
            fields = line.split()
            if len(fields) > 5 and fields[1] == request[0] and fields[3:6] == request[1]:
                count.append(line)
                if len(count) == count_needed:
                    seen.set()

        dev = ctx.device(*faults, line_timing=True, watch=watch)
        proc = start_cli(ctx.cli, ["--port", dev.port, "--json", *args], ctx.workdir, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
        try:
            check(seen.wait(EVENT_LIMIT_S), "%s: the command talks to the device" % name)
            proc.send_signal(signo)
            stdout, stderr = proc.communicate(timeout=RUN_LIMIT_S)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        memories = dev.stop()
        res = Result(proc.returncode, stdout, stderr)
        check(proc.returncode == -signo, "%s: ends by %s" % (name, signo.name), res)
        check(prefix in stderr and account in stderr, "%s: stderr says what was done" % name, res)
        check(dev.state["pages_programmed"] == 0 and not dev.state["application_started"] and
              memories[0] == ERASED_FLASH, "%s: nothing was written, the application not started" % name, res)
        report = json_report(res, 128 + signo)
        check(report["interrupted"] == signo.name, "%s: the report says so" % name, res)


# ------------------------------------------------------------------ --json in every case

def json_cases(ctx):
    """(name, arguments, device options or None, QUARNEL_PORTS when no device, exit status): failures of
    every kind, each of which must still print one JSON object that follows the schema."""
    bad = ctx.write("bad.hex", ":0400000001020304FF\n")
    empty = ctx.write("elsewhere.hex", "\n".join([record(4, 0, [0x40, 0x00]), record(0, 0, [1, 2, 3, 4]),
                                                  ":00000001FF"]) + "\n")
    absent = os.path.join(ctx.workdir, "absent.hex")
    geometry = ["--flash", "0:256:64", "--eeprom", "0x810000:32:16"]
    return [
        ("usage: no file", ["flash"], None, "", 2),
        ("usage: unknown option", ["--bogus", "list"], None, "", 2),
        ("usage: no command", [], None, "", 2),
        ("usage: --timeout nan", ["--timeout", "nan", "list"], None, "", 2),
        ("usage: --run with list", ["--run", "list"], None, "", 2),
        ("usage: bad geometry", ["inspect", ctx.hex, "--flash", "0:x:1"], None, "", 2),
        ("--config missing", ["--config", os.path.join(ctx.workdir, "typo.ini"), "list"], None, "", 2),
        ("--config a directory", ["--config", ctx.workdir, "list"], None, "", 2),
        ("--config /dev/null", ["--config", "/dev/null", "flash", ctx.hex], None, "", 2),
        ("inspect: bad record", ["inspect", bad, *geometry], None, "", 2),
        ("inspect: no file", ["inspect", absent, *geometry], None, "", 2),
        ("inspect: no device to ask", ["inspect", ctx.hex], None, "", 3),
        ("list: no adapter", ["list"], None, "", 3),
        ("list: another vendor", ["list"], ["--ident", "VendorId=0x1111"], None, 3),
        ("flash: no file", ["flash", absent], None, "", 2),
        ("flash: bad record", ["flash", bad], None, "", 2),
        ("flash: no adapter", ["flash", ctx.hex], None, "", 3),
        ("flash: another vendor", ["flash", ctx.hex], ["--ident", "VendorId=0x1111"], None, 3),
        ("flash: bootloader refused", ["flash", ctx.hex], ["--report-bootloader-version", "11"], None, 3),
        ("flash: step fails", ["flash", ctx.hex], ["--fail-eeprom-write"], None, 1),
        ("flash: nothing for the device", ["flash", empty], [], None, 1),
        ("flash: device hangs up", ["flash", ctx.hex], ["--hang-up-after-pages", "2"], None, 4),
        ("flash: device exception", ["flash", ctx.hex], ["--reset-after-pages", "2", "--reset-silence", "400"],
         None, 5),
        ("flash: good run", ["flash", ctx.hex], [], None, 0),
        ("verify: no file", ["verify", absent], None, "", 2),
        ("verify: no adapter", ["verify", ctx.hex], None, "", 3),
        ("verify: the device does not hold the file", ["verify", ctx.hex], [], None, 1),
        ("start: no adapter", ["start"], None, "", 3),
        ("start: good run", ["start"], [], None, 0),
        ("erase: no adapter", ["erase"], None, "", 3),
        ("erase: good run", ["erase"], [], None, 0),
        ("usage: --erase with erase", ["erase", "--erase"], None, "", 2),
    ]


def case_json_in_every_case(ctx):
    for name, args, faults, ports, status in json_cases(ctx):
        dev = ctx.device(*faults) if faults is not None else None
        try:
            res = run_cli(ctx.cli, ["--json", "--timeout", "240", *(["--port", dev.port] if dev else []), *args],
                          ctx.workdir, env_ports=ports)
        finally:
            if dev:
                dev.stop()
        # The device cases' own tests pin their statuses; on a loaded machine a
        # slow answer may end such a run another way, and its report must hold then too.
        check(res.status == status if dev is None or status == 0 else res.status != 0,
              "%s: exit %d" % (name, status), res)
        report = json_report(res)
        check((report["message"] is not None) == (status != 0), "%s: a failure says what ended it" % name, res)
        check((report["reason"] is not None) == (report["message"] is not None), "%s: and why" % name, res)
    # --help and --version print their text as usual.
    for option in ("--help", "--version"):
        res = run_cli(ctx.cli, ["--json", option], ctx.workdir)
        check(res.status == 0 and not res.stdout.startswith("{"), "%s prints its text under --json" % option, res)


def reason_cases(ctx):
    """(name, arguments, the report's message, what its reason holds besides): a report's message is the
    window's text where the window has one, its reason what stderr says, with the file, line and cause."""
    bad = ctx.write("bad.hex", record(0, 0, [1, 2]) + "\n:0400000001020304FF\n:00000001FF\n")
    absent = os.path.join(ctx.workdir, "absent.hex")
    text = ctx.write("notes.txt", "hello\n")
    geometry = ["--flash", "0:256:64", "--eeprom", "0x810000:32:16"]
    no_file = ("No file selected.", "cannot read %s: no such file" % absent)
    bad_record = ("Unknown file format : error -11", "Unknown file format : error -11 at line 2 of %s (" % bad)
    no_format = "cannot tell the format of %s" % text
    return [
        ("flash: no file", ["flash", absent], *no_file),
        ("inspect: no file", ["inspect", absent, *geometry], *no_file),
        ("flash: bad record", ["flash", bad], *bad_record),
        ("inspect: bad record", ["inspect", bad, *geometry], *bad_record),
        ("station: no file", ["station", absent], *no_file),
        ("station: bad record", ["station", bad], *bad_record),
        # Where the window has no words of its own, the two say the same.
        ("flash: no known format", ["flash", text], None, no_format),
        ("usage", ["--timeout", "0", "list"], None, "--timeout"),
    ]


def case_reasons_in_the_report(ctx):
    for name, args, message, reason in reason_cases(ctx):
        res = run_cli(ctx.cli, ["--json", *args], ctx.workdir, env_ports="")
        report = json_report(res)
        check(res.status == 2, "%s: a usage error" % name, res)
        check(reason in report["reason"], "%s: the reason says %r" % (name, reason), res)
        check(report["message"] == (report["reason"] if message is None else message),
              "%s: the message is %r" % (name, message or report["reason"]), res)
        check(report["reason"] in res.stderr, "%s: as stderr says it" % name, res)


# ------------------------------------------------------------------ the time limit

PAGE_PROGRAM_MS = 250


def slow_writes(ctx):
    """A file whose every flash page holds data, and a timed device that takes PAGE_PROGRAM_MS to program
    a page: its write takes far longer than the time limit the cases give."""
    chunks = [(a, [(a + i) & 0xFF for i in range(32)]) for a in range(0, FLASH_PAGE * FLASH_PAGES, 32)]
    records, _, _ = firmware_records(chunks, [])
    return ctx.write("every-page.hex", "\n".join(records) + "\n"), ("--page-program-ms", str(PAGE_PROGRAM_MS))


TIME_LIMIT_S = 6
# The device cannot program more pages than this within the time limit, however fast the machine: a run
# that goes on writing after its limit programs more.
PAGES_WITHIN_THE_LIMIT = TIME_LIMIT_S * 1000 // PAGE_PROGRAM_MS
# Output options of a run that the time limit ends: its results on stdout, or in the report.
TIME_LIMIT_CASES = [
    ("text", []),
    ("json", ["--json"]),
]


def case_time_limit_ends_the_run(ctx):
    hexfile, slow = slow_writes(ctx)
    for name, options in TIME_LIMIT_CASES:
        dev = ctx.device(*slow, line_timing=True)
        start = time.monotonic()
        res = run_cli(ctx.cli, ["--port", dev.port, "--timeout", str(TIME_LIMIT_S), *options, "flash", hexfile],
                      ctx.workdir)
        took = time.monotonic() - start
        dev.stop()
        programmed = dev.state["pages_programmed"]
        check(res.status == 4, "%s: the time limit ends the run with exit 4" % name, res)
        # Generous: the transaction on the line ends, then the port closes; no run goes on writing.
        check(took < TIME_LIMIT_S + 60, "%s: the run ends soon after its time limit (%.1f s)" % (name, took), res)
        check(programmed > 0, "%s: the run wrote pages before its time limit" % name, res)
        check(programmed <= PAGES_WITHIN_THE_LIMIT,
              "%s: nothing was written after the time limit (%d pages programmed)" % (name, programmed), res)
        check(dev.state["bad_frames"] == 0, "%s: no request was cut off on the line" % name, res)
        check("Write successful" not in res.stderr + res.stdout, "%s: no success is claimed" % name, res)
        account = "the run did not end within %d s (--timeout): 0 of 4 steps finished, %d %s written, 0 verified" % (
            TIME_LIMIT_S, programmed, "page" if programmed == 1 else "pages")
        check(account in res.stderr, "%s: stderr says what the device holds" % name, res)
        if options:
            report = json_report(res)
            check(set(report["results"].values()) == {"---"}, "%s: no unfinished step is OK" % name, res)
            check(report["wire"]["pages_acknowledged"]["flash_write"] == programmed and
                  report["pages_sent"]["flash_write"] in (programmed, programmed + 1),
                  "%s: the report counts the pages the device took" % name, res)
            check(report["message"] == "the run did not end within %d s (--timeout)" % TIME_LIMIT_S and
                  report["reason"].startswith(account), "%s: the report says why and what was done" % name, res)
        else:
            check(res.lines() == ["Flash write : ---", "Eeprom write : ---", "Flash verify : ---",
                                  "Eeprom verify : ---"], "%s: no unfinished step is OK" % name, res)


# ------------------------------------------------------------------ SIGINT and SIGTERM

def caught_signals(pid):
    """The signals process `pid` catches, from its SigCgt mask."""
    with open("/proc/%d/status" % pid) as f:
        mask = int(next(l for l in f if l.startswith("SigCgt:")).split()[1], 16)
    return {n for n in range(1, 64) if mask & (1 << (n - 1))}


# The signals sent once the run writes pages, and the account each leaves.
SIGNAL_CASES = [
    ("SIGINT", [signal.SIGINT], 130, "interrupted (SIGINT)"),
    ("SIGTERM", [signal.SIGTERM], 143, "terminated (SIGTERM)"),
    ("SIGINT then SIGTERM", [signal.SIGINT, signal.SIGTERM], 143, None),
]


def case_interrupted_run(ctx):
    for name, signals, shell_status, account in SIGNAL_CASES:
        pages = []
        writing = threading.Event()

        def watch(line):
            fields = line.split()
            if len(fields) > 5 and fields[1] == "<" and fields[3:6] == ["10", "10", "48"]:
                pages.append(line)
                if len(pages) == 3:
                    writing.set()

        # A timed line: the run takes seconds, and a signal lands in the middle of it.
        dev = ctx.device(line_timing=True, watch=watch)
        proc = start_cli(ctx.cli, ["--port", dev.port, "--json", "flash", ctx.hex], ctx.workdir,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + EVENT_LIMIT_S
            while not writing.wait(0.1) and proc.poll() is None:
                check(time.monotonic() < deadline, "%s: the run writes pages" % name)
            if proc.poll() is not None:
                stdout, stderr = proc.communicate()
                raise Failure("%s: the run ended before its pages\n%s" % (name, Result(proc.returncode, stdout, stderr)))
            proc.send_signal(signals[0])
            if len(signals) > 1:
                # The second signal comes once the first has been taken (the handlers are gone).
                deadline = time.monotonic() + EVENT_LIMIT_S
                while proc.poll() is None and signal.SIGINT in caught_signals(proc.pid):
                    check(time.monotonic() < deadline, "%s: the first signal is taken" % name)
                    time.sleep(0.01)
                if proc.poll() is None:
                    proc.send_signal(signals[1])
            stdout, stderr = proc.communicate(timeout=RUN_LIMIT_S)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        res = Result(proc.returncode, stdout, stderr)
        # The program ends by the signal itself: the shell sees 128 + its number, and a loop stops.
        check(proc.returncode == -signals[-1], "%s: ends by %s (exit %d in a shell)" %
              (name, signals[-1].name, shell_status), res)
        next_run = ctx.flash_run(dev.port)
        flash, _ = dev.stop()
        check(dev.state["bad_frames"] == 0, "%s: no request was cut off on the line" % name, res)
        check(next_run.status == 0 and flash == image(FLASH_PAGE * FLASH_PAGES, ctx.flash),
              "%s: the port is free and the next run writes the device" % name, next_run)
        if account is None:
            continue
        check(account in stderr and "steps finished" in stderr and "pages written" in stderr,
              "%s: stderr says what was done and how the run ended" % name, res)
        check("left in its bootloader; the next run writes it again" in stderr, "%s: and what it leaves" % name, res)
        report = json_report(res, shell_status)
        check(report["interrupted"] == signals[0].name and not report["ok"], "%s: the report says so" % name, res)


def case_interrupted_list(ctx):
    # Silent terminals: each costs the list its retries, so a SIGINT lands while ports remain.
    pairs = [pty.openpty() for _ in range(25)]
    try:
        before = [termios.tcgetattr(slave) for _, slave in pairs]
        ports = sum((["--port", os.ttyname(slave)] for _, slave in pairs), [])
        proc = start_cli(ctx.cli, ["--json", "--trace", *ports, "list"], ctx.workdir,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        seen = ""
        while " list tx " not in seen:
            line = proc.stderr.readline()
            check(line != "", "list sends a request")
            seen += line
        proc.send_signal(signal.SIGINT)
        stdout, stderr = proc.communicate(timeout=RUN_LIMIT_S)
        res = Result(proc.returncode, stdout, seen + stderr)
        check(proc.returncode == -signal.SIGINT, "list ends by SIGINT", res)
        check(re.search(r"interrupted \(SIGINT\): \d+ of 25 adapters listed", stderr), "and says how far it got", res)
        report = json_report(res, 130)
        check(report["interrupted"] == "SIGINT" and len(report["adapters"]) < 25, "the report holds what was listed", res)
        check(all(termios.tcgetattr(slave) == b for (_, slave), b in zip(pairs, before)),
              "every port it opened was closed as it was found", res)
    finally:
        for master, slave in pairs:
            os.close(master)
            os.close(slave)


# ------------------------------------------------------------------ the README's examples

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir))
PROGRAMS = ("quarnel-cli", "quarnel-devsim")
# The database logs' query programs, and the tools the release packages' keys are made with, whose examples run
# where they are installed.
QUERIES = ("sqlite3", "psql", "openssl", "chmod")
# Paths of the examples that stand for the reader's own machine: the adapter,
# and links in /tmp that parallel test runs would share.
# The README's serial device servers stand for the reader's own: the examples run on the local terminal, so that
# no name is looked up and nothing leaves the machine (tests/e2e/network_e2e.py runs them through ser2net).
STAND_INS = {"/dev/ttyUSB0": "{port}", "/tmp/": "{workdir}/", "rfc2217://fixture1.line.example:7000": "{port}"}
# The PostgreSQL server of the database log's examples: a server of the case's own, with the role and the database
# the README has the administrator make, and the role's password in a password file as the README advises.
README_DATABASE = ("localhost:5432", "quarnel", "factory")


class ReadmeDatabase:
    """Started at the first example that names the README's database; None as server when none can run here."""

    def __init__(self, workdir):
        self.workdir, self.server, self.env = workdir, None, {}

    def start(self):
        if self.server is None:
            self.server = PostgresServer()
            _, role, database = README_DATABASE
            self.server.create_role(role, "readme-pw")
            self.server.create_database(database, role)
            passfile = os.path.join(self.workdir, "pgpass")
            with open(passfile, "w") as f:
                f.write("127.0.0.1:%d:%s:%s:readme-pw\n" % (self.server.port, database, role))
            os.chmod(passfile, 0o600)
            self.env = {"PGPASSFILE": passfile}
        return "127.0.0.1:%d" % self.server.port

    def close(self):
        if self.server is not None:
            self.server.close()


def readme_examples(path):
    """The example command lines of a README's code blocks that run one of
    the two programs (or a database log's query program, where installed),
    in order, with the block each belongs to (the simulator a block starts
    in the background serves the lines after it)."""
    examples, block, fenced = [], 0, False
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("```"):
                fenced = not fenced
                block += 1
                continue
            if not line.strip():
                continue
            if not fenced and not line.startswith("    "):
                block += 1  # prose between blocks
                continue
            command = re.sub(r"\s+#.*$", "", line.strip())
            words = command.split()
            program = next((w for w in words if "=" not in w), "")
            if os.path.basename(program) in PROGRAMS or (program in QUERIES and shutil.which(program)):
                examples.append((block, command))
    return examples


def manual_examples(path):
    """The command lines of the EXAMPLES section of a manual page's help2man include file."""
    examples, section, verbatim = [], None, False
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("[") and line.endswith("]"):
                section = line.strip("[]<=>")
            elif section == "EXAMPLES" and line in (".nf", ".fi"):
                verbatim = line == ".nf"
            elif section == "EXAMPLES" and verbatim and not line.startswith("."):
                examples.append(line.replace("\\-", "-").replace("\\e", "\\"))
    return examples


def case_readme_examples(ctx):
    bindir = os.path.join(ctx.workdir, "build", "bin")
    os.makedirs(bindir)
    for exe in (ctx.cli, ctx.devsim):
        os.symlink(exe, os.path.join(bindir, os.path.basename(exe)))
    shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(ctx.workdir, "examples"))
    for name, source in (("firmware.hex", "firmware.hex"), ("setup.ini", "setup.ini"), ("board.ini", "setup.ini")):
        shutil.copy(os.path.join(SOURCE_DIR, "examples", source), os.path.join(ctx.workdir, name))
    # The firmware in the other formats the examples name.
    elf, objcopy = linked_firmware(ctx)
    subprocess.run([shutil.which(objcopy), "-O", "srec", elf, os.path.join(ctx.workdir, "firmware.srec")], check=True)
    ctx.write("firmware.bin", image(FLASH_PAGE * FLASH_PAGES, ctx.flash)[:FLASH_PAGE], "wb")
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""))
    env.pop("QUARNEL_PORTS", None)
    examples = readme_examples(os.path.join(SOURCE_DIR, "README.md")) + \
        readme_examples(os.path.join(SOURCE_DIR, "sim", "README.md"))
    check(any(PROGRAMS[0] in c for _, c in examples) and any(PROGRAMS[1] in c for _, c in examples),
          "the READMEs show both programs: %r" % examples)
    # The manual page's examples are the README's, and so run here.
    shown = manual_examples(os.path.join(SOURCE_DIR, "packaging", "man", "quarnel-cli.h2m"))
    check(shown, "the manual page of quarnel-cli has examples")
    for example in shown:
        check(example in [c for _, c in examples], "the manual page's example %r is one of the README's" % example)
    background, background_block = None, None
    database = ReadmeDatabase(ctx.workdir)
    database_missing = missing_reason()

    def stop_background():
        background.send_signal(signal.SIGINT)
        check(background.wait(timeout=RUN_LIMIT_S) == 0, "a simulator of the README exits 0 on SIGINT")

    try:
        for block, command in examples:
            if background and block != background_block:
                stop_background()
                background = None
            # A demo board (the example firmware is made for its 64 KiB of flash)
            # answers on the reader's adapter and on QUARNEL_PORTS.
            line = command
            if README_DATABASE[0] in line:
                if database_missing:
                    print("  not run (%s): %s" % (database_missing, command))
                    continue
                line = line.replace(README_DATABASE[0], database.start())
            dev = ctx.device(geometry=())
            for path, stand_in in STAND_INS.items():
                line = line.replace(path, stand_in.format(port=dev.port, workdir=ctx.workdir))
            if line.endswith("&"):
                dev.stop()
                background = subprocess.Popen(["bash", "-c", "exec " + line[:-1]], cwd=ctx.workdir, env=env,
                                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                background_block = block
                port = background.stdout.readline().strip()
                check(port.startswith("/dev/"), "%r prints its terminal first, not %r" % (command, port))
                for path in re.findall(r"--link (\S+)", line):
                    links = [os.path.realpath(p) for p in glob.glob(path + "*")]
                    check(port in links, "%r links %s to its terminal" % (command, path))
                continue
            proc = subprocess.run(["bash", "-c", line], cwd=ctx.workdir,
                                  env=dict(env, QUARNEL_PORTS=dev.port, **database.env),
                                  capture_output=True, text=True, timeout=RUN_LIMIT_S)
            dev.stop()
            check(proc.returncode == 0, "the README's example %r exits 0, not %d:\n%s" %
                  (command, proc.returncode, proc.stderr[-3000:]))
            for report in re.findall(r"> (\S+\.json)", line):
                with open(os.path.join(ctx.workdir, report)) as f:
                    check(json.load(f)["exit_status"] == 0, "%r writes its report" % command)
        if background:
            stop_background()
            background = None
        # What the README shows its query print.
        db = sqlite3.connect(os.path.join(ctx.workdir, "line3.sqlite"))
        units = db.execute("SELECT station, serial_no, serial_number, outcome FROM units ORDER BY serial_number")
        units = units.fetchall()
        db.close()
        check(sorted(u[1] for u in units) == [1234, 1235, 1236, 1237]
              and [(u[0], u[2], u[3]) for u in units] == [("line 3", 5000 + i, "succeeded") for i in range(4)],
              "the README's station writes its four boards into the SQLite file: %s" % units)
        if database.server is not None:
            units = database.server.query(README_DATABASE[2], "SELECT station, serial_number, outcome FROM units")
            check(sorted(u["serial_number"] for u in units) == [5004, 5005, 5006, 5007]
                  and all(u["station"] == "line 3" and u["outcome"] == "succeeded" for u in units),
                  "the README's station writes its four boards into the database, numbered on: %s" % units)
    finally:
        if background and background.poll() is None:
            background.kill()
            background.wait()
        database.close()


CASES = {name[len("case_"):]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    return run_cases(CASES, Context, "quarnel-cli-")


if __name__ == "__main__":
    sys.exit(main())
