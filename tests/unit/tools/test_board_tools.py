#!/usr/bin/env python3
"""The virtual board's Python tools: the console text rebuilt from OVMF's serial terminal stream, and the
PPM-to-PNG conversion of screenshots."""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "vboard",
                                "tools"))
from board_session import ppm_to_png  # noqa: E402
from terminal_screen import TerminalScreen, screen_text  # noqa: E402


class TerminalScreenTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("plain lines", b"one\r\ntwo\r\n", "one\ntwo\n"),
            ("cursor positions are 1-based row;column", b"\x1b[02;05Hxy\x1b[01;01Ha", "a\n    xy\n"),
            ("clear screen forgets what was there", b"old\x1b[2J\x1b[01;01Hnew", "new\n"),
            ("attributes and private modes draw nothing", b"\x1b[0m\x1b[37m\x1b[40m\x1b[?25lok", "ok\n"),
            ("box drawing arrives as code page 437", b"\xda\xc4\xbf\r\n\xb3 \xb3", "\u250c\u2500\u2510\n\u2502 \u2502\n"),
            ("backspace moves left", b"ab\x08c", "ac\n"),
            ("erase to end of line", b"abcdef\x1b[01;03H\x1b[K", "ab\n"),
            ("a sequence cut at the end is left for later", b"done\x1b[12;", "done\n"),
            ("positions beyond the screen are clamped", b"\x1b[99;999Hz", "\n" * 30 + " " * 99 + "z\n"),
        ]
        for what, data, expected in cases:
            with self.subTest(what):
                self.assertEqual(screen_text(data), expected)

    def test_text_wraps_at_the_right_edge_and_scrolls_at_the_bottom(self):
        screen = TerminalScreen(rows=2, columns=4)
        screen.feed(b"abcdefgh\r\nij")
        self.assertEqual(screen.text(), "efgh\nij\n")


class PpmToPngTest(unittest.TestCase):
    def test_pixels_survive_the_conversion(self):
        width, height = 3, 2
        pixels = bytes(range(width * height * 3))
        with tempfile.TemporaryDirectory() as folder:
            ppm, png = os.path.join(folder, "a.ppm"), os.path.join(folder, "a.png")
            with open(ppm, "wb") as f:
                f.write(f"P6\n{width} {height}\n255\n".encode() + pixels)
            ppm_to_png(ppm, png)
            with open(png, "rb") as f:
                data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        chunks, position = {}, 8
        while position < len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            crc, = struct.unpack(">I", data[position + 8 + length:position + 12 + length])
            self.assertEqual(crc, zlib.crc32(kind + body) & 0xFFFFFFFF, kind)
            chunks[kind] = body
            position += 12 + length
        self.assertEqual(struct.unpack(">IIBBBBB", chunks[b"IHDR"]), (width, height, 8, 2, 0, 0, 0))
        rows = zlib.decompress(chunks[b"IDAT"])
        self.assertEqual(rows, b"\x00" + pixels[:9] + b"\x00" + pixels[9:])

    def test_other_formats_are_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            ppm = os.path.join(folder, "a.ppm")
            with open(ppm, "wb") as f:
                f.write(b"P5\n1 1\n255\n\x00")
            with self.assertRaises(ValueError):
                ppm_to_png(ppm, os.path.join(folder, "a.png"))


if __name__ == "__main__":
    unittest.main()
