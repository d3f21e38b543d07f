# Shell functions for scripts that drive the editor on a virtual X display
# with xdotool (sourced, not run). The caller sets PROBE (the editor's
# --probe file), PID (the editor's process) and, for waitsave, DOC.

# setup WHAT DEMO, in the part outside the display: exits 77 (skipped) when
# Xvfb or xdotool is missing; else makes WORK, a scratch folder removed at
# exit holding a copy of the demo folder, and the editor's environment.
setup() {
    for tool in xvfb-run Xvfb xdotool; do
        if ! command -v $tool >/dev/null 2>&1; then
            echo "$tool is not installed: $1 skipped"
            exit 77
        fi
    done
    WORK=$(mktemp -d /tmp/editorcheck.XXXXXX)
    trap 'rm -rf "$WORK"' EXIT
    cp -r "$2" "$WORK/demo" || exit 1
    # In sanitizer builds: SDL loads the OpenGL driver stack, X and sound
    # libraries at run time and unloads them when it quits; what they keep to
    # the end is reported from modules no longer there, so it cannot be told
    # apart or suppressed by name. The editor runs without leak detection
    # (memory errors and undefined behaviour are still caught).
    EDITOR_ASAN="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export XDG_STATE_HOME="$WORK/state"
    # The editor's own file dialog, the same on every machine, rather than
    # whatever chooser the desktop has.
    export OMZEDIT_FILE_CHOOSER=own
    unset SDL_VIDEODRIVER
}

# rect NAME: prints "x y w h" of a control once the editor has drawn it.
rect() {
    i=0
    while [ $i -lt 200 ]; do
        line=$(grep "^$1 " "$PROBE" 2>/dev/null | tail -n 1)
        if [ -n "$line" ]; then echo "${line#"$1 "}"; return 0; fi
        i=$((i + 1)); sleep 0.1
    done
    echo "FAIL: the editor never showed $1" >&2
    kill $PID 2>/dev/null
    exit 1
}
centre() { echo "$1" | awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'; }
# clickon NAME: a left click at the middle of a control.
clickon() {
    set -- $(centre "$(rect "$1")")
    step mousemove $1 $2
    step click 1
}
frame() { grep '^frame ' "$PROBE" 2>/dev/null | cut -d' ' -f2; }
# step ARGS: one xdotool command, then waits until the editor has handled
# it: it paints three frames after every input, then rests (except while a
# drag goes on, when it paints all the time), so each input lands in frames
# of its own.
step() {
    f0=$(frame)
    xdotool "$@"
    i=0
    while :; do
        f=$(frame)
        if [ -n "$f" ] && [ "$f" -ge $((${f0:-0} + 3)) ]; then break; fi
        i=$((i + 1))
        if [ $i -ge 400 ]; then
            echo "FAIL: the editor stopped painting after xdotool $*" >&2
            kill $PID 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
    i=0
    while [ $i -lt 10 ]; do
        sleep 0.1
        g=$(frame)
        [ "$g" = "$f" ] && return 0
        f=$g; i=$((i + 1))
    done
}
# drag X0 Y0 X1 Y1: presses the left button at (X0, Y0), moves to (X1, Y1)
# in four steps and releases it there.
drag() {
    step mousemove "$1" "$2"
    step mousedown 1
    for s in 1 2 3 4; do
        step mousemove $(($1 + ($3 - $1) * s / 4)) $(($2 + ($4 - $2) * s / 4))
    done
    step mouseup 1
}
# waitsave OLD: waits until the document differs from OLD (a copy).
waitsave() {
    i=0
    while [ $i -lt 200 ]; do
        if [ -f "$DOC" ] && ! cmp -s "$DOC" "$1"; then sleep 0.2; return 0; fi
        i=$((i + 1)); sleep 0.1
    done
    echo "FAIL: the document was not saved" >&2
    kill $PID 2>/dev/null
    exit 1
}
# editorwindow: prints the editor window's id once it is mapped; fails at
# once when the editor has ended. A loaded machine (the browser tests run
# alongside) may take a while to start it.
editorwindow() {
    i=0
    while [ $i -lt 300 ]; do
        w=$(xdotool search --name 'omzedit' 2>/dev/null | head -n 1)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        # Run in a command substitution, which cannot reap the editor: an
        # editor that ended is a zombie here.
        if grep -qs '^State:.*Z' /proc/$PID/status || [ ! -d /proc/$PID ]; then
            echo "FAIL: the editor ended before its window was found" >&2
            exit 1
        fi
        i=$((i + 1)); sleep 0.1
    done
    echo "no editor window after 30 s (the editor is $(grep State /proc/$PID/status 2>/dev/null))" >&2
    # Where it waits, when a debugger is at hand.
    command -v gdb >/dev/null 2>&1 &&
        gdb -p $PID -batch -ex 'thread 1' -ex 'bt 30' 2>/dev/null | grep '^#' | head -n 30 >&2
    echo "xdotool search says: $(xdotool search --name 'omzedit' 2>&1 | head -n 3)" >&2
    kill $PID 2>/dev/null
    exit 2
}
# starteditor OUTPUT ARGS...: starts the editor with ARGS, its output in
# OUTPUT, and sets PID and WIN once its window shows. An editor that shows
# no window in 30 s while running (seen now and then in the sanitizer build
# next to the browser test; the log then holds its main thread's stack) is
# stopped and started once more; one that ends fails the check.
starteditor() {
    out=$1
    shift
    for attempt in 1 2; do
        ASAN_OPTIONS=$EDITOR_ASAN "$EDITOR" "$@" > "$out" 2>&1 &
        PID=$!
        WIN=$(editorwindow)
        case $? in
        0) return 0 ;;
        2) wait $PID 2>/dev/null
           [ $attempt = 1 ] && echo "the editor showed no window: starting it again" >&2 ;;
        *) exit 1 ;;
        esac
    done
    echo "FAIL: the editor showed no window twice" >&2
    exit 1
}
# quit: Ctrl+Q, then waits for the editor to end.
quit() {
    xdotool key ctrl+q
    i=0
    while kill -0 $PID 2>/dev/null && [ $i -lt 300 ]; do i=$((i + 1)); sleep 0.1; done
    if kill -0 $PID 2>/dev/null; then
        echo "FAIL: the editor did not quit on Ctrl+Q" >&2
        kill $PID
        exit 1
    fi
    wait $PID
}

# logo FILE: the "logo" layer's element of a saved document, on one line
# (documents are indented); track FILE N: in it, property N's element.
logo() {
    tr -d '\n' < "$1" | sed 's#>  *<#><#g' |
        grep -o '<COmzLayerSprite><Prop4 [^>]*defaultValue="logo"/>.*' | sed 's#</COmzLayerSprite>.*##'
}
track() { logo "$1" | sed "s#.*<Prop$2 #<Prop$2 #; s#</Prop$2>.*##"; }
