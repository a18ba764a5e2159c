#!/usr/bin/env bash
# The whole program with a journal directory: it opens the journal named on
# the command line, and SIGTERM saves it as the month-file rules say (the
# legacy month rewritten, unedited months and foreign files untouched, a
# conflict copy where a month file changed on disk meanwhile); a month file it
# cannot parse is shown in a dialog, then ends it with status 1 and writes
# nothing.
# Usage: journal_files.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")
FIXTURE=$(realpath "$(dirname "$0")/../fixtures/journal/sample")

source "$(dirname "$0")/common.bash"
trap 'rm -rf "$WORK"' EXIT

# Starts the program in the background and waits until the journal is open.
start() {  # start HOME ARGS...
    local home=$1
    shift
    rm -f "$home/.dayleaf/dayleaf.log"
    HOME=$home "$DAYLEAF" "$@" >"$WORK/bg_out" 2>"$WORK/bg_err" &
    pid=$!
    for _ in $(seq 1 300); do
        if grep -q "Opening journal at" "$home/.dayleaf/dayleaf.log" 2>/dev/null; then
            sleep 0.5
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    fail "the journal was not opened: $(cat "$WORK/bg_out" "$WORK/bg_err")"
    return 1
}

# --- open, change a file on disk, SIGTERM -------------------------------------
home=$WORK/home
journal=$WORK/Travels
mkdir -p "$home/.dayleaf" "$journal"
printf 'firstStart=0' >"$home/.dayleaf/configuration.cfg"
cp "$FIXTURE"/* "$journal"/
touch -d '2024-01-02 03:04:05' "$journal/2024-04.txt"
april_before=$(sha256sum <"$journal/2024-04.txt")
for f in 2024-5.txt notes.txt; do cp "$journal/$f" "$WORK/$f.before"; done

start "$home" --date 2024-05-03 "$journal" || exit 1
log=$home/.dayleaf/dayleaf.log
check "the month files are loaded" grep -q "Loading file \"$journal/2024-05.txt\"" "$log"
check "other names are not month files" grep -q "notes.txt is not a valid month filename" "$log"

# Another program changes the May file while the journal is open.
printf '3:\n  text: changed by another program\n' >"$journal/2024-05.txt"
touch -d '@1715612345.25' "$journal/2024-05.txt"

kill -TERM "$pid"
finish
check "SIGTERM ends the program with status 0" test "$rc" -eq 0
check "SIGTERM saves" grep -q "Wrote file $journal/2024-05.txt" "$log"
check "and says goodbye" grep -q "Goodbye!" "$log"

expected=$(printf '%s\n' \
    "3:" \
    "  '2024': null" \
    "  holiday: null" \
    '  text: "Grüße aus Köln  \nzweite Zeile mit Leerzeichen   \nÄrger über Öl\n"' \
    "  travel: null" \
    "  'yes':" \
    "    Meeting at noon: null" \
    "    'null': null" \
    "12:" \
    "  text: 'Kurzer Eintrag" \
    "" \
    "    '")
check "the legacy month is written in the current form" test "$(cat "$journal/2024-05.txt")" = "$expected"
check "the month file is private" test "$(stat -c %a "$journal/2024-05.txt")" = 600
conflict=$journal/2024-05.CONFLICT_BACKUP1715612345.25.txt
check "the outside change is kept as a conflict copy" test -f "$conflict"
check "the conflict copy holds the outside change" grep -q "changed by another program" "$conflict"
check "an unedited month is untouched" test "$(sha256sum <"$journal/2024-04.txt")" = "$april_before"
check "an unedited month keeps its time" test "$(stat -c %Y "$journal/2024-04.txt")" = "$(date -d '2024-01-02 03:04:05' +%s)"
for f in 2024-5.txt notes.txt; do
    check "$f is untouched" cmp -s "$journal/$f" "$WORK/$f.before"
done
check "no .new.txt or .old.txt is left over" test -z "$(ls "$journal" | grep -E '^2024-05\.(new|old)\.txt$')"
check "the journal is remembered" grep -q "^dataDir=$journal$" "$home/.dayleaf/configuration.cfg"

# --- a second start loads what was written ------------------------------------
start "$home" --date 2024-05-12 || exit 1
check "without an argument the last journal opens" grep -q "Opening journal at '$journal'" "$log"
kill -TERM "$pid"
finish
check "a second start ends with status 0" test "$rc" -eq 0
check "nothing changed, nothing written" bash -c "! grep -q 'Wrote file' '$log'"

# --- a month file that cannot be parsed ---------------------------------------
broken=$WORK/Broken
mkdir -p "$broken"
printf '1: {text: unclosed\n' >"$broken/2024-05.txt"
before=$(sha256sum <"$broken/2024-05.txt")
run_refused env HOME="$home" "$DAYLEAF" "$broken"
check "a YAML syntax error is shown in a dialog" test "$dialog_seen" -eq 1
check "a YAML syntax error ends the program with status 1" test "$rc" -eq 1
check "the syntax error is logged" grep -q "Error in file $broken/2024-05.txt:" "$home/.dayleaf/dayleaf.log"
check "the broken file is untouched" test "$(sha256sum <"$broken/2024-05.txt")" = "$before"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all journal file checks passed"
