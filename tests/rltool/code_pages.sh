#!/bin/sh
# rltool.exe under an ANSI code page other than 936 (Wine started in the
# C.UTF-8 locale: code page 1252): the table is GBK whatever the system's
# code page, so --encoding utf-8 writes the names as the native rltool does
# and --encoding gbk writes the table's bytes; a name the command line
# quotes on stderr is written in the run's encoding.
#   code_pages.sh NATIVE_BUILD RLTOOL_EXE
# NATIVE_BUILD is build/native (its bin/rltool and bin/democlient); without
# it the test is skipped (77).
set -u
NATIVE=$1
RLTOOL_EXE=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINE_RUN="$ROOT/cmake/wine-run"

for program in "$NATIVE/bin/rltool" "$NATIVE/bin/democlient"; do
    [ -x "$program" ] || { echo "code_pages: no $program: skipped"; exit 77; }
done
locale -a 2>/dev/null | grep -qix 'C.utf-\?8' || { echo "code_pages: no C.UTF-8 locale: skipped"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CLIENT=$WORK/client
mkdir -p "$CLIENT"
"$NATIVE/bin/democlient" "$CLIENT" >/dev/null || { echo "code_pages: democlient failed" >&2; exit 1; }
cp "$(dirname "$RLTOOL_EXE")"/*.dll "$RLTOOL_EXE" "$CLIENT/"

fail() {
    echo "code_pages: $*" >&2
    exit 1
}

# wine_rltool ARGS...: rltool.exe in the client under code page 1252
wine_rltool() { (cd "$CLIENT" && QV_WINE_LANG=C.UTF-8 "$WINE_RUN" rltool.exe "$@" 2>"$WORK/err"); }

for encoding in utf-8 gbk; do
    LANG=C "$NATIVE/bin/rltool" --client "$CLIENT" --encoding $encoding list >"$WORK/native.$encoding" ||
        fail "the native list --encoding $encoding failed"
    status=0
    wine_rltool --encoding $encoding list >"$WORK/wine.$encoding" || status=$?
    [ "$status" = 0 ] || fail "rltool.exe --encoding $encoding list: status $status: $(cat "$WORK/err")"
    cmp -s "$WORK/native.$encoding" "$WORK/wine.$encoding" ||
        fail "rltool.exe --encoding $encoding list under code page 1252 gives other bytes: $(cmp "$WORK/native.$encoding" "$WORK/wine.$encoding")"
done
grep -q "$(printf '33\t李小虎')" "$WORK/wine.utf-8" || fail "no 33 李小虎 in rltool.exe's UTF-8 list"

# é is a character of code page 1252: its message is UTF-8, not the code page's byte
status=0
wine_rltool --encoding utf-8 find é >/dev/null || status=$?
[ "$status" = 1 ] || fail "rltool.exe find é: status $status"
[ "$(tr -d '\r' <"$WORK/err")" = "rltool: no character named é" ] || fail "rltool.exe find é says: $(od -c "$WORK/err" | head -3)"
echo "code_pages: rltool.exe under code page 1252 writes what the native rltool writes"
