#include "PlaybackClock.h"

#include <algorithm>

#include "DemoSession.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioOutput.h"

PlaybackClock::PlaybackClock(DemoSession& session)
    : m_session(session), m_bPaused(true), m_dAnchorBeat(0.0), m_dAnchorTime(0.0)
{
}

double PlaybackClock::Seconds() const { return OMZ_Audio::Now(); }

bool PlaybackClock::FollowsMusic() { return m_session.Demo().GetMusic()->GetStream() != nullptr; }

float PlaybackClock::Beat()
{
    // Paused, the beat is the one asked for (by Seek) or stopped at: read
    // back from the music it would come through a byte position and two
    // conversions, a hair before it, and a key at exactly that beat would
    // not show.
    if (m_bPaused)
        return float(m_dAnchorBeat);
    if (FollowsMusic())
        return m_session.Demo().BassGetTime();
    return float(m_dAnchorBeat + (Seconds() - m_dAnchorTime) * m_session.Bpm() / 60.0);
}

void PlaybackClock::Play()
{
    if (!m_bPaused)
        return;
    m_dAnchorTime = Seconds();
    m_bPaused = false;
    m_session.Demo().BassPlay();
}

void PlaybackClock::Pause()
{
    if (m_bPaused)
        return;
    m_dAnchorBeat = Beat();
    m_bPaused = true;
    m_session.Demo().BassStop();
}

void PlaybackClock::Seek(float beats)
{
    beats = std::max(beats, 0.0f);
    m_dAnchorBeat = beats;
    m_dAnchorTime = Seconds();
    m_session.Demo().BassSetTime(beats);
    // A stream that reached its end has stopped by itself: seeking back
    // into it resumes playing.
    if (!m_bPaused)
        m_session.Demo().BassPlay();
}

void PlaybackClock::Restore(float beat)
{
    Seek(beat);
    if (!m_bPaused)
        m_session.Demo().BassPlay();
}
