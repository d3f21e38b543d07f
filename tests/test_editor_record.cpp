// Record mode's takes: a value played on every row passed, written back as
// thinned keys with linear eases over the span played, as one step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "RecordTake.h"
#include "anim/OmzKeyFrame.h"
#include "anim/OmzPropId.h"

namespace {

int PropIndex(EditorDocument& doc, ObjectRef ref, int id)
{
    PropInfo info;
    for (int i = 0; i < doc.PropertyCount(ref); ++i)
        if (doc.Property(ref, i, info) && info.id == id)
            return i;
    return -1;
}

const ObjectRef kWhite = ObjectRef::Layer(0);

// A white fade whose level is keyed at beats 0, 4, 8 and 12.
void MakeDoc(EditorDocument& doc)
{
    doc.New();
    ASSERT_TRUE(doc.SetRowsPerBeat(4));
    ASSERT_EQ(doc.Add("AddLayerWhite"), kWhite);
    const int level = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
    for (int beat : {0, 4, 8, 12}) {
        doc.SetBeat(float(beat));
        doc.SetFloat(kWhite, level, float(beat * 10));
    }
    doc.SetBeat(0.0f);
}

// What a maker plays: a slow swell with a quick wobble and a held step.
float Played(double beat)
{
    if (beat > 8.0 && beat < 9.0)
        return 0.75f;
    return float(0.5 + 0.4 * std::sin(beat * 0.9) + 0.05 * std::sin(beat * 7.0));
}

// Frames of a 60 Hz display at 138 BPM from beat from to beat to: the
// beats heard at each.
std::vector<double> FrameBeats(double from, double to)
{
    std::vector<double> beats;
    for (double b = from; b <= to; b += 138.0 / 60.0 / 60.0)
        beats.push_back(b);
    return beats;
}

} // namespace

TEST(RecordTake, SamplesEveryRowPassedOnceAndEndsWhenTheMusicGoesBack)
{
    RecordTake take(kWhite, 0, 4);
    EXPECT_TRUE(take.Pass(2.1, 1.0f));   // row 2.0
    EXPECT_TRUE(take.Pass(2.2, 2.0f));   // same row: nothing
    EXPECT_TRUE(take.Pass(3.05, 3.0f));  // rows 2.25 .. 3.0, each with the value held now
    ASSERT_EQ(take.Samples().size(), 5u);
    EXPECT_EQ(take.Samples()[0].beat, 2.0);
    EXPECT_EQ(take.Samples()[0].value, 1.0f);
    EXPECT_EQ(take.Samples()[4].beat, 3.0);
    EXPECT_EQ(take.Samples()[4].value, 3.0f);
    EXPECT_FALSE(take.Pass(1.0, 4.0f)); // a wrap
    EXPECT_EQ(take.Samples().size(), 5u);
    take.NoteWritten(BeatTicks(3) + 48);
    EXPECT_EQ(take.FirstTicks(), BeatTicks(2));
    EXPECT_EQ(take.LastTicks(), BeatTicks(3) + 48);
}

TEST(RecordTake, ThinnedKeysReproduceTheTakeAtEveryRowAndReplaceOnlyTheSpan)
{
    EditorDocument doc;
    MakeDoc(doc);
    const int level = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
    PropInfo info;
    ASSERT_TRUE(doc.Property(kWhite, level, info));
    const std::string before = doc.Text();

    RecordTake take(kWhite, level, doc.RowsPerBeat());
    for (double beat : FrameBeats(2.3, 10.6))
        ASSERT_TRUE(take.Pass(beat, Played(beat)));
    const float tolerance = TakeTolerance(info, take.Samples());
    EXPECT_GT(tolerance, 0.0f);
    ASSERT_TRUE(ApplyTake(doc, take, tolerance));

    // Every row played, as the kernel plays the keys written.
    const std::vector<CurveSample>& samples = take.Samples();
    ASSERT_EQ(samples.front().beat, 2.25);
    ASSERT_EQ(samples.back().beat, 10.5);
    std::vector<float> beats;
    for (const CurveSample& s : samples)
        beats.push_back(float(s.beat));
    std::vector<double> values;
    ASSERT_TRUE(doc.SampleCurve(kWhite, level, beats, values));
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(values[i], samples[i].value, tolerance) << "row at beat " << samples[i].beat;

    // The keys of the span (4 and 8) went; those outside stay; few keys.
    const std::vector<KeyInfo> keys = doc.Keys(kWhite, level);
    std::vector<double> frames;
    for (const KeyInfo& k : keys)
        frames.push_back(k.Frame());
    EXPECT_EQ(frames.front(), 0.0);
    EXPECT_EQ(frames.back(), 12.0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 4.0), 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 8.0), 0);
    EXPECT_LT(keys.size(), samples.size() / 2);
    for (const KeyInfo& k : keys) {
        if (k.ticks >= BeatTicks(2) && k.ticks <= BeatTicks(11)) {
            EXPECT_EQ(k.ease, OMZ_KeyEase::Linear) << "key at " << k.Frame();
        }
    }
    EXPECT_NE(doc.Text().find("ease=\"linear\""), std::string::npos);

    // One step: undo gives back the text byte for byte, redo the take.
    const std::string after = doc.Text();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), after);
}

TEST(RecordTake, WhatIsPlayedAfterATakeIsWhatTheSavedTextGives)
{
    EditorDocument doc;
    MakeDoc(doc);
    const int level = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
    RecordTake take(kWhite, level, doc.RowsPerBeat());
    for (double beat : FrameBeats(5.0, 7.0))
        take.Pass(beat, float(beat * 3.3));
    ASSERT_TRUE(ApplyTake(doc, take, 0.01f));
    std::vector<float> beats;
    for (float b = 0.0f; b <= 12.0f; b += 0.25f)
        beats.push_back(b);
    std::vector<double> shown, saved;
    ASSERT_TRUE(doc.SampleCurve(kWhite, level, beats, shown));
    EditorDocument again;
    const std::string path = testing::TempDir() + "record_take.xml";
    std::string error;
    ASSERT_TRUE(doc.SaveAs(path, error)) << error;
    ASSERT_TRUE(again.Open(path, error)) << error;
    ASSERT_TRUE(again.SampleCurve(kWhite, level, beats, saved));
    EXPECT_EQ(shown, saved);
}

TEST(RecordTake, ATakeOfNothingOrOnAPropertyWithoutFloatKeysChangesNothing)
{
    EditorDocument doc;
    MakeDoc(doc);
    const std::string before = doc.Text();
    RecordTake empty(kWhite, PropIndex(doc, kWhite, PROP_WHITE_LEVEL), 4);
    EXPECT_FALSE(ApplyTake(doc, empty, 0.1f));
    RecordTake wrongProperty(kWhite, 999, 4);
    wrongProperty.Pass(1.0, 1.0f);
    EXPECT_FALSE(ApplyTake(doc, wrongProperty, 0.1f));
    EXPECT_FALSE(doc.ReplaceFloatKeys(kWhite, PropIndex(doc, kWhite, PROP_WHITE_LEVEL), BeatTicks(2), BeatTicks(3),
                                 {{BeatTicks(4), 1.0f, OMZ_KeyEase::Linear}}));
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanRedo());
}
