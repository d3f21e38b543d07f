#include "FollowMusic.h"

#include <algorithm>
#include <cmath>

#include "platform/XmlText.h"

namespace {

constexpr double kBlockSeconds = double(MusicOverview::kBlockFrames) / 44100.0;

// The share of the way to a new level made in one block, for a time
// constant (0 or less: all of it).
double Step(double seconds)
{
    return seconds > 0.0 ? 1.0 - std::exp(-kBlockSeconds / seconds) : 1.0;
}

// The float a document's text gives back for value.
float AsDocumentHolds(float value)
{
    return OMZ_XmlToFloat(OMZ_XmlAtof(OMZ_XmlFormatFloat(value).c_str()));
}

} // namespace

std::vector<float> FollowEnvelope(const MusicOverview& overview, HitBand band, double attackSeconds,
                                  double releaseSeconds)
{
    std::vector<float> envelope;
    if (overview.LevelCount() == 0)
        return envelope;
    const std::vector<MusicOverview::Entry>& blocks = overview.Level(0);
    envelope.resize(blocks.size(), 0.0f);
    // A band that stays under 1% of full scale throughout is not raised
    // to full: it would follow the noise floor.
    const float strongest = std::max(HitBandLevel(overview.Strongest(), band), 0.01f);
    const double attack = Step(attackSeconds), release = Step(releaseSeconds);
    uint16_t MusicOverview::Entry::*field = HitBandEntry(band);
    double level = 0.0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const double now = std::min(1.0, double(MusicOverview::Value(blocks[i].*field)) / strongest);
        level += (now - level) * (now > level ? attack : release);
        envelope[i] = static_cast<float>(level);
    }
    return envelope;
}

std::vector<CurveSample> FollowSamples(const std::vector<float>& envelope, const MusicBeats& beats,
                                       int64_t firstTicks, int64_t lastTicks, int64_t rowTicks,
                                       const FollowOptions& options)
{
    std::vector<CurveSample> samples;
    if (rowTicks <= 0 || firstTicks > lastTicks || !(beats.secondsPerBeat > 0.0))
        return samples;
    // The first row at or after the span's start.
    int64_t row = firstTicks / rowTicks * rowTicks;
    if (row < firstTicks)
        row += rowTicks;
    for (; row <= lastTicks; row += rowTicks) {
        const double beat = OMZ_TicksToFrame(row);
        const double block = std::floor(beats.Seconds(beat) / kBlockSeconds);
        const float level = block >= 0.0 && block < double(envelope.size()) ? envelope[size_t(block)] : 0.0f;
        const float value = options.quietValue + (options.loudValue - options.quietValue) * level;
        samples.push_back({beat, AsDocumentHolds(value)});
    }
    return samples;
}

std::vector<FloatKeyWrite> ThinnedKeys(const std::vector<CurveSample>& samples, float tolerance)
{
    std::vector<FloatKeyWrite> keys;
    for (size_t i : ThinSamples(samples, tolerance)) {
        int64_t ticks = 0;
        if (!OMZ_FrameToTicks(samples[i].beat, ticks))
            continue;
        keys.push_back({ticks, samples[i].value, OMZ_KeyEase::Linear});
    }
    if (!keys.empty())
        keys.back().ease = OMZ_KeyEase::None;
    return keys;
}

float DefaultFollowTolerance(const FollowOptions& options)
{
    return 0.005f * std::fabs(options.loudValue - options.quietValue);
}
