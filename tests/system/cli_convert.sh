#!/usr/bin/env bash
# dayleaf-cli convert: targets, options, conversion errors and usage errors.
set -u
cli="$2"
fail=0
check() {  # name, expected status, actual status, condition
    if [ "$2" != "$3" ] || ! eval "$4"; then
        echo "FAIL: $1 (status $3, expected $2)"
        fail=1
    fi
}

out=$(printf '**a** & b\n' | "$cli" convert html); st=$?
check "html body" 0 $st '[[ "$out" == *"<strong>a</strong> &amp; b"* && "$out" == *"</body></html>" ]]'

out=$(printf '= T =\n' | "$cli" convert tex --toc --header "My Title" --header "Me"); st=$?
check "tex with toc and headers" 0 $st \
    '[[ "$out" == *"\\title{My Title}"* && "$out" == *"\\author{Me}"* && "$out" == *"\\tableofcontents"* ]]'

out=$(printf -- '- a\n- b\n' | "$cli" convert txt --engine); st=$?
check "txt list" 0 $st '[[ "$out" == *"- a"$'"'"'\n'"'"'"- b"* ]]'

out=$(printf 'x\n%%!target(html): y\n' | "$cli" convert html); st=$?
check "conversion error is the document" 0 $st \
    '[[ "$out" == "Error: You can'"'"'t use (target) with %!target"* ]]'

for args in "" "convert" "convert pdf" "convert html --bogus" "bogus" \
            "convert html --header a --header b --header c --header d" "convert html --header"; do
    err=$("$cli" $args </dev/null 2>&1 >/dev/null); st=$?
    check "usage error: '$args'" 2 $st '[[ "$err" == usage:* ]]'
done

exit $fail
