#!/usr/bin/env python3
"""The station's control port end to end: the real quarnel-cli station
--control against quarnel-devsim boards, driven by a client of the tests' own
that speaks the port's language (one JSON object a line each way).

Each case checks what test equipment relies on: the replies and events of a
worked exchange, that a stop never cuts a board, that the port is guarded
(a token for TCP, loopback unless told otherwise), and that no client, one
that sends nonsense, floods the port, stops reading or vanishes mid-event,
stops or stalls the boards. Waits are for lines and events, with generous
limits; nothing here is a speed check. Usage:

    control_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import re
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from quarnel_e2e import Failure, check, run_cases, unit_records  # noqa: E402
from station_e2e import PAGES_PER_BOARD, Context, Station  # noqa: E402

EVENT_LIMIT_S = 180
STEPS = ["flash_write", "eeprom_write", "flash_verify", "eeprom_verify"]
ALL_OK = {step: "OK" for step in STEPS}
TOKEN = "line-3-tester-7f1c9a"
LISTENING = re.compile(r"^control port: listening on (\S+)$")


class ControlledStation:
    """quarnel-cli station --control ... as a process: its stderr is read on a
    thread (the line that says where the port listens, and what the bays did),
    its stdout kept for the end."""

    def __init__(self, ctx, ports, *options):
        self.proc = ctx.start(ports, *options)
        self.stderr, self.stdout = [], []
        self.address = None
        self.listening = threading.Event()
        self.readers = [threading.Thread(target=self._read_stderr, daemon=True),
                        threading.Thread(target=self._read_stdout, daemon=True)]
        for t in self.readers:
            t.start()

    def _read_stderr(self):
        for line in self.proc.stderr:
            self.stderr.append(line)
            m = LISTENING.match(line.strip())
            if m:
                self.address = m.group(1)
                self.listening.set()
        self.listening.set()

    def _read_stdout(self):
        for line in self.proc.stdout:
            self.stdout.append(line)

    def wait_listening(self):
        self.listening.wait(EVENT_LIMIT_S)
        check(self.address is not None, "the station says where its control port listens\n%s" % self.text())
        return self.address

    def text(self):
        return "--- stdout\n%s--- stderr\n%s" % ("".join(self.stdout), "".join(self.stderr)[-6000:])

    def running(self):
        return self.proc.poll() is None

    def end(self, sig=signal.SIGINT):
        """Ends the station by `sig`, as its loop ends; returns its stdout."""
        self.proc.send_signal(sig)
        try:
            self.proc.wait(timeout=EVENT_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the station did not end on %s\n%s" % (sig.name, self.text()))
        for t in self.readers:
            t.join(timeout=EVENT_LIMIT_S)
        check(self.proc.returncode == -sig, "the station ends by %s (status %s)\n%s" %
              (sig.name, self.proc.returncode, self.text()))
        return "".join(self.stdout)

    def finish(self):
        """The process's end when it ends by itself (a refusal)."""
        try:
            self.proc.wait(timeout=EVENT_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the station did not end\n%s" % self.text())
        for t in self.readers:
            t.join(timeout=EVENT_LIMIT_S)
        return self.proc.returncode


def connect(address):
    if address.startswith("unix:"):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(address[len("unix:"):])
        return sock
    m = re.match(r"^tcp://(\[?[^\]]+\]?):(\d+)$", address)
    check(m is not None, "a TCP address: %s" % address)
    host = m.group(1).strip("[]")
    sock = socket.create_connection((host, int(m.group(2))), timeout=EVENT_LIMIT_S)
    return sock


class Client:
    """A client of the control port: sends objects (or raw bytes) and reads
    the lines back, keeping the events apart from the replies."""

    def __init__(self, address, token=None):
        self.sock = connect(address)
        self.sock.settimeout(EVENT_LIMIT_S)
        self.buffer = b""
        self.events = []
        self.hello = self.read()
        check(self.hello.get("event") == "hello" and self.hello.get("protocol") == 1,
              "the port greets its client with hello and the protocol: %s" % self.hello)
        if token is not None:
            self.send({"cmd": "auth", "token": token})
            self.reply("auth", ok=True)

    def send(self, message):
        data = message if isinstance(message, bytes) else (json.dumps(message) + "\n").encode()
        self.sock.sendall(data)

    def read(self):
        """The next line, parsed; None when the station closed the connection."""
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        try:
            return json.loads(line)
        except ValueError:
            raise Failure("the port sent a line that is not JSON: %r" % line[:200])

    def reply(self, name, ok=None):
        """The next reply (events on the way are kept); with ok, checked."""
        while True:
            line = self.read()
            check(line is not None, "the station answers %s before it closes the connection" % name)
            if "event" in line:
                self.events.append(line)
                continue
            if name is not None:
                check(line.get("reply") in (name, None), "a reply to %s, not %s" % (name, line))
            if ok is not None:
                check(line.get("ok") is ok, "%s is answered ok=%s: %s" % (name, ok, line))
            return line

    def ask(self, message, ok=True):
        self.send(message)
        return self.reply(message["cmd"], ok)

    def event(self, condition, what):
        """The first event (kept or to come) that fulfils condition."""
        for i, e in enumerate(self.events):
            if condition(e):
                del self.events[:i + 1]
                return e
        self.events.clear()
        while True:
            line = self.read()
            check(line is not None, "the connection stays open until %s" % what)
            if "event" not in line:
                raise Failure("a reply no command asked for while waiting for %s: %s" % (what, line))
            if condition(line):
                return line

    def board_ends(self, count):
        """The records of the next `count` board_ended events."""
        return [self.event(lambda e: e["event"] == "board_ended", "a board's end")["record"] for _ in range(count)]

    def closed(self):
        """Whether the station has closed the connection (all it sent read first)."""
        try:
            while True:
                line = self.read()
                if line is None:
                    return True
        except (ConnectionResetError, BrokenPipeError):
            return True
        except socket.timeout:
            return False

    def close(self):
        self.sock.close()


def bays(status):
    return {b["port"]: b for b in status["bays"]}


def check_written(devices, boards_per_device):
    """Each device's boards were written whole, as often as the case wrote them."""
    for i, (flash, eeprom, state) in enumerate(devices):
        written = [b["pages_programmed"] for b in state["boards"]]
        check(sum(written) == boards_per_device[i] * PAGES_PER_BOARD,
              "device %d was written %s pages per board, %d boards expected" % (i, written, boards_per_device[i]))


def check_records(ctx, records):
    """Every record an event gave is the log's record of that board."""
    logged = {r["record_id"]: r for r in ctx.log_lines()}
    for r in records:
        check(logged.get(r["record_id"]) == r, "the event's record is the log's: %s" % r["record_id"])


def start_station(ctx, devices, *options, control=None):
    sock = os.path.join(ctx.workdir, "control.sock")
    st = ControlledStation(ctx, [devices.port(i) for i in range(devices.count)], "--log", ctx.log,
                           "--control", control or ("unix:" + sock), *options)
    return st


# ------------------------------------------------------------------ cases

def case_worked_exchange(ctx):
    """The README's exchange: status, a start of one bay with its events and wait, a start of all, the totals."""
    devices = Station(ctx, 2)
    st = start_station(ctx, devices)
    address = st.wait_listening()
    check(address == "unix:" + os.path.join(ctx.workdir, "control.sock"), "listens where told: %s" % address)
    mode = os.stat(address[5:]).st_mode
    check(stat.S_ISSOCK(mode) and mode & 0o077 == 0, "the socket is its owner's alone (mode %o)" % mode)
    c = Client(address)
    check(c.hello["token_required"] is False, "a Unix socket asks for no token: %s" % c.hello)

    status = c.ask({"cmd": "status", "id": 1})
    check(status["id"] == 1 and status["running"] is True and status["loop"] is False, "status: %s" % status)
    check(sorted(bays(status)) == [devices.port(0), devices.port(1)], "status names both bays: %s" % status)
    check(all(b["state"] == "stopped" and b["boards"] == 0 for b in status["bays"]),
          "the bays wait for start: %s" % status)
    check(status["totals"] == {"boards": 0, "passed": 0, "failed": 0, "already_written": 0}, "no board yet")

    started = c.ask({"cmd": "start", "port": devices.port(0)})
    check(bays(started)[devices.port(0)]["state"] in ("searching", "writing") and
          bays(started)[devices.port(1)]["state"] == "stopped", "only bay 0 starts: %s" % started)
    c.send({"cmd": "wait", "id": "w1"})
    begun = c.event(lambda e: e["event"] == "board_started", "the board's start")
    check(begun == {"event": "board_started", "port": devices.port(0), "board": 1}, "board_started: %s" % begun)
    steps = [c.event(lambda e: e["event"] == "step_done", "a step") for _ in STEPS]
    check([(e["step"], e["result"]) for e in steps] == list(ALL_OK.items()), "the four steps in turn: %s" % steps)
    ended = c.event(lambda e: e["event"] == "board_ended", "the board's end")
    check(ended["port"] == devices.port(0) and ended["record"]["outcome"] == "succeeded" and
          ended["record"]["results"] == ALL_OK, "board_ended with its record: %s" % ended)
    waited = c.reply("wait", ok=True)
    check(waited["id"] == "w1" and waited["port"] == devices.port(0) and waited["record"] == ended["record"],
          "wait gives the next board's record: %s" % waited)

    status = c.ask({"cmd": "status"})
    b0, b1 = bays(status)[devices.port(0)], bays(status)[devices.port(1)]
    check(b0["state"] == "stopped" and b0["last_verdict"] == "passed" and b0["serial_no"] == 1234 and
          b0["results"] == ALL_OK and b0["boards"] == 1, "bay 0 holds after its board: %s" % b0)
    check(b1["state"] == "stopped" and b1["boards"] == 0, "bay 1 was never started: %s" % b1)
    check(status["totals"]["passed"] == 1 and status["totals"]["boards"] == 1, "totals: %s" % status["totals"])

    # Start all: each bay writes the board in its fixture, bay 0's a second time (the tester said so).
    c.ask({"cmd": "start"})
    records = c.board_ends(2)
    check(sorted(r["port"] for r in records) == [devices.port(0), devices.port(1)] and
          all(r["outcome"] == "succeeded" for r in records), "both boards written: %s" % records)
    status = c.ask({"cmd": "status"})
    check(all(b["state"] == "stopped" for b in status["bays"]) and status["totals"]["passed"] == 3,
          "three boards, the bays stopped: %s" % status)
    c.close()
    out = st.end(signal.SIGINT)
    check("boards: 3, passed: 3, failed: 0" in out, "the station's totals\n%s" % st.text())
    check(not os.path.exists(address[5:]), "the socket is removed as the station ends")
    check_records(ctx, [ended["record"], *records])
    check_written(devices.stop(), [2, 1])


def case_stop_finishes_the_board(ctx):
    """With --loop, a stop in the middle of a board lets it finish whole, and no board starts until start."""
    devices = Station(ctx, 2, "--swap-silence", "0.5", line_timing=True)
    st = start_station(ctx, devices, "--loop")
    c = Client(st.wait_listening())
    c.ask({"cmd": "start"})
    c.event(lambda e: e["event"] == "step_done" and e["step"] == "flash_write", "the first step of a board")
    stopped = c.ask({"cmd": "stop"})
    check(any(b["state"] == "stopping" for b in stopped["bays"]),
          "a bay with a board in hand is stopping, not stopped: %s" % stopped)
    records = []
    while True:
        status = c.ask({"cmd": "status"})
        if all(b["state"] == "stopped" for b in status["bays"]):
            break
        records += c.board_ends(1)
    records += [e["record"] for e in c.events if e["event"] == "board_ended"]
    c.events.clear()
    check(records and all(r["outcome"] == "succeeded" for r in records),
          "the boards in hand at the stop are finished, not cut: %s" % records)
    # New boards in the fixtures: nothing is written while the bays are stopped.
    devices.proc.send_signal(signal.SIGUSR1)
    seen = c.ask({"cmd": "status"})["totals"]["boards"]
    # What is checked is an absence: a bay that still probed (every half second) would have found the new boards,
    # silent for half a second, well within this.
    time.sleep(3)
    check(c.ask({"cmd": "status"})["totals"]["boards"] == seen, "stopped bays start no board")
    c.ask({"cmd": "start"})
    again = c.board_ends(2)
    check(all(r["outcome"] == "succeeded" for r in again), "after start the new boards are written: %s" % again)
    c.close()
    st.end(signal.SIGTERM)
    devices.stop()
    check(len(ctx.log_lines()) == len(records) + 2, "the log holds every board: %s" % ctx.log_lines())


def case_tcp_token(ctx):
    """A TCP port needs a token from a file only its owner reads; a wrong or missing one closes the connection."""
    devices = Station(ctx, 1)
    token_file = ctx.write("token", TOKEN + "\n")
    os.chmod(token_file, 0o644)
    refused = ControlledStation(ctx, [devices.port(0)], "--control", "tcp://127.0.0.1:0",
                                "--control-token-file", token_file)
    check(refused.finish() == 2 and "chmod 600" in "".join(refused.stderr),
          "a token file others may read is refused\n%s" % refused.text())
    untokened = ControlledStation(ctx, [devices.port(0)], "--control", "tcp://127.0.0.1:0")
    check(untokened.finish() == 2 and "--control-token-file" in "".join(untokened.stderr),
          "a TCP port without a token is refused\n%s" % untokened.text())
    os.chmod(token_file, 0o600)
    st = start_station(ctx, devices, "--control-token-file", token_file, control="tcp://127.0.0.1:0")
    address = st.wait_listening()
    check(re.match(r"^tcp://127\.0\.0\.1:[1-9]\d*$", address), "the port the system chose is said: %s" % address)

    good = Client(address, token=TOKEN)
    check(good.hello["token_required"] is True, "the port asks for its token: %s" % good.hello)
    good.ask({"cmd": "start"})
    for shown in ("wrong-token", TOKEN + "x", ""):
        bad = Client(address)
        bad.send({"cmd": "auth", "token": shown})
        r = bad.reply("auth", ok=False)
        check(r["error"] == "bad_token", "a wrong token is refused: %s" % r)
        check(bad.closed(), "the connection of a wrong token is closed")
    nosy = Client(address)
    r = nosy.ask({"cmd": "stop"}, ok=False)
    check(r["error"] == "token_required", "no command before the token: %s" % r)
    check(nosy.closed(), "the connection without a token is closed")
    # Nothing of that stopped the board.
    record = good.board_ends(1)[0]
    check(record["outcome"] == "succeeded", "the board is written: %s" % record)
    good.close()
    st.end()
    check_written(devices.stop(), [1])


def case_remote_bind(ctx):
    """An address other than loopback is refused before any board unless --control-allow-remote is given."""
    devices = Station(ctx, 1)
    token_file = ctx.write("token", TOKEN + "\n")
    os.chmod(token_file, 0o600)
    for address in ("tcp://0.0.0.0:0", "tcp://[::]:0"):
        refused = ControlledStation(ctx, [devices.port(0)], "--control", address, "--control-token-file", token_file,
                                    "--log", ctx.log)
        check(refused.finish() == 2 and "--control-allow-remote" in "".join(refused.stderr),
              "%s without --control-allow-remote is refused\n%s" % (address, refused.text()))
    check(not ctx.log_lines(), "nothing was written")
    st = start_station(ctx, devices, "--control-token-file", token_file, "--control-allow-remote",
                       control="tcp://0.0.0.0:0")
    address = st.wait_listening()
    port = address.rsplit(":", 1)[1]
    c = Client("tcp://127.0.0.1:" + port, token=TOKEN)
    c.ask({"cmd": "start"})
    check(c.board_ends(1)[0]["outcome"] == "succeeded", "the board is written")
    c.close()
    st.end()
    check_written(devices.stop(), [1])


def case_malformed_lines(ctx):
    """Each malformed or unknown line gets its error object; the connection goes on, and so do the boards."""
    devices = Station(ctx, 2)
    st = start_station(ctx, devices)
    c = Client(st.wait_listening())
    c.ask({"cmd": "start"})
    rows = [
        (b"status\n", "malformed"),
        (b"{\"cmd\": \"status\"\n", "malformed"),
        (b"[1, 2]\n", "malformed"),
        (b"{\"port\": \"x\"}\n", "malformed"),
        (b"{\"cmd\": \"reboot\"}\n", "unknown_command"),
        (b"{\"cmd\": \"start\", \"prot\": \"/dev/ttyUSB9\"}\n", "unknown_field"),
        (b"\xff\xfe{\"cmd\": \"status\"}\n", "malformed"),
        (b"{\"cmd\": \"start\", \"port\": \"/dev/nothing\"}\n", "unknown_port"),
        (b"{\"cmd\": \"status\", \"pad\": \"" + b"x" * 200000 + b"\"}\n", "line_too_long"),
    ]
    for line, code in rows:
        c.send(line)
        r = c.reply(None if code != "unknown_port" else "start", ok=False)
        check(r["error"] == code and r["message"], "%r... gets %s: %s" % (line[:40], code, r))
        check(c.ask({"cmd": "status"})["running"], "the connection stays usable after %r" % line[:40])
    records = c.board_ends(2)
    check(all(r["outcome"] == "succeeded" for r in records), "the boards are written: %s" % records)
    c.close()
    st.end()
    check_written(devices.stop(), [1, 1])


def case_flood(ctx):
    """10,000 status lines from a client that reads, and from one that never does: the boards go on, the second
    client is dropped."""
    devices = Station(ctx, 4)
    st = start_station(ctx, devices)
    address = st.wait_listening()
    watcher = Client(address)
    reader, deaf = Client(address), Client(address)
    flood = b"{\"cmd\": \"status\"}\n" * 10000
    answers = []

    def read_all():
        while len(answers) < 10000:
            line = reader.read()
            if line is None:
                return
            if line.get("reply") == "status":
                answers.append(line)

    t = threading.Thread(target=read_all, daemon=True)
    t.start()
    watcher.ask({"cmd": "start"})
    # The watcher reads its events all along: a client that does not read for
    # long is dropped, and the deaf client's sending below may take a while.
    ended = []
    watching = threading.Thread(target=lambda: ended.extend(watcher.board_ends(4)), daemon=True)
    watching.start()
    deaf.sock.setblocking(False)
    sent = 0
    sender = threading.Thread(target=lambda: reader.sock.sendall(flood), daemon=True)
    sender.start()
    # The deaf client sends what the system takes and never reads.
    deadline = time.monotonic() + EVENT_LIMIT_S
    while sent < len(flood) and time.monotonic() < deadline:
        try:
            sent += deaf.sock.send(flood[sent:])
        except BlockingIOError:
            time.sleep(0.05)
        except (BrokenPipeError, ConnectionResetError):
            break
    watching.join(EVENT_LIMIT_S)
    records = ended
    check(len(records) == 4, "the watcher sees the 4 boards end: %s" % records)
    check(all(r["outcome"] == "succeeded" for r in records), "the boards are written during the flood: %s" % records)
    t.join(EVENT_LIMIT_S)
    check(len(answers) == 10000, "the reading client gets every reply (%d)\n%s" % (len(answers), st.text()))
    check(watcher.ask({"cmd": "status"})["totals"]["passed"] == 4, "the station goes on")
    # Still without reading a byte: once dropped, what it sends finds the connection closed.
    deadline = time.monotonic() + EVENT_LIMIT_S
    dropped = False
    while not dropped and time.monotonic() < deadline:
        try:
            deaf.sock.send(b"{\"cmd\": \"status\"}\n")
            time.sleep(0.2)
        except BlockingIOError:
            time.sleep(0.2)
        except (BrokenPipeError, ConnectionResetError):
            dropped = True
    check(dropped, "the client that does not read is dropped")
    watcher.close()
    reader.close()
    st.end()
    check_written(devices.stop(), [1, 1, 1, 1])


def case_client_vanishes(ctx):
    """Clients that go away mid-event (closed, reset with data unread, during a wait) leave the boards going."""
    devices = Station(ctx, 3)
    st = start_station(ctx, devices)
    address = st.wait_listening()
    watcher = Client(address)
    goners = []
    for _ in range(3):
        g = Client(address)
        g.send({"cmd": "wait"})
        goners.append(g)
    watcher.ask({"cmd": "start"})
    watcher.event(lambda e: e["event"] == "board_started", "a board's start")
    # Gone at once, gone with a reset while events wait unread, gone during its wait.
    goners[0].close()
    goners[1].sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    goners[1].close()
    goners[2].event(lambda e: e["event"] == "step_done", "a step")
    goners[2].sock.shutdown(socket.SHUT_RDWR)
    goners[2].close()
    records = watcher.board_ends(3)
    check(all(r["outcome"] == "succeeded" for r in records), "the boards are written: %s" % records)
    check(st.running() and watcher.ask({"cmd": "status"})["totals"]["passed"] == 3, "the station goes on")
    # A new client is served as before.
    again = Client(address)
    check(again.ask({"cmd": "status"})["totals"]["passed"] == 3, "a new client gets the status")
    again.close()
    watcher.close()
    st.end()
    ended, begun = unit_records(ctx.raw_log_lines())
    check(len(ended) == 3 and not begun, "every board is recorded: %s" % ended)
    check_written(devices.stop(), [1, 1, 1])


CASES = {
    "worked_exchange": case_worked_exchange,
    "stop_finishes_the_board": case_stop_finishes_the_board,
    "tcp_token": case_tcp_token,
    "remote_bind": case_remote_bind,
    "malformed_lines": case_malformed_lines,
    "flood": case_flood,
    "client_vanishes": case_client_vanishes,
}


def main():
    return run_cases(CASES, Context, "quarnel-control-")


if __name__ == "__main__":
    sys.exit(main())
