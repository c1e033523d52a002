#!/usr/bin/env python3
"""Finds the program's writes to a layout controller's hooks outside the controller.

A layout controller takes its callbacks and services in the context it is made with, a later record through
its setter for it, and what changes while it runs through a named setter (client/viewer/controllers/
layout_controller.h). Its hooks() are read by the program and written only by the controller itself and by
the tests that make one. This check reads the sources of client/ and lists:
  - an assignment through hooks() (layouts.hooks().onLayoutShown = ..., hooks().servers = list);
  - a reference that can write the hooks (LayoutControllerHooks& hooks = ...) outside the controller's folder.

  check-hook-writes.py ROOT          exit 1 and a line per finding
  check-hook-writes.py --self-test   the check finds both kinds in a small tree and passes a read
"""
import os
import re
import sys
import tempfile

import tree_check

SOURCE_FOLDER = "client"
# The controller's own folder: its parts hold the hooks by reference.
CONTROLLER_FOLDER = os.path.join("client", "viewer", "controllers")

ASSIGNMENT = re.compile(r"\bhooks\(\)\s*\.\s*[\w.]+\s*(?:=(?!=)|\+=|-=|\|=|&=)")
WRITING_REFERENCE = re.compile(r"(?<!const )\bLayoutControllerHooks\s*&")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def check(root):
    problems = []
    for folder, _, names in os.walk(os.path.join(root, SOURCE_FOLDER)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = strip_comments(f.read()).split("\n")
            in_controller = os.path.dirname(relative) == CONTROLLER_FOLDER
            for number, line in enumerate(lines, 1):
                if ASSIGNMENT.search(line):
                    problems.append(f"{relative}:{number}: a hook written through hooks(); give it in the "
                                    "controller's context or through its setter")
                if not in_controller and WRITING_REFERENCE.search(line):
                    problems.append(f"{relative}:{number}: a reference that writes the layout controller's hooks")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        area = os.path.join(root, "client", "app")
        controllers = os.path.join(root, CONTROLLER_FOLDER)
        os.makedirs(area)
        os.makedirs(controllers)
        files = {
            os.path.join(area, "wiring.cpp"): (
                "void wire(TCtrlLayout& layouts) {\n"
                "    layouts.hooks().onLayoutShown = [] {};\n"
                "    LayoutControllerHooks& hooks = layouts.hooks();\n"
                "    if (layouts.hooks().layoutsChanged == true) {}\n"
                "    const LayoutControllerHooks& read = layouts.hooks();\n"
                "    // layouts.hooks().userName = name; in a comment is no write\n"
                '    log("hooks().userName = ");\n'
                "}\n"),
            os.path.join(controllers, "parts.h"): "struct Parts {\n    LayoutControllerHooks& hooks;\n};\n",
        }
        for path, text in files.items():
            with open(path, "w") as f:
                f.write(text)
        found = check(root)
        expected = ["wiring.cpp:2: a hook written", "wiring.cpp:3: a reference"]
        if len(found) != len(expected) or any(not line.startswith(os.path.join("client", "app", e)) for line, e in
                                              zip(found, expected)):
            print("self-test failed:", found)
            return 1
    print("self-test passed")
    return 0


def main(argv):
    return tree_check.run(argv, __doc__, check, self_test,
                          "{count} writes to a layout controller's hooks outside the controller",
                          "the layout controllers' hooks are written only by the controllers")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
