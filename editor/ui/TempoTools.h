#pragma once
// Tempo tools: tap tempo (T on the beat while the music plays sets "Music
// BPM", all the taps of one count being one undo step) and "Detect tempo",
// which estimates the tempo and the first beat of the music off the
// interface's thread and offers them, with the confidence, to apply as one
// step.
#include <future>
#include <string>

#include "TapTempo.h"
#include "TempoDetect.h"

struct EditorContext;

class TempoTools {
public:
    ~TempoTools();
    void Tap(EditorContext& ctx);
    // Every frame: ends a tap count after its pause; the detection's button,
    // progress and result.
    void Draw(EditorContext& ctx);

private:
    struct Detection {
        bool ok = false;
        TempoEstimate estimate;
        std::string error;
    };
    void EndTaps(EditorContext& ctx);

    TapTempo m_taps;
    double m_lastTap = 0.0;
    bool m_tapChange = false; // an undo step open for the taps of this count
    std::future<Detection> m_detecting;
    bool m_offer = false;
    Detection m_result;
};
