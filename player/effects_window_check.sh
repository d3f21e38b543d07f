#!/bin/sh
# Effects of the demo's own kept live in the player's window, on a virtual X
# display: the effects demo plays paused (status line hidden), then
#  1. a constant of an effect file is rewritten: the window's picture
#     changes (and the time from saving to the new picture is said);
#  2. the file is broken: the compiler's line (file:line:column) is printed
#     once and the picture stays the last good one;
#  3. the file is fixed again: the first picture comes back.
# Exits 77 (skipped) when no virtual display or xdotool/import can be had.
#   effects_window_check.sh <omzplay> <data/effects-demo>
set -u
PLAYER=$1
DEMO=$2
for tool in xvfb-run Xvfb xdotool import; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is not installed: effects window check skipped"
        exit 77
    fi
done
WORK=$(mktemp -d /tmp/playereffects.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
printf 'leak:libdbus-1.so\n' > "$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"
export OMZ_SNIFFER= SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"
unset SDL_VIDEODRIVER
cp -r "$DEMO" "$WORK/demo"
RINGS="$WORK/demo/effects/rings.cpp"
cp "$RINGS" "$WORK/rings.orig"

cat > "$WORK/live.sh" <<LIVE
# The picture of the window below its problem lines and above the status
# line, as a hash.
shot() { import -window root -crop 1024x300+128+300 rgb:- 2>/dev/null | md5sum | cut -c1-32; }
# Waits (at most 30 s) until the picture differs from \$1 (or equals it, with
# \$2 = same); prints the hash and how long it took.
await() {
    start=\$(date +%s%N)
    for i in \$(seq 1 300); do
        now=\$(shot)
        if { [ "\${2:-}" = same ] && [ "\$now" = "\$1" ]; } || { [ "\${2:-}" != same ] && [ "\$now" != "\$1" ]; }; then
            echo "\$now \$(( (\$(date +%s%N) - start) / 1000000 ))"
            return 0
        fi
        sleep 0.1
    done
    echo "none 0"
}
"$PLAYER" --trust-effects --loop --from 4 --quit-after 120 "$WORK/demo/demo.xml" > "$WORK/out.txt" 2>&1 &
PID=\$!
for i in \$(seq 1 100); do
    W=\$(xdotool search --name "^omzplay" 2>/dev/null | head -n 1)
    [ -n "\$W" ] && break
    sleep 0.2
done
xdotool windowfocus --sync "\$W"
xdotool key space
xdotool key s
sleep 1.5
FIRST=\$(shot)
echo "first \$FIRST" > "$WORK/steps.txt"
sed 's/r << 16 | g << 8 | b;/b << 16 | g << 8 | r;/' "$WORK/rings.orig" > "$RINGS.new" && mv "$RINGS.new" "$RINGS"
set -- \$(await "\$FIRST")
SECOND=\$1
echo "edited \$1 \$2" >> "$WORK/steps.txt"
sed 's/const int s = /const int s = syntax error /' "$WORK/rings.orig" > "$RINGS.new" && mv "$RINGS.new" "$RINGS"
for i in \$(seq 1 300); do
    grep -q "rings.cpp:[0-9]*:[0-9]*: error" "$WORK/out.txt" && break
    sleep 0.1
done
sleep 1
echo "broken \$(shot)" >> "$WORK/steps.txt"
cp "$WORK/rings.orig" "$RINGS.new" && mv "$RINGS.new" "$RINGS"
set -- \$(await "\$FIRST" same)
echo "fixed \$1 \$2" >> "$WORK/steps.txt"
xdotool key Escape
wait \$PID
LIVE
timeout 200 xvfb-run -a -s "-screen 0 1280x800x24" sh "$WORK/live.sh"
STATUS=$?
cat "$WORK/out.txt"
cat "$WORK/steps.txt"
if [ $STATUS -ne 0 ]; then
    echo "FAIL: the live run failed (status $STATUS, 124: timed out)"
    exit 1
fi
FIRST=$(sed -n 's/^first //p' "$WORK/steps.txt")
EDITED=$(sed -n 's/^edited \([^ ]*\) .*/\1/p' "$WORK/steps.txt")
BROKEN=$(sed -n 's/^broken //p' "$WORK/steps.txt")
FIXED=$(sed -n 's/^fixed \([^ ]*\) .*/\1/p' "$WORK/steps.txt")
if [ -z "$EDITED" ] || [ "$EDITED" = none ] || [ "$EDITED" = "$FIRST" ]; then
    echo "FAIL: the edited effect did not change the window's picture"
    exit 1
fi
echo "ok  : the edited effect changed the picture $(sed -n 's/^edited [^ ]* //p' "$WORK/steps.txt") ms after it was saved"
ERRORS=$(grep -c "^omzplay: effects/rings.cpp:[0-9]*:[0-9]*: error" "$WORK/out.txt")
if [ "$ERRORS" -lt 1 ]; then
    echo "FAIL: the compiler's line about the broken effect was not printed"
    exit 1
fi
FIRSTERROR=$(grep -m1 "^omzplay: effects/rings.cpp:[0-9]*:[0-9]*: error" "$WORK/out.txt")
if [ "$(grep -cxF "$FIRSTERROR" "$WORK/out.txt")" -ne 1 ]; then
    echo "FAIL: the compiler's line was printed more than once: $FIRSTERROR"
    exit 1
fi
if [ "$BROKEN" != "$EDITED" ]; then
    echo "FAIL: with the effect broken, the window no longer shows the last good picture"
    exit 1
fi
echo "ok  : the broken effect printed the compiler's line once and the last good picture stayed"
if [ "$FIXED" != "$FIRST" ]; then
    echo "FAIL: the fixed effect did not bring its picture back"
    exit 1
fi
echo "ok  : the fixed effect brought its picture back $(sed -n 's/^fixed [^ ]* //p' "$WORK/steps.txt") ms after it was saved"
