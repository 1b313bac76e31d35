#!/usr/bin/env python3
# The end-to-end suite's arithmetic and file checks, called by tests/e2e/run:
#
#   e2e.py official CLIENT ID OUT     the bytes of ID's represent file in the
#                                     client's packages (the official version)
#   e2e.py unfile CLIENT ID           the NPC table files no NPC under ID any
#                                     more (its RepresentID cells emptied)
#   e2e.py backup FILE package|loose [CONTENT]
#                                     FILE is a backup header of that type,
#                                     followed by CONTENT's bytes for loose
#   e2e.py zoom TRACE FROM AWAY...       the eye positions traced after line FROM
#                                     are the wheel's steps (1 away, 0 closer)
#   e2e.py turn TRACE FROM X0 Y0 X1 Y1 ...
#                                     the eye positions traced after line FROM
#                                     are the orbit of a right drag anchored at
#                                     (X0, Y0) through the client points given
#
# Exit status 0 when the check holds; otherwise one line on stderr says why.
import math
import re
import struct
import sys
import zipfile
from pathlib import Path

LOOK_AT = (6853.0, 650.0, 5670.0)
HEADER_SIZE = 524
TYPES = {"package": 0x524C5050, "loose": 0x524C5055}
POSITION = re.compile(r"^IQV3DCamera::SetPosition\(S\d+\.C, \(([^,]+), ([^,]+), ([^)]+)\), 0\)$")


def represent_path(nid):
    return "represent/rl/%08d/%08d.krl" % (nid // 400 * 400, nid)


def official(client, nid, out):
    # every package the client lists, entry names without regard to case
    wanted = represent_path(int(nid)).lower()
    for package in sorted(Path(client, "pak").glob("*.zip")):
        with zipfile.ZipFile(package) as archive:
            for name in archive.namelist():
                if name.replace("\\", "/").lower() == wanted:
                    Path(out).write_bytes(archive.read(name))
                    return 0
    print("no package of %s holds %s" % (client, wanted), file=sys.stderr)
    return 1


def unfile(client, nid):
    # the table's bytes (GBK) stay as they are but for the cells emptied
    table = Path(client, "settings", "NpcTemplate.tab")
    lines = table.read_bytes().split(b"\n")
    header = lines[0].rstrip(b"\r").split(b"\t")
    columns = [i for i, name in enumerate(header) if name.startswith(b"RepresentID")]
    emptied = 0
    for number, line in enumerate(lines[1:], 1):
        cells = line.split(b"\t")
        for i in columns:
            if i < len(cells) and cells[i].rstrip(b"\r") == str(nid).encode():
                cells[i] = b"\r" if cells[i].endswith(b"\r") else b""
                emptied += 1
        lines[number] = b"\t".join(cells)
    if not emptied:
        print("no NPC of %s is filed under %s" % (table, nid), file=sys.stderr)
        return 1
    table.write_bytes(b"\n".join(lines))
    return 0


def backup(path, kind, content=None):
    data = Path(path).read_bytes()
    expected = struct.pack("<II", HEADER_SIZE, TYPES[kind]) + bytes(512) + struct.pack("<I", HEADER_SIZE)
    if kind == "loose":
        expected += Path(content).read_bytes()
    if data != expected:
        print("%s: %d bytes, type 0x%08X; expected a %s backup of %d bytes" %
              (path, len(data), struct.unpack_from("<I", data, 4)[0] if len(data) >= 8 else 0, kind,
               len(expected)), file=sys.stderr)
        return 1
    return 0


def positions(trace, first, end=None):
    with open(trace, "rb") as handle:
        lines = handle.read().decode("latin-1").splitlines()[first:end]
    return [tuple(float(v) for v in m.groups()) for m in map(POSITION.match, lines) if m]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def length(a):
    return math.sqrt(sum(x * x for x in a))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def near(a, b):
    return length(sub(a, b)) <= 0.01 + 1e-5 * length(b)


def compare(kind, got, expected):
    if len(got) != len(expected) or not all(map(near, got, expected)):
        print("%s: eye positions traced %s, expected %s" % (kind, got, expected), file=sys.stderr)
        return 1
    return 0


def zoom(trace, first, start, steps):
    # P' = P +- normalize(P - L) * 40
    eye, expected = start, []
    for away in steps:
        step = sub(eye, LOOK_AT)
        step = scale(step, 40.0 / length(step))
        eye = add(eye, step) if away == "1" else sub(eye, step)
        expected.append(eye)
    return compare("zoom", positions(trace, first), expected)


def turn(trace, first, start, points):
    # the camera's up is the world's up made perpendicular to the view line,
    # its right is up x forward; D' = D + 0.005 d (dx R - dy U), P' = L - d normalize(D')
    eye, expected = start, []
    last = points[0]
    for point in points[1:]:
        view = sub(LOOK_AT, eye)
        distance = length(view)
        forward = scale(view, 1.0 / distance)
        up = sub((0.0, 1.0, 0.0), scale(forward, forward[1]))
        up = scale(up, 1.0 / length(up))
        right = cross(up, forward)
        dx, dy = point[0] - last[0], point[1] - last[1]
        moved = add(view, scale(sub(scale(right, dx), scale(up, dy)), 0.005 * distance))
        eye = sub(LOOK_AT, scale(moved, distance / length(moved)))
        expected.append(eye)
        last = point
    # a move that reaches the anchor again (Wine may send one at the press)
    # sets the eye where it already is
    got, eye = [], start
    for position in positions(trace, first):
        if not near(position, eye):
            got.append(position)
        eye = position
    return compare("orbit", got, expected)


def main(argv):
    if argv[1] == "official":
        return official(argv[2], argv[3], argv[4])
    if argv[1] == "unfile":
        return unfile(argv[2], argv[3])
    if argv[1] == "backup":
        return backup(argv[2], argv[3], argv[4] if len(argv) > 4 else None)
    if argv[1] in ("zoom", "turn"):
        trace, first = argv[2], int(argv[3])
        # the eye as it stood at line FROM: the last position set before it
        start = positions(trace, 0, first)[-1]
        if argv[1] == "zoom":
            return zoom(trace, first, start, argv[4:])
        values = [int(v) for v in argv[4:]]
        return turn(trace, first, start, list(zip(values[0::2], values[1::2])))
    print("usage: see the top of e2e.py", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
