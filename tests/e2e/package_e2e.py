#!/usr/bin/env python3
"""Release packages end to end: keys made with the openssl command, packages made, verified and inspected by the
real quarnel-cli, bad packages crafted with Python's zipfile, and flash, verify and station writing a package into
quarnel-devsim devices (or refusing it before any page). Usage:

    package_e2e.py --cli PATH --devsim PATH CASE [CASE ...]   (or "all")
"""

import hashlib
import json
import os
import sqlite3
import stat
import struct
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarnel_e2e import (EEPROM_PAGE, EEPROM_PAGES, FLASH_PAGE, FLASH_PAGES, Context as BaseContext,  # noqa: E402
                         check, json_report, run_cases, run_cli)
from station_e2e import PAGES_PER_BOARD, Station, firmware  # noqa: E402

MANIFEST_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "cli",
                               "manifest.schema.json")
ERASED_FLASH = b"\xff" * (FLASH_PAGE * FLASH_PAGES)
PACKAGE_REFUSED = 7


def openssl(*args, stdin=None):
    proc = subprocess.run(["openssl", *args], input=stdin, capture_output=True, timeout=60)
    check(proc.returncode == 0, "openssl %s: %s" % (" ".join(args), proc.stderr.decode(errors="replace")))
    return proc.stdout


class Context(BaseContext):
    """A case's folder: the firmware, the profile, a release key pair and a second, untrusted one, and an empty
    trusted-keys folder (QUARNEL_TRUSTED_KEYS) so that the machine's own trusts nothing here."""

    dumps_required = True

    def __init__(self, cli, devsim, workdir):
        records, self.flash_image, self.eeprom_image = firmware()
        super().__init__(cli, devsim, workdir, records)
        self.key, self.pub = self.keypair("release")
        self.other_key, self.other_pub = self.keypair("other")
        self.trusted_folder = os.path.join(workdir, "trusted-keys")
        os.mkdir(self.trusted_folder)
        os.environ["QUARNEL_TRUSTED_KEYS"] = self.trusted_folder

    def keypair(self, name):
        key, pub = os.path.join(self.workdir, name + ".pem"), os.path.join(self.workdir, name + ".pub.pem")
        openssl("genpkey", "-algorithm", "ed25519", "-out", key)
        os.chmod(key, 0o600)
        openssl("pkey", "-in", key, "-pubout", "-out", pub)
        return key, pub

    def cli_run(self, *args):
        return run_cli(self.cli, list(args), self.workdir)

    def create(self, out="fw.qpkg", *options, firmware_file=None, key=None, profile="setup.ini"):
        return self.cli_run("package", "create", firmware_file or self.hex, "--profile", profile,
                            "--firmware-version", "1.4.2", "--key", key or self.key, "-o",
                            os.path.join(self.workdir, out), *options)

    def package(self, out="fw.qpkg", **kwargs):
        res = self.create(out, **kwargs)
        check(res.status == 0, "package create makes %s" % out, res)
        return os.path.join(self.workdir, out)

    def sign(self, manifest_bytes, key=None):
        """The raw Ed25519 signature openssl makes of the bytes, as a release engineer could by hand."""
        path = os.path.join(self.workdir, "to-sign")
        with open(path, "wb") as f:
            f.write(manifest_bytes)
        return openssl("pkeyutl", "-sign", "-rawin", "-inkey", key or self.key, "-in", path)

    def flash_package(self, port, package, *options):
        return self.cli_run("--port", port, "--quiet", "--timeout", "240", *options, "flash", package)


def fingerprint(pub):
    return hashlib.sha256(openssl("pkey", "-pubin", "-in", pub, "-outform", "DER")).hexdigest()


def entries(package):
    with zipfile.ZipFile(package) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]


def write_zip(path, items):
    """items: (name, bytes) or (ZipInfo, bytes), in order; duplicates are allowed (zipfile warns)."""
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in items:
                z.writestr(name, data)
    return path


def understated(path, name, data, stated):
    """A zip whose entry `name` inflates to all of `data` but whose headers say `stated` bytes: a zip bomb."""
    write_zip(path, [(name, data)])
    with open(path, "rb") as f:
        raw = bytearray(f.read())
    real = struct.pack("<I", len(data))
    # The uncompressed size in the local header (offset 22) and the central directory entry (offset 24).
    local = raw.find(b"PK\x03\x04")
    central = raw.find(b"PK\x01\x02")
    check(raw[local + 22:local + 26] == real and raw[central + 24:central + 28] == real, "the zip's sizes are where known")
    raw[local + 22:local + 26] = struct.pack("<I", stated)
    raw[central + 24:central + 28] = struct.pack("<I", stated)
    with open(path, "wb") as f:
        f.write(raw)
    return path


def case_create_verify_inspect(ctx):
    """A package made from a key made by openssl holds the firmware as it is, a manifest that follows its schema and
    names the profile's product, and a signature openssl itself accepts; verify and inspect say so, with --json; a
    private key open to others is refused and nothing is written."""
    import jsonschema
    os.chmod(ctx.key, 0o644)
    res = ctx.create("open.qpkg")
    check(res.status == 2 and "chmod 600" in res.stderr and "mode 0644" in res.stderr,
          "a private key others may read is refused", res)
    check(not os.path.exists(os.path.join(ctx.workdir, "open.qpkg")), "nothing is written with an open key")
    os.chmod(ctx.key, 0o600)
    package = ctx.package(out="fw.qpkg")
    items = entries(package)
    check([n for n, _ in items] == ["manifest.json", "manifest.sig", "firmware.hex"],
          "the zip holds the manifest, the signature and the firmware: %s" % [n for n, _ in items])
    with open(ctx.hex, "rb") as f:
        firmware_bytes = f.read()
    check(items[2][1] == firmware_bytes, "the firmware is in the package as it is")
    manifest = json.loads(items[0][1])
    with open(MANIFEST_SCHEMA) as f:
        jsonschema.validate(manifest, json.load(f), cls=jsonschema.Draft202012Validator)
    check(manifest["format_version"] == 1 and manifest["version"] == "1.4.2"
          and manifest["product"] == {"VendorId": {"value": 0x5154, "mask": 0xFFFF}}
          and manifest["firmware"] == {"name": "firmware.hex", "format": "hex", "size": len(firmware_bytes),
                                       "sha256": hashlib.sha256(firmware_bytes).hexdigest()}
          and manifest["signer"] == fingerprint(ctx.pub), "the manifest says what the package is: %s" % manifest)
    sig = os.path.join(ctx.workdir, "sig")
    man = os.path.join(ctx.workdir, "man")
    with open(sig, "wb") as f:
        f.write(items[1][1])
    with open(man, "wb") as f:
        f.write(items[0][1])
    openssl("pkeyutl", "-verify", "-pubin", "-inkey", ctx.pub, "-rawin", "-in", man, "-sigfile", sig)

    res = ctx.cli_run("package", "verify", package, "--trusted-key", ctx.pub)
    check(res.status == 0 and "signature, manifest and firmware hold" in res.stdout, "verify passes", res)
    report = json_report(ctx.cli_run("--json", "package", "verify", package, "--trusted-key", ctx.pub))
    check(report["package"]["trusted"] and report["package"]["signer"] == fingerprint(ctx.pub)
          and report["package"]["manifest"]["version"] == "1.4.2", "verify --json: %s" % report)
    # The trusted-keys folder counts as --trusted-key does.
    with open(ctx.pub) as src, open(os.path.join(ctx.trusted_folder, "release.pem"), "w") as dst:
        dst.write(src.read())
    check(ctx.cli_run("package", "verify", package).status == 0, "a key in the trusted-keys folder is trusted")
    os.remove(os.path.join(ctx.trusted_folder, "release.pem"))
    res = ctx.cli_run("package", "verify", package)
    check(res.status == PACKAGE_REFUSED and "no key is trusted" in res.stderr, "no trusted key: refused", res)
    res = ctx.cli_run("package", "verify", package, "--trusted-key", ctx.other_pub)
    check(res.status == PACKAGE_REFUSED and "by no trusted key" in res.stderr, "another key: refused", res)

    res = ctx.cli_run("package", "inspect", package)
    check(res.status == 0 and "version: 1.4.2" in res.stdout and fingerprint(ctx.pub) in res.stdout
          and "not trusted" in res.stdout and "firmware check: firmware.hex reads whole as hex" in res.stdout,
          "inspect shows the manifest, the signer and the firmware check", res)
    report = json_report(ctx.cli_run("--json", "package", "inspect", package, "--trusted-key", ctx.pub))
    check(report["package"]["trusted"] and report["package"]["firmware_check"] == "ok"
          and report["package"]["manifest"]["firmware"]["name"] == "firmware.hex", "inspect --json: %s" % report)


def bad_packages(ctx):
    """(name, package path, the words of the refusal): each must be refused, whatever reads it."""
    good = ctx.package(out="good.qpkg")
    (mname, manifest), (sname, signature), (fname, fw) = entries(good)
    manifest_json = json.loads(manifest)
    w = ctx.workdir

    def path(name):
        return os.path.join(w, name + ".qpkg")

    def flipped(data, at):
        return data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]

    def resigned(changes, firmware_bytes=fw, firmware_name=fname):
        m = dict(manifest_json)
        m.update(changes)
        text = json.dumps(m, indent=2).encode() + b"\n"
        return [(mname, text), (sname, ctx.sign(text)), (firmware_name, firmware_bytes)]

    symlink = zipfile.ZipInfo(fname)
    symlink.create_system = 3
    symlink.external_attr = (stat.S_IFLNK | 0o777) << 16
    # The first record's checksum off by one: the readers refuse the file.
    first, rest = fw.split(b"\n", 1)
    bad_hex = first[:-2] + b"%02X" % ((int(first[-2:], 16) + 1) & 0xFF) + b"\n" + rest
    with open(good, "rb") as f:
        whole = f.read()
    truncated = path("truncated")
    with open(truncated, "wb") as f:
        f.write(whole[:len(whole) * 2 // 3])
    big = b"\0" * (70 << 20)
    other_signed = [(mname, manifest), (sname, ctx.sign(manifest, ctx.other_key)), (fname, fw)]
    firmware_changed = dict(manifest_json["firmware"], sha256=hashlib.sha256(bad_hex).hexdigest(), size=len(bad_hex))
    return [
        ("flipped byte in the firmware", write_zip(path("fw"), [(mname, manifest), (sname, signature),
                                                               (fname, flipped(fw, 40))]), "SHA-256"),
        ("flipped byte in the manifest", write_zip(path("man"), [(mname, flipped(manifest, 60)), (sname, signature),
                                                                (fname, fw)]), "by no trusted key"),
        ("flipped byte in the signature", write_zip(path("sig"), [(mname, manifest), (sname, flipped(signature, 5)),
                                                                 (fname, fw)]), "by no trusted key"),
        ("signed by an untrusted key", write_zip(path("other"), other_signed), "by no trusted key"),
        ("unknown format version", write_zip(path("v2"), resigned({"format_version": 2})),
         "format version is 2"),
        ("truncated zip", truncated, "not a whole zip file"),
        ("../ in a name", write_zip(path("dotdot"), resigned({}, firmware_name="../firmware.hex")), "folder part"),
        ("absolute name", write_zip(path("abs"), resigned({}, firmware_name="/tmp/firmware.hex")), "folder part"),
        ("symbolic link", write_zip(path("link"), [(mname, manifest), (sname, signature), (symlink, b"/etc/passwd")]),
         "symbolic link"),
        ("duplicate names", write_zip(path("twice"), [(mname, manifest), (sname, signature), (fname, fw),
                                                     (fname, fw)]), "twice"),
        ("an extra entry", write_zip(path("extra"), [(mname, manifest), (sname, signature), (fname, fw),
                                                    ("README.txt", b"hello")]), "one firmware file only"),
        ("entry far larger than stated", understated(path("bomb"), fname, big, 2000), "more than its stated size"),
        ("entry over the bound", write_zip(path("huge"), [(mname, manifest), (sname, signature), (fname, big)]),
         "above the bound"),
        ("firmware refused by the whole-file check",
         write_zip(path("badhex"), resigned({"firmware": firmware_changed}, firmware_bytes=bad_hex)),
         "its firmware is refused"),
    ]


def case_bad_packages_are_refused(ctx):
    """Every bad package is refused by package verify with the check that failed, exit 7, and by flash before any
    page: the device's flash stays erased."""
    for what, package, words in bad_packages(ctx):
        res = ctx.cli_run("package", "verify", package, "--trusted-key", ctx.pub)
        check(res.status == PACKAGE_REFUSED and words in res.stderr,
              "%s: package verify refuses it (%r)" % (what, words), res)
        report = json_report(ctx.cli_run("--json", "package", "verify", package, "--trusted-key", ctx.pub))
        check(report["package"]["failed_check"] in ("container", "manifest", "signature", "firmware"),
              "%s: the report names the check: %s" % (what, report))
        dev = ctx.device()
        res = ctx.flash_package(dev.port, package, "--trusted-key", ctx.pub)
        flash, _ = dev.stop()
        check(res.status == PACKAGE_REFUSED and words in res.stderr, "%s: flash refuses it, exit 7" % what, res)
        check(flash == ERASED_FLASH and dev.state["pages_programmed"] == 0, "%s: nothing was written" % what)


def case_flash_and_verify_a_package(ctx):
    """flash writes the package's firmware as it writes the file, verify compares it, and the report names the
    package; without a trusted key nothing is written."""
    package = ctx.package()
    dev = ctx.device()
    res = ctx.flash_package(dev.port, package)
    check(res.status == PACKAGE_REFUSED and "no key is trusted" in res.stderr, "flash without a trusted key: 7", res)
    report = json_report(ctx.cli_run("--port", dev.port, "--json", "--trusted-key", ctx.pub, "flash", package))
    check(report["exit_status"] == 0 and report["package"]["version"] == "1.4.2"
          and report["package"]["signer"] == fingerprint(ctx.pub) and report["package"]["trusted"],
          "flash --json of a package: %s" % report)
    res = ctx.cli_run("--port", dev.port, "--quiet", "--trusted-key", ctx.pub, "verify", package)
    check(res.status == 0, "verify of the package against the written device passes", res)
    flash, eeprom = dev.stop()
    check(flash == ctx.flash_image and eeprom == ctx.eeprom_image, "the device holds the package's firmware")


def case_package_for_another_product(ctx):
    """A package whose product is not the device's is refused at the identification, before any page, also where
    setup.ini would let the device through; and setup.ini still counts beside a package that fits."""
    other = ctx.write("other.ini", "[Supported device]\nVendorId=0x1111\n")
    package = ctx.package(out="other.qpkg", profile=other)
    dev = ctx.device()
    res = ctx.flash_package(dev.port, package, "--trusted-key", ctx.pub)
    flash, _ = dev.stop()
    check(res.status == 3 and "Unknown Device" in res.stderr, "another product's package: Unknown Device", res)
    check(flash == ERASED_FLASH, "nothing was written for another product")
    fits = ctx.package(out="fits.qpkg")
    strict = ctx.write("strict.ini", "[Supported device]\nVendorId=0x5154\nModel=7\n")
    dev = ctx.device()
    res = ctx.flash_package(dev.port, fits, "--trusted-key", ctx.pub, "--config", strict)
    flash, _ = dev.stop()
    check(res.status == 3 and flash == ERASED_FLASH, "a setup.ini the device does not fit still refuses it", res)


def station_run(ctx, st, target, *options):
    args = ["--connect-timeout", "20", "--trusted-key", ctx.pub]
    for i in range(st.count):
        args += ["--port", st.port(i)]
    return run_cli(ctx.cli, args + ["station", target, *options], ctx.workdir)


def case_station_takes_only_signed_releases(ctx):
    """station --require-signed refuses a plain file and an untrusted package before the first board; a package's
    records carry its version, the firmware's digest and the signer; --skip-passed knows the boards again."""
    package = ctx.package()
    foreign = ctx.package(out="foreign.qpkg", key=ctx.other_key)
    log = os.path.join(ctx.workdir, "units.jsonl")
    for target, words in [(ctx.hex, "plain firmware file"), (foreign, "by no trusted key")]:
        st = Station(ctx, 1, link="refused")
        res = station_run(ctx, st, target, "--require-signed", "--log", log)
        (flash, _, state), = st.stop()
        check(res.status == PACKAGE_REFUSED and words in res.stderr, "--require-signed refuses %s" % target, res)
        check(state["pages_programmed"] == 0 and not os.path.exists(log), "no board was started for %s" % target)
    st = Station(ctx, 2, link="bay")
    res = station_run(ctx, st, package, "--require-signed", "--log", log, "--json")
    report = json_report(res)
    check(res.status == 0 and report["totals"]["passed"] == 2, "the station writes the package", res)
    with open(ctx.hex, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(log) as f:
        records = [json.loads(line) for line in f if line.strip()]
    for rec in records + report["boards"]:
        check(rec["firmware"]["sha256"] == digest and rec["firmware"]["path"] == package
              and rec["firmware"]["package"] == {"version": "1.4.2", "signer": fingerprint(ctx.pub)},
              "the record carries the release: %s" % rec["firmware"])
    res = station_run(ctx, st, package, "--require-signed", "--log", log, "--skip-passed")
    devices = st.stop()
    check(res.status == 0 and res.stdout.count("already written") >= 2, "--skip-passed knows the package's boards", res)
    for _, _, state in devices:
        check(state["pages_programmed"] == PAGES_PER_BOARD, "each board was written once: %s" % state)


# The units table as stations made it before it had the release package's columns.
OLD_UNITS_TABLE = (
    "CREATE TABLE units (id INTEGER PRIMARY KEY, station TEXT, start_time TEXT, end_time TEXT, port TEXT, "
    "adapter_serial TEXT, vendor_id INTEGER, model INTEGER, serial_no INTEGER, firmware_path TEXT, "
    "firmware_size BIGINT, firmware_sha256 TEXT, flash_write TEXT, eeprom_write TEXT, flash_verify TEXT, "
    "eeprom_verify TEXT, attempts BIGINT, retries BIGINT, elapsed_seconds DOUBLE PRECISION, outcome TEXT, "
    "exit_status INTEGER, message TEXT, message_id TEXT, serial_number BIGINT, serial_address BIGINT, "
    "serial_source TEXT, record TEXT NOT NULL)")


def case_station_database_names_the_release(ctx):
    """A station writing a package into an SQLite log fills the package's version and signer columns beside the
    firmware's digest; a table made before those columns existed gets them, and its old rows keep NULL there."""
    package = ctx.package()
    path = os.path.join(ctx.workdir, "units.sqlite")
    db = sqlite3.connect(path)
    db.execute(OLD_UNITS_TABLE)
    db.execute("INSERT INTO units (station, start_time, port, outcome, record) VALUES "
               "('old', '2026-12-01T08:00:00.000Z', '/dev/ttyUSB0', 'succeeded', '{}')")
    db.commit()
    db.close()
    st = Station(ctx, 2, link="bay")
    res = station_run(ctx, st, package, "--log", path)
    st.stop()
    check(res.status == 0, "the station writes the package into the old table", res)
    db = sqlite3.connect(path)
    db.row_factory = sqlite3.Row
    rows = db.execute("SELECT * FROM units ORDER BY id").fetchall()
    db.close()
    with open(ctx.hex, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    check(len(rows) == 3, "the old row and one row per board: %d rows" % len(rows))
    old, boards = rows[0], rows[1:]
    check(old["package_version"] is None and old["package_signer"] is None, "the old row keeps NULL: %s" % dict(old))
    for row in boards:
        check(row["package_version"] == "1.4.2" and row["package_signer"] == fingerprint(ctx.pub)
              and row["firmware_sha256"] == digest and row["outcome"] == "succeeded",
              "the board's row names the release: %s" % dict(row))


CASES = {name[len("case_"):]: fn for name, fn in sorted(globals().items()) if name.startswith("case_")}


def main():
    return run_cases(CASES, Context, "quarnel-package-")


if __name__ == "__main__":
    sys.exit(main())
