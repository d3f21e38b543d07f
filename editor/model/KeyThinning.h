#pragma once
// Turning a value taken on every grid row (recorded from a controller or
// followed from the music) into few keys: the samples the others can be
// rebuilt from, each kept sample a key with a linear ease to the next.
#include <cstddef>
#include <vector>

// One value per grid row, as recorded or followed.
struct CurveSample {
    double beat;
    float value;
};

// Indices of the samples to keep as keys (first and last always kept) so that keys at those samples with a
// linear ease between them reproduce every sample within tolerance (absolute, in the property's units).
//
// Samples are in ascending beat order, each on a key frame of its own (one a
// row); otherwise (a beat that is no key frame, two on one frame) all are
// kept. "Reproduce" is meant exactly as the kernel evaluates a float track
// at the float of each sample's beat (COmzProp<float>::GetValueAt with the
// kept keys eased OMZ_KeyEase::Linear), not in exact arithmetic. A negative
// or NaN tolerance counts as 0; a NaN value is always kept.
std::vector<size_t> ThinSamples(const std::vector<CurveSample>& samples, float tolerance);
