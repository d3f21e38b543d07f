/*
 * Snaps detected hits to the rows of the key grid, then turns those rows into float keys or named
 * markers. Hits have to come in time order, since both the merging of hits on one row and the
 * spacing of keys look only at neighbours.
 */
#include "HitKeys.h"

#include <algorithm>
#include <cmath>

std::vector<HitRow> HitRows(const std::vector<Hit>& hits, const MusicBeats& beats, int64_t firstTicks,
                            int64_t lastTicks, int64_t rowTicks)
{
    std::vector<HitRow> rows;
    if (rowTicks <= 0 || !(beats.secondsPerBeat > 0.0))
        return rows;
    for (const Hit& hit : hits) {
        // Rounds to the nearest row: 130 ticks with rows of 60 gives row 2, so 120 ticks.
        const double row = std::round(beats.Beat(hit.seconds) * OMZ_TICKS_PER_BEAT / double(rowTicks));
        // Written as a negation so that NaN is skipped too; the limit keeps the cast to an integer
        // in range.
        if (!(std::fabs(row) < 1e15))
            continue;
        const int64_t ticks = static_cast<int64_t>(row) * rowTicks;
        if (ticks < firstTicks || ticks > lastTicks)
            continue;
        // Hits that share a row become one with the greater strength, so no two rows have the same
        // ticks.
        if (!rows.empty() && rows.back().ticks == ticks)
            rows.back().strength = std::max(rows.back().strength, hit.strength);
        else
            rows.push_back({ticks, hit.strength});
    }
    return rows;
}

std::vector<FloatKeyWrite> HitKeys(const std::vector<HitRow>& rows, int64_t firstTicks, int64_t lastTicks,
                                   int64_t rowTicks, const HitKeyOptions& options)
{
    std::vector<FloatKeyWrite> keys;
    if (rowTicks <= 0 || firstTicks > lastTicks)
        return keys;
    // Holds the rest value from the start of the span until the first hit; a hit right at the
    // start takes that place itself.
    if (rows.empty() || rows.front().ticks > firstTicks)
        keys.push_back({firstTicks, options.rest, OMZ_KeyEase::Step});
    const int64_t restSpan = int64_t(std::max(1, options.restRows)) * rowTicks;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t at = rows[i].ticks;
        const float strength = std::clamp(rows[i].strength, 0.0f, 1.0f);
        // With weakValue 0.2 and strongValue 1.0, a strength of 0.5 gives 0.6.
        const float value = options.weakValue + (options.strongValue - options.weakValue) * strength;
        // Back to rest before the next hit's row and within the span.
        int64_t restAt = at + restSpan;
        if (i + 1 < rows.size())
            restAt = std::min(restAt, rows[i + 1].ticks - rowTicks);
        restAt = std::min(restAt, lastTicks);
        // With rows of 60 ticks and hits at 0 and 240, a rest wanted at 480 is pulled back to 180.
        // With the next hit at 60 it falls to 0, leaving no room, so the hit's value is held by a
        // single key. A hit on lastTicks ends the same way.
        if (restAt <= at) {
            keys.push_back({at, value, OMZ_KeyEase::Step});
            continue;
        }
        keys.push_back({at, value, options.fall});
        keys.push_back({restAt, options.rest, OMZ_KeyEase::Step});
    }
    return keys;
}

int AddHitMarkers(EditorDocument& doc, const std::vector<HitRow>& rows, const std::string& name)
{
    int added = 0;
    doc.BeginChange();
    for (const HitRow& row : rows) {
        // The same conversion to float gives the same beat for a row each time, which lets the
        // exact comparison below find earlier markers.
        const float beat = static_cast<float>(OMZ_TicksToFrame(row.ticks));
        // A marker of that name already on the row (hits marked before) is
        // not made twice.
        bool there = false;
        for (const OMZ_Marker& m : doc.Markers())
            there = there || (m.beat == beat && m.name == name);
        if (!there && doc.AddMarker(beat, name) >= 0)
            ++added;
    }
    doc.EndChange();
    return added;
}
