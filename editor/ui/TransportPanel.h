#pragma once
// Play and pause with the music; the current beat, bar and time; the
// tempo; steps of a beat or a bar; the loop range (in and out points).
struct EditorContext;

class TransportPanel {
public:
    void Draw(EditorContext& ctx);
    // Steps by beats (negative: back), from the whole beat.
    static void Step(EditorContext& ctx, int beats);
};
