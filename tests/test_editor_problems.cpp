// The editor's Problems list follows every edit: a file named but missing,
// a name that no object of the right kind bears, a layer that cannot draw;
// and undo takes them away. A tempo the player would not play is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "anim/OmzPropId.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"
#include "support/TestFiles.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

using omztest::PropIndex;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// A picture "logo" on disk, a sprite "title" showing it, and the layers
// given.
std::string OpenDemo(EditorDocument& doc, const std::string& moreLayers = "")
{
    omztest::WriteFile(omztest::ScratchPath("logo.bmp"), omztest::MakeBmp(4, 1, {1, 2, 3, 4}));
    const std::string path = omztest::ScratchPath("problems.xml");
    omztest::WriteText(path, "<OmzDemo version=\"1\"><Resources><COmzResImage>"
                             "<Prop4 bAnimable=\"0\" defaultValue=\"logo\"/>"
                             "<Prop5 bAnimable=\"0\" defaultValue=\"logo.bmp\"/></COmzResImage></Resources>"
                             "<Layers><COmzLayerSprite><Prop4 bAnimable=\"0\" defaultValue=\"title\"/>"
                             "<Prop6 bAnimable=\"0\" defaultValue=\"logo\"/></COmzLayerSprite>" +
                                 moreLayers + "</Layers></OmzDemo>");
    std::string error;
    EXPECT_TRUE(doc.Open(path, error)) << error;
    return path;
}

} // namespace

TEST(EditorProblems, AMissingFileOrANameOfNothingShowsAfterTheEditAndUndoTakesItAway)
{
    EditorDocument doc;
    OpenDemo(doc);
    ASSERT_EQ(Joined(doc.Problems()), "");
    const ObjectRef picture = ObjectRef::Resource(0), title = ObjectRef::Layer(0);
    struct Case {
        const char* edit;
        std::function<bool()> apply;
        std::vector<std::string> named; // in the one problem expected
    } cases[] = {
        {"the picture deleted",
         [&] { return doc.Delete(picture); },
         {"layer \"title\"", "\"logo\"", "picture or layer"}},
        {"the picture's file missing",
         [&] { return doc.SetString(picture, PropIndex(doc, picture, PROP_FILENAME), "gone.jpg"); },
         {"picture \"logo\"", "gone.jpg", "file not found"}},
        {"the sprite naming nothing",
         [&] { return doc.SetString(title, PropIndex(doc, title, PROP_IMAGE_NAME), "nobody"); },
         {"layer \"title\"", "\"nobody\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const std::string before = doc.Text();
        ASSERT_TRUE(c.apply());
        const std::vector<std::string> problems = doc.Problems();
        ASSERT_EQ(problems.size(), 1u) << Joined(problems);
        EXPECT_EQ(problems[0].rfind("problems.xml: ", 0), 0u) << problems[0];
        for (const std::string& part : c.named)
            EXPECT_NE(problems[0].find(part), std::string::npos) << problems[0] << " lacks " << part;
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
        EXPECT_EQ(Joined(doc.Problems()), "");
    }
}

// Each layer's look-up: a 3D object needs a mesh and a picture, a video
// layer a video, a sprite a picture or a layer.
TEST(EditorProblems, ANameMustNameAnObjectOfTheKindTheLayerDrawsFrom)
{
    EditorDocument doc;
    OpenDemo(doc, "<COmzLayer3DObject><Prop4 bAnimable=\"0\" defaultValue=\"ball\"/>"
                  "<Prop28 bAnimable=\"0\" defaultValue=\"logo\"/><Prop29 bAnimable=\"0\" defaultValue=\"logo\"/>"
                  "</COmzLayer3DObject>"
                  "<COmzLayerVideo><Prop4 bAnimable=\"0\" defaultValue=\"film\"/>"
                  "<Prop6 bAnimable=\"0\" defaultValue=\"logo\"/></COmzLayerVideo>"
                  "<COmzLayerSprite><Prop4 bAnimable=\"0\" defaultValue=\"copy\"/>"
                  "<Prop6 bAnimable=\"0\" defaultValue=\"title\"/><Prop10 bAnimable=\"0\" defaultValue=\"logo\"/>"
                  "</COmzLayerSprite>");
    const std::vector<std::string> problems = doc.Problems();
    ASSERT_EQ(problems.size(), 2u) << Joined(problems);
    EXPECT_EQ(problems[0], "problems.xml: layer \"ball\": \"Object Name\" is \"logo\", but no 3D mesh has that "
                           "name: nothing is drawn from it");
    EXPECT_NE(problems[1].find("layer \"film\": \"Image name\" is \"logo\", but no video"), std::string::npos)
        << problems[1];
}

// Every layer that cannot draw says why, one line each, in layer order: a
// name it draws from left empty, or naming a picture or mesh without a file.
// Naming what is missing makes the line go, undo brings it back.
TEST(EditorProblems, EveryLayerThatCannotDrawIsListedWithWhy)
{
    std::filesystem::copy_file(std::string(OMZ_SOURCE_DIR) + "/data/demo/torus.lwo", omztest::ScratchPath("torus.lwo"),
                               std::filesystem::copy_options::overwrite_existing);
    EditorDocument doc;
    OpenDemo(doc, "<COmzLayer3DObject><Prop4 bAnimable=\"0\" defaultValue=\"ball\"/>"
                  "<Prop28 bAnimable=\"0\" defaultValue=\"torus\"/></COmzLayer3DObject>"
                  "<COmzLayer3DObject><Prop4 bAnimable=\"0\" defaultValue=\"hollow\"/>"
                  "<Prop28 bAnimable=\"0\" defaultValue=\"nofile\"/><Prop29 bAnimable=\"0\" defaultValue=\"logo\"/>"
                  "</COmzLayer3DObject>"
                  "<COmzLayerSprite><Prop4 bAnimable=\"0\" defaultValue=\"bare\"/></COmzLayerSprite>"
                  "<COmzLayerVideo><Prop4 bAnimable=\"0\" defaultValue=\"film\"/></COmzLayerVideo>"
                  "<COmzLayerDispersion><Prop4 bAnimable=\"0\" defaultValue=\"haze\"/></COmzLayerDispersion>"
                  "<COmzLayerBlack><Prop4 bAnimable=\"0\" defaultValue=\"fade\"/></COmzLayerBlack>");
    const ObjectRef ball = ObjectRef::Layer(1);
    ASSERT_EQ(doc.ObjectName(ball), "ball");
    // The meshes as resources: one with its file, one without.
    ObjectRef torus = doc.Add("AddResObject3D");
    ASSERT_TRUE(doc.Rename(torus, "torus"));
    ASSERT_TRUE(doc.SetString(torus, omztest::PropIndex(doc, torus, PROP_FILENAME), "torus.lwo"));
    ASSERT_TRUE(doc.Rename(doc.Add("AddResObject3D"), "nofile"));
    const std::vector<std::string> expected = {
        "problems.xml: layer \"ball\": \"Texture Name\" is empty: nothing is drawn until it names a picture",
        "problems.xml: layer \"hollow\": \"Object Name\" is \"nofile\", which names no file: nothing is drawn until "
        "it does",
        "problems.xml: layer \"bare\": \"Image name\" is empty: nothing is drawn until it names a picture or layer",
        "problems.xml: layer \"film\": \"Image name\" is empty: nothing is drawn until it names a video",
        "problems.xml: layer \"haze\": \"Image name\" is empty: nothing is drawn until it names a picture or layer",
    };
    EXPECT_EQ(doc.Problems(), expected);

    const std::string before = doc.Text();
    ASSERT_TRUE(doc.SetString(ball, omztest::PropIndex(doc, ball, PROP_TEXTURE_NAME), "logo"));
    EXPECT_EQ(doc.Problems(), std::vector<std::string>(expected.begin() + 1, expected.end()));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_EQ(doc.Problems(), expected);
}

// A tempo outside the range the player plays is refused where it is typed,
// with a line naming the range, and leaves the document as it was; the ends
// of the range are taken. A document that has one lists it.
TEST(EditorProblems, ATempoOutsideTheRangeIsRefusedAndADocumentWithOneListsIt)
{
    EditorDocument doc;
    OpenDemo(doc);
    const ObjectRef music = ObjectRef::Music();
    const int bpm = PropIndex(doc, music, PROP_MUSIC_BPM);
    ASSERT_GE(bpm, 0);
    const std::string before = doc.Text();
    for (double refused : {0.0, 19.99, 999.01, 1e9, -138.0}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(doc.SetNumber(music, bpm, refused));
        EXPECT_NE(doc.Refusal().find("refused"), std::string::npos) << doc.Refusal();
        EXPECT_NE(doc.Refusal().find("20 to 999 BPM"), std::string::npos) << doc.Refusal();
        EXPECT_EQ(doc.Refusal().find('\n'), std::string::npos);
        EXPECT_EQ(doc.Text(), before);
        EXPECT_EQ(doc.GetNumber(music, bpm), 138.0);
        EXPECT_FALSE(doc.CanUndo());
    }
    EXPECT_FALSE(doc.SetFloat(music, bpm, 1e9f));
    EXPECT_EQ(doc.Refusal(), "tempo 1000000000 refused: give 20 to 999 BPM, the range music's beats lie in");
    for (float taken : {20.0f, 999.0f, 65.01f}) {
        EXPECT_TRUE(doc.SetFloat(music, bpm, taken));
        EXPECT_EQ(doc.Refusal(), "");
        EXPECT_EQ(doc.GetNumber(music, bpm), double(taken));
    }

    const std::string path = omztest::ScratchPath("fast.xml");
    omztest::WriteText(path, "<OmzDemo version=\"1\"><music><Prop15 bAnimable=\"0\" defaultValue=\"1000000000\"/>"
                             "</music></OmzDemo>");
    EditorDocument fast;
    std::string error;
    ASSERT_TRUE(fast.Open(path, error)) << error;
    ASSERT_EQ(fast.LoadWarnings().size(), 1u);
    EXPECT_NE(fast.LoadWarnings()[0].find("tempo \"1000000000\" is outside 20 to 999 BPM"), std::string::npos)
        << fast.LoadWarnings()[0];
}
