#pragma once
// Which frame a release's screenshot.png shows when no beat is asked for:
// the middle of the demo as it plays (from beat 0 to its end), unless that
// frame is all one colour (a fade to black, a moment after the last
// picture), in which case the nearest frame around it that is not. A
// screenshot of one colour tells a viewer nothing.
class COmzDemo;
class OMZ_Surface;

// True when every pixel has the same colour (the alpha byte aside).
bool IsOneColour(const OMZ_Surface& surface);

// Draws frames of the demo to choose; the demo's last drawn frame is then
// the chosen one's. endBeat 0 or less: the demo's end is unknown, and the
// search looks at the first beats instead.
float ChooseShotBeat(COmzDemo& demo, float endBeat);
