// A demo's own end (the root's "end"): written only when set, read back to
// the same tick, mistakes named where they are; documents without one keep
// their text byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "demo/OmzDemoEnd.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

const std::string kSource = OMZ_SOURCE_DIR;

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns a string. After a failed save the caller still gets whatever the text
// holds.
std::string Saved(const DemoPtr& demo)
{
    std::string text;
    EXPECT_TRUE(demo->Save(text));
    return text;
}

TEST(DemoEnd, IsWrittenAsAKeyFrameAfterTheGridAndReadBackToTheSameTick)
{
    // There are 96 ticks to a beat, so 76 * 96 + 48 is beat 76.5 and 4 * 96 + 32 is 4.333333. The
    // end need not lie on a row: one tick, 1/96 of a beat, is accepted with one row a beat. Its
    // text 0.010417 gives 1.000032 ticks when read, which must come back as 1 with no warning.
    const struct {
        int64_t ticks;
        int rows;
        const char* root;
    } cases[] = {
        {76 * 96, 1, "<OmzDemo version=\"1\" end=\"76\">"},
        {76 * 96 + 48, 4, "<OmzDemo version=\"1\" rowsPerBeat=\"4\" end=\"76.5\">"},
        {4 * 96 + 32, 3, "<OmzDemo version=\"1\" rowsPerBeat=\"3\" end=\"4.333333\">"},
        {1, 1, "<OmzDemo version=\"1\" end=\"0.010417\">"},
    };
    for (const auto& c : cases) {
        DemoPtr demo;
        ASSERT_TRUE(demo->SetRowsPerBeat(c.rows));
        ASSERT_TRUE(demo->SetEndTicks(c.ticks));
        const std::string text = Saved(demo);
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the root element.
        EXPECT_EQ(text.rfind(c.root, 0), 0u) << text.substr(0, 80);
        DemoPtr back;
        ASSERT_TRUE(back->LoadFromText(text, "end.xml"));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(back->GetLoadWarnings().empty()) << back->GetLoadWarnings().front();
        EXPECT_EQ(back->GetEndTicks(), c.ticks) << c.root;
        EXPECT_EQ(Saved(back), text);
        // A copy keeps it too.
        COmzDemo copy(*back.demo);
        EXPECT_EQ(copy.GetEndTicks(), c.ticks);
    }
}

TEST(DemoEnd, ClearingOrLoadingADocumentWithoutOneLeavesNone)
{
    DemoPtr demo;
    EXPECT_FALSE(demo->HasEnd());
    EXPECT_EQ(demo->GetEndBeat(), 0.0);
    ASSERT_TRUE(demo->SetEndTicks(96 * 10));
    EXPECT_EQ(demo->GetEndBeat(), 10.0);
    // A refused value returns false and leaves the earlier end of 960 ticks in place, as the check
    // after these three shows.
    EXPECT_FALSE(demo->SetEndTicks(0));
    EXPECT_FALSE(demo->SetEndTicks(-96));
    EXPECT_FALSE(demo->SetEndTicks(OMZ_MAX_KEY_TICKS + 1));
    EXPECT_EQ(demo->GetEndTicks(), 96 * 10);
    demo->ClearEnd();
    EXPECT_EQ(Saved(demo).find("end="), std::string::npos);
    // Set again so that the load has an end to remove; on a demo already cleared, the last check
    // would prove nothing.
    ASSERT_TRUE(demo->SetEndTicks(96 * 10));
    ASSERT_TRUE(demo->LoadFromText("<OmzDemo version=\"1\"/>", "plain.xml"));
    EXPECT_FALSE(demo->HasEnd());
}

TEST(DemoEnd, MistakesAreNamedWhereTheyAreAndGiveNoEndOrTheNearestTick)
{
    // Text that is no number, or not after beat 0, leaves no end. A beat between ticks is rounded:
    // 10.001 * 96 is 960.096, so 960 ticks, read as 10. 33.75 is exactly 3240 ticks and gives no
    // warning.
    const struct {
        const char* text;
        int64_t ticks; // 0: no end
        std::string warning;
    } cases[] = {
        {"abc", 0,
         "\"abc\" is not a number (attribute \"end\" of \"OmzDemo\"): the demo ends with its music; give a beat"},
        {"0", 0,
         "\"0\" is not after beat 0 (attribute \"end\" of \"OmzDemo\"): the demo ends with its music; give a later "
         "beat"},
        {"-8", 0,
         "\"-8\" is not after beat 0 (attribute \"end\" of \"OmzDemo\"): the demo ends with its music; give a later "
         "beat"},
        {"", 0, "\"\" is not a number (attribute \"end\" of \"OmzDemo\"): the demo ends with its music; give a beat"},
        {"10.001", 960,
         "\"10.001\" lies between 96ths of a beat (attribute \"end\" of \"OmzDemo\"): read as 10, the nearest"},
        {"1e1", 960, ""},
        {"33.75", 33 * 96 + 72, ""},
    };
    for (const auto& c : cases) {
        // All on one line, so the warning's line is 1 and its column is the offset of "end=" plus
        // one, here 22.
        const std::string line = std::string("<OmzDemo version=\"1\" end=\"") + c.text + "\"><Layers/></OmzDemo>";
        DemoPtr demo;
        ASSERT_TRUE(demo->LoadFromText(line, "doc.xml")) << line;
        EXPECT_EQ(demo->GetEndTicks(), c.ticks) << line;
        // The whole list is compared, so a warning too many fails as well as a missing or
        // misplaced one.
        const std::vector<std::string> expected =
            c.warning.empty() ? std::vector<std::string>()
                              : std::vector<std::string>{"doc.xml:1:" + std::to_string(line.find("end=") + 1) + ": " +
                                                         c.warning};
        EXPECT_EQ(demo->GetLoadWarnings(), expected) << line;
    }
}

// Documents made before there was an end: loading and saving gives their
// text back as it was, with no end written.
TEST(DemoEnd, DocumentsWithoutOneKeepTheirText)
{
    const std::string bundled = omztest::ReadText(kSource + "/data/demo/demo.xml");
    DemoPtr demo;
    ASSERT_TRUE(demo->LoadFromText(bundled, "demo.xml"));
    EXPECT_FALSE(demo->HasEnd());
    // Compared byte for byte, so the bundled file has to stay in the layout the saver writes.
    EXPECT_EQ(Saved(demo), bundled);
    // Written on one line by hand: the same element tree comes back.
    const std::string oneLine = omztest::ReadText(kSource + "/tests/data/demo_one_line.xml");
    DemoPtr one;
    ASSERT_TRUE(one->LoadFromText(oneLine, "demo_one_line.xml"));
    EXPECT_FALSE(one->HasEnd());
    EXPECT_EQ(omztest::Unindented(Saved(one)), omztest::Unindented(oneLine));
    // Laid out by hand and leaving properties out: saved once, it stays.
    DemoPtr example;
    ASSERT_TRUE(example->Load(kSource + "/docs/example.xml"));
    const std::string saved = Saved(example);
    // The leading space keeps an attribute whose name merely finishes in "end" from matching.
    EXPECT_EQ(saved.find(" end="), std::string::npos);
    DemoPtr again;
    ASSERT_TRUE(again->LoadFromText(saved, "example.xml"));
    EXPECT_EQ(Saved(again), saved);
}

} // namespace
