#pragma once
// What the music sounds like where the cursor is, while paused: dragging on
// the ruler plays short slices at the mouse as it moves (as a record is
// scrubbed by hand), and a paused step to another beat (keys, jumps) plays
// the first 150 ms from there. Heard through MusicPreview: the playback clock
// and the music's own stream stay as they are.
#include <string>

#include "MusicPreview.h"

struct EditorContext;
class COmzDemo;

class ScrubPreview {
public:
    static constexpr double kScrubSlice = 0.07;
    static constexpr double kStepSlice = 0.15;

    // Once a frame. scrubBeat: the beat under the mouse while it drags on the
    // ruler, negative otherwise; musicPath: the music's file (empty: none).
    void Update(EditorContext& ctx, const std::string& musicPath, float scrubBeat);

private:
    void Play(EditorContext& ctx, const std::string& musicPath, float beat, double seconds);

    MusicPreview m_preview;
    long m_requests = 0; // slices asked for, shown to the scripted checks
    const COmzDemo* m_demo = nullptr;
    bool m_wasPaused = false;
    float m_lastBeat = 0.0f;
    float m_lastScrubBeat = -1.0f;
    double m_lastSlice = -1.0; // when the last scrub slice started
};
