/*
 * Converts between the document's ticks and beats and the whole rows of the sync protocol.
 * SyncRowOfTicks does the rounding for keys and markers alike; SyncKeysOf uses it to turn one
 * property into a clean list of rows, and SyncProjectOf gathers those lists and the markers into
 * one project. Row numbers mean the same only under the same rowsPerBeat.
 */
#include "SyncTrackKeys.h"

#include <algorithm>
#include <cmath>

#include "OmzKernel.h"

bool SyncRowOfTicks(int64_t ticks, int rowsPerBeat, uint32_t& row)
{
    if (ticks < 0 || rowsPerBeat <= 0)
        return false;
    // With a step of 480 ticks, 719 gives (719 + 240) / 480 = 1 and 720 gives 2: a half rounds up.
    const int64_t step = OMZ_TICKS_PER_BEAT / rowsPerBeat;
    const int64_t rows = (ticks + step / 2) / step;
    if (rows > int64_t(UINT32_MAX))
        return false;
    row = static_cast<uint32_t>(rows);
    return true;
}

double SyncCursorBeatOfRow(uint32_t row, int rowsPerBeat)
{
    // A grid of 0 or less counts as one row per beat. At 8 rows per beat, row 20 is beat 2.5.
    const double beat = double(row) / (rowsPerBeat > 0 ? rowsPerBeat : 1);
    return beat < kSyncMaxCursorBeat ? beat : kSyncMaxCursorBeat;
}

int64_t SyncTicksOfRow(uint32_t row, int rowsPerBeat)
{
    // The same whole-number step as in SyncRowOfTicks, so a row turned into ticks and back is
    // unchanged.
    return int64_t(row) * (OMZ_TICKS_PER_BEAT / (rowsPerBeat > 0 ? rowsPerBeat : 1));
}

SyncInterpolation SyncInterpolationOf(OMZ_KeyEase ease, bool interpolate)
{
    switch (ease) {
    case OMZ_KeyEase::Step: return SyncInterpolation::Step;
    case OMZ_KeyEase::Linear: return SyncInterpolation::Linear;
    case OMZ_KeyEase::Smooth: return SyncInterpolation::Smooth;
    case OMZ_KeyEase::Ramp: return SyncInterpolation::Ramp;
    case OMZ_KeyEase::None: break;
    }
    return interpolate ? SyncInterpolation::Linear : SyncInterpolation::Step;
}

OMZ_KeyEase SyncKeyEaseOf(SyncInterpolation interpolation)
{
    switch (interpolation) {
    case SyncInterpolation::Step: return OMZ_KeyEase::Step;
    case SyncInterpolation::Linear: return OMZ_KeyEase::Linear;
    case SyncInterpolation::Smooth: return OMZ_KeyEase::Smooth;
    case SyncInterpolation::Ramp: return OMZ_KeyEase::Ramp;
    }
    // Reached only by a value that none of the cases names.
    return OMZ_KeyEase::Step;
}

void SyncKeysOf(const COmzPropBase& property, int rowsPerBeat, std::vector<SyncKey>& keys)
{
    keys.clear();
    const bool interpolate = property.GetInterpolate();
    for (const COmzKey& key : property.GetTrack()) {
        SyncKey k;
        if (!SyncRowOfTicks(key.GetTicks(), rowsPerBeat, k.row))
            continue;
        k.value = OMZ_WordToFloat(key.m_ulValue);
        k.interpolation = SyncInterpolationOf(key.m_eEase, interpolate);
        keys.push_back(k);
    }
    // Tracks are kept in frame order; a file may give them otherwise.
    const auto byRow = [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; };
    // The sort must be stable: keys on one row keep their track order, which decides the winner
    // below.
    if (!std::is_sorted(keys.begin(), keys.end(), byRow))
        std::stable_sort(keys.begin(), keys.end(), byRow);
    // Packs in place; out never passes i, so no unread key is overwritten. Rows 0, 4, 4, 8 become
    // 0, 4, 8 with the second 4's key.
    size_t out = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (out > 0 && keys[out - 1].row == keys[i].row)
            keys[out - 1] = keys[i];
        else
            keys[out++] = keys[i];
    }
    keys.resize(out);
}

SyncProject SyncProjectOf(const COmzDemo& demo)
{
    SyncProject project;
    const int rowsPerBeat = demo.GetRowsPerBeat();
    uint32_t last = 0;
    for (const COmzSyncTrack* track : demo.GetSyncTracks()) {
        SyncTrack out;
        out.name = track->GetName();
        SyncKeysOf(*track->GetValueProp(), rowsPerBeat, out.keys);
        if (!out.keys.empty())
            last = std::max(last, out.keys.back().row);
        project.tracks.push_back(std::move(out));
    }
    for (const OMZ_Marker& marker : demo.GetMarkers()) {
        uint32_t row = 0;
        const double ticks = std::round(double(marker.beat) * OMZ_TICKS_PER_BEAT);
        // The range is tested before the cast, since converting a NaN or an out-of-range double to
        // int64_t is undefined. A marker on the row of the bookmark just before it is dropped: at
        // 8 rows per beat, beats 2.0 and 2.01 both give row 16.
        if (std::isfinite(ticks) && ticks >= 0.0 && ticks <= double(OMZ_MAX_KEY_TICKS) &&
            SyncRowOfTicks(int64_t(ticks), rowsPerBeat, row) &&
            (project.bookmarks.empty() || project.bookmarks.back() != row)) {
            project.bookmarks.push_back(row);
            last = std::max(last, row);
        }
    }
    // Rows count from 0, so a last row of 31 makes 32; with no keys or bookmarks the result is 1.
    project.rows = last + 1;
    return project;
}
