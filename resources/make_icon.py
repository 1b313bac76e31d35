#!/usr/bin/env python3
# Writes BraskSingleton.ico: 16x16 and 32x32, 32-bit colour with alpha.
# The picture: a blue disc with a light ring on a transparent ground.
import struct, sys

def image(n):
    rows = []
    c = (n - 1) / 2.0
    for y in range(n - 1, -1, -1):                    # bottom-up rows
        row = b''
        for x in range(n):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / (n / 2.0)
            if d > 0.95:
                row += bytes((0, 0, 0, 0))
            elif d > 0.75:
                row += bytes((240, 220, 200, 255))    # B, G, R, A
            else:
                shade = int(200 - 120 * d)
                row += bytes((shade, shade // 3, 20, 255))
        rows.append(row)
    xor = b''.join(rows)
    mask = b'\0' * (((n + 31) // 32) * 4 * n)         # alpha decides; the AND mask is all zero
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask

sizes = (16, 32)
images = [image(n) for n in sizes]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for n, data in zip(sizes, images):
    out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b''.join(images)
with open(sys.argv[1] if len(sys.argv) > 1 else 'BraskSingleton.ico', 'wb') as f:
    f.write(out)
