#!/usr/bin/env python3
"""Draws the busy animation (a clock face whose hand turns) as an animated GIF.

Run once; its output, CLOCKAVI.gif, is kept beside it:
    python3 resources/animations/make_busy_animation.py resources/animations/CLOCKAVI.gif
"""
import math
import struct
import sys

SIZE = 32
FRAMES = 12
DELAY = 10  # hundredths of a second
MIN_CODE_SIZE = 7  # 128 colours

PALETTE = [(236, 233, 216), (255, 255, 255), (64, 64, 64), (0, 70, 160), (160, 160, 160)]
BACK, FACE, RIM, HAND, TICK = range(5)


def frame(index):
    pixels = [[BACK] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2
    radius = SIZE / 2 - 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            if d <= radius - 1:
                pixels[y][x] = FACE
            elif d <= radius + 0.5:
                pixels[y][x] = RIM
    for hour in range(12):
        a = hour * 2 * math.pi / 12
        for r in (radius - 3, radius - 2.5):
            x, y = round(c + r * math.sin(a)), round(c - r * math.cos(a))
            pixels[y][x] = TICK
    a = index * 2 * math.pi / FRAMES
    steps = 40
    for s in range(steps + 1):
        r = (radius - 4) * s / steps
        for w in (-0.5, 0, 0.5):
            x = round(c + r * math.sin(a) + w * math.cos(a))
            y = round(c - r * math.cos(a) + w * math.sin(a))
            pixels[y][x] = HAND
    return [p for row in pixels for p in row]


def encode(indices):
    """LZW stream without compression: a clear code before every run of literals short
    enough that the code size never grows."""
    clear = 1 << MIN_CODE_SIZE
    end = clear + 1
    code_size = MIN_CODE_SIZE + 1
    run = (1 << code_size) - (clear + 2) - 2
    out = bytearray()
    buffer = 0
    count = 0

    def emit(code):
        nonlocal buffer, count
        buffer |= code << count
        count += code_size
        while count >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            count -= 8

    for start in range(0, len(indices), run):
        emit(clear)
        for value in indices[start:start + run]:
            emit(value)
    emit(end)
    if count:
        out.append(buffer & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def main(path):
    colours = PALETTE + [(0, 0, 0)] * ((1 << MIN_CODE_SIZE) - len(PALETTE))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x70 | (MIN_CODE_SIZE - 1), 0, 0)
    for r, g, b in colours:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for i in range(FRAMES):
        data += b"\x21\xF9\x04" + bytes((0x04,)) + struct.pack("<H", DELAY) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data.append(MIN_CODE_SIZE)
        data += encode(frame(i))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "CLOCKAVI.gif")
