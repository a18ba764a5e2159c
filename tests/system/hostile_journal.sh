#!/usr/bin/env bash
# A journal directory that someone else prepared: a link at the name of the
# month's new file, pointing at the user's ~/.bashrc, must not let a save write
# there (the save fails, nothing outside the journal changes, and a later
# save without the link keeps what was typed); a named pipe or a link to
# /dev/zero at a month file's name is reported at once (a dialog, then status
# 1) instead of hanging the program or reading without end.
# Usage: hostile_journal.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
mkdir -p "$home/.dayleaf"
printf 'firstStart=0' >"$home/.dayleaf/configuration.cfg"
log=$home/.dayleaf/dayleaf.log

# Waits up to thirty seconds for a line in the log.
wait_log() {
    for _ in $(seq 1 300); do
        grep -qF "$1" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# --- a link at the new file's name --------------------------------------------
if command -v xdotool >/dev/null; then
    shared=$WORK/Shared
    mkdir -p "$shared"
    printf '1:\n  text: First of May\n' >"$shared/2024-05.txt"
    printf 'echo welcome\n' >"$home/.bashrc"
    chmod 644 "$home/.bashrc"
    ln -s "$home/.bashrc" "$shared/2024-05.new.txt"
    rm -f "$log"
    if start_window "$home" --date 2024-05-01 "$shared"; then
        xdotool type --delay 20 'touch /tmp/x '
        xdotool key --clearmodifiers ctrl+s
        check "the save through the link fails" \
            wait_log "Saving month files failed: Not a regular file but a symbolic link"
        sleep 0.5
        # The save-error dialog: closing it keeps the text in memory.
        xdotool key --clearmodifiers Escape
        check "~/.bashrc is untouched" test "$(cat "$home/.bashrc")" = "echo welcome"
        check "~/.bashrc keeps its mode" test "$(stat -c %a "$home/.bashrc")" = 644
        check "the link is left alone" test -L "$shared/2024-05.new.txt"
        check "the month file is untouched" \
            test "$(cat "$shared/2024-05.txt")" = "$(printf '1:\n  text: First of May')"

        rm "$shared/2024-05.new.txt"
        stop
        check "without the link the exit save succeeds (status $rc)" test "$rc" -eq 0
        check "and keeps what was typed" grep -q "touch /tmp/x First of May" "$shared/2024-05.txt"
        check "the month file is no link" test ! -L "$shared/2024-05.txt"
    fi
else
    echo "xdotool missing: the typed save through a link is skipped" >&2
fi

# --- a named pipe and /dev/zero at a month file's name ------------------------
for kind in pipe zero; do
    journal=$WORK/$kind
    mkdir -p "$journal"
    if [ "$kind" = pipe ]; then
        mkfifo "$journal/2024-05.txt"
    else
        ln -s /dev/zero "$journal/2024-05.txt"
    fi
    rm -f "$log"
    start=$(date +%s)
    run_refused env HOME="$home" "$DAYLEAF" --date 2024-05-01 "$journal"
    took=$(($(date +%s) - start))
    check "a $kind at a month name is shown in a dialog" test "$dialog_seen" -eq 1
    check "a $kind at a month name ends the program with status 1 (was $rc)" test "$rc" -eq 1
    check "a $kind at a month name is not waited for (took ${took}s)" test "$took" -lt 30
    check "a $kind at a month name is logged" \
        grep -qF "Error: The file $journal/2024-05.txt could not be read" "$log"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all hostile journal checks passed"
