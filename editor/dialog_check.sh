#!/bin/sh
# The editor's own file dialog in a real window on a virtual X display:
# Save As makes a new folder with the New folder button, enters it keeping
# the name, and saves there; Save As into a typed path of folders that are
# not there makes them; Open with a folder selected enters it; File > Open
# recent lists the documents saved and opens one. Keeps a picture of the
# dialog in the build folder.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   dialog_check.sh <omzedit> <demo folder> <artefact folder>
set -u
EDITOR=$1
DEMO=$2
OUT=$3
. "$(dirname "$0")/window_steps.sh"
setup "dialog check" "$DEMO"

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; OUT=$4
. "$5"
PROBE=$WORK/probe.txt
: > "$WORK/nothing"
starteditor "$WORK/editor.txt" --layout --size 1280x800 --probe "$PROBE" "$WORK/demo/demo.xml"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.5
# Save As, New folder "takes": entered with the name demo.xml kept; Save.
step key ctrl+shift+s
clickon "dialog:new folder"
rect "dialog:make folder" > /dev/null # its name field has the keyboard
step type takes
step key Return
command -v import >/dev/null 2>&1 && import -window root "$OUT/dialog_check.png"
clickon dialog:choose
DOC=$WORK/demo/takes/demo.xml
waitsave "$WORK/nothing"
# Save As a path through folders not there yet.
step key ctrl+shift+s
clickon dialog:name
# Held, not tapped: a tapped Ctrl+A does not select the field's text.
step keydown ctrl
step key a
step keyup ctrl
step type "../later/today/second.xml"
step key Return
DOC=$WORK/demo/later/today/second.xml
waitsave "$WORK/nothing"
# Open: up twice to the demo's folder, select the folder takes, Open enters
# it; then the document there.
step key ctrl+o
clickon dialog:up
step click 1 # (the pointer is there already: moving it there is no input)
clickon "dialog:entry:takes/"
clickon dialog:choose
clickon "dialog:entry:demo.xml"
clickon dialog:choose
i=0
while [ $i -lt 100 ] && ! xdotool search --name '^omzedit - demo.xml' >/dev/null 2>&1; do i=$((i + 1)); sleep 0.1; done
head -n 1 "$WORK/state/omzkernel/recent-documents.txt" > "$WORK/after-open.txt"
# File > Open recent > second.xml.
clickon menu:File
clickon "menu:Open recent"
clickon "recent:second.xml"
i=0
while [ $i -lt 100 ] && ! xdotool search --name '^omzedit - second.xml' >/dev/null 2>&1; do i=$((i + 1)); sleep 0.1; done
xdotool getwindowname "$WIN" > "$WORK/title.txt"
quit
INNER
mkdir -p "$OUT"
rm -f "$OUT/dialog_check.png"
SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$OUT" "$(dirname "$0")/window_steps.sh"
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }

D=$WORK/demo
[ -d "$D/takes" ] || { echo "FAIL: New folder made no folder takes"; exit 1; }
grep -q '<OmzDemo' "$D/takes/demo.xml" 2>/dev/null ||
    { echo "FAIL: Save As did not save demo.xml into the new folder (the typed name was not kept)"; exit 1; }
grep -q '<OmzDemo' "$D/later/today/second.xml" 2>/dev/null ||
    { echo "FAIL: Save As into folders not there did not make them and save"; exit 1; }
[ "$(cat "$WORK/after-open.txt")" = "$D/takes/demo.xml" ] ||
    { echo "FAIL: Open with the folder selected did not lead to takes/demo.xml (recent: $(cat "$WORK/after-open.txt"))"; exit 1; }
grep -q '^omzedit - second.xml' "$WORK/title.txt" ||
    { echo "FAIL: File > Open recent did not open second.xml (title: $(cat "$WORK/title.txt"))"; exit 1; }
printf '%s\n' "$D/later/today/second.xml" "$D/takes/demo.xml" "$D/demo.xml" > "$WORK/expected.txt"
head -n 3 "$WORK/state/omzkernel/recent-documents.txt" | cmp -s - "$WORK/expected.txt" ||
    { echo "FAIL: the recent documents are not newest first:"; cat "$WORK/state/omzkernel/recent-documents.txt"; exit 1; }
echo "ok  : New folder, Save into it, Save into new folders, Open into a selected folder, Open recent"
