#!/usr/bin/env bash
# The format and insert menus' keys as a user presses them, with the month
# file read back: Ctrl+B makes the selected word bold, Ctrl+3 wraps it in a
# title and keeps it selected, Ctrl+D inserts the date in the configured
# format, Ctrl+Return a manual line break.
# Runs on its own session bus, where the program is a single instance.
# Usage: format_insert_keys.sh path/to/dayleaf
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs="xdotool"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

month=$WORK/Diary/2024-05.txt
mkdir -p "$WORK/Diary"
printf '1:\n  text: Old\n' >"$month"
start_with_config "$WORK/home" 'autoSwitchMode=0\ndateTimeString=%Y/%m/%d stamp\n' \
    --date 2024-05-01 "$WORK/Diary" && {
    # "Trip" typed before the old text, then selected from the right.
    key ctrl+Home
    xdotool type --delay 30 "Trip"
    key shift+Left shift+Left shift+Left shift+Left
    key ctrl+b
    key ctrl+s
    check "Ctrl+B on the selected word saves **Trip**" wait_for_text "$month" "**Trip**Old"
    # The selection is still Trip inside the markup: a title around it, kept
    # selected, so typing replaces exactly it.
    key ctrl+3
    xdotool type --delay 30 "Walk"
    key ctrl+s
    check "Ctrl+3 wraps the selection and keeps it selected" \
        wait_for_text "$month" "**=== Walk ===**Old"
    key ctrl+End
    key ctrl+d
    key ctrl+Return
    key ctrl+s
    today=$(date +%Y/%m/%d)
    check "Ctrl+D inserts the date in the configured format, Ctrl+Return a line break" \
        wait_for_text "$month" "Old${today} stamp\\\\"
    key ctrl+q
    finish
    check "the program ends with status 0 (was $rc)" test "$rc" -eq 0
}

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    cat "$month" >&2
    exit 1
fi
echo "all format and insert key checks passed"
