#pragma once
// Hits: the onsets of the music (a kick, a snare, a hat) found in the bands
// of its overview (MusicOverview.h), each with its time and strength.
//
// Works on the overview's finest level (blocks of 256 frames, 5.8 ms), so
// the music is not decoded again: for each band, the energy of the next few
// blocks against that of the blocks before rises to a peak where a sound
// starts. Peaks that stand out of their surroundings (above the usual rise
// around them, the energy at least doubling) are hits; the time is then
// placed within its block by how much of the block the sound fills, so it
// lies within a few milliseconds of the attack. A 4-minute track takes a few
// milliseconds; callers still run it off the interface's thread (HitJob.h).
#include <array>
#include <cstdint>
#include <vector>

#include "MusicOverview.h"

enum class HitBand { Low = 0, Mid, High, Whole };
const int kHitBandCount = 4;
// "low", "mid", "high", "whole".
const char* HitBandName(HitBand band);
// A band's RMS in the overview's entries and spans (whole: the sound's).
uint16_t MusicOverview::Entry::*HitBandEntry(HitBand band);
float HitBandLevel(const MusicSpan& span, HitBand band);

struct Hit {
    double seconds;  // into the music file
    float strength;  // 0 to 1: the rise, against the band's strongest hit
};

struct HitList {
    // Per band, in time order.
    std::array<std::vector<Hit>, kHitBandCount> bands;
    const std::vector<Hit>& Band(HitBand band) const { return bands[static_cast<size_t>(band)]; }
    bool Empty() const;
};

// Hits closer than this to the one before in the same band are one hit.
const double kMinHitSpacingSeconds = 0.06;

HitList DetectHits(const MusicOverview& overview);
