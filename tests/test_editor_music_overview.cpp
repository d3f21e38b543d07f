// The music's summary for the timeline: loud and silent parts where the
// sound has them, the drums' bands where their sounds are, coarse levels made
// of their children, within its memory budget; read from a file, or refused
// with a reason.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MusicOverview.h"
#include "support/TestFiles.h"

namespace {

constexpr int kRate = 44100;
using Fill = double (*)(int frame); // -1 .. 1

// A WAV of the sounds one after the other, a second each, both channels alike.
std::string WriteWav(const std::string& name, const std::vector<Fill>& seconds)
{
    std::vector<unsigned char> bytes = omztest::MakeSilentWav(double(seconds.size()));
    size_t at = 44;
    for (Fill fill : seconds)
        for (int f = 0; f < kRate; ++f) {
            const int16_t s = static_cast<int16_t>(std::lround(fill(f) * 16384.0));
            for (int c = 0; c < 2; ++c) {
                bytes[at++] = static_cast<unsigned char>(s & 0xFF);
                bytes[at++] = static_cast<unsigned char>((s >> 8) & 0xFF);
            }
        }
    const std::string path = omztest::ScratchPath(name);
    omztest::WriteFile(path, bytes);
    return path;
}

double Silence(int) { return 0.0; }
double Square1k(int f) { return (f / 22) % 2 ? 1.0 : -1.0; }
double Sine(int f, double hz) { return std::sin(2.0 * 3.14159265358979 * hz * f / kRate); }
double Sine60(int f) { return Sine(f, 60.0); }
double Sine1k(int f) { return Sine(f, 1000.0); }
double Noise(int f)
{
    // A hash of the frame (splitmix64): white, and the same on every run.
    uint64_t x = static_cast<uint64_t>(f) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return (x % 20001) / 10000.0 - 1.0;
}

MusicOverview Summarise(const std::string& path)
{
    MusicOverview overview;
    std::atomic<bool> cancel{false};
    std::string error;
    EXPECT_TRUE(MusicOverview::FromFile(path, cancel, overview, error)) << error;
    return overview;
}

} // namespace

TEST(MusicOverview, LoudWhereTheSoundIsLoud)
{
    const MusicOverview o = Summarise(WriteWav("loud.wav", {Silence, Square1k, Silence}));
    ASSERT_EQ(o.Frames(), 3 * kRate);
    const std::vector<MusicOverview::Entry>& blocks = o.Level(0);
    ASSERT_EQ(blocks.size(), size_t((3 * kRate + 255) / 256));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int64_t first = int64_t(i) * 256, last = first + 256;
        const bool silent = last <= kRate || first >= 2 * kRate;
        const bool loud = first >= kRate && last <= 2 * kRate;
        if (silent) {
            EXPECT_EQ(blocks[i].peak, 0) << "block " << i;
            EXPECT_EQ(blocks[i].rms, 0) << "block " << i;
        } else if (loud) {
            // A square wave of half of full scale: peak and RMS one half.
            EXPECT_EQ(blocks[i].peak, 32768) << "block " << i;
            EXPECT_EQ(blocks[i].rms, 32768) << "block " << i;
        }
    }
    // Spans of any size, as the zooms read them.
    for (double frames : {100.0, 256.0, 3000.0, 20000.0}) {
        EXPECT_EQ(o.Span(0.2 * kRate, 0.2 * kRate + frames).peak, 0.0f) << frames;
        EXPECT_FLOAT_EQ(o.Span(1.3 * kRate, 1.3 * kRate + frames).peak, 32768.0f / 65535.0f) << frames;
        EXPECT_NEAR(o.Span(1.3 * kRate, 1.3 * kRate + frames).rms, 0.5f, 1e-4) << frames;
        EXPECT_EQ(o.Span(2.2 * kRate, 2.2 * kRate + frames).rms, 0.0f) << frames;
    }
    EXPECT_EQ(o.Span(3.0 * kRate, 3.1 * kRate).peak, 0.0f);
    EXPECT_EQ(o.Span(-5.0, 10.0).peak, 0.0f);
}

TEST(MusicOverview, EachBandLightsForItsSound)
{
    struct Case {
        Fill fill;
        int band;     // the loudest band: 0 low, 1 mid, 2 high
        float factor; // at least that many times any other
        const char* what;
    };
    const Case cases[] = {
        {Sine60, 0, 10.0f, "60 Hz sine"}, {Sine1k, 1, 10.0f, "1 kHz sine"},
        // Over 5 kHz lies most of white noise's spectrum, not all of it.
        {Noise, 2, 2.0f, "white noise"}};
    for (const Case& c : cases) {
        const MusicOverview o = Summarise(WriteWav("band.wav", {c.fill}));
        const MusicSpan s = o.Span(0.5 * kRate, 0.75 * kRate);
        const float bands[3] = {s.low, s.mid, s.high};
        for (int b = 0; b < 3; ++b) {
            if (b != c.band) {
                EXPECT_GT(bands[c.band], c.factor * bands[b]) << c.what << ": band " << c.band << " against " << b;
            }
        }
    }
}

TEST(MusicOverview, CoarseLevelsAreMadeOfTheirChildren)
{
    const MusicOverview o = Summarise(WriteWav("levels.wav", {Noise, Silence, Sine60, Square1k, Silence}));
    ASSERT_GT(o.LevelCount(), 8);
    EXPECT_EQ(o.Level(o.LevelCount() - 1).size(), 1u);
    for (int level = 1; level < o.LevelCount(); ++level) {
        const std::vector<MusicOverview::Entry>& fine = o.Level(level - 1);
        const std::vector<MusicOverview::Entry>& coarse = o.Level(level);
        ASSERT_EQ(coarse.size(), (fine.size() + 1) / 2) << level;
        for (size_t i = 0; i < coarse.size(); ++i) {
            const MusicOverview::Entry& a = fine[2 * i];
            const MusicOverview::Entry& b = 2 * i + 1 < fine.size() ? fine[2 * i + 1] : a;
            EXPECT_EQ(coarse[i].peak, std::max(a.peak, b.peak)) << level << " " << i;
            auto rms = [](double x, double y) { return std::lround(std::sqrt((x * x + y * y) / 2)); };
            EXPECT_EQ(coarse[i].rms, rms(a.rms, b.rms)) << level << " " << i;
            EXPECT_EQ(coarse[i].low, rms(a.low, b.low)) << level << " " << i;
            EXPECT_EQ(coarse[i].high, rms(a.high, b.high)) << level << " " << i;
        }
    }
    // The whole track read at once is its loudest block.
    EXPECT_FLOAT_EQ(o.Span(0, double(o.Frames())).peak, o.Loudest().peak);
}

TEST(MusicOverview, FourMinutesHeldInUnderTwoMegabytes)
{
    MusicOverview o;
    std::vector<int16_t> block(2 * 4410, 1000);
    for (int i = 0; i < 2400; ++i)
        o.Add(block.data(), 4410);
    o.Finish();
    EXPECT_EQ(o.Frames(), 240 * kRate);
    EXPECT_LT(o.Bytes(), size_t(2) << 20);
    EXPECT_GT(o.Bytes(), o.Level(0).size() * sizeof(MusicOverview::Entry));
}

TEST(MusicOverview, RefusesWhatItCannotRead)
{
    MusicOverview o;
    std::string error;
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(MusicOverview::FromFile(omztest::ScratchPath("missing.wav"), cancel, o, error));
    EXPECT_FALSE(error.empty());
    const std::string path = WriteWav("cancelled.wav", {Noise});
    cancel = true;
    EXPECT_FALSE(MusicOverview::FromFile(path, cancel, o, error));
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(o.Frames(), 0);
}
