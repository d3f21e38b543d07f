#pragma once
// Hits (HitDetect.h) turned into the document's markers and keys: each hit
// on the nearest row of the key grid, within a span of beats (the loop range
// or the selection).
#include <cstdint>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "HitDetect.h"

// Where the music's seconds fall among the demo's beats: beat 0 at
// offsetSeconds into the file, secondsPerBeat from the tempo.
struct MusicBeats {
    double offsetSeconds = 0.0;
    double secondsPerBeat = 60.0 / 138.0;
    double Seconds(double beat) const { return offsetSeconds + beat * secondsPerBeat; }
    double Beat(double seconds) const { return (seconds - offsetSeconds) / secondsPerBeat; }
};

// A hit on a row of the grid.
struct HitRow {
    int64_t ticks;
    float strength;
};

// The hits whose nearest row lies in [firstTicks, lastTicks] on a grid of
// rowTicks (the rows counted from beat 0), in order; of hits sharing a row
// the strongest.
std::vector<HitRow> HitRows(const std::vector<Hit>& hits, const MusicBeats& beats, int64_t firstTicks,
                            int64_t lastTicks, int64_t rowTicks);

struct HitKeyOptions {
    float weakValue = 0.0f;   // the value of the faintest hit (strength 0)
    float strongValue = 1.0f; // the value of the strongest (strength 1)
    float rest = 0.0f;        // the value between hits
    int restRows = 2;         // rows from a hit back to rest (at least 1)
    OMZ_KeyEase fall = OMZ_KeyEase::Linear; // the way from a hit to rest
};

// The keys of Hits to keys over [firstTicks, lastTicks]: rest from the
// span's start, a key at each hit's row with its strength's value, then
// rest again after restRows rows, or a row before the next hit when that
// comes sooner. Rest keys hold (Step) up to the next hit: the value jumps
// on the hit's row.
std::vector<FloatKeyWrite> HitKeys(const std::vector<HitRow>& rows, int64_t firstTicks, int64_t lastTicks,
                                   int64_t rowTicks, const HitKeyOptions& options);

// Hits to markers: a marker named name at each row that has none of that
// name yet, one undo step; returns the number added.
int AddHitMarkers(EditorDocument& doc, const std::vector<HitRow>& rows, const std::string& name);
