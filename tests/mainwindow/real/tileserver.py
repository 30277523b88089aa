#!/usr/bin/env python3
"""A tile server on the loopback for the map page's test: every request for /Z/X/Y.png gets a
256 x 256 PNG tile of one green with a darker edge, after HOLD seconds (the first argument; none
by default). Prints its port, then each request's path, one a line."""
import http.server
import struct
import sys
import time
import zlib

HOLD = float(sys.argv[1]) if len(sys.argv) > 1 else 0.0


def png(width, height, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


TILE = png(256, 256, lambda x, y: (40, 150, 40) if x < 2 or y < 2 else (120, 210, 120))


class Tiles(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print(self.path, flush=True)
        time.sleep(HOLD)
        if not self.path.endswith(".png"):
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(TILE)))
        self.end_headers()
        self.wfile.write(TILE)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Tiles)
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    sys.exit(0)
