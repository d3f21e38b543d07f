#include "StatusLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int kBeatsPerBar = 4;

// "mm:ss", whole seconds rounded down.
std::string Clock(double seconds)
{
    const long whole = long(std::floor(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string StatusLine(const PlayerStatus& status)
{
    const double beat = std::max(double(status.beat), 0.0);
    const double secondsPerBeat = status.bpm > 0.0f ? 60.0 / double(status.bpm) : 0.0;
    const long bar = long(std::floor(beat / kBeatsPerBar)) + 1;
    const bool ends = status.endBeat > 0.0f;
    const std::string length = ends ? Clock(double(status.endBeat) * secondsPerBeat) : "--:--";
    char text[160];
    std::snprintf(text, sizeof text, "BAR %ld  BEAT %.2f  %s / %s  %g BPM  %.0f FPS%s%s", bar, beat,
                  Clock(beat * secondsPerBeat).c_str(), length.c_str(), double(status.bpm), status.fps,
                  status.paused ? "  PAUSED" : "", !ends ? "" : status.loop ? "  END: LOOP" : "  END: QUIT");
    return text;
}
