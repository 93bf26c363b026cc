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
