#!/bin/sh
# Drives the editor on a virtual X display and checks that its panels tile
# the window and stay put: dragging a key and a box in the timeline and a
# key in the curve view moves no panel; the splitters move the borders and
# the tiling holds; View > Reset layout gives the default tiling back; a
# window resize re-tiles it; the splitter positions are kept between runs.
# Also checks that keys copied in the timeline paste while another panel
# has the keyboard focus. Keeps a picture of the editor after the resize in
# the build folder.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   layout_check.sh <omzedit> <demo folder> <artefact folder>
set -u
EDITOR=$1
DEMO=$2
OUT=$3
. "$(dirname "$0")/window_steps.sh"
setup "editor layout check" "$DEMO"

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; OUT=$3; EDITOR_ASAN=$4
. "$5"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
BEAT=80
fail() { echo "FAIL: $*"; kill $PID 2>/dev/null; exit 1; }
panels() { grep '^panel:' "$PROBE" | sort; }
# tiled: the panels lie inside the window below the menu bar, overlap
# nowhere and cover it whole (their areas add up to the window's).
tiled() {
    set -- $(rect window)
    panels | awk -v W=$3 -v H=$4 '
        { n++; x[n] = $2; y[n] = $3; w[n] = $4; h[n] = $5; name[n] = $1
          if (n == 1 || $3 < top) top = $3 }
        END {
            if (n != 7) { print "expected 7 panels, found " n; exit 1 }
            if (top < 1 || top > 40) { print "the panels start at y " top; exit 1 }
            for (i = 1; i <= n; i++) {
                if (w[i] < 1 || h[i] < 1 || x[i] < 0 || y[i] < top || x[i] + w[i] > W || y[i] + h[i] > H) {
                    print name[i] " " x[i] " " y[i] " " w[i] " " h[i] " is not inside " W "x" H; exit 1 }
                area += w[i] * h[i]
                for (j = i + 1; j <= n; j++) {
                    ox = (x[i] + w[i] < x[j] + w[j] ? x[i] + w[i] : x[j] + w[j]) - (x[i] > x[j] ? x[i] : x[j])
                    oy = (y[i] + h[i] < y[j] + h[j] ? y[i] + h[i] : y[j] + h[j]) - (y[i] > y[j] ? y[i] : y[j])
                    if (ox > 0 && oy > 0) { print name[i] " overlaps " name[j]; exit 1 }
                }
            }
            if (area != W * (H - top)) { print "the panels cover " area " of " W * (H - top) " pixels"; exit 1 }
        }' || fail "the panels do not tile the window"
}
# unmoved WHAT: every panel is where it was at the start.
unmoved() { panels > "$WORK/now.txt"; cmp -s "$WORK/base.txt" "$WORK/now.txt" || { diff "$WORK/base.txt" "$WORK/now.txt"; fail "$1 moved a panel"; }; }
# beatx BEAT: the timeline's x of a beat, from the current beat's line.
beatx() { set -- $1 $(rect playhead); echo $(($2 + ($1 - BEAT) * $4)); }
field() { echo "$1" | cut -d' ' -f$2; }
# raisetimeline N: drags the timeline's top border N pixels up.
raisetimeline() {
    T=$(field "$(rect panel:Timeline)" 2)
    drag 640 $T 640 $((T - $1))
    set -- $1 $(rect panel:Timeline)
    [ $3 -eq $((T - $1)) ] || fail "the timeline's border went to $3, not $((T - $1))"
}

starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat $BEAT --probe "$PROBE" \
    --screenshot "$OUT/editor_resized.bmp" "$DOC"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
sleep 0.5
rect panel:Timeline > /dev/null
tiled
panels > "$WORK/base.txt"

# A key of the logo row (Center X and Zoom at beat 96) dragged to beat 98.
LOGO=$(rect row:logo)
LY=$(($(field "$LOGO" 2) + $(field "$LOGO" 4) / 2))
drag $(beatx 96) $LY $(beatx 98) $LY
unmoved "dragging a key"
# A box from the sky row at beat 83 to the logo row at beat 99.
SKY=$(rect row:sky)
SY=$(($(field "$SKY" 2) + $(field "$SKY" 4) / 2))
drag $(beatx 83) $SY $(beatx 99) $((LY + 2))
unmoved "a box selection"
# Copy them, go one beat on, give another panel the focus and paste.
step key ctrl+c
step key Right
set -- $(rect panel:Problems)
step mousemove $(($1 + $3 / 2)) $(($2 + $4 - 10))
step click 1
step key ctrl+v
# The Center X curve of the logo: its key at 98 dragged 30 pixels up.
clickon layer:logo
clickon "prop:Center X"
set -- $(rect curve) $(rect curverange)
echo "$4 $5 $6" > "$WORK/curve.txt" # height, low and high values
set -- $(rect curvekey:98)
drag $1 $2 $1 $(($2 - 30))
unmoved "dragging a curve key"

# The splitters: the timeline's top border 100 pixels up, the preview's
# left border 60 pixels right.
raisetimeline 100
set -- $(rect panel:Preview)
P=$1
drag $P $(($2 + $4 / 2)) $((P + 60)) $(($2 + $4 / 2))
set -- $(rect panel:Preview)
[ $1 -eq $((P + 60)) ] || fail "the preview's border went to $1, not $((P + 60))"
set -- $(rect panel:Layers)
[ $(($1 + $3)) -eq $((P + 60)) ] || fail "the layers panel does not reach the preview"
tiled
# View > Reset layout.
clickon menu:View
clickon "menu:Reset layout"
unmoved "Reset layout"

cp "$DOC" "$WORK/before-save.xml"
step key ctrl+s
waitsave "$WORK/before-save.xml"

# A smaller window: the panels tile it.
step windowsize "$WIN" 1000 640
i=0
while [ "$(rect window)" != "0 0 1000 640" ] && [ $i -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
[ "$(rect window)" = "0 0 1000 640" ] || fail "the window is $(rect window) after the resize"
tiled
quit

# Without --layout the splitters' places are kept: moved in one run, found
# in the next. Each run starts with no probe file: what a run left there
# is not the next one's.
rm -f "$PROBE"
starteditor "$WORK/editor2.txt" --size 1280x800 --probe "$PROBE" "$DOC"
raisetimeline 80
panels > "$WORK/moved.txt"
quit
rm -f "$PROBE"
starteditor "$WORK/editor3.txt" --size 1280x800 --probe "$PROBE" "$DOC"
rect panel:Timeline > /dev/null
panels > "$WORK/again.txt"
quit
cmp -s "$WORK/moved.txt" "$WORK/again.txt" || { diff "$WORK/moved.txt" "$WORK/again.txt"; fail "the layout was not kept"; }
INNER
mkdir -p "$OUT"
rm -f "$OUT/editor_resized.bmp" "$OUT/editor_resized.png"
SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$OUT" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh"
STATUS=$?
cat "$WORK/editor.txt"
if [ $STATUS -ne 0 ]; then
    for run in 2 3; do
        [ -s "$WORK/editor$run.txt" ] && { echo "run $run of the editor printed:"; cat "$WORK/editor$run.txt"; }
    done
    echo "FAIL: the scripted session failed ($STATUS)"
    exit 1
fi
echo "ok  : drags in the timeline and the curve view left every panel in place"
echo "ok  : splitters, Reset layout and a window resize keep the panels tiled; the layout is kept between runs"
if command -v convert >/dev/null 2>&1 && [ -s "$OUT/editor_resized.bmp" ]; then
    convert "$OUT/editor_resized.bmp" "$OUT/editor_resized.png" && rm -f "$OUT/editor_resized.bmp"
fi
ls "$OUT"/editor_resized.* >/dev/null 2>&1 || { echo "FAIL: no picture of the resized editor"; exit 1; }
[ -s "$WORK/state/omzkernel/omzedit-layout.txt" ] || { echo "FAIL: no layout file in the state folder"; exit 1; }

# What the drags and the paste did, as saved.
SAVED=$WORK/demo/demo.xml
track "$SAVED" 2 | grep -q '<key frame="96" ' && { echo "FAIL: Center X still has its key at beat 96"; exit 1; }
KEY=$(track "$SAVED" 2 | grep -o '<key frame="98" value="[^"]*"')
[ -n "$KEY" ] || { echo "FAIL: the key dragged to beat 98 is not there"; exit 1; }
# 30 pixels up on a curve whose height spans low .. high: 256 plus 30
# heights' worth of the range (the probe gives whole numbers: 2 of slack).
VALUE=$(echo "$KEY" | sed 's/.*value="//; s/"//')
set -- $(cat "$WORK/curve.txt")
awk -v v="$VALUE" -v h=$1 -v lo=$2 -v hi=$3 'BEGIN {
        want = 256 + 30 * (hi - lo) / h; d = v - want
        if (d < -2 || d > 2) { print "FAIL: the curve drag gave " v ", not about " want; exit 1 } }' || exit 1
echo "ok  : the key went from beat 96 to 98 and the curve drag moved it on the curve's scale: $KEY"
BEFORE=$(grep -o 'frame="81"' "$DEMO/demo.xml" | wc -l)
AFTER=$(grep -o 'frame="81"' "$SAVED" | wc -l)
[ "$AFTER" -gt "$BEFORE" ] || { echo "FAIL: Ctrl+V with the Problems panel focused pasted no key at beat 81"; exit 1; }
echo "ok  : Ctrl+V pasted the copied keys at beat 81 ($AFTER keys there) with another panel focused"
