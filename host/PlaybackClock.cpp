#include "PlaybackClock.h"

#include <algorithm>
#include <cmath>

#include "DemoSession.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioOutput.h"
#include "platform/AudioPcm.h"
#include "platform/AudioStream.h"

PlaybackClock::PlaybackClock(COmzDemo* demo, TimeSource now) : m_pDemo(demo), m_now(now) {}

PlaybackClock::PlaybackClock(DemoSession& session) : PlaybackClock(&session.Demo()) {}

double PlaybackClock::MusicSlackSeconds()
{
    return 0.05 + 2.0 * OMZ_Audio::LatencyFrames() / double(OMZ_AudioPcm::kRate);
}

double PlaybackClock::Now() const { return m_now ? m_now() : OMZ_Audio::Now(); }

bool PlaybackClock::FollowsMusic() const { return m_pDemo && m_pDemo->GetMusic()->GetStream() != nullptr; }

float PlaybackClock::Bpm() const { return m_pDemo ? DemoSession::BpmOf(*m_pDemo) : COmzMusic::kDefaultBpm; }

float PlaybackClock::MusicEndBeat() const { return m_pDemo ? DemoSession::MusicEndBeat(*m_pDemo) : 0.0f; }

void PlaybackClock::SetDemo(COmzDemo* demo)
{
    if (demo == m_pDemo)
        return;
    m_pDemo = demo;
    PlaceMusic();
}

void PlaybackClock::Play()
{
    if (!m_bPaused)
        return;
    m_bPaused = false;
    StartHere();
}

void PlaybackClock::Pause()
{
    if (m_bPaused)
        return;
    Update();
    m_bPaused = true;
    if (m_pDemo)
        m_pDemo->BassStop();
}

void PlaybackClock::Seek(float beats)
{
    m_dBeat = beats > 0.0f ? double(beats) : 0.0; // NaN too
    StartHere();
}

void PlaybackClock::StartHere()
{
    m_dAnchorBeat = m_dBeat;
    m_dBpm = Bpm();
    // Counted from when the music is in place: moving a stream may wait
    // for its decoder.
    PlaceMusic();
    m_dAnchorTime = m_dBeatTime = Now();
}

float PlaybackClock::Update()
{
    if (m_bPaused)
        return Beat();
    const double now = Now();
    // A new tempo counts from the beat last reached with the old one.
    const double bpm = Bpm();
    if (bpm != m_dBpm) {
        m_dAnchorBeat = m_dBeat;
        m_dAnchorTime = m_dBeatTime;
        m_dBpm = bpm;
    }
    double beat = m_dAnchorBeat + (now - m_dAnchorTime) * m_dBpm / 60.0;
    const double length = m_dLoopOut - m_dLoopIn;
    const bool wrap = m_bLoop && length > 0.0 && m_dBeat < m_dLoopOut && beat >= m_dLoopOut;
    if (wrap) {
        // The time past the out point goes on from the in point, so that
        // looping keeps real time.
        beat = m_dLoopIn + std::fmod(beat - m_dLoopOut, length);
        m_dAnchorBeat = beat;
        m_dAnchorTime = now;
    }
    m_dBeat = beat;
    m_dBeatTime = now;
    if (wrap)
        PlaceMusic();
    else
        KeepMusicOnBeat();
    return Beat();
}

void PlaybackClock::SetLoop(bool on, float in, float out)
{
    if (out < in)
        std::swap(in, out);
    m_bLoop = on;
    m_dLoopIn = in > 0.0f ? in : 0.0f;
    m_dLoopOut = std::max(double(out), m_dLoopIn);
}

void PlaybackClock::PlaceMusic()
{
    if (!m_pDemo)
        return;
    m_pDemo->BassSetTime(Beat());
    if (m_bPaused)
        m_pDemo->BassStop();
    else
        m_pDemo->BassPlay(); // also after a stream stopped at its end
}

void PlaybackClock::KeepMusicOnBeat()
{
    OMZ_AudioStream* stream = m_pDemo ? m_pDemo->GetMusic()->GetStream() : nullptr;
    if (!stream)
        return;
    if (!stream->IsPlaying()) {
        // Stopped before its end: a stream reopened (at 0) after its file
        // changed. At its end it stays stopped while the beat runs on.
        if (stream->GetPosition() < stream->GetLength())
            PlaceMusic();
        return;
    }
    // A device that takes its sound late or slowly holds the music back;
    // the beat keeps real time and the music is moved back to it.
    const double strayed = std::fabs(double(m_pDemo->BassGetTime()) - m_dBeat) * 60.0 / m_dBpm;
    if (strayed > MusicSlackSeconds())
        PlaceMusic();
}

double PlaybackClock::HeardBeat() const
{
    if (!FollowsMusic())
        return m_dBeat;
    const double music = m_pDemo->BassGetTime();
    const double strayed = std::fabs(music - m_dBeat) * 60.0 / m_dBpm;
    if (!std::isfinite(music) || !(strayed <= MusicSlackSeconds()))
        return m_dBeat;
    return music;
}
