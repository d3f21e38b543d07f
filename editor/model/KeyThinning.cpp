#include "KeyThinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/OmzKeyFrame.h"

namespace {

// A sample as the kernel would see it once keyed: the key's frame (its
// beat at the nearest tick), that frame as the float the segment search
// compares, and the float at which the sample is evaluated.
struct KeyPoint {
    int64_t ticks;
    double frame;
    float frameFloat;
    float x;
    float value;
};

// The value of a track whose keys s and e are neighbours, s eased
// linearly, at x where the segment search picks s to e: the kernel's own
// arithmetic (anim/OmzProp.cpp), double rounded once to float.
float LinearValue(const KeyPoint& s, const KeyPoint& e, float x)
{
    if (x >= e.frameFloat)
        return e.value;
    const double t = std::max(0.0, (x - s.frame) / (e.frame - s.frame));
    const double sv = s.value;
    const double ev = e.value;
    return static_cast<float>(sv + (ev - sv) * t);
}

bool Within(float value, float wanted, double tolerance)
{
    return std::fabs(static_cast<double>(value) - wanted) <= tolerance;
}

// The value at p of the track keyed at the kept points (ascending).
float TrackValue(const std::vector<KeyPoint>& points, const std::vector<size_t>& kept, const KeyPoint& p)
{
    const auto end = std::partition_point(kept.begin(), kept.end(),
                                          [&](size_t k) { return !(p.x <= points[k].frameFloat); });
    if (end == kept.end())
        return points[kept.back()].value;
    if (end == kept.begin())
        return points[*end].value;
    return LinearValue(points[*(end - 1)], points[*end], p.x);
}

// Whether keys at s and e reproduce every sample the segment search puts
// between them, from s + 1 to e.
bool SegmentHolds(const std::vector<KeyPoint>& points, size_t s, size_t e, double tolerance)
{
    for (size_t k = s + 1; k <= e; ++k) {
        const KeyPoint& p = points[k];
        if (!(p.x > points[s].frameFloat && p.x <= points[e].frameFloat))
            return false;
        if (!Within(LinearValue(points[s], points[e], p.x), p.value, tolerance))
            return false;
    }
    return true;
}

std::vector<size_t> AllIndices(size_t count)
{
    std::vector<size_t> all(count);
    for (size_t i = 0; i < count; ++i)
        all[i] = i;
    return all;
}

} // namespace

std::vector<size_t> ThinSamples(const std::vector<CurveSample>& samples, float tolerance)
{
    const size_t n = samples.size();
    if (n <= 2)
        return AllIndices(n);
    const double tol = tolerance > 0.0f ? tolerance : 0.0;

    std::vector<KeyPoint> points(n);
    for (size_t i = 0; i < n; ++i) {
        KeyPoint& p = points[i];
        // Keys share no frame: samples off the key frames or out of order
        // leave nothing to thin.
        if (!OMZ_FrameToTicks(samples[i].beat, p.ticks) || (i > 0 && p.ticks <= points[i - 1].ticks))
            return AllIndices(n);
        p.frame = OMZ_TicksToFrame(p.ticks);
        p.frameFloat = static_cast<float>(p.frame);
        p.x = static_cast<float>(samples[i].beat);
        p.value = samples[i].value;
    }

    // Greedy: from each kept sample, the farthest next one whose straight
    // line passes every sample between within the tolerance. The slopes
    // from s that do so narrow to an interval as the span grows (found in
    // O(1) a sample); each candidate inside it is then checked in the
    // kernel's own float arithmetic, farthest first.
    std::vector<size_t> kept{0};
    std::vector<size_t> candidates;
    size_t s = 0;
    while (s + 1 < n) {
        const KeyPoint& ps = points[s];
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        candidates.clear();
        for (size_t e = s + 1; e < n; ++e) {
            const KeyPoint& pe = points[e];
            const double rise = static_cast<double>(pe.value) - ps.value;
            const double slope = rise / (pe.frame - ps.frame);
            if (e == s + 1 || (slope >= lo && slope <= hi))
                candidates.push_back(e);
            // From here on e lies inside the span.
            const double run = pe.x - ps.frame;
            if (!(run > 0.0))
                break;
            lo = std::max(lo, (rise - tol) / run);
            hi = std::min(hi, (rise + tol) / run);
            if (!(lo <= hi))
                break;
        }
        size_t next = s + 1;
        for (auto c = candidates.rbegin(); c != candidates.rend(); ++c)
            if (*c == s + 1 || SegmentHolds(points, s, *c, tol)) {
                next = *c;
                break;
            }
        kept.push_back(next);
        s = next;
    }

    // The whole track's value at every sample, as the kernel finds it; a
    // sample it misses (one off its key frame, or the first's) becomes a
    // key too, until nothing changes.
    for (;;) {
        std::vector<bool> keep(n, false);
        for (size_t k : kept)
            keep[k] = true;
        bool added = false;
        for (size_t i = 0; i < n; ++i)
            if (!keep[i] && !Within(TrackValue(points, kept, points[i]), points[i].value, tol)) {
                keep[i] = true;
                added = true;
            }
        if (!added)
            break;
        kept.clear();
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                kept.push_back(i);
    }
    return kept;
}
