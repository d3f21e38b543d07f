// "Hits to keys" says what a write did (nothing, when the keys were
// already there) and how long the way back to rest lasts in beats.
#include <gtest/gtest.h>

#include "HitKeysText.h"

namespace {

TEST(HitKeysText, SaysWhenAWriteChangedNothing)
{
    HitKeysWrite write{true, 410, 211, "low", "Zoom", "beats 0 to 64 (the loop)"};
    EXPECT_EQ(HitKeysStatus(write), "410 keys from 211 hits of the low band on Zoom, beats 0 to 64 (the loop)");
    write.changed = false;
    EXPECT_EQ(HitKeysStatus(write),
              "nothing changed: the keys from 211 hits of the low band on Zoom, beats 0 to 64 (the loop) are "
              "already there");
}

TEST(HitKeysText, RestRowsInBeatsAtTheDocumentsRowsPerBeat)
{
    struct Case {
        int rows, rowsPerBeat;
        const char* text;
    } cases[] = {
        {2, 1, "= 2 beats at 1 row per beat"},   {1, 1, "= 1 beat at 1 row per beat"},
        {2, 4, "= 0.5 beats at 4 rows per beat"}, {4, 4, "= 1 beat at 4 rows per beat"},
        {3, 8, "= 0.375 beats at 8 rows per beat"}, {2, 0, "= 2 beats at 1 row per beat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestRowsText(c.rows, c.rowsPerBeat), c.text) << c.rows << " rows at " << c.rowsPerBeat;
}

} // namespace
