#!/usr/bin/env python3
"""Checks that every translation of the windows is complete and keeps the
form of its source texts.

lupdate reads the sources into a copy of each .ts, as a developer's update
would; then no text may be new there (untranslated), none may have vanished
from the sources, and each translation keeps its source's placeholders (%1,
%L1 for %1), its mnemonic '&', its line breaks and its leading and trailing
blanks, which the windows and the details areas rely on."""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%L?(\d+)")


def mnemonics(text):
    # A doubled '&' is a literal ampersand, not a mnemonic.
    return text.replace("&&", "").count("&")


def blanks(text):
    return len(text) - len(text.lstrip(" ")), len(text) - len(text.rstrip(" "))


# (what differs, how to read a text for it)
FORM_CHECKS = [
    ("placeholders", lambda t: sorted(PLACEHOLDER.findall(t))),
    ("mnemonics", mnemonics),
    ("line breaks", lambda t: t.count("\n")),
    ("leading and trailing blanks", blanks),
]


def problems_of(ts_path):
    """The problems of one updated .ts, one line each."""
    problems = []
    root = ET.parse(ts_path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "unfinished"
            where = f"{name}: {source!r}"
            if kind in ("vanished", "obsolete"):
                problems.append(f"no longer in the sources: {where}")
                continue
            text = translation.text or "" if translation is not None else ""
            if kind == "unfinished" or not text:
                problems.append(f"not translated: {where}")
                continue
            for what, read in FORM_CHECKS:
                if read(source) != read(text):
                    problems.append(f"{what} differ: {where} -> {text!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--tr-function-alias", default="", help="as lupdate takes it (the layers' marks)")
    parser.add_argument("--sources", nargs="+", required=True, help="folders lupdate reads")
    parser.add_argument("--ts", nargs="+", required=True, help="the translations")
    args = parser.parse_args()

    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for ts in map(Path, args.ts):
            copy = Path(scratch) / ts.name
            shutil.copyfile(ts, copy)
            alias = ["-tr-function-alias", args.tr_function_alias] if args.tr_function_alias else []
            run = subprocess.run([args.lupdate, "-silent", "-locations", "none", *alias, *args.sources,
                                  "-ts", str(copy)], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{ts.name}: lupdate failed:\n{run.stdout}{run.stderr}")
                failed = True
                continue
            found = problems_of(copy)
            for line in found:
                print(f"{ts.name}: {line}")
            if found:
                print(f"{ts.name}: {len(found)} problem(s); translate them in {ts} "
                      "(cmake --build BUILD --target update_translations adds the new texts)")
                failed = True
            else:
                print(f"{ts.name}: complete")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
