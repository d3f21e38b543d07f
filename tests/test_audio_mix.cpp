// The mixing pass and positions on an output, driven block by block through
// the pulled output with a hand-stepped clock, as a device callback would.
#include "platform/AudioDecode.h"
#include "platform/AudioFeed.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr double kFrame = 1.0 / 44100;

double s_now = 0.0;
double ManualClock() { return s_now; }

// Frame i holds (i, -i) so every mixed sample tells where it came from.
OMZ_AudioPcm Counting(int frames)
{
    OMZ_AudioPcm pcm;
    for (int i = 0; i < frames; ++i) {
        pcm.samples.push_back(static_cast<int16_t>(i));
        pcm.samples.push_back(static_cast<int16_t>(-i));
    }
    return pcm;
}

OMZ_AudioPcm Constant(int frames, int16_t value)
{
    OMZ_AudioPcm pcm;
    pcm.samples.assign(static_cast<size_t>(frames) * 2, value);
    return pcm;
}

std::vector<int16_t> Pull(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    OMZ_Audio::Mix(out.data(), frames);
    return out;
}

uint64_t FramePosition(OMZ_AudioStream& stream) { return stream.GetPosition() / 4; }

// A decoder of `length` frames whose frame f holds (f % 30000, -(f % 30000)).
// While the gate is shut its reads wait, as a slow decode would.
class CountingDecoder : public OMZ_AudioDecoder {
public:
    CountingDecoder(int64_t length, std::atomic<bool>* gate) : m_length(length), m_gate(gate) {}
    int64_t ClaimedLength() const override { return m_length; }
    bool Truncated() const override { return false; }
    bool Seek(int64_t frame) override
    {
        m_next = frame;
        return true;
    }
    int Read(int16_t* out, int frames) override
    {
        while (m_gate && !m_gate->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int n = 0;
        for (; n < frames && m_next < m_length; ++n, ++m_next) {
            out[2 * n] = static_cast<int16_t>(m_next % 30000);
            out[2 * n + 1] = static_cast<int16_t>(-(m_next % 30000));
        }
        return n;
    }

private:
    int64_t m_length;
    std::atomic<bool>* m_gate;
    int64_t m_next = 0;
};

std::unique_ptr<OMZ_AudioDecoder> Decoder(int64_t length, std::atomic<bool>* gate = nullptr)
{
    return std::unique_ptr<OMZ_AudioDecoder>(new CountingDecoder(length, gate));
}

// Waits (boundedly) until the decoder thread has `frames` ready.
bool WaitReady(OMZ_AudioStream& stream, int64_t frames)
{
    for (int i = 0; i < 5000 && stream.ReadyAhead() < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return stream.ReadyAhead() >= frames;
}

std::vector<int16_t> CountFrom(int64_t frame, int frames)
{
    std::vector<int16_t> out;
    for (int64_t f = frame; f < frame + frames; ++f) {
        out.push_back(static_cast<int16_t>(f % 30000));
        out.push_back(static_cast<int16_t>(-(f % 30000)));
    }
    return out;
}

class PulledOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OMZ_Audio::UsePulledOutput(kBlock);
        OMZ_Audio::SetClock(ManualClock);
        ASSERT_TRUE(OMZ_Audio::Init());
        ASSERT_TRUE(OMZ_Audio::Start());
    }
    void SetUp() override { s_now = 50.0; }
};

} // namespace

TEST_F(PulledOutput, InitialisesOnce)
{
    EXPECT_TRUE(OMZ_Audio::HasOutput());
    EXPECT_TRUE(OMZ_Audio::Init());
    EXPECT_EQ(OMZ_Audio::LatencyFrames(), kBlock);
    OMZ_Audio::UsePulledOutput(999); // too late: changes nothing
    EXPECT_EQ(OMZ_Audio::LatencyFrames(), kBlock);
}

TEST_F(PulledOutput, SilenceWithoutPlayingStreams)
{
    OMZ_AudioStream stream(Counting(1000));
    for (int16_t s : Pull(100))
        EXPECT_EQ(s, 0);
    EXPECT_EQ(FramePosition(stream), 0u);
}

TEST_F(PulledOutput, HandsOverTheTrackFrameByFrame)
{
    OMZ_AudioStream stream(Counting(1000));
    stream.Play();
    const std::vector<int16_t> first = Pull(kBlock);
    const std::vector<int16_t> second = Pull(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        EXPECT_EQ(first[2 * i], i);
        EXPECT_EQ(first[2 * i + 1], -i);
        EXPECT_EQ(second[2 * i], kBlock + i);
    }
}

TEST_F(PulledOutput, StreamsAddAndSaturate)
{
    OMZ_AudioStream a(Constant(10, 30000)), b(Constant(10, 30000)), c(Constant(10, -100));
    a.Play();
    b.Play();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{32767, 32767}));
    c.Play();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{32767, 32767}));
    a.Stop();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{29900, 29900}));

    OMZ_AudioStream d(Constant(10, -30000)), e(Constant(10, -30000));
    b.Stop();
    c.Stop();
    d.Play();
    e.Play();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{-32768, -32768}));
}

// Frames handed less the latency, smoothed by the clock, never past what was
// handed, never backwards.
TEST_F(PulledOutput, PositionFollowsTheHandedFramesLessLatency)
{
    OMZ_AudioStream stream(Counting(30000));
    stream.Play();
    s_now += 1.0; // no callback yet: nothing heard
    EXPECT_EQ(FramePosition(stream), 0u);

    Pull(kBlock); // the device now holds frames 0..255 and starts on frame 0
    EXPECT_EQ(FramePosition(stream), 0u);
    s_now += 100 * kFrame;
    EXPECT_EQ(FramePosition(stream), 100u);
    s_now += 1.0; // a late callback: wait at what was handed
    EXPECT_EQ(FramePosition(stream), uint64_t(kBlock));

    Pull(kBlock);
    EXPECT_EQ(FramePosition(stream), uint64_t(kBlock));
    s_now += 10 * kFrame;
    EXPECT_EQ(FramePosition(stream), uint64_t(kBlock + 10));
    Pull(kBlock); // an early callback: the anchor jumps ahead, as heard
    EXPECT_EQ(FramePosition(stream), uint64_t(2 * kBlock));
}

TEST_F(PulledOutput, NeverGoesBackAfterAnEarlyAnchor)
{
    OMZ_AudioStream stream(Counting(30000));
    stream.Play();
    Pull(kBlock);
    s_now += 200 * kFrame;
    EXPECT_EQ(FramePosition(stream), 200u);
    // A clock that lags the callback would anchor behind what was reported.
    s_now -= 150 * kFrame;
    Pull(kBlock);
    EXPECT_EQ(FramePosition(stream), 256u);
    s_now -= 100 * kFrame;
    EXPECT_EQ(FramePosition(stream), 256u);
}

TEST_F(PulledOutput, StopResumesFromTheFrameHeard)
{
    OMZ_AudioStream stream(Counting(30000));
    stream.Play();
    Pull(kBlock);
    s_now += 40 * kFrame;
    stream.Stop();
    EXPECT_EQ(FramePosition(stream), 40u);
    EXPECT_FALSE(stream.IsPlaying());
    for (int16_t s : Pull(kBlock))
        EXPECT_EQ(s, 0);
    stream.Play();
    const std::vector<int16_t> resumed = Pull(4);
    EXPECT_EQ(resumed, (std::vector<int16_t>{40, -40, 41, -41, 42, -42, 43, -43}));
}

TEST_F(PulledOutput, SeekIsExactToTheFrame)
{
    OMZ_AudioStream stream(Counting(30000));
    stream.Play();
    Pull(kBlock);
    stream.SetPosition(1000 * 4 + 3);
    EXPECT_EQ(FramePosition(stream), 1000u);
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{1000, -1000, 1001, -1001}));
    EXPECT_EQ(FramePosition(stream), 1000u);
    s_now += 2 * kFrame;
    EXPECT_EQ(FramePosition(stream), 1002u);
}

TEST_F(PulledOutput, EndsWithSilenceAndHoldsTheLastPosition)
{
    OMZ_AudioStream stream(Counting(300));
    stream.Play();
    const std::vector<int16_t> out = Pull(512);
    EXPECT_EQ(out[2 * 299], 299);
    for (size_t i = 2 * 300; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0);
    s_now += 1.0;
    EXPECT_EQ(FramePosition(stream), 300u);
    EXPECT_FALSE(stream.IsPlaying());
}

// At its end the stream stops: the position holds the end, a seek moves it
// without sound, and Play plays from there.
TEST_F(PulledOutput, AfterTheEndASeekWaitsForPlay)
{
    OMZ_AudioStream stream(Counting(300));
    stream.Play();
    Pull(512);
    s_now += 1.0;
    EXPECT_EQ(FramePosition(stream), 300u);
    stream.SetPosition(100 * 4);
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{0, 0, 0, 0}));
    s_now += 1.0;
    EXPECT_EQ(FramePosition(stream), 100u);
    EXPECT_FALSE(stream.IsPlaying());
    stream.Play();
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{100, -100, 101, -101}));

    // Play at the end plays nothing and stays there.
    stream.SetPosition(300 * 4);
    Pull(kBlock);
    s_now += 1.0;
    EXPECT_EQ(FramePosition(stream), 300u);
    EXPECT_FALSE(stream.IsPlaying());
    stream.Play();
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
    s_now += 1.0;
    EXPECT_EQ(FramePosition(stream), 300u);
    EXPECT_FALSE(stream.IsPlaying());
}

// A decoded stream holds a few seconds ahead, never the whole track, and
// plays every frame in place.
TEST_F(PulledOutput, DecodedStreamHoldsOnlyAFewSecondsAhead)
{
    const int64_t minute = 60 * 44100;
    OMZ_AudioStream stream(Decoder(minute));
    EXPECT_EQ(stream.GetLength(), uint64_t(minute) * 4);
    ASSERT_TRUE(WaitReady(stream, OMZ_AudioFeed::kAheadFrames));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stream.ReadyAhead(), OMZ_AudioFeed::kAheadFrames);
    EXPECT_EQ(stream.HeldFrames(), OMZ_AudioFeed::kAheadFrames);
    EXPECT_LT(stream.HeldFrames(), minute / 10);
    stream.Play();
    for (int64_t block = 0; block < 8; ++block)
        EXPECT_EQ(Pull(kBlock), CountFrom(block * kBlock, kBlock));
    // Far past the buffer: the decoder follows the seek, exactly.
    stream.SetPosition(uint64_t(40 * 44100 + 7) * 4);
    ASSERT_TRUE(WaitReady(stream, kBlock));
    EXPECT_EQ(Pull(kBlock), CountFrom(40 * 44100 + 7, kBlock));
    stream.SetPosition(5 * 4); // back
    ASSERT_TRUE(WaitReady(stream, kBlock));
    EXPECT_EQ(Pull(3), CountFrom(5, 3));
}

// While the decoder is late the position runs on in silence, and the sound
// joins at the frame the position has reached.
TEST_F(PulledOutput, SoundJoinsAtTheRightFrameWhenTheDecoderIsLate)
{
    std::atomic<bool> gate{false};
    OMZ_AudioStream stream(Decoder(44100 * 10, &gate));
    stream.Play();
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(Pull(kBlock), std::vector<int16_t>(kBlock * 2, 0));
        s_now += kBlock * kFrame;
    }
    EXPECT_EQ(FramePosition(stream), uint64_t(3 * kBlock));
    gate = true;
    ASSERT_TRUE(WaitReady(stream, kBlock));
    EXPECT_EQ(Pull(4), CountFrom(3 * kBlock, 4));
}

// The length the file claims holds until the decoder finds the real end.
TEST_F(PulledOutput, TheRealEndReplacesTheClaimedLength)
{
    class ShortDecoder : public CountingDecoder {
    public:
        ShortDecoder() : CountingDecoder(1000, nullptr) {}
        int64_t ClaimedLength() const override { return 44100 * 100; }
    };
    OMZ_AudioStream stream(std::unique_ptr<OMZ_AudioDecoder>(new ShortDecoder()));
    for (int i = 0; i < 5000 && stream.GetLength() != 1000 * 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(stream.GetLength(), 1000u * 4);
    stream.SetPosition(5000 * 4);
    EXPECT_EQ(FramePosition(stream), 1000u);
}

// A claim that is only an estimate is counted once playback has a second
// decoded ahead, long before the decoder reaches the end; the length waits
// for the count.
TEST_F(PulledOutput, AnEstimatedLengthIsCountedAfterAHeadStart)
{
    class EstimatingDecoder : public CountingDecoder {
    public:
        explicit EstimatingDecoder(std::atomic<int64_t>* decodedAtCount)
            : CountingDecoder(44100 * 10, nullptr), m_at(decodedAtCount)
        {
        }
        int64_t ClaimedLength() const override { return m_counted ? 44100 * 10 : 44100 * 12; }
        bool ClaimIsEstimate() const override { return !m_counted; }
        int Read(int16_t* out, int frames) override
        {
            const int n = CountingDecoder::Read(out, frames);
            m_decoded += n;
            return n;
        }
        void CountLength(const std::atomic<bool>& cancel) override
        {
            m_at->store(m_decoded);
            m_counted = !cancel.load();
        }

    private:
        std::atomic<int64_t>* m_at;
        int64_t m_decoded = 0;
        bool m_counted = false;
    };
    std::atomic<int64_t> decodedAtCount(-1);
    OMZ_AudioStream stream(std::unique_ptr<OMZ_AudioDecoder>(new EstimatingDecoder(&decodedAtCount)));
    EXPECT_EQ(stream.GetLength(), 44100u * 10 * 4);
    EXPECT_GE(decodedAtCount.load(), 44100);
    EXPECT_LT(decodedAtCount.load(), 44100 * 10); // not at the end
}

TEST_F(PulledOutput, BlocksLargerThanTheMixScratch)
{
    OMZ_AudioStream stream(Counting(12000));
    stream.Play();
    const std::vector<int16_t> out = Pull(10000);
    for (int i = 0; i < 10000; i += 997)
        EXPECT_EQ(out[2 * i], static_cast<int16_t>(i));
}

TEST_F(PulledOutput, DestroyedStreamsLeaveTheMix)
{
    {
        OMZ_AudioStream stream(Constant(1000, 5));
        stream.Play();
        EXPECT_EQ(Pull(1), (std::vector<int16_t>{5, 5}));
    }
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
}

TEST_F(PulledOutput, BadArgumentsDoNothing)
{
    OMZ_Audio::Mix(nullptr, 100);
    int16_t sample[2] = {7, 7};
    OMZ_Audio::Mix(sample, 0);
    OMZ_Audio::Mix(sample, -5);
    EXPECT_EQ(sample[0], 7);
}
