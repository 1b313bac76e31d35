#!/usr/bin/env bash
# rltool list end to end against the floor of the game's path and against
# the python interpreter's csv module reading the same NpcTemplate.tab
# (30,000 NPC rows x 60 columns), on both paths:
#   game      the base library built without the stand-in's additions (the
#             game's surface: what runs with the game's own library); the
#             compass figure
#   stand-in  the stand-in with its additions (one listing of the files, one
#             pass over the table)
# side by side on two clients:
#   full   the full-size demo client (democlient --full: 20,000 represent
#          files in 4 packages, 2,000 loose)
#   loose  the same client with its packages and package lists taken away:
#          the same tables, its 2,000 loose represent files, no packages
# The floor is base_floor_timer's: the base library's own calls that a
# listing cannot avoid on the game's path (g_IsFileExist for each ID without
# a loose file, the tables' cells), timed alone inside its process. Target:
# rltool list on the game's path <= 1.3 x the floor. "floor process" is the
# same calls made once by a program that does nothing else (base_floor_timer
# --process, given the paths and rows found before), timed from outside as
# rltool list is, its process's start and end included: list is compared
# with both.
#
# Natively (build/bench, the Release build without sanitizers) the game's
# surface comes first on LD_LIBRARY_PATH. With --wine the Windows programs
# (build/win32, built before) run under Wine from two program folders, one
# with each library, and the viewer's list fill (views_bench's LoadData,
# its own medians) is measured in each beside the floor's existence checks,
# which are all of the library's work it cannot avoid; "version" is
# rltool.exe --version, the cost of starting a Windows program under Wine.
#
# The commands take turns, one run each per round, and each is timed from
# its start to its end (medians): a machine that slows down for a while
# slows all of them alike, where runs of one command after the other would
# lay the slow spell on one. Each round runs on one processor, the next
# round on the next: the virtual processors of these machines differ by up
# to 1.7 x in speed from one to another and from minute to minute, and
# commands left to the scheduler are compared on whichever processors they
# happened to get. rltool's second thread then shares its processor; every
# round is run a second time left to the scheduler ("spread"), where it has
# a processor of its own.
# python is the interpreter itself, /usr/bin/python3: a python3 found on PATH
# may be a wrapper script (pyenv's shims) that costs more than the reading.
#   bench/store/rltool_list_vs_csv.sh [--wine] [RUNS]     (default 5)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=
if [ "${1:-}" = --wine ]; then
    WINE=1
    shift
fi
RUNS=${1:-5}
BUILD="$ROOT/build/bench"
WIN32="$ROOT/build/win32"
TARGET=1.3
PYTHON=/usr/bin/python3
# both read the table's GBK bytes as they are: python decodes them as
# latin-1 (a byte to a character), and rltool in the C locale writes them
# unconverted (rltool.exe: in code page 936, the table's own)
export LC_ALL=C

# the interpreter, not a script that starts one
PYTHON_BINARY=$(readlink -f "$PYTHON" || true)
if [ -z "$PYTHON_BINARY" ] || [ ! -x "$PYTHON_BINARY" ] || [ "$(head -c 4 "$PYTHON_BINARY" | od -An -c | tr -d ' ')" != '177ELF' ]; then
    echo "rltool_list_vs_csv: $PYTHON is not the python interpreter (resolves to '${PYTHON_BINARY}')" >&2
    exit 2
fi

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQV_NO_SANITIZE=ON >/dev/null
fi
cmake --build "$BUILD" -j8 --target rltool democlient base_floor_timer Radiva_Vod5 Radiva_Vod5_GameSurface >/dev/null

WORK=$(mktemp -d /tmp/qvbench_client.XXXXXX)
if [ -n "$WINE" ]; then
    for file in rltool.exe views_bench.exe Radiva_Vod5.dll; do
        [ -f "$WIN32/bin/$file" ] || { echo "rltool_list_vs_csv: $WIN32/bin/$file is missing: build the win32 preset first" >&2; exit 2; }
    done
    # the Wine prefix and a display of the project's own (cmake/wine.sh)
    . "$ROOT/cmake/wine.sh"
    trap 'stop_own_wine; rm -rf "$WORK"' EXIT
    start_display
    start_prefix_server
    # the two program folders: the programs and libraries, and the floor's
    # timer beside them, with the one base library or the other
    for path in standin game; do
        mkdir -p "$WORK/$path"
        cp "$WIN32"/bin/*.exe "$WIN32"/bin/*.dll "$WIN32/tests/base_floor_timer.exe" "$WORK/$path/"
    done
    cp "$WIN32/game-surface/Radiva_Vod5.dll" "$WORK/game/"
else
    trap 'rm -rf "$WORK"' EXIT
fi
"$BUILD/bin/democlient" "$WORK/full" --full >/dev/null
"$BUILD/bin/democlient" "$WORK/loose" --full >/dev/null
rm -rf "$WORK/loose/pak" "$WORK/loose/package.ini" "$WORK/loose/NewPackageList.txt"

compare() {   # shape
    local shape=$1 client="$WORK/$1"
    echo "$shape: $PYTHON is $PYTHON_BINARY; NpcTemplate.tab has $(stat -c %s "$client/settings/NpcTemplate.tab") bytes"
    "$PYTHON" - "$shape" "$client" "$RUNS" "$TARGET" "$BUILD" "$WORK" "$PYTHON" "$WINE" "$ROOT" <<'PY'
import os, re, statistics, subprocess, sys, time

shape, client, runs, target, build, work, python, wine, root = sys.argv[1:10]
runs, target = int(runs), float(target)
table = client + "/settings/NpcTemplate.tab"
# latin-1 passes the GBK bytes through unchanged and is python's cheapest decoding
csv_read = ("import csv,sys; f=open(sys.argv[1], newline='', encoding='latin-1'); "
            "n=sum(1 for _ in csv.reader(f, delimiter='\\t'))")
env = dict(os.environ)
floor_work = work + "/" + shape + ".floor-work"
if wine:
    run_wine = root + "/cmake/wine-run"
    windows = lambda path: "Z:" + path.replace("/", "\\")
    game_env = dict(env, WINEPATH=windows(work + "/game"))
    commands = {   # name: (argv, environment, the floor's own figure)
        "floor":           ([run_wine, work + "/game/base_floor_timer.exe", windows(client), "1"], game_env, True),
        "floor process":   ([run_wine, work + "/game/base_floor_timer.exe", windows(client), "--process",
                             windows(floor_work)], game_env, False),
        "rltool game":     ([run_wine, work + "/game/rltool.exe", "--client", windows(client), "list"], env, False),
        "rltool stand-in": ([run_wine, work + "/standin/rltool.exe", "--client", windows(client), "list"], env, False),
        "version":         ([run_wine, work + "/game/rltool.exe", "--version"], env, False),
        "python":          ([python, "-c", csv_read, table], env, False),
    }
else:
    game_env = dict(env, LD_LIBRARY_PATH=build + "/game-surface")
    commands = {
        "floor":           ([build + "/tests/base_floor_timer", client, "1"], env, True),
        "floor process":   ([build + "/tests/base_floor_timer", client, "--process", floor_work], env, False),
        "rltool game":     ([build + "/bin/rltool", "--client", client, "list"], game_env, False),
        "rltool stand-in": ([build + "/bin/rltool", "--client", client, "list"], env, False),
        "version":         ([build + "/bin/rltool", "--version"], env, False),
        "python":          ([python, "-c", csv_read, table], env, False),
        "cat":             (["/bin/cat", table], env, False),
        "ls":              (["/bin/ls", "-f", "-R", client + "/represent/rl"], env, False),
    }

def run(argv, environment, own_figure):
    start = time.perf_counter_ns()
    done = subprocess.run(argv, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    end = time.perf_counter_ns()
    if done.returncode != 0:
        sys.exit(f"rltool_list_vs_csv: {argv[1] if argv[0].endswith('wine-run') else argv[0]} failed")
    if own_figure:
        found = re.search(rb"^floor: median ([0-9.]+) ms", done.stdout, re.M)
        return float(found.group(1))
    return (end - start) / 1e6

# the paths and rows the floor's process is given, found by the floor's own rounds
subprocess.run(commands["floor"][0] + [commands["floor process"][0][-1]], env=commands["floor"][1],
               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
lines = {name: len(subprocess.run(argv, env=environment, stdin=subprocess.DEVNULL, capture_output=True).stdout.splitlines())
         for name, (argv, environment, _) in commands.items() if name.startswith("rltool")}
print(f"{shape}: rltool list gives {lines['rltool game']} lines on the game's path, {lines['rltool stand-in']} on the stand-in's")
for command in commands.values():   # warm-up
    run(*command)
processors = sorted(os.sched_getaffinity(0))
times = {spread: {name: [] for name in commands} for spread in ("one", "spread")}
for round_ in range(runs):
    for spread in ("one", "spread"):
        os.sched_setaffinity(0, {processors[round_ % len(processors)]} if spread == "one" else set(processors))
        for name, command in commands.items():
            times[spread][name].append(run(*command))
os.sched_setaffinity(0, set(processors))
for spread, label in (("one", "one processor a round"), ("spread", "left to the scheduler")):
    median = {name: statistics.median(values) for name, values in times[spread].items()}
    print(f"{shape}, {label}:")
    for name in commands:
        print(f"  {name:16s} median {median[name]:7.1f} ms")
    game = median["rltool game"] / median["floor"]
    print(f"  rltool game / floor process {median['rltool game'] / median['floor process']:.2f} "
          f"(both whole programs, timed from outside)")
    print(f"  rltool game / floor {game:.2f} (target <= {target:g}); "
          f"rltool / python: game {median['rltool game'] / median['python']:.3f}, "
          f"stand-in {median['rltool stand-in'] / median['python']:.3f}")
PY
}

# the viewer's list fill in each program folder, on one processor and left
# to the scheduler, beside the floor's existence checks (the full client:
# the viewer's start-up shows NPC 33, whose file is packaged)
list_fill() {
    local client="$WORK/full" path spread line first
    first=$("$PYTHON" -c 'import os; print(min(os.sched_getaffinity(0)))')
    line=$(cd "$client" && "$ROOT/cmake/wine-run" "$WORK/game/base_floor_timer.exe" "Z:$(echo "$client" | tr / '\\\\')" \
        "$RUNS" </dev/null | tr -d '\r' | grep '^floor exist:')
    echo "full: $line"
    for path in game standin; do
        for spread in one spread; do
            if [ "$spread" = one ]; then
                line=$(cd "$client" && taskset -c "$first" "$ROOT/cmake/wine-run" "$WORK/$path/views_bench.exe" "$RUNS" \
                    </dev/null 2>&1 | tr -d '\r' | grep '^LoadData: median')
            else
                line=$(cd "$client" && "$ROOT/cmake/wine-run" "$WORK/$path/views_bench.exe" "$RUNS" </dev/null 2>&1 |
                    tr -d '\r' | grep '^LoadData: median')
            fi
            echo "full: list fill, $path, $spread: $line"
        done
    done
}

compare full
compare loose
if [ -n "$WINE" ]; then
    list_fill
fi
