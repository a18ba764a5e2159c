#!/usr/bin/env bash
# Whole-program start-up: command line, first start in an empty home
# directory, the log file, signals, the second start and a second instance.
# Usage: startup.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

source "$(dirname "$0")/common.bash"
trap 'rm -rf "$WORK"' EXIT

# Runs the program in the foreground with its own HOME; sets rc and leaves
# the two streams in $WORK/out and $WORK/err.
run() {  # run HOME ARGS...
    local home=$1
    shift
    HOME=$home timeout 60 "$DAYLEAF" "$@" >"$WORK/out" 2>"$WORK/err"
    rc=$?
}

# Starts the program in the background and waits until its window is up.
start() {  # start HOME ARGS...
    local home=$1
    shift
    # The last run's log would answer the wait below at once.
    rm -f "$home/.dayleaf/dayleaf.log"
    HOME=$home "$DAYLEAF" "$@" >"$WORK/bg_out" 2>"$WORK/bg_err" &
    pid=$!
    for _ in $(seq 1 300); do
        if grep -q "System info: " "$home/.dayleaf/dayleaf.log" 2>/dev/null; then
            # The window records its size when it is shown: a signal before
            # that would leave the size for the next start to store, and the
            # checks below would take it for a needless save.
            if command -v xdotool >/dev/null; then
                for _ in $(seq 1 300); do
                    xdotool search --onlyvisible --name '^Dayleaf' >/dev/null 2>&1 && break
                    sleep 0.1
                done
            fi
            sleep 0.5
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not start: $(cat "$WORK/bg_out" "$WORK/bg_err")"
    return 1
}

# --- the command line -------------------------------------------------------
home=$WORK/cli
mkdir -p "$home"

run "$home" --version
check "--version exits 0" test "$rc" -eq 0
check "--version prints the name and version" grep -qx "Dayleaf 2.42" "$WORK/out"

# The KDE fix comes first of all, before the command line is read, and
# overrides the user's own value.
DESKTOP_SESSION=Plasma XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=6 \
    WEBKIT_DISABLE_COMPOSITING_MODE=0 run "$home" --version
check "on KDE --version still exits 0" test "$rc" -eq 0
check "on KDE the compositing line is the very first output" test "$(head -1 "$WORK/out")" = \
    "WebKit compositing disabled for KDE environment (DESKTOP_SESSION=plasma, XDG_CURRENT_DESKTOP=kde, KDE_SESSION_VERSION=6)."
check "on KDE --version still prints the version last" test "$(tail -1 "$WORK/out")" = "Dayleaf 2.42"

run "$home" --help
check "--help exits 0" test "$rc" -eq 0
check "--help shows the usage line" grep -qx "usage: dayleaf \[-h\] \[--version\] \[--date DATE\] \[journal\]" "$WORK/out"
for line in \
    "Dayleaf is a modern desktop journal. It lets you format, tag and" \
    "search your entries. You can also add pictures, links and customizable" \
    "templates, spell check your notes, and export to plain text, HTML or" \
    "Latex." \
    "  journal      (optional) Specify the directory storing the journal data." \
    "                - The name of a directory under \$HOME/.dayleaf/ (e.g. myjournal)" \
    "               \"\$HOME/.dayleaf/data\"." \
    "  --date DATE  load specified date (format: YYYY-MM-DD)"; do
    check "--help holds: $line" grep -qxF -- "$line" "$WORK/out"
done
# The empty sixth line of the journal help stays.
check "--help keeps the empty line of the journal help" \
    bash -c "grep -A1 -F '(e.g. myjournal)' '$WORK/out' | tail -1 | grep -qx ''"

for args in "--frobnicate" "--date" "one two"; do
    # shellcheck disable=SC2086
    run "$home" $args
    check "'$args' exits 2" test "$rc" -eq 2
    check "'$args' prints the usage on stderr" grep -q "^usage: dayleaf" "$WORK/err"
    check "'$args' prints an error on stderr" grep -q "^dayleaf: error: " "$WORK/err"
done

for bad in 2023-02-30 01.05.2024; do
    home=$WORK/bad-$bad
    mkdir -p "$home"
    run "$home" --date "$bad"
    check "--date $bad exits 2" test "$rc" -eq 2
    check "--date $bad names the format on stderr" \
        grep -qxF "Invalid date: $bad (required format: YYYY-MM-DD)." "$WORK/err"
    check "--date $bad is in the log once" test "$(grep -cF "Invalid date: $bad" \
        "$home/.dayleaf/dayleaf.log")" -eq 1
    check "--date $bad stops before saving anything" test ! -s "$home/.dayleaf/configuration.cfg"
done

# A journal argument that names no directory ends it with status 2.
home=$WORK/no-journal
mkdir -p "$home"
run "$home" --date 2024-05-01 "$WORK/no/such/journal"
check "a missing journal directory exits 2 (was $rc)" test "$rc" -eq 2
check "a missing journal directory is named on stderr" grep -qxF \
    "The path \"$WORK/no/such/journal\" is not a valid journal directory. Execute \"dayleaf -h\" for instructions" \
    "$WORK/err"

# What the program cannot create ends it with status 1 and the system's error
# on standard error: a file where the user's program directory belongs, and a
# directory where the log file belongs.
for blocked in .dayleaf .dayleaf/dayleaf.log; do
    home=$WORK/blocked-${blocked//\//-}
    mkdir -p "$home/$(dirname "$blocked")"
    if [ "$blocked" = .dayleaf ]; then touch "$home/$blocked"; else mkdir "$home/$blocked"; fi
    run "$home" --date 2024-5-1
    check "with $blocked in the way the program exits 1 (was $rc)" test "$rc" -eq 1
    check "with $blocked in the way stderr says why" \
        grep -qE "(Not a directory|File exists|Is a directory)" "$WORK/err"
done

# --- first start in an empty home directory ---------------------------------
home=$WORK/home
mkdir -p "$home"
start "$home" --date 2024-5-1 && {
    for entry in configuration.cfg dayleaf.log; do
        check "\$HOME/.dayleaf/$entry is a file" test -f "$home/.dayleaf/$entry"
    done
    for entry in data templates tmp; do
        check "\$HOME/.dayleaf/$entry is a directory" test -d "$home/.dayleaf/$entry"
    done
    kill -TERM "$pid"
    finish
    check "SIGTERM ends the program with status 0 (was $rc)" test "$rc" -eq 0
}
log=$home/.dayleaf/dayleaf.log
record='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3} (DEBUG   |INFO    |WARNING |ERROR   ) '
check "every line of the log is a record in the exact format" \
    bash -c "! grep -vE '$record' '$log'"
check "the log starts with its own path" \
    grep -qE "${record}Writing log to file \"$home/.dayleaf/dayleaf.log\"$" "$log"
for text in \
    "INFO     Connected Signals: [1, 2, 3, 6, 15, 20]" \
    "INFO     Running in portable mode: False" \
    "INFO     First Start: True" \
    "INFO     Dayleaf version: 2.42" \
    "INFO     System info: machine: " \
    "INFO     Using LibYAML" \
    "INFO     Program was abnormally aborted with signal 15" \
    "INFO     Goodbye!" \
    "INFO     Peak memory: "; do
    check "the log holds '$text'" grep -qF -- "$text" "$log"
done
# Process start and start-up log in this order.
check "the start-up records come in order" awk -v texts="$(printf '%s\t' \
    "Writing log to file " "System encoding: " "Language code: " "Using LibYAML" \
    "Connected Signals: " "Running in portable mode: " "First Start: " "Dayleaf version: " \
    "System info: " "Program was abnormally aborted" "Goodbye!" "Peak memory: ")" '
    BEGIN { n = split(texts, want, "\t") - 1; i = 1 }
    i <= n && index($0, want[i]) { i++ }
    END { if (i <= n) { print "missing or out of order: " want[i] > "/dev/stderr"; exit 1 } }' "$log"
check "the console got the records too" grep -qF "INFO     Goodbye!" "$WORK/bg_out"
# Before the log file is open, records reach the console only.
for text in "INFO     Using GtkSourceView 4" "INFO     Locale path: "; do
    check "the console shows '$text'" grep -qF -- "$text" "$WORK/bg_out"
done
check "firstStart=0 was saved" grep -qx "firstStart=0" "$home/.dayleaf/configuration.cfg"
check "--date 2024-5-1 raised no error" bash -c "! grep -q 'Invalid date' '$log'"

# The second start: no longer the first; SIGINT and SIGHUP end it as well.
for signal in INT HUP; do
    cp "$home/.dayleaf/configuration.cfg" "$WORK/configuration-before"
    start "$home" && {
        check "the next start is no first start" grep -qF "INFO     First Start: False" "$log"
        kill -"$signal" "$pid"
        finish
        check "SIG$signal ends the program with status 0" test "$rc" -eq 0
        number=$(kill -l "$signal")
        check "SIG$signal is logged" \
            grep -qF "Program was abnormally aborted with signal $number" "$log"
        check "SIG$signal says goodbye" grep -qF "Goodbye!" "$log"
    }
done
if grep -q 'Configuration has been saved' "$log"; then
    fail "an unchanged configuration is not written again:" \
        "$(diff "$WORK/configuration-before" "$home/.dayleaf/configuration.cfg")"
fi

# --- a second instance hands over to the first ------------------------------
if command -v dbus-run-session >/dev/null; then
    home=$WORK/single
    mkdir -p "$home"
    export -f start finish fail check
    export DAYLEAF WORK home
    dbus-run-session -- bash -c '
        failures=0
        start "$home" || exit 1
        HOME=$home timeout 30 "$DAYLEAF" --date 2024-01-01 >/dev/null 2>&1
        second=$?
        [ "$second" -eq 0 ] || { echo "FAIL: the second instance ended with $second" >&2; exit 1; }
        kill -0 "$pid" || { echo "FAIL: the first instance ended" >&2; exit 1; }
        kill -TERM "$pid"
        finish
        [ "$rc" -eq 0 ] || { echo "FAIL: the first instance ended with $rc" >&2; exit 1; }
        exit 0
    ' 2>"$WORK/dbus_err" || fail "single instance: $(grep FAIL "$WORK/dbus_err")"
else
    echo "dbus-run-session missing: single-instance check skipped" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all start-up checks passed"
