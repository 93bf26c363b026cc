"""A PostgreSQL server of its own for the tests and the benchmarks: Debian's postgresql-15 in a temporary folder.

The programs are not on PATH: they are found through the package's file list (dpkg -L). initdb and postgres refuse
to run as root, so as root the server runs as the package's `postgres` user (runuser), which owns the folder; as
anyone else it runs as that user. It listens on a free loopback port and on a socket in its folder, and is always
stopped by stop() (or by leaving the `with` block), also when a case fails: no server outlives its user.

    with PostgresServer() as pg:          # or PostgresServer.find() is None: not installed
        pg.create_database("units")
        url = pg.url("units")             # postgresql://postgres@127.0.0.1:PORT/units
        pg.query("units", "SELECT count(*) FROM units")
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.parse

PACKAGES = ("postgresql-15", "postgresql-client-15")
PROGRAMS = ("initdb", "pg_ctl", "postgres", "psql")
START_LIMIT_S = 120  # a loaded two-core machine, an initdb that syncs its files
SUPERUSER = "postgres"
# The superuser needs no password; every other role logs in over TCP with its password, so that a password
# given by URL, PGPASSWORD or ~/.pgpass is really asked for.
HBA = ("local all all trust\n"
       "host all %s 127.0.0.1/32 trust\n"
       "host all all 127.0.0.1/32 scram-sha-256\n" % SUPERUSER)


class ServerError(Exception):
    pass


def find_programs():
    """{name: path} of the server's programs, from the packages' file lists; None when the package is missing."""
    found = {}
    for package in PACKAGES:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        if listed.returncode != 0:
            continue
        for path in listed.stdout.split("\n"):
            name = os.path.basename(path)
            if name in PROGRAMS and "/bin/" in path and os.access(path, os.X_OK):
                found.setdefault(name, path)
    return found if all(p in found for p in PROGRAMS) else None


def missing_reason():
    """Why no server can be started here, or None when one can."""
    if find_programs() is None:
        return "PostgreSQL 15 is not installed (apt-get install postgresql-15; scripts/install-deps.sh does)"
    if os.geteuid() == 0 and subprocess.run(["runuser", "-u", SUPERUSER, "--", "true"],
                                            capture_output=True).returncode != 0:
        return "running as root and runuser cannot switch to the user %s" % SUPERUSER
    return None


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def process_alive(pid):
    """Whether pid is a running process (a zombie that nobody reaped is not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


class PostgresServer:
    def __init__(self):
        self.programs = find_programs()
        if self.programs is None:
            raise ServerError(missing_reason())
        self.as_root = os.geteuid() == 0
        self.prefix = ["runuser", "-u", SUPERUSER, "--"] if self.as_root else []
        # Not under the case's folder: that one is closed to other users. Short, for the socket's path.
        self.folder = tempfile.mkdtemp(prefix="quarnel-pg-")
        self.data = os.path.join(self.folder, "data")
        self.logfile = os.path.join(self.folder, "server.log")
        self.port = None
        self.pid = None
        self.guard = None
        try:
            if self.as_root:
                shutil.chown(self.folder, SUPERUSER, SUPERUSER)
            self._run("initdb", "-D", self.data, "-U", SUPERUSER, "-A", "trust", "-E", "UTF8", "--no-sync")
            with open(os.path.join(self.data, "pg_hba.conf"), "w") as f:
                f.write(HBA)
            self.start()
            self.guard = self._start_guard()
        except BaseException:
            self.stop()
            self._remove()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _run(self, program, *args, check=True):
        proc = subprocess.run([*self.prefix, self.programs[program], *args], cwd=self.folder, capture_output=True,
                              text=True, timeout=START_LIMIT_S)
        if check and proc.returncode != 0:
            raise ServerError("%s %s failed (exit %d): %s%s" % (program, " ".join(args), proc.returncode,
                                                              proc.stderr[-2000:], self.server_log()))
        return proc

    def server_log(self):
        try:
            with open(self.logfile) as f:
                return "\nserver log:\n" + f.read()[-3000:]
        except OSError:
            return ""

    def start(self):
        """Starts the server (again, on the same port once it has one) and waits until it takes connections:
        pg_ctl -w watches the server's own state file for that."""
        first = self.port is None
        for attempt in range(5):
            if first:
                self.port = free_port()
            options = "-p %d -k %s -c listen_addresses=127.0.0.1" % (self.port, self.folder)
            proc = self._run("pg_ctl", "start", "-w", "-t", str(START_LIMIT_S), "-D", self.data, "-l", self.logfile,
                             "-o", options, check=False)
            self.pid = self._postmaster_pid()
            if proc.returncode == 0 and self.pid is not None:
                return
            # Another process may have taken the free port meanwhile: try another.
            self.stop()
            if not first:
                break
        raise ServerError("the server did not start on port %d: %s%s" % (self.port, proc.stderr[-2000:],
                                                                         self.server_log()))

    def _start_guard(self):
        """A watcher that stops the server should this process end without stop(), killed by a signal or a time
        limit: the server runs detached and would outlive it. It looks once a second, as a last resort only, and
        removes the folder after it."""
        script = "while [ -d /proc/%d ]; do sleep 1; done; %s stop -m immediate -D %s; rm -rf %s" % (
            os.getpid(), self.programs["pg_ctl"], self.data, self.folder)
        # setpriv execs the shell itself (runuser would stay its parent), so that close() can end it by its pid.
        prefix = ["setpriv", "--reuid=" + SUPERUSER, "--regid=" + SUPERUSER, "--clear-groups"] if self.as_root else []
        return subprocess.Popen([*prefix, "sh", "-c", script], cwd=self.folder, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def _postmaster_pid(self):
        try:
            with open(os.path.join(self.data, "postmaster.pid")) as f:
                return int(f.readline())
        except (OSError, ValueError):
            return None

    def stop(self, mode="fast"):
        """Stops the server: "fast" ends the connections and shuts down cleanly, "immediate" quits at once as a
        crash would (the next start replays the WAL). Waits until the process is gone; kills it if it stays."""
        pid = self.pid if self.pid is not None else self._postmaster_pid()
        if pid is None:
            return
        if process_alive(pid):
            self._run("pg_ctl", "stop", "-w", "-t", str(START_LIMIT_S), "-m", mode, "-D", self.data, check=False)
        deadline = time.monotonic() + START_LIMIT_S
        while process_alive(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if process_alive(pid):
            os.kill(pid, signal.SIGKILL)
            while process_alive(pid):
                time.sleep(0.05)
        self.pid = None

    def running(self):
        return self.pid is not None and process_alive(self.pid)

    def close(self):
        """Stops the server and removes its folder."""
        self.stop()
        if self.guard is not None:
            self.guard.kill()
            self.guard.wait()
            self.guard = None
        self._remove()

    def _remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def url(self, database, user=SUPERUSER, password=None):
        login = user if password is None else "%s:%s" % (user, urllib.parse.quote(password, safe=""))
        return "postgresql://%s@127.0.0.1:%d/%s" % (login, self.port, database)

    def psql(self, database, sql):
        """Runs sql as the superuser over the folder's socket; returns psql's unaligned output."""
        proc = subprocess.run([self.programs["psql"], "-X", "-v", "ON_ERROR_STOP=1", "-A", "-t", "-q",
                               "-h", self.folder, "-p", str(self.port), "-U", SUPERUSER, "-d", database, "-c", sql],
                              capture_output=True, text=True, timeout=START_LIMIT_S)
        if proc.returncode != 0:
            raise ServerError("psql: %s failed: %s" % (sql, proc.stderr[-2000:]))
        return proc.stdout

    def session(self, database):
        """An open psql session as the superuser: write statements to its stdin, read their output from its
        stdout; closing stdin ends it."""
        return subprocess.Popen([self.programs["psql"], "-X", "-A", "-t", "-q", "-h", self.folder, "-p", str(self.port),
                                 "-U", SUPERUSER, "-d", database], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, bufsize=1)

    def create_database(self, name, owner=SUPERUSER):
        self.psql("postgres", 'CREATE DATABASE "%s" OWNER "%s"' % (name, owner))

    def create_role(self, name, password):
        self.psql("postgres", "CREATE ROLE \"%s\" LOGIN PASSWORD '%s'" % (name, password))

    def query(self, database, sql):
        """The rows of a SELECT as a list of dicts (through the server's JSON: numbers stay numbers)."""
        out = self.psql(database, "SELECT coalesce(json_agg(q), '[]') FROM (%s) q" % sql).strip()
        return json.loads(out)

    def has_table(self, database, table):
        return self.psql(database, "SELECT to_regclass('public.%s') IS NOT NULL" % table).strip() == "t"
