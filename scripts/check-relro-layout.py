#!/usr/bin/env python3
"""Finds programs the dynamic loader refuses to start because of their read-only-after-relocation range.

After relocating a program, the loader makes the pages of its GNU_RELRO range read-only
(mprotect from the range's start rounded down to a page to its end rounded down). Every one of
those pages must be mapped by a LOAD segment, or the program stops before main with
"cannot apply additional memory protection after relocation". mold before 2.4 could start that
range at a TLS segment holding only .tbss, placed in the page before the writable segment, which
nothing maps; whether a program was hit depended on where its code happened to end.

    check-relro-layout.py FOLDER...   checks every ELF executable and shared object below the folders
    check-relro-layout.py --self-test checks that the check tells a sound layout from a broken one
"""

import os
import struct
import sys

PT_LOAD = 1
PT_GNU_RELRO = 0x6474E552
PF_W = 2
PAGE = 4096


def page_down(value):
    return value & ~(PAGE - 1)


def page_up(value):
    return page_down(value + PAGE - 1)


def read_segments(data):
    """(type, flags, vaddr, memsz) of each program header of a 64-bit little-endian ELF, or None."""
    if len(data) < 64 or data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return None
    e_type = struct.unpack_from("<H", data, 16)[0]
    if e_type not in (2, 3):  # executables and shared objects only
        return None
    phoff = struct.unpack_from("<Q", data, 32)[0]
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    segments = []
    for index in range(phnum):
        offset = phoff + index * phentsize
        if offset + 56 > len(data):
            return None
        p_type, p_flags, _off, vaddr, _paddr, _filesz, memsz, _align = struct.unpack_from("<IIQQQQQQ", data, offset)
        segments.append((p_type, p_flags, vaddr, memsz))
    return segments


def relro_fault(segments):
    """Why the loader would fail to protect the RELRO range of these segments, or None when it will not."""
    relro = [s for s in segments if s[0] == PT_GNU_RELRO]
    if not relro:
        return None
    _type, _flags, vaddr, memsz = relro[0]
    start, end = page_down(vaddr), page_down(vaddr + memsz)
    if start == end:
        return None  # the loader protects nothing
    loads = [(page_down(v), page_up(v + m), f) for t, f, v, m in segments if t == PT_LOAD]
    if not any(lo <= vaddr < hi and f & PF_W for lo, hi, f in loads):
        return "RELRO starts at 0x%x, outside every writable LOAD segment" % vaddr
    page = start
    while page < end:
        if not any(lo <= page < hi for lo, hi, _f in loads):
            return "RELRO page 0x%x (range 0x%x-0x%x) is mapped by no LOAD segment" % (page, vaddr, vaddr + memsz)
        page += PAGE
    return None


def check_file(path):
    try:
        with open(path, "rb") as handle:
            head = handle.read(64)
            if len(head) < 64 or head[:4] != b"\x7fELF":
                return None
            phoff = struct.unpack_from("<Q", head, 32)[0]
            phentsize, phnum = struct.unpack_from("<HH", head, 54)
            handle.seek(0)
            data = handle.read(phoff + phentsize * phnum)
    except OSError:
        return None
    segments = read_segments(data)
    return relro_fault(segments) if segments else None


def check_folders(folders):
    checked = 0
    faults = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d != "CMakeFiles"]
            for name in files:
                path = os.path.join(root, name)
                if os.path.islink(path) or not os.access(path, os.X_OK) and not name.endswith(".so"):
                    continue
                fault = check_file(path)
                if fault is None:
                    with open(path, "rb") as handle:
                        checked += handle.read(4) == b"\x7fELF"
                    continue
                checked += 1
                faults.append((path, fault))
    for path, fault in faults:
        print("%s: %s" % (path, fault))
    print("%d ELF files checked, %d with a RELRO range the loader cannot protect" % (checked, len(faults)))
    if checked == 0:
        print("no ELF file found below %s" % " ".join(folders))
        return 1
    return 1 if faults else 0


def self_test():
    rx = (PT_LOAD, 5, 0x31C80, 0x8E37C)
    # The layout mold 1.10 gave one program: RELRO starts at a .tbss in the page after the code.
    broken = [rx, (PT_LOAD, 6, 0xC1000, 0x3000), (PT_GNU_RELRO, 4, 0xC0FFC, 0x3004)]
    # The same program with RELRO starting at the writable segment, as other linkers lay it out.
    sound = [rx, (PT_LOAD, 6, 0xC1000, 0x3000), (PT_GNU_RELRO, 4, 0xC1000, 0x3000)]
    # A RELRO range inside a writable segment but running past the mapped pages.
    overrun = [rx, (PT_LOAD, 6, 0xC1000, 0x1000), (PT_GNU_RELRO, 4, 0xC1000, 0x3000)]
    cases = [("broken", broken, True), ("sound", sound, False), ("overrun", overrun, True),
             ("no relro", [rx], False)]
    failed = 0
    for name, segments, expect_fault in cases:
        fault = relro_fault(segments)
        if (fault is not None) != expect_fault:
            print("self-test %s: expected %s, got %r" % (name, "a fault" if expect_fault else "none", fault))
            failed += 1
    print("self-test: %d of %d cases as expected" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 2:
        print(__doc__)
        return 2
    return check_folders(argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
