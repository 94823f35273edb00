#!/usr/bin/env bash
# SNMP agents for the Windows suites, started on the Linux side (a program started from
# inside wine cannot be waited on) as a CTest fixture:
#   agents.sh start DIR ADDRESS DATAFILE...   snmpsimd on ADDRESS:161 serving the data files
#                                             (community = file name without .snmprec)
#   agents.sh stop DIR                        stops it by the id kept in DIR
set -euo pipefail
action=$1
dir=$2
case $action in
  start)
    address=$3
    shift 3
    rm -rf "$dir"
    mkdir -p "$dir/data" "$dir/cache"
    for f in "$@"; do cp "$f" "$dir/data/"; done
    first=$(basename "$1" .snmprec)
    args=(--data-dir="$dir/data" --cache-dir="$dir/cache"
          --agent-udpv4-endpoint="$address:161" --logging-method=stderr)
    if [ "$(id -u)" -eq 0 ]; then
      chown -R nobody:nogroup "$dir/cache"
      args+=(--process-user=nobody --process-group=nogroup)
    fi
    setsid /usr/bin/snmpsimd "${args[@]}" </dev/null >"$dir/agent.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
      if snmpget -v1 -c "$first" -t 0.2 -r 0 "$address" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; then
        exit 0
      fi
      if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        break
      fi
      sleep 0.2
    done
    echo "agents.sh: snmpsimd on $address did not answer; its log:" >&2
    cat "$dir/agent.log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$dir/pid" ]; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
      rm -f "$dir/pid"
    fi
    ;;
  *)
    echo "agents.sh: unknown action $action" >&2
    exit 2
    ;;
esac
