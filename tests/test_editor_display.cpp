// What the editor shows beside the document: a status message goes stale, a
// frame rate over the last second, one zoom range for the slider, typed
// values and the wheel, and numbers that never read "-0.00".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FrameRate.h"
#include "NumberText.h"
#include "StatusLine.h"
#include "TimelineZoom.h"

TEST(EditorDisplay, AStatusMessageGoesStaleAfterItsTimeUnlessReplaced)
{
    StatusLine line;
    line.Shown("saved demo.xml", 100.0);
    EXPECT_FALSE(line.Stale("saved demo.xml", 100.0 + StatusLine::kShowSeconds - 0.1));
    EXPECT_TRUE(line.Stale("saved demo.xml", 100.0 + StatusLine::kShowSeconds));
    // Replaced before it was shown: the new text has its own time.
    EXPECT_FALSE(line.Stale("3 keys deleted", 100.0 + StatusLine::kShowSeconds));
    line.Shown("3 keys deleted", 105.0);
    EXPECT_FALSE(line.Stale("3 keys deleted", 105.0 + StatusLine::kShowSeconds - 0.1));
    EXPECT_TRUE(line.Stale("3 keys deleted", 105.0 + StatusLine::kShowSeconds));
    // A cleared line stays cleared; the same message set again is news.
    line.Shown("", 120.0);
    EXPECT_FALSE(line.Stale("", 200.0));
    line.Shown("3 keys deleted", 200.0);
    EXPECT_FALSE(line.Stale("3 keys deleted", 200.0 + StatusLine::kShowSeconds - 0.1));
}

TEST(EditorDisplay, ALongMessageIsCutBetweenCharacters)
{
    EXPECT_EQ(StatusLine::Shortened("saved", 64), "saved");
    EXPECT_EQ(StatusLine::Shortened("abcdefghij", 8), "abcde...");
    // "fin \u2014 \u7D42": the cut falls inside the kanji's three bytes.
    const std::string name = "fin \xE2\x80\x94 \xE7\xB5\x82\xE3\x82\x8F";
    EXPECT_EQ(StatusLine::Shortened(name, 12), "fin \xE2\x80\x94 ...");
    EXPECT_EQ(StatusLine::Shortened(name, 7), "fin ...");
    EXPECT_EQ(StatusLine::Shortened(name, 2), "...");
}

TEST(EditorDisplay, AStatusMessageFitsTheRoomLeftWithAnEllipsis)
{
    // Seven pixels a character, as a fixed-width font draws them.
    auto widthOf = [](const std::string& s) {
        float width = 0.0f;
        for (char c : s)
            width += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0.0f : 7.0f;
        return width;
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string kanji = "fin \xE2\x80\x94 \xE7\xB5\x82\xE3\x82\x8F"; // 8 characters
    struct Case {
        std::string text;
        float width;
        std::string shown;
    };
    const Case cases[] = {
        {"saved demo.xml", 98.0f, "saved demo.xml"},        // fits exactly
        {"saved demo.xml", 97.0f, "saved demo.x" + ellipsis}, // 13 characters with the ellipsis
        {"saved demo.xml", 49.0f, "saved" + ellipsis},       // no space before the ellipsis
        {"saved demo.xml", 3.0f, ellipsis},                  // nothing more fits
        {"", 0.0f, ""},
        {kanji, 56.0f, kanji},
        {kanji, 55.0f, "fin \xE2\x80\x94" + ellipsis},
        {"\xE7\xB5\x82\xE3\x82\x8F fin", 20.0f, "\xE7\xB5\x82" + ellipsis}, // cut between characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusLine::Fitted(c.text, c.width, widthOf, ellipsis), c.shown) << c.text << " in " << c.width;
    EXPECT_EQ(StatusLine::Fitted("saved demo.xml", 97.0f, widthOf, "..."), "saved demo..."); // 10 + 3
}

TEST(EditorDisplay, TheFrameRateIsTakenOverTheLastSecond)
{
    FrameRate rate;
    EXPECT_EQ(rate.PerSecond(), 0.0);
    rate.Frame(10.0);
    EXPECT_EQ(rate.PerSecond(), 0.0); // one frame is no rate yet
    for (int i = 1; i <= 120; ++i)
        rate.Frame(10.0 + i / 60.0);
    EXPECT_NEAR(rate.PerSecond(), 60.0, 0.5);
    // Slower frames take over within a second.
    for (int i = 1; i <= 30; ++i)
        rate.Frame(12.0 + i / 25.0);
    EXPECT_NEAR(rate.PerSecond(), 25.0, 0.5);
    rate.Reset();
    EXPECT_EQ(rate.PerSecond(), 0.0);
}

TEST(EditorDisplay, TheWheelReachesTheZoomThatCanBeTyped)
{
    EXPECT_EQ(TimelineZoom::Clamp(200.0f), 200.0f);
    EXPECT_EQ(TimelineZoom::Clamp(1e6f), TimelineZoom::kMaximum);
    EXPECT_EQ(TimelineZoom::Clamp(0.5f), TimelineZoom::kMinimum);
    EXPECT_EQ(TimelineZoom::Clamp(std::nanf("")), TimelineZoom::kDefault);
    EXPECT_GE(TimelineZoom::kMaximum, 200.0f);
    EXPECT_EQ(TimelineZoom::Wheel(80.0f, 1.0f), 100.0f);
    float zoom = TimelineZoom::kDefault;
    int notches = 0;
    while (zoom < TimelineZoom::kMaximum && notches < 100)
        zoom = TimelineZoom::Wheel(zoom, 1.0f), ++notches;
    EXPECT_EQ(zoom, TimelineZoom::kMaximum);
    EXPECT_LT(notches, 20);
    while (zoom > TimelineZoom::kMinimum && notches < 200)
        zoom = TimelineZoom::Wheel(zoom, -1.0f), ++notches;
    EXPECT_EQ(zoom, TimelineZoom::kMinimum);
}

TEST(EditorDisplay, ValuesThatRoundToZeroShowAsZero)
{
    char text[32];
    for (int decimals : {0, 2, 3}) {
        for (double v = -0.6; v <= 0.6; v += 1e-5) {
            std::snprintf(text, sizeof text, "%.*f", decimals, ShownValue(v, decimals));
            EXPECT_FALSE(text[0] == '-' && std::atof(text) == 0.0) << v << " shown as " << text;
        }
        std::snprintf(text, sizeof text, "%.*f", decimals, ShownValue(-0.0, decimals));
        EXPECT_EQ(text[0], '0');
    }
    const struct {
        double value;
        int decimals;
        double shown;
    } cases[] = {{-0.001, 2, 0.0}, {0.004, 2, 0.0}, {-0.006, 2, -0.006}, {-20.0, 2, -20.0}, {-0.0004, 3, 0.0},
                 {90.0, 2, 90.0}};
    for (const auto& c : cases)
        EXPECT_EQ(ShownValue(c.value, c.decimals), c.shown) << c.value;
    EXPECT_TRUE(std::isnan(ShownValue(std::nan(""), 2)));
}
