// Tempo tools: the tempo and first beat detected in click tracks and drum
// loops written by sox (a known tempo, a known lead-in of silence) and in
// the bundled music; tap tempo on scripted taps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TapTempo.h"
#include "TempoDetect.h"
#include "support/TestFiles.h"

namespace {

bool Sox(const std::string& arguments)
{
    const std::string command = "sox " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0)
        return true;
    ADD_FAILURE() << "sox failed; it writes the test music (scripts/install-deps installs it): " << command;
    return false;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Eight bars at bpm after leadIn seconds of silence: a click on every beat,
// or a drum loop (kick on 1 and 3, snare on 2 and 4, a quiet hat on every
// eighth).
bool WriteMusic(const std::string& path, double bpm, double leadIn, bool drums)
{
    const std::string base = path + ".";
    const double beat = 60.0 / bpm;
    char number[64];
    auto seconds = [&](double s) {
        std::snprintf(number, sizeof number, "%.6f", s);
        return std::string(number);
    };
    const std::string format = "-r 44100 -c 1 -b 16 ";
    struct Hit {
        const char* name;
        const char* synth;
    } hits[] = {{"click", "synth 0.02 sine 1500 fade 0 0.02 0.015"},
                {"kick", "synth 0.12 sine 110:45 fade 0 0.12 0.1"},
                {"snare", "synth 0.1 noise fade 0 0.1 0.09 vol 0.6"},
                {"hat", "synth 0.03 noise highpass 7000 fade 0 0.03 0.025 vol 0.15"}};
    for (const Hit& h : hits)
        if (!Sox("-n " + format + Quoted(base + h.name + ".wav") + " " + h.synth))
            return false;
    // One bar: every hit placed by padding, mixed, cut to four beats.
    std::string inputs;
    int count = 0;
    auto place = [&](const char* name, double at) {
        const std::string placed = base + std::to_string(count++) + ".wav";
        inputs += " " + Quoted(placed);
        return Sox(Quoted(base + name + ".wav") + " " + Quoted(placed) + " pad " + seconds(at) + " " +
                   seconds(4 * beat));
    };
    for (int b = 0; b < 4; ++b) {
        if (!drums) {
            if (!place("click", b * beat))
                return false;
            continue;
        }
        if (!place(b % 2 ? "snare" : "kick", b * beat) || !place("hat", b * beat) ||
            !place("hat", (b + 0.5) * beat))
            return false;
    }
    const std::string bar = base + "bar.wav";
    if (!Sox((count > 1 ? "-m" : "") + inputs + " " + Quoted(bar) + " trim 0 " + seconds(4 * beat)))
        return false;
    return Sox(Quoted(bar) + " " + Quoted(path) + " repeat 7 pad " + seconds(leadIn));
}

struct Row {
    double bpm;
    double leadIn;
};
const Row kRows[] = {{90, 0.25}, {120, 0.8}, {138, 0.1}, {140, 0.333}, {174, 0.5}};

TEST(TempoDetect, FindsTheTempoAndFirstBeatOfClicksAndDrums)
{
    std::printf("%-6s %-8s %-10s %-12s %-10s\n", "kind", "true", "detected", "offset err", "confidence");
    for (bool drums : {false, true})
        for (const Row& r : kRows) {
            const std::string kind = drums ? "drums" : "clicks";
            SCOPED_TRACE(kind + " at " + std::to_string(r.bpm));
            const std::string path = omztest::ScratchPath(kind + std::to_string(int(r.bpm)) + ".wav");
            ASSERT_TRUE(WriteMusic(path, r.bpm, r.leadIn, drums));
            TempoEstimate e;
            std::string error;
            ASSERT_TRUE(DetectTempoFile(path, e, error)) << error;
            std::printf("%-6s %-8.1f %-10.3f %+8.1f ms  %-10.2f\n", kind.c_str(), r.bpm, e.bpm,
                        (e.offset - r.leadIn) * 1000.0, e.confidence);
            EXPECT_NEAR(e.bpm, r.bpm, 0.5);
            EXPECT_NEAR(e.offset, r.leadIn, 0.010);
            EXPECT_GT(e.confidence, 0.5);
        }
}

TEST(TempoDetect, FindsTheBundledMusicsTempo)
{
    TempoEstimate e;
    std::string error;
    ASSERT_TRUE(DetectTempoFile(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg", e, error)) << error;
    std::printf("bundled music: 138 BPM, detected %.3f, first beat at %.3f s, confidence %.2f\n", e.bpm, e.offset,
                e.confidence);
    EXPECT_NEAR(e.bpm, 138.0, 0.5);
}

TEST(TempoDetect, RefusesSilenceAndShortMusic)
{
    OMZ_AudioPcm pcm;
    TempoEstimate e;
    EXPECT_FALSE(DetectTempo(pcm, e));
    pcm.samples.assign(static_cast<size_t>(OMZ_AudioPcm::kRate) * 2 * 10, 0);
    EXPECT_FALSE(DetectTempo(pcm, e));
    std::string error;
    EXPECT_FALSE(DetectTempoFile(omztest::ScratchPath("missing.ogg"), e, error));
    EXPECT_FALSE(error.empty());
}

TEST(TapTempo, TheMedianOfTheLastTapsAfterFour)
{
    struct Case {
        const char* name;
        std::vector<double> taps;
        bool gives;
        double bpm;
    } cases[] = {
        {"three taps are not enough", {0.0, 0.5, 1.0}, false, 0.0},
        {"steady at 120", {0.0, 0.5, 1.0, 1.5}, true, 120.0},
        {"one late tap does not move it", {0.0, 0.5, 1.0, 1.62, 2.0, 2.5}, true, 120.0},
        {"a pause starts again", {0.0, 0.5, 1.0, 3.5, 3.9, 4.3}, false, 0.0},
        {"after the pause, 150", {0.0, 0.5, 1.0, 3.5, 3.9, 4.3, 4.7}, true, 150.0},
        {"only the last eight count", {0, 1, 2, 3, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5}, true, 120.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TapTempo tap;
        bool gave = false;
        double bpm = 0.0;
        for (double t : c.taps)
            gave = tap.Tap(t, bpm);
        EXPECT_EQ(gave, c.gives);
        if (c.gives)
            EXPECT_NEAR(bpm, c.bpm, 1e-9);
    }
}

} // namespace
