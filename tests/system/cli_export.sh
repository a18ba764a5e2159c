#!/usr/bin/env bash
# dayleaf-cli export: every format, date ranges in either order, contents and
# tag filters, standard output, unwritable targets and usage errors.
set -u
cli="$2"
fail=0
check() {  # name, expected status, actual status, condition
    if [ "$2" != "$3" ] || ! eval "$4"; then
        echo "FAIL: $1 (status $3, expected $2)"
        fail=1
    fi
}

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
journal=$work/journal
mkdir -p "$journal"
cat >"$journal/2024-05.txt" <<'EOF'
2:
  text: 'Second day #work'
  Meeting & more:
    With Anna: null
9:
  text: 'Ninth day #family'
EOF
cat >"$journal/2024-04.txt" <<'EOF'
28:
  text: 'April day'
EOF
cat >"$journal/2024-06.txt" <<'EOF'
1:
  text: ''
  Holiday: null
EOF

x() {  # runs the export with the arguments; sets out, err and st
    out=$("$cli" export --journal "$journal" "$@" 2>"$work/err"); st=$?
    err=$(cat "$work/err")
}

x --format html --output "$work/out.html"
page=$(cat "$work/out.html")
check "html page" 0 $st '[[ -z "$out" && "$page" == "<!DOCTYPE html>"*"</body></html>" ]]'
check "html days in date order" 0 $st \
    '[[ "$page" == *"April day"*"Second day"*"With Anna"*"Ninth day"*"Holiday"* ]]'
check "html anchors and tags" 0 $st \
    '[[ "$page" == *"<span id=\"2024-05-02\"></span>"* && "$page" == *"<li>Meeting &amp; more"* ]]'
check "nothing left beside the file" 0 $st '[ "$(ls -A "$work" | tr "\n" " ")" = "err journal out.html " ]'

x --format html
check "standard output holds the same page" 0 $st '[ "$out" = "$page" ]'

x --format tex
check "tex document" 0 $st \
    '[[ "$out" == "\\documentclass{article}"* && "$out" == *"\\title{Dayleaf}"* && "$out" == *"Meeting \\& more"* ]]'
x --format txt
check "plain text" 0 $st '[[ "$out" == *"Second day #work"* && "$out" == *"- Meeting & more"* ]]'

x --format txt --from 2024-05-01 --to 2024-05-31
forward=$out
check "a range" 0 $st '[[ "$forward" == *"Second day"*"Ninth day"* && "$forward" != *"April"* && "$forward" != *"Holiday"* ]]'
x --format txt --from 2024-05-31 --to 2024-05-01
check "a reversed range exports the same days" 0 $st '[ "$out" = "$forward" ]'
x --format txt --from 2024-05-09
check "a start alone" 0 $st '[[ "$out" == *"Ninth day"* && "$out" == *"Holiday"* && "$out" != *"Second"* ]]'
x --format txt --to 2024-04-30
check "an end alone" 0 $st '[[ "$out" == *"April day"* && "$out" != *"Second"* ]]'

x --format txt --tags '#work, Holiday'
check "tag filter" 0 $st \
    '[[ "$out" == *"Second day"* && "$out" == *"Holiday"* && "$out" != *"Ninth"* && "$out" != *"Meeting"* ]]'
x --format txt --content tags
check "tags only" 0 $st \
    '[[ "$out" == *"Meeting & more"* && "$out" != *"Second day"* && "$out" != *"April"* ]]'
x --format txt --content text
check "text only" 0 $st '[[ "$out" == *"Second day"* && "$out" != *"Meeting"* ]]'

# A target that cannot be written: status 1, the reason, nothing written,
# an existing file untouched.
x --format html --output "$work/missing/out.html"
check "missing directory" 1 $st \
    '[[ "$err" == "dayleaf-cli export: cannot write $work/missing/out.html: No such file or directory" && ! -e "$work/missing" ]]'
mkdir "$work/dir.html"
x --format html --output "$work/dir.html"
check "a directory as target" 1 $st '[[ -n "$err" && -z "$(ls -A "$work/dir.html")" ]]'
if [ "$(id -u)" != 0 ]; then
    mkdir "$work/locked"
    echo old >"$work/locked/out.html"
    chmod a-w "$work/locked"
    x --format html --output "$work/locked/out.html"
    check "directory without write permission" 1 $st \
        '[[ "$err" == *"Permission denied"* && "$(ls -A "$work/locked")" == "out.html" && "$(cat "$work/locked/out.html")" == old ]]'
fi

x --format html --output "$work/out.html"
check "an existing file is replaced" 0 $st '[ "$(cat "$work/out.html")" = "$page" ]'

out=$("$cli" export --journal "$work/none" --format txt 2>&1); st=$?
check "no journal directory" 1 $st '[[ "$out" == "dayleaf-cli export: "*"no directory"* ]]'
mkdir "$work/broken"
printf '1: [unclosed\n' >"$work/broken/2024-01.txt"
out=$("$cli" export --journal "$work/broken" --format txt 2>&1); st=$?
check "an unreadable month file" 1 $st \
    '[[ "$out" == "dayleaf-cli export: cannot read the journal "* && $(wc -l <<<"$out") -le 4 ]]'

out=$("$cli" export --help); st=$?
check "--help" 0 $st '[[ "$out" == "usage: dayleaf-cli export --journal DIR"* && "$out" == *"Exit status"* ]]'
out=$("$cli" --help); st=$?
check "program --help" 0 $st '[[ "$out" == *"usage: dayleaf-cli export"* ]]'

for args in "--format txt" "--journal $journal" "--journal $journal --format pdf" \
            "--journal $journal --format txt --from 2024-13-01" \
            "--journal $journal --format txt --content all" \
            "--journal $journal --format txt --tags ," "--journal $journal --format txt --bogus 1" \
            "--journal $journal --format txt --output" \
            "--journal $journal --format txt --format html"; do
    err=$("$cli" export $args </dev/null 2>&1 >/dev/null); st=$?
    check "usage error: '$args'" 2 $st '[[ "$err" == usage:* ]]'
done

exit $fail
