#pragma once
// The editor's position in beats and its playback. While playing it follows
// the demo's music when the music has a stream, else it counts beats at the
// music's tempo on a steady clock; a loop range makes it (and the music)
// wrap from the out point back to the in point.
class COmzDemo;

class Transport {
public:
    explicit Transport(COmzDemo* demo = nullptr) : m_pDemo(demo) {}
    // The demo changes when a document is opened or rebuilt (undo, reload).
    void SetDemo(COmzDemo* demo);

    void Play();
    void Pause();
    void Toggle() { IsPlaying() ? Pause() : Play(); }
    bool IsPlaying() const { return m_bPlaying; }
    // Moves to a beat (never before 0); the music follows.
    void Seek(float beat);
    // The current beat; while playing, advanced from the music or the clock
    // and wrapped at the loop's out point.
    float Update();
    float Beat() const { return m_fBeat; }

    void SetLoop(bool on, float in, float out);
    bool LoopOn() const { return m_bLoop; }
    float LoopIn() const { return m_fIn; }
    float LoopOut() const { return m_fOut; }

    float Bpm() const;

private:
    bool HasStream() const;
    static double Now();

    COmzDemo* m_pDemo;
    bool m_bPlaying = false;
    float m_fBeat = 0.0f;
    double m_dAnchorBeat = 0.0;
    double m_dAnchorTime = 0.0;
    bool m_bLoop = false;
    float m_fIn = 0.0f;
    float m_fOut = 16.0f;
};
