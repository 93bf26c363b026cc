#!/usr/bin/env python3
"""Adapters on the network end to end: the real quarnel-cli through ser2net, a
serial device server, in front of quarnel-devsim's pseudo-terminal, on its
RFC 2217 (Telnet) and its raw TCP accepters; through a relay of this driver's
own that splits the traffic into late pieces, drops the connection at a byte
or undoubles the Telnet escape byte; and against servers that fail as servers
fail. Every server listens on a loopback port the case chooses and is stopped
by its process id. Usage:

    network_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from quarnel_e2e import (DEVSIM_START_LIMIT_S, EEPROM_PAGE, EEPROM_PAGES, FLASH_PAGE, FLASH_PAGES,  # noqa: E402
                         Context as BaseContext, Failure, Result, check, firmware_records, image, json_report, run_cases,
                         run_cli)
from faults_e2e import check_lost_device_account, check_no_answer  # noqa: E402
from station_e2e import Station  # noqa: E402

ALL_OK = ["Flash write : OK", "Eeprom write : OK", "Flash verify : OK", "Eeprom verify : OK"]
STATION_OK = {"flash_write": "OK", "eeprom_write": "OK", "flash_verify": "OK", "eeprom_verify": "OK"}
SERVER_LIMIT_S = 30
REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
# A label of 64 characters is longer than DNS allows: the resolver refuses the
# name without asking any server, so no lookup leaves the machine.
UNRESOLVABLE_HOST = "a" * 64 + ".test"
PAGE_TRANSFER = bytes([0xF7, 0x15])  # the server address and the file-record write of a page


# The demo board's own memories (quarnel-devsim without a geometry): 64 KiB of flash, 1 KiB of EEPROM.
DEMO_FLASH_PAGES, DEMO_EEPROM_PAGES = 256, 32


def firmware(flash_pages=4, flash_size_pages=FLASH_PAGES, eeprom_size_pages=EEPROM_PAGES):
    """Flash data on the first pages, 0xFF bytes among them (the Telnet escape byte), EEPROM data on page 2;
    the images are of memories of the sizes given, in pages."""
    flash = [(addr, [0xFF if i % 5 == 0 else (addr * 3 + i * 7 + 1) & 0xFF for i in range(16)])
             for addr in range(0, flash_pages * FLASH_PAGE, 16)]
    eeprom = [(2 * EEPROM_PAGE, [0xFF, 0xC3, 0xFF, 0xFF, 0x3C])]
    recs, flash, eeprom = firmware_records(flash, eeprom)
    return recs, image(FLASH_PAGE * flash_size_pages, flash), image(EEPROM_PAGE * eeprom_size_pages, eeprom)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc=None):
    deadline = time.monotonic() + SERVER_LIMIT_S
    while time.monotonic() < deadline:
        if proc is not None and proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Ser2net:
    """ser2net in front of terminals: for each, an RFC 2217 accepter whose port starts at 9600 8N1 (so that a
    run works only when the tool's line settings reach it) and a raw TCP accepter at the device's 57600 8N2."""

    def __init__(self, ctx, ttys):
        exe = shutil.which("ser2net")
        if not exe:
            raise Failure("ser2net is missing (scripts/install-deps.sh installs it)")
        for attempt in range(3):
            self.rfc2217, self.raw, lines = [], [], ["%YAML 1.1", "---"]
            for i, tty in enumerate(ttys):
                telnet_port, raw_port = free_port(), free_port()
                # kickolduser: the tool's next link takes the port over at once, as the README's configuration
                # says; without it a server still closing the last one refuses the next.
                lines += ["connection: &rfc%d" % i, "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d" % telnet_port,
                          "  connector: serialdev,%s,9600n81,local" % tty, "  options:", "    kickolduser: true",
                          "connection: &raw%d" % i, "  accepter: tcp,127.0.0.1,%d" % raw_port,
                          "  connector: serialdev,%s,57600n82,local" % tty, "  options:", "    kickolduser: true"]
                self.rfc2217.append("rfc2217://127.0.0.1:%d" % telnet_port)
                self.raw.append("tcp://127.0.0.1:%d" % raw_port)
            config = ctx.write("ser2net.yaml", "\n".join(lines) + "\n")
            self.proc = ctx.adopt(subprocess.Popen([exe, "-n", "-u", "-c", config, "-P",
                                                    os.path.join(ctx.workdir, "ser2net.pid")],
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            # Only the raw accepters are probed: a probe of a Telnet one would set its line.
            if all(wait_listening(int(url.rsplit(":", 1)[1]), self.proc) for url in self.raw):
                return
            self.stop()
        raise Failure("ser2net did not listen on the ports chosen")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=SERVER_LIMIT_S)


class Relay:
    """A TCP relay on a loopback port of its own to `upstream`: with `split`, each chunk from the server goes on
    in up to three pieces, each after 0-20 ms, and each chunk from the tool whole after 0-20 ms (a device on a
    serial line takes a request only in one piece: a server that cuts one cuts it on the line too); with
    `drop_in_transfer` N, both connections are closed in the middle of the tool's N-th page transfer; with
    `undouble`, a doubled 0xFF goes on as one in both directions."""

    def __init__(self, upstream, split=False, drop_in_transfer=None, undouble=False, seed=7):
        self.upstream = ("127.0.0.1", int(upstream.rsplit(":", 1)[1]))
        self.split, self.drop_in_transfer, self.undouble = split, drop_in_transfer, undouble
        self.transfers = 0
        self.random = random.Random(seed)
        self.dropped = threading.Event()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def url(self, scheme):
        return "%s://127.0.0.1:%d" % (scheme, self.port)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.upstream)
            for s in (client, server):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                self.sockets += [client, server]
            threading.Thread(target=self._pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, False), daemon=True).start()

    def _pieces(self, data, up):
        if not self.split or up or len(data) < 2:
            return [data]
        cuts = sorted(self.random.sample(range(1, len(data)), min(2, len(data) - 1)))
        return [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]

    def _pump(self, src, dst, up):
        try:
            while True:
                data = src.recv(4096)
                if not data:
                    break
                if self.undouble:
                    data = data.replace(b"\xff\xff", b"\xff")
                if up and self.drop_in_transfer is not None and PAGE_TRANSFER in data:
                    self.transfers += 1
                    if self.transfers == self.drop_in_transfer:
                        # Half of the page transfer reaches the server, then the connection goes.
                        dst.sendall(data[:data.index(PAGE_TRANSFER) + len(data) // 2])
                        self.dropped.set()
                        break
                for piece in self._pieces(data, up):
                    if self.split:
                        with self.lock:
                            delay = self.random.uniform(0, 0.020)
                        time.sleep(delay)
                    dst.sendall(piece)
        except OSError:
            pass
        # One side gone: both go, as a server that drops the connection.
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        with self.lock:
            for s in self.sockets:
                s.close()


class FakeServer:
    """A server that fails as servers fail: "silent" accepts and never negotiates; "refuses_rate" negotiates
    RFC 2217 but sets 9600 bit/s whatever it is asked; "unanswering" listens but never accepts, its queue full,
    so that a connection is never answered."""

    def __init__(self, mode):
        self.mode = mode
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fill = []
        if mode == "unanswering":
            for _ in range(3):
                s = socket.socket()
                s.setblocking(False)
                try:
                    s.connect(("127.0.0.1", self.port))
                except BlockingIOError:
                    pass
                self.fill.append(s)
        else:
            threading.Thread(target=self._serve, daemon=True).start()

    def url(self):
        return "rfc2217://127.0.0.1:%d" % self.port

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.fill.append(conn)
            if self.mode == "refuses_rate":
                threading.Thread(target=self._refuse_rate, args=(conn,), daemon=True).start()

    def _refuse_rate(self, conn):
        conn.sendall(bytes([255, 253, 44]))  # IAC DO COM-PORT-OPTION
        buffer = b""
        try:
            while True:
                data = conn.recv(4096)
                if not data:
                    return
                buffer += data
                # Each COM-PORT-OPTION command is answered with its value, the rate with 9600 instead.
                for m in re.finditer(rb"\xff\xfa\x2c(.)(.*?)\xff\xf0", buffer, re.S):
                    command, value = m.group(1)[0], m.group(2)
                    if command == 1:
                        value = (9600).to_bytes(4, "big")
                    conn.sendall(bytes([255, 250, 44, command + 100]) + value + bytes([255, 240]))
                buffer = buffer[buffer.rfind(b"\xff\xf0") + 2:] if b"\xff\xf0" in buffer else buffer
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for s in self.fill:
            s.close()


class Context(BaseContext):
    flash_options = ("--connect-timeout", "20")

    def __init__(self, cli, devsim, workdir):
        records, self.flash, self.eeprom = firmware()
        super().__init__(cli, devsim, workdir, records)
        self.closers = []

    def served(self, *faults, geometry=None):
        """A device behind ser2net: (device, ser2net)."""
        dev = self.device(*faults) if geometry is None else self.device(*faults, geometry=geometry)
        server = Ser2net(self, [dev.port])
        return dev, server

    def close(self):
        for c in self.closers:
            c.close()
        super().close()


def check_success(ctx, res, memories, flash=None, eeprom=None):
    check(res.status == 0, "exit 0", res)
    check(res.lines()[-4:] == ALL_OK, "the four results are OK", res)
    check(memories is not None and memories[0] == (flash or ctx.flash), "the device's flash equals the file", res)
    check(memories[1] == (eeprom or ctx.eeprom), "the device's EEPROM equals the file", res)


def check_line_set_by_tool(dev):
    seen = dev.state["line_settings_seen"]
    check({"baud": 57600, "data_bits": 8, "parity": "N", "stop_bits": 2} in seen,
          "the server's line was set to 57600 8N2 by the tool: %s" % seen)


def check_not_found(res, url, reason):
    check(res.status == 3, "a port that cannot be reached exits 3 (no device found)", res)
    check("Unable to find" in res.stderr, "\"Unable to find the ...\"", res)
    check("%s: cannot be opened: %s" % (url, reason) in res.stderr, "the search names %s and why" % url, res)
    check(not any(line.endswith(": OK") for line in res.lines()), "no result is OK", res)


# ------------------------------------------------------------------ cases: the same run through the network

def case_readme_example_through_both_accepters(ctx):
    """The README's example flash, of the example image and profile, on the demo board through each accepter."""
    examples = os.path.join(REPO, "examples")
    for scheme in ("rfc2217", "tcp"):
        dev, server = ctx.served(geometry=[])
        url = server.rfc2217[0] if scheme == "rfc2217" else server.raw[0]
        res = run_cli(ctx.cli, ["--port", url, "--config", os.path.join(examples, "setup.ini"), "flash",
                                os.path.join(examples, "firmware.hex")], ctx.workdir)
        server.stop()
        dev.stop()
        check(res.status == 0 and res.lines()[-4:] == ALL_OK, "%s: the example flash succeeds" % scheme, res)
        if scheme == "rfc2217":
            check_line_set_by_tool(dev)


def case_flash_verify_erase_through_rfc2217(ctx):
    dev, server = ctx.served()
    url = server.rfc2217[0]
    res = ctx.flash_run(url)
    verify = run_cli(ctx.cli, ["--port", url, "--quiet", "verify", ctx.hex], ctx.workdir)
    erase = run_cli(ctx.cli, ["--port", url, "--quiet", "erase"], ctx.workdir)
    server.stop()
    memories = dev.stop()
    check(res.status == 0 and res.lines()[-4:] == ALL_OK, "the flash succeeds", res)
    check(verify.status == 0 and "Flash verify : OK" in verify.stdout and "Eeprom verify : OK" in verify.stdout,
          "verify finds the image", verify)
    check(erase.status == 0, "erase succeeds", erase)
    check(memories[0] == b"\xff" * len(memories[0]), "the flash is blank after the erase", erase)
    check(memories[1] == ctx.eeprom, "the EEPROM keeps the image")
    check_line_set_by_tool(dev)


def case_full_image_fast_through_both_accepters(ctx):
    """A 64 KiB image, the demo board's whole flash, with --fast through each accepter."""
    records, flash, eeprom = firmware(DEMO_FLASH_PAGES, DEMO_FLASH_PAGES, DEMO_EEPROM_PAGES)
    big = ctx.write("big.hex", "\n".join(records) + "\n")
    for scheme in ("rfc2217", "tcp"):
        dev, server = ctx.served(geometry=[])
        url = server.rfc2217[0] if scheme == "rfc2217" else server.raw[0]
        res = ctx.flash_run(url, "--fast", hexfile=big)
        server.stop()
        check_success(ctx, res, dev.stop(), flash, eeprom)


TRACE_TX = re.compile(r" main tx (.*)$")


def requests_of(frames):
    """The frames of a run's requests, its status polls left out and a frame sent again at once taken once."""
    kept = []
    for f in frames:
        if not f.startswith("F7 03 10 20") and (not kept or kept[-1] != f):
            kept.append(f)
    return kept


def case_trace_agrees_with_the_local_terminal(ctx):
    """verify sends the same frames through each accepter as on the local pseudo-terminal."""
    def frames(port):
        res = run_cli(ctx.cli, ["--port", port, "--quiet", "--trace", "verify", ctx.hex], ctx.workdir)
        check(res.status == 0, "verify through %s succeeds" % port, res)
        return [m.group(1) for m in map(TRACE_TX.search, res.stderr.splitlines()) if m]
    dev = ctx.device()
    check(ctx.flash_run(dev.port).status == 0, "the local flash succeeds")
    local = frames(dev.port)
    for scheme in ("rfc2217", "tcp"):
        # A server of its own for each accepter: one accepter's connection still closing holds the terminal,
        # and the other's first requests then go unanswered.
        server = Ser2net(ctx, [dev.port])
        url = server.rfc2217[0] if scheme == "rfc2217" else server.raw[0]
        # The status polls of the window's timer come as time allows: only the frames of the requests compared.
        # A request sent again after a late answer (a loaded machine) is the same frame once more: a frame
        # repeated at once counts once on both sides.
        through = frames(url)
        server.stop()
        check(requests_of(through) == requests_of(local),
              "%s sends the frames the local port sends:\n%s\n--- local\n%s" %
              (url, "\n".join(through[:40]), "\n".join(local[:40])))
    dev.stop()


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def case_pyserial_reads_the_device_behind_ser2net(ctx):
    """A second, independent RFC 2217 client (python3-serial's) reads the identification through ser2net: the
    simulator behind the server answers as the tool's own runs expect."""
    try:
        import serial
    except ImportError:
        # Debian's package, for a python3 of another installation than Debian's own.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import serial
        except ImportError:
            raise Failure("python3-serial is missing (scripts/install-deps.sh installs it)")
    dev, server = ctx.served()
    request = bytes([0xF7, 0x03, 0x10, 0x10, 0x00, 0x10])
    # ign_set_control: pyserial's wait for the answers to its control settings times out against ser2net here
    # (the tool sets only the flow control, which is answered).
    port = serial.serial_for_url(server.rfc2217[0] + "?ign_set_control", baudrate=57600, bytesize=8, parity="N",
                                 stopbits=2, timeout=5)
    try:
        port.reset_input_buffer()
        port.write(request + crc16(request))
        reply = port.read(5 + 2 * 16)
    finally:
        port.close()
    server.stop()
    dev.stop()
    check(len(reply) == 37 and reply[:3] == bytes([0xF7, 0x03, 0x20]) and crc16(reply[:-2]) == reply[-2:],
          "the identification comes back whole with a good CRC: %s" % reply.hex(" "))
    check(int.from_bytes(reply[3:5], "big") == 0x5154, "the vendor id the profile names")
    check_line_set_by_tool(dev)


# ------------------------------------------------------------------ cases: timing over a network

def case_replies_in_late_pieces_pass(ctx):
    """Replies in pieces, each 0-20 ms late, requests late whole: each accepter, default and --fast, succeeds."""
    for scheme in ("rfc2217", "tcp"):
        for options in ((), ("--fast",)):
            dev, server = ctx.served()
            relay = Relay(server.rfc2217[0] if scheme == "rfc2217" else server.raw[0], split=True)
            ctx.closers.append(relay)
            res = ctx.flash_run(relay.url(scheme), *options)
            relay.close()
            server.stop()
            check_success(ctx, res, dev.stop())


# ------------------------------------------------------------------ cases: faults

def case_server_drops_in_a_page(ctx):
    """The connection closes in the middle of the flash write: no answer, never an OK, and the account of what
    the device took before."""
    # Past the handshake: in the middle of a page transfer, before the first page is written and after some.
    for scheme, drop in (("rfc2217", 2), ("tcp", 2), ("rfc2217", 8), ("tcp", 8)):
        dev, server = ctx.served()
        relay = Relay(server.rfc2217[0] if scheme == "rfc2217" else server.raw[0], drop_in_transfer=drop)
        ctx.closers.append(relay)
        res = ctx.flash_run(relay.url(scheme), "--json")
        relay.close()
        server.stop()
        dev.stop()
        check(relay.dropped.is_set(), "%s: the relay dropped the connection" % scheme, res)
        print("  %s, dropped in page transfer %d: %s" % (scheme, drop, json_report(res, 4)["reason"]))
        check_no_answer(res)
        check("Answer: none (the server closed the connection)" in res.stderr,
              "%s: the message's details say the server closed the connection" % scheme, res)
        check_lost_device_account(res, dev.state["pages_programmed"])


def case_escape_byte_undoubled_fails_honestly(ctx):
    """A relay that passes a doubled 0xFF as one corrupts every page that holds one: the run fails, never OK."""
    dev, server = ctx.served()
    relay = Relay(server.rfc2217[0], undouble=True)
    ctx.closers.append(relay)
    res = ctx.flash_run(relay.url("rfc2217"))
    relay.close()
    server.stop()
    memories = dev.stop()
    check(res.status in (1, 4, 5), "the run fails (exit %s)" % res.status, res)
    check(res.lines()[-4:] != ALL_OK, "no success is claimed", res)
    check(memories is None or memories[0] != ctx.flash, "the device does not hold the image", res)


def case_ports_that_cannot_be_reached(ctx):
    """Refused, unresolvable, never answering, never negotiating, refusing the rate: each named with its reason."""
    refused = "tcp://127.0.0.1:%d" % free_port()
    silent, refusing, unanswering = FakeServer("silent"), FakeServer("refuses_rate"), FakeServer("unanswering")
    ctx.closers += [silent, refusing, unanswering]
    cases = [(refused, "connection refused"),
             ("rfc2217://%s:2217" % UNRESOLVABLE_HOST, "the host name does not resolve"),
             (unanswering.url(), "the host does not answer"),
             (silent.url(), "the server does not answer the RFC 2217 negotiation"),
             (refusing.url(), "the server refused a line setting")]
    for url, reason in cases:
        start = time.monotonic()
        res = run_cli(ctx.cli, ["--port", url, "--quiet", "--connect-timeout", "3", "flash", ctx.hex], ctx.workdir)
        check_not_found(res, url, reason)
        check(time.monotonic() - start < 60, "%s: the run ends in bounded time" % url, res)
    # The search's account lists every network port, in the order given, after a local one.
    dev = ctx.device("--ident", "VendorId=0x0BAD")
    urls = [url for url, _ in cases]
    args = ["--quiet", "--connect-timeout", "3", "flash", ctx.hex]
    for url in urls:
        args = ["--port", url] + args
    res = run_cli(ctx.cli, args + ["--port", dev.port], ctx.workdir)
    dev.stop()
    details = [line for line in res.stderr.splitlines() if line.startswith("warning: port search: ")]
    check(len(details) >= len(urls) + 1 and details[0].startswith("warning: port search: " + dev.port),
          "the local port comes first in the account", res)
    named = [next((u for u in urls if line.startswith("warning: port search: %s: " % u)), None) for line in details]
    check([u for u in named if u] == list(reversed(urls)), "each network port in the order given", res)


def case_malformed_urls_are_usage_errors(ctx):
    for url in ("rfc2217://127.0.0.1", "tcp://:5000", "tcp://127.0.0.1:70000", "rfc2217://[::1:5000",
                "telnet://127.0.0.1:23", "tcp://::1:5000"):
        res = run_cli(ctx.cli, ["--port", url, "list"], ctx.workdir)
        check(res.status == 2 and url in res.stderr, "%s is a usage error naming it" % url, res)
        res = run_cli(ctx.cli, ["list"], ctx.workdir, env_ports="/dev/null:" + url)
        # In QUARNEL_PORTS an IPv6 address without brackets cannot even be told from the next entry.
        named = url if "[" in url or "::" not in url else url[:url.index("::") + 2]
        check(res.status == 2 and "QUARNEL_PORTS" in res.stderr and named in res.stderr,
              "%s in QUARNEL_PORTS is a usage error naming it" % url, res)


def case_window_takes_network_ports(ctx):
    """quarnel --port and QUARNEL_PORTS: a malformed URL is refused before a window opens, naming it."""
    gui = os.path.join(os.path.dirname(ctx.cli), "quarnel")
    if not os.path.exists(gui):
        print("  no quarnel window program in this build: only quarnel-cli checked")
        return
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("QUARNEL_PORTS", None)
    for args, shown in ((["--port", "rfc2217://127.0.0.1"], "--port rfc2217://127.0.0.1: the port number"),
                        ([], "QUARNEL_PORTS: tcp://[::1: the IPv6 address has no closing")):
        run_env = dict(env, QUARNEL_PORTS="tcp://[::1") if not args else env
        proc = subprocess.run([gui, *args], cwd=ctx.workdir, env=run_env, capture_output=True, text=True,
                              timeout=SERVER_LIMIT_S)
        check(proc.returncode == 2 and shown in proc.stderr, "the window refuses %s" % (args or "QUARNEL_PORTS"),
              Result(proc.returncode, proc.stdout, proc.stderr))


def case_list_shows_network_ports_after_local_ones(ctx):
    dev, server = ctx.served()
    ports = ":".join([server.raw[0], dev.port, "rfc2217://[::1]:%d" % free_port()])
    res = run_cli(ctx.cli, ["list"], ctx.workdir, env_ports=ports)
    server.stop()
    dev.stop()
    entries = [line for line in res.stdout.splitlines() if re.match(r"^\d+  ", line)]
    check(res.status == 0 and len(entries) == 3, "three adapters listed", res)
    check(entries[0].startswith("0  " + dev.port) and entries[1].startswith("1  " + server.raw[0])
          and "device answers" in entries[1], "the local port first, the network one answers", res)
    check(entries[2].startswith("2  rfc2217://[::1]:") and "connection refused" in entries[2],
          "the IPv6 port is listed with what happened", res)


# ------------------------------------------------------------------ cases: station

def case_station_two_network_bays_and_a_local_one(ctx):
    """Two bays through ser2net (one of each accepter), one local; then the server of one bay drops mid-run:
    that bay is logged failed with the reason and the others succeed."""
    log = os.path.join(ctx.workdir, "units.jsonl")
    for drop in (False, True):
        if os.path.exists(log):
            os.remove(log)
        st = Station(ctx, 3)
        server = Ser2net(ctx, st.ports[:2])
        bays = [server.rfc2217[0], server.raw[1]]
        relay = None
        if drop:
            relay = Relay(server.raw[1], drop_in_transfer=2)
            ctx.closers.append(relay)
            bays[1] = relay.url("tcp")
        args = [ctx.cli, "--connect-timeout", "20"]
        for p in bays + [st.port(2)]:
            args += ["--port", p]
        proc = subprocess.run(args + ["station", ctx.hex, "--log", log], cwd=ctx.workdir, capture_output=True,
                              text=True, timeout=300)
        if relay:
            relay.close()
        server.stop()
        devices = st.stop()
        with open(log) as f:
            recs = {rec["port"]: rec for rec in map(json.loads, f)}
        check(set(recs) == set(bays + [st.port(2)]), "one log line per bay: %s\n%s" % (sorted(recs), proc.stderr))
        good = [st.port(2), bays[0]] + ([] if drop else [bays[1]])
        for port in good:
            check(recs[port]["outcome"] == "succeeded" and recs[port]["results"] == STATION_OK,
                  "%s succeeds: %s" % (port, recs[port]))
        if drop:
            failed = recs[bays[1]]
            check(failed["outcome"] != "succeeded" and failed["exit_status"] == 4 and failed["message"],
                  "the bay whose server dropped fails with its reason: %s" % failed)
            check(proc.returncode == 4, "the station exits with the failure's class (%d)" % proc.returncode)
        else:
            check(proc.returncode == 0, "the station succeeds\n%s" % proc.stderr[-3000:])
            for i in range(3):
                check(devices[i][0] == ctx.flash, "device %d holds the file" % i)
            check({"baud": 57600, "data_bits": 8, "parity": "N", "stop_bits": 2}
                  in devices[0][2]["line_settings_seen"], "the RFC 2217 bay's line was set by the tool")


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    return run_cases(CASES, Context, "quarnel-network-")


if __name__ == "__main__":
    sys.exit(main())
