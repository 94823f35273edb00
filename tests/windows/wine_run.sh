#!/usr/bin/env bash
# Runs a Windows program of the x86_64 build under wine, in the build tree's own wine
# prefix (ZENT_WINEPREFIX), which the wine_prefix fixture has booted. The wine server of
# that prefix is already running, so a program costs a fraction of a second.
set -euo pipefail
export WINEPREFIX=${ZENT_WINEPREFIX:?ZENT_WINEPREFIX names the wine prefix}
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
