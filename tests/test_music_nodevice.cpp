// The music track when no audio device can be opened: the trace shows it,
// and playback runs on the silent clock so a host stays in time.
#include "demo/OmzMusic.h"
#include "foundation/OmzSniffer.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A driver that does not exist: SDL's audio cannot start.
const bool s_noDriver = (setenv("SDL_AUDIODRIVER", "omz-no-such-driver", 1), true);

std::vector<std::string> s_reports;
void Reporter(const char* caption, const char* text) { s_reports.push_back(std::string(caption) + ": " + text); }

double s_now = 0.0;
double ManualClock() { return s_now; }

std::string MakeWav(const std::string& name, double seconds)
{
    const std::string path = omztest::ScratchPath(name);
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    const sf_count_t frames = static_cast<sf_count_t>(seconds * 44100);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 100);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
}

} // namespace

TEST(MusicWithoutDevice, PlaysOnTheSilentClock)
{
    OMZ_Audio::SetClock(ManualClock);
    s_now = 10.0;
    const std::string trace = omztest::ScratchPath("trace.txt");
    OMZ_Sniffer::Open(trace);
    OMZ_SetErrorReporter(Reporter);

    COmzMusic* music = new COmzMusic();
    music->AddRef();
    music->GetBpmProp()->SetDefaultValue(120.0f);
    music->GetFilenameProp()->SetValue(MakeWav("silent.wav", 5.0));
    music->Update();
    const std::string text = omztest::ReadText(trace);
    EXPECT_NE(text.find("BASS_GetVersion OK"), std::string::npos);
    EXPECT_EQ(text.find("BASS_Init OK"), std::string::npos);
    EXPECT_EQ(text.find("BASS_Start OK"), std::string::npos);
    EXPECT_NE(text.find("BASS_StreamCreateFile OK"), std::string::npos);
    EXPECT_FALSE(OMZ_Audio::HasOutput());
    EXPECT_EQ(OMZ_Audio::LatencyFrames(), 0);
    // Said once, in one line, on the error report and in the trace.
    EXPECT_EQ(s_reports, std::vector<std::string>{"Music: No audio device found: the music plays silently."});
    EXPECT_NE(text.find("No audio device found: the music plays silently."), std::string::npos);
    COmzMusic* other = new COmzMusic();
    other->AddRef();
    other->GetFilenameProp()->SetValue(MakeWav("silent-too.wav", 1.0));
    other->Update();
    other->Release();
    EXPECT_EQ(s_reports.size(), 1u);

    EXPECT_EQ(music->BassGetTime(), 0.0f);
    s_now += 1.0;
    EXPECT_EQ(music->BassGetTime(), 0.0f); // not before BassPlay
    music->BassPlay();
    s_now += 1.0;
    EXPECT_EQ(music->BassGetTime(), 2.0f);
    s_now += 0.5;
    EXPECT_EQ(music->BassGetTime(), 3.0f);
    music->BassStop();
    s_now += 10.0;
    EXPECT_EQ(music->BassGetTime(), 3.0f);

    music->BassSetTime(4.0f);
    EXPECT_EQ(music->BassGetTime(), 4.0f);
    music->BassPlay();
    s_now += 60.0; // long past the end of five seconds
    EXPECT_EQ(music->BassGetTime(), 10.0f);
    EXPECT_FALSE(music->GetStream()->IsPlaying());

    // Stopped at the end: a seek moves the position without playing, and
    // BassPlay plays from there.
    s_now += 3.0;
    EXPECT_EQ(music->BassGetTime(), 10.0f);
    music->BassSetTime(2.0f);
    s_now += 1.0;
    EXPECT_EQ(music->BassGetTime(), 2.0f);
    music->BassPlay();
    s_now += 1.0;
    EXPECT_EQ(music->BassGetTime(), 4.0f);

    music->Release();
    OMZ_Sniffer::Open("");
    OMZ_Audio::SetClock(nullptr);
}
