#!/usr/bin/env bash
# How soon the viewer shows another program's write: BraskSingleton.exe on a
# demo client under Wine on a virtual display, and ROUNDS writes of rltool
# (a replace of the NPC shown, then its restore, each a round). A round's
# time runs from just before rltool starts to the viewer's log line that it
# read the represent files again (written after the loader is reset, the
# NPC shown again and the marks updated); rltool's own run is in it. Prints
# each round and the median in ms.
#
#   bench/watch/measure.sh [ROUNDS]      (default 11)
#
# Needs both builds (build/win32/bin, build/native/bin/rltool and democlient).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ROUNDS=${1:-11}
BIN="$ROOT/build/win32/bin"
RLTOOL="$ROOT/build/native/bin/rltool"
. "$ROOT/cmake/wine.sh"
. "$ROOT/tests/e2e/windows.sh"

for f in "$BIN/BraskSingleton.exe" "$RLTOOL" "$ROOT/build/native/bin/democlient"; do
    [ -x "$f" ] || { echo "measure: $f is missing; build both presets first" >&2; exit 1; }
done

WORK=$(mktemp -d)
PID=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    stop_own_wine
    rm -rf "$WORK"
}
trap cleanup EXIT

start_own_display 150 199
start_prefix_server
"$ROOT/build/native/bin/democlient" "$WORK/client" >/dev/null
cp "$BIN"/*.exe "$BIN"/*.dll "$WORK/client/"
cd "$WORK/client"
"$ROOT/cmake/wine-run" BraskSingleton.exe >/dev/null 2>&1 &
PID=$!
await_main_window "$PID" 90 >/dev/null || { echo "measure: no main window" >&2; exit 1; }
sleep 2
LOG=$(ls logs/BraskSingleton_*.log | head -1)
reads() { grep -ac 'Represent files changed by another program' "$LOG" || true; }

TIMES=()
for i in $(seq "$ROUNDS"); do
    before=$(reads)
    if [ $((i % 2)) = 1 ]; then command=(replace 33 36); else command=(restore 33); fi
    start=$(date +%s%N)
    "$RLTOOL" --client . "${command[@]}" >/dev/null
    for _ in $(seq 400); do
        [ "$(reads)" != "$before" ] && break
        sleep 0.005
    done
    [ "$(reads)" != "$before" ] || { echo "measure: round $i was not seen within 2 s" >&2; exit 1; }
    TIMES+=($((($(date +%s%N) - start) / 1000000)))
    echo "round $i (${command[*]}): ${TIMES[-1]} ms"
    sleep 0.5
done
MEDIAN=$(printf '%s\n' "${TIMES[@]}" | sort -n | sed -n "$(((ROUNDS + 1) / 2))p")
echo "another program's write to the display read again: median $MEDIAN ms over $ROUNDS rounds"
