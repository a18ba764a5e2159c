#!/usr/bin/env bash
# dayleaf-cli search and stats on a small journal: a query means what it
# means in the search box, results come newest first with the hit marked, the
# statistics rows are the dialog's, and bad arguments end with status 2, an
# unreadable journal with status 1. Neither command writes to the journal.
set -u
cli=$(realpath "$2")
fail=0
check() {  # name, condition
    if ! eval "$2"; then
        echo "FAIL: $1"
        fail=1
    fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

journal="$work/journal"
mkdir -p "$journal"
cat > "$journal/2024-03.txt" <<'YAML'
1:
  text: "#work Long meeting about the budget"
2:
  text: "A meeting with friends, no work"
5:
  text: "Quiet day"
  Work:
    Review: null
9:
  text: "#Work\nmeeting < notes & more\n#home"
YAML
cat > "$journal/2023-12.txt" <<'YAML'
24:
  text: "Meeting at the #WORK party"
YAML
before=$(cd "$journal" && ls -l --time-style=full-iso && cat ./*)

out=$("$cli" search --journal "$journal" "#work meeting")
expected=$'2024-03-09\t...  [[meeting]] < notes & more ...
2024-03-01\t...  Long [[meeting]] about the ...
2023-12-24\t[[Meeting]] at the #WORK ...'
check "tag and word, newest first" '[[ "$out" == "$expected" ]]'

out=$("$cli" search --journal "$journal" "##WORK")
check "a tag alone: its lines, the category's entries" \
    '[[ "$(cut -f1 <<<"$out" | tr "\n" " ")" == "2024-03-09 2024-03-05 2024-03-01 2023-12-24 " && "$out" == *$'"'"'2024-03-05\tReview'"'"'* ]]'

out=$("$cli" search --journal "$journal" "meeting  about")
check "no tag: blanks kept exactly" '[[ -z "$out" ]]'
out=$("$cli" search --journal "$journal" "meeting about #work")
check "with a tag: words joined by one blank" '[[ "$out" == $'"'"'2024-03-01\t...  Long [[meeting about]] the ...'"'"' ]]'

out=$("$cli" search --journal "$journal" "#")
check "a lone sign finds nothing" '[[ -z "$out" ]]'

out=$("$cli" stats --journal "$journal")
expected='Words: 32
Distinct Words: 18
Edited Days: 5
Letters: 135
Days between first and last Entry: 77
Average number of Words: 6.4
Percentage of edited Days: 6.49%'
check "journal statistics" '[[ "$out" == "$expected" ]]'

out=$("$cli" stats --journal "$journal" --date 2024-03-09)
check "day statistics after the journal's" \
    '[[ "$out" == "$expected"$'"'"'\n\nWords: 9\nLines: 3\nLetters: 34'"'"' ]]'
out=$("$cli" stats --journal "$journal" --date 2024-03-10)
check "a day without text" '[[ "$out" == *$'"'"'\n\nWords: 0\nLines: 0\nLetters: 0'"'"' ]]'

after=$(cd "$journal" && ls -l --time-style=full-iso && cat ./*)
check "the journal is untouched" '[[ "$before" == "$after" ]]'

for args in "search" "search --journal $journal" "search --dir $journal x" "stats" \
            "stats --journal $journal --date 2024-02-30" "stats --journal $work/none" \
            "search --journal $work/none x"; do
    err=$("$cli" $args </dev/null 2>&1 >/dev/null); st=$?
    check "usage error: '$args'" '[[ $st == 2 && -n "$err" ]]'
done

printf '1: [unclosed\n' > "$journal/2024-04.txt"
err=$("$cli" stats --journal "$journal" 2>&1 >/dev/null); st=$?
check "a broken month file: status 1" '[[ $st == 1 && -n "$err" ]]'
err=$("$cli" search --journal "$journal" x 2>&1 >/dev/null); st=$?
check "a broken month file: status 1 for search too" '[[ $st == 1 ]]'

exit $fail
