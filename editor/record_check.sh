#!/bin/sh
# Record mode with a controller, in a real window on a virtual X display:
# the logo's "Center X" is bound with Learn to an OSC fader (liblo's
# oscsend); paused, two moves of it key the value at the current row as one
# step; R arms record mode, and while the demo plays the fader rises;
# paused, the take is saved as keys with linear eases that rise with it
# over the beats played, within the property's range. Ctrl+Z twice gives
# the document back byte for byte, step by step. Then a malformed packet is
# ignored and counted. Exits 77 (skipped) when Xvfb, xdotool or oscsend is missing.
#   record_check.sh <omzedit> <demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
if ! command -v oscsend >/dev/null 2>&1; then
    echo "oscsend (liblo-tools) is not installed: editor record check skipped"
    exit 77
fi
setup "editor record check" "$DEMO"
# A port of its own, so that checks running side by side do not meet.
PORT=$((20000 + $$ % 20000))

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; PORT=$5
. "$4"
. "$6"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
cp "$DOC" "$WORK/original.xml"
starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat 40 --osc-port $PORT --stats --probe "$PROBE" "$DOC"
learnlogo
oscsend 127.0.0.1 $PORT /fader f 0.0
waitbound "osc /fader"
# Paused, the fader sets the value at the current row as typing would; a run
# of moves is one step.
oscsend 127.0.0.1 $PORT /fader f 0.25
sleep 0.3
oscsend 127.0.0.1 $PORT /fader f 0.5
sleep 0.5
step key ctrl+s
waitsave "$WORK/original.xml"
cp "$DOC" "$WORK/paused.xml"
# The fader rises for about three seconds, twenty moves a second.
rise() {
    n=0
    while [ $n -le 60 ]; do
        oscsend 127.0.0.1 $PORT /fader f "$(awk "BEGIN { print $n / 60 }")"
        n=$((n + 1))
        sleep 0.05
    done
    sleep 0.3
}
recordfor rise
cp "$DOC" "$WORK/before-take.xml"
step key ctrl+s
waitsave "$WORK/before-take.xml"
cp "$DOC" "$WORK/take.xml"
# Undone, the document as it was before the take, and before the fader.
for undo in 1 2; do
    step key ctrl+z
    cp "$DOC" "$WORK/before-undo.xml"
    step key ctrl+s
    waitsave "$WORK/before-undo.xml"
    cp "$DOC" "$WORK/undone$undo.xml"
done
# Bytes that are no OSC: ignored, counted, nothing breaks.
printf 'not osc at all' > "$WORK/garbage"
python3 -c "import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.sendto(open(sys.argv[1],'rb').read(), ('127.0.0.1', int(sys.argv[2])))" "$WORK/garbage" $PORT
sleep 0.5
quit
INNER
SDL_AUDIODRIVER=dummy timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh" $PORT \
    "$(dirname "$0")/record_steps.sh"
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the editor session failed ($STATUS)"; exit 1; }
[ -f "$WORK/take.xml" ] || { echo "FAIL: no take saved"; exit 1; }
grep -q '^omzedit controls 1$' "$WORK/demo/demo.xml.controls" ||
    { echo "FAIL: the binding was not kept beside the document"; exit 1; }
grep -q 'osc /fader' "$WORK/demo/demo.xml" && { echo "FAIL: the binding went into the demo"; exit 1; }
# The logo's Center X keys (Prop2), frame and value and ease, one a line.
DOC=$WORK/take.xml
track "$WORK/take.xml" 2 | grep -o '<key [^>]*>' |
    sed 's#.*frame="\([^"]*\)".*value="\([^"]*\)".*#\1 \2 &#' > "$WORK/keys.txt"
track "$WORK/original.xml" 2 | grep -o '<key [^>]*>' > "$WORK/keys-before.txt"
echo "keys of the logo's Center X after the take:"
cut -d' ' -f1-2 "$WORK/keys.txt" | tr '\n' ';'; echo
# Keys with a linear ease from beat 40 on, rising from about 0 to the top
# of the range, at most a few beats past the take (3 s at the demo's tempo).
LO=$(grep '^osc /fader' "$WORK/demo/demo.xml.controls" | cut -f4)
HI=$(grep '^osc /fader' "$WORK/demo/demo.xml.controls" | cut -f5)
echo "bound over the range $LO to $HI"
awk -v lo="$LO" -v hi="$HI" '
    /ease="linear"/ { n++; f = $1 + 0; v = $2 + 0
        if (f < 39.9) bad = bad " key before the take at " f
        if (n > 1 && v < last - 1e-3) bad = bad " falls at " f
        if (n == 1) first = v
        last = v; lastf = f }
    END {
        if (n < 3) bad = bad " only " n " linear keys"
        if (first > lo + 0.3 * (hi - lo)) bad = bad " starts at " first
        if (last < lo + 0.6 * (hi - lo) || last > hi + 1e-3) bad = bad " ends at " last " (beat " lastf ")"
        if (bad != "") { print "FAIL:" bad; exit 1 }
        print "take: " n " keys from " first " to " last ", last at beat " lastf
    }' "$WORK/keys.txt" || exit 1
track "$WORK/paused.xml" 2 | grep -q '<key frame="40" value="0.5"/>' ||
    { echo "FAIL: the fader moved while paused did not key its value at beat 40"; track "$WORK/paused.xml" 2; exit 1; }
cmp -s "$WORK/undone1.xml" "$WORK/paused.xml" ||
    { echo "FAIL: undoing the take does not give the document back byte for byte"; diff "$WORK/paused.xml" "$WORK/undone1.xml" | head -20; exit 1; }
cmp -s "$WORK/undone2.xml" "$WORK/original.xml" ||
    { echo "FAIL: the fader's run of moves is not one step undone byte for byte"; diff "$WORK/original.xml" "$WORK/undone2.xml" | head -20; exit 1; }
grep -q '1 controller messages ignored' "$WORK/editor.txt" ||
    { echo "FAIL: the malformed packet was not counted"; exit 1; }
echo "editor record check passed"
