#!/usr/bin/python3
"""Writes the two download zips of ./dev dist.

    cmake/dist.py VERSION DEMO_FOLDER OUT_FOLDER

BraskSingleton-VERSION.zip holds the two programs with the players' guide
(PlayerGuide.txt, in Chinese), the README and the user documentation (the
game has its own libraries);
BraskSingleton-VERSION-demo.zip adds the stand-ins and the demo client
written into DEMO_FOLDER, so that the viewer can be tried without the game.
Each zip holds one folder, BraskSingleton-VERSION/. Paths are relative to
the repository root, the current directory.
"""
import os
import sys
import tempfile
import zipfile

# The players' guide: Chinese, with a byte-order mark and CR LF line ends, so
# that Notepad of every Windows opens it right whatever the code page.
GUIDE_SOURCE = "docs/player-guide.txt"
GUIDE_NAME = "PlayerGuide.txt"


def write_guide(folder):
    path = os.path.join(folder, GUIDE_NAME)
    with open(GUIDE_SOURCE, encoding="utf-8") as source:
        text = source.read().replace("\r\n", "\n").replace("\n", "\r\n")
    with open(path, "wb") as target:
        target.write(b"\xef\xbb\xbf" + text.encode("utf-8"))
    return path


def demo_entries(folder):
    entries = []
    for parent, _, files in sorted(os.walk(folder)):
        for name in sorted(files):
            path = os.path.join(parent, name)
            entries.append((path, os.path.relpath(path, folder)))
    return entries


def write(path, top, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for source, target in entries:
            archive.write(source, top + target)
    print(path)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: cmake/dist.py VERSION DEMO_FOLDER OUT_FOLDER\n")
        return 2
    version, demo, out = argv[1:]
    top = f"BraskSingleton-{version}/"
    program = [("build/win32/bin/BraskSingleton.exe", "BraskSingleton.exe"),
               ("build/win32/bin/rltool.exe", "rltool.exe"),
               ("README.md", "README.md"),
               ("docs/rltool.md", "docs/rltool.md")]
    program += [(f"docs/{n}", f"docs/{n}") for n in ("loading-window.png", "viewer.png", "details-dialog.png")]
    standins = [(f"build/win32/bin/{n}", n) for n in ("Radiva_Vod5.dll", "QV3DEngine.dll", "BraskRepresent.dll")]

    with tempfile.TemporaryDirectory() as guide:
        program.insert(0, (write_guide(guide), GUIDE_NAME))
        write(os.path.join(out, f"BraskSingleton-{version}.zip"), top, program)
        write(os.path.join(out, f"BraskSingleton-{version}-demo.zip"), top, program + standins + demo_entries(demo))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
