"""A small reader of udev rule files, enough to check Quarnel's rule without
a device: each rule's match keys and assignments, with the mistakes udev
would reject or silently ignore reported by line."""

import os
import re

# key: (attribute in braces: "yes", "no" or "optional", may match, may assign)
KEYS = {
    "ACTION": ("no", True, False),
    "DEVPATH": ("no", True, False),
    "KERNEL": ("no", True, False),
    "KERNELS": ("no", True, False),
    "SUBSYSTEM": ("no", True, False),
    "SUBSYSTEMS": ("no", True, False),
    "DRIVER": ("no", True, False),
    "DRIVERS": ("no", True, False),
    "ATTR": ("yes", True, True),
    "ATTRS": ("yes", True, False),
    "SYSCTL": ("yes", True, True),
    "ENV": ("yes", True, True),
    "TAG": ("no", True, True),
    "TAGS": ("no", True, False),
    "NAME": ("no", True, True),
    "SYMLINK": ("no", True, True),
    "TEST": ("optional", True, False),
    "PROGRAM": ("no", True, False),
    "RESULT": ("no", True, False),
    "CONST": ("yes", True, False),
    "OWNER": ("no", False, True),
    "GROUP": ("no", False, True),
    "MODE": ("no", False, True),
    "RUN": ("optional", False, True),
    "IMPORT": ("yes", False, True),
    "LABEL": ("no", False, True),
    "GOTO": ("no", False, True),
    "OPTIONS": ("no", False, True),
}
MATCH_OPS = ("==", "!=")
ASSIGN_OPS = ("=", "+=", "-=", ":=")
PAIR = re.compile(r'\s*([A-Z_]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(,?)')


class RuleError(Exception):
    pass


class Rule:
    def __init__(self, line):
        self.line = line
        self.matches = []      # (key, attribute, operator, value)
        self.assignments = []  # (key, attribute, operator, value)

    def matches_all(self, wanted):
        """True when every (key, attribute, value) of `wanted` is matched with ==."""
        have = {(k, a, v) for k, a, op, v in self.matches if op == "=="}
        return all(w in have for w in wanted)

    def assigns(self, key, attribute, operators, value):
        return any(k == key and a == attribute and op in operators and v == value
                   for k, a, op, v in self.assignments)


def logical_lines(text):
    """(line number, text) per rule, with backslash continuations joined and comments dropped."""
    pending, start = "", 0
    for number, raw in enumerate(text.splitlines(), 1):
        if not pending:
            start = number
        if raw.endswith("\\"):
            pending += raw[:-1]
            continue
        line, pending = pending + raw, ""
        if line.strip() and not line.lstrip().startswith("#"):
            yield start, line
    if pending:
        raise RuleError(f"line {start}: the file ends inside a continued line")


def parse_rule(number, line):
    rule = Rule(number)
    position = 0
    while position < len(line):
        found = PAIR.match(line, position)
        if not found:
            raise RuleError(f"line {number}: cannot read a key, operator and quoted value at: {line[position:].strip()}")
        key, attribute, op, value, comma = found.groups()
        if key not in KEYS:
            raise RuleError(f"line {number}: unknown key {key}")
        braces, can_match, can_assign = KEYS[key]
        if braces == "yes" and attribute is None:
            raise RuleError(f"line {number}: {key} needs an attribute in braces")
        if braces == "no" and attribute is not None:
            raise RuleError(f"line {number}: {key} takes no attribute")
        if op in MATCH_OPS:
            if not can_match:
                raise RuleError(f"line {number}: {key} cannot be matched")
            rule.matches.append((key, attribute, op, value))
        else:
            if not can_assign:
                raise RuleError(f"line {number}: {key} cannot be assigned (did you mean ==?)")
            rule.assignments.append((key, attribute, op, value))
        position = found.end()
        if not comma and line[position:].strip():
            raise RuleError(f"line {number}: missing comma")
    if not rule.assignments:
        raise RuleError(f"line {number}: the rule matches but assigns nothing")
    return rule


def parse(text):
    return [parse_rule(number, line) for number, line in logical_lines(text)]


def check_quarnel_rules(path):
    """The problems of Quarnel's rule file, or an empty list."""
    problems = []
    name = os.path.basename(path)
    # 73-seat-late.rules turns the uaccess tag into the seat user's access.
    if not name.endswith(".rules") or not name < "73-seat-late.rules":
        problems.append(f"{name}: the name must end in .rules and sort before 73-seat-late.rules")
    try:
        with open(path, encoding="utf-8") as f:
            rules = parse(f.read())
    except (OSError, RuleError) as e:
        return problems + [f"{name}: {e}"]
    latency = [r for r in rules
               if r.matches_all([("ACTION", None, "add"), ("SUBSYSTEM", None, "usb-serial"),
                                 ("DRIVER", None, "ftdi_sio")])
               and r.assigns("ATTR", "latency_timer", ("=", ":="), "1")]
    if not latency:
        problems.append(f'{name}: no rule sets ATTR{{latency_timer}}="1" for ftdi_sio usb-serial devices on add')
    uaccess = [r for r in rules
               if r.matches_all([("SUBSYSTEM", None, "tty"), ("ATTRS", "idVendor", "0403")])
               and r.assigns("TAG", None, ("+=",), "uaccess")]
    if not uaccess:
        problems.append(f'{name}: no rule tags ttys of USB vendor 0403 with TAG+="uaccess"')
    return problems
