#!/usr/bin/env bash
# Journal -> Backup and the preferences as a user reaches them: the menu's
# keys, the proposed archive name confirmed with Return, the archive read back
# (it holds what was typed just before, because the backup saves first); a
# tick clicked in the preferences and OK stores it in the configuration.
# Runs on its own session bus, where the program is a single instance.
# Usage: backup_preferences.sh path/to/dayleaf
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs="xdotool unzip"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

# Clicks at X, Y within the window (negative values count from the right or
# bottom edge).
click_in() {  # click_in WINDOW X Y
    local WIDTH HEIGHT X Y SCREEN WINDOW x=$2 y=$3
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$x" -lt 0 ] && x=$((WIDTH + x))
    [ "$y" -lt 0 ] && y=$((HEIGHT + y))
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 0.5
}

home=$WORK/home
journal=$WORK/Diary
mkdir -p "$journal"
printf '1:\n  text: First\n' >"$journal/2024-05.txt"
printf 'ignored~' >"$journal/2024-05.txt~"
start_with_config "$home" 'autoSwitchMode=0\ncheckForNewVersion=0\n' --date 2024-05-01 "$journal" && {
    # --- Journal -> Backup: saves, then archives the journal -----------------
    xdotool type --delay 30 "Typed "
    key alt+j b
    chooser=$(find_window '^Back up the journal$')
    check "Journal -> Backup opens the archive chooser" test -n "$chooser"
    archive=$home/Dayleaf-Backup-Diary-$(date +%Y-%m-%d).zip
    if [ -n "$chooser" ]; then
        xdotool windowfocus --sync "$chooser" 2>/dev/null
        key Return
        check "Return writes the proposed archive in the home directory" wait_for_file "$archive"
        sleep 1
        check "the archive passes unzip's test" unzip -tqq "$archive"
        check "the archive holds the month file and nothing else" \
            test "$(unzip -Z1 "$archive")" = "2024-05.txt"
        check "the archive holds the text typed before the backup" \
            test "$(unzip -p "$archive" 2024-05.txt)" = "$(cat "$journal/2024-05.txt")"
        check "the backup saved the typed text first" grep -qF "Typed First" "$journal/2024-05.txt"
    fi

    # --- Preferences: a clicked tick and OK reach the configuration ----------
    xdotool windowfocus --sync "$wid" 2>/dev/null
    key ctrl+alt+p
    prefs=$(find_window '^Preferences$')
    check "Ctrl+Alt+P opens the preferences" test -n "$prefs"
    if [ -n "$prefs" ]; then
        click_in "$prefs" 25 28   # the first tick: switch modes automatically
        click_in "$prefs" -45 -30 # OK
    fi
    key ctrl+q
    finish
    check "Ctrl+Q ends the program with status 0 (was $rc)" test "$rc" -eq 0
    cfg=$home/.dayleaf/configuration.cfg
    check "OK stored the clicked tick ($(grep autoSwitchMode "$cfg"))" grep -qx "autoSwitchMode=1" "$cfg"
    check "the backup date is stored" grep -qx "lastBackupDate=$(date +%Y-%m-%d)" "$cfg"
}

[ "$failures" -eq 0 ] || exit 1
echo "backup and preferences checks passed"
