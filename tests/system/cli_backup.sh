#!/usr/bin/env bash
# dayleaf-cli backup: the zip holds the journal's files byte for byte (no
# editor copies, no earlier backups), passes unzip's own test, gets the
# proposed name by default, and a backup that cannot be written leaves no
# file and ends with status 1.
# Usage: cli_backup.sh path/to/dayleaf path/to/dayleaf-cli
set -u
cli=$(realpath "$2")
fixture=$(realpath "$(dirname "$0")/../fixtures/journal/sample")
fail=0
check() {  # name, command...
    local what=$1
    shift
    if ! "$@"; then
        echo "FAIL: $what"
        fail=1
    fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

journal=$work/Travels
mkdir -p "$journal/pictures/2024"
cp "$fixture"/* "$journal"/
head -c 300000 /dev/urandom >"$journal/pictures/2024/beach.jpg"
printf 'old' >"$journal/2024-05.txt~"
printf 'zip' >"$journal/Dayleaf-Backup-2024-05-01.zip"

"$cli" backup --journal "$journal" --output "$work/x.zip" >"$work/out" 2>"$work/err"
check "backup exits 0: $(cat "$work/err")" test $? -eq 0
check "the archive's path is printed" grep -qx "$work/x.zip" "$work/out"
check "unzip finds no error" unzip -tq "$work/x.zip"

mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$work/x.zip")
# The journal without what a backup leaves out.
mkdir "$work/expected"
(cd "$journal" && find . -type f ! -name '*~' ! -name '*Dayleaf-Backup*' -exec cp --parents {} "$work/expected" \;)
check "every file equals the journal's, byte for byte" diff -r "$work/expected" "$work/unpacked"
check "the journal's month files are in it" test -f "$work/unpacked/2024-05.txt"
check "no editor copy" test ! -e "$work/unpacked/2024-05.txt~"
check "no earlier backup" test ! -e "$work/unpacked/Dayleaf-Backup-2024-05-01.zip"

# Without --output: the proposed name in the current directory.
mkdir "$work/here"
(cd "$work/here" && "$cli" backup --journal "$journal" >/dev/null 2>&1)
check "the proposed name" test -f "$work/here/Dayleaf-Backup-Travels-$(date +%Y-%m-%d).zip"

# Failures.
"$cli" backup --journal "$journal" --output "$work/missing/x.zip" >/dev/null 2>"$work/err"
check "an unwritable target exits 1" test $? -eq 1
check "with the reason" grep -q "No such file or directory" "$work/err"
check "and leaves nothing" test ! -e "$work/missing"
"$cli" backup --journal "$work/nothing" >/dev/null 2>&1
check "a missing journal is a usage error" test $? -eq 2
"$cli" backup --output x.zip >/dev/null 2>&1
check "--journal is required" test $? -eq 2

exit $fail
