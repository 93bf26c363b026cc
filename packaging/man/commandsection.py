#!/usr/bin/env python3
"""Writes the COMMANDS section of a CLI11 program's manual page, for help2man's
--include, from the program's own help: each command's usage, description and
options, and those of a command's own commands. What a command repeats from the program's help (its footer, --help)
is left out; of the common options, only their names.

Usage: commandsection.py PROGRAM OUTPUT
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clihelp import Help, run_help  # noqa: E402


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def main():
    program, output = sys.argv[1], sys.argv[2]
    top = Help(run_help(program))
    everywhere = {entry for entries in top.sections.values() for entry in entries}
    lines = ["[COMMANDS]"]
    # A command of commands (package) is followed by each of its own (package create, verify, inspect).
    words = []
    for command in top.commands():
        words.append((command,))
        words.extend((command, own) for own in Help(run_help(program, command)).commands())
    for path in words:
        sub = Help(run_help(program, *path))
        lines.append(f'.SS "{roff(sub.usage or " ".join(path))}"')
        lines.extend(roff(p) for p in sub.preamble)
        for section, entries in sub.sections.items():
            own = [entry for entry in entries if entry not in everywhere]
            if not own and section.startswith("Common options"):
                # Described under OPTIONS; here only which of them the command takes.
                names = ", ".join(f"\\fB{roff(term.split()[0])}\\fR" for term, _ in entries)
                lines.append(f".PP\n{roff(section)}: {names}.")
                continue
            if not own:
                continue
            lines.append(f".PP\n{roff(section)}:")
            for term, description in own:
                first, _, rest = term.partition(" ")
                lines.append(f".TP\n\\fB{roff(first)}\\fR {roff(rest)}".rstrip())
                lines.append(roff(description))
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
