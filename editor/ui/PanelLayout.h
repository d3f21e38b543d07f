#pragma once
// Where the panels sit: they tile the window below the menu bar, with no
// gap and no overlap, from five splitter positions kept as fractions:
//
//   +--------+-----------+-----------+
//   | Layers | Preview   | Inspector |
//   |--------|-----------|-----------|
//   | Resour.| Transport | Problems  |
//   +--------+-----------+-----------+
//   | Timeline                       |
//   +--------------------------------+
//
// Every frame the rectangles follow from the window's size, so resizing the
// window re-tiles and no panel can leave it. The splitters are thin
// invisible buttons over the borders, dragged with the mouse and held to
// minimum panel sizes. The fractions are what is kept between runs.
#include <string>

struct PanelRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

class PanelLayout {
public:
    enum Panel { kLayers, kResources, kPreview, kTransport, kInspector, kProblems, kTimeline, kPanelCount };

    PanelLayout() { Reset(); }
    // The default tiling.
    void Reset();
    // Reads the fractions from a file written by Save; false (and the
    // layout unchanged) when it is missing or unreadable.
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;

    // Tiles the area (x, y, w, h) in window pixels.
    void Tile(float x, float y, float w, float h);
    const PanelRect& Rect(Panel panel) const { return m_rects[panel]; }
    static const char* Name(Panel panel);
    // Draws the splitters over the panels' borders and moves the one
    // dragged. True on the frame a drag ends (the layout changed).
    bool DrawSplitters();

private:
    enum Split { kTimelineTop, kLeftRight, kMiddleRight, kLeftColumn, kMiddleColumn, kRightColumn, kSplitCount };
    // The splitter's line: vertical ones run from (x, y) down by length.
    void SplitterLine(Split split, bool& vertical, float& x, float& y, float& length) const;
    void MoveSplit(Split split, float mouseX, float mouseY);

    // kTimelineTop: the panels' area above the timeline, of the height;
    // kLeftRight, kMiddleRight: the left and right edges of the middle
    // column, of the width; the columns: the upper panel's share of the
    // column's height.
    float m_fraction[kSplitCount];
    float m_x = 0.0f, m_y = 0.0f, m_w = 0.0f, m_h = 0.0f;
    PanelRect m_rects[kPanelCount];
};
