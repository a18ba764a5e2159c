#!/usr/bin/env bash
# The journal directory goes away while the program runs (moved, as an
# unmount or a sync client would): Ctrl+S does not make it anew with only the
# edited month in it, but says that it is gone and keeps everything in memory;
# the save-error dialog's other location then gets the whole journal, typed
# text included.
# Usage: journal_gone.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs=xdotool
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
journal=$WORK/Journal
mkdir -p "$journal" "$WORK/Elsewhere"
printf '3:\n  text: Third of May\n' >"$journal/2024-05.txt"
printf '1:\n  text: First of April\n' >"$journal/2024-04.txt"
log=$home/.dayleaf/dayleaf.log

if start_with_config "$home" '' --date 2024-05-03 "$journal"; then
    xdotool type --delay 30 'Typed, then the directory went: '
    mv "$journal" "$WORK/Moved"
    key ctrl+s
    if dialog=$(find_window '^Saving failed$'); then
        check "the journal directory is not made anew" test ! -e "$journal"
        check "the log says it is gone" \
            grep -q "The journal directory $journal is gone; nothing was saved" "$log"
        check "the moved journal is untouched" \
            test "$(cat "$WORK/Moved/2024-05.txt")" = "$(printf '3:\n  text: Third of May')"
        # The dialog's default: save at another location.
        xdotool windowfocus --sync "$dialog" 2>/dev/null
        key Return
        if chooser=$(find_window 'new location'); then
            xdotool windowfocus --sync "$chooser" 2>/dev/null
            key ctrl+l
            xdotool type --delay 20 "$WORK/Elsewhere/"
            sleep 0.5
            key Return
            sleep 0.5
            # Still open when Enter only went into the folder: confirm it.
            if xdotool search --onlyvisible --name 'new location' >/dev/null 2>&1; then
                key Return
            fi
            sleep 1
        else
            fail "the dialog offers no other location"
        fi
    else
        fail "no save-error dialog after Ctrl+S"
    fi
    xdotool windowfocus --sync "$wid" 2>/dev/null
    key ctrl+q
    finish
    check "the program ends with status 0 (was $rc)" test "$rc" -eq 0
    check "the other location holds the whole journal" \
        test "$(ls "$WORK/Elsewhere")" = "$(printf '2024-04.txt\n2024-05.txt')"
    check "with the typed text" \
        grep -q "Typed, then the directory went: Third of May" "$WORK/Elsewhere/2024-05.txt"
    check "and the month that was not edited" grep -q "First of April" "$WORK/Elsewhere/2024-04.txt"
    check "the journal directory is still not made anew" test ! -e "$journal"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all journal directory checks passed"
