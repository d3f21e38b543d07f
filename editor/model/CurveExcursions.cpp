/*
 * Walks the samples once and grows the last run while they stay outside on the same side; a sample
 * within the range ends it. With the range 0 to 255, the values 10, -3, -5, 260 give a run below
 * with extreme -5, then one above with 260.
 */
#include "CurveExcursions.h"

#include <algorithm>

std::vector<CurveExcursion> FindCurveExcursions(const std::vector<float>& beats, const std::vector<double>& values,
                                                double minimum, double maximum)
{
    std::vector<CurveExcursion> runs;
    // Samples without a partner in the other list are ignored.
    const size_t n = std::min(beats.size(), values.size());
    bool open = false;
    for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        const bool above = v > maximum, below = v < minimum;
        if (!above && !below) {
            open = false;
            continue;
        }
        // Crossing straight from one side to the other starts a new run even without a sample
        // inside between them.
        if (!open || runs.back().above != above) {
            runs.push_back(CurveExcursion{beats[i], beats[i], above, v});
            open = true;
        }
        CurveExcursion& run = runs.back();
        run.lastBeat = beats[i];
        run.extreme = above ? std::max(run.extreme, v) : std::min(run.extreme, v);
    }
    return runs;
}
