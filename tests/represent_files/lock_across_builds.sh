#!/bin/sh
# One lock both builds honour: while a native program holds a client's lock,
# rltool.exe under Wine waits, says another program is writing and changes
# nothing; while a Windows program holds it, the native rltool does the
# same; each works once the lock is let go.
#   lock_across_builds.sh NATIVE_BUILD RLTOOL_EXE HOLDER_EXE
# NATIVE_BUILD is build/native (its bin/rltool, bin/democlient and
# tests/lock_holder); without it the test is skipped (77).
set -u
NATIVE=$1
RLTOOL_EXE=$2
HOLDER_EXE=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINE_RUN="$ROOT/cmake/wine-run"

for program in "$NATIVE/bin/rltool" "$NATIVE/bin/democlient" "$NATIVE/tests/lock_holder"; do
    [ -x "$program" ] || { echo "lock_across_builds: no $program: skipped"; exit 77; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CLIENT=$WORK/client
mkdir -p "$CLIENT"
"$NATIVE/bin/democlient" "$CLIENT" >/dev/null || { echo "lock_across_builds: democlient failed" >&2; exit 1; }

fail() {
    echo "lock_across_builds: $*" >&2
    exit 1
}

# the represent files and backups, one line a file with its checksum
tree() { (cd "$CLIENT" && find represent -type f | sort | xargs sha256sum); }

# hold PROGRAM...: starts a holder in the client and waits for its word
hold() {
    rm -f "$CLIENT/release" "$WORK/said"
    (cd "$CLIENT" && exec "$@" >"$WORK/said" 2>"$WORK/holder.err") &
    HOLDER=$!
    for _ in $(seq 300); do
        grep -q . "$WORK/said" 2>/dev/null && break
        sleep 0.1
    done
    [ "$(tr -d '\r' <"$WORK/said")" = locked ] || fail "$* did not take the lock: $(cat "$WORK/said" "$WORK/holder.err")"
}

release() {
    touch "$CLIENT/release"
    wait "$HOLDER" || fail "the holder ended badly"
}

# contend NAME REPLACE...: the replacement under another build's hold fails
# as a busy store and changes nothing; once the lock is free it works
contend() {
    name=$1
    shift
    before=$(tree)
    status=0
    (cd "$CLIENT" && "$@" >"$WORK/out" 2>"$WORK/err") || status=$?
    [ "$status" = 2 ] || fail "$name: exit status $status under the other build's lock: $(cat "$WORK/err")"
    grep -q "another program is writing" "$WORK/err" || fail "$name: $(cat "$WORK/err")"
    [ "$(tree)" = "$before" ] || fail "$name: the represent files changed under the other build's lock"
    release
    (cd "$CLIENT" && "$@" >"$WORK/out" 2>"$WORK/err") || fail "$name: failed once the lock was free: $(cat "$WORK/err")"
    [ "$(tree)" != "$before" ] || fail "$name: nothing was replaced once the lock was free"
    echo "lock_across_builds: $name: waited, refused, then replaced"
}

hold "$NATIVE/tests/lock_holder"
contend "rltool.exe under a native hold" "$WINE_RUN" "$RLTOOL_EXE" replace 33 36

hold "$WINE_RUN" "$HOLDER_EXE"
contend "native rltool under a Windows hold" "$NATIVE/bin/rltool" replace 30 36
