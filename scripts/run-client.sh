#!/usr/bin/env bash
# Installs what is missing, builds the client programs and starts the client. Arguments are passed to the
# client.
#
# It builds in a folder of its own (build-client, or $VEXOR_CLIENT_BUILD), apart from the test command's
# build folder, and only what a user runs: the client (VexorClient, which is also the player) and the player
# launcher (VexorPlayerShortcut), with the libraries, resources and images they load; no test programs,
# benchmarks or fuzz targets. Like CI it compiles with clang when clang-14 is installed and each library as
# one batch, which is what keeps the first build short; later runs rebuild only what changed.
#
#   bash scripts/run-client.sh --demo [--cameras COUNT] [--picture-size WxH] [--full-hd PANELS] [--sign-in]
#                                [--rtsp-camera] [client arguments]
#
# Without a recording server: builds only the client and the demonstration site (VexorDemoSite, a user
# server and a recording server of four synthetic cameras on this machine, behind TLS with an authority of
# its own), starts the site, and starts the client against it ("-demo", host 127.0.0.1, the site's command
# port) with a configuration folder inside the site's private folder, so the user's own settings are not
# touched; the users and passwords to type are printed. The password login goes to 127.0.0.1:10000, which
# must be free. When the client ends, or this script is interrupted, the site is stopped and its folder
# removed; when the script is killed outright, both get SIGTERM from the kernel (a parent-death signal). With VEXOR_DEMO_PROGRAMS=<build folder> the programs already built in its bin/ are used, and
# nothing is installed or built (the tests run it so). The site's options right after --demo go to the site:
# --cameras COUNT (1 to 20000) cameras that all send one H.264 loop, of --picture-size WxH (default
# 1920x1080), --full-hd PANELS (0 to 64) of them in the operator's start layout (VexorDemoSite's own options).
# --sign-in: the site also starts an identity provider of its own (LemonLDAP::NG's portal behind nginx, from
# Debian's packages, which must be installed: the script names the missing ones and starts nothing), and the
# login window offers its enterprise sign-in; its user and password are printed.
# --rtsp-camera: camera 4 of "Demo 2x2" is a multicast RTSP camera (GStreamer's RTSP server) on a host of its
# own at 192.168.77.2, beside the recording server there (its ports forwarded to the site), and the client,
# on another host than that server, negotiates the camera's stream and receives it itself. The far host is a
# network namespace behind a veth pair (tests/peers/far_rtsp_camera.sh), so the whole demonstration runs in a
# network of its own (as root, or as root of a user namespace where the kernel allows one), which reaches
# the desktop's X server through its socket file; the script says what is missing (programs, Debian packages,
# a local display, namespaces) and starts nothing when something is.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
script_args=("$@")
folder=${VEXOR_CLIENT_BUILD:-build-client}
targets="VexorClient VexorPlayerShortcut"
demo=false
if [ "${1:-}" = "--demo" ]; then
  demo=true
  shift
  targets="VexorClient VexorDemoSite"
fi
site_args=()
sign_in=false
rtsp_camera=false
while $demo && [ $# -ge 1 ]; do
  case "$1" in
    --cameras | --picture-size | --full-hd)
      [ $# -ge 2 ] || break
      site_args+=("$1" "$2")
      shift 2
      ;;
    --sign-in)
      sign_in=true
      site_args+=("$1")
      shift
      ;;
    --rtsp-camera)
      rtsp_camera=true
      shift
      ;;
    *) break ;;
  esac
done
# What the identity provider of --sign-in runs on (as scripts/debian-packages.txt lists it for the tests).
sign_in_packages=(nginx libplack-perl libfcgi-perl liblemonldap-ng-portal-perl libgd-securityimage-perl
  libimage-magick-perl libstring-random-perl libio-string-perl)
# What the far RTSP camera of --rtsp-camera runs on: GStreamer's RTSP server from Python (x264enc is in ugly),
# and the programs that make its host and forward the recording server's ports (each with its package).
rtsp_camera_packages=(python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly)
rtsp_camera_programs=(ip:iproute2 socat:socat unshare:util-linux nsenter:util-linux setpriv:util-linux)
# The camera as the site names it; the recording server's ports that a client dials at the far address are the
# logins' and their notifications' (10000, 10001) and the command and stream ports the site prints.
rtsp_camera_address=192.168.77.2
rtsp_camera_url="rtsp://gate:gate-Pw-4r@$rtsp_camera_address:8554/stream1"
# Set inside the demonstration's own network, which the script enters by starting itself again there: the mark
# is taken only where the network is not its starter's, so that a stray mark never puts the camera's links into
# the machine's own network.
own_network=false
if $rtsp_camera && [ "${VEXOR_DEMO_NETWORK:-}" = own ] &&
  [ "$(readlink /proc/self/ns/net)" != "$(readlink "/proc/$PPID/ns/net" 2>/dev/null)" ]; then
  own_network=true
fi

# The demonstration's password login port: checked before anything is built or started.
demo_https_port=10000
if $demo && ! { $rtsp_camera && ! $own_network; }; then
  if ! /usr/bin/python3 - "$demo_https_port" <<'EOF'
import socket
import sys

probe = socket.socket()
probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    probe.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
EOF
  then
    echo "The demonstration site needs port $demo_https_port of 127.0.0.1 for its logins, and that port is in use;" \
      "stop what holds port $demo_https_port and start the demonstration again." >&2
    exit 1
  fi
fi

if $demo && [ -n "${VEXOR_DEMO_PROGRAMS:-}" ]; then
  folder=$VEXOR_DEMO_PROGRAMS
else
  echo "== Checking the Debian packages the client needs (scripts/install-deps.sh)"
  bash scripts/install-deps.sh

  if [ -z "${CC:-}" ] && [ -z "${CXX:-}" ] && command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null; then
    export CC=clang-14 CXX=clang++-14
  fi
  echo "== Building $targets in $folder (${CXX:-the system compiler}, ${VEXOR_JOBS:-$(nproc)} jobs)"
  if $demo; then
    echo "   The first build compiles every library the client uses, the peers the site plays and the site (315 steps):"
    echo "   about 5 minutes on two cores."
  else
    echo "   The first build compiles every library the client uses (31 steps): about 3 minutes on two cores."
  fi
  # The site stands on the test peers: the demonstration adds the site and the peers it plays, not the test
  # tree; their code, which serves four cameras on this machine, is built as the tests build it (-O0; the
  # pictures themselves are compiled optimized in any case).
  site=(-DVEXOR_BUILD_DEMO_SITE=OFF)
  if $demo; then
    site=(-DVEXOR_BUILD_DEMO_SITE=ON -DVEXOR_TEST_OPTIMIZATION=-O0)
  fi
  # Each library compiles without waiting for the libraries it links, so both cores keep compiling to the
  # end, and its moc output is compiled in its batch, not as a unit of its own that parses Qt again.
  VEXOR_BUILD_TARGETS="$targets" bash scripts/build.sh "$folder" -DCMAKE_BUILD_TYPE=Release -DVEXOR_BUILD_TESTS=OFF \
    "${site[@]}" -DVEXOR_BUILD_BENCH=OFF -DVEXOR_UNITY=ON -DVEXOR_UNITY_BATCH_SIZE=0 -DVEXOR_INDEPENDENT_LIBRARIES=ON \
    -DVEXOR_MOC_IN_UNITY=ON
fi

if ! $demo; then
  echo "== Starting $folder/bin/VexorClient (its log: \$XDG_CONFIG_HOME/vexor/vexorclient/log/)"
  exec "$folder/bin/VexorClient" "$@"
fi

# The identity provider's packages: asked of dpkg before anything starts.
if $sign_in; then
  sign_in_missing=()
  for pkg in "${sign_in_packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ "$status" == ii* ]] || sign_in_missing+=("$pkg")
  done
  if [ ${#sign_in_missing[@]} -gt 0 ]; then
    echo "The sign-in's identity provider (LemonLDAP::NG behind nginx) needs Debian packages that are not" \
      "installed: ${sign_in_missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${sign_in_missing[*]}" >&2
    echo "Then start the demonstration again; without --sign-in it needs none of them." >&2
    exit 1
  fi
fi

# What --rtsp-camera needs, asked before anything starts; then the script starts itself again in a network of
# its own (exec keeps its pid, so the client and the site still go with it).
if $rtsp_camera && ! $own_network; then
  rtsp_missing=()
  for entry in "${rtsp_camera_programs[@]}"; do
    command -v "${entry%%:*}" >/dev/null || rtsp_missing+=("${entry#*:}")
  done
  for pkg in "${rtsp_camera_packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ "$status" == ii* ]] || rtsp_missing+=("$pkg")
  done
  if [ ${#rtsp_missing[@]} -gt 0 ]; then
    mapfile -t rtsp_missing < <(printf '%s\n' "${rtsp_missing[@]}" | awk '!seen[$0]++')
    echo "The RTSP camera (GStreamer's RTSP server on a host of its own) needs Debian packages that are not" \
      "installed: ${rtsp_missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${rtsp_missing[*]}" >&2
    echo "Then start the demonstration again; without --rtsp-camera it needs none of them." >&2
    exit 1
  fi
  # The demonstration's network reaches the X server through its socket file only: a display of this machine.
  display_number=
  if [[ "${DISPLAY:-}" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    display_number=${BASH_REMATCH[2]}
  fi
  if [ -z "$display_number" ] || [ ! -S "/tmp/.X11-unix/X$display_number" ]; then
    echo "The RTSP camera's demonstration runs in a network of its own, which reaches an X server of this" \
      "machine through its socket in /tmp/.X11-unix only; DISPLAY=${DISPLAY:-} is not such a display." >&2
    echo "Start it from the desktop's own session (DISPLAY=:0 or the like), not over a forwarded display." >&2
    exit 1
  fi
  # Root makes the network itself; anyone else as root of a user namespace of their own.
  if [ "$(id -u)" = 0 ]; then
    network=(unshare --net)
  else
    network=(unshare --user --map-root-user --net)
  fi
  if ! "${network[@]}" -- ip link add vexor-probe0 type veth peer name vexor-probe1 >/dev/null 2>&1; then
    echo "The RTSP camera's demonstration needs a network namespace of its own with a veth pair in it" \
      "(${network[*]} -- ip link add ... type veth), and this machine refused it." >&2
    echo "Run the script as root, or allow unprivileged user namespaces" \
      "(sudo sysctl -w kernel.unprivileged_userns_clone=1 where the kernel has that switch," \
      "user.max_user_namespaces above 0), then start the demonstration again." >&2
    exit 1
  fi
  VEXOR_DEMO_PROGRAMS=$(cd "$folder" && pwd)
  export VEXOR_DEMO_NETWORK=own VEXOR_DEMO_PROGRAMS
  exec "${network[@]}" -- /bin/bash -c 'ip link set lo up && exec /bin/bash "$0" "$@"' "$root/scripts/run-client.sh" \
    "${script_args[@]}"
fi

# ---- The demonstration
site_pid=
client_pid=
camera_pid=
camera_output=
camera_folder=
stop_demo() {
  if [ -n "$client_pid" ]; then
    kill -TERM "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
  fi
  if [ -n "$site_pid" ]; then
    kill -TERM "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
    site_pid=
  fi
  if [ -n "$camera_pid" ]; then
    kill -TERM "$camera_pid" 2>/dev/null || true
    # Its output ends when it and every helper of its own have ended.
    while IFS= read -r -t 30 -u "$camera_output" _; do :; done
    camera_pid=
  fi
  if [ -n "$camera_folder" ]; then
    rm -rf "$camera_folder"
    camera_folder=
  fi
}
trap stop_demo EXIT
trap 'stop_demo; exit 130' INT
trap 'stop_demo; exit 143' TERM HUP

# The site names the far camera as camera 4, and its recording server at the camera's host.
if $rtsp_camera; then
  site_args+=(--recorder-address "$rtsp_camera_address" --rtsp-camera "$rtsp_camera_url")
fi

if [ ${#site_args[@]} -gt 0 ]; then
  echo "== Starting the demonstration site ($folder/bin/VexorDemoSite ${site_args[*]}): its loop made by ffmpeg first"
else
  echo "== Starting the demonstration site ($folder/bin/VexorDemoSite): four cameras, made by ffmpeg first"
fi
coproc DEMO_SITE { exec "$folder/bin/VexorDemoSite" "${site_args[@]}"; }
site_pid=$DEMO_SITE_PID
site_folder=
site_port=
sign_in_line=
recorder_line=
while [ -z "$site_port" ] && IFS= read -r -t 300 line <&"${DEMO_SITE[0]}"; do
  case "$line" in
    "FOLDER "*) site_folder=${line#FOLDER } ;;
    "RECORDER "*) recorder_line=${line#RECORDER } ;;
    "SIGNIN "*) sign_in_line=${line#SIGNIN } ;;
    "READY "*) site_port=${line#READY } ;;
  esac
done
if [ -z "$site_port" ] || [ -z "$site_folder" ]; then
  echo "The demonstration site did not start (its reason is above)." >&2
  exit 1
fi

# The client and the far camera's set-up go with this script, as the site does: setpriv gives each SIGTERM when
# the script ends in any way.
launch=()
if command -v setpriv >/dev/null; then
  launch=(setpriv --pdeathsig TERM --)
fi

# The far camera, and the recording server's ports forwarded from its host to the site's.
if $rtsp_camera; then
  read -r _ recorder_command_port recorder_stream_port <<<"$recorder_line"
  forwards=()
  for port in 10000 10001 "$recorder_command_port" "$recorder_stream_port"; do
    forwards+=(--forward "$port")
  done
  camera_folder=$(mktemp -d "${TMPDIR:-/tmp}/vexor-rtsp-camera.XXXXXX")
  echo "== Starting the RTSP camera at $rtsp_camera_address (GStreamer's RTSP server on a host of its own)"
  exec {camera_output}< <(exec "${launch[@]}" bash tests/peers/far_rtsp_camera.sh --log "$camera_folder/camera.log" \
    --forward-to 127.0.0.2 "${forwards[@]}" -- --user gate --password gate-Pw-4r --size 640x360)
  camera_pid=$!
  camera_line=
  IFS= read -r -t 300 -u "$camera_output" camera_line || true
  if [ "$camera_line" != READY ]; then
    echo "The RTSP camera did not start: ${camera_line#FAILED }" >&2
    exit 1
  fi
fi

echo "== The demonstration site is ready: user server 127.0.0.1, command port $site_port"
echo "   Log in to 127.0.0.1 with the user name: demo  and the password: demo"
echo "   (or demo-admin / demo-admin, an administrator; or guard / guard, who is asked for a new password)"
echo "   (the client's settings and log are in $site_folder/client while it runs)"
api_prefix=
if $own_network; then
  # The demonstration's network is its own: a program on the desktop reaches the client's port from inside it.
  # Made as root of a user namespace (its map is not the whole range), it is entered through that namespace.
  read -r _ _ mapped </proc/self/uid_map
  api_prefix="nsenter --target $$ --net$([ "$mapped" = 4294967295 ] || echo ' --user --preserve-credentials') "
fi
echo "   (the client's command API: ${api_prefix}scripts/command-api-client.py --authority $site_folder/ca.pem --user demo --password demo switchlayout 'Demo 16')"
echo "   (COM1 is the site's CCTV keyboard; its stick: printf 'keyboard ptz 20 0\\n' | socat - UNIX-CONNECT:$site_folder/control.sock)"
if [ -n "$sign_in_line" ]; then
  read -r sign_in_issuer sign_in_user sign_in_password <<<"$sign_in_line"
  echo "== The identity provider is ready: $sign_in_issuer (LemonLDAP::NG)"
  echo "   Sign in with \"Enterprise SSO Login\" after the host 127.0.0.1: the provider's page opens in the desktop's"
  echo "   browser; there the user name: $sign_in_user  and the password: $sign_in_password"
  echo "   (the browser does not know the provider's throw-away certificate; its authority is $site_folder/provider/ca.pem)"
fi
if $rtsp_camera; then
  echo "== The RTSP camera is ready: $rtsp_camera_address, a host of its own, beside the recording server there"
  echo "   Camera 4 of \"Demo 2x2\" (its ball on black) is that camera: the client asks it for its stream over RTSP"
  echo "   and receives its multicast group itself (the camera's requests: $camera_folder/camera.log)"
fi
# COM1 is the site's serial CCTV keyboard (a Ryx keyboard on a pseudo-terminal).
SSL_CERT_FILE="$site_folder/ca.pem" VEXOR_BYPASS_HTTP_PROXY=true VEXOR_DISABLE_TLS= VEXOR_COM1="$site_folder/keyboard-com1" \
  "${launch[@]}" "$folder/bin/VexorClient" -demo -m host=127.0.0.1 -commandPort "$site_port" \
  -configdir "$site_folder/client" -datadir "$site_folder/machine" "$@" &
client_pid=$!
status=0
wait "$client_pid" || status=$?
client_pid=
stop_demo
exit "$status"
