#!/usr/bin/python3
"""Writes the list of outside components the client's credits name: what the program links on this machine.

    credits-manifest.py PROGRAM PACKAGES_LIST OUTPUT

A component is the Debian source package of one or more of the shared libraries the loader maps for the
program (ldd), where that library's package is one the project asks for in PACKAGES_LIST
(scripts/debian-packages.txt) or a run-time library such a package (a -dev package, through the -dev
packages of the same library) depends on: what the project itself chose to link, not every library those
pull in.
OUTPUT is a JSON array, one object a component in the order of their names:

    {"name": "qtbase-opensource-src", "summary": "Qt 5 core module", "homepage": "https://www.qt.io/...",
     "packages": ["libqt5core5a", ...], "licences": ["LGPL-3", ...],
     "copyright": "/usr/share/doc/libqt5core5a/copyright"}

The licences are the "License:" names of the package's machine-readable copyright file (empty when the
file has none); "copyright" names the file, whose text holds the licences in full.
"""

import json
import os
import re
import subprocess
import sys

from replaced_file import write_replaced


def listed_packages(path):
    """The package names of the project's list, without comments and blank lines."""
    names = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line)
    return names


def loaded_libraries(program):
    """The resolved paths of the libraries the loader maps for the program."""
    out = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        match = re.match(r"\s*\S+ => (/\S+) \(0x", line)
        if match:
            found.append(match.group(1))
    return found


def owners(paths):
    """Each path's package (without its architecture), as dpkg knows it; merged /usr paths tried both ways."""
    candidates = {}
    for path in paths:
        real = os.path.realpath(path)
        forms = {path, real}
        for form in list(forms):
            if form.startswith("/usr/lib/"):
                forms.add(form[len("/usr"):])
            elif form.startswith("/lib/"):
                forms.add("/usr" + form)
        for form in forms:
            candidates[form] = path
    out = subprocess.run(["dpkg", "-S"] + sorted(candidates), capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        if ": " not in line:
            continue
        packages, file = line.split(": ", 1)
        if file in candidates:
            for package in packages.split(", "):
                found.setdefault(candidates[file], package.split(":", 1)[0])
    return found


def query(packages, fields):
    """dpkg-query's fields of each installed package (by name)."""
    if not packages:
        return {}
    form = "${Package}\t" + "\t".join("${%s}" % f for f in fields) + "\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + form] + sorted(packages), capture_output=True,
                         text=True).stdout
    result = {}
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) == len(fields) + 1:
            result[parts[0]] = dict(zip(fields, parts[1:]))
    return result


def dependency_names(depends):
    """The package names of a Depends text (versions, architectures and alternatives dropped)."""
    names = []
    for clause in depends.split(","):
        for alternative in clause.split("|"):
            name = alternative.strip().split(" ", 1)[0].split(":", 1)[0]
            if name:
                names.append(name)
    return names


def chosen_packages(listed):
    """The listed packages and the run-time packages their -dev packages depend on, through the -dev packages
    of the same library (libboost-system-dev, libboost-system1.74-dev, libboost-system1.74.0), not through
    those of other libraries a header needs (libxext-dev of qtbase5-dev)."""
    chosen = set(listed)
    pending = [name for name in listed if name.endswith("-dev")]
    seen = set(pending)
    while pending:
        info = query(pending, ["Depends"])
        pending = []
        for parent, package in info.items():
            stem = parent[: -len("-dev")]
            for name in dependency_names(package["Depends"]):
                if not name.endswith("-dev"):
                    chosen.add(name)
                elif name.startswith(stem) and name not in seen:
                    seen.add(name)
                    pending.append(name)
    return chosen


def licences(copyright_path):
    """The "License:" names of a machine-readable copyright file, in their first order."""
    names = []
    try:
        with open(copyright_path, encoding="utf-8", errors="replace") as file:
            for line in file:
                match = re.match(r"^License:\s*(\S.*)$", line)
                if match and match.group(1).strip() not in names:
                    names.append(match.group(1).strip())
    except OSError:
        pass
    return names


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    program, packages_list, output = argv[1:]
    chosen = chosen_packages(listed_packages(packages_list))
    loaded = sorted({package for package in owners(loaded_libraries(program)).values() if package in chosen})
    info = query(loaded, ["source:Package", "Homepage", "binary:Summary"])
    components = {}
    for package in loaded:
        fields = info.get(package, {})
        source = fields.get("source:Package") or package
        component = components.setdefault(source, {"name": source, "summary": fields.get("binary:Summary", ""),
                                                   "homepage": fields.get("Homepage", ""), "packages": [],
                                                   "licences": [], "copyright": ""})
        component["packages"].append(package)
        copyright_path = "/usr/share/doc/%s/copyright" % package
        if not component["copyright"] and os.path.exists(copyright_path):
            component["copyright"] = copyright_path
            component["licences"] = licences(copyright_path)
    text = json.dumps([components[name] for name in sorted(components)], indent=1, ensure_ascii=False) + "\n"
    write_replaced(output, text)


if __name__ == "__main__":
    main(sys.argv)
