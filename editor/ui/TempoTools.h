#pragma once
// Tempo tools: tap tempo (T on the beat while the music plays sets "Music
// BPM", all the taps of one count being one undo step) and "Detect tempo",
// which estimates the tempo and the first beat of the music off the
// interface's thread and offers them, with the confidence, to apply as one
// step.
#include <string>

#include "TapTempo.h"
#include "TempoDetectJob.h"

struct EditorContext;

class TempoTools {
public:
    TempoTools();
    // A tap at now, in seconds of any steady clock (the key's own time:
    // frames come late and unevenly).
    void Tap(EditorContext& ctx, double now);
    // Every frame: the detection's button, progress and result.
    void Draw(EditorContext& ctx);

private:
    TapTempo m_taps;
    double m_lastTap = 0.0;
    std::string m_afterTap; // the text this count's last tap left
    TempoDetectJob m_detecting;
    bool m_offer = false;
    TempoDetectJob::Result m_result;
};
