// The playback clock: real time from a time anchor whatever the frames cost,
// the loop range, seeking and pausing, and the music kept on the beat even
// when the output takes its sound late. Time is stepped by hand; the audio
// output is a pulled one that the tests feed block by block, as a device's
// callback would.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlaybackClock.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"

namespace {

const int kBlock = 1024;
double s_now = 0.0;
double ManualClock() { return s_now; }

const bool kPulled = (OMZ_Audio::UsePulledOutput(kBlock), OMZ_Audio::SetClock(ManualClock), true);

// What a device does between two frames: takes seconds of sound.
void Pull(double seconds)
{
    static std::vector<int16_t> buffer(kBlock * 2);
    for (int frames = int(std::lround(seconds * 44100.0)); frames > 0; frames -= kBlock) {
        s_now += std::min(frames, kBlock) / 44100.0;
        OMZ_Audio::Mix(buffer.data(), std::min(frames, kBlock));
    }
}

std::string SilentWav(const std::string& name, double seconds)
{
    const std::string path = omztest::ScratchPath(name);
    omztest::WriteFile(path, omztest::MakeSilentWav(seconds));
    return path;
}

// A demo without music at 120 beats a minute: two beats a second.
class ClockWithoutMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 1000.0;
        m_demo.GetMusic()->GetBpmProp()->SetDefaultValue(120.0f);
    }
    COmzDemo m_demo;
    PlaybackClock m_clock{&m_demo, ManualClock};
};

} // namespace

TEST_F(ClockWithoutMusic, BeatsFollowTheTimeSourceWithoutDriftWhateverTheFramesCost)
{
    EXPECT_FALSE(m_clock.FollowsMusic());
    m_clock.Seek(3.0f);
    m_clock.Play();
    // Ten thousand frames of uneven length: 1 ms to 67 ms.
    double elapsed = 0.0;
    for (int i = 0; i < 10000; ++i) {
        const double step = 0.001 * (1 + (i * 37) % 67);
        s_now += step;
        elapsed += step;
        m_clock.Update();
    }
    EXPECT_NEAR(m_clock.Beat(), 3.0 + 2.0 * elapsed, 1e-3);
    EXPECT_EQ(m_clock.Update(), m_clock.Beat()) << "no time passed";
}

TEST_F(ClockWithoutMusic, PausedTheBeatStaysExactlyWherePauseOrSeekPutIt)
{
    m_clock.Play();
    s_now += 1.25;
    m_clock.Pause();
    EXPECT_FLOAT_EQ(m_clock.Beat(), 2.5f);
    s_now += 10.0;
    EXPECT_FLOAT_EQ(m_clock.Update(), 2.5f);
    for (const float beat : {80.0f, 33.3f, 1.1f}) {
        m_clock.Seek(beat);
        EXPECT_EQ(m_clock.Update(), beat);
    }
    m_clock.Seek(-4.0f);
    EXPECT_EQ(m_clock.Beat(), 0.0f);
    m_clock.Seek(std::nanf(""));
    EXPECT_EQ(m_clock.Beat(), 0.0f);
    m_clock.Seek(10.0f);
    m_clock.Play(); // resumes from there
    s_now += 0.5;
    EXPECT_FLOAT_EQ(m_clock.Update(), 11.0f);
}

TEST_F(ClockWithoutMusic, TheBeatHeardIsTheClocksBeat)
{
    m_clock.Seek(3.5f);
    m_clock.Play();
    s_now += 1.0;
    m_clock.Update();
    EXPECT_EQ(m_clock.HeardBeat(), double(m_clock.Beat()));
}

TEST_F(ClockWithoutMusic, SeekWhilePlayingGoesOnFromTheNewBeat)
{
    m_clock.Play();
    s_now += 2.0;
    m_clock.Update();
    m_clock.Seek(40.0f);
    EXPECT_TRUE(m_clock.IsPlaying());
    s_now += 0.25;
    EXPECT_FLOAT_EQ(m_clock.Update(), 40.5f);
}

TEST_F(ClockWithoutMusic, TheLoopWrapsAtItsOutPointKeepingTheTimePastIt)
{
    m_clock.SetLoop(true, 8.0f, 4.0f); // swapped: 4 to 8
    EXPECT_EQ(m_clock.LoopIn(), 4.0f);
    EXPECT_EQ(m_clock.LoopOut(), 8.0f);
    m_clock.Seek(7.0f);
    m_clock.Play();
    s_now += 0.75; // 1.5 beats: 0.5 past the out point
    EXPECT_FLOAT_EQ(m_clock.Update(), 4.5f);
    // Many laps in frames of 30 ms: always inside, and in step with time.
    double elapsed = 0.0;
    for (int i = 0; i < 2000; ++i) {
        s_now += 0.03;
        elapsed += 0.03;
        const float beat = m_clock.Update();
        ASSERT_GE(beat, 4.0f);
        ASSERT_LE(beat, 8.0f); // 7.9999999 rounds to 8 as a float
    }
    EXPECT_NEAR(m_clock.Beat(), 4.0 + std::fmod(0.5 + 2.0 * elapsed, 4.0), 1e-3);
    // A frame longer than the loop still lands where time says.
    m_clock.Seek(5.0f);
    s_now += 5.25; // 10.5 beats: past 8 by 7.5, that is one lap and 3.5
    EXPECT_FLOAT_EQ(m_clock.Update(), 7.5f);
}

TEST_F(ClockWithoutMusic, PlayingFromAfterTheLoopGoesOnAndAnOffLoopNeverWraps)
{
    m_clock.SetLoop(true, 0.0f, 4.0f);
    m_clock.Seek(10.0f);
    m_clock.Play();
    s_now += 1.0;
    EXPECT_FLOAT_EQ(m_clock.Update(), 12.0f);
    m_clock.SetLoop(false, 0.0f, 16.0f);
    m_clock.Seek(15.0f);
    s_now += 1.0;
    EXPECT_FLOAT_EQ(m_clock.Update(), 17.0f);
}

TEST_F(ClockWithoutMusic, ANewTempoCountsOnFromTheBeatReached)
{
    m_clock.Play();
    s_now += 1.0;
    EXPECT_FLOAT_EQ(m_clock.Update(), 2.0f);
    m_demo.GetMusic()->GetBpmProp()->SetDefaultValue(60.0f);
    s_now += 1.0;
    EXPECT_FLOAT_EQ(m_clock.Update(), 3.0f);
}

// The music plays through an output that takes its sound block by block.
class ClockWithMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 500.0;
        m_demo.GetMusic()->GetBpmProp()->SetDefaultValue(120.0f);
        m_demo.GetMusic()->GetFilenameProp()->SetValue(SilentWav("twenty.wav", 20.0));
        m_demo.GetMusic()->Update();
        ASSERT_TRUE(OMZ_Audio::HasOutput());
        ASSERT_TRUE(m_clock.FollowsMusic());
    }
    double Music() { return m_demo.BassGetTime(); }
    COmzDemo m_demo;
    PlaybackClock m_clock{&m_demo};
};

TEST_F(ClockWithMusic, TheMusicStartsStopsAndMovesWithTheClock)
{
    EXPECT_FLOAT_EQ(m_clock.MusicEndBeat(), 40.0f);
    m_clock.Seek(6.0f);
    EXPECT_NEAR(Music(), 6.0, 1e-4);
    m_clock.Play();
    EXPECT_TRUE(m_demo.GetMusic()->GetStream()->IsPlaying());
    for (int i = 0; i < 100; ++i) {
        Pull(0.02);
        m_clock.Update();
    }
    EXPECT_NEAR(m_clock.Beat(), 10.0, 1e-3);
    // The output's block of latency at most behind, never moved back.
    EXPECT_NEAR(Music(), 10.0 - 2.0 * kBlock / 44100.0, 2.0 * kBlock / 44100.0);
    m_clock.Pause();
    EXPECT_FALSE(m_demo.GetMusic()->GetStream()->IsPlaying());
}

// A take of record mode samples the beat heard: the music, behind the beat
// by the output's buffered frames; paused, where the beat was put.
TEST_F(ClockWithMusic, TheBeatHeardLagsTheClockByTheOutputsLatency)
{
    m_clock.Seek(6.0f);
    EXPECT_NEAR(m_clock.HeardBeat(), 6.0, 1e-4);
    m_clock.Play();
    for (int i = 0; i < 100; ++i) {
        Pull(0.02);
        m_clock.Update();
    }
    const double latencyBeats = 2.0 * kBlock / 44100.0; // at 120 BPM
    EXPECT_NEAR(m_clock.Beat(), 10.0, 1e-3);
    EXPECT_LT(m_clock.HeardBeat(), m_clock.Beat() - 0.5 * latencyBeats);
    EXPECT_GT(m_clock.HeardBeat(), m_clock.Beat() - 2.5 * latencyBeats);
    EXPECT_EQ(m_clock.HeardBeat(), Music());
}

// Beat 0 lies "Music offset" seconds into the file: the music is placed
// and kept there, and its end comes that much earlier.
TEST_F(ClockWithMusic, TheMusicIsKeptOnTheBeatFromItsOffset)
{
    m_demo.GetMusic()->GetOffsetProp()->SetDefaultValue(2.5f);
    EXPECT_FLOAT_EQ(m_clock.MusicEndBeat(), 35.0f);
    m_clock.Seek(4.0f);
    EXPECT_NEAR(OMZ_AudioStream::BytesToSeconds(m_demo.GetMusic()->GetStream()->GetPosition()), 4.5, 1e-4);
    m_clock.Play();
    for (int i = 0; i < 100; ++i) {
        Pull(0.02);
        m_clock.Update();
    }
    EXPECT_NEAR(m_clock.Beat(), 8.0, 1e-3);
    EXPECT_NEAR(Music(), 8.0, 4.0 * kBlock / 44100.0);
    m_demo.GetMusic()->GetOffsetProp()->SetDefaultValue(0.0f);
}

TEST_F(ClockWithMusic, AnOutputThatTakesItsSoundLateHoldsNeitherTheBeatNorTheMusicBack)
{
    m_clock.Play();
    // The device stalls for half a second: its music stands still.
    Pull(1.0);
    m_clock.Update();
    s_now += 0.5;
    EXPECT_FLOAT_EQ(m_clock.Update(), 3.0f);
    EXPECT_NEAR(Music(), 3.0, 1e-3) << "moved back to the beat";
    // A device a little slow (a block every 24 ms instead of 23.2): the
    // beat keeps real time; the music never strays further than the slack.
    double elapsed = 0.0;
    for (int i = 0; i < 600; ++i) {
        OMZ_Audio::Mix(std::vector<int16_t>(kBlock * 2).data(), kBlock);
        s_now += 0.024;
        elapsed += 0.024;
        m_clock.Update();
        ASSERT_LE(std::fabs(Music() - m_clock.Beat()) / 2.0, PlaybackClock::MusicSlackSeconds() + 0.03);
    }
    EXPECT_NEAR(m_clock.Beat(), 3.0 + 2.0 * elapsed, 1e-3);
}

TEST_F(ClockWithMusic, AMusicReopenedWhilePlayingJoinsTheBeatAndTheEndLetsTheBeatRunOn)
{
    m_clock.SetDemo(&m_demo); // the same demo: nothing happens
    m_clock.Seek(30.0f);
    m_clock.Play();
    Pull(0.5);
    m_clock.Update();
    m_demo.GetMusic()->GetFilenameProp()->SetValue(SilentWav("other.wav", 20.0));
    m_demo.GetMusic()->Update(); // a new stream, stopped at 0
    Pull(0.5);
    EXPECT_FLOAT_EQ(m_clock.Update(), 32.0f);
    EXPECT_TRUE(m_demo.GetMusic()->GetStream()->IsPlaying());
    EXPECT_NEAR(Music(), 32.0, 1e-3);
    // Past the music's end (beat 40) the beat runs on; the music stays at
    // its end.
    for (int i = 0; i < 300; ++i) {
        Pull(0.02);
        m_clock.Update();
    }
    EXPECT_NEAR(m_clock.Beat(), 44.0, 1e-3);
    EXPECT_FALSE(m_demo.GetMusic()->GetStream()->IsPlaying());
    EXPECT_NEAR(Music(), 40.0, 1e-3);
    // Seeking back into it plays it again.
    m_clock.Seek(10.0f);
    EXPECT_TRUE(m_demo.GetMusic()->GetStream()->IsPlaying());
}

TEST_F(ClockWithMusic, AnotherDemoTakesOverTheBeatAndWhetherItPlays)
{
    m_clock.Seek(4.0f);
    m_clock.Play();
    COmzDemo next;
    next.GetMusic()->GetBpmProp()->SetDefaultValue(120.0f);
    next.GetMusic()->GetFilenameProp()->SetValue(SilentWav("next.wav", 20.0));
    next.GetMusic()->Update();
    m_clock.SetDemo(&next);
    EXPECT_TRUE(next.GetMusic()->GetStream()->IsPlaying());
    EXPECT_NEAR(next.BassGetTime(), 4.0, 1e-3);
    Pull(0.5);
    EXPECT_FLOAT_EQ(m_clock.Update(), 5.0f);
    m_clock.SetDemo(&m_demo);
}
