# Sourced by ./dev, cmake/wine-run and the measuring scripts under Wine
# (bench/rest, bench/startup): the Wine variables, a virtual display and the
# prefix's Wine server. Expects ROOT; a caller that starts the display or the
# server calls stop_own_wine from its EXIT trap. Plain sh, for wine-run.

# the project's own prefix, whatever WINEPREFIX the shell has (QV_WINEPREFIX
# names another); no debug output unless the caller asks for some; a new
# prefix does not offer to install Mono and Gecko; a program that crashes
# ends at once instead of waiting in Wine's debugger (start_prefix_server
# turns the debugger on without its dialog: then a crash prints its stack)
export WINEPREFIX="${QV_WINEPREFIX:-$ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
QV_OWN_DLLOVERRIDES=
if [ -z "${WINEDLLOVERRIDES:-}" ]; then
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    QV_OWN_DLLOVERRIDES=1
fi

XVFB_PID=
OWN_SERVER=

wine_say() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

# start_own_display FIRST LAST: Xvfb on the first free display number of
# the range; exports DISPLAY. The display is ours only when our Xvfb holds
# its lock: two callers that start at once both find a number free, the
# second Xvfb ends at once, and the socket it waited for is the first's
# (whose end would take the display from under the second's tests).
start_own_display() {
    local n i
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for i in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    done
    wine_say "could not start Xvfb"
    exit 1
}

# the caller's display, or a virtual one when there is none (or QV_HEADLESS
# is set)
start_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${QV_HEADLESS:-}" ]; then
        return 0
    fi
    start_own_display 90 130
}

# the prefix's server works in /tmp/.wine-UID/server-DEV-INODE of the prefix
server_pid() {
    local p dir
    dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for p in $(pgrep -u "$(id -u)" '^wineserver' || true); do
        case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$dir") echo "$p"; return ;; esac
    done
}

# the prefix, made once: when it is new, its server has ended and written
# it out, so that it can be copied
make_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine_say "creating the Wine prefix $WINEPREFIX (once)"
        LANG=zh_CN.UTF-8 wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
    # Wine draws the caption buttons with its symbol font, which this Wine
    # finds only in the prefix's own font folder (else the close box shows "r")
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi
}

# the prefix (made once) and one server for the whole run, with Wine's
# helper processes (services, explorer), started without the caller's pipes
# so that ctest sees each test end: later Wine processes start in well under
# a second, and no server start-up enters a measured figure
start_prefix_server() {
    make_prefix
    [ -n "$(server_pid)" ] || OWN_SERVER=1
    wineserver -p >/dev/null 2>&1 || true
    "$ROOT/cmake/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
    [ -n "$(server_pid)" ] || { wine_say "the Wine server of $WINEPREFIX is not running"; exit 1; }
    # a program that crashes prints its stack on its standard error (in a
    # tier's log) and ends: Wine's debugger, told to show no dialog that
    # would wait on the display
    if [ -n "$QV_OWN_DLLOVERRIDES" ] &&
        "$ROOT/cmake/wine-run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >/dev/null 2>&1; then
        export WINEDLLOVERRIDES="mscoree,mshtml="
    fi
}

# the server and the display this script started, nothing else
stop_own_wine() {
    if [ -n "$OWN_SERVER" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
    fi
}
