#!/usr/bin/env bash
# Runs a command on an X server of its own whose two screens, 1280x1024 and 1024x768, stand side by side on
# one desktop (Xinerama), and ends the server with it; the command's exit code is the script's. Xvfb puts
# the heads of "+xinerama" all at (0, 0), so this is Xorg with the dummy video driver: two dummy cards, the
# second screen right of the first. Display numbers are tried from 300 up (those of run_on_xvfb.sh stay its
# own), each under the tests' display-number lock (tests/x_display_lock.sh) until the server has ended; a
# number counts as taken once the server reports it ready (-displayfd) and a client's connection is
# answered there.
#
#   bash tests/run_on_xinerama.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: run_on_xinerama.sh COMMAND [ARGUMENT...]" >&2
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

screen_section() {
  # $1 index, $2 width, $3 height, $4 the mode line's timings
  cat <<SECTION
Section "Device"
  Identifier "card$1"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "monitor$1"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "$2x$3" $4
EndSection
Section "Screen"
  Identifier "screen$1"
  Device "card$1"
  Monitor "monitor$1"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "$2x$3"
    Virtual $2 $3
  EndSubSection
EndSection
SECTION
}

mkdir "$work/conf.d"
{
  cat <<'FLAGS'
Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "Xinerama" "true"
EndSection
FLAGS
  screen_section 0 1280 1024 "108.00 1280 1328 1440 1688 1024 1025 1028 1066"
  screen_section 1 1024 768 "65.00 1024 1048 1184 1344 768 771 777 806"
  cat <<'LAYOUT'
Section "ServerLayout"
  Identifier "side by side"
  Screen 0 "screen0" 0 0
  Screen 1 "screen1" RightOf "screen0"
EndSection
LAYOUT
} >"$work/xorg.conf"

source "$(dirname "${BASH_SOURCE[0]}")/x_display_lock.sh"

display=""
for number in $(seq 300 499); do
  x_display_lock "$number" || continue
  rm -f "$work/display"
  mkfifo "$work/display"
  Xorg ":$number" -displayfd 3 -config "$work/xorg.conf" -configdir "$work/conf.d" -logfile "$work/server.log" \
    -noreset -nolisten tcp -novtswitch -sharevts 3>"$work/display" >"$work/server.out" 2>&1 &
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
  echo "Xorg did not start:" >&2
  cat "$work/server.out" "$work/server.log" >&2 2>/dev/null || true
  exit 1
fi

set +e
DISPLAY=":$display" "$@" {x_display_lock_fd}<&-
status=$?
set -e
exit "$status"
