# Sourced by the end-to-end scripts (tests/e2e/run, tests/abi/smoke): the
# run's folders and case reporting, the client folder, and the helpers that
# drive the viewer's windows under Wine. The sourcing script runs under
# "set -euo pipefail" and sets E2E_CASES to its own path first: its cases
# are its top-level lines 'begin "NAME"'.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN="${QV_E2E_BIN:-$ROOT/build/win32/bin}"
TESTBIN="$ROOT/build/win32/tests"
HERE="$ROOT/tests/e2e"
WINDOW_TIMEOUT=${QV_E2E_WINDOW_TIMEOUT:-60}   # s; a new Wine prefix takes ~10 s
EXIT_TIMEOUT=${QV_E2E_EXIT_TIMEOUT:-15}       # s

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qv_e2e.XXXXXX")
CLIENT="$WORK/client"
TRACE="$WORK/trace.txt"
SHOT="$WORK/screen.png"
PID=
CASE="setting up"
CASES_BEGUN=0       # cases begun so far, the open one included
CASE_OPEN=          # set while a begun case has not yet passed
FAILED_SAID=
STARTED=$SECONDS

say() { printf 'e2e: %s\n' "$*" >&2; }

# the cases after the one that failed, in the order they would have run
report_not_run() {
    sed -n 's/^begin "\(.*\)"$/\1/p' "$E2E_CASES" | tail -n +$((CASES_BEGUN + 1)) |
        while IFS= read -r name; do say "not run: $name"; done
}

cleanup() {
    local status=$?
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null || true
        wait "$PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
    if [ "$status" != 0 ]; then
        # a command that failed outside fail() still names its case
        [ -n "$FAILED_SAID" ] || say "FAILED in \"$CASE\": the run stopped with status $status"
        report_not_run
    fi
}
trap cleanup EXIT

fail() {
    FAILED_SAID=1
    say "FAILED in \"$CASE\": $*"
    # named after the run (./dev test runs several at once)
    local name=${QV_E2E_NAME:-e2e}
    import -window root "$ROOT/build/$name-screen.png" 2>/dev/null && say "the screen is in build/$name-screen.png"
    [ -f "$TRACE" ] && cp "$TRACE" "$ROOT/build/$name-trace.txt" && say "the engine's trace is in build/$name-trace.txt"
    local log
    for log in "${RUN_FOLDER:-$CLIENT}"/logs/*.log; do
        [ -f "$log" ] && { say "log $log:"; tail -15 "$log" | iconv -f gbk -t utf-8 -c >&2; }
    done
    if [ -s "$WORK/wine.log" ]; then
        say "program output:"
        tail -10 "$WORK/wine.log" >&2
    fi
    exit 1
}

# the open case, if any, has passed
end_case() {
    [ -n "$CASE_OPEN" ] && say "passed: $CASE"
    CASE_OPEN=
}

begin() {
    end_case
    CASE=$1
    CASE_OPEN=1
    CASES_BEGUN=$((CASES_BEGUN + 1))
    say "-- $CASE (at $((SECONDS - STARTED)) s)"
}


# require FILE...: a display, the files named (built by both presets) and
# the tools the cases use
require() {
    local file tool
    [ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run it through ./dev test"
    for file in "$BIN/BraskSingleton.exe" "$BIN/winprobe.exe" "$ROOT/build/native/bin/democlient" "$@"; do
        [ -e "$file" ] || fail "$file is missing: build both presets first"
    done
    for tool in xdotool import convert compare python3 iconv; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
}

# make_client: the demo client in CLIENT with the programs and libraries of
# the Windows build beside it; the official bytes of a few represent files,
# from the packages, and the loose override of 36 as the client came, in
# WORK/official
make_client() {
    local id
    mkdir -p "$CLIENT" "$WORK/official"
    "$ROOT/build/native/bin/democlient" "$CLIENT" >"$WORK/democlient.log" 2>&1 || fail "democlient failed"
    cp "$BIN"/*.exe "$BIN"/*.dll "$CLIENT/"
    for id in 36 42 45 48 51; do
        python3 "$HERE/e2e.py" official "$CLIENT" "$id" "$WORK/official/$id.krl" || fail "no official file of $id"
    done
    cp "$CLIENT/represent/rl/00000000/00000036.krl" "$WORK/official/36.loose"
}

# ---------------------------------------------------------------- helpers

. "$HERE/windows.sh"

probe() { (cd "$WORK" && "$ROOT/cmake/wine-run" "$CLIENT/winprobe.exe" "$@") 2>/dev/null | tr -d '\r'; }

# processes whose working folder is FOLDER: the program and any Wine process it left behind
folder_processes() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/cwd" 2>/dev/null)" = "$1" ] && echo "${p#/proc/}"
    done
    return 0
}

# launch FOLDER EXE [ENV...]: the program from FOLDER (its current
# directory), with a fresh log and trace; Wine's own messages and the
# libraries it loads and unloads go to wine.log
launch() {
    local folder=$1 exe=$2
    shift 2
    rm -rf "$folder/logs" "$TRACE"
    (cd "$folder" && exec env QV3D_TRACE="$TRACE" WINEDEBUG=-all,+loaddll "$@" "$ROOT/cmake/wine-run" "$exe") \
        >"$WORK/wine.log" 2>&1 &
    PID=$!
    RUN_FOLDER=$folder
}

# await_exit WHAT: the program ends with status 0 and leaves no process behind
await_exit() {   # await_exit WHAT [SECONDS]
    local status= left= timeout=${2:-$EXIT_TIMEOUT}
    for _ in $(seq $((timeout * 10))); do
        if ! kill -0 "$PID" 2>/dev/null; then
            wait "$PID" && status=0 || status=$?
            break
        fi
        sleep 0.1
    done
    [ -n "$status" ] || fail "the program did not end within $timeout s of $1"
    PID=
    [ "$status" = 0 ] || fail "the program ended with exit code $status after $1"
    for _ in $(seq 30); do
        left=$(folder_processes "$RUN_FOLDER")
        [ -z "$left" ] && break
        sleep 0.1
    done
    [ -z "$left" ] || fail "processes left running after $1: $left"
}

LOG=
find_log() {
    LOG=$(ls "$RUN_FOLDER"/logs/BraskSingleton_*.log 2>/dev/null | head -1 || true)
    [ -n "$LOG" ] || fail "no log file BraskSingleton_*.log in logs/"
}
log_has() { grep -aqF -- "$1" "$LOG" || fail "the log lacks \"$1\""; }
log_lacks() { ! grep -aqF -- "$1" "$LOG" || fail "the log has \"$1\""; }
# the line number in the log of the first line with TEXT
log_line() { grep -anF -- "$1" "$LOG" | head -1 | cut -d: -f1; }
trace_has() { grep -aqF -- "$1" "$TRACE" || fail "the trace lacks $1"; }
trace_lines() { wc -l <"$TRACE"; }
# the NPC bodies (main meshes) loaded after line FROM, one model ID a line
body_since() {
    tail -n +"$(($1 + 1))" "$TRACE" | grep -a -A1 '^IQV3DModelManager::LoadResourceFromFile(MM, "data/source/npc/body/' |
        grep -aoE '^= M[0-9]+' | cut -c3- || true
}
# the trace after line FROM
trace_since() { tail -n +"$(($1 + 1))" "$TRACE"; }
# how many times an NPC was placed in the scene (shown) after line FROM
shown_since() { trace_since "$1" | grep -ac '^IQV3DModel::SetTranslation(M[0-9]*, (6853, 530, 5670))$' || true; }

# errors: priority 0..3 lines and failed checks, but the ones the caller
# names (fixed texts)
check_no_errors() {
    local lines
    lines=$(grep -aE '^[0-9-]+ [0-9:.]+ [0-3] |QVLOG_' "$LOG" || true)
    local allowed
    for allowed in "$@"; do
        lines=$(grep -vF -- "$allowed" <<<"$lines" || true)
    done
    [ -z "$lines" ] || fail "the log has error lines: $(iconv -f gbk -t utf-8 -c <<<"$lines")"
}

# window geometry of X window $1 into X Y WIDTH HEIGHT
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
screenshot() { import -window root "$SHOT" || fail "could not take a screenshot"; }

# a Windows window's rectangle: "L T R B" of the first "window" line of winprobe
window_rect() { probe window "$@" | head -1 | cut -f3-6 | tr '\t' ' '; }
await_window() {   # await_window SECONDS TITLE|-class CLASS: its rectangle
    local seconds=$1 rect=
    shift
    for _ in $(seq $((seconds * 4))); do
        rect=$(window_rect "$@")
        [ -n "$rect" ] && { echo "$rect"; return 0; }
        sleep 0.25
    done
    return 1
}
await_no_window() {
    for _ in $(seq 20); do
        [ -z "$(window_rect "$@")" ] && return 0
        sleep 0.25
    done
    return 1
}
# click_at X Y [BUTTON [REPEAT]]
# (no --sync: it waits for the pointer to move, and it may be there already)
click_at() { xdotool mousemove "$1" "$2" sleep 0.1 click --repeat "${4:-1}" --delay 80 "${3:-1}"; }
# centre of a rectangle "L T R B"
centre() { set -- $1; echo "$((($1 + $3) / 2)) $((($2 + $4) / 2))"; }

# the lists' columns as the views number them, and winprobe's field of a
# row's cell COLUMN: $((FIRST_CELL + COLUMN)); both lists start with the ID
CHARACTER_ID=0 CHARACTER_NAME=1 CHARACTER_DESCRIPTION=2
ANIMATION_ID=0 ANIMATION_KIND=1 ANIMATION_FILE=2
FIRST_CELL=9
ID_FIELD=$((FIRST_CELL + CHARACTER_ID))

# rows LIST: winprobe's row lines of that list window
rows() { probe rows "$1" -visible; }
# row_of LIST ID: the "row" line whose first cell is ID
row_of() { rows "$1" | awk -F'\t' -v id="$2" -v f="$ID_FIELD" '$f == id' | head -1; }
# click_row LIST ID [BUTTON [REPEAT]]: clicks the middle of ID's row, which must be in view
click_row() {
    local line
    line=$(row_of "$1" "$2")
    [ -n "$line" ] || fail "$1 has no row $2"
    local l t r b
    read -r l t r b <<<"$(cut -f3-6 <<<"$line" | tr '\t' ' ')"
    local list
    read -r _ lt _ lb <<<"$(window_rect "$1")"
    [ "$t" -ge $((lt + 40)) ] && [ "$b" -le $((lb - 20)) ] || fail "row $2 of $1 is out of view ($line)"
    click_at $(((l + r) / 2)) $(((t + b) / 2)) "${3:-1}" "${4:-1}"
    sleep 0.4
}
cell() { row_of "$1" "$2" | cut -f"$((FIRST_CELL + $3))"; }

# a control of the dialog TITLE: its winprobe line
control() { probe dialog "$1" | awk -F'\t' -v id="$2" '$2 == id' | head -1; }
control_text() { control "$1" "$2" | cut -f10; }
click_control() {
    local line
    line=$(control "$1" "$2")
    [ -n "$line" ] || fail "the dialog $1 has no control $2"
    click_at $(centre "$(cut -f3-6 <<<"$line" | tr '\t' ' ')")
}
type_into() {   # type_into TITLE ID TEXT
    click_control "$1" "$2"
    sleep 0.2
    type_here "$@"
}
# type_here TITLE ID TEXT: TEXT typed where the keyboard focus is, which must be field ID
type_here() {
    local try
    # xdotool types a character outside the keyboard's map through a key it
    # remaps on the fly, which a loaded X server can drop: a field that lost
    # a character is emptied and typed again, as a person would
    for try in 1 2 3; do
        xdotool type --delay 40 "$3"
        sleep 0.3
        [ "$(control_text "$1" "$2")" = "$3" ] && return 0
        xdotool key End shift+Home BackSpace
        sleep 0.2
    done
    fail "typed \"$3\" into $1's field $2, it holds \"$(control_text "$1" "$2")\""
}

# message_box TEXT...: the viewer's message box (caption 提示) is up and its
# text holds each TEXT; its OK button closes it. MESSAGE is its whole text.
MESSAGE=
message_box() {
    local text
    await_window 5 提示 >/dev/null || fail "no message box 提示 (expected \"$1\")"
    MESSAGE=$(probe dialog 提示 | cut -f10- | tr -d '\r')
    for text in "$@"; do
        grep -qF -- "$text" <<<"$MESSAGE" || fail "the message box says \"$MESSAGE\", not \"$text\""
    done
    click_control 提示 1
    await_no_window 提示 || fail "the message box did not close"
    sleep 0.3
}
no_message_box() { [ -z "$(window_rect 提示)" ] || fail "a message box is up: $(probe dialog 提示 | cut -f10- | tr '\n' ' ')"; }

# marked_ids: the IDs of the character list's rows that carry the mark of a swapped NPC
marked_ids() { probe marks "Character View" | cut -f4 | tr '\n' ' ' | sed 's/ $//'; }
marks_are() { [ "$(marked_ids)" = "$1" ] || fail "the marked NPCs are \"$(marked_ids)\", not \"$1\""; }

# the log's lines that say another program's write was read again
outside_reads() { grep -ac 'Represent files changed by another program' "$LOG" || true; }

# the main menu: open_menu INDEX clicks the menu bar's INDEX-th title (0 文件,
# 1 显示, 2 帮助) and waits for its drop-down; MENU_RECT is its rectangle
MENU_RECT=
MENU_X=(24 78 126)
open_menu() {
    for _ in 1 2 3; do
        click_at $((MAIN_X + ${MENU_X[$1]})) $((MAIN_Y + 9))
        MENU_RECT=$(await_window 2 -class '#32768') && return 0
        xdotool key Escape
    done
    fail "menu $1 did not open"
}
# menu_checks: "1 0": which items of the open drop-down show a check mark,
# from the picture of its check-mark column (two items of equal height)
menu_checks() {
    local l t r b height i marks=
    read -r l t r b <<<"$MENU_RECT"
    height=$(((b - t - 4) / 2))
    screenshot
    for i in 0 1; do
        local dark
        dark=$(convert "$SHOT" -crop "16x$((height - 2))+$((l + 3))+$((t + 3 + i * height))" +repage \
            -colorspace gray -threshold 40% -negate -format '%[fx:round(mean*w*h)]' info:)
        marks="$marks${marks:+ }$([ "$dark" -ge 8 ] && echo 1 || echo 0)"
    done
    echo "$marks"
}

# find_name NAME: the find dialog (文件 > 查找) with NAME typed and OK'd
find_name() {
    open_menu 0
    xdotool key f
    await_window 5 Dialog >/dev/null || fail "the find dialog did not open"
    [ "$(control_text Dialog -1)" = "名字(Name)" ] || fail "the find dialog lacks its label 名字(Name)"
    [ -n "$1" ] && type_into Dialog 1001 "$1"
    click_control Dialog 1
    await_no_window Dialog || fail "the find dialog did not close"
    sleep 0.4
}

# the selected row of LIST: its ID
selected_id() { rows "$1" | awk -F'\t' -v f="$ID_FIELD" '$7 == 1 { print $f }' | head -1; }

# popup_command ID KEY: right click on ID's row, then KEY in pop-up menu 106
popup_command() {
    click_row "Character View" "$1" 3
    local rect
    rect=$(await_window 3 -class '#32768') || fail "no pop-up menu after a right click on row $1"
    set -- "$1" "$2" $rect
    [ $(($6 - $4)) -ge 50 ] || fail "the pop-up menu is only $(($6 - $4)) pixels high: not three items"
    xdotool key "$2"
    sleep 0.3
}

# replace OLD NEW: OLD's row, pop-up 替换成(&R), NEW typed into dialog 109
replace() {
    popup_command "$1" r
    await_window 5 Dialog >/dev/null || fail "dialog 109 did not open"
    [ "$(control_text Dialog 1001)" = "$1" ] || fail "dialog 109's Old: field holds \"$(control_text Dialog 1001)\", not $1"
    type_into Dialog 1002 "$2"
    click_control Dialog 1
    await_no_window Dialog || fail "dialog 109 did not close"
    sleep 0.5
}

krl() { echo "$CLIENT/represent/rl/$(printf '%08d/%08d' $(($1 / 400 * 400)) "$1").krl"; }
same_bytes() { cmp -s "$1" "$2" || fail "$1 is not byte for byte $2"; }
absent() { [ ! -e "$1" ] || fail "$1 should not exist"; }
backup_is() { python3 "$HERE/e2e.py" backup "$@" || fail "wrong backup file $1"; }

# the main window of the running viewer: MAIN (X window) and its rectangle
MAIN=
main_window_up() {
    local rect
    rect=$(window_rect -class QVWin32App) || true
    [ -n "$rect" ] || fail "no main window"
    read -r MAIN_L MAIN_T MAIN_R MAIN_B <<<"$rect"
    # the X window starts with the menu bar
    geometry "$MAIN"
    MAIN_X=$X
    MAIN_Y=$Y
}

# await_splash: SPLASH is the loading window, shown within WINDOW_TIMEOUT
# after the launch; X Y WIDTH HEIGHT its geometry
SPLASH=
await_splash() {
    SPLASH=
    for _ in $(seq $((WINDOW_TIMEOUT * 10))); do
        kill -0 "$PID" 2>/dev/null || fail "the program ended during start-up"
        SPLASH=$(xdotool search --onlyvisible --name '^BraskSingleton$' 2>/dev/null | head -1 || true)
        [ -n "$SPLASH" ] && break
        sleep 0.1
    done
    [ -n "$SPLASH" ] || fail "no loading window within ${WINDOW_TIMEOUT} s"
    geometry "$SPLASH"
}
