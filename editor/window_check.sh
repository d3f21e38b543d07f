#!/bin/sh
# Drives the editor in a real window on a virtual X display with synthetic
# input: opens a copy of the bundled demo at beat 80, selects the "logo"
# layer, drags its centre on the preview, sets keys with K, undoes, saves,
# redoes, saves again, enters the value shown into a field, plays and pauses with Space after "|<" and Home,
# exports the page for the browser and quits. Then checks both saved files
# for the keys at beat 80, that Space played and paused, the glyphs the
# interface can show, the page, and that the rendered picture changed where
# the logo is. Keeps a picture of the whole editor window in the build folder.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   window_check.sh <omzedit> <omzplay> <demo folder> <artefact folder>
set -u
EDITOR=$1
PLAYER=$2
DEMO=$3
OUT=$4
. "$(dirname "$0")/window_steps.sh"
setup "editor window check" "$DEMO"
# EDITOR_ASAN is for the editor only: omzplay keeps leak detection.
BEAT=80

# The part that runs inside the virtual display.
cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; BEAT=$3; OUT=$4; EDITOR_ASAN=$5; WEB=$7
. "$6"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
ASAN_OPTIONS=$EDITOR_ASAN "$EDITOR" --layout --size 1280x800 --beat $BEAT --probe "$PROBE" --stats \
    --screenshot "$OUT/editor_window.bmp" "$DOC" > "$WORK/editor.txt" 2>&1 &
PID=$!
WIN=$(editorwindow) || exit 1
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.5
clickon layer:logo
set -- $(rect preview)
# Press at the middle of the preview, move 80 x 40 surface pixels right and
# down, release: the drag moves the centre by that much.
PX=$(($1 + $3 / 2)); PY=$(($2 + $4 / 2))
DX=$((80 * $3 / 512)); DY=$((40 * $4 / 256))
drag $PX $PY $((PX + DX)) $((PY + DY))
# Keys on every animated property at this beat, then undo them and save.
step key k
step key ctrl+z
cp "$DOC" "$WORK/before-save.xml"
step key ctrl+s
waitsave "$WORK/before-save.xml"
cp "$DOC" "$WORK/undone.xml"
step key ctrl+shift+z
step key ctrl+s
waitsave "$WORK/undone.xml"
# Quick taps, pressed and released before the next frame as a fast typist
# or a slow frame makes them: a rename typed over the selected name and
# confirmed with Enter.
clickon layer:plasma
step key F2
xdotool key ctrl+a
xdotool type "fast plasma"
step key Return
cp "$DOC" "$WORK/before-rename.xml"
step key ctrl+s
waitsave "$WORK/before-rename.xml"
# Four rows a beat; M names a marker at the beat; three rows on, K keys the
# logo at .75; Ctrl+, jumps back onto the marker.
cp "$DOC" "$WORK/renamed.xml"
clickon layer:logo
set -- $(rect rows) # the combo's box is left of its label
step mousemove $(($1 + 10)) $(($2 + $4 / 2))
step click 1
clickon rows:4
step key m
step type drop
step key Return
step key Right Right Right
step key k
step key ctrl+comma
echo "marker $(rect marker:drop)" > "$WORK/jump.txt"
echo "playhead $(rect playhead)" >> "$WORK/jump.txt"
# One row on (no key there), the value Center X shows entered as it stands
# (Ctrl+click turns the field into text holding it, Enter confirms it): a
# key. A click on Center Y that moves nothing: none.
step key Right
set -- $(centre "$(rect "value:Center X")")
step mousemove $1 $2
step keydown ctrl
step click 1
step keyup ctrl
step key Return
clickon "value:Center Y"
step key ctrl+s
waitsave "$WORK/renamed.xml"
# The editor's keys act the same whatever button was clicked last: after
# the "|<" button and the Home key (which would also take the widgets'
# keyboard focus to the panel's first button), Space plays (the frame rate
# shows) and Space again pauses where playing got to, rather than pressing
# "|<" again.
clickon home
step key Home
echo "home $(rect playhead)" > "$WORK/space.txt"
step key space
sleep 1.5
echo "fps $(rect fps)" >> "$WORK/space.txt"
step key space
step mousemove 5 5
echo "paused $(rect playhead)" >> "$WORK/space.txt"
echo "font $(rect font:glyphs)" >> "$WORK/space.txt"
# File > Export for the browser...: the chooser offers demo.html beside the
# document; the player writes it in the background.
if [ "$WEB" = 1 ]; then
    clickon menu:File
    clickon "menu:Export for the browser"
    clickon dialog:choose
    i=0
    while [ $i -lt 1200 ] && { [ ! -s "$WORK/demo/demo.html" ] || pgrep -f -- "--export-web $WORK" >/dev/null; }; do
        i=$((i + 1)); sleep 0.1
    done
    step mousemove 5 5
fi
quit
INNER
mkdir -p "$OUT"
rm -f "$OUT/editor_window.bmp"
# The page for the browser needs the browser build (scripts/build-web).
WEB=0
[ -s "${OMZ_WEB_RUNTIME_DIR:-$(dirname "$0")/../build/web}/omzweb.js" ] && WEB=1
SDL_AUDIODRIVER=dummy timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" $BEAT "$OUT" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh" $WEB
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }
if command -v convert >/dev/null 2>&1 && [ -s "$OUT/editor_window.bmp" ]; then
    convert "$OUT/editor_window.bmp" "$OUT/editor_window.png" && rm -f "$OUT/editor_window.bmp"
fi
ls "$OUT"/editor_window.* >/dev/null 2>&1 || { echo "FAIL: no picture of the editor window"; exit 1; }

DOC_SAVED=$WORK/demo/demo.xml
haskey() { track "$1" "$2" | grep -q "<key frame=\"$BEAT\" "; }
for p in 2 3; do
    if haskey "$DEMO/demo.xml" $p; then echo "FAIL: the original already has a key at $BEAT"; exit 1; fi
    haskey "$WORK/undone.xml" $p || { echo "FAIL: the drag left no key of Prop$p at beat $BEAT"; exit 1; }
    haskey "$WORK/demo/demo.xml" $p || { echo "FAIL: Prop$p lost its key at beat $BEAT"; exit 1; }
done
# K keyed the angle too; undone in the first save, redone in the second.
haskey "$WORK/undone.xml" 18 && { echo "FAIL: undo left the key K set"; exit 1; }
haskey "$WORK/demo/demo.xml" 18 || { echo "FAIL: redo did not bring back the key K set"; exit 1; }
grep -q 'defaultValue="fast plasma"' "$WORK/demo/demo.xml" || { echo "FAIL: Ctrl+A, typing and Enter did not rename the layer"; exit 1; }
# The marker and the key between beats, and the jump back onto the marker.
grep -q "<Marker beat=\"$BEAT\" name=\"drop\"/>" "$DOC_SAVED" || { echo "FAIL: M did not save a marker \"drop\" at $BEAT"; exit 1; }
grep -q "rowsPerBeat=\"4\"" "$DOC_SAVED" || { echo "FAIL: the grid of 4 rows a beat was not saved"; exit 1; }
track "$DOC_SAVED" 2 | grep -q "<key frame=\"$BEAT.75\" " || { echo "FAIL: K three rows on did not key frame=\"$BEAT.75\""; exit 1; }
for p in 2 3; do
    track "$DEMO/demo.xml" $p | grep -q "<key frame=\"$BEAT.25\" " && { echo "FAIL: the original already has a key at $BEAT.25"; exit 1; }
done
track "$DOC_SAVED" 2 | grep -q "<key frame=\"$BEAT.25\" " ||
    { echo "FAIL: the value shown, entered into Center X with Enter, made no key at $BEAT.25"; exit 1; }
track "$DOC_SAVED" 3 | grep -q "<key frame=\"$BEAT.25\" " &&
    { echo "FAIL: a click on Center Y that moved nothing keyed it at $BEAT.25"; exit 1; }
MX=$(awk '/^marker/ { print int($2) }' "$WORK/jump.txt"); HX=$(awk '/^playhead/ { print int($2) }' "$WORK/jump.txt")
[ "$MX" = "$HX" ] || { echo "FAIL: Ctrl+, left the playhead at x $HX, the marker is at x $MX"; exit 1; }
# Space after "|<" and Home: played from beat 0 and paused on the way.
H0=$(awk '/^home/ { print int($2) }' "$WORK/space.txt"); H1=$(awk '/^paused/ { print int($2) }' "$WORK/space.txt")
grep -q '^fps [0-9]' "$WORK/space.txt" || { echo "FAIL: Space after |< and Home did not play (no frame rate shown)"; exit 1; }
[ "$H1" -gt $((H0 + 10)) ] || { echo "FAIL: Space after |< and Home went back to x $H1 (beat 0 is at x $H0)"; exit 1; }
echo "keys: Space after |< and Home played and paused at x $H1 (beat 0 at x $H0)"
# Text outside ASCII: the glyphs of the fonts the system has.
set -- $(awk '/^font/ { print $2, $3, $4, $5 }' "$WORK/space.txt")
if [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] && { [ "$1" != 1 ] || [ "$2" != 1 ]; }; then
    echo "FAIL: DejaVu Sans is installed, yet the em dash or Cyrillic cannot be shown ($*)"; exit 1
fi
if [ -n "$(fc-list ':charset=7d42 3042' file 2>/dev/null)" ] && { [ "$3" != 1 ] || [ "$4" != 1 ]; }; then
    echo "FAIL: a CJK font is installed, yet kanji or kana cannot be shown ($*)"; exit 1
fi
echo "font: em dash, Cyrillic, kanji, kana shown: $*"
if [ $WEB = 1 ]; then
    tail -c 8 "$WORK/demo/demo.html" 2>/dev/null | grep -q '</html>' ||
        { echo "FAIL: File > Export for the browser... wrote no whole page beside the document"; exit 1; }
    echo "web : File > Export for the browser... wrote demo.html ($(stat -c %s "$WORK/demo/demo.html") bytes)"
else
    echo "web : no browser build (scripts/build-web): File > Export for the browser... not tried"
fi
echo "grid: marker \"drop\" at $BEAT, key at $BEAT.75 saved, Ctrl+, went back to the marker (x $MX)"
echo "type: the value shown entered into Center X keyed it at $BEAT.25; a click on Center Y did not"
echo "keys: Center X/Y keyed at beat $BEAT by the drag; K's keys undone and redone"
echo "      Center X: $(track "$WORK/demo/demo.xml" 2 | grep -o "<key frame=\"$BEAT\" [^>]*>")"

# The picture at that beat, before and after, as the player renders it.
FPS=2.3 # 138 BPM / 60: frame n is beat n
"$PLAYER" --render "$WORK/before" --from $BEAT --to $((BEAT + 1)) --fps $FPS "$DEMO/demo.xml" > /dev/null 2>&1
"$PLAYER" --render "$WORK/after" --from $BEAT --to $((BEAT + 1)) --fps $FPS "$WORK/demo/demo.xml" > /dev/null 2>&1
A=$(ls "$WORK/before" | head -n 1); B=$(ls "$WORK/after" | head -n 1)
if [ -z "$A" ] || [ -z "$B" ]; then echo "FAIL: omzplay rendered nothing"; exit 1; fi
if ! command -v compare >/dev/null 2>&1; then
    cmp -s "$WORK/before/$A" "$WORK/after/$B" && { echo "FAIL: the picture did not change"; exit 1; }
    echo "ok  : the editor set, undid and redid keys and saved them (picture changed)"
    exit 0
fi
# Pixels that differ around the logo's new centre (about 313, 168).
convert "$WORK/before/$A" -crop 200x140+213+98 +repage "$WORK/a.png"
convert "$WORK/after/$B" -crop 200x140+213+98 +repage "$WORK/b.png"
NEAR=$(compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1)
echo "picture: $NEAR pixels changed around the logo's new centre"
if [ "${NEAR%.*}" -lt 200 ]; then echo "FAIL: the picture did not change where the logo went"; exit 1; fi
echo "ok  : the editor set, undid and redid keys by mouse and keys, and saved them"
