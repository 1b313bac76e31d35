#!/usr/bin/env bash
# rltool list end to end against python3's csv module reading the same
# NpcTemplate.tab, side by side on the full-size demo client (30,000 NPC
# rows x 60 columns, 20,000 represent files in 4 packages, 2,000 loose).
# Target: rltool <= 0.25 x python. Uses hyperfine when installed, else a
# loop of runs timed with date +%s%N (medians).
#   bench/store/rltool_list_vs_csv.sh [RUNS]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${1:-15}
BUILD="$ROOT/build/bench"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQV_NO_SANITIZE=ON >/dev/null
fi
cmake --build "$BUILD" -j4 --target rltool democlient >/dev/null

CLIENT=$(mktemp -d /tmp/qvbench_client.XXXXXX)
trap 'rm -rf "$CLIENT"' EXIT
"$BUILD/bin/democlient" "$CLIENT" --full >/dev/null

RLTOOL="$BUILD/bin/rltool --client $CLIENT list"
# latin-1 passes the GBK bytes through unchanged and is python's cheapest decoding
PYTHON="python3 -c \"import csv,sys; f=open(sys.argv[1], newline='', encoding='latin-1'); n=sum(1 for _ in csv.reader(f, delimiter='\t'))\" $CLIENT/settings/NpcTemplate.tab"

rows=$($RLTOOL | wc -l)
echo "rltool list: $rows lines; NpcTemplate.tab: $(stat -c %s "$CLIENT/settings/NpcTemplate.tab") bytes"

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

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$CLIENT/times.json" \
        -n "rltool list" "$RLTOOL" -n "python3 csv" "$PYTHON" >/dev/null 2>&1 || \
    hyperfine --warmup 2 --runs "$RUNS" --export-json "$CLIENT/times.json" \
        -n "rltool list" "$RLTOOL" -n "python3 csv" "$PYTHON" >/dev/null
    python3 - "$CLIENT/times.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["rltool list"], r["python3 csv"]
print(f"rltool list  median {a:7.1f} ms")
print(f"python3 csv  median {b:7.1f} ms")
print(f"ratio rltool/python {a / b:.3f} (target <= 0.25)")
PY
else
    a=$(median_ms "$RLTOOL")
    b=$(median_ms "$PYTHON")
    echo "rltool list  median $a ms"
    echo "python3 csv  median $b ms"
    awk -v a="$a" -v b="$b" 'BEGIN {printf "ratio rltool/python %.3f (target <= 0.25)\n", a / b}'
fi
