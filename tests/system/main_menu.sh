#!/usr/bin/env bash
# The main menu's keys as a user presses them, with the month files read back:
# Ctrl+S saves, Ctrl+X and Ctrl+V edit in edit mode and change nothing in
# preview mode, Ctrl+Shift+S moves the journal into an empty directory, Ctrl+Q
# quits after saving, Ctrl+H hands the manual to the browser, F7 is remembered,
# and without dictionaries it stays off.
# Runs on its own session bus, where the program is a single instance.
# Usage: main_menu.sh path/to/dayleaf [path/to/dayleaf-cli]
set -uo pipefail

DAYLEAF=$(realpath "$1")

needs="xdotool"
session_bus=1
source "$(dirname "$0")/common.bash"
trap 'kill -KILL "${pid:-}" 2>/dev/null; rm -rf "$WORK"' EXIT

# --- edit mode: Ctrl+S saves, Ctrl+X and Ctrl+V edit, Ctrl+Q saves and quits --
home=$WORK/edit
mkdir -p "$WORK/Diary"
printf '1:\n  text: First\n' >"$WORK/Diary/2024-05.txt"
start_with_config "$home" 'autoSwitchMode=0\n' --date 2024-05-01 "$WORK/Diary" && {
    xdotool type --delay 30 "Typed "
    key ctrl+s
    check "Ctrl+S saves the typed text" wait_for_text "$WORK/Diary/2024-05.txt" "Typed First"
    key ctrl+a ctrl+x
    key ctrl+v ctrl+v
    key ctrl+q
    finish
    check "Ctrl+Q ends the program with status 0 (was $rc)" test "$rc" -eq 0
    check "Ctrl+Q saved what Ctrl+X and Ctrl+V made" \
        grep -qF "text: Typed FirstTyped First" "$WORK/Diary/2024-05.txt"
}

# --- preview mode: Ctrl+V and Ctrl+X change nothing ---------------------------
home=$WORK/preview
mkdir -p "$WORK/Lake"
printf '10:\n  text: Lake day\n' >"$WORK/Lake/2024-05.txt"
cp "$WORK/Lake/2024-05.txt" "$WORK/lake-before.txt"
# The shown day is empty (edit mode); the day with text switches to preview.
start_with_config "$home" 'autoSwitchMode=1\n' --date 2024-05-02 "$WORK/Lake" && {
    # Something on the clipboard, and the empty day empty again.
    xdotool type --delay 30 "Clip"
    key ctrl+a ctrl+x
    key ctrl+Next
    check "the day with text is shown" wait_title_has "$(date -d 2024-05-10 '+%A, %x')"
    sleep 1
    key ctrl+v ctrl+v ctrl+a ctrl+x ctrl+z ctrl+y
    key ctrl+s
    sleep 1
    key ctrl+q
    finish
    check "the program ended with status 0 (was $rc)" test "$rc" -eq 0
    check "the month file is as it was" cmp -s "$WORK/lake-before.txt" "$WORK/Lake/2024-05.txt"
    check "no other month file was written" test "$(ls "$WORK/Lake")" = "2024-05.txt"
}

# --- Ctrl+Shift+S moves the journal into an empty directory -------------------
home=$WORK/saveas
mkdir -p "$WORK/Old" "$WORK/New place"
printf '1:\n  text: April fool\n' >"$WORK/Old/2024-04.txt"
printf '3:\n  text: May third\n' >"$WORK/Old/2024-05.txt"
cp -a "$WORK/Old" "$WORK/old-before"
start_with_config "$home" '' --date 2024-05-03 "$WORK/Old" && {
    key ctrl+shift+s
    sleep 1
    chooser=$(xdotool search --onlyvisible --name 'new location' 2>/dev/null | head -1)
    check "Ctrl+Shift+S opens the directory chooser" test -n "$chooser"
    if [ -n "$chooser" ]; then
        xdotool windowfocus --sync "$chooser" 2>/dev/null
        # The location field takes the whole path.
        key ctrl+l
        xdotool type --delay 20 "$WORK/New place/"
        sleep 0.5
        key Return
        sleep 0.5
        # Still open when Enter only went into the folder: confirm it.
        if xdotool search --onlyvisible --name 'new location' >/dev/null 2>&1; then
            key Return
        fi
    fi
    check "the journal moved (title '$(title)')" wait_title_has "New place"
    check "the new place holds April" wait_for_text "$WORK/New place/2024-04.txt" "April fool"
    check "the new place holds May" wait_for_text "$WORK/New place/2024-05.txt" "May third"
    check "the old files stay as they were" diff -r "$WORK/old-before" "$WORK/Old"
    key ctrl+q
    finish
    check "dataDir names the new place" \
        grep -qxF "dataDir=$WORK/New place" "$home/.dayleaf/configuration.cfg"
}

# --- Ctrl+H hands the manual to the web browser --------------------------------
home=$WORK/help
# The user's browser is a script that notes what it was given.
mkdir -p "$home/.config" "$home/.local/share/applications" "$WORK/Manual"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$WORK/browsed" >"$WORK/fake-browser"
chmod +x "$WORK/fake-browser"
printf '[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
    "$WORK/fake-browser" >"$home/.local/share/applications/fake-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n' \
    >"$home/.config/mimeapps.list"
printf '1:\n  text: Read the manual\n' >"$WORK/Manual/2024-05.txt"
start_with_config "$home" '' --date 2024-05-01 "$WORK/Manual" && {
    key ctrl+h
    page=$home/.dayleaf/tmp/help.html
    check "Ctrl+H hands help.html to the browser" wait_for_text "$WORK/browsed" "$page"
    check "help.html is the manual" grep -qF "Dayleaf Documentation" "$page"
    check "its source lies beside it" test -s "$home/.dayleaf/tmp/source.txt"
    key ctrl+q
    finish
}

# --- F7 is remembered; without dictionaries it stays off ----------------------
home=$WORK/spell
mkdir -p "$WORK/Words"
printf '1:\n  text: Words\n' >"$WORK/Words/2024-05.txt"
if [ -n "$(ls /usr/share/hunspell/*.dic 2>/dev/null)" ]; then
    start_with_config "$home" 'spellcheck=0\n' --date 2024-05-01 "$WORK/Words" && {
        key F7
        key ctrl+q
        finish
        check "F7 switched spell checking on for the next start" \
            grep -qx "spellcheck=1" "$home/.dayleaf/configuration.cfg"
    }
fi
# Dictionaries hidden behind an empty directory in a mount namespace of our own.
mkdir -p "$WORK/no-dictionaries"
if unshare -rm true 2>/dev/null; then
    cat >"$WORK/no-dict" <<EOF
#!/bin/sh
exec unshare -rm sh -c 'mount --bind "$WORK/no-dictionaries" /usr/share/hunspell && exec "\$@"' sh "\$@"
EOF
    chmod +x "$WORK/no-dict"
    PREFIX=$WORK/no-dict start_with_config "$home" 'spellcheck=0\n' --date 2024-05-01 "$WORK/Words" && {
        key F7
        key ctrl+q
        finish
        check "without dictionaries F7 leaves spell checking off" \
            grep -qx "spellcheck=0" "$home/.dayleaf/configuration.cfg"
    }
else
    echo "no user namespaces: the check without dictionaries is skipped" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all main menu checks passed"
