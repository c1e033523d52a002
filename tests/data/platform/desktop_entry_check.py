# Reads an autostart entry the way desktop sessions do (GLib's key file and desktop entry code) and
# reports what they would make of it.
#
#   desktop_entry_check.py <entry.desktop> <result file> [launch]
#
# Writes to the result file: line 1 the Name, line 2 the program of Exec after the key file's
# unescaping, the quoting rules and the "%%" field code. With "launch", the entry is also started
# through Gio, as a session would at login, and waited for. Exit 77 when GLib's bindings are missing.
import os
import sys

try:
    import gi

    gi.require_version("Gio", "2.0")
    gi.require_version("GLib", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError):
    sys.exit(77)

entry, result = sys.argv[1], sys.argv[2]
keys = GLib.KeyFile()
keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
name = keys.get_string("Desktop Entry", "Name")
ok, argv = GLib.shell_parse_argv(keys.get_string("Desktop Entry", "Exec"))
program = argv[0].replace("%%", "%")
with open(result, "w", encoding="utf-8", newline="\n") as out:
    out.write(name + "\n" + program + "\n")

if len(sys.argv) > 3 and sys.argv[3] == "launch":
    info = Gio.DesktopAppInfo.new_from_filename(entry)
    if info is None:
        sys.exit(2)
    pids = []
    flags = GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD
    if not info.launch_uris_as_manager([], None, flags, None, None, lambda app, pid, *rest: pids.append(pid), None):
        sys.exit(3)
    _, status = os.waitpid(pids[0], 0)
    sys.exit(0 if status == 0 else 4)
