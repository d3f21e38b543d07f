#!/bin/sh
# The status message at the right of the menu bar in a real window on a
# virtual X display: a message longer than the room left ("opened" and a
# long document name) is cut with an ellipsis before the window's edge, and
# the whole message shows in a tooltip when the mouse rests on it.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   status_check.sh <omzedit> <demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
setup "editor status check" "$DEMO"
LONG=a-document-whose-name-is-far-too-long-for-the-menu-bar-of-a-small-window.xml
mv "$WORK/demo/demo.xml" "$WORK/demo/$LONG"

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; LONG=$5
. "$4"
PROBE=$WORK/probe.txt
fail() { echo "FAIL: $*"; kill $PID 2>/dev/null; exit 1; }
starteditor "$WORK/editor.txt" --layout --size 900x600 --probe "$PROBE" "$WORK/demo/$LONG"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
set -- $(rect status:cut)
[ $(($1 + $3)) -le 900 ] || fail "the status ends at x $(($1 + $3)), past the window's edge (900)"
echo "ok  : the status \"opened $LONG\" is cut to $3 pixels, ending at x $(($1 + $3)) of 900"
grep -q '^status:whole ' "$PROBE" && fail "the whole message shows before the mouse is on it"
# At once: the message goes stale (and is cleared) after a few seconds.
step mousemove --window "$WIN" $(centre "$1 $2 $3 $4")
set -- $(rect status:whole)
[ "$3" -gt 0 ] || fail "the tooltip is empty"
[ $(($1 + $3)) -le 900 ] || fail "the tooltip ends at x $(($1 + $3)), past the window's edge (900)"
echo "ok  : on hover the tooltip shows the whole message, wrapped within the window ($3x$4 pixels)"
quit
INNER
SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh" "$LONG"
STATUS=$?
[ $STATUS -eq 0 ] || { cat "$WORK/editor.txt"; echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }
