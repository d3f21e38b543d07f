// The editing model on the key grid: values set between beats key the row
// holding the beat, keys move by rows, the clipboards take fractional
// frames, the grid and the markers change as undo steps, and what is shown
// is what the saved text gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "anim/OmzPropBase.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayer.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);
const ObjectRef kFade = ObjectRef::Layer(0);

class EditorGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)kNoDevice;
        doc.New();
        ASSERT_EQ(doc.Add("AddLayerWhite"), kFade);
        level = omztest::PropIndex(doc, kFade, PROP_WHITE_LEVEL);
        ASSERT_TRUE(doc.SetFlags(kFade, level, true, true));
        ASSERT_TRUE(doc.SetRowsPerBeat(4));
    }
    void TearDown() override { COmzPropBase::SetRowsPerBeat(1); }

    std::vector<std::string> FrameTexts()
    {
        std::vector<std::string> texts;
        for (const KeyInfo& k : doc.Keys(kFade, level))
            texts.push_back(OMZ_KeyFrameText(k.ticks));
        return texts;
    }
    // The keys shown are those the saved text gives when read back.
    void ExpectShownIsSaved()
    {
        COmzDemo reread;
        ASSERT_TRUE(reread.LoadFromText(doc.Text(), "grid.xml", false));
        const OMZ_Track& track = reread.GetLayers().front()->GetProperties()[static_cast<size_t>(level)]->GetTrack();
        std::vector<std::string> saved;
        for (const COmzKey& k : track)
            saved.push_back(OMZ_KeyFrameText(k.GetTicks()));
        EXPECT_EQ(FrameTexts(), saved);
        EXPECT_EQ(reread.GetRowsPerBeat(), doc.RowsPerBeat());
    }

    EditorDocument doc;
    int level = -1;
};

int64_t T(double beats) { return static_cast<int64_t>(beats * OMZ_TICKS_PER_BEAT + 0.5); }

TEST_F(EditorGrid, ValuesSetBetweenBeatsKeyTheRowHoldingTheBeat)
{
    struct Case {
        float beat;
        int rows;
        const char* frame;
    } cases[] = {{4.6f, 4, "4.5"}, {4.75f, 4, "4.75"}, {4.99f, 4, "4.75"}, {4.6f, 1, "4"},
                 {4.34f, 3, "4.333333"}, {4.6f, 32, "4.59375"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        ASSERT_TRUE(doc.SetRowsPerBeat(c.rows));
        doc.SetBeat(c.beat);
        const std::string before = doc.Text();
        ASSERT_TRUE(doc.SetFloat(kFade, level, 100.0f));
        EXPECT_EQ(FrameTexts(), std::vector<std::string>{c.frame});
        EXPECT_NE(doc.Text().find(std::string("frame=\"") + c.frame + "\""), std::string::npos);
        EXPECT_EQ(OMZ_KeyFrameText(doc.RowTicks()), c.frame);
        ExpectShownIsSaved();
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
    }
    // The model's own keys go where SetValue puts them.
    doc.SetBeat(4.6f);
    ASSERT_TRUE(doc.SetRowsPerBeat(4));
    ASSERT_TRUE(doc.AddKeyHere(kFade, level));
    EXPECT_TRUE(doc.HasKeyAt(kFade, level, T(4.5)));
    EXPECT_FALSE(doc.HasKeyAt(kFade, -1, T(4)));
}

TEST_F(EditorGrid, KeysMoveByRowsAndTheGridNeverMovesThem)
{
    doc.SetBeat(4.25f);
    ASSERT_TRUE(doc.SetFloat(kFade, level, 10.0f));
    doc.SetBeat(6.0f);
    ASSERT_TRUE(doc.SetFloat(kFade, level, 20.0f));
    const std::string before = doc.Text();
    ASSERT_TRUE(doc.MoveKeys({KeyRef{kFade, level, T(4.25)}}, 2 * doc.RowStep()));
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"4.75", "6"}));
    ExpectShownIsSaved();
    // Moving onto a key replaces it; moving out of the key frames does nothing.
    ASSERT_TRUE(doc.MoveKeys({KeyRef{kFade, level, T(4.75)}}, 5 * doc.RowStep()));
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"6"}));
    EXPECT_FALSE(doc.MoveKeys({KeyRef{kFade, level, T(6)}}, OMZ_MAX_KEY_TICKS));
    // Changing the grid is one step and moves no key.
    const std::string moved = doc.Text();
    ASSERT_TRUE(doc.SetRowsPerBeat(3));
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"6"}));
    EXPECT_EQ(doc.RowStep(), 32);
    EXPECT_FALSE(doc.SetRowsPerBeat(5));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), moved);
    EXPECT_EQ(doc.RowsPerBeat(), 4);
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
}

TEST_F(EditorGrid, KeysCopyAndPasteAtFractionalBeats)
{
    for (float beat : {1.0f, 1.25f, 2.5f}) {
        doc.SetBeat(beat);
        ASSERT_TRUE(doc.SetFloat(kFade, level, beat * 10.0f));
    }
    ASSERT_EQ(doc.CopyKeys({KeyRef{kFade, level, T(1.25)}, KeyRef{kFade, level, T(2.5)}}), 2);
    const std::string before = doc.Text();
    ASSERT_TRUE(doc.PasteKeys(T(8.75)));
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"1", "1.25", "2.5", "8.75", "10"}));
    const std::vector<KeyInfo> keys = doc.Keys(kFade, level);
    EXPECT_EQ(keys[3].value, 12.5);
    EXPECT_EQ(keys[4].value, 25.0);
    ExpectShownIsSaved();
    ASSERT_TRUE(doc.CopyObjectKeys(kFade, T(1), T(1.25), T(3.5)));
    ASSERT_TRUE(doc.DeleteObjectKeys(kFade, T(8.75), T(8.75)));
    EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"1", "1.25", "2.5", "3.5", "3.75", "10"}));
    ASSERT_TRUE(doc.DeleteKeys({KeyRef{kFade, level, T(3.75)}}));
    int64_t next = 0;
    ASSERT_TRUE(doc.NextKey(kFade, level, 2.5f, next));
    EXPECT_EQ(next, T(3.5));
    ASSERT_TRUE(doc.PrevKey(kFade, -1, 1.25f, next));
    EXPECT_EQ(next, T(1));
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
}

TEST_F(EditorGrid, MarkerEditsAreUndoSteps)
{
    const std::string before = doc.Text();
    EXPECT_EQ(doc.AddMarker(16.0f, "drop"), 0);
    EXPECT_EQ(doc.AddMarker(4.75f, "snare"), 0);
    EXPECT_NE(doc.Text().find("<Marker beat=\"4.75\" name=\"snare\""), std::string::npos);
    ASSERT_TRUE(doc.RenameMarker(1, "chorus"));
    EXPECT_FALSE(doc.RenameMarker(2, "x"));
    EXPECT_FALSE(doc.RemoveMarker(-1));
    ASSERT_TRUE(doc.RemoveMarker(0));
    ASSERT_EQ(doc.Markers().size(), 1u);
    EXPECT_EQ(doc.Markers()[0].name, "chorus");
    const std::string edited = doc.Text();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_TRUE(doc.Markers().empty());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), edited);
}

// A run of taps sets "Music BPM" as one step.
TEST_F(EditorGrid, JoinedChangesAreOneStep)
{
    const std::string before = doc.Text();
    const int bpm = omztest::PropIndex(doc, ObjectRef::Music(), PROP_MUSIC_BPM);
    ASSERT_TRUE(doc.SetNumber(ObjectRef::Music(), bpm, 120.0));
    for (double tapped : {121.0, 119.5}) {
        doc.JoinNextChange();
        ASSERT_TRUE(doc.SetNumber(ObjectRef::Music(), bpm, tapped));
    }
    EXPECT_NE(doc.Text().find("defaultValue=\"119.5\""), std::string::npos);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
}

} // namespace
