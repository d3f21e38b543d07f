#!/bin/sh
# The export of a document whose folder holds files it does not name and
# whose names lead out of it ("../shared/sky.jpg"): data/ gets exactly the
# named files, the archive holds what the folder holds, and the release
# plays the demo as the build plays the original.
#   release_export_check.sh <omzplay> <source data/demo>
set -u
PLAYER=$1
DEMO=$2
WORK=$(mktemp -d /tmp/releaseexport.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export OMZ_SNIFFER= SDL_AUDIODRIVER=dummy
cd "$WORK" || exit 1
fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir -p maker/shared maker/old
cp -r "$DEMO" maker/demo
mv maker/demo/pictures/sky.jpg maker/shared/sky.jpg
sed 's|"pictures/sky.jpg"|"../shared/sky.jpg"|' "$DEMO/demo.xml" > maker/demo/demo.xml
grep -q '"../shared/sky.jpg"' maker/demo/demo.xml || fail "the test document does not name ../shared/sky.jpg"
echo "notes" > maker/demo/notes.txt
cp maker/demo/pictures/logo.jpg maker/demo/pictures/unused.jpg
cp maker/demo/torus.lwo maker/old/torus-old.lwo

"$PLAYER" --export "$WORK/out/release" maker/demo/demo.xml > export.txt 2>&1 || { cat export.txt; fail "the export failed"; }
tail -n 1 export.txt
(cd out/release/data && find . -type f | sort) > data.txt
cat > expected.txt <<'LIST'
./demo.xml
./music.ogg
./parent/shared/sky.jpg
./pictures/env.jpg
./pictures/logo.jpg
./pictures/logomask.jpg
./pictures/plasma.jpg
./pictures/ripple.jpg
./torus.lwo
LIST
diff expected.txt data.txt || fail "data/ does not hold exactly the files the document names"
grep -q '"parent/shared/sky.jpg"' out/release/data/demo.xml || fail "the name of the picture outside the folder was not rewritten"
for f in run README.txt screenshot.png bin/omzplay lib/libOmzKernel.so; do
    [ -s "out/release/$f" ] || fail "the release has no $f"
done
[ "$(head -c 4 out/release/screenshot.png | tail -c 3)" = "PNG" ] || fail "screenshot.png is not a PNG file"
(cd out/release && find . -type f | sed 's|^\./||' | sort) > folder.txt
tar tzf out/release.tar.gz | grep -v '/$' | sed 's|^release/||' | sort > archive.txt
diff folder.txt archive.txt || fail "the archive does not hold what the folder holds"
echo "ok  : data/ holds only the named files, the one outside as parent/shared/sky.jpg"

"$PLAYER" --render ours --from 8 --to 8.5 maker/demo/demo.xml > ours.txt 2>&1 || { cat ours.txt; fail "render"; }
# From another folder, as a viewer would start it.
(cd / && "$WORK/out/release/run" --render "$WORK/theirs" --from 8 --to 8.5) > theirs.txt 2>&1 ||
    { cat theirs.txt; fail "the release does not render"; }
[ "$(ls ours | wc -l)" -ge 10 ] || fail "too few frames rendered"
for f in ours/*.png; do
    cmp -s "$f" "theirs/$(basename "$f")" || fail "$(basename "$f") differs between the original and the release"
done
echo "ok  : the release plays the demo as the original document does"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
    chmod -R a-w out/release
    mkdir ro && chmod 777 ro "$WORK" && chmod -R a+rX maker
    (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME=/nonexistent "$WORK/out/release/run" --render "$WORK/ro/frames" --from 8 --to 8.5) > ro.txt 2>&1 ||
        { cat ro.txt; fail "the read-only release does not render for another user"; }
    for f in ours/*.png; do
        cmp -s "$f" "ro/frames/$(basename "$f")" || fail "$(basename "$f") differs when read-only"
    done
    chmod -R u+w out/release
    echo "ok  : a read-only release plays for another user"
fi
