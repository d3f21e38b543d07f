#include "anim/OmzKeyFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/XmlText.h"

// A frame read from text or computed in doubles lies this close to its tick
// (six decimals are 5e-5 tick apart at most, doubles far closer); anything
// further is between ticks.
static const double kTickTolerance = 1e-3;

static const int kRowsPerBeat[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};

double OMZ_TicksToFrame(int64_t ticks)
{
    return double(ticks) / OMZ_TICKS_PER_BEAT;
}

void OMZ_SplitTicks(int64_t ticks, int64_t& whole, int32_t& part)
{
    whole = ticks / OMZ_TICKS_PER_BEAT;
    part = int32_t(ticks % OMZ_TICKS_PER_BEAT);
    if (part < 0) {
        part += OMZ_TICKS_PER_BEAT;
        --whole;
    }
}

bool OMZ_FrameToTicks(double frame, int64_t& ticks)
{
    const double t = std::nearbyint(frame * OMZ_TICKS_PER_BEAT);
    if (!(t >= double(OMZ_MIN_KEY_TICKS) && t <= double(OMZ_MAX_KEY_TICKS)))
        return false;
    ticks = int64_t(t);
    return true;
}

// The first tick at or above x ticks (upward) or at or below it, with x's
// own tick when x lies within the tolerance of it; clamped to the key
// frames widened by one tick, so that a range beyond them comes out empty.
static int64_t BoundTicks(double frame, bool upward)
{
    const double x = frame * OMZ_TICKS_PER_BEAT;
    const double nearest = std::nearbyint(x);
    double t = std::fabs(x - nearest) <= kTickTolerance ? nearest : (upward ? std::ceil(x) : std::floor(x));
    t = std::clamp(t, double(OMZ_MIN_KEY_TICKS - 1), double(OMZ_MAX_KEY_TICKS + 1));
    return int64_t(t);
}

bool OMZ_FrameRangeTicks(double a, double b, int64_t& low, int64_t& high)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    low = std::max(BoundTicks(std::min(a, b), true), OMZ_MIN_KEY_TICKS);
    high = std::min(BoundTicks(std::max(a, b), false), OMZ_MAX_KEY_TICKS);
    return low <= high;
}

bool OMZ_IsRowsPerBeat(int rows)
{
    return std::find(std::begin(kRowsPerBeat), std::end(kRowsPerBeat), rows) != std::end(kRowsPerBeat);
}

bool OMZ_ReadRowsPerBeat(const std::string& text, int& rows)
{
    if (!OMZ_XmlIsInteger(text.c_str()))
        return false;
    const int32_t value = OMZ_XmlAtoi(text.c_str());
    if (!OMZ_IsRowsPerBeat(value))
        return false;
    rows = value;
    return true;
}

int64_t OMZ_GridRowTicks(float beat, int rowsPerBeat)
{
    if (!OMZ_IsRowsPerBeat(rowsPerBeat) || rowsPerBeat == 1)
        return int64_t(OMZ_XmlTruncToInt(beat)) * OMZ_TICKS_PER_BEAT;
    if (std::isnan(beat))
        return 0;
    const double rows = double(beat) * rowsPerBeat;
    double row = std::nearbyint(rows);
    if (float(row / rowsPerBeat) != beat)
        row = std::trunc(rows);
    const int64_t step = OMZ_TICKS_PER_BEAT / rowsPerBeat;
    row = std::clamp(row, double(OMZ_MIN_KEY_TICKS / step), double(OMZ_MAX_KEY_TICKS / step));
    return int64_t(row) * step;
}

std::string OMZ_KeyFrameText(int64_t ticks)
{
    int64_t whole;
    int32_t part;
    OMZ_SplitTicks(ticks, whole, part);
    if (part == 0)
        return OMZ_XmlFormatInt(int32_t(whole));
    // Written from the exact fraction, not a double: millionths rounded half
    // up (95/96 is 0.989583, never a whole millionth short of 1).
    const bool negative = ticks < 0;
    int64_t magnitude = negative ? -ticks : ticks;
    const int64_t millionths = (magnitude * 1000000 * 2 / OMZ_TICKS_PER_BEAT + 1) / 2;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", negative ? "-" : "", (long long)(millionths / 1000000),
                  (long long)(millionths % 1000000));
    std::string result = text;
    while (result.back() == '0')
        result.pop_back();
    return result;
}

OMZ_KeyFrameRead OMZ_ReadKeyFrame(const char* text, int64_t& ticks)
{
    if (OMZ_XmlIsInteger(text)) {
        ticks = int64_t(OMZ_XmlAtoi(text)) * OMZ_TICKS_PER_BEAT;
        return OMZ_KeyFrameRead::Exact;
    }
    const double frame = OMZ_XmlAtof(text);
    if (!OMZ_XmlIsNumber(text) || !std::isfinite(frame)) {
        ticks = int64_t(OMZ_XmlAtoi(text)) * OMZ_TICKS_PER_BEAT;
        return OMZ_KeyFrameRead::NotAFrame;
    }
    const double x = std::clamp(frame * OMZ_TICKS_PER_BEAT, double(OMZ_MIN_KEY_TICKS), double(OMZ_MAX_KEY_TICKS));
    const double nearest = std::nearbyint(x);
    ticks = int64_t(nearest);
    return std::fabs(x - nearest) <= kTickTolerance ? OMZ_KeyFrameRead::Exact : OMZ_KeyFrameRead::Snapped;
}
