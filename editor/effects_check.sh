#!/bin/sh
# Effects of a demo's own, live in a real window on a virtual X display: the
# effects demo opens in the editor, which asks before running its code; "Run"
# builds it (a fresh build cache) and the preview shows it. Then an effect
# file is rewritten as a maker saves it: a new constant changes the preview
# within seconds (the time from the save to the new picture is printed, for
# the first build of a new text, a second one, and a text built before,
# which the cache serves); a file that does not compile puts the compiler's
# line (file:line:column) in the Problems panel while the preview keeps the
# last good picture; the file fixed brings a new picture.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or the C++ compiler is
# missing.
#   effects_check.sh <omzedit> <effects demo folder>
set -u
EDITOR=$1
DEMO=$2
. "$(dirname "$0")/window_steps.sh"
for tool in import compare convert bc g++; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is not installed: editor effects check skipped"
        exit 77
    fi
done
setup "editor effects check" "$DEMO"
# A cache and a trust store of the check's own: nothing built or allowed yet.
export XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"

cat > "$WORK/drive.sh" <<'INNER'
set -u
WORK=$1; EDITOR=$2; EDITOR_ASAN=$3
. "$4"
PROBE=$WORK/probe.txt
DOC=$WORK/demo/demo.xml
SOURCE=$WORK/demo/effects/rings.cpp
fail() { echo "FAIL: $*"; kill $PID 2>/dev/null; exit 1; }
now() { date +%s.%N; }
# shot FILE: the preview's picture now.
shot() {
    set -- "$1" $(rect preview)
    import -window root -crop "$4x$5+$2+$3" +repage "$1" 2>/dev/null
}
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
# built: BUILT gets the editor's own measure of the last save, from the
# file's time to the frame that shows the new code, once it has one for
# this save.
built() {
    i=0
    while [ $i -lt 100 ]; do
        b=$(grep '^effectbuilt:' "$PROBE" | tail -n 1 | cut -d' ' -f2,3)
        if [ -n "$b" ] && [ "${b#* }" != "$BUILDS" ]; then
            BUILDS=${b#* }
            BUILT=$(printf '%.2f' "${b% *}")
            return 0
        fi
        i=$((i + 1)); sleep 0.1
    done
    fail "the editor did not say when the new code ran"
}
BUILDS=
# changed SINCE OUT: waits (up to 60 s) until the preview differs from the
# picture SINCE; OUT gets the new one, and ELAPSED the seconds since SAVED.
changed() {
    i=0
    while [ $i -lt 300 ]; do
        shot "$2"
        if differ "$1" "$2"; then
            ELAPSED=$(echo "$(now) - $SAVED" | bc | xargs printf '%.2f')
            return 0
        fi
        i=$((i + 1)); sleep 0.2
    done
    fail "the preview did not change within 60 s of saving $(basename "$SOURCE")"
}
# steady OUT: waits until two pictures a second apart are the same.
steady() {
    shot "$1.a"
    i=0
    while [ $i -lt 60 ]; do
        sleep 1
        shot "$1"
        differ "$1" "$1.a" || return 0
        cp "$1" "$1.a"; i=$((i + 1))
    done
    fail "the preview never settled"
}
# save SED-SCRIPT: the maker saves the file with a change.
save() {
    sed "$1" "$SOURCE" > "$WORK/next.cpp"
    cmp -s "$WORK/next.cpp" "$SOURCE" && fail "the change $1 left the file as it was"
    SAVED=$(now)
    cat "$WORK/next.cpp" > "$SOURCE"
}

starteditor "$WORK/editor.txt" --layout --size 1280x800 --beat 6 --probe "$PROBE" "$DOC"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
# The question comes first: nothing runs before the answer. (A modal
# that sizes itself is placed in its second frame: its button is taken once
# it stays put.)
[ -n "$(rect effects:run)" ] || exit 1
sleep 0.5
ls "$WORK/cache/omzkernel/effects" 2>/dev/null | grep -q '\.so$' && fail "effects were built before the answer"
# A click lost on a loaded machine leaves the question up: click again.
tries=0
while :; do
    clickon effects:run
    tries=$((tries + 1))
    i=0
    while grep -q '^effects:run ' "$PROBE" && [ $i -lt 30 ]; do
        i=$((i + 1)); sleep 0.1
    done
    grep -q '^effects:run ' "$PROBE" || break
    [ $tries -lt 5 ] || fail "the question stayed up after $tries clicks on \"Run\""
done
i=0
while [ $(ls "$WORK/cache/omzkernel/effects" 2>/dev/null | grep -c '\.so$') -lt 3 ] && [ $i -lt 600 ]; do
    i=$((i + 1)); sleep 0.1
done
[ $i -lt 600 ] || fail "the three effects were not built within 60 s"
grep -q '^effectproblem:' "$PROBE" && fail "problems after building: $(grep '^effectproblem:' "$PROBE")"
steady "$WORK/first.png"
echo "ok  : \"Run\" built the demo's three effects and the preview shows them"

# The rings' density: 1 << 10 becomes 1 << 9, then 1 << 8.
save 's/\* s) >> 10)/* s) >> 9)/'
changed "$WORK/first.png" "$WORK/second.png"
built
FIRST="$ELAPSED s (the editor's own measure: $BUILT s)"
steady "$WORK/second.png"
save 's/\* s) >> 9)/* s) >> 8)/'
changed "$WORK/second.png" "$WORK/third.png"
built
SECOND="$ELAPSED s ($BUILT s)"
steady "$WORK/third.png"
# Back to a text built before: its library is in the cache.
save 's/\* s) >> 8)/* s) >> 9)/'
changed "$WORK/third.png" "$WORK/again.png"
built
CACHED="$ELAPSED s ($BUILT s)"
steady "$WORK/again.png"
differ "$WORK/again.png" "$WORK/second.png" && fail "the same text again draws another picture"
echo "ok  : each save changed the preview: save to new picture, screenshots taken every 0.2 s: $FIRST for the first build, $SECOND for a second, $CACHED for a text built before (from the cache)"

# A file that does not compile: the compiler's line, the last good picture.
save 's/const int dy = y - frame.height \/ 2;/const int dy = y - frame.height \/ 2 +;/'
LINE=$(grep -n 'frame.height / 2 +;' "$SOURCE" | cut -d: -f1)
i=0
while ! grep -q "^effectproblem:effects/rings.cpp:$LINE:[0-9]*: error" "$PROBE" && [ $i -lt 600 ]; do
    i=$((i + 1)); sleep 0.1
done
[ $i -lt 600 ] || fail "the Problems panel does not show the compiler's line $LINE: $(grep '^effectproblem:' "$PROBE")"
echo "ok  : the Problems panel shows $(grep -m 1 "^effectproblem:effects/rings.cpp:$LINE:" "$PROBE" | cut -d' ' -f1-4 | sed 's/^effectproblem://')..."
sleep 1
shot "$WORK/broken.png"
differ "$WORK/broken.png" "$WORK/again.png" && fail "the picture did not stay the last good one while the file is broken"
echo "ok  : while the file does not compile the preview keeps the last good picture"

save 's/frame.height \/ 2 +;/frame.height \/ 2;/; s/\* s) >> 9)/* s) >> 7)/'
changed "$WORK/broken.png" "$WORK/fixed.png"
built
FIXED="$ELAPSED s ($BUILT s)"
i=0
while grep -q '^effectproblem:effects/rings.cpp' "$PROBE" && [ $i -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
[ $i -lt 50 ] || fail "the compiler's lines stayed in the Problems panel after the fix"
echo "ok  : fixed, a new picture $FIXED after the save, and the Problems panel is clear"
quit
INNER
SDL_AUDIODRIVER=dummy timeout 400 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/drive.sh" "$WORK" "$EDITOR" "$EDITOR_ASAN" "$(dirname "$0")/window_steps.sh"
STATUS=$?
[ $STATUS -eq 0 ] || { cat "$WORK/editor.txt"; echo "FAIL: the scripted session failed ($STATUS)"; exit 1; }
cmp -s "$DEMO/demo.xml" "$WORK/demo/demo.xml" || { echo "FAIL: the document changed"; exit 1; }
echo "ok  : the document is as it was"
