#!/usr/bin/python3
"""Draws the nineteen skin pictures of the skinned push button (button/skins/).

Pictures, by index:
  0-7   normal left, right, top, bottom edge; top-left, bottom-left,
        top-right, bottom-right corner
  8-15  the same for the hover look
  16    normal centre, 17 hover centre, 18 pressed centre
Edges and centres are stretched by the button; corners are drawn as they are.
Only the standard library is used, so the pictures can be redrawn anywhere:
    /usr/bin/python3 scripts/gen-button-skins.py
"""
import os
import struct
import sys
import zlib

BORDER = (0x00, 0x3C, 0x74)
TRANSPARENT = (0, 0, 0, 0)


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def mix(a, b, t):
    """a blended toward b by t (0 = a, 1 = b)."""
    return tuple(round(a[k] + (b[k] - a[k]) * t) for k in range(3))


def ramp(top, bottom, n):
    return [mix(top, bottom, i / (n - 1) if n > 1 else 0) for i in range(n)]


def opaque(c):
    return (c[0], c[1], c[2], 255)


def write_png(path, pixels):
    """pixels: rows of RGBA tuples."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Skin:
    """One look's edge colours: rows of the top and bottom edge (top to
    bottom, border excluded), columns of the side edges at their top and
    bottom end (outer to inner, border excluded) and the centre ramp."""

    def __init__(self, top_rows, bottom_rows, side_top, side_bottom, centre_top, centre_bottom):
        self.top_rows = top_rows            # [just inside the border, next to the face]
        self.bottom_rows = bottom_rows      # [next to the face, just inside the border]
        self.side_top = side_top            # [outer inner column, face column] at the top
        self.side_bottom = side_bottom      # the same at the bottom
        self.centre = (centre_top, centre_bottom)

    def side_column(self, k, n):
        return ramp(self.side_top[k], self.side_bottom[k], n)

    def left_edge(self):
        n = 19
        inner, face = self.side_column(0, n), self.side_column(1, n)
        return [[opaque(BORDER), opaque(inner[y]), opaque(face[y])] for y in range(n)]

    def right_edge(self):
        return [list(reversed(row)) for row in self.left_edge()]

    def top_edge(self):
        return [[opaque(c)] * 28 for c in [BORDER] + self.top_rows]

    def bottom_edge(self):
        return [[opaque(c)] * 28 for c in self.bottom_rows + [BORDER]]

    def top_left(self):
        # (x, y) from the outer corner: the outermost pixel stays clear, its two
        # neighbours are half-covered border, the diagonal is a softened border.
        row_inside, row_face = self.top_rows
        col_inside, col_face = self.side_top
        half = BORDER + (128,)
        diagonal = opaque(mix(BORDER, mix(row_inside, col_inside, 0.5), 0.45))
        return [
            [TRANSPARENT, half, opaque(BORDER)],
            [half, diagonal, opaque(row_inside)],
            [opaque(BORDER), opaque(col_inside), opaque(mix(row_face, col_face, 0.5))],
        ]

    def bottom_left(self):
        row_face, row_inside = self.bottom_rows
        col_inside, col_face = self.side_bottom
        half = BORDER + (128,)
        diagonal = opaque(mix(BORDER, mix(row_inside, col_inside, 0.5), 0.45))
        return [
            [opaque(BORDER), opaque(col_inside), opaque(mix(row_face, col_face, 0.5))],
            [half, diagonal, opaque(row_inside)],
            [TRANSPARENT, half, opaque(BORDER)],
        ]

    def top_right(self):
        return [list(reversed(row)) for row in self.top_left()]

    def bottom_right(self):
        return [list(reversed(row)) for row in self.bottom_left()]

    def pictures(self):
        return [self.left_edge(), self.right_edge(), self.top_edge(), self.bottom_edge(),
                self.top_left(), self.bottom_left(), self.top_right(), self.bottom_right()]


def centre(top, bottom, width, height):
    return [[opaque(c)] * width for c in ramp(hexrgb(top), hexrgb(bottom), height)]


NORMAL = Skin(
    top_rows=[hexrgb("#D0CBBF"), hexrgb("#DCD8CF")],
    bottom_rows=[hexrgb("#EAE9E3"), hexrgb("#F2F1EE")],
    side_top=[hexrgb("#D8D4CB"), hexrgb("#E4E2DA")],
    side_bottom=[hexrgb("#E6E5DF"), hexrgb("#EEEDE8")],
    centre_top=None, centre_bottom=None)

HOVER = Skin(
    top_rows=[hexrgb("#FFF0CF"), hexrgb("#FDD889")],
    bottom_rows=[hexrgb("#F8B330"), hexrgb("#E59700")],
    side_top=[hexrgb("#FEDF9A"), hexrgb("#FEE7B4")],
    side_bottom=[hexrgb("#F8B535"), hexrgb("#FAC35E")],
    centre_top=None, centre_bottom=None)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "button", "skins")
    os.makedirs(out, exist_ok=True)
    pictures = NORMAL.pictures() + HOVER.pictures() + [
        centre("#F6F6F3", "#F5F5F1", 3, 3),
        centre("#F5F5F1", "#F3F3EE", 6, 5),
        centre("#E4E3DC", "#E3E3DB", 3, 3),
    ]
    for index, pixels in enumerate(pictures):
        write_png(os.path.join(out, "zb%02d.png" % index), pixels)


if __name__ == "__main__":
    main()
