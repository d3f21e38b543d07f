// The music strip's bands, each on its own range: kicks stand out from a
// bass line that never stops, a held tone still shows, and a band with
// nothing in it stays dark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "MusicOverview.h"

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Seconds of a low tone: a bass at bass amplitude all along, and every half
// second a kick (a tenth of a second at kick amplitude) over it.
MusicOverview Summarise(double seconds, double bass, double kick)
{
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<int16_t> stereo(static_cast<size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        const bool kicking = f % (kRate / 2) < kRate / 10;
        const double a = kicking ? kick : bass;
        const auto s = static_cast<int16_t>(std::lround(a * std::sin(2.0 * kPi * 55.0 * f / kRate) * 32767.0));
        stereo[2 * static_cast<size_t>(f)] = stereo[2 * static_cast<size_t>(f) + 1] = s;
    }
    MusicOverview overview;
    overview.Add(stereo.data(), frames);
    overview.Finish();
    return overview;
}

// The low band's shade over a span of seconds.
float Low(const MusicOverview& o, double from, double to)
{
    const MusicSpan s = o.Span(from * kRate, to * kRate);
    return MusicOverview::BandShade(s.low, o.Usual().low, o.Strongest().low);
}
} // namespace

TEST(EditorMusicBands, KicksStandOutFromTheBassLine)
{
    const MusicOverview o = Summarise(8.0, 0.3, 0.9);
    // Inside a kick, and between kicks (the bass alone), well clear of the
    // filters' settling at the edges.
    const float kick = Low(o, 4.03, 4.07), bass = Low(o, 4.25, 4.4);
    EXPECT_GT(kick, 0.85f);
    EXPECT_LT(bass, 0.25f);
    EXPECT_GT(bass, 0.0f); // the bass line itself still shows, dimly
    EXPECT_NEAR(o.Usual().low, o.Span(4.25 * kRate, 4.4 * kRate).low, 0.02f);
}

TEST(EditorMusicBands, AHeldToneShowsAndAnEmptyBandStaysDark)
{
    const MusicOverview o = Summarise(4.0, 0.5, 0.5);
    EXPECT_GT(Low(o, 2.0, 2.1), 0.75f);
    // Nothing over 5 kHz in a 55 Hz tone.
    const MusicSpan s = o.Span(2.0 * kRate, 2.1 * kRate);
    EXPECT_LT(MusicOverview::BandShade(s.high, o.Usual().high, o.Strongest().high), 0.05f);
    // The shade keeps to 0 .. 1 whatever it is given.
    const float cases[][3] = {{0, 0, 0}, {2, 0.1f, 0.5f}, {-1, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.9f, 0.5f}};
    for (const auto& c : cases) {
        const float v = MusicOverview::BandShade(c[0], c[1], c[2]);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}
