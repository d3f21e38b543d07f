// The editing model on the key grid: values set between beats key the row
// holding the beat, keys move by rows, the clipboards take fractional
// frames, the grid and the markers change as undo steps, and what is shown
// is what the saved text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "anim/OmzKey.h"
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

// A marker holds its beat as the saved text gives it back, as keys do.
TEST_F(EditorGrid, MarkerBeatsAreHeldAsTheTextGivesThemBack)
{
    const float thirds = 79.0f / 3.0f; // 26.333334, written "26.33333"
    for (float beat : {thirds, 1.0f / 7.0f, 1e7f / 3.0f, 4.75f, -2.0f / 3.0f}) {
        SCOPED_TRACE(beat);
        const std::string before = doc.Text();
        const int index = doc.AddMarker(beat, "m");
        ASSERT_GE(index, 0);
        COmzDemo reread;
        ASSERT_TRUE(reread.LoadFromText(doc.Text(), "grid.xml", false));
        ASSERT_EQ(reread.GetMarkers().size(), doc.Markers().size());
        for (size_t i = 0; i < doc.Markers().size(); ++i)
            EXPECT_EQ(OMZ_FloatToWord(doc.Markers()[i].beat), OMZ_FloatToWord(reread.GetMarkers()[i].beat));
        const std::string added = doc.Text();
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.Text(), added);
    }
    ASSERT_EQ(doc.Markers().size(), 5u);
    EXPECT_EQ(doc.Markers()[3].beat, 26.33333f);
    EXPECT_EQ(doc.AddMarker(std::nanf(""), "none"), -1);
}

// "," and "." go from key to key on every grid: a beat that is a key's frame
// as a float (above the row for 4 1/3, below it for 4 1/6) is that key's.
TEST_F(EditorGrid, KeyNavigationTakesTheFloatOfARowAsThatRow)
{
    for (int rows : {3, 6, 12, 24, 4, 32}) {
        SCOPED_TRACE(rows);
        ASSERT_TRUE(doc.SetRowsPerBeat(rows));
        ASSERT_TRUE(doc.DeleteObjectKeys(kFade, T(-100), T(100)));
        std::vector<int64_t> keys;
        for (int64_t ticks = T(4); ticks <= T(6); ticks += doc.RowStep()) {
            doc.SetBeat(static_cast<float>(OMZ_TicksToFrame(ticks)));
            ASSERT_TRUE(doc.SetFloat(kFade, level, 1.0f));
            keys.push_back(ticks);
        }
        ASSERT_EQ(doc.Keys(kFade, level).size(), keys.size());
        // Forward with ".", then back with ",", from the first key.
        for (int direction : {+1, -1}) {
            std::vector<int64_t> visited{direction > 0 ? keys.front() : keys.back()};
            int64_t at = visited.back();
            doc.SetBeat(static_cast<float>(OMZ_TicksToFrame(at)));
            while (direction > 0 ? doc.NextKey(kFade, level, doc.Beat(), at) : doc.PrevKey(kFade, -1, doc.Beat(), at)) {
                visited.push_back(at);
                doc.SetBeat(static_cast<float>(OMZ_TicksToFrame(at)));
                ASSERT_LE(visited.size(), keys.size());
            }
            if (direction < 0)
                std::reverse(visited.begin(), visited.end());
            EXPECT_EQ(visited, keys);
        }
    }
}

// Two documents in one process, each on its own grid: values set on one
// key on its grid, whichever document loaded or drew last.
TEST_F(EditorGrid, EachDocumentKeysOnItsOwnGrid)
{
    const ObjectRef sprite = doc.Add("AddLayerSprite");
    const int centreX = omztest::PropIndex(doc, sprite, PROP_CENTER_X);
    const int alpha = omztest::PropIndex(doc, sprite, PROP_ALPHA);
    for (int prop : {centreX, alpha})
        ASSERT_TRUE(doc.SetFlags(sprite, prop, true, true));
    EditorDocument other;
    ASSERT_TRUE(other.SetRowsPerBeat(1));
    other.Demo().DrawFrame(0.0f); // loads and frames set the kernel's grid
    doc.SetBeat(20.6f);
    ASSERT_TRUE(doc.SetFloat(kFade, level, 50.0f));
    EXPECT_EQ(FrameTexts(), std::vector<std::string>{"20.5"});
    other.Demo().DrawFrame(0.0f);
    ASSERT_TRUE(doc.SetInt(sprite, alpha, 9));
    EXPECT_TRUE(doc.HasKeyAt(sprite, alpha, T(20.5)));
    // A drag keys the beat's row on its document's grid, even when the
    // other document drew in the middle of it.
    ASSERT_TRUE(doc.BeginDrag(sprite, 100, 100, EditorDocument::kButtonLeft));
    other.Demo().DrawFrame(0.0f);
    doc.Drag(140, 120, EditorDocument::kButtonLeft);
    doc.EndDrag();
    EXPECT_TRUE(doc.HasKeyAt(sprite, centreX, T(20.5)));
    EXPECT_FALSE(doc.HasKeyAt(sprite, -1, T(20)));
    ExpectShownIsSaved();
    // And the other document keys on its own.
    const ObjectRef fade = other.Add("AddLayerWhite");
    ASSERT_TRUE(other.SetFlags(fade, level, true, true));
    other.SetBeat(20.6f);
    ASSERT_TRUE(other.SetFloat(fade, level, 5.0f));
    EXPECT_TRUE(other.HasKeyAt(fade, level, T(20)));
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
