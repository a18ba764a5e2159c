#!/usr/bin/env bash
# dayleaf-cli through the program's front end: the worked day, the help
# document as a page, the example days and the tag-pane conversions.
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

# A day with a title, bold text, a hashtag and a forced line break.
out=$(printf '= Trip =\nSwam in the **lake** with #family.\\\\\nNice day.\n' | "$cli" convert html)
expected='<div class="body">

<section>
<h1>Trip</h1>

<p dir="auto">
Swam in the <strong>lake</strong> with <span style="color:red">#family</span>.<br />
Nice day.
</p>
</section>
</div>

</body></html>'
check "worked day" '[[ "$out" == *"$expected" && "$out" == *"--bgcolor: white;"* ]]'

# Pictures are found below the data directory, else below the working directory.
mkdir -p "$work/journal/pics"
: > "$work/journal/pics/lake.jpg"
out=$(printf '[""pics/lake"".jpg?300]\n' | "$cli" convert html --data-dir "$work/journal")
check "picture below --data-dir" \
    '[[ "$out" == *"<img class=\"center\" width=\"300\" src=\"file://$work/journal/pics/lake.jpg\" alt=\"\">"* ]]'
out=$(cd "$work/journal" && printf '[""pics/lake"".jpg?300]\n' | "$cli" convert tex)
check "picture below the working directory" \
    '[[ "$out" == *"\\includegraphics[width=300px]{\"$work/journal/pics/lake\".jpg}"* ]]'

# The help document becomes a page with a table of contents and both anchors.
"$cli" help-document > "$work/help.txt"
check "help document" '[[ -s "$work/help.txt" && "$(head -c1 "$work/help.txt")" == "" ]]'
out=$("$cli" convert html --toc < "$work/help.txt" 2>"$work/err")
check "help page" '[[ "$out" == *"<nav>"* && "$out" == *"href=\"#clouds\""* && "$out" == *"id=\"sync\""* ]]'
check "help page without errors" '[[ "$out" != *Error* && ! -s "$work/err" ]]'
check "help page shows the command line" '[[ "$out" == *"--date DATE"* ]]'

# The two example days, separated by a line of twenty "#".
out=$("$cli" example-content)
check "example days" '[[ "$out" == "Hello!"*"#hashtags"*$'"'"'\n####################\n'"'"'"=== Multiple entries ==="*"#work"*"#family"* ]]'

# Tag-pane labels, one line each, and back.
out=$(printf '%s\n' '**work**' '//x// and --y--' 'A &amp; B' 'a < b' 'see http://host/page' '__u__' '``code``' | "$cli" pango)
expected='<b>work</b>
<i>x</i> and <s>y</s>
A &amp; B
a &lt; b
see http://host/page
__u__
``code``'
check "pango" '[[ "$out" == "$expected" ]]'
out=$(printf '%s\n' '<b>x</b> &amp; <i>y</i>' '<s>a</s> <u>b</u> &lt;&gt;' | "$cli" from-pango)
check "from-pango" '[[ "$out" == "**x** & //y//"$'"'"'\n'"'"'"--a-- __b__ <>" ]]'

# Bytes that are not UTF-8 (here with a quoted path, which the front end
# rewrites first) become U+FFFD through the front end as through the
# converter alone; the front end once aborted.
for target in html tex txt; do
    for engine in "" --engine; do
        printf 'a\xffb [""x\xfe.png""] #t\n' | "$cli" convert $target $engine --header $'T\xff' \
            >"$work/bad.out" 2>"$work/bad.err"
        st=$?
        check "bad bytes: $target $engine" \
            '[[ $st == 0 ]] && grep -q "a"$'"'"'\xef\xbf\xbd'"'"'"b" "$work/bad.out" && iconv -f UTF-8 -t UTF-8 "$work/bad.out" >/dev/null'
    done
done

for args in "pango x" "from-pango x" "help-document x" "example-content x" "convert html --data-dir"; do
    err=$("$cli" $args </dev/null 2>&1 >/dev/null); st=$?
    check "usage error: '$args'" '[[ $st == 2 && "$err" == usage:* ]]'
done

exit $fail
