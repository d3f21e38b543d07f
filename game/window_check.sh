#!/bin/sh
# Plays the Game program in a virtual X display under a script of timed key
# events and screenshots, then checks the screenshots against the frames.
# Exits 77 (skipped) when no virtual display can be had.
#   window_check.sh <Game> <GameWindowCheck> <source directory>
set -u
GAME=$1
CHECK=$2
SOURCE=$3
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb-run or Xvfb is not installed: window check skipped"
    exit 77
fi
WORK=$(mktemp -d /tmp/gamewindow.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cat > "$WORK/script.txt" <<SCRIPT
1.0 shot $WORK/title
5.6 shot $WORK/idle
6.0 down
6.5 shot $WORK/charging
6.8 up
7.4 shot $WORK/throwing
13.0 shot $WORK/result
13.3 quit
SCRIPT
# In sanitizer builds: the system's D-Bus library, which SDL starts, keeps
# one allocation to the end of the process; it is not the game's.
printf 'leak:libdbus-1.so\n' > "$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"
# The game reads its pictures from the working directory.
cd "$SOURCE" || exit 1
OMZ_GAME_SCRIPT="$WORK/script.txt" OMZ_SNIFFER= SDL_AUDIODRIVER=dummy \
    timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$GAME"
STATUS=$?
if [ $STATUS -ne 0 ]; then
    echo "FAIL: Game exited with status $STATUS"
    exit 1
fi
echo "ok  : Game ran its script and closed cleanly"
"$CHECK" "$WORK" "$SOURCE"
