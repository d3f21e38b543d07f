// Markers and the music's offset: the demo's list of named beats, and both
// through saving and loading; documents that have neither keep their text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

std::vector<std::pair<float, std::string>> Markers(const COmzDemo& demo)
{
    std::vector<std::pair<float, std::string>> list;
    for (const OMZ_Marker& m : demo.GetMarkers())
        list.emplace_back(m.beat, m.name);
    return list;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(DemoMarkers, ListStaysOrderedByBeat)
{
    DemoPtr d;
    EXPECT_EQ(d->AddMarker(16.0f, "drop"), 0);
    EXPECT_EQ(d->AddMarker(4.5f, "intro"), 0);
    EXPECT_EQ(d->AddMarker(16.0f, "drop 2"), 2); // after the one already at that beat
    EXPECT_EQ(d->AddMarker(-1.0f, "lead-in"), 0);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(d->AddMarker(bad, "never"), -1);
    using List = std::vector<std::pair<float, std::string>>;
    EXPECT_EQ(Markers(*d.demo), (List{{-1.0f, "lead-in"}, {4.5f, "intro"}, {16.0f, "drop"}, {16.0f, "drop 2"}}));

    EXPECT_TRUE(d->RenameMarker(3, "break"));
    EXPECT_TRUE(d->RemoveMarker(0));
    EXPECT_FALSE(d->RemoveMarker(3));
    EXPECT_FALSE(d->RenameMarker(3, "none"));
    EXPECT_EQ(Markers(*d.demo), (List{{4.5f, "intro"}, {16.0f, "drop"}, {16.0f, "break"}}));
}

// Markers follow the layers, beats as float text; the offset is Prop42 of
// the music. Both come back from the text, which then saves unchanged.
TEST(DemoMarkers, SavedAndLoadedWithTheOffset)
{
    DemoPtr d;
    d->AddLayerWhite();
    d->GetMusic()->GetOffsetProp()->SetDefaultValue(1.25f);
    const struct {
        float beat;
        const char* name;
        const char* written;
    } cases[] = {{16.0f, "drop", "<Marker beat=\"16\" name=\"drop\"/>"},
                 {16.5f, "off-beat", "<Marker beat=\"16.5\" name=\"off-beat\"/>"},
                 {4.0f + 1.0f / 3.0f, "triplet", "<Marker beat=\"4.333333\" name=\"triplet\"/>"},
                 {-2.0f, "lead-in", "<Marker beat=\"-2\" name=\"lead-in\"/>"},
                 {100.25f, "", "<Marker beat=\"100.25\" name=\"\"/>"},
                 {64.0f, "a <&> \"b\"", "<Marker beat=\"64\" name=\"a &lt;&amp;&gt; &quot;b&quot;\"/>"}};
    for (const auto& c : cases)
        d->AddMarker(c.beat, c.name);
    std::string first;
    ASSERT_TRUE(d->Save(first));
    const std::string flat = omztest::Unindented(first);
    EXPECT_NE(flat.find("<Prop42 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"1.25\"/></music>"),
              std::string::npos)
        << first;
    const size_t markers = flat.find("</Layers><Markers>");
    ASSERT_NE(markers, std::string::npos) << first;
    EXPECT_NE(flat.find("</Markers></OmzDemo>"), std::string::npos) << first;
    for (const auto& c : cases)
        EXPECT_GT(flat.find(c.written, markers), markers) << c.written << "\n" << first;

    DemoPtr e;
    e->AddMarker(3.0f, "replaced by the load");
    ASSERT_TRUE(e->LoadFromText(first, "first.xml"));
    EXPECT_TRUE(e->GetLoadWarnings().empty()) << e->GetLoadWarnings().front();
    EXPECT_EQ(e->GetMusic()->GetOffsetProp()->GetDefaultValue(), 1.25f);
    ASSERT_EQ(e->GetMarkers().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(e->GetMarkers()[i].name, d->GetMarkers()[i].name);
        EXPECT_NEAR(e->GetMarkers()[i].beat, d->GetMarkers()[i].beat, 1e-6f); // 7 digits
    }
    std::string second;
    ASSERT_TRUE(e->Save(second));
    EXPECT_EQ(second, first);

    // A document without them gives a demo without them.
    ASSERT_TRUE(e->LoadFromText("<OmzDemo version=\"1\"><music/><Resources/><Layers/></OmzDemo>", "bare.xml"));
    EXPECT_TRUE(e->GetMarkers().empty());
    EXPECT_EQ(e->GetMusic()->GetOffsetProp()->GetDefaultValue(), 0.0f);
}

// A file cannot animate the offset: it is where the clock starts.
TEST(DemoMarkers, OffsetFromAFileIsNeverAnimated)
{
    DemoPtr d;
    ASSERT_TRUE(d->LoadFromText("<OmzDemo version=\"1\"><music><Prop42 bAnimable=\"1\" bInterpolate=\"1\" "
                                "defaultValue=\"0.5\"><track><key frame=\"4\" value=\"9\"/></track></Prop42></music>"
                                "</OmzDemo>",
                                "animated.xml"));
    COmzProp<float>* offset = d->GetMusic()->GetOffsetProp();
    EXPECT_EQ(offset->GetDefaultValue(), 0.5f);
    EXPECT_FALSE(offset->GetAnimable());
    EXPECT_FALSE(offset->GetInterpolate());
    EXPECT_TRUE(offset->GetTrack().empty());
    EXPECT_EQ(d->GetMusic()->GetOffsetSeconds(), 0.5);
}

// Documents written before markers and the offset existed save as they did:
// the music keeps its three property elements and no "Markers" appears, and
// a second load and save changes nothing.
TEST(DemoMarkers, DocumentsWithoutThemKeepTheirText)
{
    std::string example = omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/docs/example.xml");
    const size_t from = example.find("  <Markers>"), to = example.find("</Markers>\n");
    ASSERT_NE(from, std::string::npos);
    example.erase(from, to + 11 - from);
    const std::pair<std::string, std::string> documents[] = {
        {"demo.xml", omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml")},
        {"example.xml", example},
        {"new", ""}};
    for (const auto& document : documents) {
        SCOPED_TRACE(document.first);
        DemoPtr d;
        if (!document.second.empty()) {
            ASSERT_TRUE(d->LoadFromText(document.second, document.first));
        }
        std::string first;
        ASSERT_TRUE(d->Save(first));
        EXPECT_EQ(first.find("Prop42"), std::string::npos);
        EXPECT_EQ(first.find("Markers"), std::string::npos);
        const size_t music = first.find("<music>"), end = first.find("</music>");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(Count(first.substr(music, end - music), "<Prop"), 3u);
        DemoPtr e;
        ASSERT_TRUE(e->LoadFromText(first, "first.xml"));
        std::string second;
        ASSERT_TRUE(e->Save(second));
        EXPECT_EQ(second, first);
    }
}

// Jumps go to the nearest marker strictly before or after the beat; one a
// clock's rounding away counts as at the beat.
TEST(DemoMarkers, JumpsAndSections)
{
    const OMZ_MarkerList markers = {{4.0f, "a"}, {8.5f, "b"}, {8.5f, "c"}, {12.0f, "d"}};
    struct Case {
        float beat;
        int direction;
        int to;
    } cases[] = {{0.0f, -1, -1}, {0.0f, 1, 0}, {4.0f, 1, 1},   {4.00001f, -1, -1}, {8.5f, -1, 0},
                 {8.5f, 1, 3},   {9.0f, -1, 2}, {12.0f, 1, -1}, {100.0f, -1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(OMZ_MarkerStep(markers, c.beat, c.direction), c.to) << c.beat << " " << c.direction;
    EXPECT_EQ(OMZ_MarkerAt(markers, 3.9f), -1);
    EXPECT_EQ(OMZ_MarkerAt(markers, 8.5f), 2);
    EXPECT_EQ(OMZ_MarkerStep({}, 1.0f, 1), -1);
}
