// Where music ends, against independent decoders: a tracker module where
// openmpt123 stops rendering it with no fade (play.at_end=stop), an MP3 where
// libsndfile's decoding ends (without the encoder's delay and padding when the
// file tells them). The length a stream reports is the length it plays.
#include "platform/AudioDecode.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"
#include "support/TrackerModule.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frames libsndfile decodes from the file, read to the end.
int64_t DecodedBySndfile(const std::string& path, int& rate)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    rate = info.samplerate;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    int64_t frames = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;)
        frames += got;
    sf_close(file);
    return frames;
}

bool RunTool(const std::string& command, const char* tool)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0)
        return true;
    ADD_FAILURE() << tool << " failed; it writes the reference file (scripts/install-deps installs it): " << command;
    return false;
}

// What the kernel makes of a file: the length its decoder counts, the frames
// a whole decode gives, the length a stream reports (counted while the stream
// decodes ahead, or found at the end). All three must agree, to the frame.
int64_t KernelLength(const std::string& path)
{
    std::string error;
    std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
    EXPECT_NE(decoder, nullptr) << error;
    if (!decoder)
        return -1;
    EXPECT_TRUE(decoder->Prepare(error)) << error;
    EXPECT_TRUE(decoder->ClaimIsEstimate());
    const int64_t estimate = decoder->ClaimedLength();
    const std::atomic<bool> cancelled(true), notCancelled(false);
    decoder->CountLength(cancelled); // a stream going away stops the count
    EXPECT_TRUE(decoder->ClaimIsEstimate());
    EXPECT_EQ(decoder->ClaimedLength(), estimate);
    decoder->CountLength(notCancelled);
    EXPECT_FALSE(decoder->ClaimIsEstimate());
    OMZ_AudioPcm pcm;
    EXPECT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    std::unique_ptr<OMZ_AudioStream> stream(OMZ_AudioStream::OpenFile(path, error));
    EXPECT_NE(stream, nullptr) << error;
    EXPECT_EQ(decoder->ClaimedLength(), pcm.Frames());
    if (stream) {
        EXPECT_EQ(stream->GetLength(), static_cast<uint64_t>(pcm.Frames()) * OMZ_AudioPcm::kBytesPerFrame);
    }
    return pcm.Frames();
}

} // namespace

// Tempo changes are where the library's duration estimate and its rendering
// part: at 151, 97, 33 and 255 BPM they differ by 546, -633, -2900 and 594
// frames over two patterns, which is what the kernel played before.
TEST(AudioEnds, ModulesEndWhereOpenmpt123StopsRendering)
{
    for (int tempo : {125, 151, 97, 33, 255}) {
        SCOPED_TRACE(tempo);
        const std::string path = omztest::ScratchPath("tempo" + std::to_string(tempo) + ".mod");
        omztest::WriteFile(path, omztest::MakeTrackerModule(2, tempo));
        ASSERT_TRUE(RunTool(
            "openmpt123 --quiet --force --render --samplerate 44100 --no-float --ctl play.at_end=stop '" + path + "'",
            "openmpt123"));
        int rate = 0;
        const int64_t reference = DecodedBySndfile(path + ".wav", rate);
        ASSERT_EQ(rate, 44100);
        ASSERT_GT(reference, 44100);
        EXPECT_NEAR(static_cast<double>(KernelLength(path)), static_cast<double>(reference), 1.0);
    }
}

// MP3s at 11025 Hz (resampled) and at 44100 Hz (passed through): written by
// sox, whose files tell no encoder delay, and by ffmpeg, whose files do (the
// decoder then trims it). The header's estimate, which the kernel used to
// report, ran 160 to 2100 output frames past the decoded end.
TEST(AudioEnds, Mp3sEndWhereLibsndfileEndsThem)
{
    for (int rate : {11025, 44100}) {
        const std::string r = std::to_string(rate);
        const std::string bySox = omztest::ScratchPath("sox" + r + ".mp3");
        const std::string byFfmpeg = omztest::ScratchPath("ffmpeg" + r + ".mp3");
        const std::string wav = omztest::ScratchPath("tone" + r + ".wav");
        ASSERT_TRUE(RunTool("sox -n -r " + r + " -c 1 '" + wav + "' synth 8.3 sine 440", "sox"));
        ASSERT_TRUE(RunTool("sox '" + wav + "' '" + bySox + "'", "sox"));
        ASSERT_TRUE(RunTool("ffmpeg -v error -y -i '" + wav + "' -c:a libmp3lame '" + byFfmpeg + "'", "ffmpeg"));
        for (const std::string& path : {bySox, byFfmpeg}) {
            SCOPED_TRACE(path);
            int fileRate = 0;
            const int64_t source = DecodedBySndfile(path, fileRate);
            ASSERT_EQ(fileRate, rate);
            const int64_t reference = source * OMZ_AudioPcm::kRate / rate;
            EXPECT_NEAR(static_cast<double>(KernelLength(path)), static_cast<double>(reference), 1.0);
        }
    }
}
