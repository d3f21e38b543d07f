# Shell functions for the record mode checks (sourced after
# window_steps.sh, inside the virtual display).

# learnlogo: selects the logo's "Center X" and presses Learn in View >
# Controllers; the caller then moves a control.
learnlogo() {
    xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
    sleep 0.5
    clickon layer:logo
    clickon "prop:Center X"
    clickon menu:View
    clickon menu:Controllers
    clickon learn
}
# waitbound CONTROL: waits until the document's controls file binds CONTROL
# to the logo's Center X (Prop2).
waitbound() {
    i=0
    while [ $i -lt 100 ] && ! grep -qs "^$1	logo	2	" "$DOC.controls"; do i=$((i + 1)); sleep 0.1; done
}
# recordfor SECONDS: record mode on, plays, runs the caller's command for
# the take (or sleeps), pauses.
recordfor() {
    # The keyboard back to the editor, off the window's widgets.
    clickon layer:logo
    step key r
    step key space
    "$@"
    step key space
    sleep 0.3
}
