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
    check_summary_equals_rows(ctx, url, rows)


def summary(ctx, url, *options):
    proc = subprocess.run([ctx.cli, "--json", "station", "--summary", url, *options], cwd=ctx.workdir,
                          env=ctx.machine("reader"), capture_output=True, text=True, timeout=RUN_LIMIT_S)
    return json_report(result(proc))


def check_summary_equals_rows(ctx, url, rows):
    """station --summary of the database: its totals, and each station's, are those of the rows; a period
    before the first board holds none of them, one around them all of them."""
    def figures(of):
        failed = [r for r in of if r["outcome"] != "succeeded"]
        return {"boards": len(of), "passed": len(of) - len(failed), "failed": len(failed),
                "serial_numbers_spent": len(numbers_in(of)),
                "never_ended": len([r for r in of if r["outcome"] is None])}
    s = summary(ctx, url)
    check({k: s[k] for k in figures(rows)} == figures(rows), "the summary's totals are the rows': %s %s"
          % ({k: s[k] for k in figures(rows)}, figures(rows)))
    names = sorted({r["station"] for r in rows})
    check(sorted(s["stations"]) == names, "the summary names each station: %s" % sorted(s["stations"]))
    for name in names:
        mine = [r for r in rows if r["station"] == name]
        got = {k: s["stations"][name][k] for k in figures(mine)}
        check(got == figures(mine), "%s: the summary's figures are its rows': %s %s" % (name, got, figures(mine)))
        check(s["stations"][name]["boards_per_hour"] > 0 and s["stations"][name]["mean_seconds"] > 0,
              "%s: boards per hour and the mean time: %s" % (name, s["stations"][name]))
    check(sum(s["failure_reasons"].values()) == s["failed"], "the failure reasons count every failed board: %s" % s)
    starts = sorted(r["start_time"] for r in rows)
    before = summary(ctx, url, "--until", "2000-01-01")
    check(before["boards"] == 0 and before["stations"] == {}, "a period before the boards holds none: %s" % before)
    around = summary(ctx, url, "--since", starts[0], "--until", "2999-12-31")
    check(around["boards"] == s["boards"], "a period from the first start holds every board: %s" % around)
    after = summary(ctx, url, "--since", starts[-1].replace("Z", "") + "+00:00")
    check(after["boards"] == starts.count(starts[-1]), "a period from the last start holds that board alone: %s"
          % after)


def case_station_killed_mid_board(ctx):
    """Two stations on one counter with boards that take a real line's time; one is killed with SIGKILL while
    its boards are being written and started again on its machine, which commits what its spool holds: no
    number is given twice, each one the counter gave is in a record, and the killed boards are records begun
    and never ended."""
    database, url = ctx.new_database()
    serial = ("--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", url, "--serial-start", str(COUNTER_START))
    benches = [Station(ctx, 2, line_timing=True, link=name + "-bay") for name in STATIONS]
    ports = [[bench.port(0), bench.port(1)] for bench in benches]
    procs = [ctx.start_station(name, p, "--loop", "--log", url, *serial) for name, p in zip(STATIONS, ports)]

    def begun_on(name):
        """Boards of the station begun and not ended, once its rows show them."""
        if not ctx.pg.has_table(database, "units"):
            return None
        return [r for r in ctx.rows(database) if r["station"] == name and r["outcome"] is None] or None
    wait_for(lambda: begun_on(STATIONS[0]), "a board being written on %s" % STATIONS[0], procs)
    procs[0].kill()
    procs[0].wait(timeout=RUN_LIMIT_S)
    benches[0].stop()
    # The other station goes on meanwhile, then ends.
    res = end_by_sigint(procs[1], STATIONS[1])
    check(res.status == -signal.SIGINT, "%s ends by SIGINT" % STATIONS[1], res)
    benches[1].stop()
    again = Station(ctx, 1, link="again-bay")
    res = finish(ctx.start_station(STATIONS[0], [again.port(0)], "--log", url, *serial), "the station started again")
    again.stop()
    check(res.status == 0, "the killed station starts again and writes its board", res)
    rows = ctx.rows(database)
    (counter,) = ctx.pg.query(database, "SELECT next_number FROM serial_counters WHERE name = 'serial'")
    check_disjoint_and_recorded(rows, range(COUNTER_START, counter["next_number"]), "a station killed mid-board")
    never_ended = [r for r in rows if r["station"] == STATIONS[0] and r["outcome"] is None]
    check(never_ended, "the boards the kill cut are records begun and never ended: %s"
          % [(r["port"], r["outcome"]) for r in rows])
    check_summary_equals_rows(ctx, url, rows)


LIST_SIZE = 12


def case_two_stations_share_a_list(ctx):
    """A list loaded once into the database (loaded again, it is refused whole), then taken from by two
    stations at once: the numbers given are disjoint, each given one is in a record, and the list's rows say
    which are given."""
    database, url = ctx.new_database()
    numbers = [0x0050C2000000 + 7 * i for i in range(LIST_SIZE)]
    path = ctx.write("macs.txt", "# labels\n" + "".join("0x%x\n" % n for n in numbers))
    target = url + "#mac"
    loaded = subprocess.run([ctx.cli, "serials", "import", path, "--serial-list", target], capture_output=True,
                            text=True, timeout=RUN_LIMIT_S)
    check(loaded.returncode == 0 and "loaded %d numbers" % LIST_SIZE in loaded.stdout, "the list loads",
          result(loaded))
    ctx.write("more.txt", "0x%x\n0x%x\n" % (numbers[-1] + 1, numbers[3]))
    again = subprocess.run([ctx.cli, "serials", "import", "more.txt", "--serial-list", target], cwd=ctx.workdir,
                           capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(again.returncode == 3 and str(numbers[3]) in again.stderr and "nothing was loaded" in again.stderr,
          "a list that holds a number already is refused whole", result(again))
    check(len(ctx.pg.query(database, "SELECT number FROM serial_lists")) == LIST_SIZE, "nothing more was loaded")
    serial = ("--serial", "0x%x:6:be" % SERIAL_AT, "--serial-list", target)
    benches = [Station(ctx, 4, link=name + "-bay") for name in STATIONS]
    procs = [ctx.start_station(name, [bench.port(i) for i in range(4)], "--log", url, "--json", *serial)
             for name, bench in zip(STATIONS, benches)]
    results = [finish(proc, name) for proc, name in zip(procs, STATIONS)]
    for bench in benches:
        bench.stop()
    for name, res in zip(STATIONS, results):
        report = json_report(res)
        check(res.status == 0 and report["totals"]["passed"] == 4, "%s writes its four boards" % name, res)
    given = [r["number"] for r in ctx.pg.query(database, "SELECT number FROM serial_lists WHERE given_at IS NOT NULL")]
    check(len(given) == 8 and set(given) <= set(numbers), "eight numbers of the list are given: %s" % given)
    check_disjoint_and_recorded(ctx.rows(database), given, "two stations on one list")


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
