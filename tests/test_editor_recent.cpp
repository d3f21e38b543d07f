// File > Open recent: the documents last opened or saved, newest first,
// each once, at most ten, kept across runs in the state folder and shared
// by editors running side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "RecentDocuments.h"
#include "support/TestFiles.h"

namespace {

// Builds the expected list in the order given: {7, 12} becomes /demos/d7.xml, /demos/d12.xml.
std::vector<std::string> Paths(std::initializer_list<int> numbers)
{
    std::vector<std::string> paths;
    for (int n : numbers)
        paths.push_back("/demos/d" + std::to_string(n) + ".xml");
    return paths;
}

} // namespace

TEST(EditorRecentDocuments, NewestFirstEachOnceAtMostTenKeptAcrossRuns)
{
    const std::string file = omztest::ScratchPath("recent-order.txt");
    std::string error;
    {
        RecentDocuments recent(file);
        EXPECT_TRUE(recent.Paths().empty());
        for (int n = 1; n <= 12; ++n)
            ASSERT_TRUE(recent.Note("/demos/d" + std::to_string(n) + ".xml", error)) << error;
        // Twelve were noted and ten are kept, so the two oldest, d1 and d2, have dropped off the
        // end.
        EXPECT_EQ(recent.Paths(), Paths({12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
        // Opened again: moves to the front, not listed twice.
        ASSERT_TRUE(recent.Note("/demos/d7.xml", error)) << error;
        EXPECT_EQ(recent.Paths(), Paths({7, 12, 11, 10, 9, 8, 6, 5, 4, 3}));
    }
    // The first list is gone by now, so what this one shows can only have come from the file.
    RecentDocuments later(file);
    EXPECT_EQ(later.Paths(), Paths({7, 12, 11, 10, 9, 8, 6, 5, 4, 3}));
    // The file holds one path a line, newest first, with a newline after the last.
    EXPECT_EQ(omztest::ReadText(file), "/demos/d7.xml\n/demos/d12.xml\n/demos/d11.xml\n/demos/d10.xml\n"
                                       "/demos/d9.xml\n/demos/d8.xml\n/demos/d6.xml\n/demos/d5.xml\n"
                                       "/demos/d4.xml\n/demos/d3.xml\n");
    ASSERT_TRUE(later.Forget("/demos/d12.xml", error)) << error;
    // A fresh object reads the file again, which proves that Forget changed the file and not just
    // the list in memory. Clear is checked the same way.
    EXPECT_EQ(RecentDocuments(file).Paths(), Paths({7, 11, 10, 9, 8, 6, 5, 4, 3}));
    ASSERT_TRUE(later.Clear(error)) << error;
    EXPECT_TRUE(RecentDocuments(file).Paths().empty());
}

TEST(EditorRecentDocuments, TwoEditorsKeepEachOthersDocuments)
{
    const std::string file = omztest::ScratchPath("recent-shared.txt");
    std::string error;
    // Both lists are made before anything is noted, so b does not hold d1 when it notes d2. The
    // list a ends with, {3, 2, 1}, shows that Note takes in what the other editor wrote instead of
    // overwriting it.
    RecentDocuments a(file), b(file);
    ASSERT_TRUE(a.Note("/demos/d1.xml", error)) << error;
    ASSERT_TRUE(b.Note("/demos/d2.xml", error)) << error;
    ASSERT_TRUE(a.Note("/demos/d3.xml", error)) << error;
    EXPECT_EQ(a.Paths(), Paths({3, 2, 1}));
    b.Load();
    EXPECT_EQ(b.Paths(), Paths({3, 2, 1}));
}

TEST(EditorRecentDocuments, PathsAreMadeAbsoluteAndADamagedFileGivesWhatIsUsable)
{
    const std::string file = omztest::ScratchPath("recent-damaged.txt");
    // A relative path, an empty line, a repeated path and a last line without a newline. The first
    // two are dropped, and d1 keeps its earlier place, which gives {1, 2}.
    omztest::WriteText(file, "relative.xml\n\n/demos/d1.xml\n/demos/d2.xml\n/demos/d1.xml");
    RecentDocuments recent(file);
    EXPECT_EQ(recent.Paths(), Paths({1, 2}));

    std::string error;
    ASSERT_TRUE(recent.Note("sub/../here.xml", error)) << error;
    // Given a null buffer, getcwd allocates the result, so it is freed below.
    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(recent.Paths().front(), std::string(cwd) + "/here.xml");
    free(cwd);
    // With one path a line, a newline inside a path would be read back as two entries.
    ASSERT_TRUE(recent.Note("/demos/line\nbreak.xml", error)) << error;
    EXPECT_EQ(recent.Paths().front().find('\n'), std::string::npos);
}

TEST(EditorRecentDocuments, KeptInTheStateFolderWhichIsMadeWhenMissing)
{
    setenv("XDG_STATE_HOME", omztest::ScratchPath("fresh-state").c_str(), 1);
    EXPECT_EQ(RecentDocuments::DefaultFile(), omztest::ScratchPath("fresh-state") + "/omzkernel/recent-documents.txt");
    RecentDocuments recent(RecentDocuments::DefaultFile());
    std::string error;
    ASSERT_TRUE(recent.Note("/demos/d1.xml", error)) << error;
    EXPECT_EQ(omztest::ReadText(RecentDocuments::DefaultFile()), "/demos/d1.xml\n");

    // A state folder that cannot be made: one line, and the list still works.
    omztest::WriteText(omztest::ScratchPath("state-file"), "x");
    // The parent of the wanted folder is a regular file, so making the folder must fail. Note then
    // returns false with the reason, yet d2 is still in the list in memory.
    RecentDocuments blocked(omztest::ScratchPath("state-file") + "/omzkernel/recent-documents.txt");
    EXPECT_FALSE(blocked.Note("/demos/d2.xml", error));
    EXPECT_EQ(error.rfind("the recent documents cannot be kept: cannot make the folder ", 0), 0u) << error;
    EXPECT_EQ(blocked.Paths(), Paths({2}));
}
