# Display-number locks of the tests' own, sourced by tests/run_on_xvfb.sh and tests/run_on_xinerama.sh; the
# tests' C++ servers take the same (tests/common/x_server.h). A number is held with flock on
# /tmp/.vexor-x-displays/<number> from before its server starts until the server has ended: servers in
# network namespaces of their own see only their namespace's abstract sockets and, started with -displayfd,
# take no /tmp/.X<n>-lock, yet all share the socket file /tmp/.X11-unix/X<n> and the compiled keymap
# /var/lib/xkb/server-<n>.xkm, so two on one number remove each other's socket file or keymap.
#
#   x_display_lock NUMBER || continue   # the lock's descriptor in x_display_lock_fd; the server inherits it
#   x_display_answers NUMBER            # a client's connection is answered there
#   x_display_unlock

x_display_lock_folder=/tmp/.vexor-x-displays
x_display_lock_fd=""

# Whether a server of any kind holds the number already: its X lock names a live process, or something
# listens on its abstract socket (this namespace's) or its socket file (the machine's).
x_display_taken() {
  local pid
  if [ -r "/tmp/.X$1-lock" ] && pid=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null) && [ -n "$pid" ] &&
    kill -0 "$pid" 2>/dev/null; then
    return 0
  fi
  /usr/bin/python3 - "$1" <<'PYTHON'
import socket
import sys

name = "/tmp/.X11-unix/X" + sys.argv[1]
for address in ("\0" + name, name):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(address)
        sys.exit(0)
    except BlockingIOError:
        sys.exit(0)  # a listener whose queue is full
    except OSError:
        pass
    finally:
        s.close()
sys.exit(1)
PYTHON
}

# Takes the number's lock without waiting; fails when another test holds it or a server is there.
x_display_lock() {
  local file="$x_display_lock_folder/$1"
  x_display_unlock
  if [ ! -d "$x_display_lock_folder" ]; then
    # Shared by every user's tests, like /tmp itself.
    mkdir -p "$x_display_lock_folder" 2>/dev/null && chmod 1777 "$x_display_lock_folder" 2>/dev/null || true
  fi
  [ -e "$file" ] || (umask 0 && : >>"$file") 2>/dev/null || true
  [ -r "$file" ] || return 1
  exec {x_display_lock_fd}<"$file"
  if ! flock -n "$x_display_lock_fd" || x_display_taken "$1"; then
    x_display_unlock
    return 1
  fi
}

x_display_unlock() {
  if [ -n "$x_display_lock_fd" ]; then
    exec {x_display_lock_fd}<&-
    x_display_lock_fd=""
  fi
}

# Whether the server on the number answers a client's connection (xwininfo, an Xlib client, within 30 s).
x_display_answers() {
  timeout 30 xwininfo -root -display ":$1" >/dev/null 2>&1
}
