"""What the end-to-end drivers share: the simulated device's geometry and the
profile that names it, HEX records and the memory images they make, the two
processes, quarnel-devsim and quarnel-cli, with the checks on their runs, and
the drivers' command line with one fresh folder per case.

tests/cli/cli_e2e.py, tests/e2e/faults_e2e.py and tests/e2e/station_e2e.py
import this module from their own folder's sibling, tests/support/.
"""

import argparse
import json
import os
import selectors
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Generous limits: shared machines, sanitizer builds. Nothing here is a speed check.
RUN_LIMIT_S = 300
DEVSIM_START_LIMIT_S = 60

FLASH_START, FLASH_PAGE, FLASH_PAGES = 0x0000, 256, 64
EEPROM_START, EEPROM_PAGE, EEPROM_PAGES = 0x810000, 32, 16
DEVICE_GEOMETRY = [
    "--flash-start", str(FLASH_START), "--flash-page-size", str(FLASH_PAGE), "--flash-pages", str(FLASH_PAGES),
    "--eeprom-start", str(EEPROM_START), "--eeprom-page-size", str(EEPROM_PAGE), "--eeprom-pages", str(EEPROM_PAGES),
]
VENDOR_ID = 0x5154

PROFILE = "[Device]\nDevice name=Test board\n\n[Supported device]\nVendorId=0x5154\n"


class Failure(Exception):
    pass


# ------------------------------------------------------------------ HEX files

def record(kind, address, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


def firmware_records(flash_chunks, eeprom_chunks):
    """The records of a file with flash_chunks at their flash offsets, then an
    extended address to the EEPROM and eeprom_chunks at their EEPROM offsets,
    then the end record; returns them with the bytes of each memory by offset."""
    recs, flash, eeprom = [], {}, {}
    for offset, chunk in flash_chunks:
        recs.append(record(0, FLASH_START + offset, chunk))
        flash.update({offset + i: b for i, b in enumerate(chunk)})
    recs.append(record(4, 0, [EEPROM_START >> 24, (EEPROM_START >> 16) & 0xFF]))
    for offset, chunk in eeprom_chunks:
        recs.append(record(0, (EEPROM_START & 0xFFFF) + offset, chunk))
        eeprom.update({offset + i: b for i, b in enumerate(chunk)})
    recs.append(":00000001FF")
    return recs, flash, eeprom


def image(size, contents):
    """size bytes of erased memory holding contents (offset -> byte)."""
    mem = bytearray(b"\xff" * size)
    for offset, value in contents.items():
        mem[offset] = value
    return bytes(mem)


# ------------------------------------------------------------------ processes

class Devsim:
    """quarnel-devsim as a process; its first line of output is the port.

    With watch set, its frame trace is read on a thread and watch(line) is
    called for each line; the thread also keeps the pipe drained. With
    dumps_required set, a device that leaves no dumps behind is a failure;
    otherwise stop() returns None for it."""

    def __init__(self, exe, workdir, faults, line_timing=False, watch=None, dumps_required=False, prefix=(),
                 geometry=DEVICE_GEOMETRY):
        self.flash_dump = os.path.join(workdir, "flash.bin")
        self.eeprom_dump = os.path.join(workdir, "eeprom.bin")
        self.state_file = os.path.join(workdir, "state.json")
        self.dumps_required = dumps_required
        self.state = None
        for path in (self.flash_dump, self.eeprom_dump, self.state_file):
            if os.path.exists(path):
                os.remove(path)
        args = [exe, *([] if line_timing else ["--no-line-timing"]), *geometry, "--dump-flash", self.flash_dump,
                "--dump-eeprom", self.eeprom_dump, "--state", self.state_file, *faults]
        if watch:
            args.append("--trace")
        self.proc = subprocess.Popen([*prefix, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE if watch else subprocess.DEVNULL, text=True)
        sel = selectors.DefaultSelector()
        sel.register(self.proc.stdout, selectors.EVENT_READ)
        if not sel.select(timeout=DEVSIM_START_LIMIT_S):
            self.proc.kill()
            raise Failure("quarnel-devsim printed no port")
        self.port = self.proc.stdout.readline().strip()
        if not self.port.startswith("/"):
            raise Failure("quarnel-devsim printed %r, not a port" % self.port)
        self.watcher = None
        if watch:
            self.watcher = threading.Thread(target=self._watch, args=(watch,), daemon=True)
            self.watcher.start()

    def _watch(self, watch):
        for line in self.proc.stderr:
            watch(line)

    def kill(self):
        """The cable comes out at once: the terminal goes with the process."""
        if self.proc.poll() is None:
            self.proc.kill()

    def stop(self):
        """Stops the device (it writes its dumps on the way out); returns
        (flash, eeprom) as it holds them, or None when it was killed. Its state
        file, when written, is in self.state."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=DEVSIM_START_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("quarnel-devsim did not stop on SIGTERM")
        if self.watcher:
            self.watcher.join(timeout=DEVSIM_START_LIMIT_S)
        if os.path.exists(self.state_file):
            with open(self.state_file) as f:
                self.state = json.load(f)
        if self.dumps_required and not all(os.path.exists(path) for path in
                                           (self.flash_dump, self.eeprom_dump, self.state_file)):
            raise Failure("quarnel-devsim left no dumps (exit status %s)" % self.proc.returncode)
        if not os.path.exists(self.flash_dump):
            return None
        with open(self.flash_dump, "rb") as f:
            flash = f.read()
        with open(self.eeprom_dump, "rb") as f:
            eeprom = f.read()
        return flash, eeprom


class Result:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr

    def lines(self):
        return self.stdout.splitlines()

    def __str__(self):
        return "--- exit %s\n--- stdout\n%s\n--- stderr\n%s" % (self.status, self.stdout, self.stderr[-6000:])


def run_cli(exe, args, cwd, env_ports=None, prefix=()):
    """Runs quarnel-cli; QUARNEL_PORTS is env_ports when given and unset
    otherwise; prefix goes before the program (to run it as another user)."""
    env = dict(os.environ)
    env.pop("QUARNEL_PORTS", None)
    if env_ports is not None:
        env["QUARNEL_PORTS"] = env_ports
    try:
        proc = subprocess.run([*prefix, exe, *args], cwd=cwd, env=env, capture_output=True, text=True,
                              timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise Failure("quarnel-cli %s did not end within %d s (a hang)" % (" ".join(args), RUN_LIMIT_S))
    if proc.returncode < 0:
        raise Failure("quarnel-cli died of signal %d\n%s" % (-proc.returncode, proc.stderr[-6000:]))
    return Result(proc.returncode, proc.stdout, proc.stderr)


def start_cli(exe, args, cwd, env_ports=None, prefix=(), **popen):
    """Starts quarnel-cli and returns the process, for a caller that acts on
    it while it runs (signals, closed pipes); popen goes to subprocess.Popen."""
    env = dict(os.environ)
    env.pop("QUARNEL_PORTS", None)
    if env_ports is not None:
        env["QUARNEL_PORTS"] = env_ports
    return subprocess.Popen([*prefix, exe, *args], cwd=cwd, env=env, **popen)


# Root opens every terminal and reads every file; an operator is an ordinary user.
NOBODY = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")


def unprivileged(workdir):
    """The prefix that runs a program as an ordinary user: () when the tests
    already run as one, NOBODY when they run as root (workdir is then opened
    to that user), None when root cannot drop to nobody here."""
    if os.geteuid() != 0:
        return ()
    if subprocess.run([*NOBODY, "true"], capture_output=True).returncode != 0:
        return None
    os.chmod(workdir, 0o777)
    for name in os.listdir(workdir):
        path = os.path.join(workdir, name)
        if os.path.isfile(path) and not os.path.islink(path):
            os.chmod(path, 0o644)
    return NOBODY


REPORT_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "cli",
                             "report.schema.json")


def json_report(result, status=None):
    """The one JSON object of a --json run's stdout, checked against the
    report's schema and against the status the program exited with (`status`
    when the process's own cannot say it, as after a signal)."""
    try:
        import jsonschema
    except ImportError:
        raise Failure("python3-jsonschema is missing (scripts/install-deps.sh installs it)")
    lines = result.stdout.splitlines()
    if len(lines) != 1:
        raise Failure("stdout holds %d lines, not one JSON object\n%s" % (len(lines), result))
    try:
        report = json.loads(lines[0])
    except ValueError as e:
        raise Failure("stdout is not one JSON object: %s\n%s" % (e, result))
    with open(REPORT_SCHEMA) as f:
        schema = json.load(f)
    try:
        jsonschema.validate(report, schema, cls=jsonschema.Draft202012Validator)
    except jsonschema.ValidationError as e:
        raise Failure("the report does not follow cli/report.schema.json: %s\n%s" % (e.message, result))
    shown = result.status if status is None else status
    if report["exit_status"] != shown or report["ok"] != (shown == 0):
        raise Failure("the report says exit %s (ok %s), the program exited %s\n%s" %
                      (report["exit_status"], report["ok"], shown, result))
    return report


def unit_records(lines):
    """A unit log's lines (parsed JSON) as its boards' records: (ended, never_ended). A board's begin line is
    completed by the record of its record_id, which counts in the order the records ended; begins never ended are
    returned apart, as they stand."""
    ended, begun = [], {}
    for rec in lines:
        if rec.get("event") == "begin":
            begun[rec["record_id"]] = rec
        else:
            begun.pop(rec.get("record_id"), None)
            ended.append(rec)
    return ended, list(begun.values())


def check(condition, message, result=None):
    if not condition:
        raise Failure(message + ("\n%s" % result if result is not None else ""))


class ChildProcesses:
    """The processes a case started. A case that fails midway leaves them
    running; close() kills those still running, so that a station loop or a
    simulator never outlives its case."""

    def __init__(self):
        self.children = []

    def adopt(self, proc):
        self.children.append(proc)
        return proc

    def close(self):
        for proc in self.children:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


class Context(ChildProcesses):
    """One case's working folder with the firmware file and the profile in it.

    A driver's subclass says what the file holds (records), which options
    every flash run takes (flash_options) and whether its devices must leave
    their dumps (dumps_required)."""

    flash_options = ()
    dumps_required = False

    def __init__(self, cli, devsim, workdir, records):
        super().__init__()
        self.cli, self.devsim, self.workdir = cli, devsim, workdir
        self.records = records
        self.hex = self.write("firmware.hex", "\n".join(self.records) + "\n")
        self.write("setup.ini", PROFILE)

    def write(self, name, text, mode="w"):
        path = os.path.join(self.workdir, name)
        with open(path, mode) as f:
            f.write(text)
        return path

    def device(self, *faults, line_timing=False, watch=None, prefix=(), geometry=DEVICE_GEOMETRY):
        """A device of the test's geometry, or of `geometry` (empty: the demo board's own)."""
        dev = Devsim(self.devsim, self.workdir, list(faults), line_timing, watch, self.dumps_required, prefix,
                     geometry)
        self.adopt(dev.proc)
        return dev

    def flash_run(self, port, *options, hexfile=None, prefix=()):
        return run_cli(self.cli, ["--port", port, "--quiet", "--timeout", "240", *self.flash_options,
                                  *options, "flash", hexfile or self.hex], self.workdir, prefix=prefix)


# What ends a case as a failure rather than the driver.
CASE_ERRORS = (Failure, RuntimeError, OSError, ValueError, KeyError, StopIteration, subprocess.TimeoutExpired)


def run_cases(cases, make_context, folder_prefix):
    """A driver's command line: --cli, --devsim, --list, and the cases to run
    (none or "all" for every case). Each case gets a fresh folder and context;
    what it left running is killed when it ends."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--devsim", required=True)
    parser.add_argument("--list", action="store_true", help="print the case names and stop")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    cli, devsim = os.path.abspath(args.cli), os.path.abspath(args.devsim)
    names = sorted(cases) if args.cases in ([], ["all"]) else args.cases
    failed = []
    for name in names:
        if name not in cases:
            print("FAIL %s: no such case" % name)
            failed.append(name)
            continue
        with tempfile.TemporaryDirectory(prefix=folder_prefix) as workdir:
            start = time.monotonic()
            ctx = None
            try:
                ctx = make_context(cli, devsim, workdir)
                cases[name](ctx)
                print("PASS %s (%.1f s)" % (name, time.monotonic() - start))
            except CASE_ERRORS as e:
                failed.append(name)
                print("FAIL %s: %s" % (name, e))
            finally:
                if ctx is not None:
                    ctx.close()
            sys.stdout.flush()
    print("%d passed, %d failed%s" % (len(names) - len(failed), len(failed),
                                      (": " + " ".join(failed)) if failed else ""))
    return 1 if failed else 0
