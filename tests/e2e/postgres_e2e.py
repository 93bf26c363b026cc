#!/usr/bin/env python3
"""The PostgreSQL unit log end to end: quarnel-cli station --log postgresql://... against quarnel-devsim --count
and a real PostgreSQL server that each case starts for itself (tests/support/postgres_server.py).

Each case checks what a line of stations sharing one database relies on: one row per board with the record's
fields, the table made when missing and reused when present, a role that cannot write a board's row or a table
held locked refused before any board is written, a server that goes away or a lock taken while the station runs
leaving the bays written and every record in the spool until the next start commits it, a server that is not
there refusing before any board is written, --summary reading the table and the spool, and a password never
shown. Without the server's package every case reports SKIP (exit 77). Usage:

    postgres_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import subprocess
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from postgres_server import PostgresServer, free_port, missing_reason  # noqa: E402
from quarnel_e2e import RUN_LIMIT_S, Failure, check, json_report, run_cases  # noqa: E402
from skippassed_e2e import check_latest_record_decides  # noqa: E402
from station_e2e import EVENT_LIMIT_S, Context, Station, result  # noqa: E402

SKIPPED = 77
DATABASE = "factory"
# A login that must give its password over TCP; in a URL it is percent-encoded.
ROLE, PASSWORD = "line", "Zq@s3cret/9"
SECRETS = (PASSWORD, urllib.parse.quote(PASSWORD, safe=""), "s3cret")
SERIAL_AT = 0x3000  # a blank flash page of the test firmware


class PgContext(Context):
    """A station case's folder with a server of its own, its database made and a role with a password; the
    stations' spools go into the folder too."""

    def __init__(self, cli, devsim, workdir):
        super().__init__(cli, devsim, workdir)
        os.environ["XDG_STATE_HOME"] = os.path.join(workdir, "state")
        self.pg = PostgresServer()
        try:
            self.pg.create_role(ROLE, PASSWORD)
            self.pg.create_database(DATABASE, ROLE)
        except BaseException:
            self.pg.close()
            raise

    def close(self):
        # The station first: it may hold a connection the server's stop waits for.
        super().close()
        self.pg.close()

    def rows(self):
        return self.pg.query(DATABASE, "SELECT * FROM units ORDER BY id")

    def spools(self):
        """The records that wait in the stations' spools."""
        folder = os.path.join(self.workdir, "state", "quarnel")
        names = os.listdir(folder) if os.path.isdir(folder) else []
        out = []
        for name in names:
            with open(os.path.join(folder, name)) as f:
                out += [json.loads(line) for line in f if line.strip()]
        return out

    def wait_for_rows(self, count, proc):
        deadline = time.monotonic() + EVENT_LIMIT_S
        while time.monotonic() < deadline:
            if self.pg.has_table(DATABASE, "units"):
                rows = self.rows()
                if len(rows) >= count:
                    return rows
            if proc.poll() is not None:
                raise Failure("the station ended before %d row(s) (exit %s)\n%s" % (count, proc.returncode,
                                                                                  proc.stderr.read()[-4000:]))
            time.sleep(0.05)
        raise Failure("no %d row(s) within %d s" % (count, EVENT_LIMIT_S))


def check_unwritten(devices, what):
    for i, (flash, eeprom, state) in enumerate(devices):
        check(flash == b"\xff" * len(flash) and eeprom == b"\xff" * len(eeprom)
              and all(b["pages_programmed"] == 0 for b in state["boards"]),
              "%s: board %d was not written" % (what, i))


def check_no_password(texts, what):
    for text in texts:
        check(not any(secret in text for secret in SECRETS), "%s: the password is not shown: %s" % (what, text[-3000:]))


# ------------------------------------------------------------------ cases

def case_postgres_four_boards(ctx):
    """Four boards, four rows with the record's fields; the table is made by the first station and reused by the
    next one, whose role may only insert, read and update rows, and whose rows name the host; a role that may only
    insert rows cannot complete a board's row and is refused before any board; --summary reads the table."""
    check(not ctx.pg.has_table(DATABASE, "units"), "a fresh database has no units table")
    url = ctx.pg.url(DATABASE, ROLE, PASSWORD)
    st = Station(ctx, 4)
    counter = os.path.join(ctx.workdir, "serial.counter")
    res = ctx.run([st.port(i) for i in range(4)], "--log", url, "--station-name", "line 3", "--json",
                  "--serial", "0x%x:4" % SERIAL_AT, "--serial-counter", counter, "--serial-start", "500")
    st.stop()
    report = json_report(result(res))
    check(res.returncode == 0, "the station passes", res)
    rows = ctx.rows()
    check(len(rows) == 4, "a row per board: %d" % len(rows))
    by_port = {b["port"]: b for b in report["boards"]}
    check(sorted(r["port"] for r in rows) == sorted(by_port), "a row for each port: %s" % [r["port"] for r in rows])
    for row in rows:
        rec = by_port[row["port"]]
        check(json.loads(row["record"]) == rec, "the row's JSON is the board's record: %s" % row["record"])
        check(row["station"] == "line 3" and row["outcome"] == "succeeded" and row["exit_status"] == 0
              and row["flash_write"] == "OK" and row["eeprom_verify"] == "OK"
              and row["vendor_id"] == 0x5154 and row["serial_no"] == rec["identification"]["SerialNo"]
              and row["firmware_sha256"] == rec["firmware"]["sha256"] and row["firmware_size"] == rec["firmware"]["size"]
              and row["start_time"] == rec["start"] and row["end_time"] == rec["end"]
              and row["serial_number"] == rec["serial"]["number"] and row["serial_address"] == SERIAL_AT
              and row["serial_source"] == rec["serial"]["source"]
              and abs(row["elapsed_seconds"] - rec["elapsed_seconds"]) < 1e-6,
              "the columns hold the record's fields: %s" % row)
    check(sorted(r["serial_number"] for r in rows) == [500, 501, 502, 503], "each row has its board's number")

    ctx.pg.create_role("inserter", PASSWORD)
    ctx.pg.psql(DATABASE, 'GRANT INSERT ON units TO inserter; GRANT USAGE ON SEQUENCE units_id_seq TO inserter')
    st = Station(ctx, 2, link="inserter")
    res = ctx.run([st.port(0), st.port(1)], "--log", ctx.pg.url(DATABASE, "inserter", PASSWORD))
    check_unwritten(st.stop(), "a role that may only insert rows")
    check(res.returncode == 6 and "cannot open the log" in res.stderr and "permission denied" in res.stderr
          and len(ctx.rows()) == 4, "a role that may only insert rows is refused as the log is opened", res)
    ctx.pg.create_role("writer", PASSWORD)
    ctx.pg.psql(DATABASE, 'GRANT INSERT, SELECT, UPDATE ON units TO writer; '
                          'GRANT USAGE ON SEQUENCE units_id_seq TO writer')
    st = Station(ctx, 2, link="again")
    res = ctx.run([st.port(0), st.port(1)], "--log", ctx.pg.url(DATABASE, "writer", PASSWORD))
    st.stop()
    rows = ctx.rows()
    check(res.returncode == 0 and len(rows) == 6, "a second station adds its rows to the table", res)
    check([r["station"] for r in rows[4:]] == [os.uname().nodename] * 2,
          "without --station-name the rows name the host: %s" % [r["station"] for r in rows])
    check(rows[4]["serial_number"] is None and rows[4]["serial_source"] is None, "a board without a number has none")

    s = ctx.summary(url)
    check(s["boards"] == 6 and s["passed"] == 6 and s["failed"] == 0 and s["serial_numbers_spent"] == 4
          and s["outcomes"] == {"succeeded": 6}, "--summary reads the table: %s" % s)
    plain = subprocess.run([ctx.cli, "station", "--summary", url], capture_output=True, text=True,
                           timeout=RUN_LIMIT_S)
    check(plain.returncode == 0 and "boards: 6" in plain.stdout and "serial numbers spent: 4" in plain.stdout,
          "--summary prints the counts", plain)


def case_postgres_old_table_gets_the_release_columns(ctx):
    """A units table made before the release package's columns existed gets them when a station opens it (its
    owner's role adds them, under the lock the tables are made under); the old rows keep NULL there, as do the rows
    of a plain firmware file."""
    columns = [c for c in ("station TEXT, start_time TEXT, end_time TEXT, port TEXT, adapter_serial TEXT, "
                           "vendor_id INTEGER, model INTEGER, serial_no INTEGER, firmware_path TEXT, "
                           "firmware_size BIGINT, firmware_sha256 TEXT, flash_write TEXT, eeprom_write TEXT, "
                           "flash_verify TEXT, eeprom_verify TEXT, attempts BIGINT, retries BIGINT, "
                           "elapsed_seconds DOUBLE PRECISION, outcome TEXT, exit_status INTEGER, message TEXT, "
                           "message_id TEXT, serial_number BIGINT, serial_address BIGINT, serial_source TEXT, "
                           "record TEXT NOT NULL").split(", ")]
    ctx.pg.psql(DATABASE, "CREATE TABLE units (id BIGSERIAL PRIMARY KEY, %s); ALTER TABLE units OWNER TO %s; "
                          "INSERT INTO units (station, start_time, port, outcome, record) VALUES "
                          "('old', '2026-12-01T08:00:00.000Z', '/dev/ttyUSB0', 'succeeded', '{}')"
                % (", ".join(columns), ROLE))
    st = Station(ctx, 2)
    res = ctx.run([st.port(0), st.port(1)], "--log", ctx.pg.url(DATABASE, ROLE, PASSWORD))
    st.stop()
    check(res.returncode == 0, "the station writes into the old table", res)
    rows = ctx.rows()
    check(len(rows) == 3 and all("package_version" in r and "package_signer" in r for r in rows),
          "the table has the release package's columns: %s" % rows)
    check(all(r["package_version"] is None and r["package_signer"] is None for r in rows),
          "the old row and a plain file's rows hold NULL there: %s" % rows)
    check([r["outcome"] for r in rows[1:]] == ["succeeded"] * 2, "the boards' rows follow the old one")


def case_postgres_server_stops_mid_run(ctx):
    """The server quits (as a crash would) once the first board's row is committed, while the other boards are
    still being written: the bays go on and every board is written, its records wait in the spool (said as the
    station ends, without the password), --summary counts them from there once the server is back, and the next
    station commits them before its own: every board has its one whole row."""
    # Board 0 is quick; the others are not ready for eight seconds (their boot flag reads 0), which the tool waits.
    slow = [o for i in (1, 2, 3) for o in ("--device-option", "%d:--boot-flag-zero-ms 8000" % i)]
    st = Station(ctx, 4, *slow)
    url = ctx.pg.url(DATABASE, ROLE, PASSWORD)
    proc = ctx.start([st.port(i) for i in range(4)], "--log", url, "--json")
    ctx.wait_for_rows(1, proc)
    ctx.pg.stop("immediate")
    try:
        out, err = proc.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise Failure("the station did not end when its log went away")
    devices = st.stop()
    res = result(proc, out, err)
    report = json_report(res)
    check(proc.returncode == 0 and [b["outcome"] for b in report["boards"]] == ["succeeded"] * 4,
          "every board is written while the log is away", res)
    check(all(state["pages_programmed"] == 5 for _, _, state in devices), "each device holds one write")
    check(any("wait in the spool" in w for w in report["warnings"]), "the station says its records wait: %s"
          % report["warnings"])
    check_no_password([out, err], "a log that went away")
    check(len(ctx.spools()) >= 4, "the records wait in the spool: %d" % len(ctx.spools()))
    ctx.pg.start()
    s = ctx.summary(url)
    check(s["boards"] == 4 and s["passed"] == 4 and s["never_ended"] == 0,
          "--summary counts the spooled records with the rows: %s" % s)
    st = Station(ctx, 1, link="next")
    res = ctx.run([st.port(0)], "--log", url, "--json")
    st.stop()
    check(res.returncode == 0 and ctx.spools() == [], "the next station commits the spool", res)
    rows = ctx.rows()
    records = {b["record_id"]: b for b in report["boards"] + json_report(result(res))["boards"]}
    check(sorted(r["outcome"] for r in rows) == ["succeeded"] * 5 and len(rows) == 5,
          "a whole row per board: %s" % [r["outcome"] for r in rows])
    for row in rows:
        rec = json.loads(row["record"])
        check(rec == records[rec["record_id"]], "a row is its board's whole record: %s" % row)


def hold_the_table(ctx):
    holder = ctx.adopt(ctx.pg.session(DATABASE))
    holder.stdin.write("BEGIN;\nLOCK TABLE units IN ACCESS EXCLUSIVE MODE;\nSELECT 'held';\n")
    check(holder.stdout.readline().strip() == "held", "the other session holds the table")
    return holder


def release(holder):
    holder.stdin.write("ROLLBACK;\n")
    holder.stdin.close()
    holder.wait(timeout=RUN_LIMIT_S)


def case_postgres_table_held_by_a_lock(ctx):
    """A table that another session holds locked as the station opens its log: refused with exit 6 within the lock
    wait, before any board is written. Locked while the station runs (once the first board's row is in): the
    other bay keeps being served and both boards are written, their records wait in the spool, and once the lock
    is gone --summary counts them and the next station commits them."""
    url = ctx.pg.url(DATABASE, ROLE, PASSWORD)
    st = Station(ctx, 1)
    res = ctx.run([st.port(0)], "--log", url)
    st.stop()
    check(res.returncode == 0 and len(ctx.rows()) == 1, "a first station makes the table", res)

    holder = hold_the_table(ctx)
    st = Station(ctx, 2, link="held")
    res = ctx.run([st.port(0), st.port(1)], "--log", url, "--json")
    check_unwritten(st.stop(), "a held table")
    report = json_report(result(res))
    check(res.returncode == 6 and report["boards"] == [] and "cannot open the log" in report["message"]
          and "lock timeout" in report["message"], "a held table is refused before any board", res)
    release(holder)
    check(len(ctx.rows()) == 1, "and it left no row")

    # Board 1 is not ready for six seconds: it is being written while board 0's record waits.
    st = Station(ctx, 2, "--device-option", "1:--boot-flag-zero-ms 6000", link="mid")
    proc = ctx.start([st.port(0), st.port(1)], "--log", url, "--json")
    ctx.wait_for_rows(2, proc)
    holder = hold_the_table(ctx)
    try:
        out, err = proc.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise Failure("the station did not end while the table was held")
    devices = st.stop()
    report = json_report(result(proc, out, err))
    check(proc.returncode == 0 and [b["outcome"] for b in report["boards"]] == ["succeeded"] * 2,
          "both boards are written while the table is held", result(proc, out, err))
    check(all(state["pages_programmed"] == 5 for _, _, state in devices), "each device holds one write")
    check(any("wait in the spool" in w for w in report["warnings"]), "the station says its records wait: %s"
          % report["warnings"])
    release(holder)
    s = ctx.summary(url)
    check(s["boards"] == 3 and s["passed"] == 3 and s["never_ended"] == 0, "--summary counts the spool: %s" % s)
    st = Station(ctx, 1, link="free")
    res = ctx.run([st.port(0)], "--log", url)
    st.stop()
    rows = ctx.rows()
    check(res.returncode == 0 and len(rows) == 4 and all(r["outcome"] == "succeeded" for r in rows)
          and ctx.spools() == [], "the next station commits the spool and writes its row: %s"
          % [r["outcome"] for r in rows], res)


def case_postgres_not_there_at_start(ctx):
    """A server that does not answer, a database that does not exist, a wrong password or a URL that names no
    database: exit 6 with the reason before any board is touched, and never the password."""
    nothing = free_port()  # a loopback port where no server listens
    cases = [
        ("nothing listens", "postgresql://%s:%s@127.0.0.1:%d/%s" % (ROLE, SECRETS[1], nothing, DATABASE),
         "postgresql://%s@127.0.0.1:%d/%s" % (ROLE, nothing, DATABASE)),
        ("no such database", ctx.pg.url("nosuch", ROLE, PASSWORD), ctx.pg.url("nosuch", ROLE)),
        ("a wrong password", ctx.pg.url(DATABASE, ROLE, PASSWORD + "x"), ctx.pg.url(DATABASE, ROLE)),
        ("no database named", "postgresql://%s:%s@127.0.0.1:%d" % (ROLE, SECRETS[1], ctx.pg.port),
         "postgresql://%s@127.0.0.1:%d" % (ROLE, ctx.pg.port)),
    ]
    for what, url, shown in cases:
        st = Station(ctx, 2, link=what.replace(" ", "-"))
        res = ctx.run([st.port(0), st.port(1)], "--log", url, "--json")
        check_unwritten(st.stop(), what)
        report = json_report(result(res))
        check(res.returncode == 6 and report["exit_status"] == 6 and report["boards"] == [],
              "%s: exit 6 and no board" % what, res)
        check(("cannot open the log " + shown) in report["message"], "%s: the message names the log without its "
              "password: %s" % (what, report["message"]))
        check_no_password([res.stdout, res.stderr], what)
        summary = subprocess.run([ctx.cli, "station", "--summary", url], capture_output=True, text=True,
                                 timeout=RUN_LIMIT_S)
        check(summary.returncode == 2 and ("cannot read " + shown) in summary.stderr,
              "%s: --summary exits 2 with the reason" % what, summary)
        check_no_password([summary.stdout, summary.stderr], what + " (--summary)")
    check(not ctx.pg.has_table(DATABASE, "units"), "no table was made")


def case_postgres_password_outside_the_url(ctx):
    """A password from PGPASSWORD or a password file (~/.pgpass, or PGPASSFILE) logs in as one in the URL does,
    and none of them is shown in the report or the rows."""
    url = ctx.pg.url(DATABASE, ROLE)
    passfile = ctx.write("pgpass", "127.0.0.1:%d:%s:%s:%s\n" % (ctx.pg.port, DATABASE, ROLE, PASSWORD))
    os.chmod(passfile, 0o600)
    env = {k: v for k, v in os.environ.items() if not k.startswith("PG")}
    logins = [
        ("in the URL", ctx.pg.url(DATABASE, ROLE, PASSWORD), {}),
        ("PGPASSWORD", url, {"PGPASSWORD": PASSWORD}),
        ("a password file", url, {"PGPASSFILE": passfile}),
    ]
    for n, (what, target, extra) in enumerate(logins):
        st = Station(ctx, 1, link="bay%d-" % n)
        proc = subprocess.run(ctx.station_args([st.port(0)], "--log", target, "--json"), cwd=ctx.workdir,
                              capture_output=True, text=True, timeout=RUN_LIMIT_S, env=dict(env, **extra))
        st.stop()
        check(proc.returncode == 0, "a password %s logs in" % what, result(proc))
        check_no_password([proc.stdout, proc.stderr], what)
    st = Station(ctx, 1, link="nopassword")
    res = subprocess.run(ctx.station_args([st.port(0)], "--log", url), cwd=ctx.workdir, capture_output=True,
                         text=True, timeout=RUN_LIMIT_S, env=env)
    check_unwritten(st.stop(), "no password")
    check(res.returncode == 6 and "password" in res.stderr, "no password at all: exit 6 saying so", res)
    rows = ctx.rows()
    check(len(rows) == 3, "a row for each login: %d" % len(rows))
    check_no_password([r["record"] for r in rows], "the rows")
    s = ctx.summary(url, env=dict(env, PGPASSWORD=PASSWORD))
    check(s["boards"] == 3, "--summary logs in with PGPASSWORD too: %s" % s)


def case_postgres_skip_passed(ctx):
    """station --skip-passed against the shared database: boards whose rows say they passed with this firmware
    are left alone by the next station (no page programmed, no row claiming a pass), and a role that may not read
    the table is refused with exit 6 before it writes a board blind."""
    url = ctx.pg.url(DATABASE, ROLE, PASSWORD)
    st = Station(ctx, 2)
    ports = [st.port(0), st.port(1)]
    res = ctx.run(ports, "--log", url)
    check(res.returncode == 0 and len(ctx.rows()) == 2, "the first station writes both boards", res)
    res = ctx.run(ports, "--log", url, "--skip-passed", "--json")
    devices = st.stop()
    report = json_report(result(res))
    check(res.returncode == 0 and report["totals"]["already_written"] == 2 and report["totals"]["boards"] == 0,
          "a second station finds both passes: %s" % report["totals"], res)
    for i, (_, _, state) in enumerate(devices):
        check(state["pages_programmed"] == 5, "device %d was written once: %s" % (i, state))
    rows = ctx.rows()
    check([r["outcome"] for r in rows[2:]] == ["already_written"] * 2
          and all(json.loads(r["record"])["written_before"] in (rows[0]["start_time"], rows[1]["start_time"])
                  for r in rows[2:]), "the rows say already written: %s" % [r["outcome"] for r in rows])
    ctx.pg.create_role("writer", PASSWORD)
    ctx.pg.psql(DATABASE, 'GRANT INSERT ON units TO writer; GRANT USAGE ON SEQUENCE units_id_seq TO writer')
    st = Station(ctx, 1, link="writer")
    res = ctx.run([st.port(0)], "--log", ctx.pg.url(DATABASE, "writer", PASSWORD), "--skip-passed")
    check_unwritten(st.stop(), "a role that may not read")
    check(res.returncode == 6 and "cannot open the log" in res.stderr and "permission denied" in res.stderr,
          "a role that may only insert rows is refused: exit 6", res)
    check_no_password([res.stdout, res.stderr], "the look-up's refusal")


def case_postgres_latest_record_decides(ctx):
    """--skip-passed against the shared database takes a board as written only by its latest row, as the file logs
    do: each case's boards in a database of their own."""
    def log_of(name):
        ctx.pg.create_database(name, ROLE)
        return ctx.pg.url(name, ROLE, PASSWORD)
    check_latest_record_decides(ctx, log_of)


CASES = {name[len("case_"):]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    if "--list" not in sys.argv:
        why = missing_reason()
        if why:
            print("SKIP: %s" % why)
            return SKIPPED
    return run_cases(CASES, PgContext, "quarnel-postgres-")


if __name__ == "__main__":
    sys.exit(main())
