#pragma once
// Where a property's curve leaves the range its values are meant for: an
// interpolated curve overshoots its keys (a fade from 255 to 0 that holds
// at 0 dips below 0 between the zeros), and the layers use the value as it
// is. The curve view shades these parts.
#include <vector>

struct CurveExcursion {
    float firstBeat = 0.0f, lastBeat = 0.0f; // the first and last sample outside
    bool above = false;                      // above the maximum, else below the minimum
    double extreme = 0.0;                    // the value farthest outside
};

// The runs of consecutive samples (beats with their values, in order) that
// lie outside [minimum, maximum], each on one side.
std::vector<CurveExcursion> FindCurveExcursions(const std::vector<float>& beats, const std::vector<double>& values,
                                                double minimum, double maximum);
