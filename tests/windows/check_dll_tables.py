#!/usr/bin/env python3
"""Checks what a Windows module shows another program: its export and import tables.

    check_dll_tables.py OBJDUMP MODULE EXPORTS IMPORTS [MODULE EXPORTS IMPORTS]...

EXPORTS is the comma-separated list of names the module must export, exactly and
nothing else ("*" for a library whose exports are not fixed by name; "-" for none).
IMPORTS is the comma-separated list of the kit's own DLLs the module may import beside
the system's ("-" for none). Every exported name must be plain: no @N of a 32-bit
calling convention, no leading underscore and no C++ decoration.
"""
import re
import subprocess
import sys

# What a Windows machine has without anything installed.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "ws2_32.dll", "msvcrt.dll", "advapi32.dll"}


def tables(objdump, module):
    text = subprocess.run([objdump, "-p", module], check=True, capture_output=True,
                          text=True).stdout
    imports = [m.group(1) for m in re.finditer(r"^\s*DLL Name: (\S+)", text, re.M)]
    exports = []
    section = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\s*\n|\Z)", text, re.S)
    if section:
        for line in section.group(1).splitlines():
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if m:
                exports.append(m.group(1))
    return exports, imports


def check(objdump, module, want_exports, may_import):
    problems = []
    exports, imports = tables(objdump, module)
    if want_exports != "*":
        wanted = sorted(n for n in want_exports.split(",") if n and n != "-")
        if sorted(exports) != wanted:
            problems.append(f"exports {sorted(exports)}, expected exactly {wanted}")
        for name in exports:
            if "@" in name or name.startswith("_") or name.startswith("?"):
                problems.append(f"decorated export name {name}")
    elif not exports:
        problems.append("exports nothing")
    allowed = SYSTEM_DLLS | {n.lower() for n in may_import.split(",") if n and n != "-"}
    for dll in imports:
        if dll.lower() not in allowed:
            problems.append(f"imports {dll}, which is neither a system DLL nor allowed")
    return problems, exports, imports


def main(argv):
    if len(argv) < 5 or (len(argv) - 2) % 3 != 0:
        print(__doc__, file=sys.stderr)
        return 2
    objdump = argv[1]
    failed = False
    for at in range(2, len(argv), 3):
        module, want, may = argv[at:at + 3]
        problems, exports, imports = check(objdump, module, want, may)
        shown = exports if want != "*" else [f"{len(exports)} names"]
        print(f"{module}: exports {', '.join(shown) or '(none)'}; imports {', '.join(imports)}")
        for p in problems:
            print(f"  FAIL: {p}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
