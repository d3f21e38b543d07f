#!/bin/sh
# The demo's own end in a real window on a virtual X display: E sets it at
# the current beat, a drag of its flag on the ruler moves it by whole beats,
# Shift+E clears it, Ctrl+Z brings it back; each saved and read from the
# file. Then File > Export release... offers the current beat for the
# screenshot, and the release's screenshot is the picture of that beat.
# Exits 77 (skipped) when Xvfb or xdotool is missing. With no-release
# (the sanitizer build, whose player makes no release) the release is left
# out.
#   end_check.sh <omzedit> <omzplay> <demo folder> [release|no-release]
set -u
EDITOR=$1
PLAYER=$2
DEMO=$3
RELEASE_PART=${4:-release}
. "$(dirname "$0")/window_steps.sh"
setup "editor end check" "$DEMO"
BEAT=40

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; BEAT=$3; EDITOR_ASAN=$4; RELEASE_PART=$6
. "$5"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat $BEAT --probe "$PROBE" "$DOC"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.5
# A click on a layer's name gives the editor the keyboard without moving
# the beat.
clickon layer:logo
save() {
    cp "$DOC" "$WORK/before-$1.xml"
    step key ctrl+s
    waitsave "$WORK/before-$1.xml"
    cp "$DOC" "$WORK/$1.xml"
}
step key e
save set
# The flag stands left of the line, in the ruler's top: taken there and
# dragged four beats on (the playhead's width is a beat's).
set -- $(rect ruler:demoend)
X=$1; Y=$(($2 + 5))
set -- $(rect playhead)
drag $((X - 3)) $Y $((X - 3 + 4 * $3)) $Y
save dragged
step key shift+e
save cleared
step key ctrl+z
save undone
# The release: the chooser, then the screenshot's beat, offered as the
# current one.
if [ "$RELEASE_PART" = no-release ]; then
    quit
    exit 0
fi
clickon menu:File
clickon "menu:Export release"
clickon dialog:choose
clickon shotexport
i=0
while [ $i -lt 1200 ] && { [ ! -s "$WORK/demo/demo-release.tar.gz" ] || pgrep -f -- "--export $WORK" >/dev/null; }; do
    i=$((i + 1)); sleep 0.1
done
quit
INNER
SDL_AUDIODRIVER=dummy timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" $BEAT "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh" "$RELEASE_PART"
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }

root() { head -n 1 "$WORK/$1.xml"; }
root set | grep -q " end=\"$BEAT\"" || { echo "FAIL: E did not set the end at beat $BEAT: $(root set)"; exit 1; }
root dragged | grep -q " end=\"$((BEAT + 4))\"" ||
    { echo "FAIL: the drag did not move the end four beats on: $(root dragged)"; exit 1; }
root cleared | grep -q ' end=' && { echo "FAIL: Shift+E did not clear the end: $(root cleared)"; exit 1; }
cmp -s "$DEMO/demo.xml" "$WORK/cleared.xml" || { echo "FAIL: cleared, the document is not as it was"; exit 1; }
cmp -s "$WORK/dragged.xml" "$WORK/undone.xml" || { echo "FAIL: Ctrl+Z did not bring the end back"; exit 1; }
echo "ok  : E set the end at $BEAT, the drag moved it to $((BEAT + 4)), Shift+E cleared it, Ctrl+Z undid that"

if [ "$RELEASE_PART" = no-release ]; then
    echo "ok  : the release is left out (a sanitizer build's player makes none)"
    exit 0
fi
RELEASE=$WORK/demo/demo-release
grep -q "long, with music" "$RELEASE/README.txt" 2>/dev/null || { echo "FAIL: no release was exported"; exit 1; }
grep -q "A real-time demo, 0:19 long" "$RELEASE/README.txt" ||
    { echo "FAIL: the README does not say the demo's length to its end: $(grep long "$RELEASE/README.txt")"; exit 1; }
# Frame n of a render at 2.3 frames a second (138 BPM / 60) is beat n.
"$PLAYER" --render "$WORK/shot" --from $BEAT --to $((BEAT + 1)) --fps 2.3 "$WORK/demo/demo.xml" > /dev/null 2>&1
if command -v compare >/dev/null 2>&1; then
    DIFF=$(compare -metric AE "$RELEASE/screenshot.png" "$WORK/shot/frame_0000$BEAT.png" null: 2>&1 | cut -d' ' -f1)
    [ "$DIFF" = 0 ] || { echo "FAIL: the screenshot is not the picture of beat $BEAT ($DIFF pixels differ)"; exit 1; }
    echo "ok  : Export release... took the current beat for the screenshot, README says 0:19"
else
    echo "ok  : Export release... wrote a release (ImageMagick missing: the screenshot is not compared)"
fi
