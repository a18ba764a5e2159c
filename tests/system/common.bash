# Shared by the whole-program checks (sourced, not run; the test list takes
# only *.sh). Re-runs the calling script under one virtual X server, then gives
# it fail/check and a scratch directory $WORK. The caller sets its own trap.

if [ -z "${DAYLEAF_TEST_XVFB:-}" ]; then
    DAYLEAF_TEST_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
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
