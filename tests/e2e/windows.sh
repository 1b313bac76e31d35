# Sourced by the end-to-end scripts and ./dev: finding the viewer's windows
# on the display.
#
# await_main_window PID SECONDS: prints the X window of the viewer's main
# window once start-up has shown it. The splash and the main window share
# the caption "BraskSingleton", and the main window stays hidden until the
# splash has gone: the list windows come while the splash is still up, so
# the splash is the visible "BraskSingleton" window then, and the main
# window is the next one that becomes visible. Fails when PID ends first.
await_main_window() {
    local pid=$1 seconds=$2 splash= window= _
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || return 1
        if [ -z "$splash" ]; then
            if xdotool search --onlyvisible --name '^Animation View$' >/dev/null 2>&1; then
                splash=$(xdotool search --onlyvisible --name '^BraskSingleton$' 2>/dev/null | head -1 || true)
                splash=${splash:-none}
            fi
        else
            window=$(xdotool search --onlyvisible --name '^BraskSingleton$' 2>/dev/null | grep -vx "$splash" | head -1 || true)
            if [ -n "$window" ]; then
                echo "$window"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}
