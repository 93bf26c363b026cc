#!/usr/bin/env python3
"""The udev rule reader on small rule texts, then Quarnel's rule file.

Usage: udevrules_test.py RULES_FILE
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from udevrules import RuleError, check_quarnel_rules, parse  # noqa: E402

GOOD = 'ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1"\n' \
       'SUBSYSTEM=="tty", ATTRS{idVendor}=="0403", TAG+="uaccess"\n'

# (what, rule text, expected error text or None)
PARSE_CASES = [
    ("comments, blank lines and a continuation", '# c\n\nSUBSYSTEM=="tty", \\\n  TAG+="uaccess"\n', None),
    ("an escaped quote in a value", 'ENV{X}=="a\\"b", TAG+="t"\n', None),
    ("a match written as an assignment", 'SUBSYSTEM="tty", TAG+="uaccess"\n', "cannot be assigned"),
    ("an assignment written as a match", 'SUBSYSTEM=="tty", MODE=="0660"\n', "cannot be matched"),
    ("a misspelt key", 'SUBSYTEM=="tty", TAG+="uaccess"\n', "unknown key SUBSYTEM"),
    ("ATTRS without an attribute", 'ATTRS=="0403", TAG+="uaccess"\n', "needs an attribute"),
    ("an attribute where none is taken", 'SUBSYSTEM{x}=="tty", TAG+="uaccess"\n', "takes no attribute"),
    ("an unquoted value", 'SUBSYSTEM==tty, TAG+="uaccess"\n', "cannot read"),
    ("an unterminated quote", 'SUBSYSTEM=="tty, TAG+="uaccess"\n', "line 1:"),
    ("a missing comma", 'SUBSYSTEM=="tty" TAG+="uaccess"\n', "missing comma"),
    ("a rule that assigns nothing", 'SUBSYSTEM=="tty", ATTRS{idVendor}=="0403"\n', "assigns nothing"),
    ("a dangling continuation", 'SUBSYSTEM=="tty", \\\n', "ends inside"),
]

# (what, file name, text, expected problem text or None)
CHECK_CASES = [
    ("the intended rules", "70-quarnel.rules", GOOD, None),
    ("a name sorting after the seat rules", "99-quarnel.rules", GOOD, "sort before"),
    ("the latency without ACTION add", "70-q.rules", GOOD.replace('ACTION=="add", ', ""), "latency_timer"),
    ("the latency for another driver", "70-q.rules", GOOD.replace("ftdi_sio", "cp210x"), "latency_timer"),
    ("uaccess for another vendor", "70-q.rules", GOOD.replace("0403", "10c4"), "uaccess"),
    ("uaccess replacing the tags", "70-q.rules", GOOD.replace('TAG+=', 'TAG='), "uaccess"),
    ("a broken line", "70-q.rules", GOOD + 'KERNEL="x"\n', "cannot be assigned"),
]


def main():
    failures = []
    for what, text, expected in PARSE_CASES:
        try:
            parse(text)
            error = None
        except RuleError as e:
            error = str(e)
        if (expected is None) != (error is None) or (expected and expected not in error):
            failures.append(f"parse, {what}: expected {expected!r}, got {error!r}")
    with tempfile.TemporaryDirectory() as folder:
        for what, name, text, expected in CHECK_CASES:
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            problems = check_quarnel_rules(path)
            os.remove(path)
            ok = not problems if expected is None else any(expected in p for p in problems)
            if not ok:
                failures.append(f"check, {what}: expected {expected!r}, got {problems!r}")
    failures += [f"{sys.argv[1]}: {p}" for p in check_quarnel_rules(sys.argv[1])]
    for failure in failures:
        print("FAIL:", failure)
    print(f"udev rules: {'ok' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
