#!/bin/sh
# Keys from the music in a real window: on a copy of the bundled demo (a
# kick on every beat) at four rows a beat, the logo's Center X gets "Hits to
# keys" over the loop (beats 0 to 16), then "Follow the music" over it, then
# the follow is undone; "Hits to markers" adds the kicks as markers. Each
# saved document must hold what the action wrote: the hits' keys with their
# eases on the kicks' rows, the follow's keys as many as its dialog said,
# the hits' version again after the undo (byte for byte), the markers.
# The follow's attack and release are typed slow (300 and 2000 ms).
# Keeps a screenshot of the follow's dialog and preview in the build folder
# (hits_check.png).
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   hits_check.sh <omzedit> <demo folder> <artefact folder>
set -u
EDITOR=$1
DEMO=$2
OUT=$3
. "$(dirname "$0")/window_steps.sh"
setup "hits check" "$DEMO"
# Absolute: the editor works in the document's folder.
mkdir -p "$OUT" && OUT=$(cd "$OUT" && pwd) || exit 1

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3; SHOT=$4
. "$5"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
fail() { echo "FAIL: $*"; kill $PID 2>/dev/null; exit 1; }
save() {
    cp "$DOC" "$WORK/before.xml"
    step key ctrl+s
    waitsave "$WORK/before.xml"
    cp "$DOC" "$WORK/$1.xml"
}
starteditor "$WORK/editor.txt" --layout --size 1280x800 --probe "$PROBE" --screenshot "$SHOT" "$DOC"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
rect hits:count:low > /dev/null
set -- $(rect rows)
step mousemove $(($1 + 10)) $(($2 + $4 / 2))
step click 1
clickon rows:4
clickon layer:logo
clickon "prop:Center X"
clickon hits:keys
clickon hits:keys:write
save hits
clickon hits:follow
# A slow attack and release: a swell under the kicks, which few keys give.
typein() {
    set -- $(rect "$1") "$2"
    step mousemove $(($1 + 20)) $(($2 + $4 / 2))
    step click 1
    step key ctrl+a
    step type "$5"
    step key Return
}
typein follow:attack 300
typein follow:release 2000
set -- $(rect follow:counts)
echo "$1 $2" > "$WORK/follow-counts.txt"
clickon follow:apply
save follow
step key ctrl+z
save undone
clickon hits:markers
save markers
# The follow's dialog and its proposed curve, for the screenshot taken as
# the editor quits.
clickon hits:follow
step mousemove 5 5
quit
INNER
SDL_AUDIODRIVER=dummy timeout 150 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$OUT/hits_check.bmp" "$(dirname "$0")/window_steps.sh" \
    > "$WORK/session.txt" 2>&1
STATUS=$?
[ $STATUS -eq 0 ] || { cat "$WORK/session.txt" "$WORK/editor.txt"; echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }

# Center X's keys (Prop2 of the logo) of a saved document, one a line:
# "frame value ease".
keys() {
    logo "$WORK/$1.xml" | sed 's#.*<Prop2 #<Prop2 #; s#</Prop2>.*##' | grep -o '<key [^>]*>' |
        sed 's#<key frame="\([^"]*\)" value="\([^"]*\)"\( ease="\([^"]*\)"\)\{0,1\}/>#\1 \2 \4#'
}
inloop() { awk '$1 >= 0 && $1 <= 16'; }
outside() { awk '$1 > 16'; }
FAILED=0
check() { if ! eval "$1"; then echo "FAIL: $2"; FAILED=1; fi; }

keys hits > "$WORK/hits.txt"
# A kick on every beat: a key on each beat of the loop, back to rest two
# rows on (held there up to the next kick).
for b in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    check "grep -q '^$b [^ ]* linear\$' '$WORK/hits.txt'" "no hit key at beat $b: $(inloop < "$WORK/hits.txt" | tr '\n' ';')"
    check "grep -q '^$b.5 0 step\$' '$WORK/hits.txt'" "no rest key at beat $b.5"
done
keys follow > "$WORK/follow.txt"
set -- $(cat "$WORK/follow-counts.txt")
ROWS=$1; KEPT=$2
check "[ '$ROWS' -eq 65 ]" "the follow took $ROWS rows, not the 65 of beats 0 to 16"
check "[ \$(inloop < '$WORK/follow.txt' | wc -l) -eq '$KEPT' ]" "the follow wrote $(inloop < "$WORK/follow.txt" | wc -l) keys in the loop, its dialog said $KEPT"
check "[ '$KEPT' -lt '$ROWS' ]" "the follow kept every row ($KEPT of $ROWS)"
check "[ \$(inloop < '$WORK/follow.txt' | grep -c ' linear\$') -eq $((KEPT - 1)) ]" "the follow's keys are not linear"
# The keys after the loop stay as they were.
check "[ \"\$(keys hits | outside)\" = \"\$(keys follow | outside)\" ]" "the follow moved keys after the loop"
check "cmp -s '$WORK/hits.xml' '$WORK/undone.xml'" "undoing the follow did not give back the saved hits byte for byte"
MARKERS=$(grep -c '<Marker ' "$WORK/markers.xml")
check "[ '$MARKERS' -ge 16 ] && [ '$MARKERS' -le 17 ]" "$MARKERS markers for the 17 kicks of beats 0 to 16"
if [ -s "$OUT/hits_check.bmp" ]; then
    command -v convert >/dev/null 2>&1 &&
        convert "$OUT/hits_check.bmp" "$OUT/hits_check.png" && rm -f "$OUT/hits_check.bmp"
else
    echo "FAIL: no screenshot"
    FAILED=1
fi
[ $FAILED -eq 0 ] && echo "hits check: hits to keys, follow ($KEPT keys for $ROWS rows), undo and $MARKERS markers as saved"
exit $FAILED
