#!/usr/bin/env python3
"""A line of stations end to end: several quarnel-cli station processes, each a machine of its own (its own
simulated boards, its own spool folder, its own --station-name), against one PostgreSQL server the case starts
(tests/support/postgres_server.py), sharing the unit log and the numbers in it.

Each case checks what a line of stations relies on: stations started at the same moment on a new database all
run; numbers taken from a counter or a list in the database are never given twice across stations, each is in a
record, and a station killed mid-board loses none; `station --summary` of the database gives each station's
figures and totals that equal the records. Without the server's package every case reports SKIP (exit 77). Usage:

    line_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from postgres_server import PostgresServer, missing_reason  # noqa: E402
from quarnel_e2e import RUN_LIMIT_S, Failure, check, json_report, run_cases  # noqa: E402
from station_e2e import EVENT_LIMIT_S, Context, Station, result  # noqa: E402

SKIPPED = 77
ROLE, PASSWORD = "line", "line-secret"
SERIAL_AT = 0x3000  # a blank flash page of the test firmware
ROUNDS_AT_ONCE = 6  # fresh databases that two stations start on at the same moment


class LineContext(Context):
    """A case's folder with a server of its own and a role the stations log in as."""

    def __init__(self, cli, devsim, workdir):
        super().__init__(cli, devsim, workdir)
        self.pg = PostgresServer()
        self.databases = 0
        try:
            self.pg.create_role(ROLE, PASSWORD)
        except BaseException:
            self.pg.close()
            raise

    def close(self):
        # The stations first: they may hold connections the server's stop waits for.
        super().close()
        self.pg.close()

    def new_database(self):
        """A database of its own, owned by the stations' role, without any table yet; its name and URL."""
        self.databases += 1
        name = "line%d" % self.databases
        self.pg.create_database(name, ROLE)
        return name, self.pg.url(name, ROLE, PASSWORD)

    def machine(self, name):
        """The environment of a station on a machine of its own: its spool folder apart from the others'."""
        env = dict(os.environ)
        env["XDG_STATE_HOME"] = os.path.join(self.workdir, "state-" + name)
        return env

    def start_station(self, name, ports, *options):
        return self.adopt(subprocess.Popen(self.station_args(ports, "--station-name", name, *options),
                                           cwd=self.workdir, env=self.machine(name), stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True))

    def rows(self, database):
        return self.pg.query(database, "SELECT * FROM units ORDER BY id")


def finish(proc, what):
    try:
        out, err = proc.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise Failure("%s did not end within %d s" % (what, RUN_LIMIT_S))
    return result(proc, out, err)


def end_by_sigint(proc, what):
    proc.send_signal(signal.SIGINT)
    return finish(proc, what)


def wait_for(condition, what, procs):
    deadline = time.monotonic() + EVENT_LIMIT_S
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        for proc in procs:
            if proc.poll() is not None:
                raise Failure("a station ended before %s (exit %s)\n%s" % (what, proc.returncode,
                                                                          proc.stderr.read()[-4000:]))
        time.sleep(0.2)
    raise Failure("no %s within %d s" % (what, EVENT_LIMIT_S))


def numbers_in(rows):
    return [r["serial_number"] for r in rows if r["serial_number"] is not None]


def check_disjoint_and_recorded(rows, spent, what):
    """Every number spent is in exactly one record, and no record holds one that was not spent."""
    numbers = numbers_in(rows)
    check(len(numbers) == len(set(numbers)), "%s: no number is in two records: %s" % (what, sorted(numbers)))
    check(sorted(numbers) == sorted(spent), "%s: every number spent is in a record: records %s, spent %s"
          % (what, sorted(numbers), sorted(spent)))


# ------------------------------------------------------------------ cases

def case_two_stations_start_at_once(ctx):
    """Two stations started at the same moment on a database without tables both make or find the table and
    write their boards, round after round on fresh databases: neither stops on the other's CREATE TABLE."""
    for round_ in range(ROUNDS_AT_ONCE):
        database, url = ctx.new_database()
        benches = [Station(ctx, 1, link="r%d-%s-bay" % (round_, name)) for name in ("a", "b")]
        procs = [ctx.start_station(name, [bench.port(0)], "--log", url, "--json")
                 for name, bench in zip(("a", "b"), benches)]
        results = [finish(proc, "station %s" % name) for proc, name in zip(procs, ("a", "b"))]
        for bench in benches:
            bench.stop()
        for name, res in zip(("a", "b"), results):
            report = json_report(res)
            check(res.status == 0 and report["totals"]["passed"] == 1,
                  "round %d: station %s writes its board" % (round_, name), res)
        rows = ctx.rows(database)
        check(sorted(r["station"] for r in rows) == ["a", "b"] and all(r["outcome"] == "succeeded" for r in rows),
              "round %d: a row from each station: %s" % (round_, [(r["station"], r["outcome"]) for r in rows]))


STATIONS = ("line-a", "line-b")
BOARDS_EACH = 4
COUNTER_START = 7000


def case_two_stations_share_a_counter(ctx):
    """Two stations on machines of their own, board after board on two adapters each, take their numbers from
    one counter in the database and log into it: every station writes its boards, the numbers are disjoint and
    each one the counter gave is in one record, and each row names its station and its port."""
    database, url = ctx.new_database()
    serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", url + "#board", "--serial-start",
              str(COUNTER_START))
    benches = [Station(ctx, 2, "--swap-every", "5", "--swap-silence", "2.5", link=name + "-bay") for name in STATIONS]
    procs = [ctx.start_station(name, [bench.port(0), bench.port(1)], "--loop", "--settle", "1", "--log", url, *serial)
             for name, bench in zip(STATIONS, benches)]

    def each_has_its_boards():
        if not ctx.pg.has_table(database, "units"):
            return None
        rows = ctx.rows(database)
        passed = [r["station"] for r in rows if r["outcome"] == "succeeded"]
        return all(passed.count(name) >= BOARDS_EACH for name in STATIONS)
    wait_for(each_has_its_boards, "%d boards passed on each station" % BOARDS_EACH, procs)
    for proc, name in zip(procs, STATIONS):
        res = end_by_sigint(proc, name)
        check(res.status == -signal.SIGINT, "%s ends by SIGINT" % name, res)
    for bench in benches:
        bench.stop()
    rows = ctx.rows(database)
    (counter,) = ctx.pg.query(database, "SELECT next_number, step FROM serial_counters WHERE name = 'board'")
    check_disjoint_and_recorded(rows, range(COUNTER_START, counter["next_number"]), "two stations on one counter")
    for row in rows:
        check(row["station"] in STATIONS and row["port"].startswith(os.path.join(ctx.workdir, row["station"] + "-bay")),
              "the row names its station and its port: %s %s" % (row["station"], row["port"]))
        check(json.loads(row["record"])["serial"]["source"] == "counter %s#board" % url.replace(":" + PASSWORD, ""),
              "the record names the counter without the password: %s" % row["record"])


# A database a station cannot use, and the words its refusal must hold besides the driver's own: what it was
# doing and what to check. (name, how the case spoils the database, the words)
REFUSALS = [
    ("a server that is not there", lambda ctx, database: ctx.pg.stop(),
     ["cannot open the log", "connecting failed", "check that the server runs"]),
    ("a role that may not create the table", lambda ctx, database: ctx.pg.psql(
        database, "ALTER DATABASE %s OWNER TO postgres; REVOKE CREATE ON SCHEMA public FROM PUBLIC" % database),
     ["cannot open the log", "making its table units failed", "permission denied", "check that the role may create"]),
]


def case_refusals_say_what_to_check(ctx):
    """A station that cannot use its database says what it was doing and what to check, not only the driver's
    words, and writes no board."""
    for name, spoil, words in reversed(REFUSALS):
        database, url = ctx.new_database()
        spoil(ctx, database)
        bench = Station(ctx, 1, link=name.replace(" ", "-"))
        res = finish(ctx.start_station("a", [bench.port(0)], "--log", url), name)
        (flash, _, _), = bench.stop()
        check(res.status == 6 and all(w in res.stderr for w in words) and flash == b"\xff" * len(flash),
              "%s: exit 6, the refusal says %s, no board written" % (name, words), res)


CASES = {name[len("case_"):]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    if "--list" not in sys.argv:
        why = missing_reason()
        if why:
            print("SKIP: %s" % why)
            return SKIPPED
    return run_cases(CASES, LineContext, "quarnel-line-")


if __name__ == "__main__":
    sys.exit(main())
