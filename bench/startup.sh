#!/usr/bin/env bash
# Start-up benchmark: Dayleaf on the thirty-year synthetic journal (and on an
# empty one) against the minimal window program, in turn under one Xvfb
# server, medians of several runs.
#   bench/startup.sh [BUILD_DIR [RUNS]]      (defaults: build, 7)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-7}
for program in dayleaf bench/journal_bench bench/minimal_window bench/startup_timer; do
    if [ ! -x "$build/$program" ]; then
        echo "missing $build/$program: build the benchmarks first" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/journal_bench" --write-journal "$work/journal"
mkdir -p "$work/empty" "$work/home/.dayleaf"
# A settled user: no first-start content, no version check over the network.
printf 'firstStart=0\ncheckForNewVersion=0\n' >"$work/home/.dayleaf/configuration.cfg"

# The program's own output goes to its log; keep the summary readable.
dayleaf="env HOME=$work/home sh -c 'exec \"\$0\" \"\$@\" >/dev/null 2>&1' $build/dayleaf --date 2010-06-15"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/startup_timer" "$runs" 1.5 \
    "minimal window=$build/bench/minimal_window" \
    "dayleaf, thirty years=$dayleaf $work/journal" \
    "dayleaf, empty journal=$dayleaf $work/empty"
