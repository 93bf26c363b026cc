"""Reads the help that a CLI11 program prints: its sections and their entries.

Shared by the manual page's command section and by the tests that hold the
manual page and the completion to the program's own help.
"""

import re
import subprocess

SECTION = re.compile(r"^(\S[^:]*):$")
ENTRY = re.compile(r"^  (\S.*?)(?: {2,}(\S.*))?$")
CONTINUATION = re.compile(r"^ {3,}(\S.*)$")


def run_help(program, *words):
    """The text of `program words... --help`."""
    done = subprocess.run([program, *words, "--help"], capture_output=True, text=True, check=True)
    return done.stdout


class Help:
    """One help text: the lines before the first section, the usage line, and
    each section's entries as (term, description) in their order."""

    def __init__(self, text):
        self.preamble = []
        self.usage = ""
        self.sections = {}
        current = None
        for line in text.splitlines():
            heading = SECTION.match(line)
            continuation = CONTINUATION.match(line)
            entry = ENTRY.match(line)
            if line.startswith("Usage: "):
                self.usage = line[len("Usage: "):].strip()
            elif heading:
                current = self.sections.setdefault(heading.group(1), [])
            elif current is not None and continuation and current:
                term, description = current[-1]
                joined = f"{description} {continuation.group(1)}" if description else continuation.group(1)
                current[-1] = (term, joined)
            elif current is not None and entry:
                current.append((entry.group(1), entry.group(2) or ""))
            elif current is None and line.strip():
                self.preamble.append(line.strip())

    def commands(self):
        """The names of the commands (subcommands) the program takes."""
        for name in ("Subcommands", "Commands"):
            if name in self.sections:
                return [term.split()[0] for term, _ in self.sections[name]]
        return []

    def options(self):
        """Every option name (-q, --quiet) with the type of its value ('' for a flag)."""
        found = []
        for entries in self.sections.values():
            for term, _ in entries:
                if not term.startswith("-"):
                    continue
                parts = term.split()
                value = parts[1] if len(parts) > 1 and re.match(r"[A-Z]", parts[1]) else ""
                for name in parts[0].split(","):
                    found.append((name, value))
        return found
