#!/bin/sh
# The editor's sync server driven by a demo of our own and by xdotool on a
# virtual X display (checks/SyncCheck.cpp says what is checked).
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   sync_check.sh <omzedit> <omzedit_sync_check> <demo folder>
set -u
. "$(dirname "$0")/window_steps.sh"
setup "sync check" "$3"
export SDL_AUDIODRIVER=dummy
# A port of its own, so that checks running side by side do not meet.
PORT=$((20000 + $$ % 20000 * 2))
ASAN_OPTIONS="$EDITOR_ASAN" timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" "$2" "$1" "$WORK" $PORT
STATUS=$?
[ $STATUS -eq 0 ] || { echo "--- the editor's output:"; cat "$WORK/editor.txt" 2>/dev/null; }
exit $STATUS
