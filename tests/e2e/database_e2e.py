#!/usr/bin/env python3
"""Database unit logs end to end: quarnel-cli station --log FILE.sqlite against quarnel-devsim --count.

Each case checks what a factory's queries rely on: one row per board in the `units` table with the record's
fields and its whole JSON, the station's name, WAL mode, --summary reading the table, and a database that cannot
be written stopping the station with exit 6 without losing a committed row. Usage:

    database_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import json
import os
import sqlite3
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_e2e import RUN_LIMIT_S, check, json_report, run_cases  # noqa: E402
from station_e2e import EVENT_LIMIT_S, Context, Station, disk_full_after, result  # noqa: E402


def rows(path):
    db = sqlite3.connect(path)
    db.row_factory = sqlite3.Row
    try:
        return [dict(r) for r in db.execute("SELECT * FROM units ORDER BY id")]
    finally:
        db.close()


def case_sqlite_four_boards(ctx):
    """Four boards, four rows: the columns say what the record says, the JSON beside them is the record, the rows
    name the station, the file is in WAL mode, a second station appends, and --summary reads the table."""
    for name in ("units.sqlite", "units.db"):
        path = os.path.join(ctx.workdir, name)
        st = Station(ctx, 4, link=name + "-bay")
        ports = [st.port(i) for i in range(4)]
        res = ctx.run(ports, "--log", path, "--station-name", "line 3", "--json", "--serial", "0x3000:4",
                      "--serial-counter", os.path.join(ctx.workdir, name + ".counter"), "--serial-start", "77")
        st.stop()
        report = json_report(result(res))
        check(res.returncode == 0, "%s: the station passes" % name, res)
        table = rows(path)
        check(len(table) == 4, "%s: a row per board: %d" % (name, len(table)))
        by_port = {b["port"]: b for b in report["boards"]}
        for row in table:
            rec = json.loads(row["record"])
            check(rec == by_port[row["port"]], "%s: the row's JSON is the board's record" % name)
            check(row["station"] == "line 3" and row["outcome"] == "succeeded" and row["exit_status"] == 0
                  and row["flash_write"] == "OK" and row["eeprom_verify"] == "OK"
                  and row["vendor_id"] == 0x5154 and row["serial_no"] == rec["identification"]["SerialNo"]
                  and row["firmware_sha256"] == rec["firmware"]["sha256"] and row["start_time"] == rec["start"]
                  and row["serial_number"] == rec["serial"]["number"] and row["serial_address"] == 0x3000,
                  "%s: the columns hold the record's fields: %s" % (name, row))
        check(sorted(r["serial_number"] for r in table) == [77, 78, 79, 80], "%s: the numbers are in the rows" % name)
        db = sqlite3.connect(path)
        mode = db.execute("PRAGMA journal_mode").fetchone()[0]
        db.close()
        check(mode == "wal", "%s: the log is in WAL mode, not %s" % (name, mode))
    st = Station(ctx, 2, link="again")
    res = ctx.run([st.port(0), st.port(1)], "--log", path)
    st.stop()
    check(res.returncode == 0 and len(rows(path)) == 6, "a second station appends its rows", res)
    check(rows(path)[-1]["station"] == os.uname().nodename, "without --station-name the rows name the host")
    s = ctx.summary(path)
    check(s["boards"] == 6 and s["passed"] == 6 and s["serial_numbers_spent"] == 4 and s["outcomes"]["succeeded"] == 6,
          "--summary reads the table: %s" % s)


def case_sqlite_that_cannot_be_written(ctx):
    """A database log that cannot be opened, or that fills up, stops the station with exit 6; the rows committed
    before stay, and the next station appends to them."""
    st = Station(ctx, 2)
    ports = [st.port(0), st.port(1)]
    res = ctx.run(ports, "--log", os.path.join(ctx.workdir, "no such folder", "units.sqlite"))
    check(res.returncode == 6 and "cannot open the log" in res.stderr, "an unopenable database: exit 6", res)
    not_a_database = ctx.write("text.db", "this is no database\n" * 100)
    res = ctx.run(ports, "--log", not_a_database)
    check(res.returncode == 6 and "text.db" in res.stderr, "a file that is no database: exit 6", res)
    with open(not_a_database) as f:
        check(f.read() == "this is no database\n" * 100, "and the file is left as it was")

    path = os.path.join(ctx.workdir, "units.sqlite")
    res = ctx.run(ports, "--log", path)
    check(res.returncode == 0 and len(rows(path)) == 2, "two boards logged", res)
    before = rows(path)
    # No room for the write-ahead log's files: the database cannot take a row.
    res = ctx.run(ports, "--log", path, "--json", preexec_fn=disk_full_after(4096))
    report = json_report(result(res))
    check(res.returncode == 6 and "the log " + path in report["message"], "a full disk stops with 6", res)
    check(rows(path) == before, "the committed rows are all there, nothing half written")
    res = ctx.run(ports, "--log", path)
    st.stop()
    check(res.returncode == 0 and len(rows(path)) == 4, "the next station appends", res)
    s = ctx.summary(path)
    check(s["boards"] == 4, "the summary counts every row: %s" % s)
    res = subprocess.run([ctx.cli, "station", "--summary", os.path.join(ctx.workdir, "missing.sqlite")],
                         capture_output=True, text=True, timeout=RUN_LIMIT_S)
    check(res.returncode == 2 and not os.path.exists(os.path.join(ctx.workdir, "missing.sqlite")),
          "--summary of a missing database is exit 2 and makes none", res)


def hold(path):
    """Another writer's open transaction on the database: it holds the write lock until rollback."""
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("BEGIN IMMEDIATE")
    return db


def case_sqlite_refused_before_any_board(ctx):
    """A units table of another shape, or a database another writer holds, is refused as the station opens its log:
    exit 6 with the reason, before any board is written, and the file is left as it was."""
    other_shape = os.path.join(ctx.workdir, "other.sqlite")
    db = sqlite3.connect(other_shape)
    db.execute("CREATE TABLE units (id INTEGER PRIMARY KEY, serial TEXT, passed INTEGER)")
    db.commit()
    db.close()
    held = os.path.join(ctx.workdir, "held.sqlite")
    st = Station(ctx, 1, link="first")
    check(ctx.run([st.port(0)], "--log", held).returncode == 0, "a first station makes the table")
    st.stop()
    holder = hold(held)
    cases = [("a table of another shape", other_shape, "no column named"),
             ("a database another writer holds", held, "locked")]
    for what, path, reason in cases:
        before = rows(path) if what != "a database another writer holds" else None
        st = Station(ctx, 2, link=what.replace(" ", "-"))
        res = ctx.run([st.port(0), st.port(1)], "--log", path, "--json")
        devices = st.stop()
        report = json_report(result(res))
        check(res.returncode == 6 and report["boards"] == [] and "cannot open the log " + path in report["message"]
              and reason in report["message"], "%s: exit 6 before any board" % what, res)
        check(all(state["pages_programmed"] == 0 for _, _, state in devices), "%s: no board was written" % what)
        if before is not None:
            check(rows(path) == before, "%s: the table is left as it was" % what)
    holder.rollback()
    holder.close()
    check(len(rows(held)) == 1 and not os.path.exists(held + ".spool"), "the held database has its one row")


def case_sqlite_held_while_the_station_runs(ctx):
    """Another writer takes the database once the first board's row is in: the other bay is written all the same,
    the records wait in the spool beside the log (said as the station ends, exit 0), --summary counts them from
    there, and the next station commits them first: one whole row per board, the spool gone."""
    path = os.path.join(ctx.workdir, "units.sqlite")
    st = Station(ctx, 2, "--device-option", "1:--boot-flag-zero-ms 6000")
    proc = ctx.start([st.port(0), st.port(1)], "--log", path, "--json")
    deadline = time.monotonic() + EVENT_LIMIT_S
    while not (os.path.exists(path) and table_rows(path) >= 1):
        check(time.monotonic() < deadline and proc.poll() is None, "the first board's row is written")
        time.sleep(0.05)
    holder = hold(path)
    out, err = proc.communicate(timeout=RUN_LIMIT_S)
    devices = st.stop()
    report = json_report(result(proc, out, err))
    check(proc.returncode == 0 and [b["outcome"] for b in report["boards"]] == ["succeeded"] * 2,
          "both boards are written while the database is held", result(proc, out, err))
    check(all(state["pages_programmed"] == 5 for _, _, state in devices), "each device holds one write")
    check(any("wait in the spool " + path + ".spool" in w for w in report["warnings"]),
          "the station says where its records wait: %s" % report["warnings"])
    s = ctx.summary(path)
    check(s["boards"] == 2 and s["passed"] == 2 and s["never_ended"] == 0, "--summary counts the spool: %s" % s)
    holder.rollback()
    holder.close()
    st = Station(ctx, 1, link="next")
    res = ctx.run([st.port(0)], "--log", path, "--json")
    st.stop()
    table = rows(path)
    check(res.returncode == 0 and [r["outcome"] for r in table] == ["succeeded"] * 3
          and not os.path.exists(path + ".spool"), "the next station commits the spool first: %s"
          % [r["outcome"] for r in table], res)
    records = {b["record_id"]: b for b in report["boards"] + json_report(result(res))["boards"]}
    for row in table:
        rec = json.loads(row["record"])
        check(rec == records[rec["record_id"]], "a row is its board's whole record: %s" % row)


def table_rows(path):
    try:
        return len(rows(path))
    except sqlite3.Error:
        return 0


CASES = {
    "sqlite_four_boards": case_sqlite_four_boards,
    "sqlite_that_cannot_be_written": case_sqlite_that_cannot_be_written,
    "sqlite_refused_before_any_board": case_sqlite_refused_before_any_board,
    "sqlite_held_while_the_station_runs": case_sqlite_held_while_the_station_runs,
}


def main():
    return run_cases(CASES, Context, "quarnel-database-")


if __name__ == "__main__":
    sys.exit(main())
