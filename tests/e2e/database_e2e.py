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

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_e2e import RUN_LIMIT_S, check, json_report, run_cases  # noqa: E402
from station_e2e import Context, Station, disk_full_after, result  # noqa: E402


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


CASES = {
    "sqlite_four_boards": case_sqlite_four_boards,
    "sqlite_that_cannot_be_written": case_sqlite_that_cannot_be_written,
}


def main():
    return run_cases(CASES, Context, "quarnel-database-")


if __name__ == "__main__":
    sys.exit(main())
