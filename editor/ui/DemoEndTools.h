#pragma once
// The demo's end in the editor, for a demo that ends before its music: E
// sets it at the current row, Shift+E clears it, the Edit menu does both,
// and on the ruler a line shows it that the mouse drags by rows of the key
// grid. Each change is an undo step of the document (a whole drag
// is one); the player, releases, renders and the page stop there.
#include <cstdint>

struct EditorContext;
struct ImDrawList;

class DemoEndTools {
public:
    static void SetHere(EditorContext& ctx);
    static void Clear(EditorContext& ctx);
    // The two items of the Edit menu.
    static void MenuItems(EditorContext& ctx);
};

// The end's line over the timeline and its flag on the ruler.
class DemoEndLine {
public:
    struct View {
        float x0, x1;          // the beats' part of the timeline
        float firstBeat, pixelsPerBeat;
        float rulerTop, rulerHeight;
        float bottom;          // where the line stops
    };
    // Draws the line; a press on its flag takes the mouse and drags the end
    // until the button is let go. True while the mouse is the line's, so
    // that the ruler does not scrub meanwhile.
    bool Draw(EditorContext& ctx, ImDrawList* draw, const View& view);

private:
    bool m_dragging = false;
    float m_pressX = 0.0f;    // where the flag was taken
    int64_t m_pressTicks = 0; // and the end then
};
