#!/usr/bin/env bash
# rltool status and restore-all with 2,000 backups on the full-size demo
# client (democlient --full: 20,000 represent files in 4 packages, 2,000
# loose), against what they must at least do:
#   status       target <= 3 x /usr/bin/sha256sum over the 2,000 loose files
#                of the replaced IDs (the bytes status must look at)
#   restore-all  target <= 3 x status + the writes themselves: the same
#                temporary, flush, rename and removals (backup and record)
#                done by python's os calls, with nothing decided
#   rltool.exe status under Wine (when build/win32/bin/rltool.exe is there
#                and Wine runs): target < 1 s
# The 2,000 backups are made once by one swap list (apply): each of the first
# 2,000 IDs with a record takes the look of the next one. Each restore-all
# and each writes run works on a fresh copy of that client (the copy is not
# timed). The commands take turns, one run each per round, each round on one
# processor and the next round on the next, as rltool_list_vs_csv.sh does;
# medians are printed.
#   bench/store/rltool_status_restore_all.sh [RUNS]     (default 5)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${1:-5}
BUILD="$ROOT/build/bench"
PYTHON=/usr/bin/python3
SHA256SUM=/usr/bin/sha256sum
export LC_ALL=C

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQV_NO_SANITIZE=ON >/dev/null
fi
cmake --build "$BUILD" -j8 --target rltool democlient >/dev/null

WORK=$(mktemp -d /tmp/qvbench_store.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/democlient" "$WORK/replaced" --full >/dev/null
# the first 2,000 IDs with an NPC record, each replaced by the next one
"$BUILD/bin/rltool" --client "$WORK/replaced" list | awk -F'\t' '$2 != "" && ++n <= 2001 { print $1 }' >"$WORK/ids"
[ "$(wc -l <"$WORK/ids")" = 2001 ] || { echo "rltool_status_restore_all: fewer than 2,001 named IDs" >&2; exit 2; }
paste <(head -2000 "$WORK/ids") <(tail -2000 "$WORK/ids") >"$WORK/swaps"
"$BUILD/bin/rltool" --client "$WORK/replaced" apply "$WORK/swaps"
[ "$("$BUILD/bin/rltool" --client "$WORK/replaced" status | grep -c -v changed)" = 2000 ] ||
    { echo "rltool_status_restore_all: the swap list did not leave 2,000 backups" >&2; exit 2; }

WINE_RLTOOL=
if [ -x "$ROOT/build/win32/bin/rltool.exe" ] && command -v wine >/dev/null; then
    . "$ROOT/cmake/wine.sh"
    trap 'stop_own_wine; rm -rf "$WORK"' EXIT
    start_display
    start_prefix_server
    WINE_RLTOOL="$ROOT/build/win32/bin/rltool.exe"
fi

"$PYTHON" - "$WORK" "$RUNS" "$BUILD/bin/rltool" "$SHA256SUM" "$ROOT/cmake/wine-run" "$WINE_RLTOOL" <<'PY'
import glob, os, shutil, statistics, struct, subprocess, sys, time

work, runs, rltool, sha256sum, wine_run, wine_rltool = sys.argv[1:7]
runs = int(runs)
replaced = work + "/replaced"
ids = [int(line.split("\t")[0]) for line in open(work + "/swaps")]

def represent_path(n):
    return "represent/rl/%08d/%08d.krl" % (n // 400 * 400, n)

loose = [represent_path(n) for n in ids]
null = os.open(os.devnull, os.O_WRONLY)

def spawn(argv, cwd=None):
    start = time.perf_counter_ns()
    status = subprocess.call(argv, stdout=null, cwd=cwd)
    end = time.perf_counter_ns()
    if status != 0:
        sys.exit(f"rltool_status_restore_all: {argv[0]} {argv[-1]} exited {status}")
    return (end - start) / 1e6

def fresh():
    target = work + "/fresh"
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(replaced, target, symlinks=True)
    return target

def writes(client):
    # what a restore-all must do at least: each backup read and its state
    # written back through a flushed temporary renamed over the file (or the
    # file removed for a package backup), then the backup and any other file
    # of the ID's own (a record) removed
    start = time.perf_counter_ns()
    for path in loose:
        target = client + "/" + path
        with open(target + ".bak", "rb") as backup:
            data = backup.read()
        if struct.unpack_from("<I", data, 4)[0] == 0x524C5055:
            temp = target + ".0000ABCD.tmp"
            fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            os.write(fd, data[524:])
            os.fsync(fd)
            os.close(fd)
            os.replace(temp, target)
        else:
            os.unlink(target)
        os.unlink(target + ".bak")
        for record in glob.glob(glob.escape(target) + ".*.rec"):
            os.unlink(record)
    return (time.perf_counter_ns() - start) / 1e6

def restore_all(client):
    return spawn([rltool, "--client", client, "restore-all"])

commands = {
    "sha256sum": lambda: spawn([sha256sum] + loose, cwd=replaced),
    "status": lambda: spawn([rltool, "--client", replaced, "status"]),
    "restore-all": lambda: restore_all(fresh()),
    "writes": lambda: writes(fresh()),
}
if wine_rltool:
    commands["rltool.exe status"] = lambda: spawn([wine_run, wine_rltool, "--client", replaced, "status"])

for command in commands.values():   # warm-up
    command()
processors = sorted(os.sched_getaffinity(0))
times = {name: [] for name in commands}
for round_ in range(runs):
    os.sched_setaffinity(0, {processors[round_ % len(processors)]})
    for name, command in commands.items():
        times[name].append(command())
os.sched_setaffinity(0, set(processors))
median = {name: statistics.median(values) for name, values in times.items()}
for name in commands:
    print(f"{name:18} median {median[name]:8.1f} ms  (runs: {', '.join(f'{t:.1f}' for t in times[name])})")
print(f"status / sha256sum               {median['status'] / median['sha256sum']:.2f} (target <= 3)")
print(f"restore-all / (3 x status + writes) {median['restore-all'] / (3 * median['status'] + median['writes']):.2f} (target <= 1)")
if wine_rltool:
    print(f"rltool.exe status under Wine     {median['rltool.exe status'] / 1000:.2f} s (target < 1 s)")
PY
