#pragma once
// Play and pause with the music; the current beat (bar.beat.row) and time;
// the tempo and its tools; steps of a beat or a bar; the loop range (in and
// out points); the markers.
#include <cstdint>

#include "TempoTools.h"
#include "TimeFormat.h"
#include "anim/OmzKeyFrame.h"

struct EditorContext;

class TransportPanel {
public:
    void Draw(EditorContext& ctx);
    // T: a tap of tap tempo at seconds (the key event's time).
    void Tap(EditorContext& ctx, double seconds) { m_tempo.Tap(ctx, seconds); }
    // Steps by count units of unitTicks (a row, a beat or a bar; negative:
    // back), from the unit holding the current beat.
    static void Step(EditorContext& ctx, int64_t unitTicks, int count);
    // The units of stepping: Left/Right a row, with Ctrl a beat, with Shift
    // a bar.
    static int64_t BarTicks() { return int64_t(kBeatsPerBar) * OMZ_TICKS_PER_BEAT; }

private:
    TempoTools m_tempo;
};
