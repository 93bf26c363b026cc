#!/usr/bin/env python3
"""A board that holds old firmware, end to end: the real quarnel-cli against
quarnel-devsim started with an earlier image in its flash and EEPROM.

A write sends only the pages the new image uses, so by default the rest of
each memory keeps what it held. --verify-all has every page compared, so
that old content shows as "FALSE"; --erase erases the whole flash first (the
EEPROM keeps its old bytes). Each case checks the exit status, the four
results, the report's `erased` field and what the device holds at exit.
Usage:

    oldfirmware_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import os
import signal
import subprocess
import sys
import threading

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from quarnel_e2e import (EEPROM_PAGE, EEPROM_PAGES, FLASH_PAGE, FLASH_PAGES, RUN_LIMIT_S,  # noqa: E402
                         Context as BaseContext, Failure, check, firmware_records, image, json_report, run_cases,
                         run_cli, start_cli)

FLASH_SIZE = FLASH_PAGE * FLASH_PAGES
EEPROM_SIZE = EEPROM_PAGE * EEPROM_PAGES


def old_contents(size, seed):
    """An earlier image: no byte 0xFF, so that every old byte differs from a blank one."""
    return bytes(((i * 37 + seed) % 255) for i in range(size))


def written_over(old, new, page):
    """What a write of `new` leaves in a memory that held `old`: the pages the
    new image uses are the new image's (its 0xFF bytes included), the others
    keep the old bytes."""
    out = bytearray(old)
    for start in range(0, len(new), page):
        chunk = new[start:start + page]
        if chunk != b"\xff" * len(chunk):
            out[start:start + page] = chunk
    return bytes(out)


class Context(BaseContext):
    dumps_required = True

    def __init__(self, cli, devsim, workdir):
        # Flash data on page 0 and half of page 3, EEPROM data on page 1: the
        # used pages hold blank bytes too, and most pages are not used.
        flash = [(addr, [(addr + i * 5 + 1) & 0xFF for i in range(16)]) for addr in range(0, FLASH_PAGE, 16)]
        flash.append((3 * FLASH_PAGE, list(range(0x10, 0x10 + FLASH_PAGE // 2))))
        eeprom = [(EEPROM_PAGE + 2, [0x11, 0x22, 0x33, 0x44])]
        records, flash_bytes, eeprom_bytes = firmware_records(flash, eeprom)
        super().__init__(cli, devsim, workdir, records)
        self.new_flash = image(FLASH_SIZE, flash_bytes)
        self.new_eeprom = image(EEPROM_SIZE, eeprom_bytes)
        self.old_flash = old_contents(FLASH_SIZE, 3)
        self.old_eeprom = old_contents(EEPROM_SIZE, 11)
        self.write("old-flash.bin", self.old_flash, "wb")
        self.write("old-eeprom.bin", self.old_eeprom, "wb")

    def old_board(self, *options, line_timing=False, watch=None):
        return self.device("--load-flash", os.path.join(self.workdir, "old-flash.bin"),
                           "--load-eeprom", os.path.join(self.workdir, "old-eeprom.bin"), *options,
                           line_timing=line_timing, watch=watch)


KEPT, IMAGE = "old bytes where the image is blank", "exactly the image"


def flash_run_with_json(ctx, dev, options):
    """Not quiet, so that the erase's notes reach stderr; the report is checked against its schema."""
    res = run_cli(ctx.cli, ["--port", dev.port, "--timeout", "240", "--json", *options, "flash", ctx.hex],
                  ctx.workdir)
    return res, json_report(res)


# (name, options, exit status, the four results, erased, flash afterwards, EEPROM afterwards)
OLD_BOARD_CASES = [
    ("default", [], 0, ["OK", "OK", "OK", "OK"], False, KEPT, KEPT),
    ("verify_all", ["--verify-all"], 1, ["OK", "OK", "FALSE", "FALSE"], False, KEPT, KEPT),
    ("erase", ["--erase"], 0, ["OK", "OK", "OK", "OK"], True, IMAGE, KEPT),
    ("erase_and_verify_all", ["--erase", "--verify-all"], 1, ["OK", "OK", "OK", "FALSE"], True, IMAGE, KEPT),
]


def run_old_board_case(ctx, options, status, results, erased, flash_after, eeprom_after):
    dev = ctx.old_board()
    res, report = flash_run_with_json(ctx, dev, options)
    flash, eeprom = dev.stop()
    check(res.status == status, "exit %d" % status, res)
    steps = [report["results"][k] for k in ("flash_write", "eeprom_write", "flash_verify", "eeprom_verify")]
    check(steps == results, "the results %s, not %s" % (results, steps), res)
    check(report["erased"] is erased, "the report's erased is %s" % erased, res)
    check(("erasing the flash..." in res.stderr) == erased, "stderr tells of the erase exactly when it is done", res)
    if status != 0:
        check("Write failed. Please try again." in res.stderr, "the window's report of a failed step", res)
    expected = {KEPT: written_over(ctx.old_flash, ctx.new_flash, FLASH_PAGE), IMAGE: ctx.new_flash}[flash_after]
    check(flash == expected, "the flash holds %s" % flash_after, res)
    expected = {KEPT: written_over(ctx.old_eeprom, ctx.new_eeprom, EEPROM_PAGE), IMAGE: ctx.new_eeprom}[eeprom_after]
    check(eeprom == expected, "the EEPROM holds %s" % eeprom_after, res)
    if "--verify-all" in options:
        pages = report["pages_sent"]
        check(pages["flash_verify"] == FLASH_PAGES and pages["eeprom_verify"] == EEPROM_PAGES,
              "every page of both sections is verified", res)
        check(pages["flash_write"] == 2 and pages["eeprom_write"] == 1, "the write steps keep to the pages used", res)


def make_case(row):
    _, options, status, results, erased, flash_after, eeprom_after = row
    return lambda ctx: run_old_board_case(ctx, options, status, results, erased, flash_after, eeprom_after)


CASES = {"old_board_" + row[0]: make_case(row) for row in OLD_BOARD_CASES}


def case_device_that_never_comes_back_after_the_erase(ctx):
    # The device acknowledges the erase and then stays silent far beyond the
    # tool's bound: the run ends as a device lost, and no page goes out.
    dev = ctx.old_board("--erase-ms", "600000")
    res, report = flash_run_with_json(ctx, dev, ["--erase"])
    flash, eeprom = dev.stop()
    check(res.status == 4, "a device that never answers again exits 4", res)
    check("Device not respond" in res.stderr, "the window's message", res)
    check(report["erased"] is False, "the report does not claim an erase the device never confirmed", res)
    check(report["results"]["flash_write"] == "---", "the flash write step never began", res)
    check(dev.state["pages_programmed"] == 0 and dev.state["flash_erases"] == 1,
          "the erase was taken, and no page was programmed", res)
    check(flash == b"\xff" * FLASH_SIZE, "the device erased its flash", res)
    check(eeprom == ctx.old_eeprom, "the EEPROM is untouched", res)


def case_device_that_refuses_the_erase(ctx):
    # The device answers the erase-all command with an exception: the run ends
    # there, the old firmware is not mistaken for erased, and no page goes out.
    dev = ctx.old_board("--refuse-erase")
    res, report = flash_run_with_json(ctx, dev, ["--erase"])
    flash, eeprom = dev.stop()
    check(res.status == 5, "an exception answer to the erase exits 5", res)
    check("Exception code : SLAVE DEVICE FAILURE" in res.stderr, "the window's message with the exception text", res)
    check(report["erased"] is False, "the report claims no erase", res)
    check(dev.state["pages_programmed"] == 0 and dev.state["flash_erases"] == 0, "nothing was erased or written", res)
    check(flash == ctx.old_flash and eeprom == ctx.old_eeprom, "the board holds what it held", res)


def case_interrupted_while_the_device_erases(ctx):
    # SIGINT while the tool polls the erasing device (a poll the device
    # ignored shows the acknowledgement was taken): the run ends by the
    # signal, no page goes out, and the account says the flash is erased.
    polled = threading.Event()

    def watch(line):
        if " ! " in line and line.rstrip().endswith("(busy)"):
            polled.set()

    dev = ctx.old_board("--erase-ms", "600000", watch=watch)
    proc = ctx.adopt(start_cli(ctx.cli, ["--port", dev.port, "--timeout", "240", "--erase", "flash", ctx.hex],
                               ctx.workdir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(proc.stderr), daemon=True)
    reader.start()
    if not polled.wait(RUN_LIMIT_S):
        proc.kill()
        raise Failure("the tool never polled the erasing device")
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise Failure("quarnel-cli did not end on SIGINT while the device erased")
    reader.join(timeout=RUN_LIMIT_S)
    dev.stop()
    stderr = "".join(lines)
    check(proc.returncode == -signal.SIGINT, "the run ends by the signal (%s)" % proc.returncode, stderr)
    check("the device took the erase-all command and had not answered again: its flash may be erased in part or whole"
          in stderr, "the account names the erase under way", stderr)
    check(dev.state["pages_programmed"] == 0, "no page was programmed", stderr)


def case_erase_on_a_timed_line(ctx):
    # Timed like a real line, with a long erase: the polls that the erasing
    # device ignores are lost, and the run goes on once it answers.
    dev = ctx.old_board("--erase-ms", "1500", line_timing=True)
    res, report = flash_run_with_json(ctx, dev, ["--erase"])
    flash, _ = dev.stop()
    check(res.status == 0 and report["erased"] is True, "the run erases, then succeeds", res)
    check(dev.state["requests_lost_while_busy"] >= 1, "requests sent while the device erased were lost", res)
    check(flash == ctx.new_flash, "the flash holds exactly the image", res)


def case_station_erases_and_verifies_every_page(ctx):
    # The station's options reach the board's run: --erase leaves exactly the
    # image, --verify-all finds the old bytes of a board written without it.
    for options, status, flash_after, verify in ((["--erase"], 0, IMAGE, ["OK", "OK"]),
                                                 (["--verify-all"], 1, KEPT, ["FALSE", "FALSE"])):
        dev = ctx.old_board()
        res = run_cli(ctx.cli, ["--port", dev.port, "--config", "setup.ini", "--json", *options, "station", ctx.hex],
                      ctx.workdir)
        flash, _ = dev.stop()
        check(res.status == status, "station %s exits %d" % (" ".join(options), status), res)
        boards = json_report(res)["boards"]
        check(len(boards) == 1, "one board", res)
        results = boards[0]["results"]
        check([results["flash_verify"], results["eeprom_verify"]] == verify, "the verify results %s" % verify, res)
        expected = {KEPT: written_over(ctx.old_flash, ctx.new_flash, FLASH_PAGE), IMAGE: ctx.new_flash}[flash_after]
        check(flash == expected, "station %s: the flash holds %s" % (" ".join(options), flash_after), res)


def case_verify_command_with_verify_all(ctx):
    # A board written over old firmware holds the image's pages: verify finds
    # them, verify --verify-all also finds the old bytes around them.
    dev = ctx.old_board()
    written = ctx.flash_run(dev.port)
    runs = [run_cli(ctx.cli, ["--port", dev.port, "--json", *options, "verify", ctx.hex], ctx.workdir)
            for options in ([], ["--verify-all"])]
    flash, _ = dev.stop()
    check(written.status == 0, "the write over old firmware succeeds", written)
    for res, status, verify, pages in zip(runs, (0, 1), (["OK", "OK"], ["FALSE", "FALSE"]),
                                           ((2, 1), (FLASH_PAGES, EEPROM_PAGES))):
        report = json_report(res)
        check(res.status == status, "verify exits %d" % status, res)
        check([report["results"]["flash_verify"], report["results"]["eeprom_verify"]] == verify,
              "the verify results %s" % verify, res)
        check((report["pages_sent"]["flash_verify"], report["pages_sent"]["eeprom_verify"]) == pages,
              "pages verified %s" % (pages,), res)
    check(flash == written_over(ctx.old_flash, ctx.new_flash, FLASH_PAGE), "verify writes nothing")


CASES.update({name[len("case_"):]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")})


if __name__ == "__main__":
    sys.exit(run_cases(CASES, Context, "quarnel-oldfw-"))
