#pragma once
// Follow the music: a float property driven by the loudness of one band of
// the music, as an envelope follower would (rising with the attack time,
// falling with the release time), taken on every row of the key grid over a
// span, then thinned to the keys that give it back within a tolerance.
#include <cstdint>
#include <vector>

#include "EditorDocument.h"
#include "HitKeys.h"
#include "KeyThinning.h"
#include "MusicOverview.h"

struct FollowOptions {
    HitBand band = HitBand::Low;
    double attackSeconds = 0.005;
    double releaseSeconds = 0.15;
    float quietValue = 0.0f; // the value while the band is silent
    float loudValue = 1.0f;  // the value at the band's strongest
};

// The band's level every block of the overview (MusicOverview::kBlockFrames
// frames), 0 to 1 of its strongest span (of 1% of full scale at least),
// through the attack and release.
std::vector<float> FollowEnvelope(const MusicOverview& overview, HitBand band, double attackSeconds,
                                  double releaseSeconds);

// One sample per row of rowTicks in [firstTicks, lastTicks] (rows counted
// from beat 0): the envelope at the row's time mapped to the options'
// values, each as the document holds it (seven digits), so that keys made
// of the samples save and read back to the same floats. Past the music's
// ends the band is silent.
std::vector<CurveSample> FollowSamples(const std::vector<float>& envelope, const MusicBeats& beats,
                                       int64_t firstTicks, int64_t lastTicks, int64_t rowTicks,
                                       const FollowOptions& options);

// The samples ThinSamples keeps, as keys with a linear ease to the next (the
// last keeps the property's own way on). Samples must be on key frames.
std::vector<FloatKeyWrite> ThinnedKeys(const std::vector<CurveSample>& samples, float tolerance);

// The default tolerance: 0.5 % of the range the values span.
float DefaultFollowTolerance(const FollowOptions& options);
