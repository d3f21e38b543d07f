// The file dialogs' path handling and what confirming does in the editor's
// own dialog: a folder selected is entered and the typed name kept; saving
// into folders that are not there makes them, or says in one line why not;
// opening a file that is not there is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FileChoice.h"
#include "FilePaths.h"
#include "support/TestFiles.h"

namespace {

bool IsDir(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TEST(EditorFilePaths, JoinSplitNormaliseAndRelate)
{
    struct Case {
        const char* folder;
        const char* path;
        const char* joined;
    } joins[] = {
        {"/a", "b.xml", "/a/b.xml"}, {"/a/", "b.xml", "/a/b.xml"}, {"/a", "/c/b.xml", "/c/b.xml"},
        {".", "b.xml", "b.xml"},     {"", "b.xml", "b.xml"},       {"/a", "", "/a"},
    };
    for (const Case& c : joins)
        EXPECT_EQ(JoinPath(c.folder, c.path), c.joined) << c.folder << " + " << c.path;

    EXPECT_EQ(FolderOf("/a/b/c.xml"), "/a/b");
    EXPECT_EQ(FolderOf("/c.xml"), "/");
    EXPECT_EQ(FolderOf("c.xml"), ".");

    const char* norms[][2] = {{"/a/./b/../c", "/a/c"}, {"/a/b/", "/a/b"}, {"/..", "/"},   {"a/../..", ".."},
                              {"./", "."},             {"//a//b", "/a/b"}, {"a/b/..", "a"}};
    for (auto& n : norms)
        EXPECT_EQ(NormalisePath(n[0]), n[1]) << n[0];

    EXPECT_EQ(RelativeTo("/demo", "/demo/pics/a.jpg"), "pics/a.jpg");
    EXPECT_EQ(RelativeTo("/demo/", "/demo/a.jpg"), "a.jpg");
    EXPECT_EQ(RelativeTo("/demo", "/demos/a.jpg"), "/demos/a.jpg"); // a longer name is another folder
    EXPECT_EQ(RelativeTo("", "/demo/a.jpg"), "/demo/a.jpg");

    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(AbsolutePath("x/../y.xml"), std::string(cwd) + "/y.xml");
    free(cwd);
}

TEST(EditorFilePaths, MakeFoldersMakesTheMissingOnesOrSaysWhichCannotBe)
{
    const std::string root = omztest::ScratchPath("make");
    std::string error;
    ASSERT_TRUE(MakeFolders(root + "/one/two/three", error)) << error;
    EXPECT_TRUE(IsDir(root + "/one/two/three"));
    EXPECT_TRUE(MakeFolders(root + "/one/two", error)) << "a folder that is there is fine";

    omztest::WriteText(root + "/file", "x");
    EXPECT_FALSE(MakeFolders(root + "/file/inner", error));
    EXPECT_EQ(error, "cannot make the folder " + root + "/file/inner: " + root + "/file is a file, not a folder");

    if (geteuid() != 0) { // the administrator may write anywhere
        ASSERT_EQ(chmod((root + "/one").c_str(), 0555), 0);
        EXPECT_FALSE(MakeFolders(root + "/one/locked/x", error));
        EXPECT_EQ(error, "cannot make the folder " + root + "/one/locked: Permission denied");
        chmod((root + "/one").c_str(), 0755);
    }
}

TEST(EditorFileChoice, ConfirmingEntersFoldersChoosesFilesAndMakesFoldersForSaving)
{
    const std::string root = omztest::ScratchPath("choice");
    std::string error;
    ASSERT_TRUE(MakeFolders(root + "/takes", error)) << error;
    omztest::WriteText(root + "/demo.xml", "<OmzDemo/>");
    omztest::WriteText(root + "/blocker", "x");
    using K = FileChoice::Kind;
    struct Case {
        bool save;
        std::string name;
        const char* selected;
        K kind;
        std::string path; // or the error
        bool keepName;
    } cases[] = {
        // A folder selected in the listing is entered whatever name is typed,
        // which stays for the file.
        {false, "", "takes", K::Enter, root + "/takes", true},
        {false, "demo.xml", "takes", K::Enter, root + "/takes", true},
        {true, "demo.xml", "takes", K::Enter, root + "/takes", true},
        // A typed folder's name is entered and leaves the field.
        {false, "takes", "", K::Enter, root + "/takes", false},
        {true, "takes/../takes/", "", K::Enter, root + "/takes", false},
        {false, "", "", K::Nothing, "", true},
        {false, "demo.xml", "", K::Chosen, root + "/demo.xml", true},
        {false, "gone.xml", "", K::Refused, root + "/gone.xml: no such file", true},
        {false, "new/gone.xml", "", K::Refused, root + "/new/gone.xml: no such file", true},
        {true, "fresh.xml", "", K::Chosen, root + "/fresh.xml", true},
        // Saving into folders that are not there makes them.
        {true, "new/deeper/demo.xml", "", K::Chosen, root + "/new/deeper/demo.xml", true},
        {true, root + "/abs/demo.xml", "", K::Chosen, root + "/abs/demo.xml", true},
        {true, "made/", "", K::Enter, root + "/made", false},
        {true, "blocker/demo.xml", "", K::Refused,
         "cannot make the folder " + root + "/blocker: " + root + "/blocker is a file, not a folder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.save ? "save " : "open ") + c.name + " [" + c.selected + "]");
        const FileChoice choice = ConfirmFileChoice(c.save, root, c.name, c.selected);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(c.kind == K::Refused ? choice.error : choice.path, c.path);
        EXPECT_EQ(choice.keepName, c.keepName);
    }
    EXPECT_TRUE(IsDir(root + "/new/deeper"));
    EXPECT_TRUE(IsDir(root + "/abs"));
    EXPECT_TRUE(IsDir(root + "/made"));
    EXPECT_FALSE(IsDir(root + "/new/gone.xml")) << "opening makes no folder";
}
