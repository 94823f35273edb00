#!/usr/bin/env bash
# One command from a fresh machine to a console environment with the two example
# applications registered, shown by `zentctl list`, and a real answer of the TESSA probe
# plug-in from a real agent:
#   - installs the Debian packages that are missing (scripts/setup.sh),
#   - builds zentctl, the library and launchtest (and the probe plug-ins when the tree
#     has them),
#   - prepares the console environment in the prefix ($ZENT_PREFIX, default ~/.zent),
#   - stages the files the example requests name on drive g: (a directory inside the
#     prefix), and registers share/examples/miravel.ini and orvik.ini,
#   - starts a local Net-SNMP agent on 127.0.0.77 whose private type value says TESSA and
#     whose ORVIK table names "Korvex ORVIK" in one row, asks both registered plug-ins
#     about it with `zentctl probe`, probes it together with a second agent (not TESSA,
#     127.0.0.78) and a silent address (127.0.0.79) in one fleet run, and shows the ORVIK
#     plug-in's trace file,
#   - puts the three servers in the inventory (`zentctl servers add`), runs one
#     `zentctl discover` that asks each group's plug-in about them and keeps the members,
#     and shows them with `zentctl list` (the agents are stopped on exit). Binding UDP
#     port 161 needs root or CAP_NET_BIND_SERVICE.
# Running it again gives the same result: the same rows, ids and INI entries.
set -euo pipefail
# The prefix as the caller means it: a relative ZENT_PREFIX is relative to the directory
# the script was started from, and trailing slashes name the same directory.
prefix="${ZENT_PREFIX:-$HOME/.zent}"
prefix=$(realpath -m -s -- "$prefix")
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(zentctl zentapp launchtest)
available=$(cmake --build build --target help)
for plugin in gtypetessa gtypeorvik; do
  if grep -qx "\.\.\. $plugin" <<<"$available"; then
    targets+=("$plugin")
  fi
done
cmake --build build -j "$jobs" --target "${targets[@]}"

export ZENT_PREFIX="$prefix"
zentctl="$root/build/bin/zentctl"
"$zentctl" init

# Drive g: of the examples is a directory of staged files in the prefix. A g: that the
# prefix already maps elsewhere belongs to someone else and is left alone.
stage="$ZENT_PREFIX/demo-drive-g"
link="$ZENT_PREFIX/dosdevices/g:"
if [ -e "$link" ] || [ -L "$link" ]; then
  if [ "$(readlink "$link")" != "$stage" ]; then
    echo "demo: drive g: of $ZENT_PREFIX already maps to $(readlink -f "$link");" \
         "the demo needs it for its staged files. Use another ZENT_PREFIX." >&2
    exit 1
  fi
fi
mkdir -p "$stage"
ln -sfn "$stage" "$link"

# place WINDOWS_PATH_UNDER_G REAL_FILE_OR_EMPTY DESCRIPTION
place() {
  local target="$stage/$1" real=$2 what=$3
  mkdir -p "$(dirname "$target")"
  rm -f "$target"
  if [ -n "$real" ] && [ -e "$real" ]; then
    ln -s "$real" "$target"
  else
    printf 'PLACEHOLDER made by scripts/demo.sh: stands for %s.\n' "$what" >"$target"
  fi
}
place tldev/tessa/tessa.exe "" "the MIRAVEL terminal program"
place tldev/tessa/tessa.bmp "" "the MIRAVEL menu bitmap"
place tldev/bin/w32id/gtypetessa.dll "$root/build/lib/gtypetessa.so" \
  "the TESSA group-type probe plug-in (not built yet)"
place tldev/bin/w32id/gtypeorvik.dll "$root/build/lib/gtypeorvik.so" \
  "the ORVIK group-type probe plug-in (not built yet)"
place orvik_mgr/orvik_mgr.exe "" "the ORVIK manager program"
place orvik_mgr/orvik.bmp "" "the ORVIK menu bitmap"
# launchtest loads the library from its development path on g:.
place tldev/instlnch/zentapp/w32id/zentapp.dll "$root/build/lib/libzentapp.so" \
  "the integration library"

"$zentctl" install share/examples/miravel.ini
"$zentctl" install share/examples/orvik.ini
echo
"$zentctl" list

# The probes: a real agent that answers the TESSA private type value with "4" and serves an
# ORVIK table of three rows, asked by the plug-ins that the two groups registered, through
# their Windows paths on g:.
if [ -e build/lib/gtypetessa.so ] || [ -e build/lib/gtypeorvik.so ]; then
  agent_address=127.0.0.77
  agent_dir=$(mktemp -d)
  cat >"$agent_dir/snmpd.conf" <<CONF
rocommunity public 127.0.0.0/8
sysDescr demo agent
override 1.3.6.1.4.1.59081.2.18.22.1.2.1.0 octet_str "4"
CONF
  orvik_table=1.3.6.1.4.1.59081.2.18.22.1.2.10.1
  for row in 1 2 3; do
    product="Other product"
    [ "$row" = 2 ] && product="Korvex ORVIK"
    printf 'override %s.1.%s octet_str "mgr-%s"\n' "$orvik_table" "$row" "$row"
    printf 'override %s.2.%s octet_str "%s"\n' "$orvik_table" "$row" "$product"
    printf 'override %s.3.%s integer %s\n' "$orvik_table" "$row" "$row"
  done >>"$agent_dir/snmpd.conf"
  # A second agent, on 127.0.0.78, whose private type value is "40": not TESSA. Nothing
  # listens on 127.0.0.79, a server that never answers.
  other_address=127.0.0.78
  silent_address=127.0.0.79
  cat >"$agent_dir/other.conf" <<CONF
rocommunity public 127.0.0.0/8
sysDescr demo agent
override 1.3.6.1.4.1.59081.2.18.22.1.2.1.0 octet_str "40"
CONF
  /usr/sbin/snmpd -f -C -c "$agent_dir/snmpd.conf" -Lf "$agent_dir/snmpd.log" \
    -M /nonexistent -m "" "udp:$agent_address:161" &
  agent_pid=$!
  /usr/sbin/snmpd -f -C -c "$agent_dir/other.conf" -Lf "$agent_dir/other.log" \
    -M /nonexistent -m "" "udp:$other_address:161" &
  other_pid=$!
  trap 'kill "$agent_pid" "$other_pid" 2>/dev/null; wait "$agent_pid" "$other_pid" 2>/dev/null; rm -rf "$agent_dir"' EXIT
  for address in "$agent_address" "$other_address"; do
    for _ in $(seq 50); do
      if snmpget -v1 -c public -t 1 -r 0 "$address" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; then
        break
      fi
      if ! kill -0 "$agent_pid" 2>/dev/null || ! kill -0 "$other_pid" 2>/dev/null; then
        echo "demo: an agent on $address:161 did not start:" >&2
        cat "$agent_dir/snmpd.log" "$agent_dir/other.log" >&2
        exit 1
      fi
      sleep 0.1
    done
  done
  if [ -e build/lib/gtypetessa.so ]; then
    echo
    echo "\$ zentctl probe 'g:\\tldev\\bin\\w32id\\gtypetessa.dll' $agent_address --explain"
    "$zentctl" probe 'g:\tldev\bin\w32id\gtypetessa.dll' "$agent_address" --explain
    # The fleet form: all three servers at once, each with a one-second time-out, so the
    # silent one costs one second and holds up nobody else. Its error makes the status 11.
    printf '%s\n' "$agent_address" "$other_address" "$silent_address" >"$agent_dir/hosts.txt"
    echo
    echo "\$ zentctl probe 'g:\\tldev\\bin\\w32id\\gtypetessa.dll' --hosts hosts.txt --timeout 1 --retries 0"
    fleet_status=0
    "$zentctl" probe 'g:\tldev\bin\w32id\gtypetessa.dll' --hosts "$agent_dir/hosts.txt" \
      --timeout 1 --retries 0 || fleet_status=$?
    echo "(exit status $fleet_status)"
  fi
  if [ -e build/lib/gtypeorvik.so ]; then
    # The ORVIK plug-in traces every call to g:\Quillmark\orviktrace.txt, lines ending CR LF.
    mkdir -p "$stage/Quillmark"
    echo
    echo "\$ zentctl probe 'g:\\tldev\\bin\\w32id\\gtypeorvik.dll' $agent_address --explain"
    "$zentctl" probe 'g:\tldev\bin\w32id\gtypeorvik.dll' "$agent_address" --explain
    echo
    echo "\$ cat -v $stage/Quillmark/orviktrace.txt   # ^M: the CR of each CR LF"
    cat -v "$stage/Quillmark/orviktrace.txt"
  fi
  # Group membership: the three servers in the inventory, and one discovery run that asks
  # each group's plug-in about the servers its group types cover. Each server is removed
  # first (with its memberships), so that a second run of the script shows the same.
  echo
  for server in lab-tessa lab-other lab-silent; do
    "$zentctl" servers remove "$server" >/dev/null 2>&1 || true
  done
  echo "\$ zentctl servers add lab-tessa --type SERVER.KORVEX --address $agent_address --oid 1   # and two more"
  "$zentctl" servers add lab-tessa --type SERVER.KORVEX --address "$agent_address" --oid 1
  "$zentctl" servers add lab-other --type SERVER.GENERIC --address "$other_address" --oid 2 >/dev/null
  "$zentctl" servers add lab-silent --type SERVER.GENERIC --address "$silent_address" --oid 3 >/dev/null
  echo
  echo "\$ zentctl servers list"
  "$zentctl" servers list
  echo
  echo "\$ zentctl discover -t 1 -r 0"
  discover_status=0
  "$zentctl" discover -t 1 -r 0 || discover_status=$?
  echo "(exit status $discover_status)"
  echo
  echo "\$ zentctl list"
  "$zentctl" list
fi
