#!/bin/sh
# Plays the bundled demo in a real window on a virtual X display for a few
# seconds, then checks that frames were shown and that the window's last
# picture is not black. Exits 77 (skipped) when no virtual display can be had.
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
# Started from elsewhere: the player finds its bundled demo by itself.
cd "$WORK" || exit 1
OMZ_SNIFFER= SDL_AUDIODRIVER=dummy timeout 50 xvfb-run -a -s "-screen 0 1280x800x24" \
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
# Bytes of the picture after the BMP headers that are not zero.
SIZE=$(wc -c < "$WORK/shot.bmp")
LIT=$(tail -c +139 "$WORK/shot.bmp" | tr -d '\000' | wc -c)
echo "window: $FRAMES frames shown, $LIT of $SIZE picture bytes lit"
if [ "$LIT" -lt $((SIZE / 10)) ]; then
    echo "FAIL: the window shows an almost black picture"
    exit 1
fi
echo "ok  : omzplay opened its window and played the bundled demo"
