#!/bin/sh
# The music under the timeline is drawn where the music is loud, at two
# zooms: a copy of the bundled demo plays a WAV made by sox (4 s of silence,
# 4 s of a loud tone, 4 s of silence, no dither) at 120 BPM; the editor is shown the
# default zoom, then zoomed in with Ctrl+wheel. In each screenshot the
# waveform's columns (its rectangle and the beats it shows come from the
# probe file) must be lit where the decoded samples of that column are loud
# and dark where they are silent. A drag on the ruler must ask for a slice
# of music at each move, a paused step for one. Keeps the pictures in the
# build folder.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
#   wave_check.sh <omzedit> <demo folder> <artefact folder>
set -u
EDITOR=$1
DEMO=$2
OUT=$3
. "$(dirname "$0")/window_steps.sh"
command -v sox >/dev/null 2>&1 || { echo "sox is not installed: wave check skipped"; exit 77; }
setup "wave check" "$DEMO"
sox -D -n -r 44100 -c 2 -b 16 "$WORK/silence.wav" trim 0 4 &&
    sox -D -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 4 sine 440 vol 0.5 &&
    sox -D "$WORK/silence.wav" "$WORK/tone.wav" "$WORK/silence.wav" "$WORK/demo/wave.wav" || exit 1
sed -i 's#defaultValue="music.ogg"#defaultValue="wave.wav"#; s#<Prop15 bAnimable="0" bInterpolate="0" defaultValue="138"/>#<Prop15 bAnimable="0" bInterpolate="0" defaultValue="120"/>#' \
    "$WORK/demo/demo.xml"
grep -q 'defaultValue="120"' "$WORK/demo/demo.xml" || { echo "FAIL: the demo's tempo was not found"; exit 1; }
# The loudest sample of each 1/44100 s, mono, in full scale.
sox "$WORK/demo/wave.wav" -t dat -c 1 "$WORK/samples.dat" || exit 1

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; WHEEL=$4; SHOT=$5
. "$6"
PROBE=$WORK/probe-$WHEEL.txt
DOC=$WORK/demo/demo.xml
ASAN_OPTIONS=$EDITOR_ASAN "$EDITOR" --layout --size 1280x800 --probe "$PROBE" --screenshot "$SHOT" "$DOC" \
    > "$WORK/editor.txt" 2>&1 &
PID=$!
WIN=$(editorwindow) || exit 1
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
rect music:ready > /dev/null
set -- $(rect music:wave)
step mousemove $(($1 + 1)) $(($2 + $4 / 2))
n=0
while [ $n -lt "$WHEEL" ]; do
    step keydown ctrl
    step click 4
    step keyup ctrl
    n=$((n + 1))
done
if [ "$WHEEL" -eq 0 ]; then
    # Scrubbing on the ruler asks for a slice at each move; a paused step
    # for one more.
    slices() { grep '^music:slices ' "$PROBE" | tail -n 1 | cut -d' ' -f2; }
    S0=$(slices)
    set -- $(rect ruler)
    Y=$(($2 + $4 / 2))
    drag $(($1 + 20)) $Y $(($1 + 220)) $Y
    S1=$(slices)
    step key Right
    S2=$(slices)
    echo "slices: $S0 $S1 $S2"
fi
step mousemove 5 5
quit
grep '^music:' "$PROBE" | tail -n 3
INNER
mkdir -p "$OUT"
FAILED=0
for WHEEL in 0 3; do
    SHOT="$OUT/wave_check_$WHEEL.bmp"
    rm -f "$SHOT"
    SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" \
        sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" $WHEEL "$SHOT" "$(dirname "$0")/window_steps.sh" \
        > "$WORK/session.txt" 2>&1
    STATUS=$?
    [ $STATUS -eq 0 ] && [ -s "$SHOT" ] || {
        cat "$WORK/session.txt" "$WORK/editor.txt"
        grep '^music:' "$WORK/probe-$WHEEL.txt"
        echo "FAIL: the scripted session failed ($STATUS)"
        exit 1
    }
    PROBE=$WORK/probe-$WHEEL.txt
    set -- $(grep '^music:wave ' "$PROBE" | tail -n 1 | cut -d' ' -f2-)
    X=$1; Y=$2; W=$3; H=$4
    set -- $(grep '^music:view ' "$PROBE" | tail -n 1 | cut -d' ' -f2-)
    VIEW="$1 $2 $3 $4"
    # The lines of the current beat and of the music's end cross the strip.
    HEAD=$(grep '^playhead ' "$PROBE" | tail -n 1 | cut -d' ' -f2)
    END=$(grep '^ruler:end ' "$PROBE" | tail -n 1 | cut -d' ' -f2)
    HEAD=$((${HEAD:-0} - X)); END=$((${END:-0} - X))
    # Each column's mean brightness in the screenshot, 0 to 255.
    convert "$SHOT" -crop "${W}x${H}+${X}+${Y}" +repage -colorspace gray -scale "${W}x1!" -depth 8 txt:- |
        awk -F'[,:() ]+' '/^[0-9]/ { print $1, $4 }' > "$WORK/shown.txt"
    # Each column's loudest decoded sample: column = (t - beat 0) / (s per
    # beat) * (px per beat) - first beat * (px per beat).
    VERDICT=$(awk -v view="$VIEW" -v width="$W" -v head="$HEAD" -v end="$END" '
        BEGIN { split(view, v, " "); first = v[1] / 1e3; ppb = v[2] / 1e3; zero = v[3] / 1e6; spb = v[4] / 1e6 }
        FNR == NR { shown[$1] = $2; next }
        /^;/ { next }
        { c = int(((($1 - zero) / spb) - first) * ppb); a = $2 < 0 ? -$2 : $2; if (a > loud[c]) loud[c] = a }
        END {
            for (c = 1; c < width - 1; ++c) {
                if ((c >= end - 2 && c <= end + 2) || (c >= head - 2 && c <= head + 2))
                    continue;
                if (loud[c - 1] >= 0.25 && loud[c] >= 0.25 && loud[c + 1] >= 0.25) {
                    ++lit; if (shown[c] < 60) { ++bad; if (!first_bad) first_bad = "column " c " dark (" shown[c] ")" }
                } else if (loud[c - 1] == 0 && loud[c] == 0 && loud[c + 1] == 0) {
                    ++dark; if (shown[c] > 30) { ++bad; if (!first_bad) first_bad = "column " c " lit (" shown[c] ")" }
                }
            }
            ok = bad == 0 && lit >= 20 && dark >= 20
            printf "%s %d px/beat: %d loud columns lit, %d silent ones dark, %d wrong%s\n", ok ? "ok  " : "FAIL",
                ppb, lit, dark, bad, bad ? ": first " first_bad : ""
        }' "$WORK/shown.txt" "$WORK/samples.dat")
    echo "$VERDICT"
    if [ $WHEEL -eq 0 ]; then
        set -- $(grep '^slices: ' "$WORK/session.txt")
        if [ $# -eq 4 ] && [ $(($3 - $2)) -ge 4 ] && [ $(($4 - $3)) -eq 1 ]; then
            echo "ok   scrubbing asked for $(($3 - $2)) slices in a drag of 4 moves, a step for 1"
        else
            echo "FAIL scrubbing and stepping: $(grep '^slices: ' "$WORK/session.txt") (before, after a drag, after a step)"
            FAILED=1
        fi
    fi
    case "$VERDICT" in FAIL*) FAILED=1 ;; esac
    convert "$SHOT" "${SHOT%.bmp}.png" && rm -f "$SHOT"
done
[ $FAILED -eq 0 ] || { echo "FAIL: the waveform is not where the music is loud"; exit 1; }
echo "ok  : the waveform is lit where the music is loud and dark where it is silent, at both zooms"
