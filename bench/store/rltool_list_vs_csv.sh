#!/usr/bin/env bash
# rltool list end to end against the python interpreter's csv module
# reading the same NpcTemplate.tab (30,000 NPC rows x 60 columns), side by
# side on two clients:
#   full   the full-size demo client (democlient --full: 20,000 represent
#          files in 4 packages, 2,000 loose)
#   loose  the same client with its packages and package lists taken away:
#          the same tables, its 2,000 loose represent files, no packages
# Target: rltool <= 0.1 x python on both. With hyperfine it also gives the
# floor: reading the table (cat) plus one listing of the represent folders (ls). Uses hyperfine when installed, else
# a loop of runs timed with date +%s%N (medians).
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

median_ms() {   # command...
    local i start end times=()
    for i in $(seq "$RUNS"); do
        start=$(date +%s%N)
        eval "$1" >/dev/null
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f\n", a[int((NR+1)/2)]/1000}'
}

compare() {   # shape
    local shape=$1 client="$WORK/$1" rltool python a b
    rltool="$BUILD/bin/rltool --client $client list"
    # latin-1 passes the GBK bytes through unchanged and is python's cheapest decoding
    python="$PYTHON -c \"import csv,sys; f=open(sys.argv[1], newline='', encoding='latin-1'); n=sum(1 for _ in csv.reader(f, delimiter='\t'))\" $client/settings/NpcTemplate.tab"

    echo "$shape: $PYTHON is $PYTHON_BINARY"
    echo "$shape: rltool list gives $($rltool | wc -l) lines; NpcTemplate.tab has $(stat -c %s "$client/settings/NpcTemplate.tab") bytes"
    if command -v hyperfine >/dev/null; then
        hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$WORK/$shape.json" \
            -n "rltool list" "$rltool" -n "python3 csv" "$python" >/dev/null 2>&1 || \
        hyperfine --warmup 2 --runs "$RUNS" --export-json "$WORK/$shape.json" \
            -n "rltool list" "$rltool" -n "python3 csv" "$python" >/dev/null
        read -r a b < <("$PYTHON" - "$WORK/$shape.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print(f'{r["rltool list"]:.1f} {r["python3 csv"]:.1f}')
PY
)
        hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$WORK/$shape.floor.json" \
            -n "cat" "cat $client/settings/NpcTemplate.tab" -n "ls" "ls -f -R $client/represent/rl" >/dev/null 2>&1 &&
        "$PYTHON" - "$WORK/$shape.floor.json" "$shape" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print(f'{sys.argv[2]}: floor        median {r["cat"] + r["ls"]:.1f} ms (cat {r["cat"]:.1f} + ls {r["ls"]:.1f})')
PY
    else
        a=$(median_ms "$rltool")
        b=$(median_ms "$python")
    fi
    echo "$shape: rltool list  median $a ms"
    echo "$shape: python3 csv  median $b ms"
    awk -v s="$shape" -v a="$a" -v b="$b" -v t="$TARGET" 'BEGIN {printf "%s: ratio rltool/python %.3f (target <= %s)\n", s, a / b, t}'
}

compare full
compare loose
