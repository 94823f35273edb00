#!/usr/bin/env bash
# Runs a Windows program of the x86_64 build under wine, in the build tree's own wine
# prefix (ZENT_WINEPREFIX), which the wine fixture has booted and whose wine server it
# keeps running, so a program costs a fraction of a second.
#
# The program's output goes through a file: helpers that wine starts on first use (the
# desktop process of the first window, for one) outlive the program, and holding CTest's
# pipes they would keep the test from ending.
set -uo pipefail
export WINEPREFIX=${ZENT_WINEPREFIX:?ZENT_WINEPREFIX names the wine prefix}
export WINEDEBUG=${WINEDEBUG:--all}
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit "$rc"
