#!/usr/bin/env bash
# The wine side of the Windows suites (a CTest fixture):
#   wine_prefix.sh setup PREFIX GDRIVE   boots PREFIX when it is new, starts its wine server
#                                        detached from CTest's output, and maps drive G: to
#                                        the directory GDRIVE (made afresh)
#   wine_prefix.sh cleanup PREFIX        stops that prefix's wine server
set -euo pipefail
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
case $action in
  setup)
    gdrive=$3
    mkdir -p "$WINEPREFIX"
    # A server that stays for the whole run (it goes into the background by itself), with
    # nothing tied to CTest's pipes; the boot of a new prefix uses it.
    wineserver -p </dev/null >/dev/null 2>&1 || true  # fails only when one runs already
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >/dev/null 2>&1
    fi
    rm -rf "$gdrive"
    mkdir -p "$gdrive"
    ln -sfn "$gdrive" "$WINEPREFIX/dosdevices/g:"
    # Nothing of a former run: the console's INI entry and its files.
    rm -rf "$WINEPREFIX/drive_c/ZENT"
    sed -i '/^\[Tarnlink user info\]/,/^\[/{/^INI file/d}' "$WINEPREFIX/drive_c/windows/win.ini" 2>/dev/null || true
    ;;
  cleanup)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "wine_prefix.sh: unknown action $action" >&2
    exit 2
    ;;
esac
