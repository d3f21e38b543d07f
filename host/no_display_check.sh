#!/bin/sh
# Starts a window program with no display at all (no X, no Wayland, no video
# driver chosen) and checks that it refuses at once: a non-zero status and
# one line of output that holds every expected word. NO_DISPLAY_ARG, when
# set, is given to the program as its one argument.
#   no_display_check.sh <program> <expected word>...
set -u
PROGRAM=$1
shift
OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER OMZ_SNIFFER= SDL_AUDIODRIVER=dummy \
    timeout 20 "$PROGRAM" ${NO_DISPLAY_ARG:+"$NO_DISPLAY_ARG"} 2>&1)
STATUS=$?
printf '%s\n' "$OUT"
if [ $STATUS -eq 0 ] || [ $STATUS -eq 124 ]; then
    echo "FAIL: status $STATUS (124: still running after 20 s)"
    exit 1
fi
LINES=$(printf '%s\n' "$OUT" | wc -l)
if [ "$LINES" -ne 1 ]; then
    echo "FAIL: $LINES lines of output, expected one"
    exit 1
fi
for WORD in "$@"; do
    case "$OUT" in
    *"$WORD"*) ;;
    *) echo "FAIL: the line does not say \"$WORD\""; exit 1 ;;
    esac
done
echo "ok  : refused with status $STATUS"
