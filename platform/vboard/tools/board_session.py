#!/usr/bin/env python3
"""Drives a running virtual board through QEMU's monitor: keys, screenshots and waits, from a key script.

Key script: one step per line, '#' comments.
  wait-report TEXT [TIMEOUT]    until the shim's report (report.txt) holds TEXT
  wait-screen TEXT [TIMEOUT]    until the console (rebuilt from serial.log) shows TEXT
  wait-quiet [SECONDS] [TIMEOUT] until the console has not changed for SECONDS (default 1.5)
  sleep SECONDS
  key NAME [COUNT]              QEMU key names: ret, esc, up, down, left, right, f10, y, n, 1, ...
  type TEXT                     one key per character (letters, digits, space)
  screenshot NAME               NAME.png (the display) and NAME.txt (the console text) in the shots folder
TEXT may be quoted with double quotes. A wait that times out ends the session with status 1 and a screenshot
named "failed-<step number>" so the failure can be seen.
"""
import argparse
import os
import shlex
import socket
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_screen import screen_text  # noqa: E402

DEFAULT_TIMEOUT = 60.0
KEY_GAP = 0.25  # seconds between keys; the form browser polls its input under software emulation


class Monitor:
    """QEMU's human monitor on a UNIX socket: send one command, read until the next prompt."""

    def __init__(self, path, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.sock.settimeout(timeout)
        self._read_prompt()

    def _read_prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("monitor closed")
            data += chunk
        return data

    def command(self, text):
        self.sock.sendall(text.encode() + b"\n")
        return self._read_prompt().decode(errors="replace")


def ppm_to_png(ppm_path, png_path):
    with open(ppm_path, "rb") as f:
        data = f.read()
    # P6 header: magic, width, height, maxval, each separated by whitespace, then one whitespace byte.
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    position += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit P6 image: " + ppm_path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    rows = b"".join(b"\x00" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(png_path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
        f.write(chunk(b"IEND", b""))


class Session:
    def __init__(self, monitor_path, work, shots):
        self.work, self.shots = work, shots
        os.makedirs(shots, exist_ok=True)
        self.monitor = Monitor(monitor_path)

    def read(self, name):
        try:
            with open(os.path.join(self.work, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def screen(self):
        return screen_text(self.read("serial.log"))

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return True
            time.sleep(0.2)
        return predicate()

    def screenshot(self, name):
        ppm = os.path.join(self.shots, name + ".ppm")
        self.monitor.command("screendump " + ppm)
        if self.wait_for(lambda: os.path.exists(ppm) and os.path.getsize(ppm) > 0, 10):
            time.sleep(0.2)  # the dump is written by QEMU's main loop; let it finish
            ppm_to_png(ppm, os.path.join(self.shots, name + ".png"))
            os.remove(ppm)
        with open(os.path.join(self.shots, name + ".txt"), "w") as f:
            f.write(self.screen())

    def key(self, name, count=1):
        for _ in range(count):
            self.monitor.command("sendkey " + name)
            time.sleep(KEY_GAP)

    def run(self, steps):
        for number, words in steps:
            verb, args = words[0], words[1:]
            ok = True
            if verb == "wait-report":
                timeout = float(args[1]) if len(args) > 1 else DEFAULT_TIMEOUT
                ok = self.wait_for(lambda: args[0].encode() in self.read("report.txt"), timeout)
            elif verb == "wait-screen":
                timeout = float(args[1]) if len(args) > 1 else DEFAULT_TIMEOUT
                ok = self.wait_for(lambda: args[0] in self.screen(), timeout)
            elif verb == "wait-quiet":
                quiet = float(args[0]) if args else 1.5
                timeout = float(args[1]) if len(args) > 1 else DEFAULT_TIMEOUT
                ok = self.wait_quiet(quiet, timeout)
            elif verb == "sleep":
                time.sleep(float(args[0]))
            elif verb == "key":
                self.key(args[0], int(args[1]) if len(args) > 1 else 1)
            elif verb == "type":
                for character in args[0]:
                    self.key("spc" if character == " " else character.lower())
            elif verb == "screenshot":
                self.screenshot(args[0])
            else:
                raise SystemExit(f"key script line {number}: unknown step {verb!r}")
            log(f"step {number}: {' '.join(words)} -> {'ok' if ok else 'TIMED OUT'}")
            if not ok:
                self.screenshot(f"failed-{number}")
                return 1
        return 0

    def wait_quiet(self, quiet, timeout):
        deadline = time.monotonic() + timeout
        last, since = self.read("serial.log"), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.2)
            now = self.read("serial.log")
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return True
        return False


def parse_script(path):
    steps = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = shlex.split(line, comments=True)
            if words:
                steps.append((number, words))
    return steps


def log(text):
    print("board-session: " + text, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--monitor", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--keys", help="key script to run")
    parser.add_argument("--screenshot", help="take one screenshot with this name and leave")
    options = parser.parse_args()
    session = Session(options.monitor, options.work, options.shots)
    if options.screenshot:
        session.screenshot(options.screenshot)
        return 0
    return session.run(parse_script(options.keys))


if __name__ == "__main__":
    sys.exit(main())
