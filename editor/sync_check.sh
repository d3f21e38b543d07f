#!/bin/sh
# The editor's sync server driven by a demo of our own and by xdotool on a
# virtual X display (checks/SyncCheck.cpp says what is checked).
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   sync_check.sh <omzedit> <omzedit_sync_check>
set -u
for tool in xvfb-run Xvfb xdotool; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is not installed: sync check skipped"
        exit 77
    fi
done
WORK=$(mktemp -d /tmp/editorcheck.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_STATE_HOME="$WORK/state"
export OMZEDIT_FILE_CHOOSER=own
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# A port of its own, so that checks running side by side do not meet.
PORT=$((20000 + $$ % 20000 * 2))
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" "$2" "$1" "$WORK" $PORT
STATUS=$?
[ $STATUS -eq 0 ] || { echo "--- the editor's output:"; cat "$WORK/editor.txt" 2>/dev/null; }
exit $STATUS
