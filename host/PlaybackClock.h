#pragma once
// The position in beats of a playing demo, for every host (the player and
// the editor alike), with an optional loop range.
//
// Playing, the beat runs in real time from a time anchor (the beat and the
// time of the last Play, Seek or wrap), whatever a frame costs. The music
// is kept on that beat: started, stopped and moved with the clock, and
// moved back to it when it strays by more than about a tenth of a second
// (an audio device that runs late or slow, a stream reopened at 0). So the
// picture follows the music's time even when the device underruns, and
// without music (no file, or one that failed) the demo plays the same.
//
// Paused, the beat is exactly the one Seek gave or Pause stopped at.
#include "demo/OmzMusic.h"

class COmzDemo;
class DemoSession;

class PlaybackClock {
public:
    // Seconds on a steady clock; the default is the audio output's clock
    // (OMZ_Audio::Now), which music streams follow too.
    using TimeSource = double (*)();

    explicit PlaybackClock(COmzDemo* demo = nullptr, TimeSource now = nullptr);
    explicit PlaybackClock(DemoSession& session);

    // Follows another demo (an editor's after New or Open), keeping the
    // beat and whether it plays. The previous demo may be gone already: it
    // is not touched. The same demo again does nothing.
    void SetDemo(COmzDemo* demo);

    void Play();
    void Pause();
    void Toggle() { m_bPaused ? Play() : Pause(); }
    bool IsPaused() const { return m_bPaused; }
    bool IsPlaying() const { return !m_bPaused; }
    // Moves to a beat (never before 0); the music follows.
    void Seek(float beats);
    // After the music was reopened (its position is then 0): puts it back
    // at beat, playing unless paused. Seek does the same.
    void Restore(float beat) { Seek(beat); }

    // Advances to now (once per frame): wraps at the loop's out point, keeps
    // the music on the beat, and returns the beat to draw.
    float Update();
    // The beat of the last Update, Seek, Play or Pause.
    float Beat() const { return float(m_dBeat); }
    // The beat heard now, which a hand playing along follows: the music's
    // own position, which the audio output places behind what it was handed
    // by its buffered frames (its latency), while the beat runs on ahead of
    // it. Without music, or with music strayed past the slack (about to be
    // moved back), the beat.
    double HeardBeat() const;

    // Playing across out wraps to in, keeping the time past out; out below
    // in swaps them, in below 0 is 0. Playing from at or after out goes on.
    void SetLoop(bool on, float in, float out);
    bool LoopOn() const { return m_bLoop; }
    float LoopIn() const { return float(m_dLoopIn); }
    float LoopOut() const { return float(m_dLoopOut); }

    // True while the demo's music has a stream to keep on the beat.
    bool FollowsMusic() const;
    // The music's tempo, beats per minute (COmzMusic::GetPlayingBpm).
    float Bpm() const;
    // Where the music ends, in beats; 0 without music.
    float MusicEndBeat() const;

    // How far the music may stray from the clock before it is moved back:
    // two of the output's buffers (after a move the music waits up to that
    // long for its first sound to be taken) and 50 ms.
    static double MusicSlackSeconds();

private:
    double Now() const;
    // Counts on from the current beat now, the music with it.
    void StartHere();
    // Puts the music at the clock's beat, playing when the clock plays.
    void PlaceMusic();
    void KeepMusicOnBeat();

    COmzDemo* m_pDemo;
    TimeSource m_now;
    bool m_bPaused = true;
    double m_dBeat = 0.0;       // the beat last reported
    double m_dBeatTime = 0.0;   // playing: when it was reached
    double m_dAnchorBeat = 0.0; // playing: the beat at m_dAnchorTime
    double m_dAnchorTime = 0.0;
    double m_dBpm = COmzMusic::kDefaultBpm; // the tempo the anchor counts with
    bool m_bLoop = false;
    double m_dLoopIn = 0.0;
    double m_dLoopOut = 16.0;
};
