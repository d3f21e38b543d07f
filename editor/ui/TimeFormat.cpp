/*
 * Converts beat positions to seconds and to display text. FormatTime and FormatMinutes go through
 * BeatSeconds, while FormatBarBeatRow counts in whole ticks and needs no tempo.
 */
#include "TimeFormat.h"

#include <cmath>
#include <cstdio>

#include "anim/OmzKeyFrame.h"

double BeatSeconds(float beat, float bpm)
{
    // The negated test also catches NaN, and a tempo of 0 never reaches the division.
    if (!(bpm > 0.0f))
        return 0.0;
    return static_cast<double>(beat) * 60.0 / bpm;
}

std::string FormatTime(float beat, float bpm)
{
    double seconds = BeatSeconds(beat, bpm);
    if (!(seconds > 0.0))
        seconds = 0.0;
    // Beat 9.5 at 120 BPM is 4.75 s, so 475 hundredths and "00:04.75".
    long hundredths = static_cast<long>(std::floor(seconds * 100.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

std::string FormatBarBeatRow(float beat, int rowsPerBeat)
{
    if (!OMZ_IsRowsPerBeat(rowsPerBeat))
        rowsPerBeat = 1;
    int64_t whole = 0;
    int32_t part = 0;
    // Beat 9.5 at 4 rows splits into 9 and half a beat: bar 9 / 4 + 1 = 3, beat 9 % 4 + 1 = 2, row
    // 2 + 1 = 3.
    OMZ_SplitTicks(OMZ_GridRowTicks(beat, rowsPerBeat), whole, part);
    if (whole < 0)
        whole = 0, part = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%lld.%d", static_cast<long long>(whole / kBeatsPerBar + 1),
                  static_cast<long long>(whole % kBeatsPerBar + 1), part / (OMZ_TICKS_PER_BEAT / rowsPerBeat) + 1);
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
