#!/bin/sh
# The release of the bundled demo on a bare Debian 12 system (a minimal
# root, see scripts/minimal-root): only its archive is copied in, unpacked
# under a path with spaces, and played from another folder:
#  1. ./run --render for a few beats gives the build's own pictures, byte
#     for byte (the same PNG encoder: the same pixels);
#  2. ./run without a display fails with its one-line message;
#  3. given the effects demo (its effects compiled into the release, no
#     compiler in the root): ./run --render at a dozen beats gives the
#     build's own pictures, byte for byte.
# Exits 77 (skipped) when the minimal root cannot be had (not root, no
# debootstrap, no network the first time).
#   release_check.sh <omzplay> <scripts/minimal-root> [<data/effects-demo>]
set -u
PLAYER=$1
MINROOT=$2
FXDEMO=${3:-}
ROOT=$("$MINROOT")
STATUS=$?
[ $STATUS -eq 77 ] && exit 77
if [ $STATUS -ne 0 ] || [ ! -d "$ROOT" ]; then
    echo "FAIL: no minimal root ($STATUS)"
    exit 1
fi
if ! chroot "$ROOT" /bin/true 2>/dev/null; then
    echo "chroot into $ROOT is not allowed here: release check skipped"
    exit 77
fi
WORK=$(mktemp -d /tmp/releasecheck.XXXXXX)
INSIDE=$(mktemp -d "$ROOT/tmp/release.XXXXXX")
NAME=$(basename "$INSIDE")
PROC=""
cleanup() {
    [ -n "$PROC" ] && umount "$ROOT/proc"
    rm -rf "$WORK" "$INSIDE"
}
trap cleanup EXIT
# Stopped by a timeout: /proc is still unmounted from the kept root.
trap 'exit 1' INT TERM
export OMZ_SNIFFER= SDL_AUDIODRIVER=dummy
# The effects' build cache and the allowed effects: this check's own.
export XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"
cd "$WORK" || exit 1

if ! "$PLAYER" --export "$WORK/party demo" > export.txt 2>&1; then
    cat export.txt
    echo "FAIL: the export failed"
    exit 1
fi
tail -n 1 export.txt
"$PLAYER" --render "$WORK/ours" --from 40 --to 42 > render.txt 2>&1 || { cat render.txt; exit 1; }

mkdir -p "$INSIDE/with spaces"
cp "$WORK/party demo.tar.gz" "$INSIDE/with spaces/"
# A desktop has /proc, where the loader finds the folder of the player.
if ! mountpoint -q "$ROOT/proc" && mount -t proc proc "$ROOT/proc" 2>/dev/null; then
    PROC=1
fi
IN="/tmp/$NAME/with spaces"
# Unpacks the release archive $1 (in $IN) in the minimal root and renders
# there into $3 with the render options $2; then every frame of $4 (rendered
# here) must equal its frame there, byte for byte, at least $5 of them.
# COUNT: the frames compared.
render_inside() {
    chroot "$ROOT" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root /bin/sh -c "
        cd \"$IN\" && tar xzf '$1.tar.gz' && cd / &&
        \"$IN/$1/run\" --render /tmp/$NAME/$3 $2" > inside.txt 2>&1
    STATUS=$?
    if [ $STATUS -ne 0 ]; then
        cat inside.txt
        echo "FAIL: ./run --render of $1 failed in the minimal root (status $STATUS)"
        exit 1
    fi
    COUNT=0
    for f in "$4"/*.png; do
        COUNT=$((COUNT + 1))
        if ! cmp -s "$f" "$INSIDE/$3/$(basename "$f")"; then
            echo "FAIL: $(basename "$f") of $1 differs between the build and the release"
            exit 1
        fi
    done
    THEIRS=$(ls "$INSIDE/$3" | wc -l)
    if [ "$COUNT" -lt "$5" ] || [ "$THEIRS" -ne "$COUNT" ]; then
        echo "FAIL: $COUNT frames of $1 rendered here, $THEIRS in the minimal root"
        exit 1
    fi
}
render_inside "party demo" "--from 40 --to 42" theirs "$WORK/ours" 40
echo "ok  : the release renders beats 40 to 42 ($COUNT frames) as the build does, in a bare Debian 12"

chroot "$ROOT" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root /bin/sh -c "
    cd / && \"$IN/party demo/run\"" > nodisplay.txt 2>&1
STATUS=$?
cat nodisplay.txt
if [ $STATUS -eq 0 ] || [ "$(wc -l < nodisplay.txt)" -ne 1 ] || ! grep -q "no display" nodisplay.txt; then
    echo "FAIL: ./run without a display should fail with one line (status $STATUS)"
    exit 1
fi
echo "ok  : ./run without a display fails with one line"

[ -n "$FXDEMO" ] || exit 0
if chroot "$ROOT" /bin/sh -c 'command -v g++ || command -v c++ || command -v cc' >/dev/null 2>&1; then
    echo "FAIL: the minimal root has a compiler: it cannot show that a release needs none"
    exit 1
fi
if ! "$PLAYER" --trust-effects --export "$WORK/effects demo" "$FXDEMO/demo.xml" > fxexport.txt 2>&1; then
    cat fxexport.txt
    echo "FAIL: the export of the effects demo failed"
    exit 1
fi
tail -n 1 fxexport.txt
# A frame every 2.3 beats from beat 2 to 30: a dozen beats, every effect
# drawing, the one with state carried from frame to frame.
"$PLAYER" --trust-effects --render "$WORK/fxours" --from 2 --to 30 --fps 1 "$FXDEMO/demo.xml" > fxrender.txt 2>&1 ||
    { cat fxrender.txt; exit 1; }
cp "$WORK/effects demo.tar.gz" "$INSIDE/with spaces/"
render_inside "effects demo" "--from 2 --to 30 --fps 1" fxtheirs "$WORK/fxours" 12
if grep -q "effects/" inside.txt; then
    cat inside.txt
    echo "FAIL: the release's effects have problems in the minimal root"
    exit 1
fi
echo "ok  : the effects demo's release renders $COUNT frames (beats 2 to 30) as the build does, with no compiler, in a bare Debian 12"
