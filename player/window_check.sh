#!/bin/sh
# The player in real windows on a virtual X display:
#  1. the bundled demo for a few seconds: frames shown, a picture that is not
#     black;
#  2. started two beats before the end: it quits by itself at the end;
#  3. the same with --loop: it starts again instead;
#  4. paused and moved with the arrow keys to beat 80, where a white flash is
#     keyed: the window shows the flash.
# Exits 77 (skipped) when no virtual display can be had.
#   window_check.sh <omzplay>
set -u
PLAYER=$1
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb-run or Xvfb is not installed: window check skipped"
    exit 77
fi
WORK=$(mktemp -d /tmp/playerwindow.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# In sanitizer builds: the system's D-Bus library, which SDL starts, keeps
# one allocation to the end of the process; it is not the player's.
printf 'leak:libdbus-1.so\n' > "$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"
export OMZ_SNIFFER= SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# Started from elsewhere: the player finds its bundled demo by itself.
cd "$WORK" || exit 1

# Bytes of a BMP's picture (after its headers) that are not zero, and that
# are at least 0xF0.
lit() { tail -c +139 "$1" | tr -d '\000' | wc -c; }
bright() { tail -c +139 "$1" | tr -d '\000-\357' | wc -c; }

timeout 50 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$PLAYER" --quit-after 4 --screenshot "$WORK/shot.bmp" > "$WORK/out.txt" 2>&1
STATUS=$?
cat "$WORK/out.txt"
if [ $STATUS -ne 0 ]; then
    echo "FAIL: omzplay exited with status $STATUS"
    exit 1
fi
if [ ! -s "$WORK/shot.bmp" ]; then
    echo "FAIL: no screenshot of the window"
    exit 1
fi
FRAMES=$(sed -n 's/^omzplay: \([0-9]*\) frames shown.*/\1/p' "$WORK/out.txt")
if [ -z "$FRAMES" ] || [ "$FRAMES" -lt 30 ]; then
    echo "FAIL: too few frames shown (${FRAMES:-none})"
    exit 1
fi
SIZE=$(wc -c < "$WORK/shot.bmp")
LIT=$(lit "$WORK/shot.bmp")
echo "window: $FRAMES frames shown, $LIT of $SIZE picture bytes lit"
if [ "$LIT" -lt $((SIZE / 10)) ]; then
    echo "FAIL: the window shows an almost black picture"
    exit 1
fi
echo "ok  : omzplay opened its window and played the bundled demo"

# The end of the music (beat 136): quit without being asked.
timeout 40 xvfb-run -a -s "-screen 0 1280x800x24" "$PLAYER" --from 134 > "$WORK/end.txt" 2>&1
STATUS=$?
cat "$WORK/end.txt"
if [ $STATUS -ne 0 ] || ! grep -q "^omzplay: the end (beat 136" "$WORK/end.txt"; then
    echo "FAIL: omzplay did not quit at the end of the music (status $STATUS, 124: still running)"
    exit 1
fi
echo "ok  : omzplay quit at the end of the music"

timeout 40 xvfb-run -a -s "-screen 0 1280x800x24" "$PLAYER" --loop --from 135 --quit-after 5 \
    > "$WORK/loop.txt" 2>&1
STATUS=$?
cat "$WORK/loop.txt"
if [ $STATUS -ne 0 ] || ! grep -q "starting again at beat 135.00" "$WORK/loop.txt"; then
    echo "FAIL: omzplay --loop did not start again at the end (status $STATUS)"
    exit 1
fi
echo "ok  : omzplay --loop started again at the end"

# Paused at 79, one beat forward with the arrow key: the flash keyed at 80.
if ! command -v xdotool >/dev/null 2>&1; then
    echo "xdotool is not installed: paused-frame check skipped"
    exit 0
fi
cat > "$WORK/keys.sh" <<KEYS
"$PLAYER" --from 79 --quit-after 8 --screenshot "$WORK/paused.bmp" > "$WORK/paused.txt" 2>&1 &
PID=\$!
for i in \$(seq 1 50); do
    W=\$(xdotool search --name "^omzplay" 2>/dev/null | head -n 1)
    [ -n "\$W" ] && break
    sleep 0.2
done
xdotool windowfocus --sync "\$W"
xdotool key space
sleep 0.5
xdotool key Home
sleep 0.2
xdotool key Right
wait \$PID
KEYS
timeout 50 xvfb-run -a -s "-screen 0 1280x800x24" sh "$WORK/keys.sh"
STATUS=$?
cat "$WORK/paused.txt"
if [ $STATUS -ne 0 ] || [ ! -s "$WORK/paused.bmp" ]; then
    echo "FAIL: the paused-frame run failed (status $STATUS)"
    exit 1
fi
SIZE=$(wc -c < "$WORK/paused.bmp")
BRIGHT=$(bright "$WORK/paused.bmp")
echo "paused at beat 80: $BRIGHT of $SIZE picture bytes bright"
if [ "$BRIGHT" -lt $((SIZE / 2)) ]; then
    echo "FAIL: paused at beat 80, the window does not show the flash"
    exit 1
fi
echo "ok  : paused at beat 80, the window shows the flash"
