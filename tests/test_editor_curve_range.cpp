// Where an interpolated curve leaves its property's range: runs of samples
// on one side each, and the dip of a black fade whose keys hold at 0.
#include <gtest/gtest.h>

#include <vector>

#include "CurveExcursions.h"
#include "EditorDocument.h"
#include "anim/OmzPropId.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"

namespace {
// The comma expression calls DisableDevice while this file's globals are initialised, before its
// tests run, and then yields true. The constant exists only for that call.
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);
}

// The limits themselves are inside: the 0 at beat 3 and the 10 at beat 6 each end a run. Beats 7
// and 8 are neighbours but lie on opposite sides, so they make two runs of one sample each.
TEST(EditorCurveRange, RunsOfSamplesOutsideTheRangeEachOnOneSide)
{
    const std::vector<float> beats = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> values = {5, -1, -3, 0, 11, 12, 10, 13, -0.5};
    const std::vector<CurveExcursion> runs = FindCurveExcursions(beats, values, 0.0, 10.0);
    ASSERT_EQ(runs.size(), 4u);
    const struct {
        float first, last;
        bool above;
        double extreme;
    } expected[] = {{1, 2, false, -3}, {4, 5, true, 12}, {7, 7, true, 13}, {8, 8, false, -0.5}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].firstBeat, expected[i].first) << i;
        EXPECT_EQ(runs[i].lastBeat, expected[i].last) << i;
        EXPECT_EQ(runs[i].above, expected[i].above) << i;
        EXPECT_EQ(runs[i].extreme, expected[i].extreme) << i;
    }
    EXPECT_TRUE(FindCurveExcursions(beats, {0, 10, 5}, 0.0, 10.0).empty());
    EXPECT_TRUE(FindCurveExcursions({}, {}, 0.0, 1.0).empty());
    // Only samples that have both a beat and a value are looked at, so the single value here gives
    // one run.
    EXPECT_EQ(FindCurveExcursions(beats, {-1}, 0.0, 1.0).size(), 1u); // fewer values than beats
}

TEST(EditorCurveRange, ABlackFadeHeldAtZeroDipsBelowItsRangeBetweenTheZeros)
{
    EditorDocument doc;
    const ObjectRef fade = doc.Add("AddLayerBlack");
    const int level = omztest::PropIndex(doc, fade, PROP_BLACK_LEVEL);
    ASSERT_GE(level, 0);
    PropInfo info;
    ASSERT_TRUE(doc.Property(fade, level, info));
    ASSERT_TRUE(info.hasRange);
    for (const auto& key : {std::pair<float, float>{0, 255}, {4, 0}, {64, 0}, {72, 255}}) {
        // SetFloat puts its key at the current beat, so the beat has to be set first.
        doc.SetBeat(key.first);
        ASSERT_TRUE(doc.SetFloat(fade, level, key.second));
    }
    std::vector<float> beats;
    // Four samples a beat from 0 to 72, 289 in all; quarters are exact in a float.
    for (int i = 0; i <= 72 * 4; ++i)
        beats.push_back(i / 4.0f);
    std::vector<double> values;
    ASSERT_TRUE(doc.SampleCurve(fade, level, beats, values));
    const std::vector<CurveExcursion> runs = FindCurveExcursions(beats, values, info.minimum, info.maximum);
    ASSERT_FALSE(runs.empty());
    bool middle = false;
    for (const CurveExcursion& r : runs) {
        EXPECT_FALSE(r.above);
        EXPECT_LT(r.extreme, 0.0);
        EXPECT_GT(r.firstBeat, 0.0f);
        EXPECT_LT(r.lastBeat, 72.0f);
        // Beat 34 is halfway between the zero keys at 4 and 64. One run has to span it, so small
        // dips near the keys alone would not pass.
        middle |= r.firstBeat <= 34.0f && r.lastBeat >= 34.0f;
    }
    EXPECT_TRUE(middle) << "no dip below 0 around beat 34";
}
