#!/usr/bin/env bash
# The main window as a user meets it: the title after start, Ctrl+PageDown to
# the next day with an entry, typed text saved at exit, the window geometry in
# the configuration, and the example days of a first start.
# Usage: main_window.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs=xdotool
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

# Waits up to twenty seconds (a busy machine) for the title to become $1.
wait_title() {
    for _ in $(seq 1 200); do
        [ "$(title)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

long_date() { date -d "$1" "+%A, %x"; }

# --- a journal with entries --------------------------------------------------
home=$WORK/home
mkdir -p "$home" "$WORK/Trips"
printf '1:\n  text: First of May\n10:\n  text: Lake day\n' >"$WORK/Trips/2024-05.txt"

start_window "$home" --date 2024-05-01 "$WORK/Trips" && {
    check "the title names the journal and the date (was '$(title)')" \
        wait_title "Dayleaf - Trips - $(long_date 2024-05-01)"

    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers ctrl+Next
    check "Ctrl+PageDown moves to the next day with an entry (was '$(title)')" \
        wait_title "Dayleaf - Trips - $(long_date 2024-05-10)"

    xdotool type --delay 20 "Swam. "
    # Keys arrive in order: once the next key moved the window on, the typed
    # text has reached the editor.
    xdotool key --clearmodifiers ctrl+Prior
    check "Ctrl+PageUp moves back (was '$(title)')" \
        wait_title "Dayleaf - Trips - $(long_date 2024-05-01)"
    stop
    check "SIGTERM ends the program with status 0 (was $rc)" test "$rc" -eq 0
    check "the typed text was saved" grep -q "Swam. Lake day" "$WORK/Trips/2024-05.txt"
    cfg=$home/.dayleaf/configuration.cfg
    for key in mainFrameWidth mainFrameHeight leftDividerPosition rightDividerPosition; do
        check "$key is stored" grep -qE "^$key=[0-9]+$" "$cfg"
    done
}

# --- a first start on an empty journal writes the example days ---------------
home=$WORK/fresh
mkdir -p "$home" "$WORK/Empty"
start_window "$home" "$WORK/Empty" && {
    stop
    check "the first start ends with status 0" test "$rc" -eq 0
    month=$(date +%Y-%m)
    files=$(find "$WORK/Empty" -name '*.txt' | wc -l)
    check "example days were written ($files month files)" test "$files" -ge 1
    check "today's month holds an example day" test -s "$WORK/Empty/$month.txt"
}

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all main window checks passed"
