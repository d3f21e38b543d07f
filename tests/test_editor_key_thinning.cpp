// Thinning a value per grid row into keys: the kernel, given the kept keys
// with linear eases, gives back every sample within the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "KeyThinning.h"
#include "OmzKernel.h"

namespace {

class ThinProbe : public COmzModifiable {
public:
    ThinProbe()
    {
        level = new COmzProp<float>(this, PROP_WHITE_LEVEL);
        level->AddRef();
        AppendProperty(level);
        level->SetAnimable(true);
    }
    ~ThinProbe() override { level->Release(); }
    COmzProp<float>* level;
};

enum class Shape { Sine, Walk, Steps, Constant, Envelope, Ramp };

float ShapeValue(Shape shape, size_t row, uint32_t& seed)
{
    switch (shape) {
    case Shape::Sine:
        return float(50.0 + 40.0 * std::sin(row * 0.07) + 5.0 * std::sin(row * 0.61));
    case Shape::Walk: {
        seed = seed * 1664525u + 1013904223u;
        static float level = 0;
        if (row == 0)
            level = 0;
        level += (float(seed >> 8) / float(1u << 24) - 0.5f) * 3.0f;
        return level;
    }
    case Shape::Steps:
        return float((row / 13) % 3) * 25.0f;
    case Shape::Constant:
        return 0.3f;
    case Shape::Envelope: {
        // A kick every 8 rows: a fast rise, then an exponential fall.
        const size_t phase = row % 8;
        return float(100.0 * std::exp(-0.45 * double(phase)));
    }
    case Shape::Ramp:
        return float(row) * 0.1f - 7.0f;
    }
    return 0;
}

std::vector<CurveSample> MakeSamples(Shape shape, size_t rows, int rowsPerBeat, double start)
{
    std::vector<CurveSample> samples;
    uint32_t seed = 12345;
    for (size_t r = 0; r < rows; ++r)
        samples.push_back({start + double(r) / rowsPerBeat, ShapeValue(shape, r, seed)});
    return samples;
}

// The keys written as the editor writes them: one per kept sample, eased
// linearly, then the kernel's value at every sample's beat.
void ExpectReproduced(const std::vector<CurveSample>& samples, const std::vector<size_t>& kept, float tolerance)
{
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), samples.size() - 1);
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_LT(kept[i - 1], kept[i]);
    ThinProbe probe;
    for (size_t k : kept) {
        ASSERT_TRUE(probe.level->AddKey(samples[k].beat, OMZ_FloatToWord(samples[k].value)));
        ASSERT_TRUE(probe.level->SetKeyEase(samples[k].beat, OMZ_KeyEase::Linear));
    }
    ASSERT_EQ(probe.level->GetTrack().size(), kept.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float v = probe.level->GetValueAt(float(samples[i].beat));
        ASSERT_LE(std::fabs(v - samples[i].value), tolerance)
            << "sample " << i << " at beat " << samples[i].beat << ": " << v << " for " << samples[i].value;
    }
}

} // namespace

TEST(KeyThinning, KeptKeysReproduceEverySampleOnEveryGrid)
{
    const Shape shapes[] = {Shape::Sine, Shape::Walk, Shape::Steps, Shape::Constant, Shape::Envelope, Shape::Ramp};
    const int grids[] = {1, 3, 4, 6, 24, 32};
    const double starts[] = {0.0, 16.0, 3000.0, -40.0};
    const float tolerances[] = {0.0f, 0.5f, 0.005f, 3.0f};
    for (Shape shape : shapes)
        for (int grid : grids)
            for (double start : starts)
                for (float tolerance : tolerances) {
                    SCOPED_TRACE(testing::Message() << "shape " << int(shape) << " grid " << grid << " start "
                                                    << start << " tolerance " << tolerance);
                    const std::vector<CurveSample> samples = MakeSamples(shape, 700, grid, start);
                    ExpectReproduced(samples, ThinSamples(samples, tolerance), tolerance);
                }
}

TEST(KeyThinning, StraightAndFlatStretchesNeedOnlyTheirEnds)
{
    const std::vector<CurveSample> flat = MakeSamples(Shape::Constant, 5000, 4, 8.0);
    EXPECT_EQ(ThinSamples(flat, 0.0f), (std::vector<size_t>{0, 4999}));
    // 0.1 a row is no exact float, so a straight line keeps a few keys at
    // no tolerance and only its ends at a small one.
    const std::vector<CurveSample> ramp = MakeSamples(Shape::Ramp, 400, 4, 8.0);
    EXPECT_EQ(ThinSamples(ramp, 0.01f), (std::vector<size_t>{0, 399}));
    // A step keeps the rows on either side of each jump.
    const std::vector<CurveSample> steps = MakeSamples(Shape::Steps, 39, 4, 0.0);
    EXPECT_EQ(ThinSamples(steps, 0.5f), (std::vector<size_t>{0, 12, 13, 25, 26, 38}));
}

TEST(KeyThinning, ALargerToleranceKeepsFewerKeys)
{
    std::vector<CurveSample> sine;
    for (int r = 0; r < 2000; ++r)
        sine.push_back({r / 4.0, float(50.0 + 40.0 * std::sin(r * 0.02))});
    const size_t exact = ThinSamples(sine, 0.0f).size();
    const size_t fine = ThinSamples(sine, 0.4f).size();
    const size_t coarse = ThinSamples(sine, 4.0f).size();
    EXPECT_GT(exact, fine);
    EXPECT_GT(fine, coarse);
    EXPECT_LT(fine, sine.size() / 10);
}

TEST(KeyThinning, InputsWithNothingToThin)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<CurveSample> samples;
        float tolerance;
        std::vector<size_t> kept;
    };
    const Case cases[] = {
        {{}, 1.0f, {}},
        {{{2.0, 1.0f}}, 1.0f, {0}},
        {{{2.0, 1.0f}, {2.25, 1.0f}}, 1.0f, {0, 1}},
        // Two samples on one key frame, out of order, off the key frames.
        {{{2.0, 1.0f}, {2.0, 1.0f}, {2.5, 1.0f}}, 1.0f, {0, 1, 2}},
        {{{2.0, 1.0f}, {1.0, 1.0f}, {2.5, 1.0f}}, 1.0f, {0, 1, 2}},
        {{{2.0, 1.0f}, {double(nan), 1.0f}, {2.5, 1.0f}}, 1.0f, {0, 1, 2}},
        {{{2.0, 1.0f}, {1e300, 1.0f}, {2.5, 1.0f}}, 1.0f, {0, 1, 2}},
        // A NaN value stays; a NaN or negative tolerance is none.
        {{{0.0, 1.0f}, {1.0, nan}, {2.0, 3.0f}, {3.0, 4.0f}}, 1.0f, {0, 1, 2, 3}},
        {{{0.0, 1.0f}, {1.0, 2.5f}, {2.0, 3.0f}}, nan, {0, 1, 2}},
        {{{0.0, 1.0f}, {1.0, 2.5f}, {2.0, 3.0f}}, -1.0f, {0, 1, 2}},
        {{{0.0, 1.0f}, {1.0, 2.5f}, {2.0, 3.0f}}, 0.5f, {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThinSamples(c.samples, c.tolerance), c.kept) << c.samples.size() << " samples";
}
