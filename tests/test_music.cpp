// The music track on SDL's dummy audio device: defaults, reopening on a new
// file name, beats at a tempo, traces, bad files.
#include "demo/OmzMusic.h"
#include "foundation/OmzSniffer.h"
#include "platform/AudioPcm.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"
#include "support/TrackerModule.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Chosen before anything can start SDL's audio.
const bool s_dummyDriver = (setenv("SDL_AUDIODRIVER", "dummy", 1), true);

// A mono 16-bit WAV at 44100 Hz of the given length, a quiet ramp.
std::string MakeWav(const std::string& name, double seconds)
{
    const std::string path = omztest::ScratchPath(name);
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    const sf_count_t frames = static_cast<sf_count_t>(seconds * 44100);
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i % 200);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// Restarts the trace in a file of its own and reads it back.
class Trace {
public:
    Trace() : m_path(omztest::ScratchPath("trace.txt")) { OMZ_Sniffer::Open(m_path); }
    ~Trace() { OMZ_Sniffer::Open(""); }
    // The text after the log's banner (three lines).
    std::string Text() const
    {
        std::string text = omztest::ReadText(m_path);
        for (int i = 0; i < 3; ++i)
            text.erase(0, text.find('\n') + 1);
        return text;
    }

private:
    std::string m_path;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Released {
    void operator()(COmzMusic* music) const { music->Release(); }
};
using MusicPtr = std::unique_ptr<COmzMusic, Released>;

MusicPtr NewMusic()
{
    COmzMusic* music = new COmzMusic();
    music->AddRef();
    return MusicPtr(music);
}

const uint64_t kSecond = 44100 * 4;

} // namespace

// Runs first: nothing touches the audio output until a name is set.
TEST(Music, NewMusicHasItsDefaultsAndOpensNothing)
{
    Trace trace;
    MusicPtr music = NewMusic();
    EXPECT_EQ(music->GetName(), "Music");
    const OMZ_PropList& props = music->GetProperties();
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0]->GetPropId(), PROP_NAME);
    EXPECT_EQ(props[1], music->GetBpmProp());
    EXPECT_EQ(props[2], music->GetFilenameProp());
    EXPECT_EQ(props[3], music->GetOffsetProp());
    EXPECT_EQ(music->GetOffsetProp()->GetPropId(), PROP_MUSIC_OFFSET);
    EXPECT_EQ(music->GetOffsetProp()->GetPropIdString(), "Music offset");
    EXPECT_EQ(music->GetOffsetProp()->GetDefaultValue(), 0.0f);
    EXPECT_FALSE(music->GetOffsetProp()->GetAnimable());
    EXPECT_FALSE(music->GetOffsetProp()->GetInterpolate());
    EXPECT_EQ(music->GetBpmProp()->GetPropId(), PROP_MUSIC_BPM);
    EXPECT_EQ(music->GetBpmProp()->GetDefaultValue(), 138.0f);
    EXPECT_EQ(music->GetBpmProp()->GetValue(), 138.0f);
    EXPECT_FALSE(music->GetBpmProp()->GetAnimable());
    EXPECT_FALSE(music->GetBpmProp()->GetInterpolate());
    EXPECT_FALSE(music->GetBpmProp()->HasRange());
    EXPECT_EQ(music->GetFilenameProp()->GetPropId(), PROP_FILENAME);
    EXPECT_EQ(music->GetFilenameProp()->GetValue(), "");
    EXPECT_FALSE(music->GetFilenameProp()->GetAnimable());
    EXPECT_FALSE(music->GetFilenameProp()->GetInterpolate());
    EXPECT_EQ(music->GetBpmProp()->GetRefCount(), 1);
    EXPECT_EQ(music->GetFilenameProp()->GetRefCount(), 1);
    EXPECT_FALSE(music->IsOpen());

    EXPECT_EQ(music->BassGetTime(), 0.0f);
    music->BassStop();
    music->BassSetTime(10.0f);
    music->BassPlay();
    music->Update(); // empty name, empty opened name: nothing to do
    EXPECT_FALSE(music->IsOpen());
    EXPECT_FALSE(COmzMusic::IsAudioStarted());
    EXPECT_EQ(trace.Text(), "COmzMusic::BassPlay()\n{\n}\n");
}

TEST(Music, FirstOpenStartsTheAudioOnceThenFollowsTheName)
{
    const std::string path = MakeWav("one.wav", 0.5);
    Trace trace;
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(path);
    music->Update();
    music->Update();
    music->Update();
    EXPECT_TRUE(music->IsOpen());
    EXPECT_EQ(music->GetOpenedFilename(), path);
    ASSERT_NE(music->GetStream(), nullptr);
    EXPECT_EQ(music->GetStream()->GetLength(), 22050u * 4);
    EXPECT_TRUE(COmzMusic::IsAudioStarted());
    EXPECT_EQ(trace.Text(), "COmzMusic::BassInit()\n{\n"
                            "   BASS_GetVersion OK\n   BASS_Init OK\n   BASS_Start OK\n"
                            "   BASS_StreamCreateFile OK\n   BASS_ChannelPreBuf OK\n}\n");

    // A second music in the same process does not start the audio again.
    Trace second;
    MusicPtr other = NewMusic();
    other->GetFilenameProp()->SetValue(path);
    other->Update();
    EXPECT_EQ(second.Text(), "COmzMusic::BassInit()\n{\n"
                             "   BASS_StreamCreateFile OK\n   BASS_ChannelPreBuf OK\n}\n");
}

TEST(Music, BeatsAtTempo120)
{
    MusicPtr music = NewMusic();
    music->GetBpmProp()->SetDefaultValue(120.0f);
    music->GetFilenameProp()->SetValue(MakeWav("three.wav", 3.0));
    music->Update();
    music->BassSetTime(4.0f);
    EXPECT_EQ(music->GetStream()->GetPosition(), 2 * kSecond);
    EXPECT_EQ(music->BassGetTime(), 4.0f);
    music->GetStream()->SetPosition(kSecond / 2);
    EXPECT_EQ(music->BassGetTime(), 1.0f);
    music->BassSetTime(0.0f);
    EXPECT_EQ(music->BassGetTime(), 0.0f);
    music->BassSetTime(-3.0f); // before the start: the start
    EXPECT_EQ(music->BassGetTime(), 0.0f);
    music->BassSetTime(100.0f); // past the end: the end
    EXPECT_EQ(music->BassGetTime(), 6.0f);
}

// Beat 0 lies "Music offset" seconds into the file; before it the beats are
// negative, and no beat moves playback before the file's start. An offset
// below 0 or not finite counts as 0.
TEST(Music, BeatsWithAMusicOffset)
{
    MusicPtr music = NewMusic();
    music->GetBpmProp()->SetDefaultValue(120.0f);
    music->GetFilenameProp()->SetValue(MakeWav("offset.wav", 10.0));
    music->Update();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float offset;
        double seconds; // the playing position
        float beats;    // BassGetTime there
    } gets[] = {{0.0f, 1.0, 2.0f},  {0.5f, 0.5, 0.0f},  {0.5f, 2.5, 4.0f},  {0.5f, 0.0, -1.0f},
                {1.25f, 0.25, -2.0f}, {1.25f, 9.0, 15.5f}, {-1.0f, 1.0, 2.0f}, {inf, 1.0, 2.0f},
                {std::numeric_limits<float>::quiet_NaN(), 1.0, 2.0f}};
    for (const Case& c : gets) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " at " << c.seconds << " s");
        music->GetOffsetProp()->SetDefaultValue(c.offset);
        music->GetStream()->SetPosition(static_cast<uint64_t>(c.seconds * kSecond));
        EXPECT_EQ(music->BassGetTime(), c.beats);
    }
    Case sets[] = {{0.0f, 2.0, 4.0f},  {0.5f, 0.5, 0.0f},  {0.5f, 2.5, 4.0f},   {0.5f, 0.0, -1.0f},
                   {0.5f, 0.0, -2.0f}, {1.25f, 2.0, 1.5f}, {-1.0f, 2.0, 4.0f}, {inf, 2.0, 4.0f},
                   {0.5f, 10.0, 100.0f}}; // past the end: the end
    for (const Case& c : sets) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " to beat " << c.beats);
        music->GetOffsetProp()->SetDefaultValue(c.offset);
        music->BassSetTime(c.beats);
        EXPECT_EQ(music->GetStream()->GetPosition(), static_cast<uint64_t>(c.seconds * kSecond));
    }
}

TEST(Music, BeatsAtTheDefaultTempo)
{
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(MakeWav("minute.wav", 61.0));
    music->Update();
    music->BassSetTime(138.0f);
    EXPECT_EQ(music->GetStream()->GetPosition(), 60 * kSecond);
    EXPECT_EQ(music->BassGetTime(), 138.0f);
    music->BassSetTime(2.3f);
    EXPECT_EQ(music->GetStream()->GetPosition(), kSecond);
    EXPECT_FLOAT_EQ(music->BassGetTime(), 2.3f);
}

TEST(Music, TempoWithoutMeaningLeavesThePositionAlone)
{
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(MakeWav("tempo.wav", 2.0));
    music->Update();
    music->BassSetTime(2.3f);
    for (float bpm : {0.0f, -120.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bpm);
        music->GetBpmProp()->SetDefaultValue(bpm);
        music->BassSetTime(1.0f);
        EXPECT_EQ(music->GetStream()->GetPosition(), kSecond);
    }
    music->GetBpmProp()->SetDefaultValue(0.0f);
    EXPECT_EQ(music->BassGetTime(), 0.0f);
}

TEST(Music, ChangingTheNameWhilePlayingOpensTheNewFileStopped)
{
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(MakeWav("first.wav", 2.0));
    music->Update();
    music->BassSetTime(1.0f);
    music->BassPlay();
    EXPECT_TRUE(music->GetStream()->IsPlaying());

    const std::string second = MakeWav("second.wav", 1.0);
    music->GetFilenameProp()->SetValue(second);
    music->Update();
    EXPECT_EQ(music->GetOpenedFilename(), second);
    ASSERT_NE(music->GetStream(), nullptr);
    EXPECT_EQ(music->GetStream()->GetLength(), 44100u * 4);
    EXPECT_FALSE(music->GetStream()->IsPlaying());
    EXPECT_EQ(music->BassGetTime(), 0.0f);
}

TEST(Music, PlayingOnTheDeviceAdvancesAndNeverGoesBack)
{
    Trace trace;
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(MakeWav("play.wav", 20.0));
    music->Update();
    music->BassPlay();
    EXPECT_NE(trace.Text().find("COmzMusic::BassPlay()\n{\n   BASS_ChannelPlay OK\n}\n"), std::string::npos);

    // The dummy device pulls in real time; wait for it without timing anything.
    float last = 0.0f;
    for (int i = 0; i < 500 && last < 0.2f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const float now = music->BassGetTime();
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_GT(last, 0.0f);
    music->BassStop();
    const float stopped = music->BassGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(music->BassGetTime(), stopped);
    EXPECT_GE(stopped, last);
    music->BassPlay(); // destroyed while playing below
}

TEST(Music, BadFilesLeaveTheMusicOpenWithoutAStream)
{
    omztest::WriteFile(omztest::ScratchPath("empty.ogg"), {});
    omztest::WriteText(omztest::ScratchPath("text.ogg"), "not music at all, just some words");
    for (const char* name : {"absent.ogg", "empty.ogg", "text.ogg"}) {
        SCOPED_TRACE(name);
        const std::string path = omztest::ScratchPath(name);
        Trace trace;
        MusicPtr music = NewMusic();
        music->GetFilenameProp()->SetValue(path);
        music->Update();
        EXPECT_TRUE(music->IsOpen());
        EXPECT_EQ(music->GetOpenedFilename(), path);
        EXPECT_EQ(music->GetStream(), nullptr);
        const std::string text = trace.Text();
        EXPECT_EQ(Count(text, "BASS_StreamCreateFile OK"), 0u);
        EXPECT_EQ(Count(text, "BASS_ChannelPreBuf OK"), 0u);
        EXPECT_EQ(Count(text, "Cannot open music \"" + path + "\": "), 1u);

        music->BassPlay();
        music->BassSetTime(8.0f);
        music->BassStop();
        EXPECT_EQ(music->BassGetTime(), 0.0f);
        EXPECT_EQ(Count(trace.Text(), "BASS_ChannelPlay OK"), 0u);

        music->Update(); // same name: no retry
        EXPECT_EQ(Count(trace.Text(), "COmzMusic::BassInit()"), 1u);
        music->GetFilenameProp()->SetValue(MakeWav("retry.wav", 0.1));
        music->Update(); // another name: retried
        EXPECT_NE(music->GetStream(), nullptr);
    }
}

TEST(Music, BassInitReopensTheSameName)
{
    Trace trace;
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(MakeWav("again.wav", 1.0));
    music->Update();
    music->BassSetTime(1.0f);
    EXPECT_TRUE(music->BassInit());
    EXPECT_EQ(music->BassGetTime(), 0.0f);
    EXPECT_EQ(Count(trace.Text(), "BASS_StreamCreateFile OK"), 2u);
}

// The demo's bundled piece: 32 seconds at 120 BPM, so 64 beats long.
TEST(Music, BundledDemoMusicLasts136BeatsAtTheDefaultTempo)
{
    // 136 beats at 138 BPM: 2,607,652 frames of 16-bit stereo at 44100 Hz.
    MusicPtr music = NewMusic();
    music->GetFilenameProp()->SetValue(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg");
    music->Update();
    ASSERT_NE(music->GetStream(), nullptr);
    EXPECT_EQ(music->GetStream()->GetLength(), 2607652 * 4);
    music->BassSetTime(1000.0f); // past the end: held at the last frame
    EXPECT_NEAR(music->BassGetTime(), 136.0f, 1e-3f);
}

// A four-minute module opens at once: its decoder runs ahead of playback on
// a thread of its own and holds a few seconds, not the whole track.
TEST(Music, LongModuleOpensWithoutDecodingTheWholeTrack)
{
    const std::string path = omztest::ScratchPath("long.mod");
    omztest::WriteFile(path, omztest::MakeTrackerModule(32));
    MusicPtr music = NewMusic();
    music->GetBpmProp()->SetDefaultValue(120.0f);
    music->GetFilenameProp()->SetValue(path);
    music->Update();
    OMZ_AudioStream* stream = music->GetStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_LE(stream->HeldFrames(), 4 * 44100);
    // The module is loaded on the decoder's thread; asking its length waits for that.
    // 32 patterns of 64 rows of 0.12 s.
    EXPECT_NEAR(OMZ_AudioStream::BytesToSeconds(stream->GetLength()), 245.76, 0.01);
    for (int i = 0; i < 5000 && stream->ReadyAhead() < 44100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(stream->ReadyAhead(), 44100);
    EXPECT_LE(stream->HeldFrames(), 4 * 44100);
    // Seeks stay exact to the frame, wherever the decoder is.
    music->BassSetTime(400.0f);
    EXPECT_EQ(stream->GetPosition(), 200 * kSecond);
    for (int i = 0; i < 5000 && stream->ReadyAhead() < 4410; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(stream->ReadyAhead(), 4410);
    // Reopening while the decoder works shuts it down cleanly.
    music->GetFilenameProp()->SetValue(MakeWav("after-long.wav", 1.0));
    music->Update();
    EXPECT_EQ(music->GetStream()->GetLength(), kSecond);
}

// A host's static object may keep a playing music until after the audio
// output has been closed at exit; freeing it then must be harmless.
MusicPtr s_musicFreedAtExit;

TEST(Music, PlayingMusicFreedAtProcessExit)
{
    s_musicFreedAtExit = NewMusic();
    s_musicFreedAtExit->GetFilenameProp()->SetValue(MakeWav("exit.wav", 5.0));
    s_musicFreedAtExit->Update();
    s_musicFreedAtExit->BassPlay();
    EXPECT_NE(s_musicFreedAtExit->GetStream(), nullptr);
}
