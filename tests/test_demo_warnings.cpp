// What a demo's reader notices of a user's typing mistakes: one warning per
// mistake, with the document's line and column, while the document loads as
// it always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

// Line 3 of the document is the case's own text.
std::string Document(const std::string& line3)
{
    return "<OmzDemo version=\"1\">\n"
           "<Resources><COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"sky\"/></COmzResImage></Resources>\n" +
           line3 + "\n</OmzDemo>\n";
}

// Each row holds one mistake in a document that is otherwise accepted, so comparing the whole
// warning list proves both the wording and that nothing else was reported.
TEST(DemoWarnings, EachMistakeGivesOneWarningWhereItIs)
{
    // A layer is named in messages by its class and its name; these rows give no name, so the text
    // carries "Mon nom". Both strings are spliced into many rows, so a change of that wording is
    // made once here.
    const std::string white = "COmzLayerWhite \"Mon nom\"";
    const std::string level = "Prop12 \"White Level\" of " + white;
    struct Case {
        std::string line; // line 3 of the document
        // The text must not occur earlier in the line, or the column is computed for the wrong
        // place. That is why some rows end it with a space: "<Mark " passes over "<Markers>" and
        // finds the element behind it.
        std::string at;   // where the warning points: the first occurrence of this text
        std::string what; // the warning after "doc.xml:3:<column>: "
    } cases[] = {
        {"<Layers><COmzLayerFoo/></Layers>", "<COmzLayerFoo", "unknown class \"COmzLayerFoo\": element skipped"},
        {"<Resources><COmzLayerWhite/></Resources>", "<COmzLayerWhite",
         "layer class \"COmzLayerWhite\" under \"Resources\": element skipped; it belongs under \"Layers\""},
        {"<Layer><COmzLayerWhite/></Layer>", "<Layer>",
         "unknown element \"Layer\" under \"OmzDemo\": skipped; expected \"music\", \"Resources\", \"Layers\" or "
         "\"Markers\""},
        {"<Layers><COmzLayerWhite><Prop99 defaultValue=\"1\"/></COmzLayerWhite></Layers>", "<Prop99",
         "unknown property element \"Prop99\" (in " + white + "): ignored"},
        {"<Layers><COmzLayerWhite><Prop12 valeu=\"3\"/></COmzLayerWhite></Layers>", "valeu",
         "unknown attribute \"valeu\" (on " + level +
             "): ignored; expected \"bAnimable\", \"bInterpolate\" or \"defaultValue\""},
        {"<Layers><COmzLayerWhite><Prop12 defaultValue=\"abc\"/></COmzLayerWhite></Layers>", "defaultValue",
         "\"abc\" is not a number (attribute \"defaultValue\" of " + level + "): read as 0"},
        {"<Layers><COmzLayerWhite><Prop12 bAnimable=\"yes\"/></COmzLayerWhite></Layers>", "bAnimable",
         "\"yes\" is neither 1 nor 0 (attribute \"bAnimable\" of " + level + "): read as 0"},
        {"<Layers><COmzLayerWhite><Prop12><track><key frame=\"0\" value=\"abc\"/></track></Prop12></COmzLayerWhite>"
         "</Layers>",
         "value=", "\"abc\" is not a number (attribute \"value\" of a key of " + level + "): read as 0"},
        {"<Layers><COmzLayerWhite><Prop12><track><key frame=\"abc\" value=\"2\"/></track></Prop12></COmzLayerWhite>"
         "</Layers>",
         "frame=", "\"abc\" is not a number (attribute \"frame\" of a key of " + level + "): read as 0"},
        {"<Layers><COmzLayerWhite><Prop12><track><key frame=\"1\"/></track></Prop12></COmzLayerWhite>"
         "</Layers>",
         "<key", "key without \"value\" (in " + level + "): skipped"},
        {"<Layers><COmzLayerWhite><Prop12><track><key frame=\"1\" value=\"2\" ease=\"bounce\"/></track></Prop12>"
         "</COmzLayerWhite></Layers>",
         "ease=",
         "\"bounce\" is no ease (attribute \"ease\" of a key of " + level +
             "): the property's own interpolation is used; give \"step\", \"linear\", \"smooth\" or \"ramp\""},
        {"<Layers><COmzLayerWhite><Prop12><track><key frame=\"1\" value=\"2\" eas=\"step\"/></track></Prop12>"
         "</COmzLayerWhite></Layers>",
         "eas=",
         "unknown attribute \"eas\" (on a key of " + level + "): ignored; expected \"frame\", \"value\" or "
         "\"ease\""},
        {"<Layers><COmzLayerWhite><Prop12><trak/></Prop12></COmzLayerWhite></Layers>", "<trak",
         "unknown element \"trak\" (in " + level + "): ignored; keys go in \"track\""},
        {"<Layers><COmzLayerSprite><Prop6 bAnimable=\"0\" defaultValue=\"logo\"/></COmzLayerSprite></Layers>",
         "defaultValue",
         "no resource or layer is named \"logo\" (attribute \"defaultValue\" of Prop6 \"Image name\" of "
         "COmzLayerSprite \"Mon nom\"): nothing is drawn from it"},
        {"<Layers><COmzLayerSprite><Prop10 bAnimable=\"0\" defaultValue=\"glow\"/></COmzLayerSprite></Layers>",
         "defaultValue",
         "no resource or layer is named \"glow\" (attribute \"defaultValue\" of Prop10 \"Mask name\" of "
         "COmzLayerSprite \"Mon nom\"): nothing is drawn from it"},
        {"<music><Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"0\"/></music>", "defaultValue",
         "tempo \"0\" is not above 0 (attribute \"defaultValue\" of Prop15 \"Music BPM\" of the music): played "
         "at 138; give the music's beats per minute"},
        {"<music><Prop15><track><key frame=\"8\" value=\"-5\"/></track></Prop15></music>", "value=",
         "tempo \"-5\" is not above 0 (attribute \"value\" of a key of Prop15 \"Music BPM\" of the music): played "
         "at 138; give the music's beats per minute"},
        {"<music><Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"1e9\"/></music>", "defaultValue",
         "tempo \"1e9\" is outside 20 to 999 BPM (attribute \"defaultValue\" of Prop15 \"Music BPM\" of the music): "
         "played at 138; give the music's beats per minute"},
        {"<music><Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"19.99\"/></music>", "defaultValue",
         "tempo \"19.99\" is outside 20 to 999 BPM (attribute \"defaultValue\" of Prop15 \"Music BPM\" of the "
         "music): played at 138; give the music's beats per minute"},
        {"<music><Prop15><track><key frame=\"8\" value=\"1000\"/></track></Prop15></music>", "value=",
         "tempo \"1000\" is outside 20 to 999 BPM (attribute \"value\" of a key of Prop15 \"Music BPM\" of the "
         "music): played at 138; give the music's beats per minute"},
        {"<music><Prop42 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"-2\"/></music>", "defaultValue",
         "music offset \"-2\" is not a time in the file (attribute \"defaultValue\" of Prop42 \"Music offset\" of the "
         "music): read as 0; give where the first beat lies, in seconds from the file's start"},
        {"<Markers><Marker name=\"drop\"/></Markers>", "<Marker ",
         "marker \"drop\" without \"beat\": skipped; give the beat it marks"},
        {"<Markers><Marker beat=\"x16\" name=\"drop\"/></Markers>", "beat=",
         "\"x16\" is not a beat (attribute \"beat\" of marker \"drop\"): marker skipped; give a number"},
        {"<Markers><Marker beat=\"inf\" name=\"end\"/></Markers>", "beat=",
         "\"inf\" is not a beat (attribute \"beat\" of marker \"end\"): marker skipped; give a number"},
        {"<Markers><Marker beat=\"16\" nmae=\"drop\"/></Markers>", "nmae",
         "unknown attribute \"nmae\" (on marker \"\"): ignored; expected \"beat\" and \"name\""},
        {"<Markers><Mark beat=\"16\"/></Markers>", "<Mark ",
         "unknown element \"Mark\" under \"Markers\": skipped; expected \"Marker\""},
    };
    // A new demo for each row keeps one row's layers, music and markers from affecting the next.
    for (const Case& c : cases) {
        DemoPtr demo;
        // A mistake is not a failed load: LoadFromText has to return true for every row, and the
        // mistake shows only in the warnings.
        ASSERT_TRUE(demo->LoadFromText(Document(c.line), "doc.xml")) << c.line;
        // Columns count from 1 while find counts from 0. In "<Layers><COmzLayerFoo/></Layers>" the
        // element is found at 8, so the warning must say column 9. For attribute mistakes the
        // column is that of the attribute's name, not of its element.
        const size_t column = c.line.find(c.at) + 1;
        // Comparing with a one-element vector also fails if a second warning follows the expected
        // one, which a look at the first entry alone would miss.
        EXPECT_EQ(demo->GetLoadWarnings(),
                  std::vector<std::string>{"doc.xml:3:" + std::to_string(column) + ": " + c.what})
            << c.line;
    }
}

// The ends of the tempo range and the tempos between are taken silently.
TEST(DemoWarnings, TemposInTheRangeGiveNoWarning)
{
    // 20 and 999 are the inclusive ends: 19.99 and 1000 are warned about in the table above. 65.01
    // shows that a fraction passes.
    for (const char* bpm : {"20", "65.01", "138", "999"}) {
        DemoPtr demo;
        ASSERT_TRUE(demo->LoadFromText(Document(std::string("<music><Prop15 bAnimable=\"0\" defaultValue=\"") + bpm +
                                                "\"/></music>"),
                                       "doc.xml"));
        // The streamed front() is evaluated only when the expectation fails, that is when the list
        // has an entry, so it is not called on an empty vector.
        EXPECT_TRUE(demo->GetLoadWarnings().empty()) << bpm << ": " << demo->GetLoadWarnings().front();
        // The expected value is parsed from the same text as a float, since 65.01 has no exact
        // binary form and a double literal would not compare equal.
        EXPECT_EQ(demo->GetMusic()->GetPlayingBpm(), std::stof(bpm));
    }
    // These tempos are set on the property and pass through no document, so GetPlayingBpm has to
    // apply the range itself and cannot lean on the reader. Each one falls back to 138, including
    // 19.99 and 999.5 just outside the ends.
    for (float bpm : {0.0f, 19.99f, 999.5f, 1e9f, -138.0f}) {
        DemoPtr demo;
        demo->GetMusic()->GetBpmProp()->SetDefaultValue(bpm);
        EXPECT_EQ(demo->GetMusic()->GetPlayingBpm(), 138.0f) << bpm;
    }
}

TEST(DemoWarnings, MistakesLoadAsTheyAlwaysDid)
{
    // The flagged values are read by the classic rules all the same.
    DemoPtr demo;
    // One document gathers several mistakes in one layer, to show that a flagged item does not
    // stop the reading of its neighbours: the default value after the unknown attribute and the
    // keys after the bad default are still taken.
    ASSERT_TRUE(demo->LoadFromText(
        Document("<Layers><COmzLayerFoo/><COmzLayerWhite><Prop12 bAnimable=\"1\" valeu=\"3\" defaultValue=\"7abc\">"
                 "<track><key frame=\"4.9\" value=\"x\"/><key frame=\"9\"/></track></Prop12></COmzLayerWhite>"
                 "</Layers>"),
        "doc.xml"));
    EXPECT_EQ(demo->GetLoadWarnings().size(), 6u); // class, attribute, 7abc, 4.9 between 96ths, x, the key without value
    // The unknown class leaves no placeholder, so the white layer written after it is the first
    // and only layer. Being an assertion, this also guards the front() below.
    ASSERT_EQ(demo->GetLayers().size(), 1u);
    // The 2 is a position in the layer's property list, not the number in "Prop12"; the next check
    // makes sure that it still leads to the white level.
    auto* level = omztest::Prop<COmzProp<float>>(demo->GetLayers().front(), 2);
    ASSERT_EQ(level->GetPropId(), PROP_WHITE_LEVEL);
    // The leading digits of "7abc" are kept and the rest is dropped. A text with no leading
    // number, such as the "x" of the key below, gives 0.
    EXPECT_EQ(level->GetDefaultValue(), 7.0f);
    // The key at frame 9 has no value and is left out, while the key whose value is "x" stays in
    // the track with value 0.
    ASSERT_EQ(level->GetTrack().size(), 1u);
    // The whole frame and the ticks are two views of one position. 4.9 × 96 = 470.4, which rounds
    // to 470 ticks; the frame is the whole part, 4, and is not rounded up to 5. A key cut to its
    // frame would have 4 × 96 = 384 ticks.
    EXPECT_EQ(level->GetTrack()[0].m_iFrame, 4);
    EXPECT_EQ(level->GetTrack()[0].GetTicks(), 470); // 4.9 at its nearest 96th
    // A key stores its value as a raw word whatever the property's type, so it has to be converted
    // back before it is compared as a decimal.
    EXPECT_EQ(OMZ_WordToFloat(level->GetTrack()[0].m_ulValue), 0.0f);

    // Markers without a beat the reader takes are left out; the others load.
    ASSERT_TRUE(demo->LoadFromText(Document("<Markers><Marker beat=\"8\" name=\"a\"/><Marker name=\"b\"/>"
                                            "<Marker beat=\"?\" name=\"c\"/><Mark beat=\"2\"/>"
                                            "<Marker beat=\"4\"/></Markers>"),
                                   "doc.xml"));
    // This is a second load into the same demo, so the three are its own: marker b without a beat,
    // marker c with "?", and the element Mark. The six from the load before are gone. The last
    // marker has no name and that is no mistake.
    EXPECT_EQ(demo->GetLoadWarnings().size(), 3u);
    // The markers come out in order of beat, not of writing: beat 4 stands last in the document
    // and is first in the list.
    ASSERT_EQ(demo->GetMarkers().size(), 2u);
    EXPECT_EQ(demo->GetMarkers()[0].beat, 4.0f);
    EXPECT_EQ(demo->GetMarkers()[0].name, "");
    EXPECT_EQ(demo->GetMarkers()[1].beat, 8.0f);
    EXPECT_EQ(demo->GetMarkers()[1].name, "a");
}

TEST(DemoWarnings, WellWrittenDocumentsHaveNone)
{
    // The shipped demo has to stay free of warnings too, so a new check in the reader that flags
    // something in it fails here.
    DemoPtr demo;
    ASSERT_TRUE(demo->Load(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml"));
    EXPECT_TRUE(demo->GetLoadWarnings().empty()) << demo->GetLoadWarnings().front();

    // Whatever the writer saves reads back without a word, every class and
    // every property included.
    DemoPtr full;
    // The loop calls one member function pointer after another, which needs all of them to have
    // the same type. The list is kept by hand: a new class takes part in the round trip only once
    // its Add function is written here.
    for (auto add :
         {&COmzDemo::AddResImage, &COmzDemo::AddResVideo, &COmzDemo::AddResObject3D, &COmzDemo::AddLayerSprite,
          &COmzDemo::AddLayerObject3D, &COmzDemo::AddLayerVideo, &COmzDemo::AddLayerParasitize,
          &COmzDemo::AddLayerWhite, &COmzDemo::AddLayerBlack, &COmzDemo::AddLayerRadialBlur, &COmzDemo::AddLayerMinMax,
          &COmzDemo::AddLayerRotozoomTV, &COmzDemo::AddLayerBlurX, &COmzDemo::AddLayerBlurY,
          &COmzDemo::AddLayerDispersion, &COmzDemo::AddLayerParticles})
        ((*full.demo).*add)();
    // The offset and the marker put a value of the music and a Markers entry into the saved text,
    // so the reader's checks on them also meet what the writer produces.
    full->GetMusic()->GetOffsetProp()->SetDefaultValue(0.25f);
    full->AddMarker(16.5f, "drop");
    // Keys with eases of their own, on the first decimal property of each
    // layer.
    int eased = 0;
    // The break ends only the inner loop, so each layer gets keys on its first decimal property
    // and a layer without one is passed over.
    for (COmzLayer* layer : full->GetLayers())
        for (COmzPropBase* property : layer->GetProperties())
            if (auto* f = dynamic_cast<COmzProp<float>*>(property)) {
                f->SetAnimable(true);
                f->AddKey(4.0, OMZ_FloatToWord(1.0f));
                f->AddKey(8.0, OMZ_FloatToWord(2.0f));
                // The ease runs from 1 to OMZ_KEY_EASE_COUNT - 1 and then starts again at 1, so 0
                // is never set. The first layer gets 1, the second 2, and so on. Only the key at 4
                // is given an ease; the key at 8 is left as AddKey made it.
                f->SetKeyEase(4.0, static_cast<OMZ_KeyEase>(1 + eased % (OMZ_KEY_EASE_COUNT - 1)));
                ++eased;
                break;
            }
    // Without this the test could pass while proving nothing about eases, for instance if the cast
    // stopped matching and no key was ever added. At least five layers must have received keys.
    ASSERT_GT(eased, 4);
    std::string text;
    ASSERT_TRUE(full->Save(text));
    DemoPtr back;
    ASSERT_TRUE(back->LoadFromText(text, "saved.xml"));
    EXPECT_TRUE(back->GetLoadWarnings().empty()) << back->GetLoadWarnings().front();
}

TEST(DemoWarnings, EachLoadReplacesThemAndAFailedLoadKeepsThem)
{
    // One demo is used throughout, since the test is about what a later load does to the state
    // left by an earlier one.
    DemoPtr demo;
    ASSERT_TRUE(demo->LoadFromText(Document("<Layers><COmzLayerFoo/></Layers>"), "a.xml"));
    ASSERT_EQ(demo->GetLoadWarnings().size(), 1u);
    // A failed load changes nothing: layers, resources and warnings stay.
    EXPECT_FALSE(demo->LoadFromText("<OmzDemo version=\"1\">", "broken.xml"));
    // Three kinds of failure are tried in turn: a document that is not closed, a version that is
    // refused, and a file that does not exist. None may clear the list, not even when it fails
    // before any element is read.
    EXPECT_FALSE(demo->LoadFromText("<OmzDemo version=\"0\"/>", "old.xml"));
    EXPECT_FALSE(demo->Load(omztest::ScratchPath("missing.xml")));
    ASSERT_EQ(demo->GetLoadWarnings().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests a prefix. The name a.xml
    // shows that the entry is the first load's own and not one written by a failed load.
    EXPECT_EQ(demo->GetLoadWarnings()[0].rfind("a.xml:3:9: ", 0), 0u);
    // A load that succeeds replaces the list even when it has nothing to report, so old warnings
    // do not outlive the document they were about.
    ASSERT_TRUE(demo->LoadFromText(Document("<Layers/>"), "b.xml"));
    EXPECT_TRUE(demo->GetLoadWarnings().empty());
}

TEST(DemoWarnings, AHundredAreListedThenCounted)
{
    // All the elements stand on one line, so the column of each can be worked out from its index.
    std::string layers = "<Layers>";
    for (int i = 0; i < 150; ++i)
        layers += "<COmzLayerFoo/>";
    DemoPtr demo;
    ASSERT_TRUE(demo->LoadFromText(Document(layers + "</Layers>"), "doc.xml"));
    // 150 mistakes give 100 listed entries and one closing entry with the count of the rest, hence
    // 101.
    ASSERT_EQ(demo->GetLoadWarnings().size(), 101u);
    EXPECT_EQ(demo->GetLoadWarnings()[0], "doc.xml:3:9: unknown class \"COmzLayerFoo\": element skipped");
    // "<Layers>" takes 8 characters, so the first element is at column 9, and each
    // "<COmzLayerFoo/>" is 15 characters long. The hundredth, at index 99, is at 9 + 99 × 15 =
    // 1494.
    EXPECT_EQ(demo->GetLoadWarnings()[99],
              "doc.xml:3:" + std::to_string(9 + 99 * 15) + ": unknown class \"COmzLayerFoo\": element skipped");
    // 150 - 100 = 50. This entry stands for many places, so it names the document but no line or
    // column.
    EXPECT_EQ(demo->GetLoadWarnings()[100], "doc.xml: 50 more mistakes not listed");
}

TEST(DemoWarnings, GoToTheTraceLogToo)
{
    const std::string trace = omztest::ScratchPath("warnings.trace.txt");
    // The trace has to be open before the load, as the warning is written while loading.
    OMZ_Sniffer::Open(trace);
    DemoPtr demo;
    const std::string path = omztest::ScratchPath("typo.xml");
    omztest::WriteText(path, Document("<Layers>\n  <COmzLayerFoo/></Layers>"));
    ASSERT_TRUE(demo->Load(path));
    // Load names the document by the path it was given, where LoadFromText uses the name passed
    // beside the text.
    const std::string expected = path + ":4:3: unknown class \"COmzLayerFoo\": element skipped";
    EXPECT_EQ(demo->GetLoadWarnings(), std::vector<std::string>{expected});
    // The trace is read while it is still open, so the warning must have reached the file by the
    // time Load returns. The added line break checks that the entry ends there, with nothing after
    // it on the line.
    EXPECT_NE(omztest::ReadText(trace).find(expected + "\n"), std::string::npos);
    OMZ_Sniffer::Open("");
}

} // namespace
