#!/usr/bin/env bash
# Runs a command on an Xvfb of its own and ends the server with it; the command's exit code is the
# script's. Display numbers are tried from 99 up, and a number counts as taken only when the server
# itself reports it ready (-displayfd): a server that finds the number locked ends, and the next is
# tried. So tests started at the same moment never share one, as with "xvfb-run -a" (it looks for a free
# lock file first and starts the server afterwards), and the low numbers stay to the servers that tests
# start inside network namespaces, which cannot see these servers' abstract sockets.
#
#   bash tests/run_on_xvfb.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENT...]
set -euo pipefail

server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: run_on_xvfb.sh [-s \"SERVER ARGUMENTS\"] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

work=$(mktemp -d)
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

display=""
for number in $(seq 99 299); do
  rm -f "$work/display"
  mkfifo "$work/display"
  # shellcheck disable=SC2086 # the server arguments are words
  Xvfb ":$number" -displayfd 3 -nolisten tcp $server_args 3>"$work/display" >"$work/server.log" 2>&1 &
  server=$!
  read -r display <"$work/display" || true
  if [ -n "$display" ]; then
    break
  fi
  wait "$server" 2>/dev/null || true
  server=""
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

set +e
DISPLAY=":$display" "$@"
status=$?
set -e
exit "$status"
