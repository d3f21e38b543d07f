// The beat a take samples: the music as heard, behind the clock by the
// audio output's buffered frames; the clock's beat without music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HeardBeat.h"
#include "PlaybackClock.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioOutput.h"
#include "support/TestFiles.h"

namespace {

// A tenth of a second of latency: a fifth of a beat at 120 BPM.
const int kBlock = 4410;
double s_now = 100.0;
double ManualClock() { return s_now; }

const bool kPulled = (OMZ_Audio::UsePulledOutput(kBlock), OMZ_Audio::SetClock(ManualClock), true);

void Pull(double seconds)
{
    static std::vector<int16_t> buffer(kBlock * 2);
    for (int frames = int(std::lround(seconds * 44100.0)); frames > 0; frames -= kBlock) {
        s_now += std::min(frames, kBlock) / 44100.0;
        OMZ_Audio::Mix(buffer.data(), std::min(frames, kBlock));
    }
}

} // namespace

TEST(HeardBeat, TheMusicHeardLagsTheClockByTheOutputsLatency)
{
    ASSERT_TRUE(kPulled);
    COmzDemo demo;
    demo.GetMusic()->GetBpmProp()->SetDefaultValue(120.0f);
    const std::string wav = omztest::ScratchPath("heard.wav");
    omztest::WriteFile(wav, omztest::MakeSilentWav(20.0));
    demo.GetMusic()->GetFilenameProp()->SetValue(wav);
    demo.GetMusic()->Update();
    PlaybackClock clock(&demo);
    ASSERT_TRUE(clock.FollowsMusic());
    clock.Seek(4.0f);
    EXPECT_NEAR(HeardBeat(clock, demo), 4.0, 1e-4); // paused: where it was put
    clock.Play();
    for (int i = 0; i < 40; ++i) {
        Pull(0.05);
        clock.Update();
    }
    const double latencyBeats = 2.0 * kBlock / 44100.0;
    EXPECT_NEAR(clock.Beat(), 8.0, 1e-3);
    const double heard = HeardBeat(clock, demo);
    EXPECT_LT(heard, clock.Beat() - 0.5 * latencyBeats);
    EXPECT_GT(heard, clock.Beat() - 2.5 * latencyBeats);
}

TEST(HeardBeat, WithoutMusicTheClocksBeat)
{
    COmzDemo demo;
    PlaybackClock clock(&demo, ManualClock);
    clock.Seek(3.5f);
    clock.Play();
    s_now += 1.0;
    clock.Update();
    EXPECT_EQ(HeardBeat(clock, demo), double(clock.Beat()));
}
