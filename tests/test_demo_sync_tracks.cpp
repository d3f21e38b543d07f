// Sync tracks in the document: named float tracks no layer draws, under
// "SyncTracks", written only when there are any, so that every document
// without them keeps its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

// Takes the bare pointer, so callers pass the holder's demo member. A failed save is reported
// here, but the test goes on with the text it got.
std::string Saved(COmzDemo* demo)
{
    std::string text;
    EXPECT_TRUE(demo->Save(text));
    return text;
}

// Every demo document kept in the repository (examples, demos, test data,
// fuzz seeds), found by its root element.
std::vector<std::string> RepositoryDocuments()
{
    namespace fs = std::filesystem;
    // Paths come in the order the directory iterator gives them, which is unspecified, so callers
    // must not count on a position in the list.
    std::vector<std::string> found;
    const fs::path root(OMZ_SOURCE_DIR);
    for (const char* folder : {"data", "docs", "tests/data", "fuzz/corpus", "game", "web", "player", "editor"}) {
        if (!fs::exists(root / folder))
            continue;
        // The iterator throws on a folder that does not exist, hence the check before it.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".xml")
                continue;
            const std::string text = omztest::ReadText(entry.path().string());
            if (text.find("<OmzDemo") != std::string::npos)
                found.push_back(entry.path().string());
        }
    }
    return found;
}

} // namespace

TEST(DemoSyncTracks, AddFindRemove)
{
    DemoPtr d;
    EXPECT_TRUE(d->GetSyncTracks().empty());
    COmzSyncTrack* x = d->AddSyncTrack("camera:x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetName(), "camera:x");
    EXPECT_EQ(x->GetClass(), "COmzSyncTrack");
    EXPECT_EQ(d->GetSyncTrackByName("camera:x"), x);
    EXPECT_EQ(d->GetSyncTrackByName("camera:y"), nullptr);
    // A track holds its keys by default, starts at 0 and is drawn by nothing.
    EXPECT_TRUE(x->GetValueProp()->GetAnimable());
    EXPECT_FALSE(x->GetValueProp()->GetInterpolate());
    EXPECT_EQ(x->GetValueProp()->GetValueAt(3.0f), 0.0f);
    EXPECT_TRUE(d->GetLayers().empty());
    EXPECT_TRUE(d->RemoveSyncTrack(x));
    // The demo no longer lists this track, so removing it again must answer false.
    EXPECT_FALSE(d->RemoveSyncTrack(x));
    EXPECT_TRUE(d->GetSyncTracks().empty());
}

TEST(DemoSyncTracks, GroupIsTheNameBeforeItsFirstColon)
{
    // Only the first colon counts: "a:b:c" is in group "a". A leading colon gives the same empty
    // group as no colon at all, and "cam:" has a group though nothing follows it.
    const struct {
        const char* name;
        const char* group;
    } cases[] = {{"camera:x", "camera"}, {"fade", ""}, {"a:b:c", "a"}, {":x", ""}, {"cam:", "cam"}};
    for (const auto& c : cases)
        EXPECT_EQ(OMZ_SyncTrackGroup(c.name), c.group) << c.name;
}

TEST(DemoSyncTracks, SaveAndLoadGiveTheSameTextWithKeysAndEases)
{
    DemoPtr d;
    d->AddLayerWhite();
    COmzSyncTrack* x = d->AddSyncTrack("camera:x");
    // This one gets no keys, so the comparison of the saved texts also covers an empty track.
    d->AddSyncTrack("fade");
    COmzProp<float>* v = x->GetValueProp();
    v->AddKey(0.0, OMZ_FloatToWord(1.0f));
    v->AddKey(4.0, OMZ_FloatToWord(-2.5f));
    v->AddKey(8.0, OMZ_FloatToWord(3.0f));
    // The ease sits on the key that begins a stretch: set at beat 4, it shapes the way from -2.5
    // to 3 between beats 4 and 8.
    ASSERT_TRUE(v->SetKeyEase(4.0, OMZ_KeyEase::Smooth));
    const std::string text = Saved(d.demo);
    // Needed beside the order check below: a missing section would give npos, the largest
    // position, and pass that one.
    EXPECT_NE(text.find("<SyncTracks>"), std::string::npos);
    EXPECT_LT(text.find("</Layers>"), text.find("<SyncTracks>"));
    EXPECT_NE(text.find("ease=\"smooth\""), std::string::npos);

    DemoPtr back;
    ASSERT_TRUE(back->LoadFromText(text, "tracks.xml"));
    EXPECT_TRUE(back->GetLoadWarnings().empty()) << back->GetLoadWarnings().front();
    EXPECT_EQ(Saved(back.demo), text);
    // Stops the test here if tracks are missing, before they are looked up and their keys indexed.
    ASSERT_EQ(back->GetSyncTracks().size(), 2u);
    COmzSyncTrack* read = back->GetSyncTrackByName("camera:x");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetValueProp()->GetTrack().size(), 3u);
    EXPECT_EQ(read->GetValueProp()->GetTrack()[1].m_eEase, OMZ_KeyEase::Smooth);
    // Halfway through the smooth key: 3 * 0.25 - 2 * 0.125 = 0.5 of the way.
    EXPECT_FLOAT_EQ(read->GetValueProp()->GetValueAt(6.0f), -2.5f + 5.5f * 0.5f);
    // A copy of the demo holds them too.
    DemoPtr copy;
    *copy.demo = *back.demo;
    // Goes through assignment to an existing demo. Equal text means that the tracks, their keys
    // and the ease were all carried over.
    EXPECT_EQ(Saved(copy.demo), text);
}

TEST(DemoSyncTracks, DocumentsWithoutThemKeepTheirText)
{
    DemoPtr d;
    d->AddLayerBlack();
    EXPECT_EQ(Saved(d.demo).find("SyncTracks"), std::string::npos);
    COmzSyncTrack* t = d->AddSyncTrack("x");
    const std::string with = Saved(d.demo);
    d->RemoveSyncTrack(t);
    const std::string without = Saved(d.demo);
    EXPECT_EQ(without.find("SyncTracks"), std::string::npos);
    // Shows that the track did change the text while it was there, so its absence after the
    // removal means something.
    EXPECT_NE(with, without);
}

TEST(DemoSyncTracks, EveryRepositoryDocumentSavesAsItWasRead)
{
    const std::vector<std::string> documents = RepositoryDocuments();
    // With a wrong root or folder list the loop would run over nothing and pass; this lower bound
    // prevents that.
    ASSERT_GE(documents.size(), 4u);
    for (const std::string& path : documents) {
        DemoPtr d;
        ASSERT_TRUE(d->Load(path)) << path;
        const std::string once = Saved(d.demo);
        // Documents the saver wrote come back byte for byte; fuzz seeds,
        // written by hand and often missing properties, once saved.
        if (path.find("/fuzz/") == std::string::npos) {
            const std::string file = omztest::ReadText(path);
            // A document on a single line has at most one line break, the one at its end, and is
            // compared without its layout. With more breaks it must match byte for byte.
            if (std::count(file.begin(), file.end(), '\n') > 1)
                EXPECT_TRUE(once == file) << path;
            else
                EXPECT_TRUE(omztest::Unindented(once) == omztest::Unindented(file)) << path;
        }
        DemoPtr again;
        ASSERT_TRUE(again->LoadFromText(once, path));
        // Holds for the fuzz seeds too: whatever the first save filled in or rearranged, a second
        // load and save must change nothing. Comparing inside EXPECT_TRUE prints just the path on
        // failure, not two whole documents.
        EXPECT_TRUE(Saved(again.demo) == once) << path;
    }
}

TEST(DemoSyncTracks, StrangeElementsUnderTheSectionAreKeptWithAWarning)
{
    // Three elements: a class the loader does not know, a known class in the wrong section, and a
    // proper track. The first two each give one warning, in document order, and do not stop the
    // load.
    const std::string text = "<OmzDemo version=\"1\"><Layers/><SyncTracks>"
                             "<COmzSyncTrackV2><Prop4 defaultValue=\"later\"/></COmzSyncTrackV2>"
                             "<COmzLayerWhite/>"
                             "<COmzSyncTrack><Prop4 bAnimable=\"0\" defaultValue=\"a\"/></COmzSyncTrack>"
                             "</SyncTracks></OmzDemo>";
    DemoPtr d;
    ASSERT_TRUE(d->LoadFromText(text, "strange.xml"));
    const std::vector<std::string>& warnings = d->GetLoadWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("unknown class \"COmzSyncTrackV2\": element skipped"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("layer class \"COmzLayerWhite\" under \"SyncTracks\": element skipped; it belongs "
                               "under \"Layers\""),
              std::string::npos)
        << warnings[1];
    // Skipped elements do not become tracks; just the proper one is in the list.
    ASSERT_EQ(d->GetSyncTracks().size(), 1u);
    const std::string saved = Saved(d.demo);
    // Skipped elements are still written back, in their old order before the track. The closing
    // bracket in "<COmzSyncTrack>" below matters, since without it the search would find
    // COmzSyncTrackV2 first.
    EXPECT_LT(saved.find("COmzSyncTrackV2"), saved.find("COmzLayerWhite"));
    EXPECT_LT(saved.find("COmzLayerWhite"), saved.find("<COmzSyncTrack>"));
}
