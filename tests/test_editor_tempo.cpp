// Tempo tools: the tempo and first beat detected in click tracks and drum
// loops written by sox (a known tempo, a known lead-in of silence) and in
// the bundled music; tap tempo on scripted taps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// A hit placed in a bar: its sound and where it falls, in beats.
struct Placed {
    const char* name;
    double beat;
};

// Eight bars of four beats at bpm after leadIn seconds of silence, each bar
// the hits given: a click, a kick, a snare, a quiet hat, a hat loud enough
// to count ("loud hat"), or a soft kick ("tap", at 0.16 of the level: its
// onsets about a quarter as strong as the kick's).
bool WritePattern(const std::string& path, double bpm, double leadIn, const std::vector<Placed>& bar)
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
                {"tap", "synth 0.12 sine 110:45 fade 0 0.12 0.1 vol 0.16"},
                {"snare", "synth 0.1 noise fade 0 0.1 0.09 vol 0.6"},
                {"hat", "synth 0.03 noise highpass 7000 fade 0 0.03 0.025 vol 0.15"},
                {"loud hat", "synth 0.03 noise highpass 7000 fade 0 0.03 0.025 vol 0.5"}};
    for (const Hit& h : hits)
        if (!Sox("-n " + format + Quoted(base + h.name + ".wav") + " " + h.synth))
            return false;
    // One bar: every hit placed by padding, mixed, cut to four beats.
    std::string inputs;
    int count = 0;
    for (const Placed& p : bar) {
        const std::string placed = base + std::to_string(count++) + ".wav";
        inputs += " " + Quoted(placed);
        if (!Sox(Quoted(base + p.name + ".wav") + " " + Quoted(placed) + " pad " + seconds(p.beat * beat) + " " +
                 seconds(4 * beat)))
            return false;
    }
    const std::string barFile = base + "bar.wav";
    if (!Sox((count > 1 ? "-m" : "") + inputs + " " + Quoted(barFile) + " trim 0 " + seconds(4 * beat)))
        return false;
    return Sox(Quoted(barFile) + " " + Quoted(path) + " repeat 7 pad " + seconds(leadIn));
}

// A click on every beat, or a drum loop (kick on 1 and 3, snare on 2 and 4,
// a quiet hat on every eighth).
bool WriteMusic(const std::string& path, double bpm, double leadIn, bool drums)
{
    std::vector<Placed> bar;
    for (int b = 0; b < 4; ++b) {
        if (!drums) {
            bar.push_back({"click", double(b)});
            continue;
        }
        bar.push_back({b % 2 ? "snare" : "kick", double(b)});
        bar.push_back({"hat", double(b)});
        bar.push_back({"hat", b + 0.5});
    }
    return WritePattern(path, bpm, leadIn, bar);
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

// Tempi that fit the onsets at two octaves: the onsets between the slow
// beats, filled 32nds and the usual range 80 to 160 BPM decide, and the
// confidence says how clearly.
TEST(TempoDetect, ChoosesTheOctaveAndSaysHowClearly)
{
    struct Case {
        const char* name;
        double slowBpm, between, beyond;
        bool faster;
        double minConfidence, maxConfidence;
    } cases[] = {
        {"as strong between: the double", 65, 1.0, 0.0, true, 0.99, 1.0},
        {"nothing between: the slow one, even outside the usual range", 65, 0.0, 0.0, false, 0.99, 1.0},
        {"a quarter as strong between: the usual range, unsure", 65, 0.25, 0.0, true, 0.2, 0.3},
        {"a quarter as strong between: the usual range, unsure (slow)", 90, 0.25, 0.0, false, 0.2, 0.3},
        {"quiet eighths: the slow one", 90, 0.04, 0.0, false, 0.99, 1.0},
        {"kicks on 32nds: the double", 65, 0.02, 0.29, true, 0.5, 0.6},
        {"snares half as strong as kicks: the double outside the range", 87, 0.54, 0.0, true, 0.99, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OctaveChoice o = ChooseOctave(c.slowBpm, c.between, c.beyond);
        EXPECT_EQ(o.faster, c.faster);
        EXPECT_GE(o.confidence, c.minConfidence);
        EXPECT_LE(o.confidence, c.maxConfidence);
    }
}

// Tracks whose pulse fits two octaves.
TEST(TempoDetect, CountsTheBeatAtTheRightOctave)
{
    // The quiet hat hardly shows in the onsets (a fiftieth of a kick):
    // hats on 16ths that count are louder.
    std::vector<Placed> kick13, kickPattern, kickEvery, slowKicks, slowAmbiguous;
    for (int s = 0; s < 16; ++s) {
        kick13.push_back({"loud hat", s * 0.25});
        kickPattern.push_back({"hat", s * 0.25});
        kickEvery.push_back({"hat", s * 0.25});
    }
    for (double at : {0.0, 0.75, 2.0, 2.5})
        kickPattern.push_back({"kick", at});
    for (int b = 0; b < 4; ++b) {
        if (b % 2 == 0)
            kick13.push_back({"kick", double(b)});
        kickEvery.push_back({"kick", double(b)});
        slowKicks.push_back({"kick", double(b)});
        slowAmbiguous.push_back({"kick", double(b)});
        slowAmbiguous.push_back({"tap", b + 0.5});
    }
    struct Case {
        const char* name;
        double bpm;
        const std::vector<Placed>& bar;
        double want;           // 0: either octave
        double maxConfidence;  // 1: any
        double minConfidence;
    } cases[] = {
        {"kick on 1 and 3, hats on 16ths, at 130", 130, kick13, 130, 1.0, 0.8},
        // Only the kick on the a of 1 says this is not 65.
        {"kicks on 1, 1a, 3, 3+, quiet hats, at 130", 130, kickPattern, 130, 1.0, 0.3},
        {"kick on every beat, hats on 16ths, at 130", 130, kickEvery, 130, 1.0, 0.8},
        // Nothing between the kicks: the onsets say 65 (x2 is offered).
        {"kicks at 65, nothing between", 65, slowKicks, 65, 1.0, 0.8},
        {"kicks at 65, soft kicks between", 65, slowAmbiguous, 0, 0.4, 0.0},
    };
    std::printf("%-45s %-10s %-10s %-8s %-8s %-8s\n", "track", "detected", "offset", "conf", "grid", "octave");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = omztest::ScratchPath(std::string("octave") + std::to_string(&c - cases) + ".wav");
        ASSERT_TRUE(WritePattern(path, c.bpm, 0.2, c.bar));
        TempoEstimate e;
        std::string error;
        ASSERT_TRUE(DetectTempoFile(path, e, error)) << error;
        std::printf("%-45s %-10.3f %-10.3f %-8.2f %-8.2f %-8.2f\n", c.name, e.bpm, e.offset, e.confidence,
                    e.gridConfidence, e.octaveConfidence);
        if (c.want > 0.0)
            EXPECT_NEAR(e.bpm, c.want, 0.5);
        else
            EXPECT_TRUE(std::fabs(e.bpm - c.bpm) < 0.5 || std::fabs(e.bpm - 2 * c.bpm) < 0.5) << e.bpm;
        // The first beat on a beat of the track (the lead-in is 0.2 s).
        EXPECT_NEAR(std::remainder(e.offset - 0.2, 60.0 / e.bpm), 0.0, 0.010) << e.offset;
        EXPECT_LE(e.confidence, c.maxConfidence);
        EXPECT_GE(e.confidence, c.minConfidence);
        EXPECT_LE(e.confidence, std::min(e.gridConfidence, e.octaveConfidence) + 1e-12);
    }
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
        if (c.gives) {
            EXPECT_NEAR(bpm, c.bpm, 1e-9);
        }
    }
}

} // namespace
