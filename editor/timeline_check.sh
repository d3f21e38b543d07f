#!/bin/sh
# The timeline's rows in a real window on a virtual X display: a left click
# on the sky's keys at the playhead selects them (Delete then removes them);
# after the rows are scrolled with the scrollbar, no row is shown (or taken
# by the mouse) under the ruler and the music strip.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   timeline_check.sh <omzedit> <demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
setup "editor timeline check" "$DEMO"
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
# The sky's keys exactly under the playhead.
set -- $(rect row:sky)
Y=$(($2 + $4 / 2))
set -- $(rect playhead)
step mousemove $(printf '%.0f' "$1") $Y
step click 1
step key Delete
cp "$DOC" "$WORK/before.xml"
step key ctrl+s
waitsave "$WORK/before.xml"
cp "$DOC" "$WORK/deleted.xml"
# The rows' scrollbar, right of the ruler, dragged down.
set -- $(rect ruler)
SX=$(printf '%.0f' "$(echo "$1 + $3 + 15" | bc)")
SY=$(printf '%.0f' "$2")
drag $SX $((SY + 6)) $SX $((SY + 126))
sleep 0.5
step mousemove 10 10
cp "$PROBE" "$WORK/scrolled.txt"
set -- $(rect music:edge)
BOTTOM=$(printf '%.0f' "$(echo "$2 + 3" | bc)")
echo "$BOTTOM" > "$WORK/bottom.txt"
# The labels' column beside the strip, below the ruler.
set -- $(rect ruler)
TOP=$(printf '%.0f' "$(echo "$2 + 21" | bc)")
LEFT=$(printf '%.0f' "$(echo "$1 - 146" | bc)")
command -v import >/dev/null 2>&1 &&
    import -window root -crop "140x$((BOTTOM - 4 - TOP))+$LEFT+$TOP" +repage "$WORK/labels.png" 2>/dev/null
quit
INNER
SDL_AUDIODRIVER=dummy timeout 150 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" $BEAT "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh"
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }

# The click at the playhead took the sky's keys at the beat, and only them.
SKY_KEYS=$(sed -n '/<Layers>/,/<\/COmzLayerSprite>/p' "$DEMO/demo.xml" | grep -c "<key frame=\"$BEAT\"")
LEFT=$(sed -n '/<Layers>/,/<\/COmzLayerSprite>/p' "$WORK/deleted.xml" | grep -c "<key frame=\"$BEAT\"")
GONE=$(($(grep -c '<key ' "$DEMO/demo.xml") - $(grep -c '<key ' "$WORK/deleted.xml")))
[ "$SKY_KEYS" -ge 1 ] && [ "$LEFT" = 0 ] && [ "$GONE" = "$SKY_KEYS" ] ||
    { echo "FAIL: a click on the sky's $SKY_KEYS keys under the playhead then Delete removed $GONE keys ($LEFT left there)"; exit 1; }
echo "ok  : a click under the playhead took the sky's $SKY_KEYS keys at beat $BEAT"

# Scrolled: rows went up, none is shown under the strip.
BOTTOM=$(cat "$WORK/bottom.txt")
UNDER=$(awk -v b="$BOTTOM" '/^row:/ && $(NF - 2) < b { sub(/ [^ ]+ [^ ]+ [^ ]+ [^ ]+$/, ""); print }' "$WORK/scrolled.txt")
[ -z "$UNDER" ] || { echo "FAIL: rows shown under the ruler and music strip (which end at y $BOTTOM):" $UNDER; exit 1; }
if [ -f "$WORK/labels.png" ]; then
    # No label's text there: the column's brightest pixel stays dark.
    LIGHT=$(convert "$WORK/labels.png" -colorspace gray -format '%[fx:round(255 * maxima)]' info:)
    [ "$LIGHT" -lt 100 ] || { echo "FAIL: labels drawn beside the music strip (brightest grey $LIGHT)"; exit 1; }
fi
echo "ok  : scrolled, no row shown or probed under the strip"
