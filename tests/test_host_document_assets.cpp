// The files a document names: listing, resolving from the document's folder,
// rewriting for another folder and copying beside a new document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "DocumentAssets.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayerEffect.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// A demo naming music, two pictures and a mesh (and a picture without a file).
struct NamedDemo {
    // The property pointers below reach into objects obtained from this demo, so a test can read a
    // name back after Rebase or CopyBeside has rewritten it, without looking the object up again.
    COmzDemo demo;
    COmzPropString* music;
    COmzPropString* sky;
    COmzPropString* logo;
    COmzPropString* torus;

    // The order of the calls matters: sky is added before logo, and the listing test expects the
    // pictures in that order, between the music and the mesh.
    NamedDemo(const std::string& musicName, const std::string& skyName, const std::string& logoName,
              const std::string& torusName)
    {
        music = demo.GetMusic()->GetFilenameProp();
        music->SetValue(musicName);
        sky = Picture("sky", skyName);
        // This picture gets no file name and sits between the two that have one, so a listing that
        // failed to skip it would return five entries and shift logo by one.
        demo.AddResImage()->SetName("empty");
        logo = Picture("logo", logoName);
        auto* mesh = static_cast<COmzResObject3D*>(demo.AddResObject3D());
        mesh->SetName("torus");
        torus = mesh->GetFilenameProperty();
        torus->SetValue(torusName);
    }
    // Returns the file name property rather than the picture, since that is what the tests
    // compare. The cast is unchecked and relies on AddResImage making a COmzResPicture.
    COmzPropString* Picture(const char* name, const std::string& file)
    {
        auto* picture = static_cast<COmzResPicture*>(demo.AddResImage());
        picture->SetName(name);
        picture->GetFilenameProperty()->SetValue(file);
        return picture->GetFilenameProperty();
    }
};

} // namespace

TEST(DocumentAssets, ListsEveryNamedFileWithItsKindAndObject)
{
    NamedDemo named("music.ogg", "pictures/sky.jpg", "../shared/logo.jpg", "torus.lwo");
    const std::vector<DocumentAsset> assets = DocumentAssets::List(named.demo);
    // Four, not five: the picture called "empty" has no file to list.
    ASSERT_EQ(assets.size(), 4u);
    const char* expected[][3] = {{"music", "Music", "music.ogg"},
                                 {"picture", "sky", "pictures/sky.jpg"},
                                 {"picture", "logo", "../shared/logo.jpg"},
                                 {"3D object", "torus", "torus.lwo"}};
    for (size_t i = 0; i < assets.size(); ++i) {
        EXPECT_STREQ(assets[i].kind, expected[i][0]);
        EXPECT_EQ(assets[i].object, expected[i][1]);
        EXPECT_EQ(assets[i].name, expected[i][2]);
    }
    // Compares addresses, not text: an asset must carry the demo's own property, so that a new
    // name written through it reaches the document.
    EXPECT_EQ(assets[2].property, named.logo);
}

TEST(DocumentAssets, ResolvesFromTheDocumentsFolderWhateverTheWorkingFolder)
{
    // The working folder belongs to the whole process, so it is saved here and put back at the
    // end. The cases in between use EXPECT, which lets the test go on to restore it even when one
    // of them fails.
    const std::string here = fs::current_path().string();
    ASSERT_EQ(chdir("/tmp"), 0);
    // A relative name is joined to the document's folder and its dots are folded away:
    // "../shared/logo.jpg" from /demos/a becomes /demos/a/../shared/logo.jpg, then
    // /demos/shared/logo.jpg. An absolute name passes through. Had the working folder been used,
    // the results would begin with /tmp.
    const char* cases[][3] = {{"pictures/sky.jpg", "/demos/a", "/demos/a/pictures/sky.jpg"},
                              {"../shared/logo.jpg", "/demos/a", "/demos/shared/logo.jpg"},
                              {"./p/../music.ogg", "/demos/a", "/demos/a/music.ogg"},
                              {"/media/x.jpg", "/demos/a", "/media/x.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentAssets::Resolve(c[0], c[1]), c[2]) << c[0];
    ASSERT_EQ(chdir(here.c_str()), 0);
}

TEST(DocumentAssets, CopyNamesStayInsideTheNewFolderAndApart)
{
    // The name is first made relative to the document's folder, then each remaining step up
    // becomes a folder called "parent", so the copy cannot land outside the new folder. For
    // example /other/x.lwo seen from /demos/a is ../../other/x.lwo, which gives
    // parent/parent/other/x.lwo. The last case leaves the folder and comes back, so it folds to
    // plain m.ogg.
    const char* cases[][3] = {{"pictures/sky.jpg", "/demos/a", "pictures/sky.jpg"},
                              {"./pictures/../sky.jpg", "/demos/a", "sky.jpg"},
                              {"../shared/logo.jpg", "/demos/a", "parent/shared/logo.jpg"},
                              {"../../logo.jpg", "/demos/a", "parent/parent/logo.jpg"},
                              {"/demos/a/sub/x.lwo", "/demos/a", "sub/x.lwo"},
                              {"/other/x.lwo", "/demos/a", "parent/parent/other/x.lwo"},
                              {"../a2/../a/m.ogg", "/demos/a", "m.ogg"}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentAssets::CopyName(c[0], c[1]), c[2]) << c[0];
}

TEST(DocumentAssets, RebaseReachesTheSameFilesFromTheNewFolder)
{
    NamedDemo named("music.ogg", "pictures/sky.jpg", "../shared/logo.jpg", "/media/torus.lwo");
    // From /demos/b/new two steps up reach /demos, so music.ogg of /demos/a becomes
    // ../../a/music.ogg, and the logo in /demos/shared loses its link to a altogether. The
    // absolute mesh name means the same from anywhere and stays.
    DocumentAssets::Rebase(named.demo, "/demos/a", "/demos/b/new");
    EXPECT_EQ(named.music->GetValue(), "../../a/music.ogg");
    EXPECT_EQ(named.sky->GetValue(), "../../a/pictures/sky.jpg");
    EXPECT_EQ(named.logo->GetValue(), "../../shared/logo.jpg");
    EXPECT_EQ(named.torus->GetValue(), "/media/torus.lwo");
    // Rebasing back must give the first names again, with no leftover detour such as
    // ../a/pictures/sky.jpg.
    DocumentAssets::Rebase(named.demo, "/demos/b/new", "/demos/a");
    EXPECT_EQ(named.sky->GetValue(), "pictures/sky.jpg");
    EXPECT_EQ(named.logo->GetValue(), "../shared/logo.jpg");
}

// Builds a small document folder on disk for CopyBeside: three files inside work/demo, one beside
// it in work/shared, and an empty target path in "to".
class CopyBesideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scratch folder is named after the running test, so the tests of this fixture do not
        // see each other's files.
        root = omztest::ScratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        from = root + "/work/demo";
        // Only the path is set; SetUp does not create the folder, so the first test also shows
        // that CopyBeside makes it.
        to = root + "/out";
        fs::create_directories(from + "/pictures");
        fs::create_directories(root + "/work/shared");
        omztest::WriteText(from + "/music.ogg", "music");
        omztest::WriteText(from + "/pictures/sky.jpg", "sky");
        omztest::WriteText(root + "/work/shared/logo.jpg", "logo");
        omztest::WriteText(from + "/torus.lwo", "torus");
        // No demo names this file or unused.jpg below. They would turn up in Files(to) if whole
        // folders were copied instead of the named files.
        omztest::WriteText(from + "/notes.txt", "unrelated");
        omztest::WriteText(from + "/pictures/unused.jpg", "unrelated");
    }
    // Every regular file under folder, relative to it.
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder).generic_string());
        // A directory iterator gives entries in no fixed order, so they are sorted to be
        // comparable with a written list.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string root, from, to;
};

TEST_F(CopyBesideTest, CopiesOnlyTheNamedFilesKeepingTheirLayout)
{
    NamedDemo named("music.ogg", "pictures/sky.jpg", "../shared/logo.jpg", "torus.lwo");
    std::string error;
    ASSERT_TRUE(DocumentAssets::CopyBeside(named.demo, "demo.xml", from, to, error)) << error;
    EXPECT_EQ(Files(to),
              (std::vector<std::string>{"music.ogg", "parent/shared/logo.jpg", "pictures/sky.jpg", "torus.lwo"}));
    EXPECT_EQ(omztest::ReadText(to + "/parent/shared/logo.jpg"), "logo");
    // The logo came from outside the document's folder, so its copy has a new place and the
    // property must follow it. The sky keeps its layout and therefore its name.
    EXPECT_EQ(named.logo->GetValue(), "parent/shared/logo.jpg");
    EXPECT_EQ(named.sky->GetValue(), "pictures/sky.jpg");
    // Again into the same folder: the copies are already there.
    ASSERT_TRUE(DocumentAssets::CopyBeside(named.demo, "demo.xml", to, to, error)) << error;
    EXPECT_EQ(named.logo->GetValue(), "parent/shared/logo.jpg");
}

TEST_F(CopyBesideTest, RefusesWithNamesUnchangedAndNothingOverwritten)
{
    struct Case {
        const char* logo;
        const char* prepare; // a file of the new folder, with other contents
        const char* reason;
    };
    // Each case breaks one condition: a source file that does not exist, a target already holding
    // other contents, and a name that looks like a finished copy but has no file under the old
    // folder.
    const Case cases[] = {
        {"../shared/missing.jpg", nullptr, "demo.xml: picture \"logo\": ../shared/missing.jpg: file not found"},
        {"../shared/logo.jpg", "pictures/sky.jpg", "already exists with other contents"},
        {"parent/shared/logo.jpg", nullptr, "file not found"},
    };
    for (const Case& c : cases) {
        // The target is emptied before each case, so files left by the previous one cannot decide
        // the outcome.
        fs::remove_all(to);
        fs::create_directories(to + "/pictures");
        if (c.prepare)
            omztest::WriteText(to + "/" + c.prepare, "mine");
        NamedDemo named("music.ogg", "pictures/sky.jpg", c.logo, "torus.lwo");
        std::string error;
        EXPECT_FALSE(DocumentAssets::CopyBeside(named.demo, "demo.xml", from, to, error)) << c.logo;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The sky has a file that could be found in each case, yet its name must stay too: a
        // refusal leaves all names as they were, not just the one that caused it.
        EXPECT_EQ(named.logo->GetValue(), c.logo);
        EXPECT_EQ(named.sky->GetValue(), "pictures/sky.jpg");
        if (c.prepare) {
            EXPECT_EQ(omztest::ReadText(to + "/" + c.prepare), "mine");
        }
    }
}

// Both names lead to the same copy: "parent/x.jpg" keeps its name, while "../x.jpg" has its step
// up turned into "parent" and becomes "parent/x.jpg" as well. One file would replace the other.
TEST_F(CopyBesideTest, TwoFilesForOnePlaceAreRefused)
{
    // "parent/x.jpg" inside the folder and "../x.jpg" outside it.
    fs::create_directories(from + "/parent");
    omztest::WriteText(from + "/parent/x.jpg", "inside");
    omztest::WriteText(root + "/work/x.jpg", "outside");
    NamedDemo named("music.ogg", "parent/x.jpg", "../x.jpg", "torus.lwo");
    std::string error;
    EXPECT_FALSE(DocumentAssets::CopyBeside(named.demo, "demo.xml", from, to, error));
    EXPECT_NE(error.find("rename one of them"), std::string::npos) << error;
    // Neither file may have been copied, so the clash has to be found before the first of the two
    // is written.
    EXPECT_FALSE(fs::exists(to + "/parent/x.jpg"));
}

// Effect files of "Effect" layers are named files too: listed after the
// resources, copied beside a new document and renamed to the copies.
TEST(DocumentAssets, EffectFilesAreListedAndCopied)
{
    const std::string from = omztest::ScratchPath("assets_effects_from");
    const std::string to = omztest::ScratchPath("assets_effects_to");
    fs::remove_all(from);
    fs::remove_all(to);
    // The document's folder is the inner "demo", which makes "../shared/wave.cpp" a file outside
    // it but still inside the scratch folder.
    fs::create_directories(from + "/demo/effects");
    fs::create_directories(from + "/shared");
    omztest::WriteText(from + "/demo/effects/rings.cpp", "// rings\n");
    omztest::WriteText(from + "/shared/wave.cpp", "// wave\n");
    COmzDemo demo;
    auto* rings = static_cast<COmzLayerEffect*>(demo.AddLayerEffect());
    rings->SetName("rings");
    rings->GetFileProperty()->SetValue("effects/rings.cpp");
    auto* wave = static_cast<COmzLayerEffect*>(demo.AddLayerEffect());
    wave->SetName("wave");
    wave->GetFileProperty()->SetValue("../shared/wave.cpp");
    demo.AddLayerEffect(); // no file yet: not listed
    const std::vector<DocumentAsset> assets = DocumentAssets::List(demo);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_STREQ(assets[0].kind, "effect");
    EXPECT_EQ(assets[0].object, "rings");
    EXPECT_EQ(assets[1].name, "../shared/wave.cpp");
    std::string error;
    ASSERT_TRUE(DocumentAssets::CopyBeside(demo, "demo.xml", from + "/demo", to, error)) << error;
    // The same naming rule as for pictures: an effect inside the folder keeps its name, and one
    // outside moves under "parent".
    EXPECT_EQ(rings->GetFileProperty()->GetValue(), "effects/rings.cpp");
    EXPECT_EQ(wave->GetFileProperty()->GetValue(), "parent/shared/wave.cpp");
    EXPECT_EQ(omztest::ReadText(to + "/effects/rings.cpp"), "// rings\n");
    EXPECT_EQ(omztest::ReadText(to + "/parent/shared/wave.cpp"), "// wave\n");
}
