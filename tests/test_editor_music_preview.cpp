// Slices of the music heard while scrubbing: exactly the file's frames from
// the place asked, faded at the ends, then silence; a new slice cuts the one
// playing; the music's own stream keeps its place throughout. Played through
// the pulled output, block by block, as a device would take them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MusicPreview.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

double s_now = 10.0;
double ManualClock() { return s_now; }

int16_t Left(int64_t frame) { return static_cast<int16_t>(frame % 20000 - 10000); }

// Two seconds where every frame tells its number.
std::string CountingWav()
{
    std::vector<unsigned char> bytes = omztest::MakeSilentWav(2.0);
    for (int64_t f = 0; f < 2 * kRate; ++f)
        for (int c = 0; c < 2; ++c) {
            const int16_t s = c == 0 ? Left(f) : static_cast<int16_t>(-Left(f));
            bytes[size_t(44 + f * 4 + c * 2)] = static_cast<unsigned char>(s & 0xFF);
            bytes[size_t(44 + f * 4 + c * 2 + 1)] = static_cast<unsigned char>((s >> 8) & 0xFF);
        }
    const std::string path = omztest::ScratchPath("counting.wav");
    omztest::WriteFile(path, bytes);
    return path;
}

// The left channel of the next frames the output plays.
std::vector<int> Pull(int frames)
{
    std::vector<int> left;
    std::vector<int16_t> block(size_t(kBlock) * 2);
    while (static_cast<int>(left.size()) < frames) {
        OMZ_Audio::Mix(block.data(), kBlock);
        s_now += double(kBlock) / kRate;
        for (int i = 0; i < kBlock; ++i)
            left.push_back(block[size_t(i) * 2]);
    }
    left.resize(size_t(frames));
    return left;
}

class MusicPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OMZ_Audio::UsePulledOutput(kBlock);
        OMZ_Audio::SetClock(ManualClock);
        ASSERT_TRUE(OMZ_Audio::Init());
        ASSERT_TRUE(OMZ_Audio::Start());
    }
};

} // namespace

TEST_F(MusicPreviewTest, PlaysTheFramesAskedForThenStops)
{
    const std::string path = CountingWav();
    MusicPreview preview;
    preview.Play(path, 1.0, 0.07);
    preview.Flush();
    const std::vector<int> heard = Pull(kRate / 5);
    const int slice = 3087, fade = kRate * 3 / 1000;
    for (int i = 0; i < kRate / 5; ++i) {
        if (i >= slice) {
            ASSERT_EQ(heard[size_t(i)], 0) << "frame " << i << " after the slice";
        } else if (i >= fade && i < slice - fade) {
            ASSERT_EQ(heard[size_t(i)], Left(kRate + i)) << "frame " << i;
        } else {
            const double gain = double(i < fade ? i : slice - 1 - i) / fade;
            ASSERT_EQ(heard[size_t(i)], std::lround(Left(kRate + i) * gain)) << "fade, frame " << i;
        }
    }
    EXPECT_EQ(preview.Played(), 1);
}

TEST_F(MusicPreviewTest, ANewSliceCutsTheOnePlayingAndTheMusicKeepsItsPlace)
{
    const std::string path = CountingWav();
    std::string error;
    OMZ_AudioStream* music = OMZ_AudioStream::OpenFile(path, error);
    ASSERT_NE(music, nullptr) << error;
    music->SetPosition(OMZ_AudioStream::SecondsToBytes(0.5));
    const uint64_t before = music->GetPosition();

    MusicPreview preview;
    preview.Play(path, 1.0, 0.15);
    preview.Flush();
    Pull(1000);
    preview.Play(path, 0.25, 0.15);
    preview.Flush();
    const std::vector<int> heard = Pull(2000);
    for (int i = 200; i < 2000; ++i)
        ASSERT_EQ(heard[size_t(i)], Left(kRate / 4 + i)) << "frame " << i;
    EXPECT_EQ(music->GetPosition(), before);
    EXPECT_FALSE(music->IsPlaying());
    delete music;
}
