#!/usr/bin/env python3
"""The installation a user gets: the Debian package made from this build,
listed, unpacked and used from an empty working directory.

It checks that the package holds every installed file, that the installed
quarnel-cli runs its demo on the installed examples (and only on them), that
each manual page renders, shows what the program's --help says and has its
sections (the schema of the --json report named where it is installed), that
the desktop entry and the AppStream data are valid, and the udev rule.

Usage: installed_tree_test.py --build DIR --cpack PATH --app-id ID
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, os.pardir, os.pardir, "packaging", "man"))
from clihelp import Help, run_help  # noqa: E402
from udevrules import check_quarnel_rules  # noqa: E402

failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(f"{what}{': ' + detail.strip() if detail else ''}")
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


def expected_files(app_id):
    programs = ["quarnel", "quarnel-cli", "quarnel-devsim"]
    files = [f"usr/bin/{p}" for p in programs] + [f"usr/share/man/man1/{p}.1.gz" for p in programs]
    files += [f"usr/share/quarnel/examples/{f}" for f in ("setup.ini", "firmware.hex")]
    files += [f"usr/share/doc/quarnel/{f}" for f in ("README.md", "LICENSE", "copyright", "changelog.gz")]
    files += [f"usr/share/applications/{app_id}.desktop", f"usr/share/metainfo/{app_id}.metainfo.xml",
              f"usr/share/icons/hicolor/scalable/apps/{app_id}.svg",
              "usr/lib/udev/rules.d/70-quarnel.rules", "usr/share/mime/packages/quarnel.xml",
              "usr/share/quarnel/report.schema.json", "usr/share/quarnel/manifest.schema.json"]
    files += [f"usr/share/bash-completion/completions/{p}" for p in programs]
    files += [f"usr/share/icons/hicolor/{n}x{n}/apps/{app_id}.png" for n in (16, 24, 32, 48, 64, 128, 256)]
    return files


def build_package(cpack, build, out):
    made = run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    if not check(made.returncode == 0, "cpack makes the package", made.stdout + made.stderr):
        return None
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, "cpack makes one package", " ".join(debs))
    return debs[0] if debs else None


def check_control(deb):
    field = lambda name: run(["dpkg-deb", "-f", deb, name]).stdout.strip()  # noqa: E731
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    check(os.path.basename(deb) == f"quarnel_{field('Version')}_{arch}.deb", "the package file has Debian's name",
          os.path.basename(deb))
    depends = [d.split()[0] for d in field("Depends").split(", ")]
    check("qt6-qpa-plugins" in depends, "the package depends on Qt's platform plugins", field("Depends"))
    check("libqt6widgets6" in depends and "libc6" in depends, "the libraries' packages are computed",
          field("Depends"))
    recommends = field("Recommends").split(", ")
    check({"fonts-liberation2", "fonts-wine"} <= set(recommends), "the fonts are recommended", field("Recommends"))
    check("qt6-translations-l10n" in recommends, "Qt's own translations are recommended", field("Recommends"))
    check("libqt6sql6-sqlite" in depends and "libqt6sql6-psql" in recommends,
          "the SQLite driver of the unit log is a dependency, the PostgreSQL one recommended",
          field("Depends") + " / " + field("Recommends"))
    check(field("Maintainer") == "Quarnel Project <maintainers@quarnel.example.org>", "the maintainer",
          field("Maintainer"))
    check(field("Section") and field("Homepage").startswith("https://"), "section and homepage are given")


def check_listing(deb, app_id):
    listing = run(["dpkg-deb", "-c", deb]).stdout
    paths = {line.split()[-1].removeprefix("./") for line in listing.splitlines() if line.strip()}
    for path in expected_files(app_id):
        check(path in paths, f"the package holds {path}")
    # The one thing outside /usr: the folder of trusted release keys, empty, for the machine's administrator.
    trusted_keys = {"etc/", "etc/quarnel/", "etc/quarnel/trusted-keys/"}
    check(trusted_keys <= paths, "the package creates /etc/quarnel/trusted-keys/")
    outside = sorted(p for p in paths if p and not p.startswith("usr/") and p not in trusted_keys)
    check(not outside, "everything else is under /usr", " ".join(outside))


def check_programs(root, empty):
    bin_dir = os.path.join(root, "usr", "bin")
    cli = os.path.join(bin_dir, "quarnel-cli")
    helped = run([cli, "--help"], cwd=empty)
    check(helped.returncode == 0 and "Usage: quarnel-cli" in helped.stdout, "the installed quarnel-cli --help",
          helped.stdout + helped.stderr)
    for program, name in (("quarnel", "Quarnel"), ("quarnel-cli", "quarnel-cli"), ("quarnel-devsim", "quarnel-devsim")):
        version = run([os.path.join(bin_dir, program), "--version"], cwd=empty, env=without_display())
        check(version.returncode == 0 and re.fullmatch(rf"{name} \d+(\.\d+)+\n", version.stdout),
              f"{program} --version names the program and its version, without a display",
              version.stdout + version.stderr)
        usage = run([os.path.join(bin_dir, program), "--help"], cwd=empty, env=without_display())
        check(f"Usage: {program} " in usage.stdout, f"{program} --help shows the program's name in its usage line",
              usage.stdout + usage.stderr)

    examples = os.path.join(root, "usr", "share", "quarnel", "examples")
    demo = run([cli, "--no-line-timing", "demo"], cwd=empty)
    check(demo.returncode == 0, "the installed demo flashes the simulated device", demo.stdout + demo.stderr)
    check(os.path.join(examples, "firmware.hex") in demo.stdout + demo.stderr,
          "the installed demo uses the installed examples", demo.stdout + demo.stderr)
    # Without the installed examples the demo has nothing: it never falls back on the source tree.
    shutil.move(examples, examples + ".away")
    missing = run([cli, "--no-line-timing", "demo"], cwd=empty)
    shutil.move(examples + ".away", examples)
    check(missing.returncode == 2 and examples in missing.stderr,
          "without the installed examples the demo says where it looked and exits 2",
          missing.stdout + missing.stderr)
    check(not os.listdir(empty), "the programs wrote nothing into the working directory", " ".join(os.listdir(empty)))


def without_display():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


def render_manual(page):
    env = dict(os.environ, MANWIDTH="250", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    shown = run(["man", "--warnings", "-l", page], env=env)
    check(shown.returncode == 0 and not shown.stderr.strip(), f"man -l {os.path.basename(page)} renders cleanly",
          shown.stderr)
    return re.sub(r".\x08", "", shown.stdout).replace("\u2010", "-").replace("\u2212", "-")


def manual_help(program, *words):
    """The help that the manual page is written from: each entry's long text."""
    done = run([program, *words, "--help"], env=dict(without_display(), QUARNEL_HELP="manual"))
    check(done.returncode == 0, f"{program} {' '.join(words)} --help for the manual exits 0", done.stderr)
    return done.stdout


def flowing(text):
    """A text as words, whatever lines, hyphenation or justification made of it."""
    return re.sub(r"[\s\-]+", "", text)


def option_names(text):
    return set(re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", text))


def check_manuals(root):
    man_dir = os.path.join(root, "usr", "share", "man", "man1")
    for program in ("quarnel", "quarnel-cli", "quarnel-devsim"):
        page = render_manual(os.path.join(man_dir, f"{program}.1.gz"))
        helped = run([os.path.join(root, "usr", "bin", program), "--help"], env=without_display()).stdout
        for option in sorted(option_names(helped)):
            check(option in page, f"the manual page of {program} shows its option {option}")
        if program != "quarnel-cli":
            continue
        cli = os.path.join(root, "usr", "bin", program)
        top = Help(helped)
        check(top.commands(), "quarnel-cli --help lists commands")
        # Each command, and the commands of a command (package create, verify, inspect).
        commands = []
        for command in top.commands():
            commands.append((command,))
            commands.extend((command, own) for own in Help(run_help(cli, command)).commands())
        check(("package", "create") in commands, "quarnel-cli package --help lists its commands")
        for path in commands:
            named = " ".join(path)
            check(f"quarnel-cli {named}" in page, f"the manual page of quarnel-cli has the command {named}")
            for option in sorted(option_names(run_help(cli, *path))):
                check(option in page, f"the manual page of quarnel-cli shows {named}'s option {option}")
        # --help gives each option one line; the page keeps the long explanations.
        for words in [()] + commands:
            for entries in Help(manual_help(cli, *words)).sections.values():
                for term, text in entries:
                    check(flowing(text) in flowing(page),
                          f"the manual page of quarnel-cli explains {' '.join(words + (term,))} in full", text)
        exits = top.sections.get("Exit status", [])
        check(exits, "quarnel-cli --help has an exit status table")
        for code, meaning in exits:
            check(re.search(rf"^\s+{code}\s+{re.escape(meaning.split()[0])}", page, re.M),
                  f"the manual page of quarnel-cli explains exit status {code}")
            # The whole meaning in one paragraph: lines may wrap, but no blank line cuts it.
            words = r"(?:[ ]+|[ ]*\n[ ]*)".join(re.escape(w) for w in meaning.split())
            check(re.search(words, page), f"the manual page of quarnel-cli explains exit status {code} in one "
                  "paragraph", meaning)
        check_manual_sections(page, helped)
    check_quarnel_page(render_manual(os.path.join(man_dir, "quarnel.1.gz")))


def sections_of(page):
    """The rendered page's sections by heading (lines at the left margin)."""
    sections, current = {}, None
    for line in page.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            current = sections.setdefault(line.strip(), [])
        elif current is not None:
            current.append(line)
    return {name: "\n".join(lines) for name, lines in sections.items()}


def check_manual_sections(page, helped):
    sections = sections_of(page)
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXAMPLES", "ENVIRONMENT", "FILES"):
        check(name in sections, f"the manual page of quarnel-cli has the section {name}", " ".join(sections))
    examples = [line.strip() for line in sections.get("EXAMPLES", "").splitlines() if line.startswith(" " * 10)]
    check(examples and all(e.startswith("quarnel-cli ") for e in examples),
          "the manual page's examples are quarnel-cli command lines", "\n".join(examples))
    # The schema the --json report follows, where the package puts it.
    check("/usr/share/quarnel/report.schema.json" in sections.get("FILES", ""),
          "the manual page of quarnel-cli names the installed schema")
    check("share/quarnel/report.schema.json" in helped and "cli/report.schema.json" not in helped,
          "quarnel-cli --help names the installed schema, not the source tree's")


def check_quarnel_page(page):
    sections = sections_of(page)
    synopsis = sections.get("SYNOPSIS", "")
    check(re.search(r"^\s+quarnel \[--simulator\] \[FILE\.hex\]\s*$", synopsis, re.M) and "quarnel --station" in synopsis,
          "the manual page of quarnel gives the window's and the station's synopsis", synopsis)
    description = sections.get("DESCRIPTION", "")
    check("setup.ini" in description and "Write" in description and "port search" in description,
          "the manual page of quarnel describes what the operator does and where setup.ini is read", description)


def check_schema(root):
    installed = os.path.join(root, "usr", "share", "quarnel", "report.schema.json")
    source = os.path.join(here, os.pardir, os.pardir, "cli", "report.schema.json")
    with open(installed, encoding="utf-8") as a, open(source, encoding="utf-8") as b:
        check(a.read() == b.read(), "the installed report schema is the source tree's")


def check_desktop(root, app_id):
    entry = os.path.join(root, "usr", "share", "applications", f"{app_id}.desktop")
    valid = run(["desktop-file-validate", entry])
    check(valid.returncode == 0 and not valid.stdout.strip(), "desktop-file-validate accepts the entry",
          valid.stdout + valid.stderr)
    keys = dict(line.split("=", 1) for line in open(entry, encoding="utf-8") if "=" in line)
    program = keys.get("Exec", "").split()[0] if keys.get("Exec") else ""
    check(os.path.isfile(os.path.join(root, "usr", "bin", program)), "the entry runs an installed program",
          keys.get("Exec", ""))
    check(keys.get("Icon", "").strip() == app_id, "the entry's icon is the installed one", keys.get("Icon", ""))
    check(keys.get("Exec", "").split()[1:] == ["%f"], "the entry opens the file it is given", keys.get("Exec", ""))
    check_mime(root, [t for t in keys.get("MimeType", "").strip().split(";") if t])
    check("setup.ini" in keys.get("Comment", ""), "the entry's comment says where setup.ini is read")
    metainfo = os.path.join(root, "usr", "share", "metainfo", f"{app_id}.metainfo.xml")
    valid = run(["appstreamcli", "validate", "--no-net", metainfo])
    check(valid.returncode == 0, "appstreamcli accepts the metainfo", valid.stdout + valid.stderr)
    check("<modalias>usb:v0403" in open(metainfo, encoding="utf-8").read(), "the metainfo names FTDI adapters")


def check_mime(root, entry_types):
    # The package's MIME file, compiled as the desktop's trigger compiles it,
    # gives HEX files by name and by their leading colon the type the entry names.
    packages = os.path.join(root, "usr", "share", "mime", "packages")
    check(entry_types == ["text/x-ihex"], "the entry names the HEX type", ";".join(entry_types))
    with tempfile.TemporaryDirectory(prefix="quarnel-mime-") as mime:
        shutil.copytree(packages, os.path.join(mime, "packages"))
        built = run(["update-mime-database", "-V", mime])
        if not check(built.returncode == 0 and "rror" not in built.stderr, "update-mime-database takes the MIME file",
                     built.stdout + built.stderr):
            return
        globs = open(os.path.join(mime, "globs2"), encoding="utf-8").read().splitlines()
        for pattern in ("*.hex", "*.ihx"):
            check(any(line.endswith(f":text/x-ihex:{pattern}") for line in globs), f"{pattern} is an Intel HEX file",
                  "\n".join(globs))
        magic = open(os.path.join(mime, "magic"), "rb").read()
        check(b"[40:text/x-ihex]" in magic and b">0=\x00\x01:" in magic, "a leading colon is an Intel HEX file")


def check_completion(root):
    # bash-completion loads the file named after the program being completed.
    for program in ("quarnel", "quarnel-cli", "quarnel-devsim"):
        script = os.path.join(root, "usr", "share", "bash-completion", "completions", program)
        loaded = run(["bash", "-c", 'source /usr/share/bash-completion/bash_completion && source "$0" && '
                      'complete -p "$1"', script, program])
        check(loaded.returncode == 0 and "_quarnel_complete" in loaded.stdout,
              f"the installed completion of {program} loads", loaded.stdout + loaded.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--app-id", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quarnel-installed-") as work:
        deb = build_package(args.cpack, args.build, os.path.join(work, "package"))
        if deb:
            check_control(deb)
            check_listing(deb, args.app_id)
            root = os.path.join(work, "root")
            unpacked = run(["dpkg-deb", "-x", deb, root])
            if check(unpacked.returncode == 0, "dpkg-deb -x unpacks the package", unpacked.stderr):
                empty = os.path.join(work, "empty")
                os.mkdir(empty)
                check_programs(root, empty)
                check_manuals(root)
                check_schema(root)
                check_desktop(root, args.app_id)
                for problem in check_quarnel_rules(os.path.join(root, "usr", "lib", "udev", "rules.d",
                                                                "70-quarnel.rules")):
                    check(False, "the udev rule", problem)
                check_completion(root)
    for failure in failures:
        print("FAIL:", failure)
    print("installed tree:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
