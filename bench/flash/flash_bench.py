#!/usr/bin/env python3
"""End-to-end flash time of quarnel-cli against quarnel-devsim with line timing.

Writes and verifies a 64 KiB flash image (random bytes, every page used) and
1 KiB of EEPROM, and a small image of 16 flash pages and 4 EEPROM pages, into
the simulated device on a pseudo-terminal (57600 bit/s, 8N2, 1 ms turnaround,
a stated page programming time) and reports, over several runs:

  elapsed      wall time of the quarnel-cli process, start to exit
  on the line  first request to last reply, as the device saw them
  lower bound  every byte of every request and reply x 11 bits / 57600, plus
               the device's turnaround before every reply and its programming
               time after every page command
  strict bound the lower bound plus the silence of 3.5 characters a request
               must wait for (1.75 ms at 57600 bit/s) before every request;
               against a device that keeps a request sent while it programs a
               page, less the programming time the poll that waits for it
               overlaps (its gap and its request go out while the page is
               programmed)
  floor        what an ideal host and line would take running the link's
               end-of-reply rule on the same transcript: for every attempt the
               request's wire time, then reads that each last exactly the read
               time-out (10 ms on a first attempt, 50 ms on a later one) until
               one comes back empty, the reply arriving after the turnaround
               plus its own wire time; a first look that finds nothing costs
               the 50 ms pause and a second look

and the ratios elapsed / lower bound and elapsed / floor. Peak resident size
of quarnel-cli comes from the kernel's rusage of the finished process.

With --ports local,rfc2217 every case runs a second time through ser2net, a
serial device server, in front of the same simulated device: quarnel-cli takes
rfc2217://127.0.0.1:PORT, ser2net's RFC 2217 accepter on a loopback port, and
sets the line through it. For those runs a second table gives the round trip
the server adds per transaction, measured on the device's side of the server:
the mean silence from the end of a reply to the next request the device
receives, through the server less the same on the local pseudo-terminal; and
the goal of --fast, elapsed / (strict bound + attempts x that round trip)
at most 1.05. Usage:

  flash_bench.py --cli PATH --devsim PATH [--gui PATH] [--runs N] [--page-ms MS] [--modes default,fast]
                 [--models drop,keep] [--images full,small] [--ports local,rfc2217]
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

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import ser2net_server  # noqa: E402

BAUD = 57600
BITS_PER_CHAR = 11  # start, 8 data, 2 stop
CHAR_MS = BITS_PER_CHAR * 1000.0 / BAUD
TURNAROUND_MS = 1.0
FIRST_READ_TIMEOUT_MS = 10.0  # MinReadInterval: the read time-out of a first attempt
LATER_READ_TIMEOUT_MS = 50.0  # MaxReadInterval: of later attempts, and the pause before a second look
PAUSE_MS = 50.0
GAP_MS = 1.75  # 3.5 characters, fixed above 19200 bit/s

FLASH_START, FLASH_PAGE, FLASH_PAGES = 0x0000, 256, 256
EEPROM_START, EEPROM_PAGE, EEPROM_PAGES = 0x810000, 32, 32
DEVICE_GEOMETRY = [
    "--flash-start", str(FLASH_START), "--flash-page-size", str(FLASH_PAGE), "--flash-pages", str(FLASH_PAGES),
    "--eeprom-start", str(EEPROM_START), "--eeprom-page-size", str(EEPROM_PAGE), "--eeprom-pages", str(EEPROM_PAGES),
]
PROFILE = "[Device]\nDevice name=Bench board\n\n[Supported device]\nVendorId=0x5154\n"
RUN_LIMIT_S = 900
# The images: (flash pages, EEPROM pages) in use, the elapsed / lower bound
# --fast must achieve with it against both device models, and the share of
# the pages whose poll it may lose. A small image carries the run's fixed
# cost (the search, the handshake, the ends of the steps) over fewer pages,
# and the few polls the pacing loses while it learns the device's delay are
# a large share of its 20 pages: there only the time counts.
IMAGES = {"full": (FLASH_PAGES, EEPROM_PAGES, 1.10, 0.05), "small": (16, 4, 1.15, None)}
POLL_REQUEST_BYTES = 8  # the read of the result register after a page command
# Through a serial device server --fast must stay within this of the strict
# bound plus the server's round trip on every transaction.
NETWORK_GOAL = 1.05
IDLE_GAP_S = 0.5  # a silence longer than any attempt: the window's status timer, not a transaction


def hex_record(kind, address, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


def write_image(path, flash_pages=FLASH_PAGES, eeprom_pages=EEPROM_PAGES):
    """Random bytes in the first flash_pages flash pages and eeprom_pages EEPROM pages; no page is all 0xFF."""
    rng = random.Random(20261224)
    lines = []
    flash = bytearray(rng.getrandbits(8) for _ in range(FLASH_PAGE * flash_pages))
    for page in range(flash_pages):  # a page of 0xFF only would be skipped, not written
        flash[page * FLASH_PAGE] = 0x00
    for a in range(0, len(flash), 32):
        lines.append(hex_record(0, a, flash[a:a + 32]))
    lines.append(hex_record(4, 0, [EEPROM_START >> 24, (EEPROM_START >> 16) & 0xFF]))
    eeprom = bytearray(rng.getrandbits(8) for _ in range(EEPROM_PAGE * eeprom_pages))
    for page in range(eeprom_pages):
        eeprom[page * EEPROM_PAGE] = 0x00
    for a in range(0, len(eeprom), 32):
        lines.append(hex_record(0, (EEPROM_START & 0xFFFF) + a, eeprom[a:a + 32]))
    lines.append(":00000001FF")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return bytes(flash), bytes(eeprom)


# ---------------------------------------------------------------- transcript

def read_trace(path):
    """(time s, direction, bytes, note) of every line of the device's --trace."""
    events = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or parts[1] not in "<>!":
                continue
            note, frame = "", line
            if "(" in line:
                note = line[line.index("(") + 1:line.rindex(")")]
                frame = line[:line.index("(")]
            # The bytes stand before the note; a note is words ("port released by ...").
            data = bytes(int(p, 16) for p in frame.split()[2:])
            events.append((float(parts[0]), parts[1], data, note))
    return events


def attempts_of(events):
    """Every request the device received (answered or ignored) with its reply or None, and its attempt number."""
    attempts = []
    for i, (t, d, data, note) in enumerate(events):
        is_request = d == "<" or (d == "!" and note == "busy" and data)
        if not is_request:
            continue
        reply = None
        if i + 1 < len(events) and events[i + 1][1] == ">":
            reply = events[i + 1][2]
        number = 1
        if attempts and attempts[-1]["reply"] is None and attempts[-1]["request"] == data:
            number = attempts[-1]["attempt"] + 1
        attempts.append({"time": t, "request": data, "reply": reply, "attempt": number, "busy": d == "!"})
    return attempts


def reads_until_empty(start, timeout, first_byte, last_byte):
    """End of a run of reads of `timeout` each from `start` until one gets no byte, with the
    reply's bytes arriving evenly from first_byte to last_byte (None: nothing arrives)."""
    t = start
    got_any = False
    while first_byte is not None and t + timeout > first_byte and t <= last_byte:
        t += timeout
        got_any = True
    return t + timeout, got_any and t > last_byte


def floor_of_attempt(a):
    """Milliseconds an ideal host spends on one attempt under the current end-of-reply rule."""
    timeout = FIRST_READ_TIMEOUT_MS if a["attempt"] == 1 else LATER_READ_TIMEOUT_MS
    wire_request = len(a["request"]) * CHAR_MS
    first = last = None
    if a["reply"] is not None:
        first = wire_request + TURNAROUND_MS + CHAR_MS
        last = wire_request + TURNAROUND_MS + len(a["reply"]) * CHAR_MS
    end, whole = reads_until_empty(wire_request, timeout, first, last)
    if whole:
        return end
    # The first look found nothing (or not all): pause, then a second look.
    end, _ = reads_until_empty(end + PAUSE_MS, timeout, first, last)
    return end


def analyse(trace_path, state, page_ms, keeps_requests):
    events = read_trace(trace_path)
    attempts = attempts_of(events)
    wire_bytes = sum(len(a["request"]) + (len(a["reply"]) if a["reply"] else 0) for a in attempts)
    replies = sum(1 for a in attempts if a["reply"] is not None)
    pages = state.get("pages_programmed", 0)
    lower_ms = wire_bytes * CHAR_MS + replies * TURNAROUND_MS + pages * page_ms
    # Before every request the line must have been silent for 3.5 characters.
    strict_ms = lower_ms + len(attempts) * GAP_MS
    if keeps_requests:
        # The poll after a page command goes out while the page is programmed:
        # its gap and request time are spent inside the programming time.
        strict_ms -= pages * min(page_ms, GAP_MS + POLL_REQUEST_BYTES * CHAR_MS)
    floor_ms = sum(floor_of_attempt(a) for a in attempts)
    line_s = events[-1][0] - events[0][0] if events else 0.0
    # Silences of the line longer than any attempt: the application's 1 s
    # status timer before it accepts the device, not the link's doing.
    idle_s = sum(b["time"] - a["time"] - floor_of_attempt(a) / 1000.0
                 for a, b in zip(attempts, attempts[1:]) if b["time"] - a["time"] > 0.5)
    # The device's side of every turn: from the end of its reply to the next
    # request it receives (the host's turn, plus the server's round trip when
    # there is one).
    turns = [b[0] - a[0] for a, b in zip(events, events[1:])
             if a[1] == ">" and b[1] == "<" and b[0] - a[0] < IDLE_GAP_S]
    return {
        "turn_s": statistics.mean(turns) if turns else 0.0,
        "turn_median_s": statistics.median(turns) if turns else 0.0,
        "attempts": len(attempts),
        "retries": sum(1 for a in attempts if a["attempt"] > 1),
        "ignored_busy": sum(1 for a in attempts if a["busy"]),
        "wire_bytes": wire_bytes,
        "wire_s": wire_bytes * CHAR_MS / 1000.0,
        "lower_s": lower_ms / 1000.0,
        "strict_s": strict_ms / 1000.0,
        "floor_s": floor_ms / 1000.0,
        "line_s": line_s,
        "idle_s": idle_s,
    }


# ---------------------------------------------------------------- processes

def wait_rusage(proc, limit_s):
    """Waits for `proc` and returns (exit status, peak resident size in KiB)."""
    deadline = time.monotonic() + limit_s
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return proc.returncode, usage.ru_maxrss
        if time.monotonic() > deadline:
            proc.kill()
            deadline = time.monotonic() + 30
        time.sleep(0.005)


def start_devsim(exe, workdir, page_ms, tag, hold):
    trace = os.path.join(workdir, "trace-%s.txt" % tag)
    state = os.path.join(workdir, "state-%s.json" % tag)
    args = [exe, "--trace", "--state", state, "--turnaround-ms", str(TURNAROUND_MS), "--page-program-ms",
            str(page_ms), *DEVICE_GEOMETRY]
    if hold:
        args.append("--answer-after-busy")
    err = open(trace, "w")
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=err, text=True)
    port = proc.stdout.readline().strip()
    if not port.startswith("/dev/"):
        proc.kill()
        raise RuntimeError("quarnel-devsim printed %r, not a port" % port)
    return proc, port, trace, state, err


def stop_devsim(proc, err):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=30)
    finally:
        err.close()


def one_run(args, workdir, hexfiles, case, tag):
    dev, port, trace, state_path, err = start_devsim(args.devsim, workdir, case["page_ms"], tag,
                                                     case["model"] == "keep")
    server = None
    try:
        if case["port"] == "rfc2217":
            server, (port,) = ser2net_server.start(workdir, [port], tag)
        cli = [args.cli, "--port", port, "--config", os.path.join(workdir, "setup.ini"), "--quiet"]
        if case["mode"] == "fast":
            cli.append("--fast")
        cli += ["flash", hexfiles[case["image"]]]
        started = time.monotonic()
        proc = subprocess.Popen(cli, cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        status, rss_kib = wait_rusage(proc, RUN_LIMIT_S)
        elapsed = time.monotonic() - started
        output = proc.stdout.read().decode(errors="replace")
    finally:
        if server is not None:
            ser2net_server.stop(server)
        stop_devsim(dev, err)
    with open(state_path) as f:
        state = json.load(f)
    if status != 0:
        raise RuntimeError("quarnel-cli %s run ended with status %d:\n%s" % (case_name(case), status, output))
    result = analyse(trace, state, case["page_ms"], case["model"] == "keep")
    result.update({"elapsed_s": elapsed, "rss_kib": rss_kib, "pages": state.get("pages_programmed", 0),
                   "lost_polls": state.get("requests_lost_while_busy", 0)})
    return result


def case_name(case):
    name = "%s/%s/%s/%gms" % (case["image"], case["mode"], case["model"], case["page_ms"])
    return name if case["port"] == "local" else name + "/" + case["port"]


def gui_rest_rss(gui, workdir, seconds):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QUARNEL_PORTS="")
    proc = subprocess.Popen([gui], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    proc.send_signal(signal.SIGTERM)
    _, rss = wait_rusage(proc, 30)
    return rss


# ---------------------------------------------------------------- report

def spread(values):
    return statistics.median(values), min(values), max(values)


def report_network(cases, network, results):
    """The table of the runs through the server against the same case on the local terminal."""
    print()
    print("Through a serial device server: ser2net's RFC 2217 accepter on 127.0.0.1 in front of the same device")
    print("turn: mean silence on the device's side from the end of a reply to the next request it receives (its")
    print("median in brackets); rtt: the server's round trip per transaction, the mean turn through the server less")
    print("the mean turn on the local terminal (by default it carries the network's longer end of reply);")
    print("el/(strict+rtt): elapsed / (strict bound + attempts x rtt); extra/att: (elapsed less the local run's) /")
    print("attempts; goal of --fast: el/(strict+rtt) <= %.2f" % NETWORK_GOAL)
    print("%-5s %-7s %-5s %6s %-7s %9s %9s %9s %15s %8s %9s %9s %8s %15s %5s" %
          ("image", "mode", "model", "pg ms", "port", "elapsed s", "strict s", "el/strict", "turn ms", "rtt ms",
           "extra/att", "local s", "attempts", "el/(strict+rtt)", "goal"))
    all_met = True
    for case in network:
        rs = results[case_name(case)]
        local = results[case_name(dict(case, port="local"))]
        med = lambda key, runs=rs: statistics.median(r[key] for r in runs)
        rtt_s = med("turn_s") - med("turn_s", local)
        extra_s = (med("elapsed_s") - med("elapsed_s", local)) / med("attempts")
        ratio = statistics.median(r["elapsed_s"] / (r["strict_s"] + r["attempts"] * rtt_s) for r in rs)
        goal = "-"
        if case["mode"] == "fast":
            met = ratio <= NETWORK_GOAL
            all_met = all_met and met
            goal = "met" if met else "MISSED"
        turn = "%.2f (%.2f)" % (med("turn_s") * 1000, med("turn_median_s") * 1000)
        print("%-5s %-7s %-5s %6g %-7s %9.2f %9.2f %9.3f %15s %8.2f %9.2f %9.2f %8d %15.3f %5s" %
              (case["image"], case["mode"], case["model"], case["page_ms"], case["port"], med("elapsed_s"),
               med("strict_s"), med("elapsed_s") / med("strict_s"), turn, rtt_s * 1000,
               extra_s * 1000, med("elapsed_s", local), med("attempts"), ratio, goal))
    return all_met


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--devsim", required=True)
    parser.add_argument("--gui", help="quarnel, for its resident size at rest")
    parser.add_argument("--runs", type=int, default=1, help="runs per case (default 1)")
    parser.add_argument("--page-ms", default="2,4,10", help="comma list of page programming times of the device")
    parser.add_argument("--models", default="drop,keep",
                        help="comma list of: drop (the device loses a request sent while it programs a page, as "
                             "quarnel-devsim does by default), keep (it keeps it and answers when done, "
                             "--answer-after-busy)")
    parser.add_argument("--modes", default="default,fast",
                        help="comma list of: default (default end of reply), fast (quarnel-cli --fast)")
    parser.add_argument("--images", default="full,small",
                        help="comma list of: full (every page of 64 KiB flash and 1 KiB EEPROM), small (16 flash "
                             "pages and 4 EEPROM pages)")
    parser.add_argument("--ports", default="local",
                        help="comma list of: local (quarnel-cli on the simulator's pseudo-terminal), rfc2217 "
                             "(through ser2net's RFC 2217 accepter on 127.0.0.1 in front of it)")
    parser.add_argument("--keep", help="keep the traces in this directory")
    args = parser.parse_args()
    # The runs happen in a scratch directory: paths given relative to here must still work.
    args.cli, args.devsim = os.path.abspath(args.cli), os.path.abspath(args.devsim)
    if args.gui:
        args.gui = os.path.abspath(args.gui)
    modes = [m for m in args.modes.split(",") if m]
    models = [m for m in args.models.split(",") if m]
    try:
        page_times = [float(t) for t in args.page_ms.split(",") if t]
    except ValueError:
        parser.error("--page-ms takes numbers")
    images = [i for i in args.images.split(",") if i]
    ports = [p for p in args.ports.split(",") if p]
    if (any(m not in ("default", "fast") for m in modes) or any(m not in ("drop", "keep") for m in models)
            or any(i not in IMAGES for i in images) or not images or not page_times or args.runs < 1
            or any(p not in ("local", "rfc2217") for p in ports) or not ports):
        parser.error("modes are 'default' and 'fast', models 'drop' and 'keep', images 'full' and 'small', "
                     "ports 'local' and 'rfc2217'; runs at least 1")
    if "rfc2217" in ports and "local" not in ports:
        ports.insert(0, "local")  # the round trip the server adds is measured against the local run
    cases = [{"image": image, "page_ms": t, "model": model, "mode": mode, "port": "local"}
             for image in images for t in page_times for model in models for mode in modes]
    network = [dict(c, port=p) for p in ports if p != "local" for c in cases]

    workdir = args.keep or tempfile.mkdtemp(prefix="quarnel-bench-flash-")
    os.makedirs(workdir, exist_ok=True)
    with open(os.path.join(workdir, "setup.ini"), "w") as f:
        f.write(PROFILE)
    hexfiles = {}
    for image in images:
        hexfiles[image] = os.path.join(workdir, "image-%s.hex" % image)
        write_image(hexfiles[image], *IMAGES[image][:2])

    results = {case_name(c): [] for c in cases + network}
    for run in range(args.runs):
        for case in cases + network:  # interleaved, so that a slow spell of the machine hits every case
            name = case_name(case)
            r = one_run(args, workdir, hexfiles, case, "%s-%d" % (name.replace("/", "-"), run + 1))
            results[name].append(r)
            print("run %d %-24s elapsed %.2f s, lower bound %.2f s, strict bound %.2f s, %d lost polls" %
                  (run + 1, name, r["elapsed_s"], r["lower_s"], r["strict_s"], r["lost_polls"]), file=sys.stderr,
                  flush=True)

    print()
    print("Flash runs, written and verified: full = 64 KiB flash (%d pages of %d bytes) + 1 KiB EEPROM (%d pages of "
          "%d bytes); small = the first 16 flash pages + 4 EEPROM pages" % (FLASH_PAGES, FLASH_PAGE, EEPROM_PAGES,
                                                                              EEPROM_PAGE))
    print("device: quarnel-devsim, 57600 8N2, %.1f ms turnaround; %d run(s) per case, medians shown"
          % (TURNAROUND_MS, args.runs))
    print("model drop: a request sent while the device programs a page is lost (quarnel-devsim as shipped);")
    print("model keep: it is kept and answered when the page is done (--answer-after-busy)")
    print("lower: wire time of every byte, turnarounds and programming; strict: the lower bound plus the 3.5-character")
    print("gap before every request, less (model keep) the programming time the poll overlaps")
    print("lost: requests the device lost while programming (its count), as % of the pages programmed")
    print("goal of --fast: elapsed / lower bound <= %s; lost <= 5 %% of the pages (full)" %
          ", ".join("%.2f (%s)" % (IMAGES[i][2], i) for i in images))
    print("%-5s %-7s %-5s %6s %9s %9s %9s %9s %9s %9s %8s %8s %6s %6s %7s %5s" %
          ("image", "mode", "model", "pg ms", "elapsed s", "lower s", "strict s", "el/lower", "el/strict", "el/floor",
           "attempts", "retries", "pages", "lost", "lost %", "goal"))
    all_met = True
    for case in cases:
        rs = results[case_name(case)]
        med = lambda key: statistics.median(r[key] for r in rs)
        ratio = statistics.median(r["elapsed_s"] / r["lower_s"] for r in rs)
        strict_ratio = statistics.median(r["elapsed_s"] / r["strict_s"] for r in rs)
        floor_ratio = statistics.median(r["elapsed_s"] / r["floor_s"] for r in rs)
        lost_share = statistics.median(r["lost_polls"] / max(r["pages"], 1) for r in rs)
        goal = "-"
        if case["mode"] == "fast":
            _, _, ratio_goal, lost_goal = IMAGES[case["image"]]
            met = ratio <= ratio_goal and (lost_goal is None or lost_share <= lost_goal)
            all_met = all_met and met
            goal = "met" if met else "MISSED"
        print("%-5s %-7s %-5s %6g %9.2f %9.2f %9.2f %9.3f %9.3f %9.3f %8d %8d %6d %6d %7.1f %5s" %
              (case["image"], case["mode"], case["model"], case["page_ms"], med("elapsed_s"), med("lower_s"),
               med("strict_s"), ratio, strict_ratio, floor_ratio, med("attempts"), med("retries"), med("pages"),
               med("lost_polls"), lost_share * 100, goal))
    if network:
        all_met = report_network(cases, network, results) and all_met
    rss = [r["rss_kib"] / 1024.0 for rs in results.values() for r in rs]
    print("peak RSS of quarnel-cli: %.1f MiB (largest of all runs)" % max(rss))
    for image in images:
        wire = next(rs for name, rs in results.items() if name.startswith(image + "/"))[0]
        print("wire bytes per %s run: %d (%.2f s of line time)" % (image, wire["wire_bytes"], wire["wire_s"]))
    if args.gui:
        gui = gui_rest_rss(args.gui, workdir, 4.0)
        print("quarnel GUI at rest (offscreen, 4 s): peak RSS %.1f MiB" % (gui / 1024.0))
    if not args.keep:
        for name in os.listdir(workdir):
            os.remove(os.path.join(workdir, name))
        os.rmdir(workdir)
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
