#!/usr/bin/env bash
# Installs the Debian packages that building and testing the kit need, when they are
# missing. Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git netbase python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  clang clang-format
  snmp snmpd snmptrapd libsnmp-dev snmpsim braa
  # The Windows builds: the cross compilers, wine for the x86_64 suites, and what building
  # SQLite from Debian's source package takes (scripts/windows_build.sh).
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 dpkg-dev tcl
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The packages of the list that are not installed yet.
missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$p"
    fi
  done
}

policy_added=""
restore_policy() {
  if [ -n "$policy_added" ]; then
    $sudo rm -f /usr/sbin/policy-rc.d
    policy_added=""
  fi
}
# Whatever happens, a policy-rc.d put here is taken away again: left behind, it would
# keep every service on the machine from starting.
trap restore_policy EXIT

install_missing() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  [ "${#missing[@]}" -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Package daemons must not start on install: the tests start their own agents.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy_added=1
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod +x /usr/sbin/policy-rc.d
  fi
  if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

install_missing "${packages[@]}"

# The fuzzer and sanitizer runtimes of the installed clang, whichever version it is.
clang_major=$(clang -dumpversion | cut -d. -f1)
runtime="libclang-rt-${clang_major}-dev"
if apt-cache show "$runtime" >/dev/null 2>&1; then
  install_missing "$runtime"
fi
restore_policy
