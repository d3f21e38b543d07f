// Hits from the music: tracks made with sox from kicks (low sine bursts) and
// hats (high noise bursts) at known times, and the bundled demo's music with
// its known pattern. Each band's hits are matched one to one with the sounds
// within 10 ms; precision and recall are printed for the record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HitDetect.h"
#include "HitJob.h"
#include "MusicOverview.h"
#include "support/TestFiles.h"

namespace {

constexpr double kWithin = 0.010;

struct Score {
    int matched = 0, found = 0, wanted = 0;
    double worst = 0.0; // the largest distance of a match, seconds
    double Precision() const { return found ? double(matched) / found : 1.0; }
    double Recall() const { return wanted ? double(matched) / wanted : 1.0; }
};

// Each hit matched to the nearest unmatched sound within kWithin, in time
// order (hits and sounds both sorted).
Score Match(const std::vector<Hit>& hits, const std::vector<double>& sounds)
{
    Score score;
    score.found = int(hits.size());
    score.wanted = int(sounds.size());
    std::vector<bool> used(sounds.size(), false);
    for (const Hit& h : hits) {
        size_t best = sounds.size();
        for (size_t i = 0; i < sounds.size(); ++i)
            if (!used[i] && std::fabs(sounds[i] - h.seconds) <= kWithin &&
                (best == sounds.size() || std::fabs(sounds[i] - h.seconds) < std::fabs(sounds[best] - h.seconds)))
                best = i;
        if (best < sounds.size()) {
            used[best] = true;
            ++score.matched;
            score.worst = std::max(score.worst, std::fabs(sounds[best] - h.seconds));
        }
    }
    return score;
}

void Report(const char* what, const Score& s)
{
    std::printf("[ hits     ] %s: %d of %d found, %d hits; precision %.3f, recall %.3f, worst %.1f ms\n", what,
                s.matched, s.wanted, s.found, s.Precision(), s.Recall(), s.worst * 1e3);
}

bool Overview(const std::string& path, MusicOverview& overview)
{
    std::atomic<bool> cancel{false};
    std::string error;
    const bool ok = MusicOverview::FromFile(path, cancel, overview, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

bool RunSox(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// A track of regular bursts: `burst` is sox's synth and effects for one
// burst of `length` seconds, repeated every `period` from `first`.
std::string Bursts(const std::string& name, const std::string& burst, double length, double first, double period,
                   int count)
{
    const std::string path = omztest::ScratchPath(name);
    char command[512];
    // Each burst padded to the period, repeated, then the whole delayed.
    std::snprintf(command, sizeof command,
                  "sox -R -n -r 44100 -c 2 -b 16 '%s' synth %.4f %s pad 0 %.4f repeat %d pad %.4f 0", path.c_str(), length,
                  burst.c_str(), period - length, count - 1, first);
    return RunSox(command) ? path : std::string();
}

std::vector<double> Times(double first, double period, int count)
{
    std::vector<double> t;
    for (int i = 0; i < count; ++i)
        t.push_back(first + i * period);
    return t;
}

struct Track {
    const char* name;
    double kickFirst, kickPeriod;
    int kicks;
    double hatFirst, hatPeriod;
    int hats;
    const char* bed; // sox synth of a sound under everything, or ""
};

} // namespace

// Kicks (55 Hz, falling) and hats (noise over 6 kHz) on their own grids,
// sometimes together, alone and over a bed of a held bass tone and noise.
TEST(Hits, LowBandFindsTheKicksAndHighBandTheHats)
{
    const Track tracks[] = {
        {"plain", 0.25, 0.5, 40, 0.13, 0.375, 52, ""},
        {"fast", 0.1, 0.3, 60, 0.07, 0.15, 120, ""},
        {"bed", 0.31, 0.462, 40, 0.2, 0.231, 80, "synth 20 sine 98 brownnoise gain -32"},
    };
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.name);
        const std::string name = t.name;
        const std::string kicks = Bursts(name + "-kicks.wav", "sine 90-45 fade q 0.002 0.18 0.12 gain -3", 0.18,
                                         t.kickFirst, t.kickPeriod, t.kicks);
        const std::string hats = Bursts(name + "-hats.wav", "whitenoise highpass 6000 fade q 0.001 0.04 0.035 gain -8",
                                        0.04, t.hatFirst, t.hatPeriod, t.hats);
        if (kicks.empty() || hats.empty())
            GTEST_SKIP() << "sox is needed to make the tracks";
        const std::string mix = omztest::ScratchPath(name + ".wav");
        std::string command = "sox -R -m '" + kicks + "' '" + hats + "'";
        if (*t.bed) {
            const std::string bed = omztest::ScratchPath(name + "-bed.wav");
            ASSERT_TRUE(RunSox("sox -R -n -r 44100 -c 2 -b 16 '" + bed + "' " + t.bed));
            command += " '" + bed + "'";
        }
        ASSERT_TRUE(RunSox(command + " -b 16 '" + mix + "'"));
        MusicOverview overview;
        ASSERT_TRUE(Overview(mix, overview));
        const HitList hits = DetectHits(overview);
        const Score low = Match(hits.Band(HitBand::Low), Times(t.kickFirst, t.kickPeriod, t.kicks));
        const Score high = Match(hits.Band(HitBand::High), Times(t.hatFirst, t.hatPeriod, t.hats));
        Report((name + " low/kicks").c_str(), low);
        Report((name + " high/hats").c_str(), high);
        EXPECT_EQ(low.matched, low.wanted);
        EXPECT_EQ(low.matched, low.found);
        EXPECT_EQ(high.matched, high.wanted);
        EXPECT_EQ(high.matched, high.found);
        for (const std::vector<Hit>& band : hits.bands)
            for (const Hit& h : band)
                ASSERT_TRUE(h.strength > 0.0f && h.strength <= 1.0f);
    }
}

// The bundled music (tools/make_music.cpp): 34 bars at 138 BPM, a kick on
// every beat; in the full bars (5-16, 21-34) hats on the off-beats and a
// snare of noise, which reaches the high band too, on beats 2 and 4.
TEST(Hits, BundledMusicHasItsKicksAndHats)
{
    MusicOverview overview;
    ASSERT_TRUE(Overview(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg", overview));
    const double beat = 60.0 / 138.0;
    std::vector<double> kicks, hats;
    for (int bar = 0; bar < 34; ++bar)
        for (int b = 0; b < 4; ++b) {
            const double at = (bar * 4 + b) * beat;
            kicks.push_back(at);
            if ((bar >= 4 && bar < 16) || bar >= 20) {
                if (b % 2 == 1)
                    hats.push_back(at);
                hats.push_back(at + beat / 2);
            }
        }
    const HitList hits = DetectHits(overview);
    const Score low = Match(hits.Band(HitBand::Low), kicks);
    const Score high = Match(hits.Band(HitBand::High), hats);
    Report("bundled low/kicks", low);
    Report("bundled high/hats and snares", high);
    // The outro fades to nothing: its last beats are too quiet to tell.
    EXPECT_GE(low.Recall(), 0.95);
    EXPECT_GE(low.Precision(), 0.95);
    EXPECT_GE(high.Recall(), 0.9);
    EXPECT_GE(high.Precision(), 0.9);
}

TEST(Hits, SilenceAndNothingHaveNoHits)
{
    MusicOverview empty;
    empty.Finish();
    EXPECT_TRUE(DetectHits(empty).Empty());
    const std::string silent = omztest::ScratchPath("silent.wav");
    omztest::WriteFile(silent, omztest::MakeSilentWav(3.0));
    MusicOverview overview;
    ASSERT_TRUE(Overview(silent, overview));
    EXPECT_TRUE(DetectHits(overview).Empty());
    EXPECT_STREQ(HitBandName(HitBand::Whole), "whole");
}

// The search runs on a thread of its own: Get answers at once, null until
// the hits are there, then the same hits until the overview changes.
TEST(Hits, FoundOffTheCallersThread)
{
    auto overview = std::make_shared<MusicOverview>();
    ASSERT_TRUE(Overview(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg", *overview));
    HitJob job;
    std::atomic<int> notified{0};
    job.SetNotify([&]() { ++notified; });
    std::shared_ptr<const HitList> hits = job.Get(overview);
    for (int i = 0; i < 500 && !hits; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hits = job.Get(overview);
    }
    ASSERT_TRUE(hits);
    EXPECT_EQ(notified.load(), 1);
    EXPECT_FALSE(hits->Band(HitBand::Low).empty());
    EXPECT_EQ(job.Get(overview), hits);
    EXPECT_EQ(job.Get(nullptr), nullptr);
}
