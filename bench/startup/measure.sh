#!/usr/bin/env bash
# The viewer's start-up work and its peak memory on the full-size demo
# client, under Wine on a virtual display of its own. For each round the
# viewer is started in the client folder (the program and the libraries
# beside the data, as a player has it) and timed from the moment it is
# launched to the moment its animation list window appears: that window is
# made by the last step before the loading bar's last range (0.9 to 1.0), so
# the span holds Wine's process start, the file system and packages, both
# libraries, the tables, the backup store and the filled character list.
# After the first NPC is shown the process's peak resident size (VmHWM) is
# read, and the viewer is closed.
#
#   bench/startup/measure.sh [ROUNDS]      (default 5)
#
# Needs both builds (build/win32/bin, build/native/bin/democlient).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ROUNDS=${1:-5}
BIN="$ROOT/build/win32/bin"
. "$ROOT/cmake/wine.sh"

for f in "$BIN/BraskSingleton.exe" "$ROOT/build/native/bin/democlient"; do
    [ -x "$f" ] || { echo "measure: $f is missing; build both presets first" >&2; exit 1; }
done

WORK=$(mktemp -d)
cleanup() {
    stop_own_wine
    rm -rf "$WORK"
}
trap cleanup EXIT

start_own_display 191 230
# one server for all rounds, started before the first, so that its own
# start-up is not counted
start_prefix_server

"$ROOT/build/native/bin/democlient" "$WORK/client" --full >/dev/null
cp "$BIN/BraskSingleton.exe" "$BIN"/*.dll "$WORK/client/"
. "$ROOT/tests/e2e/windows.sh"

now_ms() { date +%s%3N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# the Windows process of the viewer on our display
viewer_pid() {
    local p
    for p in $(pgrep -u "$(id -u)" -x BraskSingleton. || true); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && { echo "$p"; return; }
    done
}

STARTS=() PEAKS=()
for r in $(seq "$ROUNDS"); do
    rm -rf "$WORK/client/logs"
    t0=$(now_ms)
    (cd "$WORK/client" && exec "$ROOT/cmake/wine-run" BraskSingleton.exe </dev/null >/dev/null 2>&1) &
    runner=$!
    t1=
    for i in $(seq 6000); do
        if xdotool search --onlyvisible --name '^Animation View$' >/dev/null 2>&1; then
            t1=$(now_ms)
            break
        fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.005
    done
    [ -n "$t1" ] || { echo "measure: no animation list window in round $r" >&2; exit 1; }
    window=$(await_main_window "$runner" 60) || { echo "measure: no main window in round $r" >&2; exit 1; }
    sleep 2
    pid=$(viewer_pid)
    peak=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    xdotool key --window "$window" alt+F4 2>/dev/null || true
    for i in $(seq 200); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    printf 'round %d: start-up work %d ms, peak memory %s MB\n' "$r" "$((t1 - t0))" "$peak"
    STARTS+=("$((t1 - t0))") PEAKS+=("$peak")
done
printf 'median of %d rounds: start-up work %s ms, peak memory %s MB\n' "$ROUNDS" \
    "$(printf '%s\n' "${STARTS[@]}" | median)" "$(printf '%s\n' "${PEAKS[@]}" | median)"
