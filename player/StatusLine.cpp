/*
 * Formats the player's state as one line of text and looks up the section name shown at its start.
 * Times are derived from beats and the tempo, not measured.
 */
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

std::string SectionAt(const OMZ_MarkerList& markers, float beat)
{
    const int at = OMZ_MarkerAt(markers, beat);
    return at < 0 ? std::string() : markers[static_cast<size_t>(at)].name;
}

std::string StatusLine(const PlayerStatus& status)
{
    const double beat = std::max(double(status.beat), 0.0);
    // Without a positive tempo the times read 00:00 instead of dividing by zero.
    const double secondsPerBeat = status.bpm > 0.0f ? 60.0 / double(status.bpm) : 0.0;
    // Bars count from 1: beat 80 gives 80 / 4 + 1 = 21, and at 138 BPM 80 * 60 / 138 = 34.8 s,
    // shown as 00:34.
    const long bar = long(std::floor(beat / kBeatsPerBar)) + 1;
    const bool ends = status.endBeat > 0.0f;
    const std::string length = ends ? Clock(double(status.endBeat) * secondsPerBeat) : "--:--";
    char text[160];
    const std::string section = status.section.empty() ? std::string() : status.section + "  ";
    std::snprintf(text, sizeof text, "%sBAR %ld  BEAT %.2f  %s / %s  %g BPM  %.0f FPS%s%s", section.c_str(), bar, beat,
                  Clock(beat * secondsPerBeat).c_str(), length.c_str(), double(status.bpm), status.fps,
                  status.paused ? "  PAUSED" : "", !ends ? "" : status.loop ? "  END: LOOP" : "  END: QUIT");
    return text;
}
