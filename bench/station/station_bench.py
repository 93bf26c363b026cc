#!/usr/bin/env python3
"""Station time for 1, 2, 4 and 8 simulated boards against one single flash.

Every board gets the same image (random flash bytes on the first --pages
pages of 256 bytes, 1 KiB of EEPROM) through a line-timed quarnel-devsim
(57600 bit/s 8N2, 1 ms turnaround, a stated page programming time). For each
run the script times, interleaved so that a slow spell of a shared machine
hits all of them:

  single       quarnel-cli flash on one device (the reference)
  station N    quarnel-cli station on N devices of one quarnel-devsim --count N

and reports the wall time of each quarnel-cli process (median, min, max over
the runs), station N / single (the goal: 8 boards in at most 1.10 x the time
of one, since the lines are independent), boards per hour of the station and
the peak resident size of quarnel-cli (the kernel's rusage of the ended
process). Every board must succeed; a failed run stops the benchmark. With
--ports rfc2217 every board (the single one too) is reached through ser2net,
a serial device server, in front of its terminal: its RFC 2217 accepter on a
loopback port; the goal there is 4 bays in at most 1.02 x the time of one.

Then the unit log's cost: a station of 8 boards with --log as a JSON-lines
file, an SQLite database and a PostgreSQL database (a server of the
benchmark's own, started as the tests start theirs, with its default
durability: every commit flushed), interleaved, each log growing over the
runs as a line's does. It reports the wall time per board (the station's
wall time / 8) and the boards' own mean time, and the database logs' extra
cost against the JSON-lines file (the goal: at most 2 %). Usage:

  station_bench.py --cli PATH --devsim PATH [--runs N] [--boards 1,2,4,8] [--pages N] [--page-ms MS]
                   [--logs jsonl,sqlite,postgresql] [--ports local|rfc2217]
"""

import argparse
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests", "support"))
from postgres_server import PostgresServer, missing_reason  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import ser2net_server  # noqa: E402

LOG_BOARDS = 8
LOG_GOAL = 0.02  # a database log costs at most 2 % of a board's time
NETWORK_BAYS, NETWORK_GOAL = 4, 1.02  # bays behind one serial device server against one
FLASH_PAGE, FLASH_PAGES = 256, 256
EEPROM_START, EEPROM_PAGE, EEPROM_PAGES = 0x810000, 32, 32
PROFILE = "[Device]\nDevice name=Bench board\n\n[Supported device]\nVendorId=0x5154\n"


def hex_record(kind, address, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


def write_image(path, pages):
    rnd = random.Random(1)
    flash = bytes(rnd.randrange(256) for _ in range(pages * FLASH_PAGE))
    eeprom = bytes(rnd.randrange(256) for _ in range(EEPROM_PAGE * EEPROM_PAGES))
    lines = []
    for a in range(0, len(flash), 32):
        if a and a % 0x10000 == 0:
            lines.append(hex_record(4, 0, [0, a >> 16]))
        lines.append(hex_record(0, a & 0xFFFF, flash[a:a + 32]))
    lines.append(hex_record(4, 0, [EEPROM_START >> 24, (EEPROM_START >> 16) & 0xFF]))
    for a in range(0, len(eeprom), 32):
        lines.append(hex_record(0, (EEPROM_START & 0xFFFF) + a, eeprom[a:a + 32]))
    lines.append(":00000001FF")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def start_devices(devsim, count, page_ms, workdir, through="local"):
    """quarnel-devsim with `count` boards, and ser2net in front of them when `through` is rfc2217:
    (simulator, server or None, the ports the tool takes)."""
    args = [devsim, "--count", str(count), "--page-program-ms", str(page_ms), "--turnaround-ms", "1",
            "--link", os.path.join(workdir, "bay")]
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ports = [proc.stdout.readline().strip() for _ in range(count)]
    if not all(p.startswith("/") for p in ports):
        proc.kill()
        raise SystemExit("quarnel-devsim printed %r" % ports)
    if through == "local":
        return proc, None, [os.path.join(workdir, "bay%d" % i) for i in range(count)]
    try:
        server, urls = ser2net_server.start(workdir, ports, "%d" % count)
    except RuntimeError:
        stop_devices(proc, None)
        raise
    return proc, server, urls


def stop_devices(dev, server):
    if server is not None:
        ser2net_server.stop(server)
    dev.send_signal(signal.SIGTERM)
    dev.wait()


def timed(args, cwd):
    """Runs a command; returns (wall seconds, peak resident KiB, exit status, stdout)."""
    start = time.monotonic()
    proc = subprocess.Popen(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - start, usage.ru_maxrss, proc.returncode, out


def run_single(cli, devsim, page_ms, workdir, hexfile, through="local"):
    dev, server, ports = start_devices(devsim, 1, page_ms, workdir, through)
    try:
        secs, rss, rc, out = timed([cli, "--port", ports[0], "--json", "flash", hexfile], workdir)
    finally:
        stop_devices(dev, server)
    if rc != 0:
        raise SystemExit("single flash failed (exit %d): %s" % (rc, out[-2000:]))
    return secs, rss


def run_station(cli, devsim, count, page_ms, workdir, hexfile, options=(), through="local"):
    dev, server, ports = start_devices(devsim, count, page_ms, workdir, through)
    args = [cli]
    for p in ports:
        args += ["--port", p]
    try:
        secs, rss, rc, out = timed(args + ["--json", "station", hexfile, *options], workdir)
    finally:
        stop_devices(dev, server)
    report = json.loads(out) if out.strip() else {}
    if rc != 0 or report.get("totals", {}).get("passed") != count:
        raise SystemExit("station of %d failed (exit %d): %s" % (count, rc, out[-2000:]))
    board_secs = [b["elapsed_seconds"] for b in report["boards"]]
    return secs, rss, max(board_secs), statistics.mean(board_secs)


def log_targets(kinds, workdir, server):
    """--log's target for each kind of log."""
    targets = {}
    for kind in kinds:
        if kind == "jsonl":
            targets[kind] = os.path.join(workdir, "units.jsonl")
        elif kind == "sqlite":
            targets[kind] = os.path.join(workdir, "units.sqlite")
        elif kind == "postgresql":
            server.create_database("units")
            targets[kind] = server.url("units")
        else:
            raise SystemExit("--logs: no such kind of log %r (jsonl, sqlite, postgresql)" % kind)
    return targets


def bench_logs(args, kinds, workdir, hexfile):
    """The station of LOG_BOARDS with each kind of log, interleaved; prints the table."""
    server = None
    if "postgresql" in kinds:
        why = missing_reason()
        if why:
            print("PostgreSQL log not measured: %s" % why)
            kinds = [k for k in kinds if k != "postgresql"]
        else:
            server = PostgresServer()
    try:
        targets = log_targets(kinds, workdir, server)
        wall = {k: [] for k in kinds}
        board = {k: [] for k in kinds}
        for _ in range(args.runs):
            for kind in kinds:
                s, _, _, mean = run_station(args.cli, args.devsim, LOG_BOARDS, args.page_ms, workdir, hexfile,
                                            ["--log", targets[kind]])
                wall[kind].append(s / LOG_BOARDS)
                board[kind].append(mean)
    finally:
        if server is not None:
            server.close()
    print()
    print("unit log, station of %d boards, %d run(s) each:" % (LOG_BOARDS, args.runs))
    print("%-12s %12s %12s %12s %12s %12s" % ("log", "s/board", "min s/board", "max s/board", "board mean s",
                                              "extra cost"))
    ref = statistics.median(wall[kinds[0]]) if kinds else 0
    met = True
    for kind in kinds:
        m, lo, hi = summary(wall[kind])
        cost = (m - ref) / ref
        if kind != kinds[0]:
            met = met and cost <= LOG_GOAL
        print("%-12s %12.3f %12.3f %12.3f %12.3f %11.2f%%" % (kind, m, lo, hi, statistics.median(board[kind]),
                                                               100 * cost))
    if len(kinds) > 1:
        print("goal: a database log costs <= %g %% of a board's time against %s: %s" % (
            100 * LOG_GOAL, kinds[0], "met" if met else "NOT met"))


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--devsim", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--boards", default="1,2,4,8")
    parser.add_argument("--pages", type=int, default=64, help="flash pages of 256 bytes the image fills")
    parser.add_argument("--page-ms", type=float, default=4)
    parser.add_argument("--logs", default="jsonl,sqlite,postgresql",
                        help="kinds of unit log to compare on %d boards, the first the reference; empty for none"
                        % LOG_BOARDS)
    parser.add_argument("--ports", default="local", choices=("local", "rfc2217"),
                        help="the bays' ports: local (the simulator's terminals) or rfc2217 (through ser2net's "
                             "RFC 2217 accepters on 127.0.0.1 in front of them)")
    args = parser.parse_args()
    args.cli, args.devsim = os.path.abspath(args.cli), os.path.abspath(args.devsim)
    counts = [int(n) for n in args.boards.split(",") if n]
    kinds = [k for k in args.logs.split(",") if k]
    with tempfile.TemporaryDirectory(prefix="quarnel-station-bench-") as workdir:
        with open(os.path.join(workdir, "setup.ini"), "w") as f:
            f.write(PROFILE)
        hexfile = os.path.join(workdir, "image.hex")
        write_image(hexfile, min(args.pages, FLASH_PAGES))
        print("image: %d flash pages of %d bytes + %d EEPROM pages of %d bytes, line-timed 57600 8N2, "
              "page programming %g ms; %d run(s), %d core(s)" % (min(args.pages, FLASH_PAGES), FLASH_PAGE,
                                                                   EEPROM_PAGES, EEPROM_PAGE, args.page_ms, args.runs,
                                                                   os.cpu_count()))
        if args.ports == "rfc2217":
            print("every board through ser2net's RFC 2217 accepter on 127.0.0.1")
        if counts:
            bench_sizes(args, counts, workdir, hexfile)
        if kinds:
            bench_logs(args, kinds, workdir, hexfile)
    return 0


def bench_sizes(args, counts, workdir, hexfile):
    """One flash and the stations of each size, interleaved; prints the table."""
    single, single_rss = [], []
    station = {n: [] for n in counts}
    station_rss = {n: [] for n in counts}
    slowest_board = {n: [] for n in counts}
    for _ in range(args.runs):
        s, r = run_single(args.cli, args.devsim, args.page_ms, workdir, hexfile, args.ports)
        single.append(s)
        single_rss.append(r)
        for n in counts:
            s, r, b, _ = run_station(args.cli, args.devsim, n, args.page_ms, workdir, hexfile, through=args.ports)
            station[n].append(s)
            station_rss[n].append(r)
            slowest_board[n].append(b)
    ref = statistics.median(single)
    print("%-12s %9s %9s %9s %8s %12s %11s %10s" % ("run", "median s", "min s", "max s", "x single",
                                                   "boards/hour", "slowest brd", "peak RSS"))
    m, lo, hi = summary(single)
    print("%-12s %9.2f %9.2f %9.2f %8.3f %12.0f %11s %7.1f MiB" % ("single", m, lo, hi, 1.0, 3600 / m, "-",
                                                                  max(single_rss) / 1024))
    for n in counts:
        m, lo, hi = summary(station[n])
        print("%-12s %9.2f %9.2f %9.2f %8.3f %12.0f %10.2fs %7.1f MiB" % (
            "station %d" % n, m, lo, hi, m / ref, 3600 * n / m, statistics.median(slowest_board[n]),
            max(station_rss[n]) / 1024))
    if 8 in station:
        ratio = statistics.median(station[8]) / ref
        print("goal: 8 boards <= 1.10 x one: %.3f, %s" % (ratio, "met" if ratio <= 1.10 else "NOT met"))
    if args.ports == "rfc2217" and NETWORK_BAYS in station:
        ratio = statistics.median(station[NETWORK_BAYS]) / ref
        print("goal: %d network bays <= %.2f x one: %.3f, %s" % (NETWORK_BAYS, NETWORK_GOAL, ratio,
                                                                 "met" if ratio <= NETWORK_GOAL else "NOT met"))

if __name__ == "__main__":
    sys.exit(main())
