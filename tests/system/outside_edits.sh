#!/usr/bin/env bash
# Month files written by another program while the journal is open (a sync
# client, a second Dayleaf, a text editor), with the user's side typed as real
# key presses and the month files read back:
# - a changed month without unsaved edits is loaded and shown at once; what
#   the user types goes into the new version, and no conflict copy is made;
# - a month changed on both sides keeps both: the save writes the typed text,
#   keeps the other version as a conflict copy and says so in the message bar;
# - a new month file appears in the journal (the next-day key finds its day);
# - a month file that cannot be read is reported and the program goes on.
# Usage: outside_edits.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")
SHOTS=$(dirname "$DAYLEAF")/screenshots

needs="xdotool"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
journal=$WORK/Synced
log=$home/.dayleaf/dayleaf.log
mkdir -p "$journal"
printf '1:\n  text: First\n' >"$journal/2024-05.txt"

# How often the log holds the text.
log_count() { grep -cF -- "$1" "$log" 2>/dev/null || true; }

# Waits up to twenty seconds for the log to hold the text more often than $2.
wait_for_log() {  # wait_for_log TEXT COUNT_BEFORE
    for _ in $(seq 1 200); do
        [ "$(log_count "$1")" -gt "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Writes a month file the way sync clients do: a scratch file, then a rename.
write_outside() {  # write_outside NAME TEXT
    printf '%b' "$2" >"$journal/.$1.part"
    mv "$journal/.$1.part" "$journal/$1"
}

conflict_copies() { ls "$journal" | grep -c CONFLICT_BACKUP || true; }

start_with_config "$home" 'autoSwitchMode=0\nshowTagsPane=1\nexportDateFormat=%Y-%m-%d\n' \
    --date 2024-05-01 "$journal" || exit 1

# --- a changed month without unsaved edits: loaded and shown at once --------
loaded="written by another program"
before=$(log_count "$loaded")
write_outside 2024-05.txt '1:\n  text: "Changed outside #phone"\n2:\n  text: Added outside\n'
check "the changed month is loaded" wait_for_log "$loaded" "$before"
sleep 0.5
xdotool type --delay 30 "Typed "
key ctrl+s
check "the typed text went into the new version of the shown day" \
    wait_for_text "$journal/2024-05.txt" "text: 'Typed Changed outside #phone'"
check "the day added outside is kept" grep -qF "text: Added outside" "$journal/2024-05.txt"
check "no conflict copy for a month without unsaved edits" test "$(conflict_copies)" -eq 0
check "the program's own save is no outside change" \
    test "$(log_count "$loaded")" -eq "$((before + 1))"

# --- a month changed on both sides: both versions kept, the user told --------
sleep 1
xdotool type --delay 30 "Local "
before=$(log_count "unsaved edits")
write_outside 2024-05.txt '1:\n  text: Remote one\n3:\n  text: Remote three\n'
check "the outside change is left for the save" wait_for_log "unsaved edits" "$before"
key ctrl+s
# The cursor stayed where the typing left it.
check "the save writes the typed text" \
    wait_for_text "$journal/2024-05.txt" "text: 'Typed Local Changed outside #phone'"
check "one conflict copy" test "$(conflict_copies)" -eq 1
copy=$(ls "$journal"/2024-05.CONFLICT_BACKUP*.txt 2>/dev/null | head -1)
check "the conflict copy holds the other version" grep -qF "text: Remote three" "$copy"
check "the message bar names the month and the copy" \
    wait_for_text "$log" "Another program changed the journal too. May 2024: your version is saved in $journal/2024-05.txt, the other program's version is kept in $copy."
mkdir -p "$SHOTS"
import -window "$wid" "$SHOTS/outside-edits-conflict.png" 2>/dev/null || true

# --- a new month file: in the journal at once ---------------------------------
before=$(log_count "$loaded")
write_outside 2024-06.txt '5:\n  text: "Summer #holiday"\n  Travel: null\n'
check "the new month is loaded" wait_for_log "$loaded" "$before"
key ctrl+Next
check "the next-day key goes to the day added outside" wait_title_has "2024-05-02"
key ctrl+Next
check "the next-day key finds the new month's day (title '$(title)')" wait_title_has "2024-06-05"
import -window "$wid" "$SHOTS/outside-edits-new-month.png" 2>/dev/null || true
key ctrl+End
xdotool type --delay 30 " and sun"
key ctrl+s
check "typed into the new month's day" \
    wait_for_text "$journal/2024-06.txt" "text: 'Summer #holiday and sun'"
check "still one conflict copy" test "$(conflict_copies)" -eq 1

# --- a month file that cannot be read: reported, the program goes on ----------
before=$(log_count "cannot be read")
write_outside 2024-08.txt '1: {text: x\n'
check "the broken month file is reported" wait_for_log "cannot be read" "$before"
check "the program goes on" kill -0 "$pid"

key ctrl+q
finish
check "the program ended with status 0 (was $rc)" test "$rc" -eq 0
check "the broken file is left as it was" grep -qxF '1: {text: x' "$journal/2024-08.txt"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all outside edit checks passed"
