/*
 * Collects the values of one property on the rows of the key grid as the music passes them, then
 * turns them into keys. Pass adds samples and NoteWritten only widens the span; ApplyTake thins
 * the samples and replaces the keys in that whole span.
 */
#include "RecordTake.h"

#include <algorithm>
#include <cmath>

#include "FollowMusic.h"
#include "anim/OmzKeyFrame.h"

RecordTake::RecordTake(ObjectRef obj, int prop, int rowsPerBeat)
    : m_obj(obj), m_prop(prop), m_rowsPerBeat(rowsPerBeat > 0 ? rowsPerBeat : 1)
{
}

void RecordTake::Extend(int64_t ticks)
{
    // Without m_any the span would start from the initial 0 instead of the first row.
    if (!m_any) {
        m_first = m_last = ticks;
        m_any = true;
        return;
    }
    m_first = std::min(m_first, ticks);
    m_last = std::max(m_last, ticks);
}

bool RecordTake::Pass(double beat, float value)
{
    if (!std::isfinite(beat))
        return false;
    const int64_t row = OMZ_GridRowTicks(static_cast<float>(beat), m_rowsPerBeat);
    const int64_t step = OMZ_TICKS_PER_BEAT / m_rowsPerBeat;
    if (m_samples.empty()) {
        m_samples.push_back({OMZ_TicksToFrame(row), value});
        m_lastRow = row;
        Extend(row);
        return true;
    }
    if (row < m_lastRow)
        return false;
    // Rows passed since the last call all get the present value: after row 4, a beat in row 7 adds
    // rows 5, 6 and 7. A second call within one row adds nothing, so that row's first value stays.
    for (int64_t r = m_lastRow + step; r <= row && m_samples.size() < kMaxSamples; r += step) {
        m_samples.push_back({OMZ_TicksToFrame(r), value});
        m_lastRow = r;
        Extend(r);
    }
    return true;
}

void RecordTake::NoteWritten(int64_t ticks) { Extend(ticks); }

float TakeTolerance(const PropInfo& info, const std::vector<CurveSample>& samples)
{
    double range = 0.0;
    if (info.hasRange && std::isfinite(info.maximum - info.minimum))
        range = std::fabs(info.maximum - info.minimum);
    // Without a usable range of the property, the spread of the finite samples stands in.
    if (range <= 0.0 && !samples.empty()) {
        float lo = samples.front().value, hi = lo;
        for (const CurveSample& s : samples)
            if (std::isfinite(s.value))
                lo = std::min(lo, s.value), hi = std::max(hi, s.value);
        range = double(hi) - double(lo);
    }
    // The negated test also catches NaN. A flat take ends up here too, with a tolerance of 0.005;
    // a range of 200 gives 1.
    if (!(range > 0.0) || !std::isfinite(range))
        range = 1.0;
    return static_cast<float>(range * 0.005);
}

bool ApplyTake(EditorDocument& doc, const RecordTake& take, float tolerance)
{
    if (take.Empty())
        return false;
    // Thinned as a follow is; the last key eased linearly too, so that the
    // property plays the take as thinned whatever its interpolation.
    std::vector<FloatKeyWrite> keys = ThinnedKeys(take.Samples(), tolerance);
    if (!keys.empty())
        keys.back().ease = OMZ_KeyEase::Linear;
    // The span can reach past the samples where NoteWritten widened it, so preview keys out there
    // are replaced as well.
    return doc.ReplaceFloatKeys(take.Object(), take.Property(), take.FirstTicks(), take.LastTicks(), keys);
}
