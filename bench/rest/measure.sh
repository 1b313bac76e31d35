#!/usr/bin/env bash
# What the engine costs at rest: the bare frame loop (app/tools/bareloop, the
# viewer's QVWin32App with hooks that do nothing) and
# engineview showing an animated demo NPC, run one after the other on a
# virtual display under Wine, each for SECONDS after it settled. The CPU time
# of the Windows process and of the Wine server (utime + stime from
# /proc/PID/stat) over that span is printed as % of one core, per round and
# as the median of the rounds.
#
#   bench/rest/measure.sh [--viewer] [ROUNDS] [SECONDS]      (defaults 3 and 30)
#
# --viewer adds the viewer itself (BraskSingleton.exe on the demo client,
# showing NPC 33 with its idle animation after start-up), and engineview then
# shows the same NPC: NPC 33's body, parts, effects and scale (each material
# of a part also as the looping effect the viewer binds to the part), without
# captions (NPC 33 has no character record) and with the viewer's hover
# time, so that the difference is what the viewer adds to the engine's frame:
# its repaint request once a second, the collectors' turn and the list windows.
#
# Needs both builds (build/win32/bin/*.exe, build/native/bin/democontent,
# build/native/bin/democlient).
# QV_REST_STATIC=1 shows the NPC without its idle animation; QV_REST_BIN=DIR
# takes the programs and DLLs from DIR.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WITH_VIEWER=
if [ "${1:-}" = --viewer ]; then
    WITH_VIEWER=1
    shift
fi
ROUNDS=${1:-3}
SECONDS_MEASURED=${2:-30}
SETTLE=${QV_REST_SETTLE:-5}
BIN=$(cd "${QV_REST_BIN:-$ROOT/build/win32/bin}" && pwd)
. "$ROOT/cmake/wine.sh"
HZ=$(getconf CLK_TCK)

for f in "$BIN/bareloop.exe" "$BIN/engineview.exe" "$ROOT/build/native/bin/democontent"; do
    [ -x "$f" ] || { echo "measure: $f is missing; build both presets first" >&2; exit 1; }
done

WORK=$(mktemp -d)
cleanup() {
    stop_own_wine
    rm -rf "$WORK"
}
trap cleanup EXIT

start_own_display 140 190
start_prefix_server
SERVER=$(server_pid)

ANIMATION=data/source/npc/anim/idle.ani
[ -n "${QV_REST_STATIC:-}" ] && ANIMATION=
if [ -n "$WITH_VIEWER" ]; then
    [ -x "$ROOT/build/native/bin/democlient" ] || { echo "measure: build/native/bin/democlient is missing" >&2; exit 1; }
    "$ROOT/build/native/bin/democlient" "$WORK/client" >/dev/null
    # the viewer finds its libraries and the game data in its own folder
    cp "$BIN/BraskSingleton.exe" "$BIN"/*.dll "$WORK/client/"
    P=data/source/npc/parts F=data/source/npc/fx
    VIEW_ARGS=(data/source/npc/body/guard.obj $ANIMATION -scale 0.8 -nocaption -parteffects
        -socket S_Face $P/mask.obj $F/cloth.fx -socket S_Head $P/hat_cone.obj -socket S_Head $P/hat_flat.obj
        -socket S_Back $P/staff.obj $F/aura_blue.fx -socket S_LHand $P/staff.obj -socket S_RHand $P/sword.obj
        -socket S_Back $P/sword.obj $F/spark_red.fx -socket S_LHand $P/sword.obj -socket S_RHand $P/staff.obj
        -socket S_Back $P/hat_flat.obj $F/orb_green.fx -socket S_Back $P/staff.obj -socket S_Back $P/sword.obj
        -socket S_Back $P/staff.obj $F/spark_red.fx -effect S_Head $F/gold.fx)
else
    "$ROOT/build/native/bin/democontent" "$WORK/client" >/dev/null
    VIEW_ARGS=(data/source/npc/body/guard.obj $ANIMATION -name 卫兵长 -title 城门守卫 -height 215
        -socket S_Head data/source/npc/parts/hat_cone.obj data/source/npc/fx/gold.fx
        -socket S_RHand data/source/npc/parts/sword.obj -effect S_LHand data/source/npc/fx/spark_red.fx)
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# runs one program and prints its process's and the server's % of one core
measure() {
    local exe=$1; shift
    local path="$BIN/$exe" settle=$SETTLE
    if [ "$exe" = BraskSingleton.exe ]; then
        # from its own folder, and measured only once the loading bar is done
        path="$WORK/client/$exe"
        settle=$((SETTLE + ${QV_REST_STARTUP:-15}))
    fi
    (cd "$WORK/client" && exec "$ROOT/cmake/wine-run" "$path" "$@" </dev/null >/dev/null 2>&1) &
    local runner=$! pid= i
    for i in $(seq 100); do
        # the Windows process (named after the .exe) on our display, not a shell
        for p in $(pgrep -u "$(id -u)" -x "${exe:0:15}" || true); do
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && pid=$p
        done
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "measure: $exe did not start" >&2; exit 1; }
    sleep "$settle"
    local p0 s0 t0 p1 s1 t1
    p0=$(ticks "$pid"); s0=$(ticks "$SERVER"); t0=$(date +%s.%N)
    sleep "$SECONDS_MEASURED"
    p1=$(ticks "$pid"); s1=$(ticks "$SERVER"); t1=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    sleep 1
    awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" -v hz="$HZ" \
        'BEGIN { d = (t1 - t0) * hz; printf "%.2f %.2f %.2f\n", 100 * (p + s) / d, 100 * p / d, 100 * s / d }'
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

BARE=() VIEW=() DIFF=() VIEWER=() OVERVIEW=() OVERBARE=()
for r in $(seq "$ROUNDS"); do
    read -r b bp bs < <(measure bareloop.exe)
    read -r v vp vs < <(measure engineview.exe "${VIEW_ARGS[@]}")
    d=$(awk -v v="$v" -v b="$b" 'BEGIN { printf "%.2f", v - b }')
    printf 'round %d: bare loop %5.2f %% (process %.2f + server %.2f), engineview %5.2f %% (process %.2f + server %.2f), difference %5.2f %%\n' \
        "$r" "$b" "$bp" "$bs" "$v" "$vp" "$vs" "$d"
    BARE+=("$b") VIEW+=("$v") DIFF+=("$d")
    if [ -n "$WITH_VIEWER" ]; then
        read -r w wp ws < <(measure BraskSingleton.exe)
        ov=$(awk -v w="$w" -v v="$v" 'BEGIN { printf "%.2f", w - v }')
        ob=$(awk -v w="$w" -v b="$b" 'BEGIN { printf "%.2f", w - b }')
        printf 'round %d: viewer %5.2f %% (process %.2f + server %.2f): %5.2f %% above engineview, %5.2f %% above the bare loop\n' \
            "$r" "$w" "$wp" "$ws" "$ov" "$ob"
        VIEWER+=("$w") OVERVIEW+=("$ov") OVERBARE+=("$ob")
    fi
done
printf 'median of %d rounds of %d s: bare loop %.2f %%, engineview %.2f %%, difference %.2f %% of one core\n' \
    "$ROUNDS" "$SECONDS_MEASURED" \
    "$(printf '%s\n' "${BARE[@]}" | median)" "$(printf '%s\n' "${VIEW[@]}" | median)" "$(printf '%s\n' "${DIFF[@]}" | median)"
if [ -n "$WITH_VIEWER" ]; then
    printf 'median of %d rounds of %d s: viewer %.2f %%, %.2f %% above engineview, %.2f %% above the bare loop\n' \
        "$ROUNDS" "$SECONDS_MEASURED" "$(printf '%s\n' "${VIEWER[@]}" | median)" \
        "$(printf '%s\n' "${OVERVIEW[@]}" | median)" "$(printf '%s\n' "${OVERBARE[@]}" | median)"
fi
