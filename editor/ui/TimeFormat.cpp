#include "TimeFormat.h"

#include <cmath>
#include <cstdio>

double BeatSeconds(float beat, float bpm)
{
    if (!(bpm > 0.0f))
        return 0.0;
    return static_cast<double>(beat) * 60.0 / bpm;
}

std::string FormatTime(float beat, float bpm)
{
    double seconds = BeatSeconds(beat, bpm);
    if (!(seconds > 0.0))
        seconds = 0.0;
    long hundredths = static_cast<long>(std::floor(seconds * 100.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

std::string FormatBarBeat(float beat)
{
    long whole = static_cast<long>(std::floor(beat));
    if (whole < 0)
        whole = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%ld", whole / kBeatsPerBar + 1, whole % kBeatsPerBar + 1);
    return text;
}

std::string FormatMinutes(float beat, float bpm)
{
    if (!(beat >= 0.0f))
        return "--:--";
    const long seconds = static_cast<long>(std::floor(BeatSeconds(beat, bpm) + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}
