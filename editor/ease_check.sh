#!/bin/sh
# Keys' own eases in a real window on a virtual X display: a right-click on
# the first layer's keys at the current beat opens their menu, Ease > Smooth
# gives them that ease, Shift+I the next one (Ramp), Ctrl+Z takes it back;
# each saved and compared with the document as it was.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   ease_check.sh <omzedit> <demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
setup "editor ease check" "$DEMO"
BEAT=64

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; BEAT=$3; EDITOR_ASAN=$4
. "$5"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat $BEAT --probe "$PROBE" "$DOC"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.5
clickon layer:sky
save() {
    cp "$DOC" "$WORK/before-$1.xml"
    step key ctrl+s
    waitsave "$WORK/before-$1.xml"
    cp "$DOC" "$WORK/$1.xml"
}
# The sky's row in the timeline, at the playhead: its keys at the beat.
set -- $(rect row:sky)
Y=$(($2 + $4 / 2))
set -- $(rect playhead)
step mousemove $(printf '%.0f' "$1") $Y
step click 3
clickon keymenu:Ease
clickon ease:Smooth
save smooth
step key shift+i
save ramp
step key ctrl+z
save undone
quit
INNER
SDL_AUDIODRIVER=dummy timeout 150 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" $BEAT "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh"
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }

# The sky's keys at the beat, and nothing else, took the ease.
SKY_KEYS=$(sed -n '/<Layers>/,/<\/COmzLayerSprite>/p' "$DEMO/demo.xml" | grep -c "<key frame=\"$BEAT\"")
EASED=$(grep -c "<key frame=\"$BEAT\" value=\"[^\"]*\" ease=\"smooth\"/>" "$WORK/smooth.xml")
[ "$EASED" -ge 1 ] && [ "$EASED" = "$SKY_KEYS" ] ||
    { echo "FAIL: $EASED keys took Smooth, not the sky's $SKY_KEYS at beat $BEAT"; grep ease "$WORK/smooth.xml"; exit 1; }
sed 's/ ease="smooth"//' "$WORK/smooth.xml" | cmp -s - "$DEMO/demo.xml" ||
    { echo "FAIL: giving the keys an ease changed more than their ease"; exit 1; }
sed 's/ ease="smooth"/ ease="ramp"/' "$WORK/smooth.xml" | cmp -s - "$WORK/ramp.xml" ||
    { echo "FAIL: Shift+I did not give the keys the next ease (ramp)"; grep ease "$WORK/ramp.xml"; exit 1; }
cmp -s "$WORK/smooth.xml" "$WORK/undone.xml" || { echo "FAIL: Ctrl+Z did not bring Smooth back"; exit 1; }
echo "ok  : the key menu gave the sky's $EASED keys at beat $BEAT Smooth, Shift+I Ramp, Ctrl+Z Smooth again"
