#pragma once
// The demo's output at the current beat, scaled to the panel with its 2:1
// aspect kept, with the selected layer's edit marks over it. Mouse drags on
// it (left, right or middle button) go to the selected layer in surface
// coordinates, as one undo step per drag.
#include "SurfaceTexture.h"

struct EditorContext;
class OMZ_Surface;

class PreviewPanel {
public:
    PreviewPanel();
    ~PreviewPanel();
    PreviewPanel(const PreviewPanel&) = delete;
    PreviewPanel& operator=(const PreviewPanel&) = delete;

    // Draws the demo at the current beat into the texture; returns the
    // seconds it took.
    double Render(EditorContext& ctx);
    void Draw(EditorContext& ctx);

private:
    OMZ_Surface* m_pMarked; // the frame with the edit marks drawn over it
    SurfaceTexture m_texture;
    unsigned m_dragButton = 0;
};
