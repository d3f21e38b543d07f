#!/bin/sh
# MIDI into the editor through a JACK server with its dummy driver (these
# machines have no sound card and no ALSA sequencer): jack_midiseq plays
# note 60 on and off, Learn binds it to the logo's "Center X", and record
# mode writes keys while playing: the take saved holds the note's off
# value (the range's bottom) and its on value (velocity 64 of 127) as keys
# with linear eases. Exits 77 (skipped) when Xvfb, xdotool, jackd or
# jack_midiseq is missing.
#   midi_check.sh <omzedit> <demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
for tool in jackd jack_midiseq jack_lsp; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool (jackd2) is not installed: editor MIDI check skipped"
        exit 77
    fi
done
setup "editor MIDI check" "$DEMO"
# A server of its own, so that checks running side by side do not meet.
export JACK_DEFAULT_SERVER=omzcheck$$
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 1024 > "$WORK/jackd.txt" 2>&1 &
JACKD=$!
SEQ=
trap 'kill $SEQ $JACKD 2>/dev/null; wait $JACKD 2>/dev/null; rm -rf "$WORK"' EXIT
i=0
while [ $i -lt 100 ] && ! jack_lsp >/dev/null 2>&1; do i=$((i + 1)); sleep 0.1; done
# Note 60, on for half of each second.
jack_midiseq seq 48000 0 60 24000 > "$WORK/seq.txt" 2>&1 &
SEQ=$!
i=0
while [ $i -lt 100 ] && ! jack_lsp 2>/dev/null | grep -q '^seq:out$'; do i=$((i + 1)); sleep 0.1; done
if ! kill -0 $JACKD 2>/dev/null; then
    # A machine where no JACK server can run at all (no shared memory).
    cat "$WORK/jackd.txt"
    echo "the JACK server does not start here: editor MIDI check skipped"
    exit 77
fi
jack_lsp 2>/dev/null | grep -q '^seq:out$' || { echo "FAIL: the JACK server's MIDI player did not start"; cat "$WORK/jackd.txt" "$WORK/seq.txt"; exit 1; }

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; SEQ=$6
. "$4"
. "$5"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat 40 --osc-port 0 --stats --probe "$PROBE" "$DOC"
learnlogo
waitbound "midi note 1 60"
recordfor sleep 4
# Paused, the notes would go on setting the value: the player stops first.
kill $SEQ
sleep 0.3
cp "$DOC" "$WORK/before-take.xml"
step key ctrl+s
waitsave "$WORK/before-take.xml"
cp "$DOC" "$WORK/take.xml"
quit
INNER
SDL_AUDIODRIVER=dummy timeout 200 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh" \
    "$(dirname "$0")/record_steps.sh" $SEQ
STATUS=$?
cat "$WORK/editor.txt"
[ $STATUS -eq 0 ] || { echo "FAIL: the editor session failed ($STATUS)"; exit 1; }
grep -q '^midi note 1 60	logo	2	' "$WORK/demo/demo.xml.controls" ||
    { echo "FAIL: Learn did not bind the note"; cat "$WORK/demo/demo.xml.controls"; exit 1; }
LO=$(grep '^midi note 1 60' "$WORK/demo/demo.xml.controls" | cut -f4)
HI=$(grep '^midi note 1 60' "$WORK/demo/demo.xml.controls" | cut -f5)
track "$WORK/take.xml" 2 | grep -o '<key [^>]*ease="linear"[^>]*>' |
    sed 's#.*frame="\([^"]*\)".*value="\([^"]*\)".*#\1 \2#' > "$WORK/keys.txt"
echo "keys of the take: $(tr '\n' ';' < "$WORK/keys.txt")"
awk -v lo="$LO" -v hi="$HI" '
    { v = $2 + 0; on = lo + (hi - lo) * 64 / 127
      if (v == lo) offs++; else if (v > on - 1e-3 * (hi - lo) && v < on + 1e-3 * (hi - lo)) ons++; else other++ }
    END {
        if (offs < 1 || ons < 1 || other > 0) { print "FAIL: " offs + 0 " keys off, " ons + 0 " on, " other + 0 " other"; exit 1 }
        print "take: " offs " keys at the note off, " ons " at the note on"
    }' "$WORK/keys.txt" || exit 1
echo "editor MIDI check passed"
