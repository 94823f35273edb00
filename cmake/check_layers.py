#!/usr/bin/env python3
"""Checks every #include of the tree against the layer table (cmake/layers.txt).

A file may include from its own folder and from the folders its line of the table names;
an include from anywhere else (a layer above, a sibling, another test suite) is reported
with its file and line, and the check fails. Code above platform/ must not include the
host's own headers (POSIX, Windows) either: it reaches the host through platform/.

  check_layers.py --root DIR --layers FILE [--stamp FILE]

Exits 0 when every include is allowed, 1 when one is not, 2 when the table or the tree
cannot be read (a source folder that the table does not place is an error: a new folder
gets its line before its first file builds).
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
# Folders with no sources of the kit: build trees, fixtures (data, not code), tooling.
SKIPPED_TOP = {"build", "cmake", "scripts", "share", "out", ".git", ".cache"}
SKIPPED_PARTS = {"fixtures", "corpus"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# Host headers that only platform/ may include.
HOST_HEADERS = re.compile(
    r"^(unistd|fcntl|dlfcn|pthread|spawn|netdb|poll|dirent|termios|syslog|pwd|grp|ifaddrs"
    r"|windows|winsock|winsock2|ws2tcpip)\.h$|^(sys|arpa|netinet|net)/")


class TableError(Exception):
    pass


def read_table(path):
    """Returns [(unit, per_folder, allowed)], longest unit first."""
    rules = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                raise TableError(f"{path}:{number}: expected 'folder : folders'")
            left, right = (part.strip() for part in line.split(":", 1))
            per_folder = left.endswith("/*")
            unit = left[:-2] if per_folder else left
            if not unit or unit.startswith("/") or ".." in unit.split("/"):
                raise TableError(f"{path}:{number}: bad folder '{left}'")
            rules.append((unit, per_folder, right.split()))
    rules.sort(key=lambda rule: -len(rule[0]))
    return rules


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def product_folder(path):
    top = path.split("/", 1)[0]
    return top not in ("tests", "bench")


class Layers:
    def __init__(self, rules):
        self.rules = rules

    def unit_of(self, path):
        """The folder a file belongs to, and the folders it may include from."""
        for unit, per_folder, allowed in self.rules:
            if under(path, unit) and path != unit:
                own = os.path.dirname(path) if per_folder else unit
                return own, allowed
        return None, None

    def allows(self, own, allowed, target):
        if under(target, own):
            return True
        for folder in allowed:
            if folder == "*":
                if product_folder(target):
                    return True
            elif under(target, folder):
                return True
        return False


def sources(root):
    for directory, subdirs, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        parts = [] if relative == "." else relative.split(os.sep)
        if parts and (parts[0] in SKIPPED_TOP or parts[0].startswith("build")):
            subdirs[:] = []
            continue
        if any(part in SKIPPED_PARTS for part in parts):
            subdirs[:] = []
            continue
        subdirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES) and parts:
                yield "/".join(parts + [name])


def resolve(root, including, name):
    """The tree path an include names, or None for one from outside the tree."""
    candidates = (
        os.path.join(os.path.dirname(including), name),  # beside the including file
        name,  # from the top of the tree
        os.path.join("include", name),  # the public headers
    )
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def check(root, layers):
    """Yields one message per include that the table does not allow."""
    for path in sources(root):
        own, allowed = layers.unit_of(path)
        if own is None:
            yield f"{path}: its folder has no line in the layer table"
            continue
        host_allowed = under(path, "platform") or not product_folder(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, name = match.groups()
                if bracket == "<":
                    if not host_allowed and HOST_HEADERS.search(name):
                        yield (f"{path}:{number}: includes the host header <{name}>; "
                               "reach the host through platform/")
                    continue
                target = resolve(root, path, name)
                if target is not None and not layers.allows(own, allowed, target):
                    yield (f"{path}:{number}: includes {target}, which {own}/ may not "
                           "include (see the layer table)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--layers", required=True)
    parser.add_argument("--stamp")
    args = parser.parse_args()
    try:
        layers = Layers(read_table(args.layers))
    except (OSError, TableError) as error:
        print(f"layers: {error}", file=sys.stderr)
        return 2
    problems = list(check(args.root, layers))
    for problem in problems:
        print(f"layers: {problem}", file=sys.stderr)
    if problems:
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as stamp:
            stamp.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
