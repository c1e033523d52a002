#!/usr/bin/python3
# What a screen reader sees of a running program: its accessible objects as the AT-SPI registry of the
# session bus in DBUS_SESSION_BUS_ADDRESS holds them, written as one JSON document on the standard output.
# The roads read the client's windows through it (the names, texts and places of its controls), so that
# they click what a person sees by its name and check that every input has a name a screen reader says.
#
#   road_accessible.py PID            the tree of the program with that process id: windows and what they
#                                     show ("showing" objects only), each node
#                                     {"role", "name", "description", "states", "x", "y", "w", "h",
#                                      "text", "children"}
#   road_accessible.py PID --all      every object, shown or not
#
# Exits 0 with {"found": false} when no such program is registered (yet), 2 when the bus cannot be read.
# Debian's python3-gi and gir1.2-atspi-2.0.
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Objects below this depth or beyond this count are not read: a program's tree is a few thousand objects,
# and a list view with a large model must not keep the road waiting.
MAX_DEPTH = 60
MAX_NODES = 20000
MAX_CHILDREN = 400
MAX_TEXT = 400


def states_of(node):
    states = node.get_state_set()
    names = []
    for state in (Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE, Atspi.StateType.FOCUSED,
                  Atspi.StateType.FOCUSABLE, Atspi.StateType.SELECTED, Atspi.StateType.CHECKED,
                  Atspi.StateType.ENABLED, Atspi.StateType.EDITABLE, Atspi.StateType.ACTIVE,
                  Atspi.StateType.SENSITIVE, Atspi.StateType.MODAL):
        if states.contains(state):
            names.append(state.value_nick)
    return names


def text_of(node):
    try:
        if "Text" not in node.get_interfaces():
            return None
        count = Atspi.Text.get_character_count(node)
        return Atspi.Text.get_text(node, 0, min(count, MAX_TEXT))
    except Exception:
        return None


def read(node, depth, counter, every):
    counter[0] += 1
    entry = {}
    try:
        entry["role"] = node.get_role_name()
        entry["name"] = node.get_name() or ""
        entry["description"] = node.get_description() or ""
        entry["states"] = states_of(node)
    except Exception as error:  # an object that went while it was read
        return {"role": "gone", "name": "", "error": str(error)}
    try:
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        entry.update({"x": extents.x, "y": extents.y, "w": extents.width, "h": extents.height})
    except Exception:
        pass
    text = text_of(node)
    if text is not None:
        entry["text"] = text
    children = []
    if depth < MAX_DEPTH and (every or "showing" in entry["states"] or depth < 2):
        try:
            count = min(node.get_child_count(), MAX_CHILDREN)
        except Exception:
            count = 0
        for index in range(count):
            if counter[0] >= MAX_NODES:
                break
            try:
                child = node.get_child_at_index(index)
            except Exception:
                continue
            if child is None:
                continue
            if not every:
                try:
                    if not child.get_state_set().contains(Atspi.StateType.SHOWING):
                        continue
                except Exception:
                    continue
            children.append(read(child, depth + 1, counter, every))
    entry["children"] = children
    return entry


def main():
    if len(sys.argv) < 2:
        print("usage: road_accessible.py PID [--all]", file=sys.stderr)
        return 2
    pid = int(sys.argv[1])
    every = "--all" in sys.argv[2:]
    try:
        desktop = Atspi.get_desktop(0)
        applications = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    except Exception as error:
        print(json.dumps({"found": False, "error": str(error)}))
        return 2
    for application in applications:
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:
            continue
        # The registry's client keeps what it read of a program (its states among it) and changes it only
        # as the program's events come: read afresh, so a focus that moved on is not seen twice.
        try:
            application.clear_cache()
        except Exception:
            pass
        counter = [0]
        tree = read(application, 0, counter, every)
        print(json.dumps({"found": True, "nodes": counter[0], "tree": tree}))
        return 0
    print(json.dumps({"found": False}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
