#!/usr/bin/env bash
# The manual pages format without warnings and name every option and
# subcommand that the programs themselves offer.
# Usage: manual_pages.sh path/to/dayleaf path/to/dayleaf-cli
set -uo pipefail

DAYLEAF=$(realpath "$1")
CLI=$(realpath "$2")
MAN=$(dirname "$0")/../../data/man
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for page in "$MAN/dayleaf.1" "$MAN/dayleaf-cli.1"; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") formats with warnings: $warnings"
done

# The page writes a dash as \-; read it back as the plain text a user sees.
# Into files: `grep -q` on a pipe ends early, and under pipefail the writer's
# broken pipe would count as "not found".
plain() { sed 's/\\-/-/g' "$1"; }
plain "$MAN/dayleaf.1" >"$WORK/dayleaf.1.txt"
plain "$MAN/dayleaf-cli.1" >"$WORK/dayleaf-cli.1.txt"

HOME=$WORK "$DAYLEAF" --help >"$WORK/help" 2>/dev/null
for option in $(grep -o -- '--[a-z][a-z-]*' "$WORK/help" | sort -u); do
    grep -q -- "$option" "$WORK/dayleaf.1.txt" || fail "dayleaf.1 does not describe $option"
done

"$CLI" 2>"$WORK/usage" >/dev/null
for command in $(sed -n 's/^usage: dayleaf-cli \([a-z-]*\).*/\1/p' "$WORK/usage"); do
    grep -q "^\.B $command\$" "$WORK/dayleaf-cli.1.txt" ||
        fail "dayleaf-cli.1 does not describe the subcommand $command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' "$WORK/usage" | sort -u); do
    grep -q -- "$option" "$WORK/dayleaf-cli.1.txt" || fail "dayleaf-cli.1 does not describe $option"
done

[ "$failures" -eq 0 ] || exit 1
echo "manual page checks passed"
