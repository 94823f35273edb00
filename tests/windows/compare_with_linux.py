#!/usr/bin/env python3
"""The console steps of an integrator, done once by the Linux build's zentctl and once by
this build's zentctl.exe under wine, each in a console environment of its own: init, the
install of both example request files, list, the deinstall of one group, list. After each
step both consoles must hold the same database rows, the same console INI entries and the
same WIN.INI entry, and `list --json` must print the same.

Only the entries are compared, not the bytes of the INI files: the Linux profile writer
ends lines with LF and leaves a blank line between sections, Windows' own writer (wine's
here) ends them with CR LF and leaves none.

usage: compare_with_linux.py LINUX_ZENTCTL WINDOWS_BIN EXAMPLES
Exit status 0 when both agree, 1 when they differ or a step fails, 77 when there is no Linux
build to compare with.
"""
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

STEPS = [
    ["init"],
    ["install", "{examples}/orvik.ini"],
    ["install", "{examples}/miravel.ini"],
    ["deinstall", "ORVIK Group"],
]


def windows_files_of(examples):
    """The g:\\ paths the example requests name (programs, plug-ins, bitmaps)."""
    paths = set()
    for name in ("orvik.ini", "miravel.ini"):
        with open(os.path.join(examples, name), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"\s*\w+\s*=\s*[gG]:\\(.+?)\s*$", line)
                if m:
                    paths.add(m.group(1).replace("\\", "/"))
    return sorted(paths)


def make_g_drive(root, examples):
    for relative in windows_files_of(examples):
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").close()


def run(command, env, log):
    # Output through a file: wine's helpers may outlive the program and keep a pipe open.
    with open(log, "wb") as out:
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, timeout=120)
    with open(log, "rb") as f:
        return done.returncode, f.read().decode("utf-8", "replace")


def ini_entries(path):
    """(section, key, value) of a profile file in file order, names in lower case."""
    entries = []
    section = None
    if not os.path.exists(path):
        return entries
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    for line in text.replace("\r\n", "\n").split("\n"):
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].strip().lower()
            continue
        key, _, value = line.partition("=")
        entries.append((section, key.strip().lower(), value.strip()))
    return entries


def database_rows(path):
    if not os.path.exists(path):
        return []
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return list(db.iterdump())


class Console:
    """One console environment and the zentctl that works on it."""

    def __init__(self, name, root, command, env):
        self.name = name
        self.drive_c = os.path.join(root, "drive_c")
        self.command = command
        self.env = env
        self.log = os.path.join(root, "..", name + ".log")

    def zentctl(self, args):
        return run(self.command + args, self.env, self.log)

    def state(self):
        code, listed = self.zentctl(["list", "--json"])
        if code != 0:
            return {"list failed": listed}
        return {
            "list --json": json.loads(listed),
            "database": database_rows(
                os.path.join(self.drive_c, "ZENT", "DATABASE", "zentdb.sqlite3")),
            "console INI": ini_entries(os.path.join(self.drive_c, "ZENT", "ZENTGR.INI")),
            "WIN.INI": [e for e in ini_entries(os.path.join(self.drive_c, "windows", "win.ini"))
                        if e[0] == "tarnlink user info"],
        }


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    linux_zentctl, windows_bin, examples = sys.argv[1:]
    if not os.access(linux_zentctl, os.X_OK):
        print(f"no Linux build to compare with: {linux_zentctl}")
        return 77
    with tempfile.TemporaryDirectory(prefix="zent-compare-") as scratch:
        g_drive = os.path.join(scratch, "g")
        make_g_drive(g_drive, examples)

        linux_root = os.path.join(scratch, "linux")
        os.makedirs(os.path.join(linux_root, "dosdevices"))
        os.symlink(g_drive, os.path.join(linux_root, "dosdevices", "g:"))
        linux_env = dict(os.environ, ZENT_PREFIX=linux_root)
        linux = Console("linux", linux_root, [linux_zentctl], linux_env)

        wine_root = os.path.join(scratch, "wine")
        wine_env = dict(os.environ, WINEPREFIX=wine_root, WINEDEBUG="-all",
                        WINEPATH="Z:" + windows_bin)
        wine_env.pop("ZENT_PREFIX", None)
        code, text = run(["wineboot", "-i"], wine_env, os.path.join(scratch, "wineboot.log"))
        if code != 0:
            print("wineboot failed:\n" + text)
            return 1
        os.symlink(g_drive, os.path.join(wine_root, "dosdevices", "g:"))
        wine = Console("wine", wine_root, ["wine", os.path.join(windows_bin, "zentctl.exe")],
                       wine_env)
        try:
            differ = False
            for step in STEPS:
                args = [a.format(examples=examples) for a in step]
                for console in (linux, wine):
                    code, text = console.zentctl(args)
                    if code != 0:
                        print(f"{console.name}: zentctl {' '.join(args)} exited {code}:\n{text}")
                        return 1
                ours, theirs = linux.state(), wine.state()
                for what in ours:
                    if ours[what] != theirs.get(what):
                        differ = True
                        print(f"after zentctl {' '.join(args)}: {what} differs")
                        print(f"  Linux: {json.dumps(ours[what])[:2000]}")
                        print(f"  wine:  {json.dumps(theirs.get(what))[:2000]}")
                if not differ:
                    groups = [g["tag"] for g in ours["list --json"]["groups"]]
                    print(f"after zentctl {' '.join(args)}: the same "
                          f"({len(ours['database'])} database lines, "
                          f"{len(ours['console INI'])} console INI entries, groups {groups})")
            return 1 if differ else 0
        finally:
            subprocess.run(["wineserver", "-k"], env=wine_env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
