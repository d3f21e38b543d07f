// Decoding music files, byte and second conversions, and streams on the
// silent clock (this program never opens an audio device).
#include "platform/AudioDecode.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes interleaved 16-bit samples with libsndfile; false if the format is
// not available in this build of the library.
bool WriteSound(const std::string& path, int format, int rate, int channels, const std::vector<int16_t>& samples)
{
    // When writing, libsndfile takes rate, channels and format from this struct. Checking them
    // first turns an encoder missing from the library into a plain false.
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The sf_writef functions count frames, not single samples, so the sample count is divided by
    // the channels.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool ok;
    // The format value joins a container type and an encoding, so the container part is masked out
    // before comparing.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // This libsndfile distorts 16-bit integers written to MP3; floats encode cleanly.
        std::vector<float> floats(samples.begin(), samples.end());
        // Brings 16-bit values into the range from -1 to 1 that libsndfile expects of floats.
        for (float& f : floats)
            f /= 32768.0f;
        ok = sf_writef_float(file, floats.data(), frames) == frames;
    } else {
        ok = sf_writef_short(file, samples.data(), frames) == frames;
    }
    // Closing completes the header and flushes the data, so it must happen before a test reads the
    // file back.
    sf_close(file);
    return ok;
}

// Stereo ramp: left counts up, right counts down, frame by frame.
std::vector<int16_t> Ramp(int frames)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // Both sides must stay within 16 bits. The left one reaches 32767 after about 7500 frames;
        // the longest ramp used here, 5000 frames, ends at 14993. The different slopes make
        // swapped or mixed channels show up.
        samples.push_back(static_cast<int16_t>(i * 7 - 20000));
        samples.push_back(static_cast<int16_t>(20000 - i * 5));
    }
    return samples;
}

// A sine tone, loud enough to tell from silence after lossy coding.
std::vector<int16_t> Tone(int frames, int rate, int channels)
{
    // Each channel gets the same sample, so a level measured over interleaved data does not depend
    // on the channel.
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / rate)));
    return samples;
}

// Root mean square of the middle half, away from encoder start-up and padding.
double MiddleRms(const OMZ_AudioPcm& pcm)
{
    const size_t begin = pcm.samples.size() / 4, end = pcm.samples.size() * 3 / 4;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += double(pcm.samples[i]) * pcm.samples[i];
    // With no samples begin and end are both 0, and the result is 0 instead of a division by zero.
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// Output frames of a source of n frames at rate.
double OutputFrames(int64_t n, int rate) { return std::round(double(n) * 44100.0 / rate); }

// Largest distance from zero over both channels, 0 for no samples. The work is done in int because
// 32768, the size of -32768, does not fit in 16 bits.
int PeakOf(const OMZ_AudioPcm& pcm)
{
    int peak = 0;
    for (int16_t s : pcm.samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Low byte first, as WAV files need it: 0x1234 becomes 0x34, 0x12. Bits above the lowest 16 are
// dropped.
void Put16(std::vector<unsigned char>& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit PCM WAV written by hand, so headers can lie.
std::vector<unsigned char> MakeWav(int channels, uint32_t rate, const std::vector<int16_t>& samples,
                                   uint32_t claimedDataBytes)
{
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data header make 36, plus the data. For a claim of 0xFFFFFFF0 the unsigned sum wraps round
    // to 20.
    Put32(b, 36 + claimedDataBytes);
    for (char c : std::string("WAVEfmt "))
        b.push_back(c);
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second and then bytes per frame, both worked out from the 16-bit sample size. An
    // absurd rate simply wraps here, as the arithmetic is unsigned.
    Put32(b, rate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    for (char c : std::string("data"))
        b.push_back(c);
    // Writes the claimed size whatever the number of samples; the real samples follow, so the two
    // can disagree.
    Put32(b, claimedDataBytes);
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

// A four-channel ProTracker module: one pattern whose first row starts a
// looped square wave; 64 rows at speed 6 and 125 BPM last 7.68 seconds.
std::vector<unsigned char> MakeModule()
{
    std::vector<unsigned char> b(20, 0);
    std::memcpy(b.data(), "omz test", 8);
    // The format has 31 fixed sample slots of 30 bytes, and the unused ones must be present as
    // well: 20 + 31 * 30 + 2 + 128 = 1080 is the offset where a loader looks for "M.K.".
    for (int i = 0; i < 31; ++i) {
        std::vector<unsigned char> header(30, 0);
        if (i == 0) {
            header[22] = 0;
            // Module files store words high byte first, so bytes 22 and 23 hold 0 and 32. 32 words
            // are the 64 bytes of sample data added at the end.
            header[23] = 32; // length in words
            header[25] = 64; // volume
            header[29] = 32; // loop length in words
        }
        b.insert(b.end(), header.begin(), header.end());
    }
    b.push_back(1);   // song length
    b.push_back(127); // restart position
    // The order table has 128 entries whatever the song length. All are 0, and a song length of 1
    // plays the single pattern once.
    b.insert(b.end(), 128, 0);
    for (char c : std::string("M.K."))
        b.push_back(c);
    // 64 rows of 4 channels with 4 bytes per note, 1024 bytes; zeros mean no note.
    std::vector<unsigned char> pattern(64 * 4 * 4, 0);
    const int period = 428;
    // The period is split over two bytes: 428 is 0x1AC, so the first byte gets 0x01 and the second
    // 0xAC.
    pattern[0] = static_cast<unsigned char>(period >> 8);
    pattern[1] = static_cast<unsigned char>(period & 0xFF);
    pattern[2] = 1 << 4; // sample 1
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Module samples are signed bytes: 0x60 is 96 and 0xA0 is -96. 32 of each make one cycle of
    // the square wave, which the loop repeats.
    for (int i = 0; i < 64; ++i)
        b.push_back(i < 32 ? 0x60 : 0xA0);
    return b;
}

// The time seen by the streams, in seconds. ManualClock reads it, and tests advance it by hand, so
// nothing depends on how fast they run.
double s_now = 0.0;
double ManualClock() { return s_now; }

class SilentClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        OMZ_Audio::DisableDevice();
        OMZ_Audio::SetClock(ManualClock);
        // Each test starts again from the same time. A start other than 0 shows up a stream that
        // takes the clock reading itself for its position.
        s_now = 100.0;
    }
    // Takes the manual clock out again so that tests outside this fixture do not run on it. The
    // device stays disabled.
    void TearDown() override { OMZ_Audio::SetClock(nullptr); }
};

// Bytes in one second of output: 44100 frames of two 16-bit samples, 176400 in all.
const uint64_t kSecond = 44100 * 4;

} // namespace

TEST(AudioDecode, Wav16StereoAtOutputRateIsExact)
{
    const std::string path = omztest::ScratchPath("ramp.wav");
    const std::vector<int16_t> ramp = Ramp(5000);
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, ramp));
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    // Sample for sample: a file already in the output format must pass through without scaling,
    // dithering or resampling.
    EXPECT_EQ(pcm.samples, ramp);
    EXPECT_FALSE(pcm.truncated);
}

TEST(AudioDecode, FlacIsExact)
{
    const std::string path = omztest::ScratchPath("ramp.flac");
    const std::vector<int16_t> ramp = Ramp(3000);
    // FLAC is lossless, so the decoded samples can be compared exactly, as for WAV.
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, ramp));
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    EXPECT_EQ(pcm.samples, ramp);
}

TEST(AudioDecode, MonoIsPlayedOnBothSides)
{
    const std::string path = omztest::ScratchPath("mono.wav");
    // The two extremes are included because copying one side to both must not scale or clip them.
    const std::vector<int16_t> mono = {0, 100, -100, 32767, -32768};
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, mono));
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{0, 0, 100, 100, -100, -100, 32767, 32767, -32768, -32768}));
}

TEST(AudioDecode, MoreThanTwoChannelsKeepTheFrontPair)
{
    const std::string path = omztest::ScratchPath("quad.wav");
    const std::vector<int16_t> quad = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 4, quad));
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    // The input is two frames of four channels, 1 2 3 4 and 5 6 7 8. The third and fourth channels
    // are dropped, not mixed into the front pair.
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, 2, 5, 6}));
}

// Lossy or resampled formats: exactly round(n * 44100 / rate) output frames
// (one either way) and an audible tone.
TEST(AudioDecode, CompressedAndResampledFormats)
{
    struct Case {
        const char* name;
        int format;
        int rate;
    };
    // The first two cases are lossy at the output rate; the last two are lossless but must be
    // resampled, one up and one down.
    const Case cases[] = {
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
        {"tone22.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
        {"tone48.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = omztest::ScratchPath(c.name);
        // Half a second at any rate, so each case should give about 22050 output frames.
        const int frames = c.rate / 2;
        if (!WriteSound(path, c.format, c.rate, 2, Tone(frames, c.rate, 2))) {
            // Recorded as a failure, but the loop goes on, so one missing encoder does not hide
            // the results of the other formats.
            ADD_FAILURE() << "this libsndfile cannot write " << c.name;
            continue;
        }
        OMZ_AudioPcm pcm;
        std::string error;
        ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
        EXPECT_NEAR(static_cast<double>(pcm.Frames()), OutputFrames(frames, c.rate), 1.0);
        // A sine of amplitude 12000 has an RMS of 8485.
        EXPECT_NEAR(MiddleRms(pcm), 8485.0, 800.0);
    }
}

// Every rate from 8 to 96 kHz keeps its end: files written by sox (a mono
// sine of one second) and by libsndfile (stereo, an odd frame count).
TEST(AudioDecode, EveryRateKeepsItsLength)
{
    const int rates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    for (int rate : rates) {
        SCOPED_TRACE(rate);
        const std::string byLibrary = omztest::ScratchPath("rate" + std::to_string(rate) + ".wav");
        // The extra 7 frames keep the length from converting evenly: at 8000 Hz, 6007 frames
        // become 33113.59, rounded to 33114, so a resampler that drops its tail is noticed.
        const int frames = rate * 3 / 4 + 7;
        ASSERT_TRUE(WriteSound(byLibrary, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, Tone(frames, rate, 2)));
        const std::string bySox = omztest::ScratchPath("sox" + std::to_string(rate) + ".wav");
        // sox gets no input file and synthesises the tone itself. The path is quoted for the
        // shell, and messages are thrown away, so the exit status checked below is what tells of a
        // failure.
        const std::string command =
            "sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + bySox + "' synth 1 sine 440 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "sox is needed to write the test file";
        struct File {
            std::string path;
            int frames;
        };
        for (const File& file : {File{byLibrary, frames}, File{bySox, rate}}) {
            SCOPED_TRACE(file.path);
            OMZ_AudioPcm pcm;
            std::string error;
            ASSERT_TRUE(OMZ_AudioDecodeFile(file.path, pcm, error)) << error;
            EXPECT_NEAR(static_cast<double>(pcm.Frames()), OutputFrames(file.frames, rate), 1.0);
            // The tone is there to the end: the last tenth of a second is not silent.
            OMZ_AudioPcm tail;
            // 4410 frames are a tenth of a second at the output rate, times two samples each. This
            // needs at least that many decoded frames; the shortest file here gives about 33000.
            tail.samples.assign(pcm.samples.end() - 4410 * 2, pcm.samples.end());
            EXPECT_GT(PeakOf(tail), 4000);
        }
    }
}

// A seek lands exactly: decoding from any frame gives the frames a decode from
// the start gives there, resampled or not.
TEST(AudioDecode, SeeksGiveTheFramesOfAWholeDecode)
{
    for (int rate : {44100, 22050, 48000, 8000}) {
        SCOPED_TRACE(rate);
        const std::string path = omztest::ScratchPath("seek" + std::to_string(rate) + ".flac");
        ASSERT_TRUE(WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, Tone(rate, rate, 2)));
        OMZ_AudioPcm whole;
        std::string error;
        ASSERT_TRUE(OMZ_AudioDecodeFile(path, whole, error)) << error;
        // One decoder serves all the seeks below, so state left over from an earlier position
        // would show as wrong samples.
        std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
        ASSERT_NE(decoder, nullptr) << error;
        // The length is in output frames, after resampling, not in frames of the file.
        EXPECT_EQ(decoder->ClaimedLength(), whole.Frames());
        // The positions jump forwards and backwards, come close to the end and finish at the
        // start, so a seek after reading near the end is covered as well.
        for (int64_t frame : {int64_t(30000), int64_t(1), int64_t(12345), whole.Frames() - 100, int64_t(0)}) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(decoder->Seek(frame));
            std::vector<int16_t> got(200 * 2);
            const int n = decoder->Read(got.data(), 200);
            // Read counts frames and stops at the end: from 100 frames before it, a request for
            // 200 returns 100.
            ASSERT_EQ(n, static_cast<int>(std::min<int64_t>(200, whole.Frames() - frame)));
            got.resize(static_cast<size_t>(n) * 2);
            EXPECT_EQ(got, std::vector<int16_t>(whole.samples.begin() + frame * 2,
                                                whole.samples.begin() + (frame + n) * 2));
        }
    }
}

TEST(AudioDecode, TrackerModule)
{
    const std::string path = omztest::ScratchPath("square.mod");
    omztest::WriteFile(path, MakeModule());
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    // 64 rows of 6 ticks at 0.02 seconds each give 7.68 seconds. A tenth of a second either way is
    // allowed for how the renderer ends the song.
    EXPECT_NEAR(static_cast<double>(pcm.Frames()), 7.68 * 44100, 44100 * 0.1);
    EXPECT_GT(PeakOf(pcm), 1000);
    // The length known on opening is the length decoded.
    std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->ClaimedLength(), -1); // known once loaded
    ASSERT_TRUE(decoder->Prepare(error)) << error;
    EXPECT_TRUE(decoder->ClaimIsEstimate()); // until rendered once
    const std::atomic<bool> cancel(false);
    // The flag stays false, so the count runs to its end. It comes after Prepare, which loads the
    // module, and turns the estimated length into an exact one.
    decoder->CountLength(cancel);
    EXPECT_FALSE(decoder->ClaimIsEstimate());
    EXPECT_EQ(decoder->ClaimedLength(), pcm.Frames());
}

TEST(AudioDecode, ModuleUnderAnotherNameIsRecognised)
{
    // The name has no module ending, so the file has to be recognised by its contents.
    const std::string path = omztest::ScratchPath("square.dat");
    omztest::WriteFile(path, MakeModule());
    OMZ_AudioPcm pcm;
    std::string error;
    EXPECT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
}

TEST(AudioDecode, BadFilesFailWithAReason)
{
    std::vector<unsigned char> garbage(5000);
    // A fixed formula instead of random numbers, so that each run tests the same bytes.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>((i * 7919) >> 3);
    std::vector<unsigned char> truncatedModule = MakeModule();
    // 600 bytes end inside the sample headers, before the "M.K." mark at offset 1080.
    truncatedModule.resize(600);
    const std::vector<unsigned char> headerOnly = MakeWav(2, 44100, {}, 0);
    std::vector<unsigned char> cutHeader = headerOnly;
    // The fmt data occupies bytes 20 to 35, so a cut at 30 leaves it incomplete.
    cutHeader.resize(30);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // In the two rate cases the claimed 400 bytes match the 100 frames that follow, so the rate is
    // the one thing wrong with them.
    const Case cases[] = {
        {"empty.ogg", {}},
        {"garbage.ogg", garbage},
        {"garbage.mod", garbage},
        {"garbage.wav", garbage},
        {"cut.mod", truncatedModule},
        {"cut-header.wav", cutHeader},
        {"no-frames.wav", headerOnly},
        {"rate-zero.wav", MakeWav(2, 0, Ramp(100), 400)},
        {"rate-absurd.wav", MakeWav(2, 0x7FFFFFFF, Ramp(100), 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = omztest::ScratchPath(c.name);
        omztest::WriteFile(path, c.bytes);
        OMZ_AudioPcm pcm;
        // Filled beforehand, so that the last check proves a failed decode empties the result and
        // does not leave old samples behind.
        pcm.samples.assign(10, 1);
        std::string error;
        EXPECT_FALSE(OMZ_AudioDecodeFile(path, pcm, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(pcm.samples.empty());
    }
}

TEST(AudioDecode, MissingPathsFailWithAReason)
{
    // An empty path, a file that does not exist and a directory.
    for (const std::string& path : {std::string(), omztest::ScratchPath("absent.ogg"), omztest::ScratchDir()}) {
        SCOPED_TRACE(path);
        OMZ_AudioPcm pcm;
        std::string error;
        EXPECT_FALSE(OMZ_AudioDecodeFile(path, pcm, error));
        EXPECT_FALSE(error.empty());
    }
}

// A header claiming 4 GB of data holds 100 frames: we decode what is there
// and allocate nothing in proportion to the claim.
TEST(AudioDecode, AbsurdClaimedLengthDecodesWhatIsThere)
{
    const std::string path = omztest::ScratchPath("liar.wav");
    const std::vector<int16_t> ramp = Ramp(100);
    omztest::WriteFile(path, MakeWav(2, 44100, ramp, 0xFFFFFFF0u));
    OMZ_AudioPcm pcm;
    std::string error;
    ASSERT_TRUE(OMZ_AudioDecodeFile(path, pcm, error)) << error;
    EXPECT_EQ(pcm.samples, ramp);
    // Capacity counts samples: 200 are needed, and the limit leaves room for a growing vector but
    // not for a buffer sized by the claim.
    EXPECT_LT(pcm.samples.capacity(), 1000u);
}

TEST(AudioDecode, ModuleNames)
{
    EXPECT_TRUE(OMZ_AudioIsModuleName("a.mod"));
    // Letter case does not matter, and just the ending of the last path part counts: a dot in a
    // directory name, or a bare "mod" without a dot, does not make a module name.
    EXPECT_TRUE(OMZ_AudioIsModuleName("dir.x/b.XM"));
    EXPECT_TRUE(OMZ_AudioIsModuleName("c.It"));
    EXPECT_TRUE(OMZ_AudioIsModuleName("d.s3m"));
    EXPECT_FALSE(OMZ_AudioIsModuleName("e.ogg"));
    EXPECT_FALSE(OMZ_AudioIsModuleName("dir.mod/f"));
    EXPECT_FALSE(OMZ_AudioIsModuleName("mod"));
}

TEST(AudioStreamUnits, BytesAndSeconds)
{
    EXPECT_EQ(OMZ_AudioStream::BytesToSeconds(kSecond), 1.0);
    EXPECT_EQ(OMZ_AudioStream::BytesToSeconds(0), 0.0);
    EXPECT_EQ(OMZ_AudioStream::SecondsToBytes(2.0), 2 * kSecond);
    EXPECT_EQ(OMZ_AudioStream::SecondsToBytes(10.5 / 44100), 40u); // whole frames only
    EXPECT_EQ(OMZ_AudioStream::SecondsToBytes(-1.0), 0u);
    EXPECT_EQ(OMZ_AudioStream::SecondsToBytes(std::nan("")), 0u);
    // Values too large for the result must still give a usable position: neither 0 nor, for
    // infinity, one that cuts a frame in half.
    EXPECT_GT(OMZ_AudioStream::SecondsToBytes(1e300), 0u);
    EXPECT_EQ(OMZ_AudioStream::SecondsToBytes(std::numeric_limits<double>::infinity()) % 4, 0u);
}

TEST(AudioStreamFile, OpenFileReportsFailures)
{
    std::string error;
    EXPECT_EQ(OMZ_AudioStream::OpenFile(omztest::ScratchPath("none.flac"), error), nullptr);
    EXPECT_FALSE(error.empty());

    const std::string path = omztest::ScratchPath("open.wav");
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, Ramp(441)));
    std::unique_ptr<OMZ_AudioStream> stream(OMZ_AudioStream::OpenFile(path, error));
    ASSERT_NE(stream, nullptr);
    // 441 frames of 4 bytes: stream lengths are in bytes, decoder lengths in frames.
    EXPECT_EQ(stream->GetLength(), 441u * 4);
    EXPECT_EQ(stream->GetPcm().samples, Ramp(441));
}

TEST_F(SilentClock, PlaysInRealTimeFromPlay)
{
    // With the device disabled both calls report false, yet the stream below still plays by the
    // clock.
    EXPECT_FALSE(OMZ_Audio::Init());
    EXPECT_FALSE(OMZ_Audio::Start());
    OMZ_AudioStream stream(OMZ_AudioPcm{std::vector<int16_t>(2 * 44100 * 10), false});
    EXPECT_EQ(stream.GetPosition(), 0u);
    s_now += 3.0; // nothing moves before Play
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_FALSE(stream.IsPlaying());

    stream.Play();
    EXPECT_TRUE(stream.IsPlaying());
    s_now += 1.0;
    EXPECT_EQ(stream.GetPosition(), kSecond);
    s_now += 0.5;
    EXPECT_EQ(stream.GetPosition(), kSecond * 3 / 2);

    stream.Stop();
    // Time spent stopped must not count: the position holds at 1.5 seconds, and 0.25 seconds after
    // the second Play it is 1.75, that is 7/4.
    s_now += 5.0;
    EXPECT_EQ(stream.GetPosition(), kSecond * 3 / 2);
    stream.Play();
    s_now += 0.25;
    EXPECT_EQ(stream.GetPosition(), kSecond * 7 / 4);
}

TEST_F(SilentClock, SeeksToTheFrame)
{
    OMZ_AudioStream stream(OMZ_AudioPcm{std::vector<int16_t>(2 * 1000), false});
    // Positions are cut down to a whole frame of 4 bytes, so 7 becomes 4.
    stream.SetPosition(7);
    EXPECT_EQ(stream.GetPosition(), 4u);
    stream.SetPosition(2000);
    EXPECT_EQ(stream.GetPosition(), 2000u);
    // The largest possible value is held at the end, 1000 frames or 4000 bytes.
    stream.SetPosition(~uint64_t(0));
    EXPECT_EQ(stream.GetPosition(), 4000u);

    stream.SetPosition(400);
    stream.Play();
    s_now += 10.0 / 44100;
    EXPECT_EQ(stream.GetPosition(), 440u);
    // A seek while playing restarts the count from the new place: the ten frames already played
    // are not added to 40, and one frame later the position is 44.
    stream.SetPosition(40); // backwards while playing
    EXPECT_EQ(stream.GetPosition(), 40u);
    s_now += 1.0 / 44100;
    EXPECT_EQ(stream.GetPosition(), 44u);
}

TEST_F(SilentClock, StopsAtTheEnd)
{
    OMZ_AudioStream stream(OMZ_AudioPcm{std::vector<int16_t>(2 * 44100), false});
    stream.Play();
    s_now += 5.0;
    // Five seconds pass on a stream of one second. The position stops at its length, and playing
    // ends without a call to Stop.
    EXPECT_EQ(stream.GetPosition(), kSecond);
    EXPECT_FALSE(stream.IsPlaying());
}

TEST_F(SilentClock, NeverGoesBackWhenTheClockDoes)
{
    OMZ_AudioStream stream(OMZ_AudioPcm{std::vector<int16_t>(2 * 44100), false});
    stream.Play();
    s_now += 0.5;
    // This reading sets the floor: with the clock turned back to 0.25 seconds after Play, the
    // stream must still report the half second it has already given.
    const uint64_t half = stream.GetPosition();
    s_now -= 0.25;
    EXPECT_EQ(stream.GetPosition(), half);
}
