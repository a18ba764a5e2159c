#!/usr/bin/env bash
# Month files as other programs and hands leave them, through the whole
# program with real key presses: one that begins with a byte order mark and
# one with CRLF line ends open, and once edited they are written back without
# the mark and with LF; a day holding a NUL character ("\0") survives being
# viewed and the program's end byte for byte, and once edited keeps the rest
# of its text; a syntax error, a day given twice and two texts in one day are
# shown in an error dialog naming the file, then the program ends with status
# 1 and the file is untouched.
# Usage: month_file_cases.sh path/to/dayleaf path/to/dayleaf-cli
set -uo pipefail

DAYLEAF=$(realpath "$1")
CLI=$(realpath "$2")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures/month_files")

needs=xdotool
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

home=$WORK/home
mkdir -p "$home/.dayleaf"
printf 'firstStart=0' >"$home/.dayleaf/configuration.cfg"
log=$home/.dayleaf/dayleaf.log

# A journal directory holding the fixture NAME as its May 2024.
journal_of() {  # journal_of NAME
    local dir=$WORK/$1
    mkdir -p "$dir"
    cp "$FIXTURES/$1.txt" "$dir/2024-05.txt"
    echo "$dir"
}

# Starts the program on a journal at 3 May 2024 with CONFIG and focuses its
# window (the cursor is at the start of the day's text); sets pid and wid.
start() {  # start JOURNAL [CONFIG]
    rm -f "$log"
    start_with_config "$home" "${2:-}" --date 2024-05-03 "$1"
}

# Ctrl+Q saves and quits; the program must end with status 0.
quit() {  # quit WHAT
    key ctrl+q
    finish
    check "$1: the program ends with status 0 (was $rc)" test "$rc" -eq 0
    check "$1: GTK was handed no invalid text" bash -c "! grep -q CRITICAL '$log'"
}

# The day's text as the command-line tool reads it from the journal.
day_text() {  # day_text JOURNAL
    "$CLI" export --journal "$1" --format txt --from 2024-05-03 --to 2024-05-03 --content text
}

# --- a byte order mark ----------------------------------------------------------
dir=$(journal_of bom)
if start "$dir"; then
    xdotool type --delay 30 'Neu: '
    quit "byte order mark"
    check "the edit is saved" grep -q "Wrote file $dir/2024-05.txt" "$log"
    check "the mark is not written back" \
        test "$(head -c 3 "$dir/2024-05.txt" | od -An -tx1 | tr -d ' ')" != efbbbf
    check "the text behind the mark is whole" \
        bash -c "'$CLI' export --journal '$dir' --format txt --content both |
                 grep -q 'Neu: Mit Byte-Order-Mark geschrieben'"
    check "the category is kept" grep -q "Reise: null" "$dir/2024-05.txt"
fi

# --- CRLF line ends -------------------------------------------------------------
dir=$(journal_of crlf)
if start "$dir"; then
    xdotool type --delay 30 'Neu: '
    quit "CRLF"
    check "the file is written with LF" bash -c "! grep -q $'\r' '$dir/2024-05.txt'"
    check "the lines are read as lines" \
        test "$(day_text "$dir" | grep -A1 'Neu: Erste Zeile')" = "$(printf 'Neu: Erste Zeile\nzweite Zeile')"
    check "the entry with its Umlaut is kept" grep -q "Köln: null" "$dir/2024-05.txt"
fi

# --- a NUL in a day's text ------------------------------------------------------
dir=$(journal_of nul)
cp "$dir/2024-05.txt" "$WORK/nul.before"
# The day in the editor, then (switching by itself) in the preview.
for config in '' 'autoSwitchMode=1\n'; do
    if start "$dir" "$config"; then
        key ctrl+Next
        key ctrl+Prior
        quit "NUL, viewed ($config)"
        check "a viewed day with a NUL leaves the month file byte for byte ($config)" \
            cmp -s "$dir/2024-05.txt" "$WORK/nul.before"
        check "nothing needed writing ($config)" bash -c "! grep -q 'Wrote file' '$log'"
    fi
done
if start "$dir"; then
    key ctrl+End
    xdotool type --delay 30 ' und mehr'
    quit "NUL, edited"
    check "an edited day keeps its text around the stand-in" \
        bash -c "'$CLI' export --journal '$dir' --format txt --content text | grep -q 'vor␀nach'"
    check "and the edit" grep -q "und mehr" "$dir/2024-05.txt"
    check "the other day is untouched" grep -q "ein anderer Tag" "$dir/2024-05.txt"
fi

# --- files the program refuses --------------------------------------------------
declare -A reason=(
    [syntax_error]="found unexpected end of stream"
    [duplicate_day]="Line 5: day 3 is given twice"
    [duplicate_text]="Line 4: day 3 holds the key 'text' twice"
)
for case in syntax_error duplicate_day duplicate_text; do
    dir=$(journal_of "$case")
    rm -f "$log"
    run_refused env HOME="$home" "$DAYLEAF" --date 2024-05-03 "$dir"
    check "$case: an error dialog is shown" test "$dialog_seen" -eq 1
    check "$case: then the program ends with status 1 (was $rc)" test "$rc" -eq 1
    check "$case: the log names the file, the line and the reason" grep -qF \
        "The journal cannot be opened: The month file $dir/2024-05.txt cannot be read. Line" "$log"
    check "$case: the reason is ${reason[$case]}" grep -qF "${reason[$case]}" "$log"
    check "$case: the file is untouched" cmp -s "$dir/2024-05.txt" "$FIXTURES/$case.txt"
    check "$case: nothing else is written" test "$(ls "$dir")" = 2024-05.txt
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all month file checks passed"
