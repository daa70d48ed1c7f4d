#!/usr/bin/python3
"""Helpers of test_scaled.sh: the coded picture and what screenshots show of it.

  scaled.py picture FILE WIDTH HEIGHT
      writes a PNG whose every pixel tells where it lies (red: x, green: y, blue:
      0x40 and the high bits)
  scaled.py origin SHOT RATIO LEFT TOP WIDTH HEIGHT
      the device position of the view's corner in a screenshot of a window's
      client area at zoom 0, looked for within the given part: prints the
      candidates for x, then for y (whole logical pixels that agree with every
      device pixel shown)
  scaled.py drawn SHOT X,Y...
      the picture pixel each device pixel of a screenshot shows ("x,y" or "none")
  scaled.py missing SHOT X,Y...
      those of the picture pixels that the screenshot does not show
  scaled.py expect RATIO SCALE ORIGIN_X ORIGIN_Y X,Y...
      the picture pixel each device pixel names: trunc((d - origin) / ratio / scale)
  scaled.py inverted BEFORE AFTER
      the bounds of the pixels inverted between two screenshots: "left top right
      bottom" (inclusive), or "none"

Only the standard library and ImageMagick's convert are used.
"""

import math
import struct
import subprocess
import sys
import zlib


def write_picture(path, width, height):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes([x & 255, y & 255, 0x40 | (x >> 8) << 2 | (y >> 8)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                  + chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b''))


class Shot:
    def __init__(self, path):
        size = subprocess.run(['identify', '-format', '%w %h', path], check=True,
                              capture_output=True, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], check=True,
                                  capture_output=True).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.raw[i], self.raw[i + 1], self.raw[i + 2]

    def raw_code(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        r, g, b = self.pixel(x, y)
        if b & 0xf0 != 0x40:
            return None
        return r | ((b >> 2) & 3) << 8, g | (b & 3) << 8

    def code(self, x, y):
        """The picture pixel shown, if the device pixel lies in the picture: a
        neighbour on each axis shows the same pixel or the next (any other colour
        with the marking bits, on a button say, does not)."""
        c = self.raw_code(x, y)
        if c is None:
            return None
        for nx, ny in ((x + 1, y), (x - 1, y)):
            n = self.raw_code(nx, ny)
            if n and n[1] == c[1] and abs(n[0] - c[0]) <= 1:
                break
        else:
            return None
        for nx, ny in ((x, y + 1), (x, y - 1)):
            n = self.raw_code(nx, ny)
            if n and n[0] == c[0] and abs(n[1] - c[1]) <= 1:
                break
        else:
            return None
        return c


def origin_candidates(coded, ratio):
    """coded: (device coordinate, picture coordinate shown) pairs along one axis."""
    low, high = -math.inf, math.inf
    for d, p in coded:
        # trunc((d - o) / ratio) == p, with p >= 1 so that the division is positive
        if p < 1:
            continue
        low = max(low, d - (p + 1) * ratio)
        high = min(high, d - p * ratio)
    candidates = []
    step = 0.25
    o = math.floor(low / step) * step
    while o <= high + 1e-9:
        if o > low + 1e-9:
            candidates.append(o)
        o += step
    return candidates


def main(argv):
    command = argv[1]
    if command == 'picture':
        write_picture(argv[2], int(argv[3]), int(argv[4]))
    elif command == 'origin':
        shot = Shot(argv[2])
        ratio = float(argv[3])
        left, top, width, height = map(int, argv[4:8])
        xs, ys = [], []
        for y in range(top, top + height, 7):
            for x in range(left, left + width):
                c = shot.code(x, y)
                if c:
                    xs.append((x, c[0]))
        for x in range(left, left + width, 7):
            for y in range(top, top + height):
                c = shot.code(x, y)
                if c:
                    ys.append((y, c[1]))
        # The view lies a whole number of logical pixels into the client area.
        def whole(o):
            return abs(o / ratio - round(o / ratio)) < 1e-6
        for coded in (xs, ys):
            print(' '.join('%g' % o for o in origin_candidates(coded, ratio) if whole(o)) or 'none')
    elif command == 'drawn':
        shot = Shot(argv[2])
        out = []
        for point in argv[3:]:
            c = shot.code(*map(int, point.split(',')))
            out.append('%d,%d' % c if c else 'none')
        print(' '.join(out))
    elif command == 'missing':
        shot = Shot(argv[2])
        shown = set()
        for y in range(shot.height):
            for x in range(shot.width):
                shown.add(shot.code(x, y))
        print(' '.join(p for p in argv[3:] if tuple(map(int, p.split(','))) not in shown))
    elif command == 'expect':
        ratio, scale, ox, oy = map(float, argv[2:6])
        out = []
        for point in argv[6:]:
            x, y = map(int, point.split(','))
            out.append('%d,%d' % (math.trunc((x - ox) / ratio / scale),
                                  math.trunc((y - oy) / ratio / scale)))
        print(' '.join(out))
    elif command == 'inverted':
        before, after = Shot(argv[2]), Shot(argv[3])
        bounds = None
        for y in range(after.height):
            for x in range(after.width):
                b = before.pixel(x, y)
                if after.pixel(x, y) == (255 - b[0], 255 - b[1], 255 - b[2]):
                    if bounds is None:
                        bounds = [x, y, x, y]
                    else:
                        bounds = [min(bounds[0], x), min(bounds[1], y),
                                  max(bounds[2], x), max(bounds[3], y)]
        print(' '.join(map(str, bounds)) if bounds else 'none')
    else:
        sys.exit('unknown command ' + command)


if __name__ == '__main__':
    main(sys.argv)
