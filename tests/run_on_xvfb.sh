#!/usr/bin/env bash
# Runs a command on an Xvfb of its own and ends the server with it; the command's exit code is the
# script's. The server's display number is one of 99 to 299 that no other test's server holds: each number
# has a lock of the tests' own (flock on /tmp/.vexor-x-displays/<number>, as tests/common/x_server.h takes
# them), held from before the server starts until it has ended, since servers in network namespaces of
# their own do not see this one's abstract socket, yet share its socket file /tmp/.X11-unix/X<n> and its
# compiled keymap /var/lib/xkb/server-<n>.xkm; a number where a server already listens, or whose X lock
# names a live process, is passed over. The number counts as taken once the server reports it ready
# (-displayfd) and a client's connection is answered there; only then does the command start.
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
    # A server that has not ended 10 s after TERM (a busy machine) is killed: the command's result is known,
    # and a wait without end would hold the test until CTest's limit.
    for _ in $(seq 1 100); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

source "$(dirname "${BASH_SOURCE[0]}")/x_display_lock.sh"

display=""
for number in $(seq 99 299); do
  x_display_lock "$number" || continue
  rm -f "$work/display"
  mkfifo "$work/display"
  # shellcheck disable=SC2086 # the server arguments are words
  Xvfb ":$number" -displayfd 3 -nolisten tcp -noreset $server_args 3>"$work/display" >"$work/server.log" 2>&1 &
  server=$!
  read -r display <"$work/display" || true
  if [ -n "$display" ] && x_display_answers "$display"; then
    break
  fi
  display=""
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  x_display_unlock
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

set +e
DISPLAY=":$display" "$@" {x_display_lock_fd}<&-
status=$?
set -e
exit "$status"
