// The editor's Problems list follows every edit: a file named but missing,
// a name that no object of the right kind bears; and undo takes them away.
#include <gtest/gtest.h>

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
