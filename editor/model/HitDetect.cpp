#include "HitDetect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kBlockSeconds = double(MusicOverview::kBlockFrames) / 44100.0;
// The surroundings a hit must stand out of: half a second either side.
constexpr int kSurroundBlocks = 86;
// A hit rises above 1.5 times the usual rise around it and at least doubles
// the energy before it; the weakest counted is a thousandth of the band's
// strongest rise (a sound 30 dB under the loudest hit).
constexpr double kOverSurround = 1.5;
constexpr double kOverBefore = 2.0;
constexpr double kWeakest = 1e-3;

// Blocks the energy is summed over on either side of a block: a low tone
// needs four (23 ms, more than a period of 50 Hz) for its energy not to
// swing with the phase; hats and snares are short and want two.
int WindowBlocks(HitBand band)
{
    return band == HitBand::Mid || band == HitBand::High ? 2 : 4;
}

std::vector<Hit> BandHits(const std::vector<MusicOverview::Entry>& blocks, HitBand band)
{
    const int n = static_cast<int>(blocks.size());
    const int w = WindowBlocks(band);
    const int spacing = static_cast<int>(std::ceil(kMinHitSpacingSeconds / kBlockSeconds));
    uint16_t MusicOverview::Entry::*field = HitBandEntry(band);

    // Mean square per block, and its running sum (sum[i]: blocks before i).
    std::vector<double> energy(static_cast<size_t>(n)), sum(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        const double v = MusicOverview::Value(blocks[size_t(i)].*field);
        energy[size_t(i)] = v * v;
        sum[size_t(i) + 1] = sum[size_t(i)] + v * v;
    }
    auto span = [&](int first, int last) { // blocks [first, last), clipped
        first = std::clamp(first, 0, n);
        last = std::clamp(last, 0, n);
        return sum[size_t(last)] - sum[size_t(first)];
    };
    // The rise at each block: the energy of the w blocks from it against the
    // w before; it peaks at the block where a sound starts.
    std::vector<double> rise(static_cast<size_t>(n)), risen(static_cast<size_t>(n) + 1, 0.0);
    double strongest = 0.0;
    for (int i = 0; i < n; ++i) {
        rise[size_t(i)] = std::max(0.0, span(i, i + w) - span(i - w, i));
        risen[size_t(i) + 1] = risen[size_t(i)] + rise[size_t(i)];
        strongest = std::max(strongest, rise[size_t(i)]);
    }
    std::vector<Hit> hits;
    if (strongest <= 0.0)
        return hits;
    const double weakest = strongest * kWeakest;
    for (int i = 0; i < n; ++i) {
        const double r = rise[size_t(i)];
        if (r <= weakest)
            continue;
        const int first = std::max(0, i - kSurroundBlocks), last = std::min(n, i + kSurroundBlocks + 1);
        const double usual = (risen[size_t(last)] - risen[size_t(first)]) / double(last - first);
        if (r < kOverSurround * usual || span(i, i + w) < kOverBefore * span(i - w, i))
            continue;
        // The highest rise within the spacing (the first of equals).
        bool highest = true;
        for (int j = std::max(0, i - spacing); j <= std::min(n - 1, i + spacing) && highest; ++j)
            highest = j == i || (j < i ? rise[size_t(j)] < r : rise[size_t(j)] <= r);
        if (!highest)
            continue;
        // Within its block: the energy before the sound, its top just after,
        // and how much of each block it fills from there. The first block it
        // fills at least half and the one before (less than half) say where
        // it started.
        const double before = span(i - w, i) / double(std::min(i, w) > 0 ? std::min(i, w) : 1);
        double top = 0.0;
        for (int j = std::max(0, i - 1); j < std::min(n, i + w + 1); ++j)
            top = std::max(top, energy[size_t(j)]);
        auto filled = [&](int j) {
            if (j < 0 || j >= n || top <= before)
                return 0.0;
            return std::clamp((energy[size_t(j)] - before) / (top - before), 0.0, 1.0);
        };
        int half = std::max(0, i - w);
        while (half < std::min(n - 1, i + w) && filled(half) < 0.5)
            ++half;
        const double start = double(half + 1) - filled(half) - filled(half - 1);
        const Hit hit{std::max(0.0, start) * kBlockSeconds, static_cast<float>(std::sqrt(r))};
        if (!hits.empty() && hit.seconds - hits.back().seconds < kMinHitSpacingSeconds) {
            if (hit.strength > hits.back().strength)
                hits.back() = hit;
            continue;
        }
        hits.push_back(hit);
    }
    float loudest = 0.0f;
    for (const Hit& h : hits)
        loudest = std::max(loudest, h.strength);
    for (Hit& h : hits)
        h.strength = loudest > 0.0f ? h.strength / loudest : 0.0f;
    return hits;
}

} // namespace

const char* HitBandName(HitBand band)
{
    static const char* const kNames[kHitBandCount] = {"low", "mid", "high", "whole"};
    const int i = static_cast<int>(band);
    return i >= 0 && i < kHitBandCount ? kNames[i] : "";
}

uint16_t MusicOverview::Entry::*HitBandEntry(HitBand band)
{
    switch (band) {
    case HitBand::Low:
        return &MusicOverview::Entry::low;
    case HitBand::Mid:
        return &MusicOverview::Entry::mid;
    case HitBand::High:
        return &MusicOverview::Entry::high;
    default:
        return &MusicOverview::Entry::rms;
    }
}

float HitBandLevel(const MusicSpan& span, HitBand band)
{
    switch (band) {
    case HitBand::Low:
        return span.low;
    case HitBand::Mid:
        return span.mid;
    case HitBand::High:
        return span.high;
    default:
        return span.rms;
    }
}

bool HitList::Empty() const
{
    for (const std::vector<Hit>& band : bands)
        if (!band.empty())
            return false;
    return true;
}

HitList DetectHits(const MusicOverview& overview)
{
    HitList list;
    if (overview.LevelCount() == 0)
        return list;
    for (int b = 0; b < kHitBandCount; ++b)
        list.bands[size_t(b)] = BandHits(overview.Level(0), static_cast<HitBand>(b));
    return list;
}
