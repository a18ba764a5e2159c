#!/usr/bin/env bash
# Export as a user does it: Ctrl+E in the window, clicks through the export
# assistant to its proposed file, Escape to cancel; and the example journal
# of a first start, exported from the command line, compiles with pdflatex.
# Usage: export_window.sh path/to/dayleaf path/to/dayleaf-cli
set -uo pipefail

DAYLEAF=$(realpath "$1")
CLI=$(realpath "$2")

needs=xdotool
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

assistant() { xdotool search --onlyvisible --name '^Export Assistant$' 2>/dev/null | head -1; }

# Ctrl+E in the main window; sets aw (the assistant's window).
open_assistant() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers ctrl+e
    aw=""
    for _ in $(seq 1 100); do
        aw=$(assistant)
        [ -n "$aw" ] && { sleep 0.5; return 0; }
        sleep 0.1
    done
    fail "Ctrl+E showed no export assistant"
    return 1
}

# Clicks the assistant's forward button (Next, then Apply on the summary),
# which sits in its lower right corner.
click_forward() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$aw")"
    xdotool mousemove --window "$aw" $((WIDTH - 40)) $((HEIGHT - 22)) click 1
    sleep 0.8
}

home=$WORK/home
mkdir -p "$home" "$WORK/Trips"
printf '1:\n  text: First of May\n  Work:\n    Meeting: null\n10:\n  text: '"'"'Lake day #swim'"'"'\n' \
    >"$WORK/Trips/2024-05.txt"
proposal=$home/Dayleaf-Export_$(date +%Y-%m-%d).txt

start_window "$home" --date 2024-05-01 "$WORK/Trips" && open_assistant && {
    for _ in 1 2 3 4; do click_forward; done  # format, days, contents, path: as proposed
    click_forward                             # the summary's Apply
    check "the assistant is closed" test -z "$(assistant)"
    check "the proposed file was written" test -f "$proposal"
    holds_every_day() {
        grep -q "First of May" "$proposal" && grep -q "Meeting" "$proposal" &&
            grep -q "Lake day #swim" "$proposal"
    }
    check "it holds every day with its tags" holds_every_day

    rm -f "$proposal"
    open_assistant && {
        xdotool key --clearmodifiers Escape
        sleep 0.5
        check "Escape closes the assistant" test -z "$(assistant)"
        check "a cancelled export writes nothing" test ! -e "$proposal"
    }
    stop
}

# --- the example journal of a first start, as LaTeX ---------------------------
fresh=$WORK/fresh
mkdir -p "$fresh" "$WORK/Empty"
start_window "$fresh" "$WORK/Empty" && {
    stop
    "$CLI" export --journal "$WORK/Empty" --format tex --output "$WORK/example.tex"
    check "the example journal is exported" test -s "$WORK/example.tex"
    if (cd "$WORK" && pdflatex -interaction=nonstopmode -halt-on-error example.tex >/dev/null 2>&1); then
        check "pdflatex made a PDF" test -s "$WORK/example.pdf"
    else
        fail "pdflatex stopped: $(grep -A3 '^!' "$WORK/example.log" 2>/dev/null | head -8)"
    fi
}

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all export window checks passed"
