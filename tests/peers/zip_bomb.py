#!/usr/bin/python3
"""Writes a zip archive whose one member unpacks to far more than the archive holds, for the tests of
code that unpacks archives from outside: about 1 MB of archive per GiB of zero bytes.

  zip_bomb.py <archive> <member name> <MiB unpacked> [<other member name> <its text>]...

The deflate stream is one compressed MiB of zeros repeated (a full flush between them makes the pieces
identical), so the archive is written in well under a second; sizes stay below 4 GiB (no zip64).
"""
import struct
import sys
import zlib


def deflated(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def entry(name, method, crc, packed, size, offset):
    encoded = name.encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, len(packed), size,
                        len(encoded), 0) + encoded
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, len(packed), size,
                          len(encoded), 0, 0, 0, 0, 0, offset) + encoded
    return local + packed, central


def main():
    path, member, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
    chunk = bytes(1 << 20)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packer.compress(chunk)
    packer.flush(zlib.Z_FULL_FLUSH)
    piece = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
    packed = piece * mib + packer.flush()
    crc = 0
    for _ in range(mib):
        crc = zlib.crc32(chunk, crc)
    members = [(member, 8, crc, packed, mib << 20)]
    others = sys.argv[4:]
    for name, text in zip(others[0::2], others[1::2]):
        data = text.encode()
        members.append((name, 8, zlib.crc32(data), deflated(data), len(data)))
    body = b""
    directory = b""
    for name, method, crc, data, size in members:
        local, central = entry(name, method, crc, data, size, len(body))
        body += local
        directory += central
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(directory), len(body), 0)
    with open(path, "wb") as out:
        out.write(body + directory + end)


if __name__ == "__main__":
    main()
