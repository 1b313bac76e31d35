# Sourced by the measuring scripts under Wine (bench/rest, bench/startup):
# a virtual display and the prefix's Wine server of their own, so that
# neither another display nor a server's start-up enters a figure. Expects
# ROOT and WINEPREFIX; the caller's EXIT trap calls stop_own_wine.

XVFB_PID=
OWN_SERVER=

# start_own_display FIRST LAST: Xvfb on the first free display number of
# the range; exports DISPLAY
start_own_display() {
    local n i
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for i in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    done
    echo "measure: no virtual display" >&2
    exit 1
}

# the prefix's server works in /tmp/.wine-UID/server-DEV-INODE of the prefix
server_pid() {
    local p dir
    dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for p in $(pgrep -u "$(id -u)" '^wineserver' || true); do
        case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$dir") echo "$p"; return ;; esac
    done
}

# the prefix (made once) and its server with Wine's helper processes, started
# before anything is measured
start_prefix_server() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        LANG=zh_CN.UTF-8 wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
    [ -n "$(server_pid)" ] || OWN_SERVER=1
    wineserver -p >/dev/null 2>&1 || true
    "$ROOT/cmake/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
    [ -n "$(server_pid)" ] || { echo "measure: the Wine server of $WINEPREFIX is not running" >&2; exit 1; }
}

stop_own_wine() {
    [ -n "$OWN_SERVER" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
