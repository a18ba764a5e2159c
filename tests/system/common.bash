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

WORK=$(mktemp -d)
