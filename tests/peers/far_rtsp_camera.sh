#!/usr/bin/env bash
# A multicast RTSP camera on a host of its own, for a client and its peers on this one. Run as root of the
# network it is started in (root, or root of a user namespace that `unshare -rn` made), it makes a second
# network namespace, the camera's host, joined to this one by a veth pair (v0 here with 192.168.77.1/24, v1
# there with 192.168.77.2/24), routes the multicast groups (224.0.0.0/4) through the pair on both ends, and
# starts GStreamer's RTSP server there (rtsp_gst_camera.py: rtsp://192.168.77.2:8554/stream1, H.264, groups of
# 239.1.2.0/24). On one host the camera's own sockets would hold the group's ports, so a camera has a host of
# its own. Each --forward PORT of 192.168.77.2 is forwarded (socat, TCP) through 192.168.77.1 to the same port
# of the --forward-to address here (127.0.0.1 unless told): a client that dials the far address reaches this
# side's peer listening there, as it would reach a recording server on another machine.
#
#   far_rtsp_camera.sh --log FILE [--forward-to ADDRESS] [--forward PORT]... [-- CAMERA ARGUMENTS]
#
# The camera's arguments follow "--" ("--user", "--password", "--size"...). Its output (its "PORT" line, then a
# "REQUEST <METHOD>" line and the like per request: what clients asked of it) goes to FILE. Prints "READY" once
# the forwards listen and the camera serves, or "FAILED <why>" and ends with 1. SIGUSR1 stops the camera alone
# (its sessions end without a TEARDOWN) and prints "STOPPED" once its output is in FILE; SIGTERM, SIGINT or SIGHUP
# stop everything and end the script with 0. Every helper goes with the script however it ends (each gets
# SIGTERM from the kernel when the script is gone), and the pair goes with the camera's host.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

log=
forward_to=127.0.0.1
ports=()
while [ $# -gt 0 ]; do
  case "$1" in
    --log | --forward-to | --forward)
      if [ $# -lt 2 ]; then
        echo "FAILED $1 needs a value"
        exit 2
      fi
      case "$1" in
        --log) log=$2 ;;
        --forward-to) forward_to=$2 ;;
        --forward) ports+=("$2") ;;
      esac
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *)
      echo "FAILED unknown argument: $1"
      exit 2
      ;;
  esac
done
if [ -z "$log" ]; then
  echo "FAILED no --log FILE"
  exit 2
fi

helpers=() # every helper's pid: the forwards and their readers, the camera's reader
holder=    # the process that keeps the camera's host: its network namespace
camera=
camera_reader=

stop_all() {
  trap - USR1 TERM INT HUP
  local pid
  for pid in $camera "${helpers[@]}" $holder; do
    kill -TERM "$pid" 2>/dev/null
  done
  wait 2>/dev/null
}
fail() {
  echo "FAILED $*"
  stop_all
  exit 1
}
trap 'stop_all; exit 0' TERM INT HUP

# A program of the camera's host.
far() {
  nsenter --net="/proc/$holder/ns/net" -- "$@"
}

# The camera's host: a process in a network namespace of its own (it is there once its namespace is not this one's).
setpriv --pdeathsig TERM -- unshare --net -- sleep infinity &
holder=$!
own=$(readlink /proc/self/ns/net)
made=false
for _ in $(seq 1000); do
  theirs=$(readlink "/proc/$holder/ns/net" 2>/dev/null) || break
  if [ "$theirs" != "$own" ]; then
    made=true
    break
  fi
  sleep 0.01
done
$made || fail "no network namespace for the camera's host (unshare --net)"

ip link add v0 type veth peer name v1 netns "$holder" || fail "no veth pair (ip link add)"
{ ip addr add 192.168.77.1/24 dev v0 && ip link set v0 up; } || fail "v0 could not be set up"
{ far ip addr add 192.168.77.2/24 dev v1 && far ip link set v1 up && far ip link set lo up; } ||
  fail "v1 could not be set up"
# Until the kernel has activated the link, what is sent on it is dropped: its carrier is awaited (both ends up).
running=false
for _ in $(seq 200); do
  if ip -o link show v0 | grep -q LOWER_UP; then
    running=true
    break
  fi
  sleep 0.05
done
$running || fail "the veth pair does not run"
{ ip route add 224.0.0.0/4 dev v0 && far ip route add 224.0.0.0/4 dev v1; } || fail "the multicast routes"

# socat forwarding a port of one side; it says when it listens (socat -d -d), and its further notes are read
# and dropped so that it never stops on a full pipe.
forward() { # near|far, the address it listens on, the port, the address it forwards to
  local side=$1 address=$2 port=$3 target=$4 fd line=
  local listen="TCP-LISTEN:$port,bind=$address,reuseaddr,fork"
  if [ "$side" = far ]; then
    exec {fd}< <(exec setpriv --pdeathsig TERM -- nsenter --net="/proc/$holder/ns/net" -- \
      socat -d -d "$listen" "TCP:$target:$port" 2>&1)
  else
    exec {fd}< <(exec setpriv --pdeathsig TERM -- socat -d -d "$listen" "TCP:$target:$port" 2>&1)
  fi
  helpers+=($!)
  while IFS= read -r -t 30 -u "$fd" line; do
    [[ "$line" == *"listening on"* ]] && break
  done
  if [[ "$line" != *"listening on"* ]]; then
    exec {fd}<&-
    fail "socat did not listen on $address:$port: $line"
  fi
  cat <&"$fd" >/dev/null &
  helpers+=($!)
  exec {fd}<&-
}
for port in "${ports[@]}"; do
  forward near 192.168.77.1 "$port" "$forward_to"
  forward far 192.168.77.2 "$port" 192.168.77.1
done

# The camera; its output is copied into the log as it comes.
: >"$log" || fail "cannot write $log"
exec {camera_out}< <(exec setpriv --pdeathsig TERM -- nsenter --net="/proc/$holder/ns/net" -- \
  /usr/bin/python3 "$here/rtsp_gst_camera.py" --codec h264 --multicast --address 192.168.77.2 --port 8554 "$@" 2>&1)
camera=$!
line=
# Python, GStreamer's plug-in registry and an encoder start first: on a loaded machine that alone can take
# most of a minute.
while IFS= read -r -t 120 -u "$camera_out" line; do
  printf '%s\n' "$line" >>"$log"
  [[ "$line" == "PORT "* ]] && break
done
if [[ "$line" != "PORT "* ]]; then
  exec {camera_out}<&-
  fail "the camera did not serve: $(tr '\n' ' ' <"$log")"
fi
cat <&"$camera_out" >>"$log" &
camera_reader=$!
helpers+=("$camera_reader")
exec {camera_out}<&-

stop_camera() {
  if [ -n "$camera" ]; then
    kill -TERM "$camera" 2>/dev/null
    # The reader ends at the end of the camera's output, which comes when the camera has ended.
    wait "$camera_reader" 2>/dev/null
    camera=
  fi
  echo STOPPED
}
trap stop_camera USR1
echo READY

# Until told to stop: a signal ends the wait, its trap runs, and the wait goes on while the host is there.
while kill -0 "$holder" 2>/dev/null; do
  wait "$holder"
done
stop_all
