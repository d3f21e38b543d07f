// The demo's own end in the editor's model: setting, moving (a drag is one
// step) and clearing it are undo steps; what the model holds is what the
// saved text gives back, and undo gives back the text byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorDocument.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "support/TestFiles.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

// What the saved text gives back for the end.
int64_t EndOfText(const std::string& text)
{
    COmzDemo demo;
    EXPECT_TRUE(demo.LoadFromText(text, "back.xml"));
    return demo.GetEndTicks();
}

TEST(EditorEnd, SetMoveAndClearAreStepsThatUndoToTheSameText)
{
    EditorDocument doc;
    doc.New();
    ASSERT_TRUE(doc.SetRowsPerBeat(3));
    const std::string before = doc.Text();
    EXPECT_EQ(doc.EndTicks(), 0);
    EXPECT_EQ(doc.Text().find("end="), std::string::npos);

    // Beat 12 1/3: a row of three a beat.
    ASSERT_TRUE(doc.SetEnd(12 * 96 + 32));
    const std::string set = doc.Text();
    EXPECT_NE(set.find(" end=\"12.333333\""), std::string::npos) << set.substr(0, 80);
    EXPECT_EQ(doc.EndTicks(), EndOfText(set));
    EXPECT_EQ(doc.EndTicks(), 12 * 96 + 32);

    // A drag: many moves, one step.
    doc.BeginChange();
    for (int row = 1; row <= 6; ++row)
        ASSERT_TRUE(doc.SetEnd(12 * 96 + 32 * row));
    doc.EndChange();
    const std::string moved = doc.Text();
    EXPECT_EQ(doc.EndTicks(), 14 * 96);
    EXPECT_EQ(EndOfText(moved), 14 * 96);

    ASSERT_TRUE(doc.ClearEnd());
    const std::string cleared = doc.Text();
    EXPECT_EQ(doc.EndTicks(), 0);
    EXPECT_EQ(cleared, before);
    EXPECT_FALSE(doc.ClearEnd()) << "nothing to clear";

    // Back through each step, byte for byte, and forward again.
    const std::vector<std::string> texts{moved, set, before};
    for (const std::string& text : texts) {
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), text);
        EXPECT_EQ(doc.EndTicks(), EndOfText(text));
    }
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), set);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), moved);
    EXPECT_EQ(doc.EndTicks(), 14 * 96);
}

TEST(EditorEnd, AnEndAtOrBeforeBeatZeroIsRefusedAndMakesNoStep)
{
    EditorDocument doc;
    doc.New();
    const std::string before = doc.Text();
    EXPECT_FALSE(doc.SetEnd(0));
    EXPECT_FALSE(doc.SetEnd(-96));
    EXPECT_FALSE(doc.SetEnd(OMZ_MAX_KEY_TICKS + 1));
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());
    // Setting the end it already has makes no step either.
    ASSERT_TRUE(doc.SetEnd(96));
    ASSERT_TRUE(doc.SetEnd(96));
    ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.CanUndo());
}

// Without music the player stops at the end; with music, at the end when it
// comes first.
TEST(EditorEnd, ThePlayedEndFollowsTheEndOrTheMusic)
{
    std::string error;
    omztest::WriteFile(omztest::ScratchPath("editor_end_music.wav"), omztest::MakeSilentWav(10.0));
    omztest::WriteText(omztest::ScratchPath("editor_end.xml"),
                       "<OmzDemo version=\"1\"><music><Prop15 defaultValue=\"120\"/>"
                       "<Prop5 defaultValue=\"editor_end_music.wav\"/></music></OmzDemo>");
    EditorDocument doc;
    ASSERT_TRUE(doc.Open(omztest::ScratchPath("editor_end.xml"), error)) << error;
    doc.Demo().DrawFrame(0.0f);
    EXPECT_FLOAT_EQ(doc.PlayedEndBeat(), 20.0f); // ten seconds at 120
    ASSERT_TRUE(doc.SetEnd(8 * 96));
    EXPECT_FLOAT_EQ(doc.PlayedEndBeat(), 8.0f);
    ASSERT_TRUE(doc.SetEnd(30 * 96));
    EXPECT_FLOAT_EQ(doc.PlayedEndBeat(), 20.0f) << "an end after the music's changes nothing";
    doc.New();
    ASSERT_TRUE(doc.SetEnd(30 * 96));
    EXPECT_FLOAT_EQ(doc.PlayedEndBeat(), 30.0f);
}

} // namespace
