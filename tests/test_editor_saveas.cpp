// Save As into another folder keeps the demo whole: the names follow the new
// folder, or the files are copied beside it, and either way the saved
// document opens with every picture, mesh and the music found.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "EditorDocument.h"
#include "demo/OmzDemo.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

namespace fs = std::filesystem;

namespace {

const float kBeats[] = {6.0f, 37.5f, 73.25f};

using Frames = std::vector<std::vector<uint32_t>>;

Frames Render(EditorDocument& doc)
{
    Frames frames;
    for (float beat : kBeats) {
        doc.Demo().DrawFrame(beat);
        const OMZ_Surface* out = doc.Demo().GetSurfaceOut();
        frames.emplace_back(out->pixels, out->pixels + size_t(out->width) * size_t(out->height));
    }
    return frames;
}

// Every problem a user would see once the files have loaded.
std::vector<std::string> Problems(EditorDocument& doc)
{
    doc.Demo().DrawFrame(0.0f);
    std::vector<std::string> problems = doc.LoadWarnings();
    for (const std::string& problem : doc.MediaProblems())
        problems.push_back(problem);
    return problems;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class EditorSaveAs : public ::testing::Test {
protected:
    // The bundled demo in work/demo, with one picture outside its folder
    // (work/shared, named "../shared/sky.jpg") and an unrelated file.
    void SetUp() override
    {
        root = omztest::ScratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const fs::path source = fs::path(OMZ_SOURCE_DIR) / "data" / "demo";
        fs::create_directories(root + "/work/shared");
        fs::copy(source, root + "/work/demo", fs::copy_options::recursive);
        fs::rename(root + "/work/demo/pictures/sky.jpg", root + "/work/shared/sky.jpg");
        omztest::WriteText(root + "/work/demo/notes.txt", "unrelated");
        const std::string document = root + "/work/demo/demo.xml";
        omztest::WriteText(document,
                           Replace(omztest::ReadText(document), "\"pictures/sky.jpg\"", "\"../shared/sky.jpg\""));
        std::string error;
        ASSERT_TRUE(original.Open(document, error)) << error;
        ASSERT_EQ(Problems(original), std::vector<std::string>());
        expected = Render(original);
    }

    void ExpectWholeAt(const std::string& path)
    {
        EditorDocument reopened;
        std::string error;
        ASSERT_TRUE(reopened.Open(path, error)) << error;
        EXPECT_EQ(Problems(reopened), std::vector<std::string>());
        EXPECT_TRUE(Render(reopened) == expected) << "pictures differ after reopening " << path;
    }

    std::string root;
    EditorDocument original;
    Frames expected;
};

} // namespace

TEST_F(EditorSaveAs, NamesFollowTheNewFolder)
{
    fs::create_directories(root + "/elsewhere/deeper");
    const std::string saved = root + "/elsewhere/deeper/copy.xml";
    std::string error;
    ASSERT_TRUE(original.SaveAs(saved, error)) << error;
    EXPECT_FALSE(original.IsModified());
    // The editor goes on finding them too.
    EXPECT_EQ(Problems(original), std::vector<std::string>());
    EXPECT_TRUE(Render(original) == expected);
    ExpectWholeAt(saved);
    // Nothing was copied.
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/elsewhere/deeper"), fs::directory_iterator()), 1);
}

TEST_F(EditorSaveAs, CopiedMediaOutliveTheOriginalFolder)
{
    // An edit before saving, to undo after it.
    ASSERT_TRUE(original.SetVisible(ObjectRef::Layer(0), false));
    ASSERT_TRUE(original.SetVisible(ObjectRef::Layer(0), true));
    fs::create_directories(root + "/release");
    const std::string saved = root + "/release/demo.xml";
    std::string error;
    ASSERT_TRUE(original.SaveAs(saved, error, true)) << error;
    EXPECT_TRUE(fs::exists(root + "/release/parent/shared/sky.jpg"));
    EXPECT_TRUE(fs::exists(root + "/release/pictures/logo.jpg"));
    EXPECT_FALSE(fs::exists(root + "/release/notes.txt"));
    fs::remove_all(root + "/work");
    ExpectWholeAt(saved);
    // Undo gives back a state whose names reach the copies.
    ASSERT_TRUE(original.Undo());
    EXPECT_EQ(Problems(original), std::vector<std::string>());
    ASSERT_TRUE(original.Redo());
    EXPECT_TRUE(Render(original) == expected);
}

TEST_F(EditorSaveAs, ACopyThatCannotBeMadeSavesNothing)
{
    fs::create_directories(root + "/release/pictures");
    omztest::WriteText(root + "/release/pictures/logo.jpg", "mine");
    const std::string text = original.Text();
    std::string error;
    EXPECT_FALSE(original.SaveAs(root + "/release/demo.xml", error, true));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(root + "/release/demo.xml"));
    EXPECT_EQ(original.Text(), text);
    EXPECT_EQ(omztest::ReadText(root + "/release/pictures/logo.jpg"), "mine");
    EXPECT_EQ(Problems(original), std::vector<std::string>());
}
