#!/bin/sh
# Playing keeps real time, however long a frame takes: the editor (software
# OpenGL on a virtual X display) and omzplay play the bundled demo from beat
# 0 for a minute of wall time (omzplay until the music ends, 59 s), each
# once with SDL's dummy audio device (a device thread that takes its sound
# in blocks, a little late) and once with no device at all (the music's
# silent clock), all four at once. Each says how many beats it played in how
# many seconds; that must be seconds x BPM / 60 within one frame at 60
# frames a second.
# Exits 77 (skipped) when Xvfb is missing.
#   playback_check.sh <omzedit> <omzplay> <demo folder> [seconds]
set -u
EDITOR=$1
PLAYER=$2
DEMO=$3
SECONDS_PLAYED=${4:-60}
for tool in xvfb-run Xvfb; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is not installed: playback check skipped"
        exit 77
    fi
done
WORK=$(mktemp -d /tmp/playbackcheck.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cp -r "$DEMO" "$WORK/demo" || exit 1
# As in window_check.sh: the editor runs without leak detection.
EDITOR_ASAN="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
printf 'leak:libdbus-1.so\n' > "$WORK/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"
export XDG_STATE_HOME="$WORK/state" OMZ_SNIFFER=
unset SDL_VIDEODRIVER

cat > "$WORK/play.sh" <<'INNER'
WORK=$1; EDITOR=$2; PLAYER=$3; SECONDS_PLAYED=$4; EDITOR_ASAN=$5
DOC=$WORK/demo/demo.xml
# "none" names no driver: SDL opens no device and the music plays silently.
for audio in dummy none; do
    SDL_AUDIODRIVER=$audio ASAN_OPTIONS=$EDITOR_ASAN "$EDITOR" --layout --play --stats \
        --quit-after "$SECONDS_PLAYED" "$DOC" > "$WORK/editor-$audio.txt" 2>&1 &
    SDL_AUDIODRIVER=$audio "$PLAYER" --quit-after "$SECONDS_PLAYED" "$DOC" > "$WORK/player-$audio.txt" 2>&1 &
done
wait
INNER
timeout $((SECONDS_PLAYED + 60)) xvfb-run -a -s "-screen 0 1280x800x24" \
    sh "$WORK/play.sh" "$WORK" "$EDITOR" "$PLAYER" "$SECONDS_PLAYED" "$EDITOR_ASAN"
STATUS=$?
[ $STATUS -eq 0 ] || { cat "$WORK"/*.txt; echo "FAIL: the session failed ($STATUS)"; exit 1; }

FAILED=0
for run in editor-dummy editor-none player-dummy player-none; do
    LINE=$(grep -h "played from beat" "$WORK/$run.txt")
    RATE=$(grep -h -o "frames, [0-9.]* fps\|([0-9.]* per second)" "$WORK/$run.txt" | tr -d '(,' |
        awk '{ print $NF == "fps" ? $(NF - 1) : $1 }')
    if [ -z "$LINE" ]; then
        cat "$WORK/$run.txt"
        echo "FAIL: $run: no report of the beats played"
        FAILED=1
        continue
    fi
    # "... played from beat A to beat B in S s at T BPM"
    # (omzplay stops at the end of the music, a second short of a minute.)
    VERDICT=$(echo "$LINE" | awk -v rate="$RATE" -v least=$((SECONDS_PLAYED < 60 ? SECONDS_PLAYED - 1 : 58)) '{
        from = $(NF - 9); to = $(NF - 6); s = $(NF - 4); bpm = $(NF - 1)
        want = s * bpm / 60; frame = bpm / 60 / 60; off = to - from - want
        ok = off <= frame && off >= -frame && s >= least
        printf "%s %.3f beats in %.3f s, real time %.3f: off by %.4f beats (%.2f ms; a frame is %.4f), " \
            "%s frames a second\n", ok ? "ok  " : "FAIL", to - from, s, want, off, 1000 * off * 60 / bpm, frame, rate
    }')
    echo "$run: $VERDICT"
    case "$VERDICT" in FAIL*) FAILED=1 ;; esac
done
grep -h "audio device" "$WORK"/*.txt | sort -u
[ $FAILED -eq 0 ] || { echo "FAIL: playing did not keep real time"; exit 1; }
echo "ok  : the editor and omzplay played in real time, with and without an audio device"
