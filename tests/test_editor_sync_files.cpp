// Sync track files: the ".track" bytes a demo's player-only build reads, and
// the ".rocket" project read and written back.
#include <gtest/gtest.h>

#include <cstring>

#include "SyncTrackFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Looks at the lowest-addressed byte of a 32-bit 1: it is 1 where the least significant byte comes
// first and 0 on a big-endian machine. The memcpy reads that byte without a pointer cast.
bool LittleEndian()
{
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The size is checked ahead of the byte-order skip, so it is tested on every machine; the exact
// bytes and the empty track are tested on little-endian ones only.
TEST(SyncTrackFile, IsACountThenRowValueInterpolationPerKey)
{
    SyncTrack track;
    track.name = "camera:x";
    track.keys = {{0, 1.0f, SyncInterpolation::Linear}, {0x0102, -0.5f, SyncInterpolation::Ramp}};
    const Bytes bytes = SyncTrackFileBytes(track);
    // A 4-byte count, then 9 bytes a key: 4 for the row, 4 for the value, 1 for the interpolation.
    // Two keys make 22 bytes, which leaves no room for the track's name.
    ASSERT_EQ(bytes.size(), 4u + 2 * 9);
    // 1.0f is 0x3f800000, -0.5f 0xbf000000.
    if (!LittleEndian())
        GTEST_SKIP() << "the bytes below are those of a little-endian machine";
    // Row 0x0102 has two different non-zero bytes, so a swapped order would show: it is stored as
    // 02 01 00 00.
    const Bytes expected = {2, 0, 0, 0,                            // count
                            0, 0, 0, 0, 0, 0, 0x80, 0x3f, 1,       // row 0, 1.0, linear
                            0x02, 0x01, 0, 0, 0, 0, 0, 0xbf, 3};   // row 0x102, -0.5, ramp
    EXPECT_EQ(bytes, expected);
    // A track without keys still gives its count, four zero bytes, rather than an empty result.
    EXPECT_EQ(SyncTrackFileBytes(SyncTrack()), (Bytes{0, 0, 0, 0}));
}

// Deliberately untidy input: keys out of row order, a name with XML entities, a track with no
// keys, and bookmarks unsorted with 64 given twice. The tests below rely on each of these.
const char* const kRocket = R"(<?xml version="1.0" encoding="utf-8"?>
<sync rows="10000">
  <tracks>
    <track name="camera:x">
      <key row="0" value="0" interpolation="1" />
      <key row="32" value="1.5" interpolation="2" />
      <key row="16" value="-0.25" interpolation="0" />
    </track>
    <track name="fade &amp; &quot;glow&quot;">
      <key row="8" value="0.1" interpolation="3" />
    </track>
    <track name="empty" />
  </tracks>
  <bookmarks>
    <bookmark row="64" />
    <bookmark row="16" />
    <bookmark row="64" />
  </bookmarks>
</sync>
)";

TEST(SyncRocket, ReadsTracksKeysAndBookmarks)
{
    SyncProject project;
    std::string error;
    ASSERT_TRUE(SyncReadRocket(kRocket, project, error)) << error;
    EXPECT_EQ(project.rows, 10000u);
    ASSERT_EQ(project.tracks.size(), 3u);
    EXPECT_EQ(project.tracks[0].name, "camera:x");
    ASSERT_EQ(project.tracks[0].keys.size(), 3u);
    // The file lists rows 0, 32, 16, so after sorting index 1 is row 16 and index 2 is row 32, the
    // smooth one.
    const SyncKey& middle = project.tracks[0].keys[1];  // sorted by row
    EXPECT_EQ(middle.row, 16u);
    EXPECT_EQ(middle.value, -0.25f);
    EXPECT_EQ(middle.interpolation, SyncInterpolation::Step);
    EXPECT_EQ(project.tracks[0].keys[2].interpolation, SyncInterpolation::Smooth);
    EXPECT_EQ(project.tracks[1].name, "fade & \"glow\"");
    // Exact equality is meant: the text 0.1 must become the same float as the literal, not merely
    // a close one.
    EXPECT_EQ(project.tracks[1].keys[0].value, 0.1f);
    EXPECT_EQ(project.tracks[1].keys[0].interpolation, SyncInterpolation::Ramp);
    EXPECT_TRUE(project.tracks[2].keys.empty());
    // Bookmarks 64, 16, 64 come back in ascending order with the repeat dropped.
    EXPECT_EQ(project.bookmarks, (std::vector<uint32_t>{16, 64}));
}

// Goes read, write, read, write: the fields are compared after the second read and the text after
// the second write.
TEST(SyncRocket, RoundTripsExactly)
{
    SyncProject project;
    std::string error, written, again;
    ASSERT_TRUE(SyncReadRocket(kRocket, project, error)) << error;
    // Values that need every digit of a float survive.
    project.tracks[2].keys = {{1, 3.4028235e38f, SyncInterpolation::Linear},
                              {2, 1.1754944e-38f, SyncInterpolation::Step},
                              {3, 0.33333334f, SyncInterpolation::Smooth}};
    ASSERT_TRUE(SyncWriteRocket(project, written, error)) << error;
    SyncProject back;
    ASSERT_TRUE(SyncReadRocket(written, back, error)) << error << "\n" << written;
    // The sizes are asserted, not expected, because the loops index both projects by the counts of
    // the one read back.
    ASSERT_EQ(back.tracks.size(), project.tracks.size());
    for (size_t t = 0; t < back.tracks.size(); ++t) {
        EXPECT_EQ(back.tracks[t].name, project.tracks[t].name);
        ASSERT_EQ(back.tracks[t].keys.size(), project.tracks[t].keys.size());
        for (size_t k = 0; k < back.tracks[t].keys.size(); ++k) {
            EXPECT_EQ(back.tracks[t].keys[k].row, project.tracks[t].keys[k].row);
            // Compares the bits of the floats, so an error in the last place fails, as would a
            // zero that changed sign.
            EXPECT_EQ(std::memcmp(&back.tracks[t].keys[k].value, &project.tracks[t].keys[k].value, 4), 0);
            EXPECT_EQ(back.tracks[t].keys[k].interpolation, project.tracks[t].keys[k].interpolation);
        }
    }
    EXPECT_EQ(back.rows, project.rows);
    EXPECT_EQ(back.bookmarks, project.bookmarks);
    ASSERT_TRUE(SyncWriteRocket(back, again, error));
    // Writing what was read back must give the same text, so saving an unchanged project again
    // does not alter the file.
    EXPECT_EQ(again, written);
}

// Pins the exact text, indentation included. A project without bookmarks gets no bookmarks element
// at all.
TEST(SyncRocket, WritesTheFormsOfTheFormat)
{
    SyncProject project;
    project.rows = 128;
    project.tracks.push_back({"a:b", {{4, 0.5f, SyncInterpolation::Linear}}});
    std::string text, error;
    ASSERT_TRUE(SyncWriteRocket(project, text, error)) << error;
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<sync rows=\"128\">\n"
                    "  <tracks>\n"
                    "    <track name=\"a:b\">\n"
                    "      <key row=\"4\" value=\"0.5\" interpolation=\"1\" />\n"
                    "    </track>\n"
                    "  </tracks>\n"
                    "</sync>\n");
    // Infinity cannot be stored as a key value: the write as a whole fails, and the message names
    // the track and row.
    project.tracks[0].keys[0].value = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(SyncWriteRocket(project, text, error));
    EXPECT_EQ(error, "track \"a:b\" has a key on row 4 whose value is not a finite number");
}

TEST(SyncRocket, RefusesBadFilesWithWhereAndWhy)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // Columns count from 1 and point at the start of the element at fault, even when an attribute
    // is bad: 6 characters of <sync>, 8 of <tracks> and 16 of the track tag put the key at column
    // 31. Two keys on one row are reported at their track, a repeated track name at the second
    // track. A row of -1 is refused rather than wrapped, and 1e99 rather than turned into
    // infinity.
    const std::vector<Case> cases = {
        {"<sync><tracks>", "line 1, column 14: Start-end tags mismatch"},
        {"<project/>", "line 1, column 1: the root element is <project>, not <sync>"},
        {"<sync rows=\"-1\"/>", "line 1, column 1: sync rows \"-1\" is not a whole number from 0 to 4294967295"},
        {"<sync>\n<tracks>\n  <track name=\"x\"><key row=\"1x\" value=\"0\"/></track></tracks></sync>",
         "line 3, column 19: key row \"1x\" is not a whole number from 0 to 4294967295"},
        {"<sync><tracks><track name=\"x\"><key value=\"0\"/></track></tracks></sync>",
         "line 1, column 31: <key> has no row attribute"},
        {"<sync><tracks><track name=\"x\"><key row=\"1\" value=\"nan\"/></track></tracks></sync>",
         "line 1, column 31: key value \"nan\" is not a finite number (track \"x\")"},
        {"<sync><tracks><track name=\"x\"><key row=\"1\" value=\"1e99\"/></track></tracks></sync>",
         "line 1, column 31: key value \"1e99\" is not a finite number (track \"x\")"},
        {"<sync><tracks><track name=\"x\"><key row=\"1\" value=\"1\" interpolation=\"4\"/></track></tracks></sync>",
         "line 1, column 31: key interpolation \"4\" is not 0 (step), 1 (linear), 2 (smooth) or 3 (ramp)"},
        {"<sync><tracks><track name=\"x\"><key row=\"1\" value=\"1\"/><key row=\"1\" value=\"2\"/></track>"
         "</tracks></sync>",
         "line 1, column 15: track \"x\" has two keys on row 1"},
        {"<sync><tracks><track name=\"x\"/><track name=\"x\"/></tracks></sync>",
         "line 1, column 32: a second track named \"x\""},
        {"<sync><tracks><track/></tracks></sync>", "line 1, column 15: <track> has no name"},
        {"<sync><bookmarks><bookmark/></bookmarks></sync>", "line 1, column 18: <bookmark> has no row attribute"},
    };
    for (const Case& c : cases) {
        SyncProject project;
        // A non-default value, to show that a failed read clears the project instead of leaving it
        // as it was. Tracks read before the fault, such as the first "x" of the repeated name, are
        // not handed back either.
        project.rows = 5;
        std::string error;
        EXPECT_FALSE(SyncReadRocket(c.text, project, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(project.rows, 0u);
        EXPECT_TRUE(project.tracks.empty());
    }
}

}  // namespace
