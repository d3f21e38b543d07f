#pragma once
// The player's position in beats. It follows the demo's music while the
// music has a stream; without one (no file, or a file that failed) it counts
// beats on its own at the demo's tempo, so the demo still plays.
class DemoSession;

class PlaybackClock {
public:
    explicit PlaybackClock(DemoSession& session);

    void Play();
    void Pause();
    bool IsPaused() const { return m_bPaused; }
    void Seek(float beats);
    // Playing: the music's position (or the fallback clock). Paused: exactly
    // the beat of the last Seek, or where Pause stopped.
    float Beat();
    // After the music was reopened (its position is then 0): puts it back
    // at beat and playing again unless paused.
    void Restore(float beat);
    // True while following the music rather than the fallback clock.
    bool FollowsMusic();

private:
    double Seconds() const;

    DemoSession& m_session;
    bool m_bPaused;
    double m_dAnchorBeat; // fallback clock: beat at m_dAnchorTime
    double m_dAnchorTime;
};
