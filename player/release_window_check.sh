#!/bin/sh
# The release as a party's machine shows it, on a virtual X display of
# 1600 x 900: ./run fills the screen (its window is the screen's size), the
# 2:1 picture between black bars, no mouse cursor, and it quits within
# 200 ms of Escape; ./run --window plays in a window.
# Exits 77 (skipped) when no virtual display or xdotool can be had.
#   release_window_check.sh <omzplay> <cursor probe>
set -u
PLAYER=$1
PROBE=$2
for tool in xvfb-run Xvfb xdotool convert; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is not installed: release window check skipped"
        exit 77
    fi
done
if [ -z "${OMZ_RELEASE_XVFB:-}" ]; then
    OMZ_RELEASE_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x900x24" sh "$0" "$@"
fi
WORK=$(mktemp -d /tmp/releasewindow.XXXXXX)
PID=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; rm -rf "$WORK"' EXIT
export OMZ_SNIFFER= SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$WORK" || exit 1
fail() {
    echo "FAIL: $*"
    exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

"$PLAYER" --export "$WORK/rel" > export.txt 2>&1 || { cat export.txt; fail "the export failed"; }
xdotool mousemove 800 450
BEFORE=$("$PROBE") || fail "the cursor probe does not work"
[ "$BEFORE" -gt 0 ] || fail "the display shows no cursor even before the player starts"

# Full screen.
"$WORK/rel/run" --stats > run.txt 2>&1 &
PID=$!
for i in $(seq 300); do
    grep -q "first frame shown" run.txt && break
    sleep 0.1
done
grep "first frame shown" run.txt || { cat run.txt; fail "./run showed no frame"; }
W=$(xdotool search --name "^omzplay" | head -n 1)
[ -n "$W" ] || fail "no window"
sleep 1
SIZE=$(xdotool getwindowgeometry "$W" | sed -n 's/.*Geometry: //p')
[ "$SIZE" = "1600x900" ] || fail "the window is $SIZE, the screen 1600x900"
xdotool mousemove 700 400
CURSOR=$("$PROBE")
[ "$CURSOR" -eq 0 ] || fail "the cursor shows ($CURSOR pixels)"
import -window root screen.png
BARS=$(convert screen.png \( -clone 0 -crop 1600x50+0+0 \) \( -clone 0 -crop 1600x50+0+850 \) -delete 0 \
    -append -format '%[max]' info:)
PICTURE=$(convert screen.png -crop 1600x800+0+50 -format '%[max]' info:)
[ "$BARS" = "0" ] || fail "the bars above and below the picture are not black"
[ "$PICTURE" != "0" ] || fail "the picture is black"
# Timed from the key's arrival (xdotool returns once it is sent) to the
# end of the process; a player that does not quit is stopped after 3 s.
(sleep 3; kill $PID 2>/dev/null) &
GUARD=$!
xdotool key Escape
START=$(now_ms)
wait $PID
ELAPSED=$(($(now_ms) - START))
PID=""
kill $GUARD 2>/dev/null
echo "full screen: window $SIZE, cursor pixels $BEFORE before and $CURSOR over the player, quit $ELAPSED ms after Escape"
[ "$ELAPSED" -le 200 ] || fail "it took $ELAPSED ms to quit after Escape"
echo "ok  : ./run fills the screen between black bars, hides the cursor and quits at once on Escape"

# In a window. The window is looked for once the first frame is shown; a
# player that ended or never showed a frame has its output printed.
"$WORK/rel/run" --window --stats --quit-after 3 > window.txt 2>&1 &
PID=$!
W=""
for i in $(seq 300); do
    if grep -q "first frame shown" window.txt; then
        W=$(xdotool search --name "^omzplay" 2>/dev/null | head -n 1)
        [ -n "$W" ] && break
    fi
    kill -0 $PID 2>/dev/null || break
    sleep 0.1
done
if [ -z "$W" ]; then
    if kill -0 $PID 2>/dev/null; then
        echo "the player is still running ($(grep State /proc/$PID/status)); the display's named windows:"
        for w in $(xdotool search --name . 2>/dev/null | head -n 20); do
            echo "  $w $(xdotool getwindowname "$w" 2>&1)"
        done
    else
        wait $PID
        echo "the player ended with $?"
        PID=""
    fi
    cat window.txt
    fail "./run --window opened no window"
fi
SIZE=$(xdotool getwindowgeometry "$W" | sed -n 's/.*Geometry: //p')
wait $PID
STATUS=$?
PID=""
[ $STATUS -eq 0 ] || { cat window.txt; fail "./run --window exited with $STATUS"; }
[ "$SIZE" = "1024x512" ] || fail "./run --window gave a $SIZE window"
echo "ok  : ./run --window plays in a 1024x512 window"
