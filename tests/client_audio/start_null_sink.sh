#!/bin/sh
# Starts a PulseAudio sound server of the test's own with one null sink ("vexor_null", 44100 Hz mono) and
# waits until it answers. Usage: start_null_sink.sh <folder>. The server's socket is <folder>/native, its
# process id in <folder>/pid, its log in <folder>/log. PulseAudio refuses to run as root outside system
# mode, so as root the server runs as the unprivileged user "nobody" in a folder it owns.
set -eu
folder=$1
mkdir -p "$folder"
run_as=""
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$folder"
  run_as="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
HOME=$folder XDG_RUNTIME_DIR=$folder XDG_CONFIG_HOME=$folder $run_as pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no --system=no \
  -L "module-null-sink sink_name=vexor_null rate=44100 channels=1" \
  -L "module-native-protocol-unix socket=$folder/native auth-anonymous=1" >"$folder/log" 2>&1 &
echo $! >"$folder/pid"
tries=0
until PULSE_SERVER="unix:$folder/native" pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$folder/pid")" 2>/dev/null; then
    echo "the sound server did not start:" >&2
    cat "$folder/log" >&2
    exit 1
  fi
  sleep 0.1
done
