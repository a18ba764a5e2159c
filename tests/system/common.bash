# Shared by the whole-program checks (sourced, not run; the test list takes
# only *.sh). Re-runs the calling script under one virtual X server, then gives
# it fail/check and a scratch directory $WORK. The caller sets its own trap.

# Before sourcing, a script may set `needs` (commands without which its checks
# are skipped, status 0) and `session_bus=1` (it runs on a session bus of its
# own, where the program is a single instance).
if [ -n "${session_bus:-}" ]; then
    needs="${needs:-} dbus-run-session"
fi
for command in ${needs:-}; do
    if ! command -v "$command" >/dev/null; then
        echo "$command missing: $(basename "$0") skipped" >&2
        exit 0
    fi
done
if [ -n "${session_bus:-}" ] && [ -z "${DAYLEAF_TEST_DBUS:-}" ]; then
    DAYLEAF_TEST_DBUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
# Each script gets its own server; a random first display number keeps
# scripts that start at the same moment from racing for the same one. A
# server that does not answer (seen once on a loaded machine: "cannot open
# display") is replaced by another, twice at most.
if [ "${DAYLEAF_TEST_XVFB:-0}" -gt 0 ] && command -v xdotool >/dev/null &&
    ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "display $DISPLAY does not answer: trying another" >&2
    [ "$DAYLEAF_TEST_XVFB" -lt 3 ] || { echo "FAIL: no usable display" >&2; exit 1; }
    DAYLEAF_TEST_XVFB=$((DAYLEAF_TEST_XVFB + 1)) exec xvfb-run -a -n $((100 + RANDOM % 800)) \
        -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
if [ -z "${DAYLEAF_TEST_XVFB:-}" ]; then
    DAYLEAF_TEST_XVFB=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) \
        -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export NO_AT_BRIDGE=1
unset DAYLEAF_APP_DIR

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if ! "$@"; then fail "$what"; fi
}

# Waits up to thirty seconds for the background program $pid to end, then
# kills it; sets rc to its exit status.
finish() {
    for _ in $(seq 1 300); do
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end"
        kill -KILL "$pid"
    fi
    wait "$pid"
    rc=$?
}

WORK=$(mktemp -d)

# --- driving the window as a user: xdotool on the virtual display ------------
# The caller sets DAYLEAF; PREFIX, when set, wraps the program (a debugger, a
# fault injector).

# Starts the program in the background; sets pid and wid (its window) and
# gives the window the keyboard.
start_window() {  # start_window HOME ARGS...
    local home=$1 attempt
    shift
    # A program that could not open the display while the server answers
    # others (seen a few times on a loaded machine) ended before it did
    # anything: it is started again, twice at most.
    for attempt in 1 2 3; do
        HOME=$home ${PREFIX:-} "$DAYLEAF" "$@" >"$WORK/out" 2>"$WORK/err" &
        pid=$!
        wid=""
        for _ in $(seq 1 600); do
            wid=$(xdotool search --onlyvisible --name '^Dayleaf' 2>/dev/null | head -1)
            if [ -n "$wid" ]; then
                sleep 1
                xdotool windowfocus --sync "$wid" 2>/dev/null
                return 0
            fi
            if ! kill -0 "$pid" 2>/dev/null && grep -q "cannot open display" "$WORK/err"; then
                break
            fi
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null || ! grep -q "cannot open display" "$WORK/err"; then
            break
        fi
        wait "$pid"
        echo "the program could not open display $DISPLAY (attempt $attempt)" >&2
        sleep 1
    done
    fail "no window came up: $(cat "$WORK/out" "$WORK/err")"
    # A server that stopped answering in the middle of a script was seen
    # under load: tell whether it is gone or only refuses.
    if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
        echo "display $DISPLAY no longer answers; servers running:" >&2
        pgrep -a Xvfb >&2 || echo "(none)" >&2
    fi
    return 1
}

# The same with a configuration that is not a first start, plus CONFIG
# (printf %b: "key=value\n" lines).
start_with_config() {  # start_with_config HOME CONFIG ARGS...
    local home=$1 config=$2
    shift 2
    mkdir -p "$home/.dayleaf"
    printf 'firstStart=0\n%b' "$config" >"$home/.dayleaf/configuration.cfg"
    start_window "$home" "$@"
}

# Ends the background program with SIGTERM; sets rc.
stop() {
    kill -TERM "$pid"
    finish
}

key() { xdotool key --clearmodifiers --delay 80 "$@"; sleep 0.3; }

# Waits up to twenty seconds (a busy machine) for the file to hold the text.
wait_for_text() {  # wait_for_text FILE TEXT
    for _ in $(seq 1 200); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

wait_for_file() {  # wait_for_file PATH
    for _ in $(seq 1 200); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

title() { xdotool getwindowname "$wid"; }

wait_title_has() {
    for _ in $(seq 1 200); do
        case "$(title)" in *"$1"*) return 0 ;; esac
        sleep 0.1
    done
    return 1
}

# Prints the id of the visible window whose name matches the pattern, waiting
# up to ten seconds for it; prints nothing when none came.
find_window() {  # find_window NAME-PATTERN
    local found
    for _ in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}

# Runs a command that starts the program on a journal it cannot open, in the
# background: waits for the program's error dialog, closes it as a user does
# (Return on its Close button) and sets rc to the exit status, dialog_seen to
# 1 when the dialog came up. Output goes to $WORK/out and $WORK/err.
run_refused() {  # run_refused COMMAND...
    "$@" >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    dialog_seen=0
    local did=""
    for _ in $(seq 1 300); do
        did=$(xdotool search --onlyvisible --name '^The journal cannot be opened$' 2>/dev/null | head -1)
        [ -n "$did" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$did" ]; then
        dialog_seen=1
        sleep 0.3
        xdotool windowfocus --sync "$did" 2>/dev/null
        xdotool key --clearmodifiers Return
    fi
    finish
    # A program that ended without its dialog says why on its error output;
    # show it, or a rare failure under load leaves nothing to go on.
    if [ "$dialog_seen" -eq 0 ] && [ -s "$WORK/err" ]; then
        echo "--- error output of $1 (no dialog seen, status $rc):" >&2
        cat "$WORK/err" >&2
    fi
}
