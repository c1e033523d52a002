#!/usr/bin/python3
"""The demonstration site's street map: slippy-map tiles drawn on request, never downloaded.

Serves GET /tiles/<zoom>/<x>/<y>.png (zoom 0 to 19, 256 x 256 pixels) on plain HTTP on 127.0.0.1 (--port, 0
for a free one) and prints "PORT <n>" once it listens. The map is a town of its own: a grid of streets in the
world's coordinates (so that neighbouring tiles and zoom levels join), wider main roads every fourth street,
a building in every block and a park in some, drawn row by row as runs of one colour; the site's cameras stand
in it (their latitude and longitude are the site's). GET /_served answers how many tiles were served.
"""
import argparse
import http.server
import re
import struct
import zlib

TILE = 256
# The street grid in pixels of zoom 19 (some 0.18 m each at the site's latitude).
BLOCK = 540
STREET = 64
MAIN_EVERY = 4
MAIN_STREET = 110
LAND = (242, 239, 233)
STREET_COLOUR = (255, 255, 255)
MAIN_COLOUR = (252, 214, 164)
BUILDING = (217, 208, 201)
PARK = (200, 230, 185)
TILE_PATH = re.compile(r"^/tiles/(\d{1,2})/(\d{1,7})/(\d{1,7})\.png$")
served = [0]


def street_at(world, main_only):
    """Whether the zoom-19 coordinate lies on a street of the grid, and on a main road."""
    block, inside = divmod(world, BLOCK)
    main = block % MAIN_EVERY == 0
    if main and inside < MAIN_STREET:
        return True, True
    return (not main_only and inside < STREET), False


def is_park(bx, by):
    return (bx * 7 + by * 13) % 11 == 0


def row_runs(world_y, x0, scale, main_only):
    """The colours of one row of a tile as (colour, length) runs; x0 is the tile's first zoom-19 column."""
    on_street, main_road = street_at(world_y, main_only)
    if on_street:
        return [(MAIN_COLOUR if main_road else STREET_COLOUR, TILE)]
    by, inside_y = divmod(world_y, BLOCK)
    runs = []
    for px in range(TILE):
        world_x = x0 + px * scale
        column_street, column_main = street_at(world_x, main_only)
        if column_street:
            colour = MAIN_COLOUR if column_main else STREET_COLOUR
        else:
            bx, inside_x = divmod(world_x, BLOCK)
            margin = STREET + 60
            if is_park(bx, by):
                colour = PARK
            elif not main_only and margin <= inside_x < BLOCK - 40 and margin <= inside_y < BLOCK - 40:
                colour = BUILDING
            else:
                colour = LAND
        if runs and runs[-1][0] == colour:
            runs[-1] = (colour, runs[-1][1] + 1)
        else:
            runs.append((colour, 1))
    return runs


def tile_png(zoom, x, y):
    scale = 1 << (19 - zoom)
    # Below zoom 15 the side streets would be thinner than a pixel: only the main roads are drawn.
    main_only = zoom < 15
    x0 = x * TILE * scale
    rows = []
    cache = {}
    for py in range(TILE):
        world_y = (y * TILE + py) * scale
        key = street_at(world_y, main_only) + (divmod(world_y, BLOCK)[0],
                                                   (world_y % BLOCK) >= STREET + 60 and (world_y % BLOCK) < BLOCK - 40)
        if key not in cache:
            cache[key] = b"".join(bytes(colour) * length for colour, length in row_runs(world_y, x0, scale, main_only))
        rows.append(b"\0" + cache[key])
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", TILE, TILE, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


class TileHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, kind, body):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=86400")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/_served":
            self.answer(200, "text/plain", str(served[0]).encode("ascii"))
            return
        match = TILE_PATH.match(self.path)
        if match:
            zoom, x, y = (int(part) for part in match.groups())
            if zoom <= 19 and x < (1 << zoom) and y < (1 << zoom):
                served[0] += 1
                self.answer(200, "image/png", tile_png(zoom, x, y))
                return
        self.answer(404, "text/plain", b"no such tile")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), TileHandler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
