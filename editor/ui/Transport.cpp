/*
 * Keeps the current beat and moves it on while playing. Play and Seek store an anchor, a beat
 * paired with a clock time, and Update works out the beat from the demo's stream or, without one,
 * from that anchor and the tempo. The beat advances only when Update is called.
 */
#include "Transport.h"

#include <chrono>

#include "OmzKernel.h"

void Transport::SetDemo(COmzDemo* demo)
{
    // Pausing first stops the old demo and brings the beat up to date, so Play resumes the new one
    // there.
    bool playing = m_bPlaying;
    if (playing)
        Pause();
    m_pDemo = demo;
    if (playing)
        Play();
}

double Transport::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float Transport::Bpm() const
{
    if (m_pDemo && m_pDemo->GetMusic()) {
        float bpm = m_pDemo->GetMusic()->GetBpmProp()->GetDefaultValue();
        if (bpm > 0.0f && bpm < 10000.0f)
            return bpm;
    }
    return 138.0f;
}

bool Transport::HasStream() const
{
    return m_pDemo && m_pDemo->GetMusic() && m_pDemo->GetMusic()->GetStream();
}

void Transport::Play()
{
    if (m_bPlaying)
        return;
    m_bPlaying = true;
    m_dAnchorBeat = m_fBeat;
    m_dAnchorTime = Now();
    if (m_pDemo) {
        m_pDemo->BassSetTime(m_fBeat);
        m_pDemo->BassPlay();
    }
}

void Transport::Pause()
{
    if (!m_bPlaying)
        return;
    // Must precede clearing the flag, as Update leaves the beat alone when not playing.
    Update();
    m_bPlaying = false;
    if (m_pDemo)
        m_pDemo->BassStop();
}

void Transport::Seek(float beat)
{
    // Negated so that NaN also becomes 0.
    if (!(beat > 0.0f))
        beat = 0.0f;
    m_fBeat = beat;
    m_dAnchorBeat = beat;
    m_dAnchorTime = Now();
    if (m_pDemo && m_bPlaying)
        m_pDemo->BassSetTime(beat);
}

float Transport::Update()
{
    if (!m_bPlaying)
        return m_fBeat;
    // Without a stream, 10 s after an anchor at beat 4 at 138 bpm gives 4 + 10 * 138 / 60 = 27.
    if (HasStream())
        m_fBeat = m_pDemo->BassGetTime();
    else
        m_fBeat = static_cast<float>(m_dAnchorBeat + (Now() - m_dAnchorTime) * Bpm() / 60.0);
    // An empty range never wraps.
    if (m_bLoop && m_fOut > m_fIn && m_fBeat >= m_fOut)
        Seek(m_fIn);
    return m_fBeat;
}

void Transport::SetLoop(bool on, float in, float out)
{
    if (out < in) {
        float t = in;
        in = out;
        out = t;
    }
    m_bLoop = on;
    m_fIn = in < 0.0f ? 0.0f : in;
    m_fOut = out;
}
