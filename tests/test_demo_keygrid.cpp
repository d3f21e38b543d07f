// A demo's key grid ("rowsPerBeat") and keys between beats through saving,
// loading and drawing; documents without them keep their text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

class DemoKeyGrid : public ::testing::Test {
protected:
    void TearDown() override { COmzPropBase::SetRowsPerBeat(1); }
};

COmzProp<float>* Level(const DemoPtr& demo)
{
    return omztest::Prop<COmzProp<float>>(demo->GetLayers().front(), 2);
}

std::vector<std::string> FrameTexts(const COmzPropBase& p)
{
    std::vector<std::string> texts;
    for (const COmzKey& k : p.GetTrack())
        texts.push_back(OMZ_KeyFrameText(k.GetTicks()));
    return texts;
}

// The text without white space between elements: what is written, whatever
// the layout.
std::string Compact(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '>') {
            size_t next = text.find_first_not_of(" \t\r\n", i + 1);
            out += '>';
            if (next != std::string::npos && text[next] == '<') {
                i = next - 1;
                continue;
            }
            continue;
        }
        out += text[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

uint64_t Fnv(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const std::string kFlash =
    "<OmzDemo version=\"1\" rowsPerBeat=\"4\"><music/><Resources/><Layers><COmzLayerWhite>"
    "<Prop12 bAnimable=\"1\" bInterpolate=\"0\" defaultValue=\"0\"><track><key frame=\"0\" value=\"0\"/>"
    "<key frame=\"4.75\" value=\"200\"/><key frame=\"5\" value=\"0\"/></track></Prop12>"
    "</COmzLayerWhite></Layers></OmzDemo>";

} // namespace

TEST_F(DemoKeyGrid, GridAndFractionalKeysSaveAndLoad)
{
    DemoPtr d;
    EXPECT_EQ(d->GetRowsPerBeat(), 1);
    for (int bad : {0, 5, 48, -2})
        EXPECT_FALSE(d->SetRowsPerBeat(bad)) << bad;
    ASSERT_TRUE(d->SetRowsPerBeat(3));
    EXPECT_EQ(COmzPropBase::GetRowsPerBeat(), 3);
    COmzModifiable* white = d->AddLayerWhite();
    auto* level = omztest::Prop<COmzProp<float>>(white, 2);
    for (double frame : {0.0, 4 + 1.0 / 3, 4.5, 8 + 2.0 / 3, -0.25})
        level->AddKey(frame, OMZ_FloatToWord(float(frame * 10)));
    COmzPropBase::SetFrame(4.7f);
    level->SetValue(99.0f);

    std::string text;
    ASSERT_TRUE(d->Save(text));
    EXPECT_EQ(text.rfind("<OmzDemo version=\"1\" rowsPerBeat=\"3\">", 0), 0u) << text.substr(0, 60);
    EXPECT_NE(omztest::Unindented(text).find("<track><key frame=\"-0.25\" value=\"-2.5\"/><key frame=\"0\" value=\"0\"/>"
                        "<key frame=\"4.333333\" value=\"43.33333\"/><key frame=\"4.5\" value=\"45\"/>"
                        "<key frame=\"4.666667\" value=\"99\"/><key frame=\"8.666667\" value=\"86.66666\"/></track>"),
              std::string::npos)
        << text;

    // A document without a grid resets it; then the saved text comes back.
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText("<OmzDemo version=\"1\"/>", "plain.xml"));
    EXPECT_EQ(COmzPropBase::GetRowsPerBeat(), 1);
    ASSERT_TRUE(e->LoadFromText(text, "saved.xml"));
    EXPECT_TRUE(e->GetLoadWarnings().empty()) << e->GetLoadWarnings().front();
    EXPECT_EQ(e->GetRowsPerBeat(), 3);
    EXPECT_EQ(COmzPropBase::GetRowsPerBeat(), 3);
    EXPECT_EQ(FrameTexts(*Level(e)), (std::vector<std::string>{"-0.25", "0", "4.333333", "4.5", "4.666667", "8.666667"}));
    EXPECT_EQ(Level(e)->GetTrack()[2].GetTicks(), 416);
    std::string again;
    ASSERT_TRUE(e->Save(again));
    EXPECT_EQ(again, text);

    // Back to one row: no attribute, and the keys stay where they are.
    ASSERT_TRUE(e->SetRowsPerBeat(1));
    ASSERT_TRUE(e->Save(again));
    EXPECT_EQ(omztest::Unindented(again).rfind("<OmzDemo version=\"1\"><music>", 0), 0u);
    EXPECT_NE(again.find("<key frame=\"4.333333\""), std::string::npos);
}

TEST_F(DemoKeyGrid, DrawingUsesTheDemosGridAndKeysBetweenBeats)
{
    DemoPtr d;
    ASSERT_TRUE(d->LoadFromText(kFlash, "flash.xml"));
    EXPECT_TRUE(d->GetLoadWarnings().empty()) << d->GetLoadWarnings().front();
    COmzPropBase::SetRowsPerBeat(1);
    // Held values: the flash shows after beat 4.75 up to and including 5.
    const struct {
        float beat;
        uint32_t pixel;
    } cases[] = {{4.5f, 0}, {4.75f, 0}, {4.76f, 0xC8C8C8}, {5.0f, 0xC8C8C8}, {5.01f, 0}};
    for (const auto& c : cases) {
        d->DrawFrame(c.beat);
        EXPECT_EQ(d->GetSurfaceOut()->pixels[0] & 0xFFFFFFu, c.pixel) << c.beat;
    }
    EXPECT_EQ(COmzPropBase::GetRowsPerBeat(), 4);

    // A value set while the clock is at 4.6 keys the row 4.5.
    d->DrawFrame(4.6f);
    Level(d)->SetValue(50.0f);
    EXPECT_EQ(FrameTexts(*Level(d)), (std::vector<std::string>{"0", "4.5", "4.75", "5"}));
}

TEST_F(DemoKeyGrid, MistakesInGridsAndFramesAreNamedWhereTheyAre)
{
    const std::string key = "a key of Prop12 \"White Level\" of COmzLayerWhite \"Mon nom\"";
    const struct {
        std::string root;  // attributes of the root after version
        std::string frame; // the key's frame
        std::string at;    // where the warning points: the first occurrence in the line
        std::string what;
        int rows;
        const char* loaded; // the key's frame as loaded
    } cases[] = {
        {" rowsPerBeat=\"5\"", "4", "rowsPerBeat",
         "\"5\" is not a key grid (attribute \"rowsPerBeat\" of \"OmzDemo\"): read as 1 row a beat; give 1, 2, 3, 4, "
         "6, 8, 12, 16, 24 or 32",
         1, "4"},
        {" rowsPerBeat=\"4.0\"", "4", "rowsPerBeat",
         "\"4.0\" is not a key grid (attribute \"rowsPerBeat\" of \"OmzDemo\"): read as 1 row a beat; give 1, 2, 3, "
         "4, 6, 8, 12, 16, 24 or 32",
         1, "4"},
        {" rowsPerBeat=\"\"", "4", "rowsPerBeat",
         "\"\" is not a key grid (attribute \"rowsPerBeat\" of \"OmzDemo\"): read as 1 row a beat; give 1, 2, 3, 4, "
         "6, 8, 12, 16, 24 or 32",
         1, "4"},
        {" rowsPerBeat=\"4\"", "4.1", "frame=",
         "\"4.1\" lies between 96ths of a beat (attribute \"frame\" of " + key + "): read as 4.104167, the nearest", 4,
         "4.104167"},
        {"", "abc", "frame=", "\"abc\" is not a number (attribute \"frame\" of " + key + "): read as 0", 1, "0"},
        {"", "7.5beats", "frame=", "\"7.5beats\" is not a number (attribute \"frame\" of " + key + "): read as 7", 1,
         "7"},
    };
    for (const auto& c : cases) {
        const std::string line = "<OmzDemo version=\"1\"" + c.root + "><Layers><COmzLayerWhite><Prop12><track><key frame=\"" +
                                 c.frame + "\" value=\"1\"/></track></Prop12></COmzLayerWhite></Layers></OmzDemo>";
        DemoPtr d;
        ASSERT_TRUE(d->LoadFromText(line, "doc.xml")) << line;
        EXPECT_EQ(d->GetLoadWarnings(),
                  std::vector<std::string>{"doc.xml:1:" + std::to_string(line.find(c.at) + 1) + ": " + c.what})
            << line;
        EXPECT_EQ(d->GetRowsPerBeat(), c.rows) << line;
        EXPECT_EQ(FrameTexts(*Level(d)), std::vector<std::string>{c.loaded}) << line;
    }
}

// The bundled demo and the format's example, which have whole frames only
// and no grid, load and save as they did before keys between beats.
TEST_F(DemoKeyGrid, DocumentsWithoutAGridSaveAsBefore)
{
    const std::string demoXml = omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml");
    DemoPtr d;
    ASSERT_TRUE(d->LoadFromText(demoXml, "demo.xml"));
    EXPECT_EQ(d->GetRowsPerBeat(), 1);
    std::string saved;
    ASSERT_TRUE(d->Save(saved));
    EXPECT_EQ(Compact(saved), Compact(demoXml));

    // The example is laid out by hand and leaves out properties: its saved
    // text is compared with what the kernel wrote for it before.
    DemoPtr e;
    ASSERT_TRUE(e->Load(std::string(OMZ_SOURCE_DIR) + "/docs/example.xml"));
    // The example gained an "Effect" layer and a sync track after that:
    // without them, the text is the same as before.
    ASSERT_NE(e->GetLayerByName("rings"), nullptr);
    e->CutModifiable(e->GetLayerByName("rings"));
    ASSERT_NE(e->GetSyncTrackByName("camera:x"), nullptr);
    e->RemoveSyncTrack(e->GetSyncTrackByName("camera:x"));
    ASSERT_TRUE(e->Save(saved));
    EXPECT_EQ(saved.find("rowsPerBeat"), std::string::npos);
    EXPECT_EQ(Fnv(Compact(saved)), 0x8b83a5b2869d6313ull) << "now 0x" << std::hex << Fnv(Compact(saved));
}
