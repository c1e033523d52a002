#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own, or a details/ header of another folder.

An area (a folder prefix of LAYERS, the longest that matches) includes its own headers and those of areas
of a lower rank only; areas of one rank do not include each other. Tests, fuzz targets and benchmarks may
include anything.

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
    ("common/client/translator", 8),
    # REST data of the setup screens: joins the http client, the data dictionary and the translator.
    ("common/repositories", 9),
    ("common/client", 10),
    # Qt-level client pieces that both the widgets and the application shell use (no widgets).
    ("client/events", 10),
    ("client/widgets", 11),
    ("client/config", 11),
    ("client/views", 12),
    ("client/app", 13),
    ("client/admin", 13),
    ("client/viewer", 13),
    ("launcher", 13),
    ("client", 14),
]
# Areas that still include each other; listed so that the list can only shrink.
SHARED = set()
# Single includes that still go upward, as (including file, included header); the list can only shrink.
# The ini file's encryption is part of its stored form: the cipher cannot be a hook set from above (an
# encrypted ini read before the hook is set would read as empty), and the ini cannot move up without
# changing every file that includes it.
ALLOWED_UPWARD = {
    ("common/base/ini/ini_file.cpp", "common/system/crypto/crypto_settings.h"),
}

# Headers in a details/ folder that a file outside the folder's owner still includes, as (including file,
# included header); the list can only shrink.
ALLOWED_DETAILS = {
    ("common/client/userserver/user_server_commands.cpp", "common/client/server/details/kova_server_items.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CHECKED = ("common", "client", "launcher")


def area_of(path):
    best = None
    for prefix, rank in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank)
    return best


def violations(root):
    found = []
    for top in CHECKED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                source = area_of(path)
                if source is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    # A details/ folder is the private part of the folder above it.
                    owner = included.split("/details/")[0] if "/details/" in included else None
                    if owner and not path.startswith(owner + "/") and (path, included) not in ALLOWED_DETAILS:
                        found.append(f"{path}: includes {included}, private to {owner}")
                    target = area_of(included)
                    if target is None or target[0] == source[0]:
                        continue
                    if frozenset((source[0], target[0])) in SHARED or (path, included) in ALLOWED_UPWARD:
                        continue
                    if target[1] >= source[1]:
                        found.append(f"{path}: includes {included} ({target[0]} is not below {source[0]})")
    return found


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
        }.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = violations(root)
        expected = {"common/platform/bad.cpp", "common/http/h.cpp", "common/network/other.cpp"}
        # The foundation's two halves: base below system, once they no longer share a rank.
        if frozenset(("common/base", "common/system")) not in SHARED:
            expected.add("common/base/b.cpp")
        flagged = {line.split(":")[0] for line in found}
        if flagged != expected:
            print("self-test failed: flagged", sorted(flagged), "expected", sorted(expected))
            return 1
    print("self-test: upward and same-rank includes and outside includes of details/ headers are flagged")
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
