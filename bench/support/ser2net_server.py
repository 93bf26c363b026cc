"""ser2net, Debian's serial device server, in front of terminals for the
benchmarks: one RFC 2217 (Telnet) accepter per terminal on a loopback port of
its own, started and stopped by process id."""

import os
import shutil
import socket
import subprocess
import time

SERVER_LIMIT_S = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether the kernel has a socket listening on `port`; a test connection would set a Telnet port's line."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                return True
    return False


def start(workdir, ttys, tag):
    """ser2net's RFC 2217 accepter on 127.0.0.1 in front of each of `ttys`: (process, URLs). Each line starts at
    9600 8N1, so a run works only when the tool's line settings reach it; kickolduser lets the next connection
    take a port over from one the server is still closing."""
    exe = shutil.which("ser2net")
    if not exe:
        raise RuntimeError("ser2net is missing (scripts/install-deps.sh installs it)")
    ports = [free_port() for _ in ttys]
    lines = ["%YAML 1.1", "---"]
    for i, (port, tty) in enumerate(zip(ports, ttys)):
        lines += ["connection: &bay%d" % i, "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d" % port,
                  "  connector: serialdev,%s,9600n81,local" % tty, "  options:", "    kickolduser: true"]
    config = os.path.join(workdir, "ser2net-%s.yaml" % tag)
    with open(config, "w") as f:
        f.write("\n".join(lines) + "\n")
    proc = subprocess.Popen([exe, "-n", "-u", "-c", config, "-P", os.path.join(workdir, "ser2net-%s.pid" % tag)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + SERVER_LIMIT_S
    while time.monotonic() < deadline and proc.poll() is None:
        if all(listening(p) for p in ports):
            return proc, ["rfc2217://127.0.0.1:%d" % p for p in ports]
        time.sleep(0.05)
    stop(proc)
    raise RuntimeError("ser2net did not listen on 127.0.0.1 ports %s" % ports)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
    proc.wait(timeout=SERVER_LIMIT_S)
