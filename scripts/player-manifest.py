#!/usr/bin/python3
"""Writes the list of files an export's player bundle carries beside the player program.

    player-manifest.py PROGRAM QT_PLUGIN_FOLDER OUTPUT

Each line is "<source path>\t<path inside the bundle's program folder>": the shared libraries the program
and the Qt plug-ins it needs (the xcb platform plug-in and the image formats) load, as the loader resolves
them on this machine, those plug-ins under "platforms/" and "imageformats/", and the credits' list of components
("credits.json") when it lies beside the list, so that the exported player's about page names them too. Left out is what every
desktop has and must match its own drivers: the C library and the loader, OpenGL/EGL/GLX with their
dispatch, and the X11, xcb and DRM libraries.
"""

import os
import re
import shutil
import subprocess
import sys

from replaced_file import write_replaced

# Sonames of the base set, matched at the start of the file name.
BASE = re.compile(
    r"^(ld-linux|linux-vdso|libc\.so|libm\.so|libmvec\.so|libpthread\.so|libdl\.so|librt\.so|libresolv\.so|"
    r"libutil\.so|libanl\.so|libnsl\.so|libBrokenLocale\.so|"
    r"libGL\.so|libGLX|libGLdispatch|libEGL|libOpenGL|libgbm|libglapi|"
    r"libX11|libxcb|libXau|libXdmcp|libdrm)"
)


def resolved_libraries(binary):
    """The libraries the loader maps for a binary: name to resolved path."""
    out = subprocess.run(["ldd", binary], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\S+) => (/\S+) \(0x", line)
        if match:
            found[match.group(1)] = match.group(2)
        elif "not found" in line:
            raise SystemExit("%s: %s" % (binary, line.strip()))
    return found


def own_search_path(library):
    """The RUNPATH or RPATH a library names, or an empty text."""
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True, text=True).stdout
    match = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[(.*)\]", out)
    return match.group(1) if match else ""


def bundled_copy(library, folder):
    """A copy of the library whose search path is its own folder."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(library))
    shutil.copy2(library, target)
    subprocess.run(["patchelf", "--set-rpath", "$ORIGIN", target], check=True)
    return target


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    program, plugins, output = argv[1:]
    entries = []
    binaries = [program]
    platform = os.path.join(plugins, "platforms", "libqxcb.so")
    if os.path.exists(platform):
        entries.append((platform, "platforms/libqxcb.so"))
        binaries.append(platform)
    formats = os.path.join(plugins, "imageformats")
    if os.path.isdir(formats):
        for name in sorted(os.listdir(formats)):
            if name.endswith(".so"):
                entries.append((os.path.join(formats, name), "imageformats/" + name))
                binaries.append(os.path.join(formats, name))
    libraries = {}
    for binary in binaries:
        libraries.update(resolved_libraries(binary))
    copies = os.path.join(os.path.dirname(os.path.abspath(output)), "player-libraries")
    for name in sorted(libraries):
        if BASE.match(name):
            continue
        source = libraries[name]
        if own_search_path(source) not in ("", "$ORIGIN"):
            source = bundled_copy(source, copies)
        entries.append((source, name))
    credits = os.path.join(os.path.dirname(os.path.abspath(output)), "credits.json")
    if os.path.exists(credits):
        entries.append((credits, "credits.json"))
    text = "".join("%s\t%s\n" % entry for entry in entries)
    write_replaced(output, text)


if __name__ == "__main__":
    main(sys.argv)
