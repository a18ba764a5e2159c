#!/usr/bin/env bash
# The installed program as a packager stages it: `cmake --install` into a
# temporary DESTDIR puts every file where the desktop looks for it, and the
# staged program starts from there with the data, icon and catalogues of the
# staged prefix, not of the source tree.
# Usage: install.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

BUILD=$(dirname "$(realpath "$1")")

needs=xdotool
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
STAGE=$WORK/stage
ROOT=$STAGE$prefix
if ! DESTDIR=$STAGE cmake --install "$BUILD" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log" >&2
    fail "cmake --install failed"
    exit 1
fi

for f in bin/dayleaf bin/dayleaf-cli \
    share/dayleaf/files/main_window.glade share/dayleaf/files/default.cfg \
    share/dayleaf/images/dayleaf-icon/dayleaf-128.png \
    share/applications/app.dayleaf.Dayleaf.desktop \
    share/metainfo/app.dayleaf.Dayleaf.metainfo.xml \
    share/icons/hicolor/scalable/apps/dayleaf.svg \
    share/man/man1/dayleaf.1 share/man/man1/dayleaf-cli.1 \
    share/locale/de/LC_MESSAGES/dayleaf.mo; do
    check "installed: $f" test -s "$ROOT/$f"
done
for size in 16 32 48 64 128 256; do
    icon=$ROOT/share/icons/hicolor/${size}x${size}/apps/dayleaf.png
    check "icon of $size px: $icon" test "$(identify -format '%wx%h' "$icon" 2>&1)" = "${size}x${size}"
done

# The formula script is installed exactly as pinned, or not at all.
SOURCE=$(dirname "$0")/../..
if [ -f "$SOURCE/data/mathjax/tex-svg.js" ]; then
    want=$(sed -n 's/^sha256=//p' "$SOURCE/scripts/mathjax.pin")
    check "the formula script as pinned" \
        bash -c "echo '$want  $ROOT/share/dayleaf/mathjax/tex-svg.js' | sha256sum --check --status"
fi
check "the desktop entry carries its German name" \
    grep -q '^Comment\[de\]=' "$ROOT/share/applications/app.dayleaf.Dayleaf.desktop"

# The staged catalogue speaks German (the help is printed before any window).
env -u LC_ALL -u LC_MESSAGES LANGUAGE=de LANG=en_US.UTF-8 HOME="$WORK" "$ROOT/bin/dayleaf" --help \
    >"$WORK/help-de" 2>/dev/null
check "the staged program's help in German" grep -q '^Optionen:' "$WORK/help-de"

# The staged default configuration moves the user's program directory: only a
# program that reads its data from the staged prefix puts its log there.
echo "userDir=$WORK/user" >>"$ROOT/share/dayleaf/files/default.cfg"
mkdir -p "$WORK/home" "$WORK/journal"

HOME=$WORK/home "$ROOT/bin/dayleaf" "$WORK/journal" >"$WORK/out" 2>"$WORK/err" &
pid=$!
wid=""
for _ in $(seq 1 600); do
    wid=$(xdotool search --onlyvisible --pid "$pid" --name '^Dayleaf' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
done
if [ -z "$wid" ]; then
    fail "the installed program showed no window: $(cat "$WORK/out" "$WORK/err")"
    exit 1
fi

log=$WORK/user/dayleaf.log
check "the staged default.cfg was read (log in $WORK/user)" test -s "$log"
# Locale path is logged before the log file is open: only the console has it.
check "catalogues from the staged prefix" grep -qF "Locale path: $ROOT/share/locale" "$WORK/out"
check "the window has its icon" bash -c "xprop -id $wid _NET_WM_ICON | grep -q 'Icon (128 x 128)'"

kill -TERM "$pid"
finish
check "the installed program ends normally (status $rc)" test "$rc" -eq 0
pid=""

[ "$failures" -eq 0 ] || exit 1
echo "installation checks passed"
