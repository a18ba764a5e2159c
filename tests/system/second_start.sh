#!/usr/bin/env bash
# A second start while the program runs, on a session bus where the program
# is a single instance: it hands over to the running program and ends with
# status 0, its records go to dayleaf-second-start.log, and the running
# program's dayleaf.log stays whole (its first lines are still there, and it
# goes on to the end).
# Usage: second_start.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs="xdotool"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
journal=$WORK/Journal
mkdir -p "$home/.dayleaf" "$journal"
printf 'firstStart=0' >"$home/.dayleaf/configuration.cfg"
printf '3:\n  text: Third of May\n' >"$journal/2024-05.txt"
log=$home/.dayleaf/dayleaf.log
second_log=$home/.dayleaf/dayleaf-second-start.log

if start_window "$home" --date 2024-05-03 "$journal"; then
    first_lines=$(head -3 "$log")
    check "the running program logs its journal" grep -q "Opening journal at '$journal'" "$log"

    HOME=$home timeout 60 "$DAYLEAF" --date 2020-01-01 >"$WORK/out2" 2>"$WORK/err2"
    rc2=$?
    check "the second start hands over and ends with status 0 (was $rc2)" test "$rc2" -eq 0
    check "the second start logs to a file of its own" \
        grep -q "Writing log to file \"$second_log\"" "$second_log"
    check "the running program's log keeps its beginning" \
        test "$(head -3 "$log")" = "$first_lines"
    check "the running program's log keeps its journal line" \
        grep -q "Opening journal at '$journal'" "$log"
    check "the second start wrote nothing into it" \
        bash -c "! grep -q 'Writing log to file \"$second_log\"' '$log'"

    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers ctrl+q
    finish
    check "the running program ends with status 0 (was $rc)" test "$rc" -eq 0
    check "the running program's log goes on to its end" grep -q "Goodbye!" "$log"
    check "and still begins as it began" test "$(head -3 "$log")" = "$first_lines"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all second start checks passed"
