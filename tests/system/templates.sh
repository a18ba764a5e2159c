#!/usr/bin/env bash
# Templates as a user meets them, with the files read back: a first start
# writes the seven weekday templates, Help and the four named templates; a
# second start changes none of them. On a Wednesday, "This Weekday's
# Template" (Alt+T, first item) opens 3.txt; what is typed there is saved
# with "$date$" kept, and "Save and insert" puts it into the day with the
# date filled in, replacing the selected word. A new template named
# "../escape" is refused and no file appears outside the template directory.
# Runs on its own session bus, where the program is a single instance.
# Usage: templates.sh path/to/dayleaf
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs="xdotool sha256sum"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
templates=$home/.dayleaf/templates
month=$WORK/Diary/2024-05.txt
mkdir -p "$WORK/Diary"
# 2024-05-08 is a Wednesday.
printf '8:\n  text: Before WORD after\n' >"$month"

listing() { (cd "$templates" && ls -A); }
fingerprint() { (cd "$templates" && stat -c '%n %s %Y %i' -- * && cat -- *) | sha256sum; }

# --- first start: the defaults --------------------------------------------------
start_window "$home" --date 2024-05-08 "$WORK/Diary" && {
    key ctrl+q
    finish
    check "the first start ends with status 0 (was $rc)" test "$rc" -eq 0
}
expected=$(printf '%s\n' 1.txt 2.txt 3.txt 4.txt 5.txt 6.txt 7.txt Call.txt Help.txt \
    Journey.txt Meeting.txt Personal.txt | sort)
check "a first start writes the weekday, Help and named templates (got: $(listing | tr '\n' ' '))" \
    test "$(listing | sort)" = "$expected"
check "Wednesday's template names Wednesday" \
    grep -qx '=== This is an example template for Wednesday ===' "$templates/3.txt"
before=$(fingerprint)
sleep 1.1

# --- second start: the files stay, then a template is edited and inserted -----
config=$home/.dayleaf/configuration.cfg
sed -i '/^dateTimeString=/d; /^autoSwitchMode=/d' "$config"
printf '\ndateTimeString=%%Y/%%m/%%d stamp\nautoSwitchMode=0\n' >>"$config"
start_window "$home" --date 2024-05-08 "$WORK/Diary" && {
    check "a second start changes no template file" test "$(fingerprint)" = "$before"

    # Select WORD (after "Before ") in the day.
    key ctrl+Home
    for _ in 1 2 3 4 5 6 7; do key Right; done
    key shift+ctrl+Right
    # This weekday's template: Alt+T opens the menu, its first item.
    key alt+t
    key Down Return
    sleep 0.5
    key ctrl+a
    xdotool type --delay 30 'Met Ann on $date$ #meet'
    key alt+n
    sleep 0.5
    check "the template file keeps \$date\$" wait_for_text "$templates/3.txt" 'Met Ann on $date$ #meet'
    check "the template file holds only what was typed" \
        test "$(cat "$templates/3.txt")" = 'Met Ann on $date$ #meet'
    key ctrl+s
    today=$(date +%Y/%m/%d)
    check "Save and insert replaced the selected word, with the date filled in" \
        wait_for_text "$month" "Before Met Ann on ${today} stamp #meet after"

    # One undo takes the insertion out and brings the word back.
    key ctrl+z
    key ctrl+s
    check "one undo restores the selected word" wait_for_text "$month" "Before WORD after"

    # A name that leaves the template directory is refused; a good one opens.
    key alt+t
    key Up Up Return
    dialog=$(find_window '^Choose Template Name$')
    check "the new-template dialog opens" test -n "$dialog"
    if [ -n "$dialog" ]; then
        xdotool type --delay 30 '../escape'
        key Return
        check "Enter does not accept ../escape" test -n "$(find_window '^Choose Template Name$')"
        key ctrl+a
        xdotool type --delay 30 'Trip'
        key Return
        sleep 0.5
        key alt+s
        check "the new template is saved in the template directory" \
            wait_for_text "$templates/Trip.txt" '=== This is an example template ==='
        key alt+c
    fi
    key ctrl+q
    finish
    check "the second start ends with status 0 (was $rc)" test "$rc" -eq 0
}
check "no escape.txt anywhere" test -z "$(find "$WORK" -name 'escape*')"
check "the day keeps its text" grep -q 'Before WORD after' "$month"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    cat "$month" >&2
    listing >&2
    cat "$WORK/err" >&2
    exit 1
fi
echo "all template checks passed"
