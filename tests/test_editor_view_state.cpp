// The view kept per document (loop range, timeline zoom and scroll): what
// is saved comes back for that document only, and a damaged or foreign file
// gives nothing rather than a view that cannot be shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ViewState.h"
#include "support/TestFiles.h"

namespace {

// Sends the store to a scratch state directory before each test, so saving and loading stay out of
// the user's own state. One test makes a round trip through Save and Load; the other writes text
// by hand at the path FileFor gives and loads that. The variable stays set for the rest of the
// process.
class EditorViewState : public ::testing::Test {
protected:
    // The final 1 replaces a value already in the environment; with 0 that one would win.
    void SetUp() override { setenv("XDG_STATE_HOME", omztest::ScratchPath("state").c_str(), 1); }
};

} // namespace

TEST_F(EditorViewState, AViewComesBackForItsDocumentOnly)
{
    const std::string a = "/demos/a/demo.xml", b = "/demos/b/demo.xml";
    ViewState view;
    // Comes before the Save, since it needs a document with no view kept.
    EXPECT_FALSE(ViewStateStore::Load(a, view));
    EXPECT_EQ(view, ViewState());

    // 7.3 has no exact binary form, so the stored text must keep enough digits to read back equal.
    const ViewState kept{true, 32.5f, 64.0f, 7.3f, 120.25f};
    std::string error;
    ASSERT_TRUE(ViewStateStore::Save(a, kept, error)) << error;
    ASSERT_TRUE(ViewStateStore::Load(a, view));
    EXPECT_EQ(view, kept);
    EXPECT_FALSE(ViewStateStore::Load(b, view));
    EXPECT_NE(ViewStateStore::FileFor(a), ViewStateStore::FileFor(b));
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(ViewStateStore::FileFor(a).rfind(omztest::ScratchPath("state") + "/omzkernel/views/", 0), 0u);

    EXPECT_FALSE(ViewStateStore::Save("", kept, error)); // untitled
}

TEST_F(EditorViewState, ADamagedOrForeignFileGivesNoView)
{
    const std::string doc = "/demos/c/demo.xml";
    std::string error;
    ASSERT_TRUE(ViewStateStore::Save(doc, ViewState(), error)) << error;
    // Head and body together load, as the end of the test shows, so each refusal comes from the
    // case's own change.
    const std::string head = "omzedit view 1\ndocument " + doc + "\n";
    const std::string body = "loop 1 4 8\nzoom 20\nscroll 3\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"another document's", "omzedit view 1\ndocument /demos/other.xml\n" + body},
        {"another format", "omzedit view 2\ndocument " + doc + "\n" + body},
        {"a line missing", head + "loop 1 4 8\nzoom 20\n"},
        {"not a number", head + "loop 1 4 8\nzoom wide\nscroll 3\n"},
        {"not finite", head + "loop 1 4 nan\nzoom 20\nscroll 3\n"},
        {"out before in", head + "loop 1 8 4\nzoom 20\nscroll 3\n"},
        {"a negative scroll", head + "loop 1 4 8\nzoom 20\nscroll -3\n"},
        {"no zoom at all", head + "loop 1 4 8\nzoom 0\nscroll 3\n"},
        {"a flag of 2", head + "loop 2 4 8\nzoom 20\nscroll 3\n"},
    };
    for (const auto& c : cases) {
        omztest::WriteText(ViewStateStore::FileFor(doc), c.text);
        ViewState view;
        // A marker value: a refused Load must leave it as it was.
        view.firstBeat = 99.0f;
        EXPECT_FALSE(ViewStateStore::Load(doc, view)) << c.what;
        EXPECT_EQ(view.firstBeat, 99.0f) << c.what;
    }
    omztest::WriteText(ViewStateStore::FileFor(doc), head + body);
    ViewState view;
    ASSERT_TRUE(ViewStateStore::Load(doc, view));
    EXPECT_EQ(view, (ViewState{true, 4.0f, 8.0f, 20.0f, 3.0f}));
}
