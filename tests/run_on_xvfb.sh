#!/usr/bin/env bash
# Runs a command on an Xvfb of its own and ends the server with it; the command's exit code is the
# script's. The server picks a free display number itself (-displayfd) and reports it once it accepts
# clients, so tests started at the same moment never take one number twice, as "xvfb-run -a" can (it
# looks for a free lock file first and starts the server afterwards).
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

mkfifo "$work/display"
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
display=""
read -r display <"$work/display" || true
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
