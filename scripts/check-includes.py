#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own, a details/ header of another folder, or
when folders include each other in a circle.

An area (a folder prefix of LAYERS, the longest that matches) includes its own headers and those of areas
of a lower rank only; areas of one rank do not include each other. Inside an area, and across the whole
tree, folders include one way: a circle of folders (a includes b, b includes a, directly or over others)
fails, as a circle of areas would. A details/ folder counts as part of the folder above it. Tests, fuzz
targets and benchmarks may include anything.

  scripts/check-includes.py [ROOT]     # the tree (default: this checkout)
  scripts/check-includes.py --self-test
"""
import os
import re
import sys
import tempfile

# Longest matching prefix wins. Keep in step with CONTRIBUTING.md.
LAYERS = [
    ("common/platform", 0),
    ("common/base", 1),
    ("common/system", 2),
    ("common/network", 3),
    ("common/media", 3),
    # The audio outputs (Qt Multimedia behind the platform's wave device interface).
    ("common/client_audio", 3),
    # Camera streams over RTSP: the RTP side of media and the TCP client, replies and Digest of network.
    ("common/media/rtsp", 4),
    ("common/http", 4),
    ("common/model", 4),
    ("common/marshalling", 5),
    # The REST records of the http library are described with the marshalling visitors.
    ("common/http/oidc", 6),
    ("common/http/rest_collection", 6),
    ("common/http/user_management", 7),
    ("common/macros", 8),
    ("common/translator", 8),
    # REST data of the setup screens: joins the http client, the data dictionary and the translator.
    ("common/repositories", 9),
    # What the server link and the media engine share (stream and server requests, status records, the
    # server-message interfaces, a panel's outputs), so that neither includes the other.
    ("common/link_records", 9),
    # PTZ domes, CCTV keyboards and joysticks: over the model's options, below the engine that gives every
    # live viewer a network dome.
    ("common/devices", 9),
    ("common/server_link", 10),
    ("common/media_engine", 10),
    # Playback, flashback, export and the player store, over the engine core.
    ("common/recorded_video", 11),
    ("common/backup", 11),
    # The composition root: builds the chains with the synchronisers and binds the player store.
    ("common/media_service", 12),
    # Qt-level client pieces that both the widgets and the application shell use (no widgets).
    ("client/events", 12),
    ("client/widgets", 13),
    ("client/config", 13),
    ("client/views", 14),
    # The configuration controllers own the record models of the views.
    ("client/config/controllers", 15),
    # The login controller, its window and dialogs: below the application shell, which builds them.
    ("client/login", 15),
    ("client/admin", 16),
    # The analytics setup pages (the Citilog page): over the widgets, the REST collection client and the
    # translator, beside the administration pages.
    ("client/setup", 16),
    # Floor-plan maps: the map keys of the layouts ini, the map scene and blinking; over the controllers of
    # the map records, below the layouts and panels that show and save the maps.
    ("client/maps", 16),
    ("client/viewer", 17),
    # The analytics editors of the camera setup and the search layout: over the viewer's analytics panel and
    # its name-entry dialog, below the setup tab and the search layout that hold them.
    ("client/setup/analytics", 17.5),
    # The camera tab of the device setup, its controller and its views: over the viewer's panels, the
    # configuration controllers and the views, below the application shell that builds it.
    ("client/setup/camera", 18),
    # The macro editors' models, texts, conversion and parameter choices: over the viewer's layouts and
    # panels, the configuration controllers and the REST data service.
    ("client/macros", 18),
    # The rest of the devices page: its other tabs (intercoms, I/O modules, ONVIF audio), over the camera
    # tab.
    ("client/setup/devices", 18.5),
    # The "Profiles" page's controller and the week calendar of profiles: over the viewer's panels and name
    # dialog, the search layout's mask grid and the calendar page's view interface.
    ("client/setup/profiles", 18.5),
    ("client/setup/calendar", 18.5),
    # The POS page and the fuel-pump setup: over the viewer's live panel (the pump dialog's preview).
    ("client/setup/pos", 18.5),
    # The plug-in manager client: implements the macro editors' plug-in interface, over the views' records.
    ("client/plugins", 18.6),
    ("launcher", 16),
    # The monitor window's chrome: bar, live menu, about page; over the viewer and the administration pages.
    ("client/mainwindow", 18),
    # The export's dialogs: over the views, the widgets and the viewer's scheme interface.
    ("client/export", 18),
    # The search layout's forms and tabs: over the viewer's panels and the views' results model.
    ("client/search", 18),
    # Edge recording: the recordings screen over the generic views, the device controller and the server link.
    ("client/edge", 18),
    # The monitors of this client: the screens' windows with their bars, their model and their controller;
    # over the viewer's layouts and the monitor window's chrome, below the main controller that owns them.
    ("client/monitors", 19),
    # The viewer macros at run time: the engine and the client macro action handler over the monitors, the
    # layouts, the export and the administration controllers, below the main controller that owns them.
    ("client/macros/runtime", 19.5),
    # The main controller builds the viewer, the administration pages and the monitor windows.
    ("client/app", 20),
    ("client", 21),
]
# Areas that still include each other; listed so that the list can only shrink.
SHARED = set()
# Single includes that still go upward, as (including file, included header); the list can only shrink.
ALLOWED_UPWARD = set()

# Headers in a details/ folder that a file outside the folder's owner still includes, as (including file,
# included header); the list can only shrink.
ALLOWED_DETAILS = {
    ("common/server_link/userserver/user_server_commands.cpp", "common/server_link/server/details/kova_server_items.h"),
}

# Folders that still include each other in a circle, as a set of folders with the reason the circle stays;
# the list can only shrink.
FOLDER_CIRCLES = {}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CHECKED = ("common", "client", "launcher")


def area_of(path):
    best = None
    for prefix, rank in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank)
    return best


def folder_of(path):
    """The folder a file belongs to; a details/ folder belongs to the folder above it."""
    folder = os.path.dirname(path)
    parts = folder.split("/")
    if "details" in parts:
        folder = "/".join(parts[: parts.index("details")])
    return folder


def checked_includes(root):
    """(including file, included header) of every checked file."""
    for top in CHECKED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    yield path, included


def layer_violations(includes):
    """(including file, included header, message) of every include against the layers."""
    found = []
    for path, included in includes:
        source = area_of(path)
        if source is None:
            continue
        # A details/ folder is the private part of the folder above it.
        owner = included.split("/details/")[0] if "/details/" in included else None
        if owner and not path.startswith(owner + "/") and (path, included) not in ALLOWED_DETAILS:
            found.append((path, included, f"{path}: includes {included}, private to {owner}"))
        target = area_of(included)
        if target is None or target[0] == source[0]:
            continue
        if frozenset((source[0], target[0])) in SHARED or (path, included) in ALLOWED_UPWARD:
            continue
        if target[1] >= source[1]:
            found.append((path, included, f"{path}: includes {included} ({target[0]} is not below {source[0]})"))
    return found


def folder_circles(includes):
    """Every include between two folders of one circle, as a line naming the circle. Given the includes that
    keep to the layers: a circle through two areas always holds an include that does not, reported as such."""
    edges = {}
    for path, included in includes:
        if not included.startswith(tuple(top + "/" for top in CHECKED)):
            continue
        source, target = folder_of(path), folder_of(included)
        if source != target:
            edges.setdefault(source, {}).setdefault(target, []).append((path, included))
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, circles = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, {})))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.add(member)
                    if member == node:
                        break
                if len(component) > 1:
                    circles.append(component)
    found = []
    for circle in circles:
        if frozenset(circle) in FOLDER_CIRCLES:
            continue
        names = " <-> ".join(sorted(circle))
        for source in sorted(circle):
            for target in sorted(edges[source]):
                if target in circle:
                    for path, included in edges[source][target]:
                        found.append(f"{path}: includes {included} (folder circle {names})")
    return found


def violations(root):
    includes = list(checked_includes(root))
    against_layers = layer_violations(includes)
    flagged = {(path, included) for path, included, _ in against_layers}
    kept = [include for include in includes if include not in flagged]
    return [line for _, _, line in against_layers] + folder_circles(kept)


def self_test():
    """The checker must see an include put back the wrong way."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {
            "common/platform/p.h": '#pragma once\n',
            "common/network/n.h": '#include "common/platform/p.h"\n',
            "common/platform/bad.cpp": '#include "common/network/n.h"\n',
            "common/http/h.cpp": '#include "common/model/m.h"\n',
            "common/model/m.h": '#pragma once\n',
            "common/system/s.h": '#pragma once\n',
            "common/base/b.cpp": '#include "common/system/s.h"\n',
            "common/network/n/details/d.h": '#pragma once\n',
            "common/network/n/n.cpp": '#include "common/network/n/details/d.h"\n',
            "common/network/other.cpp": '#include "common/network/n/details/d.h"\n',
            # Two libraries of the client stack that include each other (the engine core reaching back into
            # recorded video), and two of one rank (the link reaching into the engine).
            "common/media_engine/viewer.h": '#pragma once\n',
            "common/media_engine/viewer.cpp": '#include "common/recorded_video/playback/replay.h"\n',
            "common/recorded_video/playback/replay.h": '#include "common/media_engine/viewer.h"\n',
            "common/server_link/server/session.cpp": '#include "common/media_engine/viewer.h"\n',
            # Two folders of one library that include each other; a details/ header counts as its folder's.
            "common/server_link/clips/clip.h": '#pragma once\n',
            "common/server_link/clips/clip.cpp": '#include "common/server_link/server/session.h"\n',
            "common/server_link/server/session.h": '#pragma once\n',
            "common/server_link/server/details/items.h": '#include "common/server_link/clips/clip.h"\n',
            # One way between folders of one library is fine.
            "common/link_records/status/record.h": '#pragma once\n',
            "common/link_records/requests/request.h": '#include "common/link_records/status/record.h"\n',
        }.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = violations(root)
        expected = {
            "common/platform/bad.cpp",
            "common/http/h.cpp",
            "common/network/other.cpp",
            "common/media_engine/viewer.cpp",
            "common/server_link/server/session.cpp",
            "common/server_link/clips/clip.cpp",
            "common/server_link/server/details/items.h",
        }
        # The foundation's two halves: base below system, once they no longer share a rank.
        if frozenset(("common/base", "common/system")) not in SHARED:
            expected.add("common/base/b.cpp")
        flagged = {line.split(":")[0] for line in found}
        if flagged != expected:
            print("self-test failed: flagged", sorted(flagged), "expected", sorted(expected))
            return 1
        circles = {line.split("(folder circle ")[1] for line in found if "(folder circle " in line}
        expected_circles = {"common/server_link/clips <-> common/server_link/server)"}
        if circles != expected_circles:
            print("self-test failed: circles", sorted(circles), "expected", sorted(expected_circles))
            return 1
    print("self-test: upward and same-rank includes, outside includes of details/ headers and folder circles "
          "(between libraries and inside one) are flagged")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(root)
    for line in found:
        print(line)
    print(f"include directions: {len(found)} wrong")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
