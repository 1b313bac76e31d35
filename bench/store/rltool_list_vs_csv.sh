#!/usr/bin/env bash
# rltool list end to end against the python interpreter's csv module
# reading the same NpcTemplate.tab (30,000 NPC rows x 60 columns), side by
# side on two clients:
#   full   the full-size demo client (democlient --full: 20,000 represent
#          files in 4 packages, 2,000 loose)
#   loose  the same client with its packages and package lists taken away:
#          the same tables, its 2,000 loose represent files, no packages
# Target: rltool <= 0.1 x python on both. It also gives the floor: reading
# the table (cat) plus one listing of the represent folders (ls).
# The commands take turns, one run each per round, and each is timed from
# its start to its end (medians): a machine that slows down for a while
# slows all of them alike, where runs of one command after the other would
# lay the slow spell on one. Each round runs on one processor, the next
# round on the next: the virtual processors of these machines differ by up
# to 1.7 x in speed from one to another and from minute to minute, and
# commands left to the scheduler are compared on whichever processors they
# happened to get. rltool's second thread then shares its processor.
# python is the interpreter itself, /usr/bin/python3: a python3 found on PATH
# may be a wrapper script (pyenv's shims) that costs more than the reading.
#   bench/store/rltool_list_vs_csv.sh [RUNS]     (default 5)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${1:-5}
BUILD="$ROOT/build/bench"
TARGET=0.1
PYTHON=/usr/bin/python3
# both read the table's GBK bytes as they are: python decodes them as
# latin-1 (a byte to a character), and rltool in the C locale writes them
# unconverted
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
cmake --build "$BUILD" -j8 --target rltool democlient >/dev/null

WORK=$(mktemp -d /tmp/qvbench_client.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/democlient" "$WORK/full" --full >/dev/null
"$BUILD/bin/democlient" "$WORK/loose" --full >/dev/null
rm -rf "$WORK/loose/pak" "$WORK/loose/package.ini" "$WORK/loose/NewPackageList.txt"

compare() {   # shape
    local shape=$1 client="$WORK/$1"
    echo "$shape: $PYTHON is $PYTHON_BINARY"
    echo "$shape: rltool list gives $("$BUILD/bin/rltool" --client "$client" list | wc -l) lines; NpcTemplate.tab has $(stat -c %s "$client/settings/NpcTemplate.tab") bytes"
    "$PYTHON" - "$shape" "$client" "$RUNS" "$TARGET" "$BUILD/bin/rltool" "$PYTHON" <<'PY'
import os, statistics, sys, time

shape, client, runs, target, rltool, python = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5], sys.argv[6]
table = client + "/settings/NpcTemplate.tab"
# latin-1 passes the GBK bytes through unchanged and is python's cheapest decoding
csv_read = ("import csv,sys; f=open(sys.argv[1], newline='', encoding='latin-1'); "
            "n=sum(1 for _ in csv.reader(f, delimiter='\\t'))")
commands = {
    "rltool": [rltool, "--client", client, "list"],
    "python": [python, "-c", csv_read, table],
    "cat":    ["/bin/cat", table],
    "ls":     ["/bin/ls", "-f", "-R", client + "/represent/rl"],
}
null = os.open(os.devnull, os.O_WRONLY)

def run(argv):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    end = time.perf_counter_ns()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"rltool_list_vs_csv: {argv[0]} failed")
    return (end - start) / 1e6

for argv in commands.values():   # warm-up
    run(argv)
    run(argv)
processors = sorted(os.sched_getaffinity(0))
times = {name: [] for name in commands}
for round_ in range(runs):
    os.sched_setaffinity(0, {processors[round_ % len(processors)]})   # the commands inherit it
    for name, argv in commands.items():
        times[name].append(run(argv))
os.sched_setaffinity(0, set(processors))
median = {name: statistics.median(values) for name, values in times.items()}
round_ratio = statistics.median(r / p for r, p in zip(times["rltool"], times["python"]))
print(f"{shape}: floor        median {median['cat'] + median['ls']:.1f} ms (cat {median['cat']:.1f} + ls {median['ls']:.1f})")
print(f"{shape}: rltool list  median {median['rltool']:.1f} ms")
print(f"{shape}: python3 csv  median {median['python']:.1f} ms")
print(f"{shape}: ratio rltool/python {median['rltool'] / median['python']:.3f} (target <= {target:g}); "
      f"per round {round_ratio:.3f}; rounds over {len(processors)} processors in turn")
PY
}

compare full
compare loose
